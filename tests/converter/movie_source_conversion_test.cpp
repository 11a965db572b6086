// End to end from SWF movies that nobody on the project wrote: Debian's
// ffmpeg makes them during the run (make-swf-sources), and each converts to
// MPEG-4 with the task a user's new task would be, whatever the movie's
// version, the window mode it plays in, the width of its embedded video or
// a header that counts no frames. Debian's ffprobe and ffmpeg judge the
// files (CMakeLists.txt): length, frame count and the picture at 1 s.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "ConversionFixture.h"
#include "SwfDrawing.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "kvnFlashAVCapture.h"
#include "kvnImageSequenceWriter.h"
#include "kvnTavelomaticTask.h"

namespace {

using tvmtest::Bytes;
using tvmtest::OutputDir;

// The movie the version, window-mode and frame-count rows play.
constexpr const char* kBaseMovie = "swf-flv1-320.swf";

// A copy of Movie as Name with its version byte, and with Uncounted its
// frame count, changed as the header of another maker's movie would hold
// them.
std::string PatchedCopy(const std::string& name, uint8_t version, bool uncounted)
{
    Bytes movie = tvmtest::ReadFile(OutputDir() + kBaseMovie);
    movie[3] = version;
    if (uncounted) {
        // After the 8-byte header, the stage rectangle, then the rate.
        const size_t bits = 5 + 4 * (movie[8] >> 3);
        const size_t count = 8 + (bits + 7) / 8 + 2;
        movie[count] = movie[count + 1] = 0;
    }
    tvmtest::WriteFile(OutputDir() + name, movie);
    return OutputDir() + name;
}

class MovieSourceConversion : public tvmtest::ConverterTest {
protected:
    // The task LoadSource makes for Source: MPEG-4 with the format's first
    // codecs unless told another format and video codec, as a user's new
    // task. The converter takes the task's stage size, as the conversion
    // window sizes it.
    TkvnTavelomaticSettings NewTask(const std::string& source, const std::string& target, int format = 3,
                                    int videoCodec = 0)
    {
        TkvnTavelomaticTaskItem item;
        EXPECT_TRUE(item.LoadSource(source, OutputDir() + target, static_cast<TkvnTargetFileFormat>(format),
                                    videoCodec, 0, -1))
            << source;
        converter_->SetBounds(0, 0, item.Settings.VideoSettings.StageWidth, item.Settings.VideoSettings.StageHeight);
        return item.Settings;
    }
};

}

TEST_F(MovieSourceConversion, EveryVersionAndWindowMode)
{
    for (uint8_t version : {6, 8, 10, 13, 15, 30}) {
        const std::string name = "swf-v" + std::to_string(version);
        TkvnTavelomaticSettings task = NewTask(PatchedCopy(name + ".swf", version, false), "e2e-" + name + ".mp4");
        EXPECT_EQ(task.WMode, version > 12 ? "direct" : "window") << name;
        ExpectConverted(task);
    }
    for (const char* mode : {"window", "opaque", "transparent", "direct", "gpu"}) {
        TkvnTavelomaticSettings task = NewTask(OutputDir() + kBaseMovie, std::string("e2e-swf-") + mode + ".mp4");
        task.WMode = mode;
        ExpectConverted(task);
    }
    // Whichever way the player hands its frames over, the modes that paint
    // the stage make the very same file, the default of each version too.
    const Bytes window = tvmtest::ReadFile(OutputDir() + "e2e-swf-window.mp4");
    ASSERT_FALSE(window.empty());
    for (const char* name : {"swf-opaque", "swf-direct", "swf-gpu", "swf-v10", "swf-v13"})
        EXPECT_TRUE(tvmtest::ReadFile(OutputDir() + "e2e-" + name + ".mp4") == window) << name;
}

// A converter smaller than the stage: the player fills it, and the frames
// are the whole stage at its own size all the same.
TEST_F(MovieSourceConversion, AConverterSmallerThanTheStage)
{
    TkvnTavelomaticSettings task = NewTask(OutputDir() + kBaseMovie, "e2e-swf-panel.mp4");
    task.WMode = "window";
    converter_->SetBounds(0, 0, 160, 90);
    RECT player{};
    converter_->OnConvertingBegin = [&player](TObject*, TkvnTavelomaticTaskItem*, PMclUserData context, int) {
        player = {context->Capture->Left(), context->Capture->Top(), context->Capture->Width(),
                  context->Capture->Height()};
    };
    ExpectConverted(task);
    EXPECT_EQ(player.left, 0);
    EXPECT_EQ(player.top, 0);
    EXPECT_EQ(player.right, 160) << "the player's width";
    EXPECT_EQ(player.bottom, 90) << "the player's height";
}

// A header that counts no frames, as ffmpeg writes it for MJPEG movies:
// the count is not known, and the run goes to the movie's own end. A movie
// that stops itself short of its last frame ends after its frames' time, as
// a counted one does (its 50 frames: 2 s).
TEST_F(MovieSourceConversion, AHeaderThatCountsNoFrames)
{
    TkvnTavelomaticSettings task = NewTask(PatchedCopy("swf-count0.swf", 6, true), "e2e-swf-count0.mp4");
    EXPECT_EQ(task.FileInfo.FrameCount, kUnknownFrameCount);
    ExpectConverted(task);

    tvmtest::SwfTags tags;
    tags.Background(0x3366CC);
    for (int frame = 0; frame < 50; ++frame) {
        if (frame == 10) tags.DoAction(tvmtest::SwfActions().Op(0x07).End().Take());  // stop
        tags.ShowFrame();
    }
    const std::string stopping = tvmtest::WriteMovie("swf-count0-stops.swf", 160, 120, 25, 0, tags);
    task = NewTask(stopping, "e2e-swf-count0-stops.mp4");
    EXPECT_EQ(task.FileInfo.FrameCount, kUnknownFrameCount);
    // A run that would never end is stopped well past the movie's length.
    converter_->OnConvertingProgress = [](TObject*, TkvnTavelomaticTaskItem*, PMclUserData context, int) {
        if (context->SecondsSaved > 6) TkvnTavelomatic::Stop();
    };
    ExpectConverted(task);
}

// A header that gives no frame rate: the movie plays at the capture's own
// rate, one of its frames for each frame written, its first included, by
// every back end: FFmpeg, the media library's four, the GIF's (whose format
// has a rate of its own, here the movie's "original" chosen instead) and
// the image sequence's. Each of its twelve frames covers the stage in a
// colour of its own, red first and maroon last (CMakeLists.txt).
TEST_F(MovieSourceConversion, AHeaderThatGivesNoFrameRate)
{
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                0xFFFFFF, 0x808080, 0xFF8000, 0x8000FF, 0x008080, 0x800000};
    constexpr int frames = std::size(colours);
    tvmtest::SwfTags tags;
    tags.Background(0x000000);
    for (int frame = 0; frame < frames; ++frame) {
        const auto id = static_cast<uint16_t>(frame + 1);
        tags.Tag(32, tvmtest::RectangleShape(id, tvmtest::SwfRect{0, 0, 160 * 20, 120 * 20},
                                             tvmtest::SolidFill(0xFF000000 | colours[frame])))
            .Tag(26, tvmtest::PlaceObject2(tvmtest::SwfPlace{.depth = id, .id = id}))
            .ShowFrame();
    }
    const std::string movie = tvmtest::WriteMovie("swf-rate0.swf", 160, 120, 0, frames, tags);
    const struct {
        const char* target;
        int format, videoCodec;
    } rows[] = {{"e2e-swf-rate0.mp4", 3, 0},     {"e2e-swf-rate0.avi", 0, 0}, {"e2e-swf-rate0-mcl.mp4", 3, 3},
                {"e2e-swf-rate0.wmv", 4, 1},     {"e2e-swf-rate0.ogv", 5, 1}, {"e2e-swf-rate0.gif", 10, 0},
                {"e2e-swf-rate0-seq.img", 11, 6}};
    const std::string pictures = OutputDir() + "e2e-swf-rate0-seq_";
    for (int number = 1; number <= frames + 1; ++number)
        DeleteFileA((pictures + FormatSequenceNumber(number, 6) + ".png").c_str());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        TkvnTavelomaticSettings task = NewTask(movie, row.target, row.format, row.videoCodec);
        EXPECT_EQ(task.FileInfo.FPS, 0);
        EXPECT_EQ(task.FileInfo.FrameCount, frames);
        task.VideoSettings.FPS = task.FileInfo.FPS;
        ExpectConverted(task);
    }
    EXPECT_TRUE(FileExists(pictures + "000012.png"));
    EXPECT_FALSE(FileExists(pictures + "000013.png"));
}

// Each embedded video codec at widths that are and are not a multiple of 16.
TEST_F(MovieSourceConversion, EmbeddedVideoAtEachWidth)
{
    for (const char* codec : {"mjpeg", "flv1"})
        for (int width : {200, 248, 320, 336}) {
            const std::string name = std::string("swf-") + codec + "-" + std::to_string(width);
            TkvnTavelomaticSettings task = NewTask(OutputDir() + name + ".swf", "e2e-" + name + ".mp4");
            EXPECT_EQ(task.FileInfo.Width, width);
            ExpectConverted(task);
        }
}
