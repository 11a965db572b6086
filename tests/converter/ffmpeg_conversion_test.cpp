// End to end through the FFmpeg back end: the tone movie converted by the
// converter control to each FFmpeg target, started and stopped by frame
// number, by time and by FSCommand, and the faults that must end a
// conversion with an error the task shows instead of a finished file.
// Debian's ffprobe and ffmpeg judge the files against the player's own
// frames, which a test here writes beside them (CMakeLists.txt).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "ConversionFixture.h"
#include "PlayerBindings.h"
#include "TestSupport.h"
#include "kvnConverterFlags.h"
#include "kvnFlashAVCapture.h"
#include "kvnVersionPatches.h"

namespace {

using tvmtest::ConversionTask;
using tvmtest::OutputDir;

// One task per target format; the files' names carry the format code.
struct TargetRow {
    int format, videoCodec, audioCodec;
    const char* file;
};

const TargetRow kTargets[] = {
    {0, 1, 4, "e2e-ff-0.avi"},  // MPEG-4 with DivX's tag, PCM sound
    {1, 1, 0, "e2e-ff-1.dat"},  // PAL video CD
    {2, 4, 0, "e2e-ff-2.mpg"},  // MPEG-2 in a transport stream
    // The disc targets take size, rate and sound from the engine's presets;
    // SVCD's sound is MPEG audio whatever the task asks.
    {2, 0, 0, "e2e-ff-2-0.vob"}, {2, 1, 0, "e2e-ff-2-1.vob"}, {2, 2, 0, "e2e-ff-2-2.mpg"}, {2, 3, 0, "e2e-ff-2-3.mpg"},
    {3, 1, 0, "e2e-ff-3.mp4"},  {4, 0, 0, "e2e-ff-4.wmv"}, {5, 0, 0, "e2e-ff-5.ogv"},
    {6, 0, 0, "e2e-ff-6.flv"},  {7, 1, 0, "e2e-ff-7.mov"},
    {8, 1, 1, "e2e-ff-8.3gp"},  // AMR sound
    {9, 2, 0, "e2e-ff-9.3g2"},  // H.264
};

// The other video codecs of the tables, each once; a test of its own.
const TargetRow kMoreCodecs[] = {
    {0, 2, 0, "e2e-ff-0-2.avi"},  // XviD's stand-in
    {0, 3, 0, "e2e-ff-0-3.avi"},  // x264
    {0, 4, 3, "e2e-ff-0-4.avi"},  // MS MPEG-4 v2, FLAC asked for: MP3 instead
    {0, 5, 0, "e2e-ff-0-5.avi"},  // v1's stand-in
    {0, 6, 0, "e2e-ff-0-6.avi"},  // HuffYUV
    {0, 7, 0, "e2e-ff-0-7.avi"},  // FFmpeg's HuffYUV
    {0, 8, 0, "e2e-ff-0-8.avi"},  // FFV1
    {6, 1, 0, "e2e-ff-6-1.flv"},  // H.264, in an MP4 container
    {1, 0, 0, "e2e-ff-1-0.dat"},  // NTSC video CD
    {1, 2, 0, "e2e-ff-1-2.mpg"},  // MPEG-1
    {8, 1, 0, "e2e-ff-8-aac.3gp"}, {9, 1, 0, "e2e-ff-9-aac.3g2"},  // AAC sound
};

MMRESULT WINAPI NoSoundDriver(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD)
{
    return MMSYSERR_NODRIVER;
}

// A sound driver that crashes as a device opens.
int* volatile nowhere = nullptr;
MMRESULT WINAPI CrashingSoundDriver(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD)
{
    *nowhere = 1;
    return MMSYSERR_NOERROR;
}

class FFmpegConversion : public tvmtest::ConverterTest {
protected:
    // A conversion that cannot be made answers 0, says why, ends with State
    // (also to OnConvertingEnd) and leaves no file at its target.
    void ExpectFailed(const TkvnTavelomaticSettings& task, const std::string& reason, int state)
    {
        endStates_.clear();
        // The run's time, as the end event tells it, lies within the call.
        endElapsed_ = -1;
        converter_->OnConvertingEnd = [this](TObject*, TkvnTavelomaticTaskItem*, PMclUserData context, int state) {
            endStates_.push_back(state);
            endElapsed_ = context->ElapsedSeconds;
        };
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(converter_->Convert(task), 0) << task.TargetFileName;
        EXPECT_GE(endElapsed_, 0) << task.TargetFileName;
        EXPECT_LE(endElapsed_, (GetTickCount64() - start) / 1000.0 + 0.1) << task.TargetFileName;
        EXPECT_NE(converter_->LastErrorText.find(reason), std::string::npos)
            << task.TargetFileName << ": " << converter_->LastErrorText;
        EXPECT_FALSE(ConverterFlags().Running);
        EXPECT_EQ(ConverterFlags().LastStateCode, state) << task.TargetFileName;
        EXPECT_EQ(endStates_, std::vector<int>{state}) << task.TargetFileName;
        const std::string target = task.TargetFilePath + task.TargetFileName;
        EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES) << target;
    }

    double endElapsed_ = -1;
};

// Frees the converter from a timer while it converts, as a window that
// closes from a message the run pumps would.
TkvnTavelomatic* converterToFree = nullptr;
void CALLBACK FreeConverter(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    delete converterToFree;
}

}

// The movie's frame at 1 s, as the player itself draws it. While it is
// captured the player moves only by the capture's steps, so frame N of a
// conversion is the movie's frame N: the checks compare with this very frame.
TEST_F(FFmpegConversion, PlayerFrames)
{
    tvmtest::WritePlayerFrame(form_, tvmtest::ToneMovie(), tvmtest::kMovieFps, OutputDir() + "player-frame-25.rgb");
}

TEST_F(FFmpegConversion, EachTarget)
{
    for (const TargetRow& row : kTargets) {
        TkvnTavelomaticSettings task = ConversionTask(row.format, row.videoCodec, row.file);
        task.AudioSettings.CodecID = row.audioCodec;
        ExpectConverted(task);
    }
}

TEST_F(FFmpegConversion, MoreCodecs)
{
    for (const TargetRow& row : kMoreCodecs) {
        TkvnTavelomaticSettings task = ConversionTask(row.format, row.videoCodec, row.file);
        task.AudioSettings.CodecID = row.audioCodec;
        ExpectConverted(task);
    }
}

TEST_F(FFmpegConversion, AProjectorSource)
{
    // The tone movie at the end of an executable, as a projector carries it.
    std::string projector = OutputDir() + "tone-projector.exe";
    tvmtest::WriteFile(projector, tvmtest::MakeProjector(tvmtest::ReadFile(tvmtest::ToneMovie())));
    TkvnTavelomaticSettings task = ConversionTask(3, 1, "e2e-ff-projector.mp4");
    task.FileInfo.FileName = projector;
    task.AudioSettings.CodecID = 0;
    ExpectConverted(task);
}

TEST_F(FFmpegConversion, StartAndStopByFrameTimeAndFSCommand)
{
    // Frames 26 to 75 of the task's count, which starts at 1.
    TkvnTavelomaticSettings frames = ConversionTask(3, 1, "e2e-ff-frames.mp4");
    frames.FrameNumberOfStartConverting = 26;
    frames.IsStopConvertingByDuration = false;
    frames.IsStopConvertingByFrameNumber = true;
    frames.FrameNumberOfStopConverting = 75;
    ExpectConverted(frames);

    TkvnTavelomaticSettings time = ConversionTask(3, 1, "e2e-ff-time.mp4");
    time.StartConvertingMode = 1;
    time.DurationBeforeStartConverting = 1.0;
    time.DurationOfConverting = 1.0;
    ExpectConverted(time);

    // The movie's own commands: start at 1 s, stop at its last frame.
    TkvnTavelomaticSettings commands = ConversionTask(3, 1, "e2e-ff-fscommand.mp4");
    commands.IsStopConvertingByDuration = false;
    commands.IsFSCommandEnabled = true;
    ExpectConverted(commands);
}

TEST_F(FFmpegConversion, AMovieThatNeverBecomesReadyFails)
{
    // Played through the stand-in FLV-player movie of this program's
    // resources, which never says it is ready.
    std::string video = OutputDir() + "e2e-ff-never-ready.flv";
    tvmtest::WriteFile(video, tvmtest::Bytes{'F', 'L', 'V', 1});
    TkvnTavelomaticSettings task = ConversionTask(3, 1, "e2e-ff-never-ready.mp4");
    task.FileInfo.FileName = video;
    ExpectFailed(task, "did not become ready", kStateCaptureFailed);
}

// A movie damaged after it was added: its header stands, its tags are cut.
TEST_F(FFmpegConversion, AMovieThePlayerCannotReadFails)
{
    TkvnTavelomaticSettings task = ConversionTask(3, 1, "e2e-ff-unreadable.mp4");
    std::string movie = OutputDir() + "e2e-ff-unreadable.swf";
    tvmtest::Bytes bytes = tvmtest::ReadFile(task.FileInfo.FileName);
    bytes.resize(30);
    tvmtest::WriteFile(movie, bytes);
    task.FileInfo.FileName = movie;
    ExpectFailed(task, "could not be read", kStateCaptureFailed);
}

TEST_F(FFmpegConversion, AMissingSoundDeviceFails)
{
    // No player is left from the tests before: the player opens its device afresh.
    TPlayerSystemCalls saved = PlayerSystemCalls();
    PlayerSystemCalls().WaveOutOpen = NoSoundDriver;
    ExpectFailed(ConversionTask(3, 1, "e2e-ff-no-device.mp4"), "sound device", kStateCaptureFailed);
    PlayerSystemCalls() = saved;
}

// The sound system crashes under the player, on the player's own sound
// thread as it opens its device: the run ends with the fault's own state and
// leaves no file, and the program and its next conversion go on.
TEST_F(FFmpegConversion, ACrashInTheSoundSystemUnderThePlayerFails)
{
    TPlayerSystemCalls saved = PlayerSystemCalls();
    PlayerSystemCalls().WaveOutOpen = CrashingSoundDriver;
    ExpectFailed(ConversionTask(3, 1, "e2e-ff-crashed.mp4"), "waveOutOpen faulted", kStateFaulted);
    PlayerSystemCalls() = saved;
    ExpectConverted(ConversionTask(3, 1, "e2e-ff-after-crash.mp4"));
}

TEST_F(FFmpegConversion, ATargetThatCannotBeWrittenFails)
{
    // A target held open without sharing is refused before the run.
    TkvnTavelomaticSettings locked = ConversionTask(3, 1, "e2e-ff-locked.mp4");
    HANDLE held = CreateFileA((OutputDir() + locked.TargetFileName).c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(converter_->Convert(locked), 0);
    CloseHandle(held);
    EXPECT_EQ(ConverterFlags().LastStateCode, kStateTargetNotDeletable);
    // A name the file system refuses fails only when the encoder opens it.
    ExpectFailed(ConversionTask(3, 1, "e2e-ff-bad?.mp4"), "e2e-ff-bad?.mp4", kStateEncodingFailed);
}

// Refused before the movie, each with its own state and reason; no event
// fires and no file is left, and the state of an earlier run stands for none.
TEST_F(FFmpegConversion, TasksRefusedBeforeTheMovieSayWhy)
{
    TkvnTavelomaticSettings side = ConversionTask(3, 1, "e2e-ff-no-side.mp4");
    side.AudioSettings.IsAudioRipped = true;
    side.AudioSettings.RippedAudioFileName = OutputDir() + "no-such-folder\\side.mp3";
    TkvnTavelomaticSettings format = ConversionTask(3, 1, "e2e-ff-format-12.mp4");
    format.TargetFileFormat = 12;
    // A watermark text wider than the media library's pictures may be.
    TkvnTavelomaticSettings watermark = ConversionTask(3, 1, "e2e-ff-wide-watermark.mp4");
    watermark.VideoSettings.IsWaterMarkIncluded = true;
    watermark.VideoSettings.WaterMarkText = std::string(1000, 'W');
    watermark.VideoSettings.WaterMarkTextFontName = "Arial";
    watermark.VideoSettings.WaterMarkTextFontSize = 72;
    // A watermark picture that is not there.
    TkvnTavelomaticSettings picture = ConversionTask(3, 1, "e2e-ff-no-watermark-picture.mp4");
    picture.VideoSettings.IsWaterMarkIncluded = true;
    picture.VideoSettings.WaterMarkImageFileName = OutputDir() + "no-such-watermark.png";
    // A width of 0 beside a height of 240: a size no encoder writes.
    TkvnTavelomaticSettings size = ConversionTask(3, 1, "e2e-ff-size-0x240.mp4");
    size.VideoSettings.Width = 0;
    size.VideoSettings.Height = 240;
    const struct {
        TkvnTavelomaticSettings& task;
        int state;
        const char* reason;
    } rows[] = {
        {side, kStateTargetNotWritten, "side audio file"},
        {format, kStateFormatUnknown, "target format 12"},
        {watermark, kStateTargetNotWritten, "watermark text could not be made"},
        {picture, kStateTargetNotWritten, "no-such-watermark.png\" cannot be read: there is no such file"},
        {size, kStateFrameSizeInvalid, "output size 0x240 cannot be written: each side must lie between 1 and 8188"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        ConverterFlags().LastStateCode = kStateAccepted;
        endStates_.clear();
        EXPECT_EQ(converter_->Convert(row.task), 0);
        EXPECT_EQ(ConverterFlags().LastStateCode, row.state);
        EXPECT_NE(converter_->LastErrorText.find(row.reason), std::string::npos) << converter_->LastErrorText;
        EXPECT_TRUE(endStates_.empty());
        EXPECT_FALSE(ConverterFlags().Running);
        const std::string target = row.task.TargetFilePath + row.task.TargetFileName;
        EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES) << target;
    }
}

// The ends of the sizes each encoder writes convert, each side rounded up to
// a multiple of 4 where the back end rounds it; 0 by 0 writes the stage's
// own size (CMakeLists.txt).
TEST_F(FFmpegConversion, SizesAtTheEncodersLimits)
{
    const struct {
        int format, videoCodec, width, height;
        const char* file;
    } rows[] = {
        {1, 2, 4089, 97, "e2e-ff-size-mpeg1.mpg"},  // MPEG-1's widest
        {3, 1, 8185, 2, "e2e-ff-size-mpeg4.mp4"},   // MPEG-4's widest
        {3, 2, 1, 1, "e2e-ff-size-x264.mp4"},       // the smallest
        {3, 3, 3, 8188, "e2e-ff-size-mcl.mp4"},     // the media library's MPEG-4, not rounded
        {7, 1, 0, 0, "e2e-ff-size-stage.mov"},      // the stage's own
    };
    for (const auto& row : rows) {
        TkvnTavelomaticSettings task = ConversionTask(row.format, row.videoCodec, row.file);
        task.VideoSettings.Width = row.width;
        task.VideoSettings.Height = row.height;
        task.DurationOfConverting = 0.5;
        ExpectConverted(task);
    }
}

TEST_F(FFmpegConversion, ATargetOnAFullDiskFails)
{
    // CMakeLists.txt points this name at Linux's /dev/full, which Wine opens
    // but whose every write fails as on a full disk. The task check leaves
    // it: the file system shows it as no file.
    TkvnTavelomaticSettings task = ConversionTask(3, 1, "e2e-ff-full.mp4");
    HANDLE full = CreateFileA((OutputDir() + task.TargetFileName).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (full == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no full device behind " << task.TargetFileName;
    CloseHandle(full);
    ExpectFailed(task, "No space left on device", kStateEncodingFailed);
}

// The side MP3 file on a full disk: too short a run for a whole frame to go
// out before the end, so only finishing the file fails, which fails the run.
TEST_F(FFmpegConversion, ASideAudioFileThatCannotBeFinishedFails)
{
    TkvnTavelomaticSettings task = ConversionTask(3, 1, "e2e-ff-side-full.mp4");
    task.AudioSettings.IsAudioRipped = true;
    task.AudioSettings.RippedAudioFileName = OutputDir() + "e2e-ff-full-side.mp3";
    task.DurationOfConverting = 0.04;
    HANDLE full = CreateFileA(task.AudioSettings.RippedAudioFileName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (full == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no full device behind the side file";
    CloseHandle(full);
    ExpectFailed(task, "side audio file", kStateTargetNotWritten);
}

// A second conversion asked for from the running one's messages is refused
// with its own state and leaves the running one's outcome alone.
TEST_F(FFmpegConversion, ASecondConvertDuringARunKeepsTheRunningOnesState)
{
    TkvnTavelomaticSettings task = ConversionTask(3, 1, "e2e-ff-second.mp4");
    int refused = -1, stateThen = -1;
    converter_->OnConvertingProgress = [&](TObject*, TkvnTavelomaticTaskItem*, PMclUserData, int) {
        if (refused >= 0) return;
        refused = converter_->Convert(task);
        stateThen = ConverterFlags().LastStateCode;
    };
    ExpectConverted(task);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(stateThen, kStateAlreadyRunning);
    EXPECT_EQ(ConverterFlags().LastStateCode, kStateAccepted);
}

// A pause of saving left over from before (a command given between
// conversions) does not hold the next conversion, which keeps its frames
// from the start and stops after its 2 s.
TEST_F(FFmpegConversion, SavingPausedDoesNotCarryIntoTheNextConversion)
{
    TkvnTavelomatic::PauseSaving();
    ExpectConverted(ConversionTask(3, 1, "e2e-ff-saving.mp4"));
    EXPECT_FALSE(ConverterFlags().SavingPaused);
}

// The newest player's run patches the movie's version byte and puts back
// the byte it read, the movie on record meanwhile; a movie it did not patch
// keeps its own, whatever the task recorded. A movie that cannot be put on
// record is not patched, and its task is refused.
TEST_F(FFmpegConversion, TheVersionByteIsPutBackOnlyAfterAPatch)
{
    TkvnTavelomaticSettings task = ConversionTask(3, 1, "e2e-ff-version.mp4");
    task.FileInfo.FileName = OutputDir() + "version-movie.swf";
    task.FlashInterpreter = 1;
    task.FileInfo.Version = 7;  // an older record of the file
    // Refused for a target held open: the patch and its undoing happen all the same.
    HANDLE held = CreateFileA((OutputDir() + task.TargetFileName).c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string blocked = VersionPatchesFileName() + ".new";
    for (bool recordable : {true, false}) {
        if (!recordable) {
            ASSERT_TRUE(CreateDirectoryA(blocked.c_str(), nullptr));
        }
        for (uint8_t version : {10, 8}) {
            tvmtest::Bytes movie = tvmtest::ReadFile(tvmtest::ToneMovie());
            movie[3] = version;
            tvmtest::WriteFile(task.FileInfo.FileName, movie);
            EXPECT_EQ(converter_->Convert(task), 0);
            const bool refused = !recordable && version != 10;
            EXPECT_EQ(ConverterFlags().LastStateCode, refused ? kStateTargetNotWritten : kStateTargetNotDeletable);
            EXPECT_EQ(converter_->LastErrorText.find("could not be put on record") != std::string::npos, refused)
                << converter_->LastErrorText;
            EXPECT_EQ(tvmtest::ReadFile(task.FileInfo.FileName), movie) << int(version);
            EXPECT_TRUE(ReadVersionPatches(VersionPatchesFileName()).empty());
            EXPECT_TRUE(converter_->VersionPutBackError.empty());
        }
    }
    RemoveDirectoryA(blocked.c_str());
    CloseHandle(held);
}

// An exception during the newest player's run still puts the movie's own
// byte back and takes the movie off the record; the exception reaches the
// caller, and the run leaves no file.
TEST_F(FFmpegConversion, AnExceptionDuringAPatchedRunPutsTheVersionByteBack)
{
    TkvnTavelomaticSettings task = ConversionTask(3, 1, "e2e-ff-version-raised.mp4");
    task.FileInfo.FileName = OutputDir() + "version-raised.swf";
    task.FlashInterpreter = 1;
    tvmtest::Bytes movie = tvmtest::ReadFile(tvmtest::ToneMovie());
    movie[3] = 8;
    tvmtest::WriteFile(task.FileInfo.FileName, movie);
    int during = -1;
    std::vector<TVersionPatch> recorded;
    converter_->OnConvertingBegin = [&](TObject*, TkvnTavelomaticTaskItem*, PMclUserData, int) {
        during = tvmtest::ReadFile(task.FileInfo.FileName)[3];
        recorded = ReadVersionPatches(VersionPatchesFileName());
        throw std::runtime_error("a fault of the window");
    };
    EXPECT_THROW(Convert(task), std::runtime_error);
    EXPECT_EQ(during, 10) << "patched for the run";
    ASSERT_EQ(recorded.size(), 1u) << "on record while it ran";
    EXPECT_EQ(recorded[0].Version, 8);
    EXPECT_EQ(tvmtest::ReadFile(task.FileInfo.FileName), movie);
    EXPECT_TRUE(ReadVersionPatches(VersionPatchesFileName()).empty());
    EXPECT_TRUE(converter_->VersionPutBackError.empty());
    EXPECT_FALSE(ConverterFlags().Running);
    EXPECT_EQ(GetFileAttributesA((OutputDir() + task.TargetFileName).c_str()), INVALID_FILE_ATTRIBUTES);
}

// The converter freed while it converts: the run ends without it, its
// capture controls freed once, and the program goes on.
TEST_F(FFmpegConversion, FreeingTheConverterDuringARun)
{
    converterToFree = converter_;
    converter_->OnConvertingBegin = [](TObject*, TkvnTavelomaticTaskItem*, PMclUserData, int) {
        SetTimer(nullptr, 0, 200, FreeConverter);
    };
    TkvnTavelomaticSettings task = ConversionTask(3, 1, "e2e-ff-freed.mp4");
    task.DurationOfConverting = 30;
    converter_->Convert(task);
    converter_ = nullptr;
    EXPECT_FALSE(ConverterFlags().Running);
    // Another converter converts as before.
    NewConverter();
    ExpectConverted(ConversionTask(3, 1, "e2e-ff-after-freed.mp4"));
}
