// The check before every conversion: its order, what it does to the target,
// the files it keeps, and how it fits the start and stop frames and the crop
// to the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "SysUtils.h"
#include "TestSupport.h"
#include "kvnConverterFlags.h"
#include "kvnOutputSize.h"
#include "kvnTaskCheck.h"

namespace {

class TaskCheck : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = tvmtest::OutputDir() + "task_check\\";
        ForceDirectories(folder_);
        source_ = folder_ + "source.swf";
        tvmtest::WriteFile(source_, {'F', 'W', 'S', 10});
        ConverterFlags() = {};
    }
    void TearDown() override { ConverterFlags() = {}; }

    TkvnTavelomaticSettings Task(const std::string& targetPath, const std::string& targetName = "out.mp4") const
    {
        TkvnTavelomaticSettings settings;
        settings.FileInfo.FileName = source_;
        settings.FileInfo.FrameCount = 100;
        settings.TargetFilePath = targetPath;
        settings.TargetFileName = targetName;
        settings.FrameNumberOfStartConverting = 1;
        settings.FrameNumberOfStopConverting = 50;
        settings.VideoSettings.StageWidth = 550;
        settings.VideoSettings.StageHeight = 400;
        return settings;
    }

    std::string folder_, source_;
};

TEST_F(TaskCheck, FirstFailingCheckDecides)
{
    // Already running wins over a missing source.
    TkvnTavelomaticSettings settings = Task(folder_);
    settings.FileInfo.FileName = folder_ + "missing.swf";
    ConverterFlags().Running = true;
    EXPECT_EQ(ValidateTask(settings), 8);
    ConverterFlags().Running = false;
    // A missing source wins over a folder that cannot be made.
    settings.TargetFilePath = source_ + "\\below a file\\";
    EXPECT_EQ(ValidateTask(settings), 2);
    settings.FileInfo.FileName = source_;
    EXPECT_EQ(ValidateTask(settings), 7);

    // A target that cannot be deleted.
    const std::string locked = folder_ + "locked.mp4";
    tvmtest::WriteFile(locked, {1, 2, 3});
    HANDLE open = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    TkvnTavelomaticSettings lockedTask = Task(folder_, "locked.mp4");
    EXPECT_EQ(ValidateTask(lockedTask), 3);
    CloseHandle(open);

    // Accepted: the old target is gone, a missing folder is made.
    EXPECT_EQ(ValidateTask(lockedTask), 0);
    EXPECT_FALSE(FileExists(locked));
    TkvnTavelomaticSettings deeper = Task(folder_ + "new\\deeper\\");
    EXPECT_EQ(ValidateTask(deeper), 0);
    EXPECT_TRUE(DirectoryExists(folder_ + "new\\deeper"));
}

// A task whose stage the player cannot draw, or whose output the target's
// encoders cannot write at the size it is written at, could only fail: it
// is refused before its old target is deleted. 0 by 0 is the grabbed
// frames' own size, the crop's or the stage's; GIFs and image sequences are
// written at that size whatever the task's size holds.
TEST_F(TaskCheck, AnOutputSizeNoEncoderWritesIsRefusedBeforeTheTargetGoes)
{
    const struct {
        TkvnTargetFileFormat format;
        int width, height;
        bool writable;
        int stageWidth = 550, stageHeight = 400;
        int cropWidth = 0, cropHeight = 0;  // 0 by 0: not cropped
    } sizes[] = {
        {3, 0, 0, true},
        {3, 1, 1, true},
        {3, 8188, 8188, true},
        {0, 8188, 2, true},
        {1, 4092, 4092, true},
        {2, 2, 4092, true},
        {3, 0, 240, false},
        {3, 320, 0, false},
        {3, -4, 240, false},
        {3, 8189, 240, false},
        {6, 320, 8189, false},
        {1, 4093, 240, false},
        {2, 240, 4093, false},
        {10, 0, 240, true},
        // The stage, whatever the output size.
        {3, 320, 240, false, 0, 400},
        {3, 320, 240, false, 550, -5},
        {3, 320, 240, false, 16256, 400},
        {3, 320, 240, true, 16255, 16255},
        // GIFs and image sequences: the stage as the settings window stores it.
        {10, 0, 240, false, 0, 240},
        {11, 99999, -5, false, 99999, -5},
        {10, 16255, 1, true, 16255, 1},
        {11, 320, 240, true, 16255, 16255},
        // The frames grabbed at their own size.
        {1, 0, 0, false, 5000, 240},
        {1, 0, 0, true, 4092, 240},
        {1, 0, 0, true, 5000, 240, 4092, 240},
        {3, 0, 0, false, 8189, 400, 8189, 100},
        {10, 16255, 100, true, 550, 400, 100, 100},
    };
    const std::string target = folder_ + "kept.mp4";
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << "format " << int(size.format) << ", " << size.width << "x" << size.height
                                        << " on a stage of " << size.stageWidth << "x" << size.stageHeight
                                        << " cropped to " << size.cropWidth << "x" << size.cropHeight);
        tvmtest::WriteFile(target, {1, 2, 3});
        TkvnTavelomaticSettings settings = Task(folder_, "kept.mp4");
        settings.TargetFileFormat = size.format;
        TkvnVideoSettings& video = settings.VideoSettings;
        video.Width = size.width;
        video.Height = size.height;
        video.StageWidth = size.stageWidth;
        video.StageHeight = size.stageHeight;
        video.IsFrameCropped = size.cropWidth > 0;
        video.CropWidth = size.cropWidth;
        video.CropHeight = size.cropHeight;
        std::string reason;
        EXPECT_EQ(ValidateTask(settings, {}, &reason), size.writable ? kStateAccepted : kStateFrameSizeInvalid);
        EXPECT_EQ(reason.empty(), size.writable) << reason;
        EXPECT_EQ(FileExists(target), !size.writable);
    }
}

// A target that is the task's own movie, however Windows lets it be
// written, is refused before anything is deleted, and says why.
TEST_F(TaskCheck, AMovieIsNeverItsOwnTarget)
{
    const std::string movie = folder_ + "A Long Movie Name.swf";
    const tvmtest::Bytes bytes{'F', 'W', 'S', 10, 1, 2, 3};
    tvmtest::WriteFile(movie, bytes);
    char shortName[MAX_PATH];
    ASSERT_GT(GetShortPathNameA(movie.c_str(), shortName, MAX_PATH), 0u);
    ASSERT_NE(ExtractFileName(shortName), ExtractFileName(movie)) << "a long name has a short one";
    const std::string link = folder_ + "Second Name.swf";
    DeleteFile(link);
    ASSERT_TRUE(CreateHardLinkA(link.c_str(), movie.c_str(), nullptr));
    std::string slashes = movie;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    const struct {
        const char* spelling;
        std::string target;
    } rows[] = {
        {"as it is", movie},
        {"in capitals", AnsiUpperCase(movie)},
        {"with forward slashes", slashes},
        {"through ..", folder_ + "..\\task_check\\.\\A Long Movie Name.swf"},
        {"by its short name", shortName},
        {"relative to the current folder", "A Long Movie Name.swf"},
        {"by a second hard link", link},
    };
    SetCurrentDirectoryA(folder_.c_str());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.spelling);
        TkvnTavelomaticSettings settings = Task("", row.target);
        settings.FileInfo.FileName = movie;
        std::string reason;
        EXPECT_EQ(ValidateTask(settings, {}, &reason), 3);
        EXPECT_EQ(tvmtest::ReadFile(movie), bytes);
        EXPECT_NE(reason.find("would delete or overwrite the movie \"" + movie + "\""), std::string::npos) << reason;
    }
    SetCurrentDirectoryA(current);
    EXPECT_EQ(tvmtest::ReadFile(link), bytes);
}

// The task's other inputs are kept as its movie is, from its target and
// from its ripped sound, and an image sequence writes over none of them.
TEST_F(TaskCheck, NoFileTheTaskReadsIsDeletedOrWritten)
{
    const std::string voice = folder_ + "voice.wav", logo = folder_ + "clip_000001.png";
    auto replacing = [&](TkvnTavelomaticSettings& s) {
        s.AudioSettings.IsAudioReplaced = true;
        s.AudioSettings.ReplacedAudioFileName = voice;
    };
    auto withLogo = [&](TkvnTavelomaticSettings& s) {
        s.VideoSettings.IsWaterMarkIncluded = true;
        s.VideoSettings.WaterMarkImageFileName = logo;
    };
    auto ripping = [this](const char* name) {
        return [file = folder_ + name](TkvnTavelomaticSettings& s) {
            s.AudioSettings.IsAudioRipped = true;
            s.AudioSettings.RippedAudioFileName = file;
        };
    };
    auto sequence = [](TkvnTavelomaticSettings& s) {
        s.TargetFileFormat = 11;
        s.VideoSettings.CodecID = 6;  // PNG pictures
    };
    const struct {
        const char* what;
        std::string target;
        std::vector<std::function<void(TkvnTavelomaticSettings&)>> set;
        const char* lost;  // the kept file the reason names, or none: accepted
    } rows[] = {
        {"target onto the replacement sound", "VOICE.WAV", {replacing}, "the replacement sound"},
        {"target onto the watermark picture", "clip_000001.png", {withLogo}, "the watermark picture"},
        {"ripped sound onto the replacement sound", "out.mp4", {replacing, ripping("voice.wav")},
         "the replacement sound"},
        // Any extension but ".mp3" rips into a WAV file.
        {"ripped sound written as WAV", "out.mp4", {replacing, ripping("voice.ogg")}, "the replacement sound"},
        {"image sequence over the watermark picture", "clip.img", {withLogo, sequence}, "the watermark picture"},
        // A sound the task does not use is none it reads.
        {"target onto a sound not used", "voice.wav", {}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const tvmtest::Bytes bytes{1, 2, 3};
        tvmtest::WriteFile(voice, bytes);
        tvmtest::WriteFile(logo, bytes);
        TkvnTavelomaticSettings settings = Task(folder_, row.target);
        for (const auto& set : row.set) set(settings);
        std::string reason;
        const int state = ValidateTask(settings, {}, &reason);
        if (!row.lost) {
            EXPECT_EQ(state, 0);
            continue;
        }
        EXPECT_EQ(state, 3);
        EXPECT_NE(reason.find(std::string("would delete or overwrite ") + row.lost), std::string::npos) << reason;
        EXPECT_EQ(tvmtest::ReadFile(voice), bytes);
        EXPECT_EQ(tvmtest::ReadFile(logo), bytes);
    }
}

// A batch keeps what its tasks read and what its earlier tasks wrote: an
// image sequence by its stem and extension, so that any of its pictures
// counts and another format's pictures of the same stem do not, and an AVI
// file the media library writes with the parts it adds past 2 GB, by their
// stem too, whether the earlier task split its file or not.
TEST_F(TaskCheck, FilesTheBatchKeepsAreNeitherDeletedNorWritten)
{
    const std::string other = folder_ + "other.swf", earlier = folder_ + "earlier.avi";
    tvmtest::WriteFile(other, {'F', 'W', 'S', 10});
    tvmtest::WriteFile(earlier, {1});
    TkvnTaskFiles keep{{other, {}, "the movie"},
                       {earlier, {}, "an earlier task's output"},
                       {folder_ + "clip", ".png", "an earlier task's output"},
                       {folder_ + "side.mp3", {}, "an earlier task's output"},
                       {folder_ + "taken_2.avi", {}, "an earlier task's output"}};
    TkvnTavelomaticSettings split = Task(folder_, "split.avi");
    split.TargetFileFormat = 0;
    split.VideoSettings.CodecID = 0;
    for (TkvnTaskFile file : TaskOutputFiles(split)) {
        file.What = "an earlier task's output";
        keep.push_back(file);
    }
    const TkvnKeptFiles kept(keep);
    const struct {
        const char* what;
        int format, codec;
        std::string target;
        const char* ripped;
        int state;
        std::string reason;  // what the reason says, where the row looks
    } rows[] = {
        {"another task's movie", 0, 0, "OTHER.SWF", nullptr, 3, {}},
        {"an earlier target", 0, 0, "sub\\..\\earlier.avi", nullptr, 3, {}},
        {"an earlier sequence's pictures", 11, 6, "clip.img", nullptr, 3, {}},
        {"one picture of an earlier sequence", 0, 0, "clip_000012.png", nullptr, 3, {}},
        {"an earlier ripped sound", 0, 0, "new.avi", "SIDE.mp3", 3, {}},
        {"pictures of another format", 11, 0, "clip.img", nullptr, 0, {}},
        {"a new name", 0, 0, "new.avi", nullptr, 0, {}},
        {"a part an earlier split file may have", 3, 1, "SPLIT_2.avi", nullptr, 3,
         "would delete or overwrite an earlier task's output \"" + folder_ + "split_N.avi\""},
        {"a part of two digits", 3, 1, "split_12.avi", nullptr, 3, {}},
        {"no part's number", 3, 1, "split_1.avi", nullptr, 0, {}},
        {"a number with a leading zero", 3, 1, "split_02.avi", nullptr, 0, {}},
        {"parts over an earlier output", 0, 0, "taken.avi", nullptr, 3,
         "the target's further parts \"" + folder_ + "taken_N.avi\" would delete or overwrite"},
        {"an encoder that writes no parts", 0, 1, "taken.avi", nullptr, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TkvnTavelomaticSettings settings = Task(folder_, row.target);
        settings.TargetFileFormat = static_cast<TkvnTargetFileFormat>(row.format);
        settings.VideoSettings.CodecID = row.codec;
        if (row.ripped) {
            settings.AudioSettings.IsAudioRipped = true;
            settings.AudioSettings.RippedAudioFileName = folder_ + row.ripped;
        }
        std::string reason;
        EXPECT_EQ(ValidateTask(settings, kept, &reason), row.state) << reason;
        if (!row.reason.empty()) {
            EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
        }
    }
    EXPECT_EQ(tvmtest::ReadFile(other), (tvmtest::Bytes{'F', 'W', 'S', 10}));
    EXPECT_EQ(tvmtest::ReadFile(earlier), tvmtest::Bytes{1});
}

TEST_F(TaskCheck, FramesAspectAndCropFitTheSource)
{
    const struct {
        int start, stop, frameCount;
        int wantStart, wantStop;
    } frames[] = {
        {1, 50, 100, 1, 50},
        {60, 50, 100, 1, 50},    // start after stop: from the first frame
        {1, 150, 100, 1, 100},   // stop beyond the movie: its last frame
        {1, -1, 100, 1, -1},     // no stop frame is kept
        {5, 150, -1, 5, 150},    // a frame count read as unsigned is huge
        {26, -1, -1, 26, -1},    // a stop frame not known keeps the start
        {26, 0, -1, 26, 0},
    };
    for (const auto& row : frames) {
        TkvnTavelomaticSettings settings = Task(folder_);
        settings.FrameNumberOfStartConverting = row.start;
        settings.FrameNumberOfStopConverting = row.stop;
        settings.FileInfo.FrameCount = row.frameCount;
        ASSERT_EQ(ValidateTask(settings), 0);
        EXPECT_EQ(settings.FrameNumberOfStartConverting, row.wantStart) << row.start << "-" << row.stop;
        EXPECT_EQ(settings.FrameNumberOfStopConverting, row.wantStop) << row.start << "-" << row.stop;
    }

    const struct {
        int left, top, width, height;
        int wantLeft, wantTop, wantWidth, wantHeight;
    } crops[] = {
        {10, 20, 100, 50, 10, 20, 100, 50},
        {-1, -1, -1, -1, 0, 0, 550, 400},
        {551, 401, 551, 401, 0, 0, 550, 400},
        // The rectangle stays inside the stage as a whole.
        {550, 400, 550, 400, 0, 0, 550, 400},
        {500, 350, 100, 100, 500, 350, 50, 50},
        {10, 20, 550, 400, 10, 20, 540, 380},
        {10, 20, 0, 0, 10, 20, 540, 380},
    };
    for (const auto& row : crops) {
        TkvnTavelomaticSettings settings = Task(folder_);
        TkvnVideoSettings& video = settings.VideoSettings;
        video.IsFrameCropped = true;
        video.CropLeft = row.left;
        video.CropTop = row.top;
        video.CropWidth = row.width;
        video.CropHeight = row.height;
        ASSERT_EQ(ValidateTask(settings), 0);
        SCOPED_TRACE(testing::Message() << row.left << "," << row.top << " " << row.width << "x" << row.height);
        EXPECT_EQ(video.CropLeft, row.wantLeft);
        EXPECT_EQ(video.CropTop, row.wantTop);
        EXPECT_EQ(video.CropWidth, row.wantWidth);
        EXPECT_EQ(video.CropHeight, row.wantHeight);
    }
    // An uncropped task keeps whatever its rectangle holds.
    TkvnTavelomaticSettings uncropped = Task(folder_);
    uncropped.VideoSettings.CropLeft = -5;
    ASSERT_EQ(ValidateTask(uncropped), 0);
    EXPECT_EQ(uncropped.VideoSettings.CropLeft, -5);

    // A transparent stage keeps its frames unreshaped.
    TkvnTavelomaticSettings transparent = Task(folder_);
    transparent.IsTransparent = true;
    transparent.VideoSettings.AspectRatioMode = 3;
    ASSERT_EQ(ValidateTask(transparent), 0);
    EXPECT_EQ(transparent.VideoSettings.AspectRatioMode, 0);
}

}
