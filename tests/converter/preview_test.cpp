// The preview control with the program's own player: FLV-player movies in
// the temporary folder, the FLV player's messages, the process-wide sound
// control and snapshots.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FreedWatch.h"
#include "PlayerBindings.h"
#include "PlayerHostFixture.h"
#include "SwfFixtures.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "kvnFlashAVCapture.h"
#include "kvnFlashPreview.h"

namespace {

// Writes a two-frame SWF whose stage is painted the given colour into the output folder and
// answers its path; the two ShowFrame tags match frameCount.
std::string Movie(const std::string& name, uint32_t stage)
{
    std::string path = tvmtest::OutputDir() + name;
    tvmtest::SwfMovie movie;
    movie.frameCount = 2;
    movie.tags = tvmtest::SwfTags().Background(stage).ShowFrame().ShowFrame().End().Take();
    tvmtest::WriteFile(path, tvmtest::MakeSwf(movie));
    return path;
}

// The file holds only the "FLV" signature and a version byte with no tags, so the player movie has
// nothing it can start playing.
std::string Video(const std::string& name)
{
    std::string path = tvmtest::OutputDir() + name;
    tvmtest::WriteFile(path, tvmtest::Bytes{'F', 'L', 'V', 1});
    return path;
}

// Each test gets a fresh 200 by 150 control on the host form; the snapshot tests read the middle
// pixel (100, 75) and expect a width of 200 from these bounds.
class Preview : public PlayerHostTest {
protected:
    void SetUp() override
    {
        PlayerHostTest::SetUp();
        preview = new TkvnFlashPreview(form);
        preview->SetParent(form);
        preview->SetBounds(0, 0, 200, 150);
    }
    TkvnFlashPreview* preview = nullptr;
};

// The flash vars expected here split the lowercased path at its drive colon: for
// "c:\out\preview_first.flv", driver is "c" (substr(0, 1)) and path is "\out\preview_first.flv"
// (substr(2)).
TEST_F(Preview, EachFLVLoadLeavesOnlyItsOwnPlayerMovieBehind)
{
    std::string first = Video("preview_first.flv");
    preview->LoadMovie(first, "", 0, "");
    ASSERT_EQ(preview->LoadError(), "");
    EXPECT_EQ(preview->FlashFileFormat(), fmtFLV);
    EXPECT_EQ(preview->FlashFileName, LowerCase(first));
    std::string firstPlayer = WideToAnsi(preview->GetMovie());
    EXPECT_TRUE(FileExists(firstPlayer)) << firstPlayer;
    EXPECT_EQ(ExtractFileExt(firstPlayer), ".swf");
    EXPECT_EQ(WideToAnsi(preview->GetFlashVars()),
              "cmd=play&url=none&driver=" + LowerCase(first).substr(0, 1) + "&path=" + LowerCase(first).substr(2));

    preview->LoadMovie(Video("preview_second.flv"), "", 0, "");
    std::string secondPlayer = WideToAnsi(preview->GetMovie());
    EXPECT_NE(secondPlayer, firstPlayer);
    // Loading another video deletes the player movie written for the one before.
    EXPECT_FALSE(FileExists(firstPlayer)) << "the earlier player movie is gone";
    EXPECT_TRUE(FileExists(secondPlayer));

    // An F4V plays through the same player movie.
    preview->LoadMovie(Video("preview_third.f4v"), "", 0, "");
    EXPECT_EQ(preview->FlashFileFormat(), fmtFLV);
    std::string thirdPlayer = WideToAnsi(preview->GetMovie());
    EXPECT_EQ(ExtractFileExt(thirdPlayer), ".swf");
    EXPECT_FALSE(FileExists(secondPlayer));

    // Free destroys the control, which removes the player movie still in use.
    preview->Free();
    EXPECT_FALSE(FileExists(thirdPlayer)) << "and the last goes with the control";
}

TEST_F(Preview, TheFLVPlayersMessagesAreReported)
{
    std::vector<std::pair<int, double>> timers;
    preview->LoadMovie(Video("preview_messages.flv"), "", 0, "");
    // Only entries with frame -1 are kept, which is how the FLV playhead messages reach OnTimer;
    // the handler is set after loading, so nothing from the load itself is counted.
    preview->OnTimer = [&](TObject*, int frame, double time) {
        if (frame == -1) timers.emplace_back(frame, time);
    };
    for (auto [command, args] : {std::pair{L"KVN_FLVMSG_PLAYHEADUPDATE", L"12.5"},
                                 std::pair{L"kvn_flvmsg_playheadupdate", L"twelve"},
                                 std::pair{L"kvn_flvmsg_progress", L"50"}, std::pair{L"kvn_flvmsg_ready", L""}})
        preview->OnFSCommand(preview, command, args);
    // Only the first message counts: the upper-case command is recognised, "twelve" does not parse
    // as a time and gives no timer call, and progress gives none either.
    EXPECT_EQ(timers, (std::vector<std::pair<int, double>>{{-1, 12.5}}));
    EXPECT_TRUE(preview->IsFLVReady());
    EXPECT_FALSE(preview->IsFLVComplete());
    preview->OnFSCommand(preview, L"kvn_flvmsg_complete", L"");
    EXPECT_TRUE(preview->IsFLVComplete());
    // Unload clears both the ready and the complete flags.
    preview->Unload();
    EXPECT_FALSE(preview->IsFLVReady());
    EXPECT_FALSE(preview->IsFLVComplete());
}

// The player splits FlashVars at "&" and reads "+" and "%" as signs of
// their own: the movie gets the video's folder back as it is named all the
// same, and a time sought with a point, whatever the system writes.
TEST_F(Preview, TheFLVPlayerMovieReadsThePathAndTheTimeItIsGiven)
{
    // Each sign in this folder name has a meaning of its own in a query string, so the path
    // survives only if the control escapes it before putting it in the flash vars.
    const std::string folder = tvmtest::OutputDir() + "R&D+1%=\\";
    ForceDirectories(folder);
    const std::string video = LowerCase(folder + "preview_signs.flv");
    tvmtest::WriteFile(video, tvmtest::Bytes{'F', 'L', 'V', 1});
    preview->LoadMovie(video, "", 0, "");
    ASSERT_EQ(preview->LoadError(), "");
    // Joining driver and path with a colon must give back the lowercased video path exactly.
    EXPECT_EQ(WideToAnsi(preview->GetVariable(L"driver")) + ":" + WideToAnsi(preview->GetVariable(L"path")), video);

    const char separator = FormatSettings().DecimalSeparator;
    // With a comma as the separator, a locale-bound format would write "4,5"; the expectation
    // below wants "4.5" regardless. The old separator is put back before checking.
    FormatSettings().DecimalSeparator = ',';
    preview->SeekTime(4.5);
    FormatSettings().DecimalSeparator = separator;
    EXPECT_EQ(WideToAnsi(preview->GetVariable(L"time")), "4.5");
    EXPECT_EQ(WideToAnsi(preview->GetVariable(L"cmdw")), "kvn_cmd_seektime");
}

// A global, because the timer callback gets no pointer of its own; it is nulled after Free so the
// test can tell the free happened.
TkvnFlashPreview* waiting = nullptr;

void CALLBACK FreeWaitingPreview(HWND, UINT, UINT_PTR, DWORD)
{
    if (waiting) waiting->Free();
    waiting = nullptr;
}

// A picture of a video waits for the video to show, handling messages: a
// handler that frees the control meanwhile ends the wait.
TEST_F(Preview, AFrameWaitedForIsNoneOnceTheControlIsFreedMeanwhile)
{
    const FreedTrap trap;
    waiting = new TkvnFlashPreview(form);
    waiting->SetParent(form);
    // The stand-in FLV-player movie never tells that the video started.
    waiting->LoadMovie(Video("preview_freed.flv"), "", 0, "");
    ASSERT_EQ(waiting->FlashFileFormat(), fmtFLV);
    // A thread timer with no window fires only while messages are dispatched, so it frees the
    // control from inside the wait in GetFrameBitmap about 50 ms in.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, FreeWaitingPreview);
    EXPECT_EQ(waiting->GetFrameBitmap(), nullptr);
    KillTimer(nullptr, timer);
    EXPECT_EQ(waiting, nullptr) << "freed during the wait";
}

TEST_F(Preview, PausesEveryPlayerAndStopsMuted)
{
    preview->LoadMovie(Movie("preview_sound.swf", 0xFFFFFF), "", 0, "");
    ASSERT_TRUE(preview->IsSWFReady());
    // The player's device opens on its own thread.
    for (int waited = 0; waited < 5000 && (SetAudioPaused(true), !GetAudioPaused()); waited += 10) Sleep(10);
    SetAudioPaused(false);
    EXPECT_EQ(preview->Pause(), MMSYSERR_NOERROR);
    EXPECT_TRUE(GetAudioPaused());
    EXPECT_EQ(preview->Resume(), MMSYSERR_NOERROR);
    EXPECT_FALSE(GetAudioPaused());
    preview->Pause();
    // Stopping a paused control must resume the process-wide sound as well as unload the movie.
    preview->Stop();
    EXPECT_FALSE(GetAudioPaused()) << "a stop resumes the sound";
    EXPECT_EQ(preview->GetMovie(), L"");
    EXPECT_FALSE(preview->IsSWFReady());
    preview->Play();
}

TEST_F(Preview, SnapshotsShowTheStageAndItsAlpha)
{
    preview->LoadMovie(Movie("preview_stage.swf", 0x336699), "", 0, "");
    ASSERT_TRUE(preview->IsSWFReady());
    std::unique_ptr<TBitmap> frame = preview->GetFrameBitmap();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->PixelFormat(), pf24bit);
    EXPECT_EQ(frame->Width(), 200);
    // TColor keeps red in its low byte, so the RGB stage 0x336699 reads back as 0x996633.
    EXPECT_EQ(frame->Canvas().Pixels(100, 75), TColor(0x996633));

    preview->IsTransparent = true;
    preview->LoadMovie(Movie("preview_transparent.swf", 0x336699), "", 0, "transparent");
    frame = preview->GetFrameBitmap();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->PixelFormat(), pf32bit);
    // In a 32-bit scan line pixel 100 starts at byte 400 and byte 3 of it is alpha; 0 means fully
    // clear.
    EXPECT_EQ(static_cast<const uint8_t*>(frame->ScanLine(75))[100 * 4 + 3], 0) << "no stage: all clear";
}

// In "direct" mode a snapshot copies the player's last blit, which stays
// the earlier movie's until the one loaded since has blitted.
TEST_F(Preview, ADirectModeSnapshotIsOfTheMovieLoadedAfterAnotherBlitted)
{
    preview->LoadMovie(Movie("preview_direct_first.swf", 0x336699), "", 0, "direct");
    // The frame-step message makes the first movie blit, so its snapshot has something to copy.
    SendMessageA(preview->Handle(), kFrameStepMessage, 1, 0);
    std::unique_ptr<TBitmap> frame = preview->GetFrameBitmap();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Canvas().Pixels(100, 75), TColor(0x996633));

    // No step message this time: the snapshot must still come from the second movie, 0x993366
    // reading back as 0x663399, not from the first movie's blit still held.
    preview->LoadMovie(Movie("preview_direct_second.swf", 0x993366), "", 0, "direct");
    frame = preview->GetFrameBitmap();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Canvas().Pixels(100, 75), TColor(0x663399)) << "the second movie's stage";
}

}
