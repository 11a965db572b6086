/*
 * Writes one tree item's record in the form marked kGtItemDataVersion, and reads back that form
 * and every older one. A record holds the version marker, the text, a fixed block whose layout
 * BlockOf picks by version, an optional hint, the column texts, the style flags and styles, and
 * then the children read recursively. A record that starts with a non-negative number is the
 * oldest form: that number is the text's length and no fixed block follows. TReader checks each
 * length and count against the bytes left before it allocates, and calls Damaged on any that
 * cannot fit. The target gets Take, then the styles, then Loaded, then one AddChild per child, in
 * that order.
 */
#include "GtTreeData.h"

#include <stdexcept>

namespace {

constexpr char DamagedMessage[] = "Invalid tree items data";

// A 32-bit length, then the bytes; an empty string is the length 0 alone, which Chars reads back
// as empty.
void WriteCounted(TGtByteSink& sink, const std::string& s)
{
    WriteInt32(sink, static_cast<int32_t>(s.size()));
    if (!s.empty()) sink.Write(s.data(), s.size());
}

// Where the fields of one form's fixed block lie; -1 where it has none.
struct TBlockLayout {
    // The marker that begins a record in this form.
    int32_t Version;
    // How many bytes the fixed block takes; it must stay within the reader's 48-byte buffer.
    size_t Size;
    // Byte offsets into the block, with -1 where the form lacks the field, so TGtItemData's
    // default stays.
    int RowBkColor, BkColor, Bytes, ImageIndex2, Enabled, Hidden, UseBkColor;
    // A UseBkColor byte follows the block.
    bool UseBkColorAfter;
};

// clang-format off
constexpr TBlockLayout Blocks[] = {
    {-10, 48, 20, 24, 28, 36, 44, 45, 46, true},
    {-9, 44, -1, 20, 24, 32, 40, 41, -1, true},
    {-8, 44, -1, 20, 24, 32, 40, 41, -1, true},
    {-6, 44, -1, 20, 24, 32, 40, 41, -1, true},
    {-5, 44, -1, 20, 24, 32, 40, 41, -1, false},
    {-4, 44, -1, 20, 24, 32, 40, -1, -1, false},
    {-3, 32, -1, 20, 24, -1, -1, -1, -1, false},
};
// clang-format on

const TBlockLayout* BlockOf(int32_t version)
{
    // A linear search; an unknown version gives null, and Item then reads no block at all.
    for (const TBlockLayout& layout : Blocks)
        if (layout.Version == version) return &layout;
    return nullptr;
}

// The smallest record an item of a form takes: the text's length, the
// column count and the child count.
constexpr uint64_t SmallestItem = 12;
// A style's fixed block; with the font name's 4-byte length, a style in the stream takes at least
// 40 bytes.
constexpr size_t StyleBlock = 36;

class TReader {
public:
    explicit TReader(TGtByteSource& source) : source_(source) {}

    [[noreturn]] void Damaged()
    {
        // The source is told first and the throw follows, so even a Damaged that returns still
        // stops the read.
        source_.Damaged(DamagedMessage);
        throw std::runtime_error(DamagedMessage);
    }
    int32_t Int32()
    {
        uint8_t bytes[4];
        source_.Read(bytes, sizeof bytes);
        return GetInt32(bytes);
    }
    uint8_t Byte()
    {
        uint8_t byte = 0;
        source_.Read(&byte, 1);
        return byte;
    }
    void Bytes(uint8_t* bytes, size_t count)
    {
        if (count) source_.Read(bytes, count);
    }
    std::string Chars(int32_t length)
    {
        // Checked against the bytes left before allocating, so a huge length in damaged data
        // cannot produce a huge string.
        if (length < 0 || static_cast<uint64_t>(length) > source_.Left()) Damaged();
        std::string s(static_cast<size_t>(length), '\0');
        if (length) source_.Read(s.data(), s.size());
        return s;
    }
    // A count of things each at least Smallest bytes long.
    int32_t Count(uint64_t smallest)
    {
        const int32_t count = Int32();
        // Each counted thing needs at least smallest bytes, so no more than Left()/smallest of
        // them can fit: with 100 bytes left and 12 per item, 8 children pass and 9 fail.
        if (count < 0 || static_cast<uint64_t>(count) > source_.Left() / smallest) Damaged();
        return count;
    }
    template <class E>
    E Ordinal(uint8_t value, uint8_t last)
    {
        // A value above last is damage: with last 2, only 0, 1 and 2 pass.
        if (value > last) Damaged();
        return static_cast<E>(value);
    }

    void Block(const TBlockLayout& l, TGtItemData& item);
    TGtCellStyleData Style();
    void Item(TGtItemTarget& target, int depth);

private:
    TGtByteSource& source_;
};

void TReader::Block(const TBlockLayout& l, TGtItemData& item)
{
    // Zeroed, so a shorter block leaves its tail at 0.
    uint8_t b[48] = {};
    Bytes(b, l.Size);
    const auto state = static_cast<uint16_t>(b[0] | b[1] << 8);
    // Focus and selection are dropped from the state on reading, just as the writer drops them.
    item.State = state & ~(kGtStateFocused | kGtStateSelected);
    item.ImageIndex = GetInt32(b + 4);
    item.StateImageIndex = GetInt32(b + 8);
    // Any non-zero value means true; the writer writes -1.
    item.ForceButtons = GetInt32(b + 12) != 0;
    item.Color = GetInt32(b + 16);
    // Forms without RowBkColor leave the item's default.
    if (l.RowBkColor >= 0) item.RowBkColor = GetInt32(b + l.RowBkColor);
    item.BkColor = GetInt32(b + l.BkColor);
    const uint8_t* bytes = b + l.Bytes;
    item.ParentColors = bytes[0] != 0;
    item.ParentStyle = bytes[1] != 0;
    item.CheckBoxEnabled = bytes[2] != 0;
    item.CheckBoxState = Ordinal<uint8_t>(bytes[3], 2);
    item.ShowCheckBox = bytes[4] != 0;
    item.CheckBoxType = Ordinal<uint8_t>(bytes[5], 2);
    if (l.ImageIndex2 >= 0) {
        item.ImageIndex2 = GetInt32(b + l.ImageIndex2);
        item.StateImageIndex2 = GetInt32(b + l.ImageIndex2 + 4);
    }
    if (l.Enabled >= 0) item.Enabled = b[l.Enabled] != 0;
    if (l.Hidden >= 0) item.Hidden = b[l.Hidden] != 0;
    // Forms with UseBkColorAfter read one byte past the block; for form -10 that value is then
    // replaced by the block's own byte at offset 46.
    if (l.UseBkColorAfter) item.UseBkColor = Byte() != 0;
    // The block's own byte wins over the one after it.
    if (l.UseBkColor >= 0) item.UseBkColor = b[l.UseBkColor] != 0;
}

TGtCellStyleData TReader::Style()
{
    uint8_t b[StyleBlock];
    Bytes(b, sizeof b);
    TGtCellStyleData style;
    style.CellBkColor = GetInt32(b);
    style.TextBkColor = GetInt32(b + 4);
    style.TextColor = GetInt32(b + 8);
    style.TextFlags = GetInt32(b + 12);
    // Offset 16 held a picture, which has no meaning in a stream.
    style.FirstFlag = b[20];
    // A Kind above 2 or FontStyles above 15 is damage.
    style.Kind = Ordinal<uint8_t>(b[21], 2);
    style.OwnFontAndColors = b[22] != 0;
    style.FontSize = GetInt32(b + 24);
    style.FontStyles = Ordinal<uint8_t>(b[28], 15);
    style.UserValue = GetInt32(b + 32);
    // A length-prefixed string: a negative length is passed over, as the
    // hint's is, leaving the name as it was.
    const int32_t nameLength = Int32();
    if (nameLength >= 0)
        style.FontName = Chars(nameLength);
    else
        style.FontNameRejected = true;
    return style;
}

void TReader::Item(TGtItemTarget& target, int depth)
{
    // Recursion is bounded: an item nested deeper than kGtMaxItemDepth is damage, so deep nesting
    // in the data cannot exhaust the stack.
    if (depth > kGtMaxItemDepth) Damaged();
    TGtItemData item;
    // A negative first number is the form's marker, and the text's length follows it; otherwise
    // that number is the text's length and the form is 0.
    int32_t version = Int32();
    int32_t length = version;
    if (version < 0)
        length = Int32();
    else
        version = 0;
    item.Text = Chars(length);
    if (const TBlockLayout* block = BlockOf(version)) Block(*block, item);
    // A -1 here announces a hint, and the real column count follows it.
    int32_t columns = Int32();
    if (columns == -1) {
        // A hint of a negative length is passed over.
        const int32_t hintLength = Int32();
        if (hintLength >= 0)
            item.Hint = Chars(hintLength);
        else
            item.HintRejected = true;
        columns = Int32();
    }
    // Each column text needs at least its own 4-byte length.
    if (columns < 0 || static_cast<uint64_t>(columns) > source_.Left() / 4) Damaged();
    item.ColumnText.reserve(static_cast<size_t>(columns));
    for (int32_t i = 0; i < columns; ++i) item.ColumnText.push_back(Chars(Int32()));
    bool custom = false;
    // Form 0 has no style byte; only forms below -1 carry the custom flag, and only when styles
    // are used.
    if (version < 0) {
        item.UseStyles = Byte() != 0;
        if (item.UseStyles && version < -1) custom = Byte() != 0;
    }
    // The item's own fields reach the target before any of its styles.
    target.Take(item);
    if (item.UseStyles) {
        // A style in the user's own form is taken to hold a byte at least.
        const uint64_t smallest = custom ? 1 : StyleBlock + 4;
        auto style = [&](int index) {
            if (custom)
                target.ReadCustomStyle(index);
            else
                target.TakeStyle(index, Style());
        };
        // The main style is always read; the count after it gives the extra ones, numbered from 1.
        style(0);
        const int32_t more = Count(smallest);
        for (int32_t i = 1; i <= more; ++i) style(i);
    }
    target.Loaded();
    // Children come after Loaded, each read into a new AddChild target one level deeper.
    const int32_t children = Count(SmallestItem);
    for (int32_t i = 0; i < children; ++i) Item(target.AddChild(), depth + 1);
}

}

void WriteInt32(TGtByteSink& sink, int32_t value)
{
    uint8_t bytes[4];
    PutInt32(bytes, value);
    sink.Write(bytes, sizeof bytes);
}

void WriteByte(TGtByteSink& sink, uint8_t value)
{
    sink.Write(&value, 1);
}

void WriteItemRecord(TGtByteSink& sink, const TGtItemData& item)
{
    // Always writes the newest marker, followed by the full 48-byte block of form -10.
    WriteInt32(sink, kGtItemDataVersion);
    WriteCounted(sink, item.Text);
    uint8_t b[48] = {};
    // Focus and selection are never written to the stream.
    const auto state = static_cast<uint16_t>(item.State & ~(kGtStateFocused | kGtStateSelected));
    b[0] = static_cast<uint8_t>(state);
    b[1] = static_cast<uint8_t>(state >> 8);
    PutInt32(b + 4, item.ImageIndex);
    PutInt32(b + 8, item.StateImageIndex);
    // True is written as -1; the reader takes any non-zero value as true.
    PutInt32(b + 12, item.ForceButtons ? -1 : 0);
    PutInt32(b + 16, item.Color);
    PutInt32(b + 20, item.RowBkColor);
    PutInt32(b + 24, item.BkColor);
    b[28] = item.ParentColors;
    b[29] = item.ParentStyle;
    b[30] = item.CheckBoxEnabled;
    b[31] = item.CheckBoxState;
    b[32] = item.ShowCheckBox;
    b[33] = item.CheckBoxType;
    PutInt32(b + 36, item.ImageIndex2);
    PutInt32(b + 40, item.StateImageIndex2);
    b[44] = item.Enabled;
    b[45] = item.Hidden;
    b[46] = item.UseBkColor;
    sink.Write(b, sizeof b);
    // UseBkColor is written both at offset 46 and after the block, matching form -10, where both
    // exist.
    WriteByte(sink, item.UseBkColor);
    // A -1 in the column count's place marks a hint, and the real count follows it.
    WriteInt32(sink, -1);
    WriteCounted(sink, item.Hint);
    WriteInt32(sink, static_cast<int32_t>(item.ColumnText.size()));
    for (const std::string& text : item.ColumnText) WriteCounted(sink, text);
    WriteByte(sink, item.UseStyles);
}

void WriteCellStyle(TGtByteSink& sink, const TGtCellStyleData& style)
{
    // Offset 16 and the other unused bytes stay zero; the reader does not read them.
    uint8_t b[StyleBlock] = {};
    PutInt32(b, style.CellBkColor);
    PutInt32(b + 4, style.TextBkColor);
    PutInt32(b + 8, style.TextColor);
    PutInt32(b + 12, style.TextFlags);
    b[20] = style.FirstFlag;
    b[21] = style.Kind;
    b[22] = style.OwnFontAndColors;
    PutInt32(b + 24, style.FontSize);
    b[28] = style.FontStyles;
    PutInt32(b + 32, style.UserValue);
    sink.Write(b, sizeof b);
    WriteCounted(sink, style.FontName);
}

void ReadTreeItem(TGtByteSource& source, TGtItemTarget& target)
{
    // Reading starts at depth 0, and damaged data ends in the runtime_error that Damaged throws.
    TReader(source).Item(target, 0);
}
