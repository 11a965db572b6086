// End to end through the frame pipeline and the run's controls: the tone
// movie of ConversionFixture.h cropped, overlaid and fitted to an aspect in
// each back end, its sound ripped, replaced, left out or muted, a
// transparent stage, and a run stopped, paused and resumed by the window's
// commands and by the movie's own. Debian's ffprobe and ffmpeg judge the
// files (CMakeLists.txt); each row here only has to convert.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "ConversionFixture.h"
#include "MclApi.h"
#include "TestSupport.h"
#include "kvnConverterFlags.h"

namespace {

using tvmtest::ConversionTask;
using tvmtest::OutputDir;

// A 16-bit stereo WAV of Seconds of a Frequency tone at 44,100 Hz.
std::string WriteToneWave(const std::string& name, double seconds, double frequency)
{
    const uint32_t samples = static_cast<uint32_t>(seconds * 44100), bytes = samples * 4;
    tvmtest::Bytes wave(44 + bytes);
    auto put = [&wave](size_t at, uint32_t value, int size) { std::memcpy(&wave[at], &value, size); };
    std::memcpy(&wave[0], "RIFF", 4);
    put(4, 36 + bytes, 4);
    std::memcpy(&wave[8], "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, 2, 2);
    put(24, 44100, 4);
    put(28, 176400, 4);
    put(32, 4, 2);
    put(34, 16, 2);
    std::memcpy(&wave[36], "data", 4);
    put(40, bytes, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        auto v = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * frequency * i / 44100));
        std::memcpy(&wave[44 + i * 4], &v, 2);
        std::memcpy(&wave[46 + i * 4], &v, 2);
    }
    tvmtest::WriteFile(OutputDir() + name, wave);
    return OutputDir() + name;
}

// A 16 x 16 red picture for the picture overlay.
std::string WriteRedPicture()
{
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(16, 16);
    picture.Canvas().Brush().SetColor(clRed);
    picture.Canvas().FillRect(TRect{0, 0, 16, 16});
    const std::string path = OutputDir() + "pipe-overlay.bmp";
    picture.SaveToFile(path);
    return path;
}

// The window's Resume given from a timer, as a user's would come while the
// run pumps messages.
bool resumePending = false;
void CALLBACK ResumeNow(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    resumePending = false;
    TkvnTavelomatic::Resume();
}
void ResumeSoon(UINT milliseconds)
{
    resumePending = true;
    SetTimer(nullptr, 0, milliseconds, ResumeNow);
}

// Converts a 70-frame tone movie that sends Commands (frame, FSCommand),
// written as Movie, which controls its own capture; the run stops at its
// frame 60.
TkvnTavelomaticSettings MovieCommandsTask(const std::string& movie, const std::string& target,
                                          const std::map<int, std::string>& commands)
{
    TkvnTavelomaticSettings task = ConversionTask(3, 1, target);
    task.FileInfo.FileName = tvmtest::WriteToneMovie(movie, 70, commands);
    task.FileInfo.FrameCount = 70;
    task.IsFSCommandEnabled = true;
    task.IsStopConvertingByDuration = false;
    task.IsStopConvertingByFrameNumber = true;
    task.FrameNumberOfStopConverting = 60;
    return task;
}

class PipelineConversion : public tvmtest::ConverterTest {
protected:
    // Calls Step with the run's context at every progress event.
    void OnProgress(std::function<void(TMclUserData&, int)> step)
    {
        converter_->OnConvertingProgress = [step](TObject*, TkvnTavelomaticTaskItem*, PMclUserData context,
                                                  int state) { step(*context, state); };
    }
};

}

// The player's own frame, which the picture checks compare with.
TEST_F(PipelineConversion, PlayerFrames)
{
    tvmtest::WritePlayerFrame(form_, tvmtest::ToneMovie(), tvmtest::kMovieFps, OutputDir() + "pipe-frame-25.rgb");
}

// The frames are the stage's, which the crop and the overlays count in,
// whatever size the converter shows them at.
TEST_F(PipelineConversion, CropAndOverlays)
{
    converter_->SetBounds(0, 0, 100, 100);
    TkvnTavelomaticSettings crop = ConversionTask(3, 1, "e2e-pipe-crop.mp4");
    TkvnVideoSettings& cropped = crop.VideoSettings;
    cropped.IsFrameCropped = true;
    cropped.CropLeft = 40;
    cropped.CropTop = 20;
    cropped.Width = cropped.CropWidth = 80;
    cropped.Height = cropped.CropHeight = 60;
    ExpectConverted(crop);

    // Both overlays, on the pictures of an image sequence.
    for (int number = 1; number <= 30; ++number)
        DeleteFileA((OutputDir() + "e2e-pipe-overlays_" + std::to_string(1000000 + number).substr(1) + ".png").c_str());
    TkvnTavelomaticSettings overlays = ConversionTask(11, 6, "e2e-pipe-overlays.img");
    TkvnVideoSettings& video = overlays.VideoSettings;
    video.IsWaterMarkIncluded = true;
    video.WaterMarkImageFileName = WriteRedPicture();
    video.WaterMarkImagePosition = 1;  // top left
    video.WaterMarkText = "TVM";
    video.WaterMarkTextPosition = 5;  // bottom centre
    video.WaterMarkTextFontName = "Arial";
    video.WaterMarkTextFontSize = 18;
    video.WaterMarkTextFontStyle = 1;
    video.WaterMarkTextFontColor = static_cast<int32_t>(MclRGB(192, 192, 192));
    ExpectConverted(overlays);

    // The text alone: no picture named is none asked for.
    TkvnTavelomaticSettings text = ConversionTask(3, 1, "e2e-pipe-text.mp4");
    text.VideoSettings.IsWaterMarkIncluded = true;
    text.VideoSettings.WaterMarkText = "TVM";
    text.VideoSettings.WaterMarkTextFontName = "Arial";
    text.VideoSettings.WaterMarkTextFontSize = 18;
    ExpectConverted(text);
}

TEST_F(PipelineConversion, AspectFitInEachBackEnd)
{
    const struct {
        int format, videoCodec;
        const char* file;
    } rows[] = {{3, 1, "e2e-pipe-aspect.mp4"},
                {0, 0, "e2e-pipe-aspect.avi"},
                {10, 0, "e2e-pipe-aspect.gif"},
                {11, 6, "e2e-pipe-aspect.img"}};
    for (const auto& row : rows) {
        TkvnTavelomaticSettings task = ConversionTask(row.format, row.videoCodec, row.file);
        task.VideoSettings.AspectRatioMode = 3;  // 16:9
        ExpectConverted(task);
    }
}

TEST_F(PipelineConversion, SoundRippedReplacedLeftOutAndMuted)
{
    TkvnTavelomaticSettings ripped = ConversionTask(3, 1, "e2e-pipe-ripped.mp4");
    ripped.AudioSettings.CodecID = 0;
    ripped.AudioSettings.IsAudioRipped = true;
    ripped.AudioSettings.RippedAudioFileName = OutputDir() + "e2e-pipe-ripped.mp3";
    ExpectConverted(ripped);

    // A replacement longer than the video is cut to it.
    TkvnTavelomaticSettings replaced = ConversionTask(3, 1, "e2e-pipe-replaced.mp4");
    replaced.AudioSettings.CodecID = 0;
    replaced.AudioSettings.IsAudioReplaced = true;
    replaced.AudioSettings.ReplacedAudioFileName = WriteToneWave("pipe-880.wav", 5, 880);
    ExpectConverted(replaced);

    // A replacement that does not exist leaves the movie's own sound, in the
    // media library as in FFmpeg.
    TkvnTavelomaticSettings missing = ConversionTask(3, 3, "e2e-pipe-replaced-missing.mp4");
    missing.AudioSettings.IsAudioReplaced = true;
    missing.AudioSettings.ReplacedAudioFileName = OutputDir() + "no-such-sound.wav";
    ExpectConverted(missing);

    TkvnTavelomaticSettings silent = ConversionTask(3, 1, "e2e-pipe-silent.mp4");
    silent.AudioSettings.IsAudioIncluded = false;
    ExpectConverted(silent);

    TkvnTavelomaticSettings muted = ConversionTask(3, 1, "e2e-pipe-muted.mp4");
    muted.AudioSettings.CodecID = 0;
    muted.AudioSettings.IsMuteWhileConverting = true;
    ExpectConverted(muted);
}

// A transparent stage through FFmpeg, and into the media library's 32-bit AVI.
TEST_F(PipelineConversion, TransparentStage)
{
    for (auto [format, codec, file] : {std::tuple{3, 1, "e2e-pipe-alpha.mp4"}, std::tuple{0, 0, "e2e-pipe-alpha.avi"}}) {
        TkvnTavelomaticSettings task = ConversionTask(format, codec, file);
        task.IsTransparent = true;
        task.WMode = "transparent";
        ExpectConverted(task);
    }
}

// The window's commands: a stop after 1 s, a pause and its resume, a pause
// of saving and its resume, each given while the run goes on.
TEST_F(PipelineConversion, StopPauseAndResume)
{
    TkvnTavelomaticSettings stopped = ConversionTask(3, 1, "e2e-pipe-stop.mp4");
    stopped.DurationOfConverting = 30;
    OnProgress([](TMclUserData& context, int) {
        if (context.SecondsSaved >= 1.0) TkvnTavelomatic::Stop();
    });
    ExpectConverted(stopped);

    bool paused = false;
    OnProgress([&paused](TMclUserData& context, int) {
        if (paused || context.SecondsSaved < 0.5) return;
        paused = true;
        TkvnTavelomatic::Pause();
        ResumeSoon(300);
    });
    ExpectConverted(ConversionTask(3, 1, "e2e-pipe-pause.mp4"));
    EXPECT_TRUE(paused);

    double pausedAt = -1;
    bool resumed = false;
    OnProgress([&](TMclUserData& context, int) {
        if (pausedAt < 0 && context.SecondsSaved >= 0.5) {
            pausedAt = context.AudioSeconds;
            TkvnTavelomatic::PauseSaving();
        } else if (pausedAt >= 0 && !resumed && context.AudioSeconds >= pausedAt + 0.5) {
            resumed = true;
            TkvnTavelomatic::ResumeSaving();
        }
    });
    ExpectConverted(ConversionTask(3, 1, "e2e-pipe-saving.mp4"));
    EXPECT_TRUE(resumed);
}

// The movie's own commands: start in its first frame, pause saving in frame
// 10 and resume it in 20, pause in 30 (the window resumes) and resume in
// 31; the run stops at frame 60. Frames 0-9 and 20-59 are kept: 2 s.
TEST_F(PipelineConversion, TheMoviesOwnCommands)
{
    const TkvnTavelomaticSettings task = MovieCommandsTask("pipe-commands.swf", "e2e-pipe-commands.mp4",
                                                           {{0, "kvn_cmd_capture_start"},
                                                            {10, "kvn_cmd_capture_pausesaving"},
                                                            {20, "kvn_cmd_capture_resumesaving"},
                                                            {30, "kvn_cmd_capture_pause"},
                                                            {31, "kvn_cmd_capture_resume"}});
    int pauses = 0;
    OnProgress([&pauses](TMclUserData&, int state) {
        if (state != -2 || resumePending) return;
        ++pauses;
        ResumeSoon(100);
    });
    ExpectConverted(task);
    EXPECT_EQ(pauses, 1);
}

// A start after 1 s of play keeps nothing before that second, whatever the
// window's saving commands say meanwhile; after it, a pause of saving, the
// window's or the movie's, holds until its resume. Each run keeps 1 s.
TEST_F(PipelineConversion, SavingPausedAroundAStartDelay)
{
    // The window's PauseSaving (true) or ResumeSaving at a second of the movie's sound.
    struct SavingCommand {
        double at;
        bool pause;
    };
    const struct {
        TkvnTavelomaticSettings task;
        std::vector<SavingCommand> commands;
    } rows[] = {
        {ConversionTask(3, 1, "e2e-pipe-delay-pause.mp4"), {{1.5, true}, {2.0, false}}},
        // A resume inside the delay starts nothing; a pause inside it holds after it.
        {ConversionTask(3, 1, "e2e-pipe-delay-early.mp4"), {{0.2, false}, {0.5, true}, {1.5, false}}},
        // The movie pauses saving in its frame 35 and resumes it in 45; the
        // run stops at frame 60: frames 25-34 and 45-59 are kept.
        {MovieCommandsTask("pipe-delay-commands.swf", "e2e-pipe-delay-commands.mp4",
                           {{0, "kvn_cmd_capture_start"},
                            {35, "kvn_cmd_capture_pausesaving"},
                            {45, "kvn_cmd_capture_resumesaving"}}),
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.task.TargetFileName);
        TkvnTavelomaticSettings task = row.task;
        task.StartConvertingMode = 1;
        task.DurationBeforeStartConverting = 1.0;
        task.DurationOfConverting = 1.0;
        size_t next = 0;
        // What was saved when the window paused saving (-1: not paused), all
        // there is, and the first moment of sound when more was kept while held.
        double savedWhenPaused = -1, saved = 0, keptAt = -1;
        OnProgress([&](TMclUserData& context, int) {
            saved = context.SecondsSaved;
            const double held = context.AudioSeconds <= 1.0 ? 0 : savedWhenPaused;
            if (held >= 0 && saved != held && keptAt < 0) keptAt = context.AudioSeconds;
            if (next == row.commands.size() || context.AudioSeconds < row.commands[next].at) return;
            if (row.commands[next++].pause) {
                savedWhenPaused = saved;
                TkvnTavelomatic::PauseSaving();
            } else {
                savedWhenPaused = -1;
                TkvnTavelomatic::ResumeSaving();
            }
        });
        ExpectConverted(task);
        EXPECT_LT(keptAt, 0) << "kept at " << keptAt << " s";
        EXPECT_EQ(next, row.commands.size());
        EXPECT_NEAR(saved, 1.0, 0.1);
    }
}
