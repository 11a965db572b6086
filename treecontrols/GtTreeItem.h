#pragma once
// One node of the tree control: its texts, images, colours, font flags,
// check box, visibility, expansion, children and cell styles, and the sort
// key it holds while the tree sorts. Items are made and deleted through the
// tree's item collection; the tree keeps every item in one flat list in
// depth-first pre-order, which each change here keeps in order.
#include "Exceptions.h"
#include "GtFlatList.h"
#include "GtItemList.h"
#include "GtTreeData.h"
#include "Persistent.h"
#include "StdCtrls.h"
#include "StringLists.h"

#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TFont;
class TCustomGtTree;
class TGtTreeItem;
class TGtTreeItems;
class TStream;
class TWinControl;

TVM_DECLARE_EXCEPTION(EGtTreeError, Exception);

enum TGtCheckBoxType { ectCheckBox, ect3SCheckBox, ectRadioButton };
enum TItemChangeMode { icmText, icmState, icmCheckState };
// What hit testing finds at a point of a row.
enum TSTItemPart : uint8_t { ipButton, ipLabel, ipColumn, ipInside, ipMainImage, ipImage2, ipCheckBox };
enum TSortTypes { stCustom, stText, stNumber, stFloating, stDateTime, stDate, stTime, stBoolean, stCurrency };

// How one cell of an item is drawn.
class TGtCellStyle : public TObject {
public:
    explicit TGtCellStyle(TGtTreeItem* owner) : owner_(owner) {}
    ~TGtCellStyle() override;
    std::string ClassName() const override { return "TGtCellStyle"; }
    // The look, not the user value, the owner or the cell control.
    void Assign(const TGtCellStyle* source);

    TGtTreeItem* Owner() const { return owner_; }
    // Redraws the owner's row.
    void Update();
    TWinControl* Control() const { return control_.get(); }
    // Frees the control it replaces.
    void SetControl(TWinControl* control);
    // The control, when it has a window, drawn into the cell.
    void PaintControl(HDC dc, const TRect& cell) const;
    // The style's own font name, size and styles onto Font; a size beyond
    // any font's is held to the largest.
    void ApplyFont(TFont& font) const;
    // The style's text-drawing flags, less those that would measure
    // instead of drawing or write into the text.
    unsigned DrawFlags() const;

    // The streamed part: colours, text flags, kind, font.
    TGtCellStyleData Data;
    TBitmap* Picture = nullptr;
    uint8_t CellType = 1;  // a TFieldTypes value, sftText at first
    bool TransparentBackground = false;

private:
    TGtTreeItem* owner_;
    std::unique_ptr<TWinControl> control_;
};

// The value an item sorts by, made from the text of the sort column.
struct TGtSortKey {
    enum TType : int32_t { None = -1, Integer = 0, Boolean = 1, Double = 3, Text = 4, Currency = 12 };
    TType Type = None;
    int64_t Int = 0;
    double Real = 0;
    std::string Str;
    int References = 0;
};

// The sort type a column of the field type sorts by.
TSortTypes SortTypeOfField(TFieldTypes type);

// An item that a handler is told of, and may delete: the watch lets go of
// it then, so that the code after the handler goes on with the item only
// while it is there. A watch that moves on takes the item that follows in
// the tree's pre-order instead, as a place in a walk of the tree. Watches
// stand on the stack, one inside another.
class TGtItemWatch {
public:
    enum TOnDeletion { LetsGo, MovesOn };
    TGtItemWatch(TCustomGtTree& tree, TGtTreeItem* item, TOnDeletion onDeletion = LetsGo);
    ~TGtItemWatch();
    TGtItemWatch(const TGtItemWatch&) = delete;
    TGtItemWatch& operator=(const TGtItemWatch&) = delete;
    // Null once the item is deleted, unless the watch moves on.
    TGtTreeItem* Item() const { return item_; }
    // Another item from now on.
    void Watch(TGtTreeItem* item) { item_ = item; }

private:
    friend class TCustomGtTree;
    TCustomGtTree& tree_;
    TGtTreeItem* item_;
    TOnDeletion onDeletion_;
    TGtItemWatch* outer_;
};

class TGtTreeItem : public TPersistent {
public:
    // The collection makes items of a class given at run time.
    explicit TGtTreeItem(TCustomGtTree* tree);
    ~TGtTreeItem() override;
    TGtTreeItem(const TGtTreeItem&) = delete;
    TGtTreeItem& operator=(const TGtTreeItem&) = delete;
    std::string ClassName() const override { return "TGtTreeItem"; }
    // From another item: everything but focus and selection, with a copy
    // of its subtree.
    void Assign(const TPersistent* source) override;

    TCustomGtTree* Tree() const { return tree_; }
    TGtTreeItems* Owner() const { return owner_; }

    // ---- Navigation
    // Null for a top-level item.
    TGtTreeItem* Parent() const;
    int Count() const { return children_ ? children_->Count() : 0; }
    TGtTreeItem* Children(int index) const;
    TGtTreeItem* GetFirstChild() const { return Children(0); }
    TGtTreeItem* GetLastChild() const { return Children(Count() - 1); }
    TGtTreeItem* GetNextSibling() const;
    TGtTreeItem* GetPrevSibling() const;
    // Neighbours in the tree's pre-order.
    virtual TGtTreeItem* GetNext() const;
    virtual TGtTreeItem* GetPrev() const;
    // The deepest last descendant; the item itself without children.
    TGtTreeItem* GetLastSubItem() const;
    TGtTreeItem* TopItem() const;
    int Level() const;
    int AbsoluteIndex() const;
    int VisibleIndex() const;
    // The place among the parent's children, the root's for a top-level
    // item.
    int Index() const;
    // Act on each child in turn; a child that a handler Act calls deletes
    // leaves its place to the next one.
    void EachChild(const std::function<void(TGtTreeItem*)>& act);
    // The item itself counts as under itself; null never matches.
    bool IsUnder(const TGtTreeItem* item) const;
    bool HasVisibleChildren() const;

    // ---- Structure
    virtual void Delete();
    void DeleteChild(TGtTreeItem* child);
    void Clear();
    void MoveTo(TGtTreeItem* newParent);
    // Null stands for the root.
    void MoveToIns(TGtTreeItem* newParent, int index);
    // 0 after the item's last sibling, 1 its first sibling, 2 its last
    // child, 3 its first child, 4 just before it.
    virtual void MoveToItem(TGtTreeItem* item, int mode);

    // ---- Expansion and sorting
    void Expand(bool recursive);
    void Collapse(bool recursive);
    void Sort(bool recursive);
    int ExpandedHeight() const;

    // ---- Styles
    virtual TGtCellStyle* AddStyle();
    virtual void RemoveStyle(TGtCellStyle* style);
    TGtCellStyle* Styles(int index) const;
    int StylesCount() const { return static_cast<int>(styles_.size()); }
    TGtCellStyle* MainStyle() { return &mainStyle_; }
    const TGtCellStyle* MainStyle() const { return &mainStyle_; }
    bool UseStyles() const { return useStyles_; }
    void SetUseStyles(bool value);

    // ---- Painting support
    // Repaints the item's row when it is on screen.
    void RedrawItem();
    void RedrawItemPart(int left, int right);
    // Repaints the row now, or marks the tree inside an update.
    void UpdateItem();

    // ---- Streaming
    virtual void ReadData(TStream& stream);
    virtual void WriteData(TStream& stream);

    // ---- Properties
    const std::string& Text() const { return text_; }
    virtual void SetText(const std::string& text);
    TStringList* ColumnText() { return &columnText_; }
    const TStringList* ColumnText() const { return &columnText_; }
    // The text of a column: the Text for the main one, else the column
    // texts with the main column left out; empty beyond them.
    std::string CellText(int column) const;
    TStringList* SubItems() { return &columnText_; }
    // The style a cell is drawn with: the main style for the main column,
    // else the additional style of the column with the main one left out,
    // or the main style beyond them; null without UseStyles.
    const TGtCellStyle* CellStyle(int column) const;
    std::string Hint;
    bool Focused() const { return state_ & kGtStateFocused; }
    void SetFocused(bool value);
    bool Selected() const { return state_ & kGtStateSelected; }
    void SetSelected(bool value);
    bool Cut() const { return state_ & kGtStateCut; }
    void SetCut(bool value) { SetStateBit(kGtStateCut, value); }
    bool Underlined() const { return state_ & kGtStateUnderlined; }
    void SetUnderlined(bool value) { SetStateBit(kGtStateUnderlined, value); }
    bool Bold() const { return state_ & kGtStateBold; }
    void SetBold(bool value) { SetStateBit(kGtStateBold, value); }
    bool Italic() const { return state_ & kGtStateItalic; }
    void SetItalic(bool value) { SetStateBit(kGtStateItalic, value); }
    bool StrikeOut() const { return state_ & kGtStateStrikeOut; }
    void SetStrikeOut(bool value) { SetStateBit(kGtStateStrikeOut, value); }
    bool Expanded() const { return state_ & kGtStateExpanded; }
    void SetExpanded(bool value);
    bool FullyExpanded() const;
    void SetFullyExpanded(bool value);
    bool FullyVisible() const;
    void SetFullyVisible(bool value);
    bool Hidden() const { return hidden_; }
    void SetHidden(bool value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { Store(enabled_, value); }
    bool ParentStyle() const { return parentStyle_; }
    void SetParentStyle(bool value) { Store(parentStyle_, value); }
    bool ParentColors() const { return parentColors_; }
    void SetParentColors(bool value) { Store(parentColors_, value); }
    bool UseBkColor() const { return useBkColor_; }
    void SetUseBkColor(bool value) { Store(useBkColor_, value); }
    TColor Color() const { return color_; }
    void SetColor(TColor value) { Store(color_, value); }
    TColor BkColor() const { return bkColor_; }
    void SetBkColor(TColor value) { Store(bkColor_, value); }
    TColor RowBkColor() const { return rowBkColor_; }
    virtual void SetRowBkColor(TColor value);
    int ImageIndex() const { return images_[0]; }
    void SetImageIndex(int value) { SetImage(0, value); }
    int StateImageIndex() const { return images_[1]; }
    void SetStateImageIndex(int value) { SetImage(1, value); }
    int ImageIndex2() const { return images_[2]; }
    void SetImageIndex2(int value) { SetImage(2, value); }
    int StateImageIndex2() const { return images_[3]; }
    void SetStateImageIndex2(int value) { SetImage(3, value); }
    bool ForceButtons() const { return forceButtons_; }
    void SetForceButtons(bool value);
    bool SuppressButtons() const { return suppressButtons_; }
    void SetSuppressButtons(bool value);
    bool SuppressLines() const { return suppressLines_; }
    void SetSuppressLines(bool value);
    TCheckBoxState CheckBoxState() const { return checkBoxState_; }
    void SetCheckBoxState(TCheckBoxState value);
    bool Checked() const { return checkBoxState_ == cbChecked; }
    void SetChecked(bool value);
    bool ShowCheckBox() const { return showCheckBox_; }
    void SetShowCheckBox(bool value);
    TGtCheckBoxType CheckBoxType() const { return checkBoxType_; }
    void SetCheckBoxType(TGtCheckBoxType value);
    bool CheckBoxEnabled() const { return checkBoxEnabled_; }
    void SetCheckBoxEnabled(bool value);

    // User values, copied by Assign; the item holds a reference to the
    // interface until it goes.
    void* Data = nullptr;
    TObject* DataObject = nullptr;
    Microsoft::WRL::ComPtr<IUnknown> DataInterface;
    // Only copied, by Assign.
    void* ListReference = nullptr;
    // A line through the row in its colour, and the row's divider.
    bool StrikeLine = false;
    TColor StrikeLineColor = clBlack;
    bool Divider = true;
    // Only such an item can be focused or selected by mouse or keys.
    bool Selectable = true;
    // A click on its text may edit it.
    bool AllowEdit = true;

    // Written by the painter: the text's span in tree coordinates, and
    // whether an image of either list was drawn or its place kept.
    int TextLeft = 0;
    int TextRight = 0;
    bool ImageDrawn = false;
    bool ImageDrawn2 = false;

    // The state set with its element numbers as bits.
    uint16_t State() const { return state_; }
    const TGtSortKey& SortKey() const { return sortKey_; }

private:
    friend class TCustomGtTree;
    friend class TGtTreeItems;
    friend class TGtItemBuilder;
    friend class TGtReleaseKeys;
    friend class TGtFlatList;

    template <class T>
    void Store(T& field, T value)
    {
        if (field == value) return;
        field = value;
        UpdateItem();
    }
    void SetStateBit(uint16_t bit, bool value);
    void SetImage(int which, int value);
    void RepaintCheckBox();
    // The parent item, the root for a top-level item.
    TGtTreeItem* Up() const { return parent_; }
    TGtItemList& Kids();
    // Links Child in as the child at Index (Count appends); the flat list
    // keeps pre-order.
    void LinkChild(TGtTreeItem* child, int index);
    // Takes the item with its subtree out of its parent and the flat list.
    void Unlink();
    // Some item below is on its way out.
    bool HoldsLeaving() const;
    // The outermost item on its way out among this one and those above it;
    // none when the item stays.
    TGtTreeItem* OutermostLeaving() const;
    // The children learn their places: all of them, or after a child came
    // or went at Place only those on its shorter side.
    void Renumber();
    void ChildInserted(int place);
    void ChildRemoved(int place);
    // The entries the item and its subtree take in the flat list.
    int SubtreeSize() const;
    // The item and its subtree in pre-order, appended to Out.
    void PreOrder(std::vector<TGtTreeItem*>& out);
    // Sorts the children by the tree's rules; the flat list is left to
    // the caller.
    void SortChildren(bool recursive, int column, TSortTypes type, int sortMode);
    void PrepareKey(int column, TSortTypes type);
    void ReleaseKey();
    // Re-sorts the parent's children when the tree sorts on adding.
    void ResortParent(bool anySection);
    TGtItemData StreamData() const;
    void TakeStreamData(const TGtItemData& data);

    TCustomGtTree* tree_;
    TGtTreeItems* owner_ = nullptr;
    TGtTreeItem* parent_ = nullptr;
    // The place among the parent's children, kept as they change: siblings
    // are found at once among thousands. It counts from the parent's base
    // number, which a child coming or going in front moves in place of
    // every number behind it.
    int index_ = -1;
    int childBase_ = 0;
    // The run of the tree's flat list that holds the item, kept by that
    // list; none while the item is out of it.
    TGtItemRun* run_ = nullptr;
    std::unique_ptr<TGtItemList> children_;
    std::string text_;
    TStringList columnText_;
    uint16_t state_ = 0;
    // On its way out: the handlers told of that cannot delete it again.
    bool leaving_ = false;
    TGtSortKey sortKey_;
    bool suppressLines_ = false;
    bool hidden_ = false;
    bool enabled_ = true;
    bool suppressButtons_ = false;
    bool checkBoxEnabled_ = true;
    TCheckBoxState checkBoxState_ = cbUnchecked;
    bool showCheckBox_ = false;
    TGtCheckBoxType checkBoxType_ = ectCheckBox;
    TGtCellStyle mainStyle_{this};
    bool useStyles_ = false;
    std::vector<std::unique_ptr<TGtCellStyle>> styles_;
    TColor rowBkColor_ = clWindow;
    TColor color_ = clWindowText;
    TColor bkColor_ = clWindow;
    bool useBkColor_ = true;
    bool parentColors_ = true;
    bool parentStyle_ = true;
    int images_[4] = {-1, -1, -1, -1};
    bool forceButtons_ = false;
};
