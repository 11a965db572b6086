/*
 * Checks writing and reading of the header's section data as bytes, through an in-memory source
 * and sink. TBytes lays out the older forms byte by byte, so the reader gets exactly what each
 * form held. The current form comes from WriteHeaderSections and is read back, or changed at known
 * offsets to check the errors raised. Read, Written and ErrorOf wrap the library calls, so each
 * test states only bytes and expectations. ResolveSectionParents is checked on read data and on
 * hand-built sections: it turns parent numbers into vector indices, with -1 where there is no
 * parent or a link is refused.
 */
#include "GtHeaderData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Little-endian bytes as the header's older forms laid them out.
class TBytes {
public:
    // Appends the value lowest byte first. The unsigned cast keeps the shift free of sign
    // questions for negative markers such as -9, which comes out as F7 FF FF FF.
    TBytes& Int(int32_t value)
    {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
        return *this;
    }
    // A fixed record of Size bytes with values at offsets.
    TBytes& Record(size_t size, std::initializer_list<std::pair<size_t, int32_t>> ints,
                   std::initializer_list<std::pair<size_t, uint8_t>> bytes)
    {
        // Starts zero-filled, so every offset not listed reads as 0. Each int fills at..at+3 with
        // unchecked indexing, so callers keep every offset inside size.
        std::vector<uint8_t> record(size);
        for (auto [at, value] : ints)
            for (int i = 0; i < 4; ++i) record[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        // Single bytes go in after the ints, so a byte listed inside an int's range overrides that
        // one byte.
        for (auto [at, value] : bytes) record[at] = value;
        bytes_.insert(bytes_.end(), record.begin(), record.end());
        return *this;
    }
    TBytes& TextWithZero(const std::string& s)
    {
        // The length counts the terminating zero: "s1" is written as 3, then 's', '1', 0.
        Int(static_cast<int32_t>(s.size() + 1));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
        return *this;
    }
    TBytes& Counted(const std::string& s)
    {
        // Unlike TextWithZero, the length is just the character count and no zero follows, so
        // "menu" is 4 followed by its four characters.
        Int(static_cast<int32_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Any exception from ReadHeaderSections passes through to the caller.
std::vector<TGtSectionData> Read(const std::vector<uint8_t>& bytes)
{
    TGtMemorySource source(bytes.data(), bytes.size());
    return ReadHeaderSections(source);
}

// Returns the bytes the fresh sink collected.
std::vector<uint8_t> Written(const std::vector<TGtSectionData>& sections)
{
    TGtMemorySink sink;
    WriteHeaderSections(sink, sections);
    return sink.Bytes;
}

// Returns the message of a std::runtime_error raised while reading, or "no error" when reading
// succeeds. Exceptions of other types are not caught and fail the test.
std::string ErrorOf(const std::vector<uint8_t>& bytes)
{
    try {
        Read(bytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// Two sections whose stored order differs from their numbers, since the one numbered 1 comes
// first. Most fields of the first are given values, so the equality after a round trip covers
// them.
std::vector<TGtSectionData> TwoSections()
{
    TGtSectionData name;
    name.Text = "Name";
    name.FieldName = "name";
    name.PopupMenuName = "mnuName";
    name.Hint = "The preset's name";
    name.Number = 1;
    name.UniqueTag = 77;
    name.Width = 200;
    name.MinWidth = 20;
    name.MaxWidth = 400;
    name.ImageIndex = 3;
    name.Color = 0x123456;
    name.FontColor = 0x654321;
    name.Style = ElhsOwnerDraw;
    name.SortMode = hsmDescend;
    name.Alignment = hsaRight;
    name.PictureAlign = hsaCenter;
    name.FieldType = sftCurrency;
    name.TextLayout = 2;
    name.Visible = false;
    name.FilterEnabled = true;
    name.Expanded = true;
    name.ClickSelect = false;
    name.Resizable = false;
    name.AllowClick = false;
    name.Editable = true;
    name.Password = true;
    name.ParentColor = false;
    name.UseMainStyle = true;
    name.AutoSize = true;
    TGtSectionData group;
    group.Text = "Group";
    group.Number = 0;
    group.Expandable = true;
    group.LookupEnabled = true;
    // Places the first section under the group numbered 0; the group is marked expandable.
    name.ParentNumber = 0;
    return {name, group};
}

TEST(GtHeaderData, WrittenSectionsReadBackWhole)
{
    const auto sections = TwoSections();
    const auto bytes = Written(sections);
    // 8 bytes of version and count, then per section a 68-byte record and four 4-byte lengths.
    // Then come the strings: "Name" and "name" with their zeros (5 each), "mnuName" (7) and the
    // 17-character hint without zeros, "Group" with its zero (6), and the empty field name as just
    // its zero (1). The empty menu and hint add nothing.
    EXPECT_EQ(bytes.size(), 8u + 2 * (68 + 4 * 4) + 5 + 5 + 7 + 17 + 6 + 1);
    EXPECT_EQ(Read(bytes), sections);
    // Parents come back as vector indices: the first section's parent number 0 belongs to the
    // group at index 1, and the group has none.
    EXPECT_EQ(ResolveSectionParents(sections), (std::vector<int>{1, -1}));
}

TEST(GtHeaderData, ReadsEveryOlderForm)
{
    // One section numbered 0 and one numbered 1 under it, as each form wrote them.
    auto sections = [](int32_t version, size_t size, int strings) {
        TBytes bytes;
        bytes.Int(version).Int(2);
        for (int32_t number : {0, 1}) {
            // The 36-byte records put the width at 4 and the number at 20. The 52- and 64-byte
            // ones put the width at 20 and the number at 36, with a parent number at 8 that puts
            // section 1 under 0 and gives 0 the -1 of no parent.
            if (size == 36)
                bytes.Record(size, {{4, 50 + number}, {8, 5}, {12, 500}, {20, number}, {28, 2}}, {{0, 1}, {3, 1}});
            else
                bytes.Record(size, {{8, number == 1 ? 0 : -1}, {20, 50 + number}, {28, 500}, {36, number}, {44, 2}},
                             {{12, 1}, {14, 1}, {17, 1}, {40, 4}, {49, 1}});
            // Text and field name are written with a zero in every form. The menu name is appended
            // for forms with more than two strings, and the hint for those with four.
            bytes.TextWithZero("s" + std::to_string(number)).TextWithZero("f");
            if (strings > 2) bytes.Counted("menu");
            if (strings > 3) bytes.Counted("hint");
        }
        return Read(bytes.Get());
    };
    struct TForm {
        int32_t version;
        size_t size;
        int strings;
    };
    // Each entry is a version marker, the record size it used and how many strings follow each
    // record.
    const TForm forms[] = {{-9, 64, 4}, {-8, 64, 4}, {-6, 52, 3}, {-5, 52, 2}, {-4, 36, 2}};
    for (const TForm form : forms) {
        SCOPED_TRACE(form.version);
        const auto read = sections(form.version, form.size, form.strings);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[1].Number, 1);
        EXPECT_EQ(read[1].Width, 51);
        EXPECT_EQ(read[1].MaxWidth, 500);
        EXPECT_EQ(read[1].ImageIndex, 2);
        EXPECT_EQ(read[1].Style, ElhsOwnerDraw);
        EXPECT_EQ(read[1].Text, "s1");
        EXPECT_EQ(read[1].FieldName, "f");
        EXPECT_EQ(read[1].PopupMenuName, form.strings > 2 ? "menu" : "");
        EXPECT_EQ(read[1].Hint, form.strings > 3 ? "hint" : "");
        // No older form carries a unique tag, so it reads as 0.
        EXPECT_EQ(read[1].UniqueTag, 0);
        if (form.size > 36) {
            EXPECT_EQ(read[1].FieldType, sftDateTime);
            EXPECT_TRUE(read[1].Password);
            EXPECT_TRUE(read[1].Expandable);
            // Only the larger records carry a parent number, so here section 1 resolves under
            // section 0.
            EXPECT_EQ(ResolveSectionParents(read), (std::vector<int>{-1, 0}));
        } else {
            EXPECT_EQ(read[1].MinWidth, 5);
            // The 36-byte form has no parent number, so neither section gets a parent.
            EXPECT_EQ(ResolveSectionParents(read), (std::vector<int>{-1, -1}));
        }
    }
}

TEST(GtHeaderData, AnUnknownFormHoldsNoSections)
{
    // A -7 marker, which none of the forms above uses, and a lone positive first value both read
    // as empty without raising.
    EXPECT_TRUE(Read(TBytes().Int(-7).Int(1).Get()).empty());
    EXPECT_TRUE(Read(TBytes().Int(3).Get()).empty());
}

TEST(GtHeaderData, DamagedDataRaisesBeforeTakingMemory)
{
    // Every case starts from the same written bytes with a single change, so each message comes
    // from that change.
    const auto whole = Written(TwoSections());
    auto with = [&](size_t at, int32_t value) {
        auto bytes = whole;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    auto withByte = [&](size_t at, uint8_t value) {
        auto bytes = whole;
        bytes[at] = value;
        return bytes;
    };
    const size_t first = 8;                  // the first record
    const size_t firstText = first + 68;     // its text's length
    // The second record follows the first's strings: each string adds its 4-byte length plus
    // "Name" and "name" with zeros (5 each), "mnuName" (7) and the 17-character hint.
    const size_t second = firstText + 9 + 9 + 11 + 21;
    const std::string damaged = "Invalid header sections data";
    const std::string cut = "Read past the end of the data";
    // The cases, in order: a negative count, a huge count, and 3, which cannot fit in the 209
    // bytes after the count. Then a huge text length, 0 for a text that must hold at least its
    // zero, a negative field-name length and a 2^30 menu length. Then three single bytes the
    // reader refuses, a duplicate number 0, a number 2 beyond two sections, a number of -1, and
    // four bad parent numbers. Last come two truncations: one byte short of the end, and midway
    // through the count.
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        {with(4, -1), damaged},
        {with(4, 0x7FFFFFFF), damaged},
        {with(4, 3), damaged},
        {with(firstText, 0x7FFFFFF0), damaged},
        {with(firstText, 0), damaged},
        {with(firstText + 9, -2), damaged},
        {with(firstText + 9 + 9, 1 << 30), damaged},
        {withByte(first + 17, 3), damaged},
        {withByte(first + 44, 13), damaged},
        {withByte(first + 65, 3), damaged},
        {with(first + 40, 0), damaged},
        {with(second + 40, 2), damaged},
        {with(second + 40, -1), damaged},
        {with(second + 8, 1), damaged},  // each the other's parent
        {with(second + 8, 0), damaged},  // its own
        {with(second + 8, 2), damaged},  // no section's number
        {with(second + 8, -2), damaged},
        {std::vector<uint8_t>(whole.begin(), whole.end() - 1), cut},
        {std::vector<uint8_t>(whole.begin(), whole.begin() + 6), cut},
    };
    // The case index is traced, since the cases carry no names.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ErrorOf(cases[i].first), cases[i].second);
    }
}

TEST(GtHeaderData, ParentsThatWouldLoopAreDropped)
{
    std::vector<TGtSectionData> sections(4);
    for (int i = 0; i < 4; ++i) sections[i].Number = i;
    // 0 under 1 under 2 under 0 closes a loop; 3 names itself.
    sections[0].ParentNumber = 1;
    sections[1].ParentNumber = 2;
    sections[2].ParentNumber = 0;
    sections[3].ParentNumber = 3;
    // Links are taken in index order. 0 under 1 and 1 under 2 stand, 2 under 0 would close the
    // loop and is dropped, and 3 naming itself is dropped.
    EXPECT_EQ(ResolveSectionParents(sections), (std::vector<int>{1, 2, -1, -1}));
    // A parent number that no section carries resolves to no parent instead of raising.
    sections[3].ParentNumber = 99;
    EXPECT_EQ(ResolveSectionParents(sections)[3], -1);
}

}
