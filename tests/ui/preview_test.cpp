// The main window's preview page: an SWF and an FLV task played, seeked
// with the slider, paused, resumed, muted, and their frames saved as
// pictures through the snapshot dialog; movies with sound played at their
// frame rate on a device that plays in real time.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlTestSupport.h"
#include "ConversionFixture.h"
#include "ProgramFixture.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WindowDriving.h"

using namespace tvmtest;

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class Preview : public ProgramTest {
protected:
    void StartWithTasks()
    {
        const std::string project = OutputDir() + "preview.prj";
        WriteProject(project, {NewTask(ColourMovie("preview.swf", 0xCC3333, 25, 250), "preview.avi", 0),
                               NewTask(OutputDir() + "player_flv_10s.flv", "preview-flv.avi", 0)});
        Start(project);
        ASSERT_EQ(Rows(), 2);
    }

    // Drags the slider's thumb to X of the slider's client area.
    void DragThumbTo(int x)
    {
        TSliderThumb& thumb = frmMain->trkSeek->Thumb();
        const POINT from = thumb.ClientToScreen(POINT{thumb.Width() / 2, thumb.Height() / 2});
        const POINT to = frmMain->trkSeek->ClientToScreen(POINT{x, frmMain->trkSeek->Height() / 2});
        SendMouseInput(from);
        PumpFor(40);
        SendMouseInput(from, MOUSEEVENTF_LEFTDOWN);
        PumpFor(40);
        for (int i = 1; i <= 4; ++i) {
            SendMouseInput(POINT{from.x + (to.x - from.x) * i / 4, to.y});
            PumpFor(40);
        }
        SendMouseInput(to, MOUSEEVENTF_LEFTUP);
        PumpFor(80);
    }

    // Saves a snapshot through the dialog, typing Name over the filter
    // chosen before (the dialog keeps the user's last choice).
    void Snapshot(const std::string& name, int filterIndex)
    {
        frmMain->dlgSnapshot->FilterIndex = filterIndex;
        Scenario scenario({[&] {
            HWND dialog = frmMain->dlgSnapshot->Handle();
            if (!dialog || !IsWindowVisible(dialog)) return false;
            const int nameBox = GetDlgItem(dialog, cmb13) ? cmb13 : edt1;
            SendMessageA(dialog, CDM_SETCONTROLTEXT, nameBox, reinterpret_cast<LPARAM>(name.c_str()));
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return true;
        }});
        Click(frmMain->btnSnapshot);
        EXPECT_TRUE(scenario.Completes());
    }

    // Plays Row's movie.
    void Play(int row)
    {
        Click(frmMain->lstProject, 100, frmMain->lstProject->ItemRect(row).top + 25);
        ASSERT_EQ(frmMain->lstProject->ItemIndex(), row);
        Click(frmMain->btnPlay);
        ASSERT_NE(frmMain->FTaskPreview, nullptr);
    }

    // Keeps the times the FLV player reports from the release of a seek
    // until the next seek starts: the first is where the seek took the video.
    void KeepSoughtTimes()
    {
        const TCustomOnTimerEvent shown = frmMain->FTaskPreview->OnTimer;
        frmMain->FTaskPreview->OnTimer = [this, shown](TObject* sender, int frame, double time) {
            if (frmMain->FSeekTargetTime < 0) sought_.clear();
            else if (time >= 0) sought_.push_back(time);
            shown(sender, frame, time);
        };
    }

    std::vector<double> sought_;

    // The preview's frame now, as raw rgb24 for the Linux-side check.
    void WriteShownFrame(const std::string& file)
    {
        std::unique_ptr<TBitmap> frame = frmMain->FTaskPreview->GetFrameBitmap();
        ASSERT_TRUE(frame);
        Bytes rgb;
        for (int y = 0; y < frame->Height(); ++y)
            for (int x = 0; x < frame->Width(); ++x) {
                const TColor c = frame->Canvas().Pixels(x, y);
                rgb.insert(rgb.end(), {uint8_t(GetRValue(c)), uint8_t(GetGValue(c)), uint8_t(GetBValue(c))});
            }
        WriteFile(OutputDir() + file, rgb);
    }
};

// The tone movie's stage with its tone as one event sound, started in the
// first frame and looped: no stream sound sets the frames' pace, the clock
// that the sound written drives does.
std::string EventSoundMovie(const std::string& name, int frames)
{
    SwfSoundInfo looped;
    looped.loops = 10;
    SwfTags tags;
    tags.Background(0x3366CC)
        .DefineSound(1, SoundFormatByte(3, 3, true, true), 44100, ToneStreamBlock(0, 1, kToneAmplitude))
        .StartSound(1, looped);
    for (int frame = 0; frame < frames; ++frame) tags.ShowFrame();
    return WriteMovie(name, kMovieWidth, kMovieHeight, kMovieFps, frames, tags);
}

// The tone in MP3, a stream block a frame, over the tone movie's stage, as a
// movie of Version.
std::string Mp3StreamMovie(const std::string& name, int frames, uint8_t version)
{
    SwfTags tags;
    tags.Background(0x3366CC).SoundStreamHead(SoundFormatByte(2, 3, true, true), 44100 / kMovieFps);
    for (const Bytes& block : Mp3StreamBlocks(ReadFile(OutputDir() + "player_tone_44100_4s.mp3"), frames, kMovieFps))
        tags.SoundStreamBlock(block).ShowFrame();
    return WriteMovie(name, kMovieWidth, kMovieHeight, kMovieFps, frames, tags, version);
}

// Run on a sound device that plays in real time, as a user's does
// (tests/ui/CMakeLists.txt).
class PreviewPace : public Preview {
protected:
    // The seconds of the movie that the seek bar of Row's preview moves on by
    // per second, over Seconds from its first move: the device's delay
    // before it plays is no part of it. The bar stands at the frame shown,
    // or at the time the FLV player tells.
    double Pace(int row, int seconds)
    {
        Play(row);
        const TepBMPSlider& bar = *frmMain->trkSeek;
        // Forward over the end of a movie that loops.
        int shown = bar.Value();
        auto moved = [&] {
            const int now = bar.Value();
            const int steps = (now - shown + bar.MaxValue()) % bar.MaxValue();
            shown = now;
            return steps;
        };
        EXPECT_TRUE(PumpUntil([&] { return moved() > 0; }, 5000)) << "the preview does not play";
        const DWORD start = GetTickCount();
        int steps = 0;
        while (GetTickCount() - start < static_cast<DWORD>(seconds) * 1000) {
            PumpFor(5);
            steps += moved();
        }
        const double elapsed = (GetTickCount() - start) / 1000.0;
        Click(frmMain->btnStop);
        return steps / (bar.Tag / 1000.0) / elapsed;
    }
};

}

TEST(PreviewNumbers, TenthsRoundHalvesToEvenInTheGeneralFormat)
{
    const struct {
        double value;
        const char* text;
    } rows[] = {{25.0, "25"}, {29.97, "30"}, {12.345, "12.3"}, {0.25, "0.2"}, {0.75, "0.8"}, {4, "4"}, {0, "0"}};
    for (const auto& row : rows) EXPECT_EQ(FormatTenths(row.value), row.text) << row.value;
}

TEST_F(Preview, AnSWFPlaysSeeksByFramePausesMutesAndSavesItsFrame)
{
    StartWithTasks();
    ClickTab(frmMain->pgeMain, 1);
    ASSERT_NE(frmMain->FTaskPreview, nullptr) << "choosing the preview page plays the task";
    EXPECT_EQ(frmMain->pgeMain->ActivePageIndex(), 1);
    EXPECT_FALSE(frmMain->btnPlay->Enabled());
    EXPECT_TRUE(frmMain->btnStop->Enabled() && frmMain->btnPause->Enabled() && frmMain->btnSnapshot->Enabled());
    EXPECT_FALSE(frmMain->btnResume->Enabled());
    EXPECT_TRUE(frmMain->trkSeek->Enabled());
    EXPECT_TRUE(frmMain->panPreviewCommand->Visible());
    EXPECT_TRUE(PumpUntil([] { return EndsWith(frmMain->labPreviewProgress->Caption(), " frame"); }, 5000))
        << frmMain->labPreviewProgress->Caption();
    // The progress keeps its box whatever it says, centred over a white shadow.
    const TUxLabel& progress = *frmMain->labPreviewProgress;
    EXPECT_EQ(progress.Width(), 91);
    EXPECT_EQ(progress.Height(), 15);
    EXPECT_EQ(progress.Alignment(), taCenter);
    EXPECT_EQ(progress.ShadowColor(), clWhite);
    EXPECT_EQ(progress.ShadowPos(), spRightBottom);

    DragThumbTo(frmMain->trkSeek->Width() * 3 / 4);
    EXPECT_FALSE(frmMain->FSeeking) << "an SWF is seeked at once";
    const int target = frmMain->trkSeek->Value();
    EXPECT_GT(target, 150);
    EXPECT_NEAR(frmMain->FTaskPreview->GetFrameNum(), target, 15) << "the movie went to the slider's frame";

    Click(frmMain->btnPause);
    EXPECT_FALSE(frmMain->btnPause->Enabled());
    EXPECT_TRUE(frmMain->btnResume->Enabled());
    Click(frmMain->btnMute);
    EXPECT_EQ(frmMain->btnMute->Tag, 1);
    Screenshot(frmMain->Handle(), "main-window-preview-swf");

    for (const char* stale : {"ui-snapshot-swf.png", "ui-snapshot-swf.jpg"}) DeleteFile(OutputDir() + stale);
    WriteShownFrame("ui-snapshot-swf.rgb");
    Snapshot("ui-snapshot-swf.jpg", 7);
    EXPECT_TRUE(FileExists(OutputDir() + "ui-snapshot-swf.png")) << "the filter's format names the file";
    EXPECT_FALSE(FileExists(OutputDir() + "ui-snapshot-swf.jpg"));
    Snapshot("ui-snapshot-swf", 1);
    EXPECT_TRUE(FileExists(OutputDir() + "ui-snapshot-swf.jpg"));

    Click(frmMain->btnResume);
    EXPECT_TRUE(frmMain->btnPause->Enabled());
    Click(frmMain->btnRewind);
    ASSERT_NE(frmMain->FTaskPreview, nullptr);
    EXPECT_EQ(frmMain->btnMute->Tag, 1) << "the preview starts muted again";
    Click(frmMain->btnStop);
    EXPECT_EQ(frmMain->FTaskPreview, nullptr);
    EXPECT_EQ(frmMain->pgeMain->ActivePageIndex(), 0);
    EXPECT_TRUE(frmMain->btnPlay->Enabled());
    EXPECT_FALSE(frmMain->trkSeek->Enabled());
}

// The slider holds no range as short as one frame: it keeps the last
// movie's instead, and would seek past the end of this one.
TEST_F(Preview, AMovieTooShortForTheSliderIsNotSought)
{
    const std::string project = OutputDir() + "preview-one-frame.prj";
    WriteProject(project, {NewTask(ColourMovie("preview.swf", 0xCC3333, 25, 250), "preview.avi", 0),
                           NewTask(ColourMovie("one-frame.swf", 0x3333CC, 25, 1), "one-frame.avi", 0)});
    Start(project);
    ASSERT_EQ(Rows(), 2);
    ASSERT_NO_FATAL_FAILURE(Play(1));
    EXPECT_FALSE(frmMain->trkSeek->Enabled());
    Click(frmMain->btnStop);

    Click(frmMain->lstProject, 100, frmMain->lstProject->ItemRect(0).top + 25);
    Click(frmMain->btnPlay);
    EXPECT_TRUE(frmMain->trkSeek->Enabled()) << "a longer movie is sought again";
    Click(frmMain->btnStop);
}

// On a system that writes numbers with a decimal comma, as the FLV player
// reads none.
TEST_F(Preview, AnFLVIsSeekedByTimeThroughItsPlayerMovie)
{
    StartWithTasks();
    const DecimalComma comma;
    Click(frmMain->lstProject, 100, frmMain->lstProject->ItemRect(1).top + 25);
    ASSERT_EQ(frmMain->lstProject->ItemIndex(), 1);
    EXPECT_EQ(frmMain->labSrcType->Caption(), "Type: Flash Video File");
    EXPECT_EQ(frmMain->trkSeek->Tag, 10000) << "ten frames a second";
    Click(frmMain->btnPlay);
    ASSERT_NE(frmMain->FTaskPreview, nullptr);
    ASSERT_TRUE(PumpUntil([] { return EndsWith(frmMain->labPreviewProgress->Caption(), " seconds"); }, 8000))
        << frmMain->labPreviewProgress->Caption();
    KeepSoughtTimes();

    DragThumbTo(frmMain->trkSeek->Width() * 3 / 4);
    const double target = frmMain->FSeekTargetTime;
    ASSERT_NE(target, std::floor(target)) << "a time written with a separator";
    // The movie plays on from the time sent, so the bar may already stand past it.
    EXPECT_LE(target, frmMain->trkSeek->Value() / 10.0 + 1e-9);
    EXPECT_GT(target, 5.0);
    ASSERT_TRUE(PumpUntil([] { return !frmMain->FSeeking; }, 8000)) << "the movie reached the time sent";
    ASSERT_FALSE(sought_.empty());
    EXPECT_NEAR(sought_.front(), target, 0.05) << "the movie went to the time sent";
    EXPECT_GE(frmMain->trkSeek->Value() / 10.0, target - 0.2);
    Screenshot(frmMain->Handle(), "main-window-preview-flv");

    // The last frame's time lies past the video's end, and no report tells
    // a time after it: the seek ends with the video. Paused, the thumb
    // stands still to be taken.
    Click(frmMain->btnPause);
    DragThumbTo(frmMain->trkSeek->Width() * 49 / 50);
    ASSERT_EQ(frmMain->trkSeek->Value(), frmMain->trkSeek->MaxValue());
    EXPECT_TRUE(PumpUntil([] { return !frmMain->FSeeking; }, 8000)) << "the seek to the end ends";
    Click(frmMain->btnStop);
}

// The player counts an SWF's frames from 0, the slider from 1: a seek goes
// to the frame the slider shows, and the slider follows the movie round
// from its last frame to its first.
TEST_F(Preview, AnSWFIsSoughtToTheFrameTheSliderShows)
{
    const std::string project = OutputDir() + "preview-slow.prj";
    WriteProject(project, {NewTask(ColourMovie("preview-slow.swf", 0x33CC33, 2, 10), "preview-slow.avi", 0)});
    Start(project);
    ASSERT_EQ(Rows(), 1);
    Play(0);
    const TepBMPSlider& slider = *frmMain->trkSeek;
    // The slider stands where it was let go until the movie's next frame.
    auto nextShown = [&] {
        const int released = slider.Value();
        EXPECT_TRUE(PumpUntil([&] { return slider.Value() != released; }, 3000)) << released;
        return slider.Value();
    };

    DragThumbTo(slider.Width() / 2);
    const int middle = slider.Value();
    EXPECT_EQ(nextShown(), middle + 1);
    DragThumbTo(slider.Width() * 49 / 50);
    ASSERT_EQ(slider.Value(), 10);
    EXPECT_EQ(nextShown(), 1) << "from the last frame round to the first";
    Click(frmMain->btnStop);
}

// A snapshot of a video waits until the video shows, letting messages
// through: a command clicked meanwhile must not free the preview under it.
TEST_F(Preview, ASnapshotWaitingForAVideoTakesNoCommandMeanwhile)
{
    const std::string video = OutputDir() + "preview-unready.flv";
    WriteFile(video, ReadFile(OutputDir() + "player_flv_10s.flv"));
    const std::string project = OutputDir() + "preview-unready.prj";
    WriteProject(project, {NewTask(video, "preview-unready.avi", 0)});
    Start(project);
    ASSERT_EQ(Rows(), 1);
    // Damaged since it was added: the FLV player never starts it.
    WriteFile(video, Bytes{'F', 'L', 'V', 1});
    Play(0);
    ASSERT_FALSE(frmMain->FTaskPreview->IsFLVReady());

    int ticks = 0;
    TSmoothLabel& stop = *frmMain->btnStop;
    Scenario scenario({
        [&] {
            // A second into the wait.
            if (++ticks < 20) return false;
            ClickScreenPoint(stop.ClientToScreen(POINT{stop.Width() / 2, stop.Height() / 2}));
            return true;
        },
        [] {
            HWND dialog = frmMain->dlgSnapshot->Handle();
            if (!dialog || !IsWindowVisible(dialog)) return false;
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return true;
        },
    });
    Click(frmMain->btnSnapshot);
    EXPECT_TRUE(scenario.Completes());
    EXPECT_NE(frmMain->FTaskPreview, nullptr) << "the preview plays on";
    Click(frmMain->btnStop);
    EXPECT_EQ(frmMain->FTaskPreview, nullptr) << "and stops once the snapshot is done";
}

// The FLV player reads its FlashVars as a query: a folder whose name holds
// the query's own signs is given to it all the same.
TEST_F(Preview, AnFLVInAFolderNamedWithQuerySignsPlays)
{
    const std::string folder = OutputDir() + "R&D+1%\\";
    ForceDirectories(folder);
    WriteFile(folder + "signs.flv", ReadFile(OutputDir() + "player_flv_10s.flv"));
    const std::string project = OutputDir() + "preview-signs.prj";
    WriteProject(project, {NewTask(folder + "signs.flv", "preview-signs.avi", 0)});
    Start(project);
    ASSERT_EQ(Rows(), 1);
    Play(0);
    EXPECT_TRUE(PumpUntil([] { return EndsWith(frmMain->labPreviewProgress->Caption(), " seconds"); }, 8000))
        << frmMain->labPreviewProgress->Caption();
    Click(frmMain->btnStop);
}

// The movies of sound loop every 4 s: two whole loops are watched, the ends
// where a stream sound stops and starts again included. The FLV's video
// plays 10 s once.
TEST_F(PreviewPace, AMovieWithSoundPlaysInRealTime)
{
    const int frames = kMovieFps * 4;
    const struct {
        std::string movie;
        const char* sound;
        int seconds;
    } rows[] = {{WriteToneMovie("pace-stream.swf", frames, {}), "an SWF with a stream sound", 9},
                {Mp3StreamMovie("pace-mp3.swf", frames, 6), "an SWF with an MP3 stream sound", 9},
                {EventSoundMovie("pace-event.swf", frames), "an SWF with an event sound", 9},
                {OutputDir() + "player_flv_10s.flv", "an FLV with its sound", 8}};
    std::vector<TkvnTavelomaticTaskItem*> tasks;
    for (const auto& row : rows) tasks.push_back(NewTask(row.movie, ChangeFileExt(row.movie, ".avi"), 0));
    const std::string project = OutputDir() + "preview-pace.prj";
    WriteProject(project, tasks);
    Start(project);
    ASSERT_EQ(Rows(), 4);
    for (int row = 0; row < 4; ++row) EXPECT_NEAR(Pace(row, rows[row].seconds), 1.0, 0.25) << rows[row].sound;
}
