#pragma once
// The tree's items as their stream holds them: each item's own fields, its
// cell styles, and its children, nested depth-first. The writer writes the
// current form; the reader reads it and every older form, handing each item
// to a target that builds it. Free of any system header, so the reader of
// outside data is fuzzed natively too.
#include "GtHeaderData.h"

#include <cstdint>
#include <string>
#include <vector>

// What one cell style streams.
struct TGtCellStyleData {
    int32_t CellBkColor = 0;
    int32_t TextBkColor = 0;
    int32_t TextColor = 0;
    int32_t TextFlags = 0x8824;
    uint8_t FirstFlag = 0;
    uint8_t Kind = 0;  // 0 text, 1 owner-drawn, 2 picture
    bool OwnFontAndColors = false;
    int32_t FontSize = 0;
    uint8_t FontStyles = 0;  // bold 1, italic 2, underline 4, strike-out 8
    int32_t UserValue = 0;
    std::string FontName;
    // Read with a negative length: the style keeps the name it had.
    bool FontNameRejected = false;

    bool operator==(const TGtCellStyleData&) const = default;
};

// The state set's bits, by element number.
constexpr uint16_t kGtStateFocused = 1 << 1;
constexpr uint16_t kGtStateSelected = 1 << 2;
constexpr uint16_t kGtStateCut = 1 << 3;
constexpr uint16_t kGtStateUnderlined = 1 << 4;
constexpr uint16_t kGtStateBold = 1 << 5;
constexpr uint16_t kGtStateItalic = 1 << 6;
constexpr uint16_t kGtStateExpanded = 1 << 7;
constexpr uint16_t kGtStateStrikeOut = 1 << 8;

// What one item streams of its own, with the values of a new item.
struct TGtItemData {
    std::string Text;
    std::string Hint;
    // Read with a negative length: the item keeps the hint it had.
    bool HintRejected = false;
    uint16_t State = 0;
    int32_t ImageIndex = -1;
    int32_t StateImageIndex = -1;
    int32_t ImageIndex2 = -1;
    int32_t StateImageIndex2 = -1;
    bool ForceButtons = false;
    int32_t Color = 0;
    int32_t RowBkColor = 0;
    int32_t BkColor = 0;
    bool ParentColors = true;
    bool ParentStyle = true;
    bool CheckBoxEnabled = true;
    uint8_t CheckBoxState = 0;  // unchecked, checked, grayed
    bool ShowCheckBox = false;
    uint8_t CheckBoxType = 0;  // check box, three-state, radio button
    bool Enabled = true;
    bool Hidden = false;
    bool UseBkColor = true;
    std::vector<std::string> ColumnText;
    bool UseStyles = false;
    // The main style first, then the additional ones; empty without
    // UseStyles.
    std::vector<TGtCellStyleData> Styles;

    bool operator==(const TGtItemData&) const = default;
};

// Builds the items a reader hands out, and writes what a writer cannot.
class TGtItemTarget {
public:
    virtual ~TGtItemTarget() = default;
    // The item's own fields, styles not yet read.
    virtual void Take(const TGtItemData& data) = 0;
    // A style read from the stream: index 0 the main one.
    virtual void TakeStyle(int index, const TGtCellStyleData& style) = 0;
    // A style the stream holds in the user's own form: the target reads it
    // from the stream itself (its owner's handler), or nothing.
    virtual void ReadCustomStyle(int index) = 0;
    // The item's record is read: its owner may read data of its own.
    virtual void Loaded() = 0;
    // A new last child of this item, built by the returned target, which
    // lives until the next call.
    virtual TGtItemTarget& AddChild() = 0;
};

// The marker of the form WriteTreeItem writes.
constexpr int32_t kGtItemDataVersion = -10;
// Deeper nesting than this is taken for damage.
constexpr int kGtMaxItemDepth = 4096;

// One item's own record in the current form, up to its styles; the caller
// writes the styles (WriteCellStyle, or its own form), then its own data,
// then the children.
void WriteItemRecord(TGtByteSink& sink, const TGtItemData& item);
void WriteCellStyle(TGtByteSink& sink, const TGtCellStyleData& style);
void WriteInt32(TGtByteSink& sink, int32_t value);
void WriteByte(TGtByteSink& sink, uint8_t value);

// One item with its subtree, in any form the tree wrote. Counts, lengths
// and nesting that the stream cannot hold make the source's Damaged error;
// a hint or font name with a negative length is passed over, and marked so.
void ReadTreeItem(TGtByteSource& source, TGtItemTarget& target);
