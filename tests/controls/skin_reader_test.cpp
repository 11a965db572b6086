// Skin archives and the skin data in them: what extracting answers for
// sound, locked and damaged archives, the entries read back by key, and a
// temporary folder left as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <fstream>
#include <new>

#include "Canvas.h"
#include "SkMgr.h"
#include "SkSkinReader.h"
#include "SkinArchiveWriter.h"
#include "gui/GuiTestSupport.h"

using namespace tvmtest;

namespace {

// Allocations larger than this fail, as on a machine with little memory free.
std::atomic<size_t> allocationCeiling{SIZE_MAX};

// Lowers the limit that the replacement operator new enforces for as long as the object lives, and
// puts SIZE_MAX back when it goes out of scope, so a failing ASSERT cannot leave later tests short
// of memory. Copying is deleted because a copy's destructor would lift the limit while the
// original still stands.
class AllocationCeiling {
public:
    explicit AllocationCeiling(size_t most) { allocationCeiling = most; }
    ~AllocationCeiling() { allocationCeiling = SIZE_MAX; }
    AllocationCeiling(const AllocationCeiling&) = delete;
    AllocationCeiling& operator=(const AllocationCeiling&) = delete;
};

}

// Replaces the global operator new for the whole test program. Any request above allocationCeiling
// throws std::bad_alloc before the heap is touched, and the rest come from the process heap. A
// request of 0 bytes asks the heap for 1, so it still gets a block of its own.
void* operator new(size_t size)
{
    if (size > allocationCeiling) throw std::bad_alloc();
    if (void* block = HeapAlloc(GetProcessHeap(), 0, size ? size : 1)) return block;
    throw std::bad_alloc();
}

// Returns blocks to the same process heap that the replacement new takes them from. A null pointer
// is ignored, as the language requires of delete.
void operator delete(void* block) noexcept
{
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

// The sized form must free into the same heap too, so it drops the size and forwards.
void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}

namespace {

// Replaces any earlier contents, since the stream opens for writing without append.
void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Reads the whole file byte for byte. A file that cannot be opened yields an empty vector rather
// than an error.
std::vector<uint8_t> ReadFile(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// True for any name whose attributes can be read, a folder as well as a file.
bool Exists(const std::string& name)
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Holds one entry of each kind the reader answers for: integer, bitmap, boolean and string, with a
// negative integer to check that the sign survives. The extraction cases compare their output with
// these exact bytes, and the reader test looks each key up again.
std::vector<uint8_t> SampleData()
{
    return SkinDataWriter()
        .Integer("SKIN2_FORMCOLOR", 0x00336699)
        .Bitmap("SKIN2_BUTTON", SolidBmp(6, 3, 0x102030))
        .Boolean("SKIN2_BUTTONTRANS", true)
        .Boolean("SKIN2_TITLEFIVESECT", false)
        .String("SKIN2_NAME", "Harbour")
        .Integer("SKIN2_TITLEBARBUTTONPOSY", -7)
        .Take();
}

// Builds the member that the extraction cases find as SKINDATA.SKD, holding SampleData. A
// non-empty password is what makes the encrypted cases.
ZipMember Member(const std::string& password = "")
{
    ZipMember member;
    member.Data = SampleData();
    member.Password = password;
    return member;
}

// Points the system's temporary folder at a folder of the test's own, so
// that what the reader leaves there can be counted.
class TemporaryFolder {
public:
    // Saves the current TMP before pointing it at the test's folder. When TMP is unset the buffer
    // stays zeroed, so previous_ is empty.
    TemporaryFolder()
    {
        char previous[MAX_PATH] = {};
        GetEnvironmentVariableA("TMP", previous, MAX_PATH);
        previous_ = previous;
        SetEnvironmentVariableA("TMP", dir_.Path().c_str());
    }
    // An empty saved value deletes TMP again rather than setting it to an empty string. The body
    // runs before dir_ is destroyed, so TMP stops naming the folder before the folder goes.
    ~TemporaryFolder() { SetEnvironmentVariableA("TMP", previous_.empty() ? nullptr : previous_.c_str()); }

    // Counts plain files directly in the folder. Sub-folders and the . and .. entries carry the
    // directory attribute and add nothing, and a search that finds nothing answers 0.
    int FileCount() const
    {
        int count = 0;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((dir_.Path() + "*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return 0;
        do count += !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        while (FindNextFileA(find, &data));
        FindClose(find);
        return count;
    }

private:
    ScratchDir dir_;
    std::string previous_;
};

}

TEST(SkinArchive, AnswersByWhatTheArchiveHolds)
{
    ScratchDir dir;
    const std::string archive = dir.Path() + "skin.zip", output = dir.Path() + "out.skd";
    // Builds an encrypted member marked with general-purpose flag bit 3, for the case of that name
    // below.
    auto withDescriptor = [] {
        ZipMember m = Member("harbour");
        m.DescriptorFlag = true;
        return m;
    };
    // Builds a plain sample member and lets the case change one of its fields before it is
    // written.
    auto damaged = [](auto change) {
        ZipMember m = Member();
        change(m);
        return m;
    };
    auto cutDirectoryName = [] {
        // The directory record's name runs into the end record.
        std::vector<uint8_t> bytes = WriteSkinArchive({Member()});
        // Counted from the end: 22 bytes of end record with no comment, then the 12-byte name
        // SKINDATA.SKD, and 18 bytes before the name lies the name-length field at offset 28 of
        // the 46-byte central directory record, provided nothing follows the name. Setting its low
        // byte to 0xFF makes the name claim over 255 bytes.
        bytes[bytes.size() - 22 - 12 - 18] = 0xFF;
        return bytes;
    };
    auto cutShort = [] {
        std::vector<uint8_t> bytes = WriteSkinArchive({Member()});
        // Keeping only the first half loses the end record, which sits in the last 22 bytes.
        bytes.resize(bytes.size() / 2);
        return bytes;
    };
    // Each case pairs one archive with the member and password to extract, and the answer
    // expected.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string password;
        std::string member;
        int answer;
    };
    // The expected answers fall in three groups. zaExtracted is for sound members, also when the
    // name differs in letter case or another member comes first. zaPasswordOrSize is for a wrong
    // or missing password, or an inflated size that differs from the recorded one. zaFailed is for
    // every other fault, including a comment after the end record and a start with PK.
    const Case cases[] = {
        {"plain", WriteSkinArchive({Member()}), "", "SKINDATA.SKD", zaExtracted},
        {"member named in other letter case", WriteSkinArchive({Member()}), "", "skindata.skd", zaExtracted},
        {"second member", WriteSkinArchive({damaged([](ZipMember& m) { m.Name = "readme.txt"; }), Member()}), "",
         "SKINDATA.SKD", zaExtracted},
        {"encrypted, right password", WriteSkinArchive({Member("harbour")}), "harbour", "SKINDATA.SKD", zaExtracted},
        {"encrypted, wrong password", WriteSkinArchive({Member("harbour")}), "harbor", "SKINDATA.SKD",
         zaPasswordOrSize},
        {"encrypted, no password", WriteSkinArchive({Member("harbour")}), "", "SKINDATA.SKD", zaPasswordOrSize},
        {"flags bit 3, right password", WriteSkinArchive({withDescriptor()}), "harbour", "SKINDATA.SKD", zaExtracted},
        {"begins with PK", WriteSkinArchive({Member()}, false), "", "SKINDATA.SKD", zaFailed},
        {"archive comment", WriteSkinArchive({Member()}, true, "hello"), "", "SKINDATA.SKD", zaFailed},
        {"member missing", WriteSkinArchive({Member()}), "", "SKINDATA.BAK", zaFailed},
        {"deflate data truncated", WriteSkinArchive({damaged([](ZipMember& m) { m.CutDeflate = 9; })}), "",
         "SKINDATA.SKD", zaFailed},
        {"CRC wrong", WriteSkinArchive({damaged([](ZipMember& m) { m.CrcXor = 0x100; })}), "", "SKINDATA.SKD",
         zaFailed},
        {"member larger than recorded", WriteSkinArchive({damaged([](ZipMember& m) { m.SizeDelta = -5; })}), "",
         "SKINDATA.SKD", zaPasswordOrSize},
        {"member smaller than recorded", WriteSkinArchive({damaged([](ZipMember& m) { m.SizeDelta = 5; })}), "",
         "SKINDATA.SKD", zaPasswordOrSize},
        {"directory name past the directory", cutDirectoryName(), "", "SKINDATA.SKD", zaFailed},
        {"member recorded larger than the archive",
         WriteSkinArchive({damaged([](ZipMember& m) { m.CompressedSizeDelta = 1 << 20; })}), "", "SKINDATA.SKD",
         zaFailed},
        {"member recorded shorter than its data, encrypted", WriteSkinArchive({[] {
             ZipMember m = Member("harbour");
             m.CompressedSizeDelta = -10;
             return m;
         }()}),
         "harbour", "SKINDATA.SKD", zaFailed},
        {"archive cut short", cutShort(), "", "SKINDATA.SKD", zaFailed},
        {"shorter than an end record", {'S', 'K', 3, 4, 0, 0}, "", "SKINDATA.SKD", zaFailed},
    };
    // Every case reuses the same two paths, so the archive and the output are rewritten each time.
    for (const Case& c : cases) {
        WriteFile(archive, c.bytes);
        // A file of an earlier extraction is not left standing by a failed one.
        WriteFile(output, {1, 2, 3});
        // The file overload writes the member to output itself and returns the answer code.
        EXPECT_EQ(ExtractZipMember(archive, c.member, output, c.password), c.answer) << c.name;
        // A success must reproduce SampleData byte for byte. Any other answer must also remove the
        // stale output written above.
        if (c.answer == zaExtracted)
            EXPECT_EQ(ReadFile(output), SampleData()) << c.name;
        else
            EXPECT_FALSE(Exists(output)) << c.name;
    }
    // An archive that does not exist is an ordinary failure, not an exception.
    EXPECT_EQ(ExtractZipMember(dir.Path() + "missing.zip", "SKINDATA.SKD", output, ""), zaFailed);
}

TEST(SkinArchive, InflatesStoredAndOverlappingBlocks)
{
    // A stored block of length 0, then a final fixed block: literal 'a' and
    // a copy of length 10 at distance 1, which repeats it.
    ZipMember member;
    member.Deflated = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x4B, 0x44, 0x00, 0x00};
    // The result is eleven bytes: the literal plus ten copied from one byte back, each copy
    // reading a byte the copy itself just wrote.
    member.Data.assign(11, 'a');
    std::vector<uint8_t> bytes = WriteSkinArchive({member});

    // Wraps the bytes in memory. This overload takes the password before the output vector and
    // writes no file.
    TSkinArchiveBytes archive(bytes.data(), bytes.size());
    std::vector<uint8_t> output;
    ASSERT_EQ(ExtractZipMember(archive, "SKINDATA.SKD", "", output), zaExtracted);
    EXPECT_EQ(output, member.Data);
}

TEST(SkinData, TheChainEndsAtItsEndAtDamageAndWhereItLoopsBack)
{
    std::vector<TSkinEntry> entries;
    std::vector<uint8_t> three = SkinDataWriter().Integer("A", 1).Integer("B", 2).Take();
    ASSERT_TRUE(ParseSkinData(three.data(), three.size(), entries));
    ASSERT_EQ(entries.size(), 2u) << "the record with next offset 0 is not read";
    EXPECT_EQ(entries[1].Name, "B");

    // The second record's next offset points back at the first.
    std::vector<uint8_t> loop = SkinDataWriter().Integer("A", 1).Integer("B", 2).Integer("C", 3).Take();
    // This is the offset of the last four bytes of the second record, its next offset: HeaderSize
    // plus two whole records, minus 4.
    const size_t secondNext = SkinDataWriter::HeaderSize + 2 * SkinDataWriter::RecordSize - 4;
    // Storing HeaderSize there sends the chain back to the first record. The parse must stop with
    // A and B rather than loop or reach C.
    loop[secondNext] = SkinDataWriter::HeaderSize;
    ASSERT_TRUE(ParseSkinData(loop.data(), loop.size(), entries));
    EXPECT_EQ(entries.size(), 2u);

    // The second entry's data runs past the end.
    std::vector<uint8_t> past = SkinDataWriter().Integer("A", 1).String("B", "text").Integer("C", 3).Take();
    // The 4-byte data size sits just before the next offset, 8 bytes from the end of the second
    // record.
    const size_t secondSize = SkinDataWriter::HeaderSize + 2 * SkinDataWriter::RecordSize - 8;
    // Setting its fourth byte to 0x7F makes the size far larger than the buffer. The parse keeps
    // only A and still reports success.
    past[secondSize + 3] = 0x7F;
    ASSERT_TRUE(ParseSkinData(past.data(), past.size(), entries));
    EXPECT_EQ(entries.size(), 1u);

    // A name that fills its whole field, and an integer without its bytes.
    std::string longName(64, 'N');
    // Entry writes a raw record of kind 1 with only two data bytes, followed by a string entry
    // with the same 64-character name.
    std::vector<uint8_t> odd = SkinDataWriter().Entry(longName, 1, {1, 2}).String(longName, "x").Take();
    ASSERT_TRUE(ParseSkinData(odd.data(), odd.size(), entries));
    // One of the two records is dropped, and the name that fills its field comes back whole.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, longName);

    // Fifteen bytes hold no full header, so the parse fails outright instead of giving an empty
    // list.
    EXPECT_FALSE(ParseSkinData(three.data(), 15, entries)) << "no header";
}

TEST(SkinFileReader, ReadsEveryKindBackByKeyAndLeavesNoTemporaryFile)
{
    // Created first, so every reader below runs with TMP pointing at the counted folder, and TMP
    // is restored last.
    TemporaryFolder temp;
    ScratchDir dir;
    const std::string plain = dir.Path() + "plain.skn", locked = dir.Path() + "locked.skn",
                      damaged = dir.Path() + "damaged.skn", headless = dir.Path() + "headless.skn";
    WriteFile(plain, WriteSkinArchive({Member()}));
    WriteFile(locked, WriteSkinArchive({Member("harbour")}));
    // This archive is sound, but its deflate data is cut after 4 bytes. The headless archive below
    // is also sound, but its skin data is three bytes with no header.
    ZipMember cut = Member();
    cut.CutDeflate = 4;
    WriteFile(damaged, WriteSkinArchive({cut}));
    ZipMember tooShort;
    tooShort.Data = {'S', 'K', 'D'};
    WriteFile(headless, WriteSkinArchive({tooShort}));

    TskSkinFileReader reader(plain, "");
    ASSERT_TRUE(reader.SkinLoaded());
    EXPECT_EQ(reader.GetInteger("SKIN2_FORMCOLOR"), 0x336699);
    EXPECT_EQ(reader.GetInteger("skin2_formColor"), 0x336699) << "keys compare without case";
    EXPECT_EQ(reader.GetInteger("SKIN2_TITLEBARBUTTONPOSY"), -7);
    // Missing keys answer -1 for integers, false for booleans and null for bitmaps, as this line
    // and the checks below pin.
    EXPECT_EQ(reader.GetInteger("SKIN2_MENUBARSTARTCOLOR"), -1);
    EXPECT_TRUE(reader.GetBoolean("SKIN2_BUTTONTRANS"));
    EXPECT_FALSE(reader.GetBoolean("SKIN2_TITLEFIVESECT"));
    EXPECT_FALSE(reader.GetBoolean("SKIN2_CHECKBOXTRANS"));
    EXPECT_EQ(reader.GetString("skin2_name"), "Harbour");
    ASSERT_NE(reader.GetBitmap("SKIN2_BUTTON"), nullptr);
    EXPECT_EQ(reader.GetBitmap("SKIN2_BUTTON")->Width(), 6);
    // The colour passed to SolidBmp as 0x102030 reads back as TColor 0x302010, with its outer
    // bytes swapped. (5,2) is the bottom-right pixel of the 6x3 bitmap.
    EXPECT_EQ(reader.GetBitmap("SKIN2_BUTTON")->Canvas().Pixels(5, 2), TColor(0x302010));
    EXPECT_EQ(reader.GetBitmap("SKIN2_TITLEBAR1"), nullptr);

    // A locked archive with a missing or wrong password leaves the reader unloaded without
    // throwing, unlike the damaged files below.
    EXPECT_FALSE(TskSkinFileReader(locked, "").SkinLoaded());
    EXPECT_FALSE(TskSkinFileReader(locked, "harbor").SkinLoaded());
    EXPECT_TRUE(TskSkinFileReader(locked, "harbour").SkinLoaded());
    // A damaged deflate stream, skin data without a header and a missing file each throw the same
    // Exception message.
    for (const std::string& file : {damaged, headless, dir.Path() + "missing.skn"})
        EXPECT_EQ(MessageOf<Exception>([&] { TskSkinFileReader bad(file, ""); }), "Failed to read skin file!") << file;
    // No extraction, whether it failed or threw, leaves a file in the temporary folder.
    EXPECT_EQ(temp.FileCount(), 0);
}

// A member of 16 MB of zeros, some 16 KB in the archive, recorded as what
// it is or as a gigabyte more, read where no more than 4 MB can be had at
// once: a size its data cannot reach is refused before anything is
// inflated, and a member too large for memory leaves the theme unready
// without a message.
TEST(SkinArchive, AMemberLargerThanMemoryLeavesTheThemeUnready)
{
    ScratchDir dir;
    ZipMember zeros;
    // 16 << 20 bytes is 16 MB of zeros, which deflate to a small archive.
    zeros.Data.assign(16 << 20, 0);
    const std::vector<uint8_t> honest = WriteSkinArchive({zeros});
    // The second archive records a size one gigabyte larger than the data can inflate to.
    zeros.SizeDelta = int64_t{1} << 30;
    const std::vector<uint8_t> inflated = WriteSkinArchive({zeros});
    const std::string file = dir.Path() + "large.skn";
    WriteFile(file, honest);
    // The theme and both archives are built before the ceiling, so their allocations are not
    // limited; the 16 MB data could not be allocated under 4 MB.
    TskFileTheme theme(nullptr);

    AllocationCeiling ceiling(4 << 20);
    TSkinArchiveBytes archive(inflated.data(), inflated.size());
    std::vector<uint8_t> output;
    EXPECT_EQ(ExtractZipMember(archive, "SKINDATA.SKD", "", output), zaPasswordOrSize);
    // The honest archive needs a 16 MB buffer, above the 4 MB ceiling, and the resulting bad_alloc
    // must not escape SetThemeFile.
    EXPECT_NO_THROW(theme.SetThemeFile(file));
    EXPECT_FALSE(theme.Ready());
}

