/*
 * Tests movie-reference parsing, color byte-order swaps, block copying with progress, temporary
 * names, and deleting a file together with its .TMP sibling. It also checks SWF extraction from a
 * projector through the length held in the projector's last four bytes, and the comparison of
 * names for files that do not exist yet. Fixtures are written to the tests' output folder.
 */
#include <gtest/gtest.h>

#include "Forms.h"
#include "SwfFixtures.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "kvnTools.h"

TEST(KvnTools, MovieReferences)
{
    EXPECT_EQ(ExtractFlashVars("a.swf"), "");
    // Everything from the first '?' on is kept, later question marks included.
    EXPECT_EQ(ExtractFlashVars("a.swf?x=1?y"), "?x=1?y");
    EXPECT_EQ(ExtractMovieFileName("a.swf?x=1?y"), "a.swf");
    // The top byte is dropped and the low and high bytes trade places: 0xAA112233 gives
    // 0x00332211.
    EXPECT_EQ(ColorToBGR(0xAA112233), 0x00332211u);
    EXPECT_EQ(BGRToColor(ColorToBGR(0x00123456)), 0x00123456u);
}

TEST(KvnTools, CopiesInBlocks)
{
    TMemoryStream source;
    // Two and a half blocks, so the last progress step is a partial block.
    std::vector<uint8_t> data(kCopyBlockSize * 5 / 2);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    source.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));

    TMemoryStream dest;
    std::vector<int64_t> steps;
    // WriteBuffer leaves the position at the end, yet count 0 copies all of the source, so 0 means
    // the whole stream from its start.
    int64_t copied = CopyStreamWithProgress(source, dest, 0, [&](int64_t done, int64_t total) {
        EXPECT_EQ(total, static_cast<int64_t>(data.size()));
        steps.push_back(done);
    });
    EXPECT_EQ(copied, static_cast<int64_t>(data.size()));
    // Progress comes once per block, with the running total.
    EXPECT_EQ(steps, (std::vector<int64_t>{kCopyBlockSize, 2 * kCopyBlockSize, kCopyBlockSize * 5 / 2}));
    ASSERT_EQ(dest.GetSize(), source.GetSize());
    EXPECT_EQ(0, memcmp(dest.Memory(), source.Memory(), data.size()));
}

TEST(KvnTools, NegativeCountCopiesNothing)
{
    TMemoryStream source;
    const uint8_t byte = 1;
    source.WriteBuffer(&byte, 1);
    source.SetPosition(0);
    TMemoryStream dest;
    bool told = false;
    // A negative count copies nothing, never calls progress and leaves the source position where
    // it was.
    EXPECT_EQ(CopyStreamWithProgress(source, dest, -1, [&](int64_t, int64_t) { told = true; }), 0);
    EXPECT_EQ(dest.GetSize(), 0);
    EXPECT_EQ(source.GetPosition(), 0);
    EXPECT_FALSE(told);
}

TEST(KvnTools, TempNamesAndDeletingWithSibling)
{
    std::string temp = MakeTempFileName();
    // Only the name is made; no file is created for it.
    EXPECT_EQ(ExtractFileName(temp).substr(0, 3), "KVN");
    EXPECT_FALSE(FileExists(temp));

    std::string movie = tvmtest::OutputDir() + "delete_me.swf";
    tvmtest::WriteFile(movie, {1});
    tvmtest::WriteFile(ChangeFileExt(movie, ".TMP"), {2});
    EXPECT_TRUE(DeleteFileAndTmp(movie));
    EXPECT_FALSE(FileExists(movie));
    EXPECT_FALSE(FileExists(ChangeFileExt(movie, ".TMP")));
}

TEST(KvnTools, ProjectorTrailerBounds)
{
    tvmtest::Bytes movie = tvmtest::MakeSwf({}, "FWS");
    std::string target = tvmtest::OutputDir() + "extracted.swf";

    // The trailer's length taken at, below and past the file's bounds.
    const struct {
        const char* name;
        // Lengths are taken at, below and past the file's bounds.
        int64_t length;  // -1: the whole file before the trailer
        bool extracted;
    } cases[] = {{"exact.exe", 0, true}, {"whole.exe", -1, false}, {"two.exe", 2, false},
                 {"past.exe", 1 << 20, false}, {"huge.exe", 0xFFFFFFFFll, false}};
    for (const auto& c : cases) {
        tvmtest::Bytes exe = tvmtest::MakeProjector(movie);
        // exe.size() - 8 counts all bytes before an 8-byte trailer, not the movie alone.
        uint32_t length = c.length == 0 ? static_cast<uint32_t>(movie.size())
                          : c.length < 0 ? static_cast<uint32_t>(exe.size() - 8)
                                         : static_cast<uint32_t>(c.length);
        // Overwrites the last four bytes with the chosen length, least significant byte first.
        for (int i = 0; i < 4; ++i) exe[exe.size() - 4 + i] = static_cast<uint8_t>(length >> (8 * i));
        std::string path = tvmtest::OutputDir() + c.name;
        tvmtest::WriteFile(path, exe);

        // movieFile is changed only when extraction succeeds.
        std::string movieFile = "unchanged";
        // Removes the previous case's output, so the read at the end checks this extraction.
        DeleteFile(target);
        EXPECT_EQ(ExtractSWFFromProjector(path, target, {}, movieFile), c.extracted) << c.name;
        EXPECT_EQ(movieFile, c.extracted ? target : "unchanged") << c.name;
        if (c.extracted) {
            EXPECT_EQ(tvmtest::ReadFile(target), movie);
        }
    }
}

TEST(KvnTools, ProjectorToTemporaryMovie)
{
    std::string path = tvmtest::OutputDir() + "temp_projector.exe";
    tvmtest::Bytes movie = tvmtest::MakeSwf({}, "CWS");
    tvmtest::WriteFile(path, tvmtest::MakeProjector(movie));
    std::string movieFile;
    // A cross cursor beforehand shows both the hourglass while copying and the restore afterwards.
    Screen->SetCursor(crCross);
    bool busyWhileCopying = false;
    // An empty target asks for a temporary movie; the callback samples the cursor during the copy.
    ASSERT_TRUE(ExtractSWFFromProjector(path, "", [&](int64_t, int64_t) { busyWhileCopying = Screen->Cursor() == crHourGlass; },
                                        movieFile));
    EXPECT_TRUE(busyWhileCopying);
    EXPECT_EQ(Screen->Cursor(), crCross);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(ExtractFileExt(movieFile), ".swf");
    EXPECT_EQ(tvmtest::ReadFile(movieFile), movie);
    EXPECT_TRUE(DeleteFileAndTmp(movieFile));

    std::string renamed = ChangeFileExt(path, ".bin");
    tvmtest::WriteFile(renamed, tvmtest::MakeProjector(movie));
    // The same projector bytes under a .bin name are not extracted.
    EXPECT_FALSE(ExtractSWFFromProjector(renamed, "", {}, movieFile));
}

// Names of files that are not there yet are one file when Windows resolves
// them to one path; a file that is there is never one that is not. (Every
// spelling of a file that is there: the task check's tests.)
TEST(KvnTools, SameFileOfNamesNotThereYet)
{
    const std::string folder = tvmtest::OutputDir() + "Same File Folder\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string there = folder + "there.avi", missing = folder + "Not There Yet.avi";
    tvmtest::WriteFile(there, {1});
    // Makes sure the missing name really has no file behind it.
    DeleteFileA(missing.c_str());
    char shortFolder[MAX_PATH];
    ASSERT_GT(GetShortPathNameA(folder.c_str(), shortFolder, MAX_PATH), 0u);
    const struct {
        std::string a, b;
        bool same;
    } rows[] = {
        {missing, AnsiUpperCase(missing), true},
        {missing, folder + "new\\..\\Not There Yet.avi", true},
        {missing, std::string(shortFolder) + "Not There Yet.avi", true},
        {missing, folder + "Not There Either.avi", false},
        {missing, there, false},
        {there, AnsiUpperCase(there), true},
        {"", "", false},
    };
    // Two empty names are never the same file.
    for (const auto& row : rows) EXPECT_EQ(SameFile(row.a, row.b), row.same) << row.a << " / " << row.b;
}
