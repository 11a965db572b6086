/*
 * Turns header sections into bytes and back. WriteHeaderSections always writes the current form,
 * the first entry of Layouts. ReadHeaderSections picks the layout named by the stream's leading
 * marker and reads each section as a fixed record followed by its strings. Both directions walk
 * the same field list through VisitFields, so a field's place and order are defined once. Once
 * every record is read, the reader checks column numbers, then parents, then (in the current form
 * only) tags. Any breach goes to the source's Damaged error.
 */
#include "GtHeaderData.h"

#include <algorithm>
#include <cstring>

namespace {

// Where each field lies in one form's fixed record; -1 where the form has
// none. Strings follow the record: the text and the field name, then the
// popup menu's name and the hint when the form has them.
struct TRecordLayout {
    int32_t Version;
    // Bytes in the fixed record. Every offset in the layout lies below this value, and the largest
    // one (68) sets the size of the record buffers used for writing and reading.
    size_t Size;
    // How many strings follow the record: 2 for text and field name only, 3 adds the popup menu
    // name, 4 adds the hint.
    int Strings;
    // Byte offsets of each field within the record, or -1 where the form lacks the field.
    int LookupEnabled, ParentNumber, Expandable, Expanded, Visible, ClickSelect, Resizable, Style;
    int Width, MinWidth, MaxWidth, SortMode, AllowClick, Alignment, UniqueTag, Number, FieldType, Editable;
    int ImageIndex, PictureAlign, Password, ParentColor, Color, FontColor, FilterEnabled, TextLayout;
    int UseMainStyle, AutoSize;
};

// clang-format off
constexpr TRecordLayout Layouts[] = {
    {-10, 68, 4, 4, 8, 12, 13, 14, 15, 16, 17, 20, 24, 28, 32, 33, 34, 36, 40, 44, 45, 48, 52, 53, 54, 56, 60, 64, 65, 66, 67},
    {-9, 64, 4, 4, 8, 12, 13, 14, 15, 16, 17, 20, 24, 28, 32, 33, 34, -1, 36, 40, 41, 44, 48, 49, 50, 52, 56, 60, 61, 62, 63},
    {-8, 64, 4, 4, 8, 12, 13, 14, 15, 16, 17, 20, 24, 28, 32, 33, 34, -1, 36, 40, 41, 44, 48, 49, 50, 52, 56, 60, 61, 62, -1},
    {-6, 52, 3, 4, 8, 12, 13, 14, 15, 16, 17, 20, 24, 28, 32, 33, 34, -1, 36, 40, 41, 44, 48, 49, -1, -1, -1, -1, -1, -1, -1},
    {-5, 52, 2, 4, 8, 12, 13, 14, 15, 16, 17, 20, 24, 28, 32, 33, 34, -1, 36, 40, 41, 44, 48, 49, -1, -1, -1, -1, -1, -1, -1},
    {-4, 36, 2, -1, -1, -1, -1, 0, 1, 2, 3, 4, 8, 12, 16, 17, 18, -1, 20, 24, 25, 28, 32, 33, -1, -1, -1, -1, -1, -1, -1},
};
// clang-format on

const TRecordLayout& CurrentLayout()
{
    // The marker of this entry (-10) is what WriteHeaderSections puts first in the stream.
    return Layouts[0];
}

// Returns null for a marker no layout lists; ReadHeaderSections then gives no sections.
const TRecordLayout* LayoutOf(int32_t version)
{
    for (const TRecordLayout& layout : Layouts)
        if (layout.Version == version) return &layout;
    return nullptr;
}

// Hands each field of the layout with its place to Visit: Int for 32-bit
// values, Flag for Booleans, Ordinal (with the largest ordinal) for
// enumerations.
template <class Record, class Visitor>
void VisitFields(const TRecordLayout& l, Record& r, Visitor& v)
{
    // One list serves both TRecordWriter and TRecordReader, so a field added here is written and
    // read at the same offset in the same order.
    v.Flag(l.LookupEnabled, r.LookupEnabled);
    v.Int(l.ParentNumber, r.ParentNumber);
    v.Flag(l.Expandable, r.Expandable);
    v.Flag(l.Expanded, r.Expanded);
    v.Flag(l.Visible, r.Visible);
    v.Flag(l.ClickSelect, r.ClickSelect);
    v.Flag(l.Resizable, r.Resizable);
    v.Ordinal(l.Style, r.Style, ElhsPictureOnly);
    v.Int(l.Width, r.Width);
    v.Int(l.MinWidth, r.MinWidth);
    v.Int(l.MaxWidth, r.MaxWidth);
    v.Ordinal(l.SortMode, r.SortMode, hsmDescend);
    v.Flag(l.AllowClick, r.AllowClick);
    v.Ordinal(l.Alignment, r.Alignment, hsaRight);
    v.Int(l.UniqueTag, r.UniqueTag);
    v.Int(l.Number, r.Number);
    v.Ordinal(l.FieldType, r.FieldType, sftCurrency);
    v.Flag(l.Editable, r.Editable);
    v.Int(l.ImageIndex, r.ImageIndex);
    v.Ordinal(l.PictureAlign, r.PictureAlign, hsaRight);
    v.Flag(l.Password, r.Password);
    v.Flag(l.ParentColor, r.ParentColor);
    v.Int(l.Color, r.Color);
    v.Int(l.FontColor, r.FontColor);
    v.Flag(l.FilterEnabled, r.FilterEnabled);
    // TextLayout is a plain byte, so its largest accepted value 2 is given directly rather than as
    // an enumerator.
    v.Ordinal(l.TextLayout, r.TextLayout, uint8_t{2});
    v.Flag(l.UseMainStyle, r.UseMainStyle);
    v.Flag(l.AutoSize, r.AutoSize);
}

// Puts fields at their offsets in a caller-supplied record. A field at -1 is skipped, so any byte
// that no field of the layout uses stays as the caller left it (zero in WriteHeaderSections).
struct TRecordWriter {
    uint8_t* Bytes;
    void Int(int at, int32_t value)
    {
        if (at >= 0) PutInt32(Bytes + at, value);
    }
    void Flag(int at, bool value)
    {
        if (at >= 0) Bytes[at] = value ? 1 : 0;
    }
    template <class E>
    void Ordinal(int at, E value, E)
    {
        // The largest ordinal is ignored when writing; only the reader checks it.
        if (at >= 0) Bytes[at] = static_cast<uint8_t>(value);
    }
};

// Takes fields from a record that has already been read. An enumeration byte above its largest
// ordinal clears Valid and leaves the field at its default, and the caller then raises Damaged.
struct TRecordReader {
    const uint8_t* Bytes;
    bool Valid = true;
    void Int(int at, int32_t& value)
    {
        if (at >= 0) value = GetInt32(Bytes + at);
    }
    void Flag(int at, bool& value)
    {
        if (at >= 0) value = Bytes[at] != 0;
    }
    template <class E>
    void Ordinal(int at, E& value, E last)
    {
        if (at < 0) return;
        // For example, a Style byte of 3 exceeds ElhsPictureOnly (2) and marks the record invalid.
        if (Bytes[at] > static_cast<uint8_t>(last))
            Valid = false;
        else
            value = static_cast<E>(Bytes[at]);
    }
};

class TWriter {
public:
    explicit TWriter(TGtByteSink& sink) : sink_(sink) {}
    void Int32(int32_t value)
    {
        uint8_t bytes[4];
        PutInt32(bytes, value);
        sink_.Write(bytes, sizeof bytes);
    }
    void Bytes(const void* bytes, size_t count)
    {
        if (count) sink_.Write(bytes, count);
    }
    // The length with the closing zero, the characters and the zero.
    void TextWithZero(const std::string& s)
    {
        // "ab" is written as length 3, then 'a', 'b' and the zero: seven bytes in all.
        Int32(static_cast<int32_t>(s.size() + 1));
        Bytes(s.data(), s.size() + 1);
    }
    // The length and the characters.
    void Counted(const std::string& s)
    {
        Int32(static_cast<int32_t>(s.size()));
        Bytes(s.data(), s.size());
    }

private:
    TGtByteSink& sink_;
};

constexpr char DamagedMessage[] = "Invalid header sections data";

class TReader {
public:
    explicit TReader(TGtByteSource& source) : source_(source) {}
    // A source that does not raise its own error gets the portable one.
    [[noreturn]] void Damaged()
    {
        source_.Damaged(DamagedMessage);
        throw std::runtime_error(DamagedMessage);
    }
    uint64_t Left() { return source_.Left(); }
    int32_t Int32()
    {
        uint8_t bytes[4];
        source_.Read(bytes, sizeof bytes);
        return GetInt32(bytes);
    }
    void Bytes(void* bytes, size_t count)
    {
        if (count) source_.Read(bytes, count);
    }
    // Lengths that the stream cannot hold are refused before any memory is
    // taken for them.
    std::string Chars(int32_t length)
    {
        // Negative lengths, and lengths beyond what is left in the source, are refused.
        if (length < 0 || static_cast<uint64_t>(length) > Left()) Damaged();
        std::string s(static_cast<size_t>(length), '\0');
        Bytes(s.data(), s.size());
        return s;
    }
    std::string TextWithZero()
    {
        const int32_t length = Int32();
        // A length of at least 1 is required, because the last character read is the terminator
        // that pop_back drops without looking at it.
        if (length < 1) Damaged();
        std::string s = Chars(length);
        s.pop_back();
        return s;
    }
    std::string Counted() { return Chars(Int32()); }

private:
    TGtByteSource& source_;
};

// The smallest number of bytes one section of the layout takes.
uint64_t SmallestSection(const TRecordLayout& layout)
{
    // The record plus two zero-terminated strings with at least the zero each. Each further
    // counted string adds at least its 4-byte length. For marker -10 this gives 68 + 10 + 8 = 86
    // bytes; for -4 it gives 36 + 10 = 46.
    uint64_t size = layout.Size + 2 * (4 + 1);
    return size + 4 * static_cast<uint64_t>(layout.Strings - 2);
}

void CheckNumbers(TReader& reader, const std::vector<TGtSectionData>& sections)
{
    // Numbers must form a permutation of 0..count-1: each in range and none taken twice.
    std::vector<bool> taken(sections.size());
    for (const TGtSectionData& section : sections) {
        if (section.Number < 0 || static_cast<size_t>(section.Number) >= sections.size() || taken[section.Number])
            reader.Damaged();
        taken[section.Number] = true;
    }
}

// Every parent is -1 or a section's number, and no chain of parents comes
// back to where it started.
void CheckParents(TReader& reader, const std::vector<TGtSectionData>& sections)
{
    // Depends on CheckNumbers having passed, so every number from 0 to count-1 maps to exactly one
    // section.
    const std::vector<int> parents = ResolveSectionParents(sections);
    for (size_t i = 0; i < sections.size(); ++i) {
        const int32_t number = sections[i].ParentNumber;
        // A parent below -1 is refused. A parent number that ResolveSectionParents did not take is
        // refused too, because it lies out of range or would close a loop.
        if (number < -1 || (number >= 0 && parents[i] < 0)) reader.Damaged();
    }
}

void CheckTags(TReader& reader, const std::vector<TGtSectionData>& sections)
{
    std::vector<int32_t> tags;
    tags.reserve(sections.size());
    for (const TGtSectionData& section : sections) tags.push_back(section.UniqueTag);
    std::sort(tags.begin(), tags.end());
    // After sorting, any equal neighbours mean a tag appears twice.
    if (std::adjacent_find(tags.begin(), tags.end()) != tags.end()) reader.Damaged();
}

}

void TGtMemorySource::Read(void* buffer, size_t count)
{
    // at_ never exceeds size_, so the remaining count cannot wrap.
    if (count > size_ - at_) throw std::runtime_error("Read past the end of the data");
    std::memcpy(buffer, bytes_ + at_, count);
    at_ += count;
}

void TGtMemorySource::Damaged(const std::string& message)
{
    throw std::runtime_error(message);
}

void TGtMemorySink::Write(const void* buffer, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    Bytes.insert(Bytes.end(), bytes, bytes + count);
}

void WriteHeaderSections(TGtByteSink& sink, const std::vector<TGtSectionData>& sections)
{
    const TRecordLayout& layout = CurrentLayout();
    TWriter writer(sink);
    writer.Int32(layout.Version);
    writer.Int32(static_cast<int32_t>(sections.size()));
    for (const TGtSectionData& section : sections) {
        // 68 bytes fits the largest record. Zero-initialising it makes unused bytes deterministic.
        uint8_t record[68] = {};
        TRecordWriter fields{record};
        VisitFields(layout, section, fields);
        // Only the layout's Size bytes reach the stream, not the whole buffer.
        writer.Bytes(record, layout.Size);
        writer.TextWithZero(section.Text);
        writer.TextWithZero(section.FieldName);
        writer.Counted(section.PopupMenuName);
        writer.Counted(section.Hint);
    }
}

std::vector<TGtSectionData> ReadHeaderSections(TGtByteSource& source, bool* tagsStored)
{
    TReader reader(source);
    const TRecordLayout* layout = LayoutOf(reader.Int32());
    // Only the current form stores UniqueTag; every older layout has it at -1.
    if (tagsStored) *tagsStored = layout && layout->UniqueTag >= 0;
    if (!layout) return {};
    const int32_t count = reader.Int32();
    // Sections are bounded by what the remaining bytes could hold, before any vector is sized.
    // With 860 bytes left in form -10, at most 860 / 86 = 10 sections pass.
    if (count < 0 || count > kGtMaxSections || static_cast<uint64_t>(count) > reader.Left() / SmallestSection(*layout))
        reader.Damaged();
    std::vector<TGtSectionData> sections(static_cast<size_t>(count));
    for (TGtSectionData& section : sections) {
        // Left uninitialised: the layout's Size bytes are read into it, and every offset of the
        // layout lies below that size.
        uint8_t record[68];
        reader.Bytes(record, layout->Size);
        TRecordReader fields{record};
        VisitFields(*layout, section, fields);
        if (!fields.Valid) reader.Damaged();
        section.Text = reader.TextWithZero();
        section.FieldName = reader.TextWithZero();
        // Forms with two strings leave the menu name and hint at a new section's empty values.
        if (layout->Strings > 2) section.PopupMenuName = reader.Counted();
        if (layout->Strings > 3) section.Hint = reader.Counted();
    }
    // Numbers must be checked first, because CheckParents relies on each number being present
    // once.
    CheckNumbers(reader, sections);
    CheckParents(reader, sections);
    if (layout->UniqueTag >= 0) CheckTags(reader, sections);
    return sections;
}

std::vector<int> ResolveSectionParents(const std::vector<TGtSectionData>& sections)
{
    const int count = static_cast<int>(sections.size());
    // Maps a column number to the index of the first section carrying it; later duplicates and
    // out-of-range numbers are ignored.
    std::vector<int> byNumber(sections.size(), -1);
    for (int i = 0; i < count; ++i) {
        const int32_t number = sections[i].Number;
        if (number >= 0 && number < count && byNumber[number] < 0) byNumber[number] = i;
    }
    std::vector<int> parents(sections.size(), -1);
    for (int i = 0; i < count; ++i) {
        const int32_t number = sections[i].ParentNumber;
        if (number < 0 || number >= count) continue;
        const int parent = byNumber[number];
        // Taken only when this section is none of the parent's ancestors;
        // the parents taken so far form no loop, so the walk ends.
        int ancestor = parent;
        while (ancestor >= 0 && ancestor != i) ancestor = parents[ancestor];
        // For sections A (number 0, parent 1) and B (number 1, parent 0): A takes B as parent,
        // since B has none yet. B's walk from A reaches B itself, so B stays without a parent.
        if (ancestor != i) parents[i] = parent;
    }
    return parents;
}
