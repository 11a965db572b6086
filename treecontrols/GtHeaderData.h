#pragma once
// The header's sections as its "Data" property streams them: the record of
// each section's streamed fields, the current form's writer and the reader
// of every form the header ever wrote. Free of any system header, so the
// reader of outside data is fuzzed natively too.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

enum TGtSectionStyle : uint8_t { ElhsText, ElhsOwnerDraw, ElhsPictureOnly };
enum TGtSSortMode : uint8_t { hsmNone, hsmAscend, hsmDescend };
enum TGtSAlignment : uint8_t { hsaLeft, hsaCenter, hsaRight };
enum TFieldTypes : uint8_t {
    sftCustom, sftText, sftNumber, sftFloating, sftDateTime, sftDate, sftTime,
    sftPicture, sftEnum, sftBLOB, sftUndef, sftBool, sftCurrency
};

// The colours a new section has: the button face and its text, as system
// colours of the class library.
constexpr int32_t kGtSectionColor = static_cast<int32_t>(0x8000000Fu);
constexpr int32_t kGtSectionFontColor = static_cast<int32_t>(0x80000012u);

// What a section streams, with the values of a new section.
struct TGtSectionData {
    std::string Text;
    std::string FieldName;
    std::string PopupMenuName;
    std::string Hint;
    int32_t ParentNumber = -1;  // -1: no parent
    int32_t Number = 0;         // the section's column number
    int32_t UniqueTag = 0;
    int32_t Width = 120;
    int32_t MinWidth = 0;
    int32_t MaxWidth = 10000;
    int32_t ImageIndex = -1;
    int32_t Color = kGtSectionColor;
    int32_t FontColor = kGtSectionFontColor;
    TGtSectionStyle Style = ElhsText;
    TGtSSortMode SortMode = hsmNone;
    TGtSAlignment Alignment = hsaLeft;
    TGtSAlignment PictureAlign = hsaLeft;
    TFieldTypes FieldType = sftText;
    uint8_t TextLayout = 1;  // the class library's TTextLayout: top, centre, bottom
    bool Visible = true;     // the section's own flag
    bool LookupEnabled = false;
    bool FilterEnabled = false;
    bool Expandable = false;
    bool Expanded = false;
    bool ClickSelect = true;
    bool Resizable = true;
    bool AllowClick = true;
    bool Editable = false;
    bool Password = false;
    bool ParentColor = true;
    bool UseMainStyle = false;
    bool AutoSize = false;

    bool operator==(const TGtSectionData&) const = default;
};

// A 32-bit value in four bytes, little-endian whatever the machine.
inline void PutInt32(uint8_t* at, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

inline int32_t GetInt32(const uint8_t* at)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// Bytes as a stream hands them out.
class TGtByteSource {
public:
    virtual ~TGtByteSource() = default;
    // Exactly Count bytes, or the source's own error for a source that ends.
    virtual void Read(void* buffer, size_t count) = 0;
    // How many bytes are left.
    virtual uint64_t Left() = 0;
    // Raises the source's own error for data that cannot be what it claims.
    [[noreturn]] virtual void Damaged(const std::string& message) = 0;
};

class TGtByteSink {
public:
    virtual ~TGtByteSink() = default;
    virtual void Write(const void* buffer, size_t count) = 0;
};

// Bytes in memory; a short read and damaged data raise std::runtime_error.
class TGtMemorySource : public TGtByteSource {
public:
    TGtMemorySource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    void Read(void* buffer, size_t count) override;
    uint64_t Left() override { return size_ - at_; }
    [[noreturn]] void Damaged(const std::string& message) override;

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

class TGtMemorySink : public TGtByteSink {
public:
    void Write(const void* buffer, size_t count) override;
    std::vector<uint8_t> Bytes;
};

// The marker of the form WriteHeaderSections writes.
constexpr int32_t kGtHeaderDataVersion = -10;
// No header holds more sections than its list can.
constexpr int32_t kGtMaxSections = 134217727;

void WriteHeaderSections(TGtByteSink& sink, const std::vector<TGtSectionData>& sections);

// The sections of data in any form the header wrote (markers -10, -9, -8,
// -6, -5, -4); fields an older form lacks keep a new section's values, and
// an unknown marker gives no sections. Counts, lengths, enumerations,
// column numbers (each number once, 0..count - 1), parents (a number or
// -1, never a loop) and tags (each once) that no header writes make the
// source's Damaged error. TagsStored, when
// given, tells whether the form holds the sections' tags: only the
// current one does.
std::vector<TGtSectionData> ReadHeaderSections(TGtByteSource& source, bool* tagsStored = nullptr);

// Each section's parent as an index into Sections, -1 for none: the
// section numbered by its ParentNumber, unless taking it would close a
// loop of parents, in which case the section stays without one.
std::vector<int> ResolveSectionParents(const std::vector<TGtSectionData>& sections);
