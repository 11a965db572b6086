// The GIF, image-sequence and media-library back ends over a stand-in for the
// capture: the frames they write, with which delays, what a stop leaves,
// and that a file that cannot be written ends the run as a failure.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "Canvas.h"
#include "Exceptions.h"
#include "MclBackEnd.h"
#include "TestSupport.h"
#include "kvnGifBackEnd.h"
#include "kvnImageSequenceBackEnd.h"
#include "kvnImageSequenceWriter.h"
#include "kvnWriterLoop.h"

namespace {

constexpr int Width = 40, Height = 30;

// Each step queues one frame of its own grey (or the frames Burst gives it)
// and answers a clock above 0; after Steps steps the run stops.
class TFakeFeed : public TkvnLoopFeed {
public:
    explicit TFakeFeed(int steps) : steps_(steps) {}

    double Step() override
    {
        ++calls;
        if (calls == throwAt) throw Exception("The capture broke");
        paused = calls <= pausedCalls || GetTickCount64() < pausedUntil;
        if (paused) return 0;
        if (calls <= pausedCalls + heldCalls) return -1;  // saving paused: nothing kept
        if (!running || frames_.Count() > 0) return 0;
        int count = taken_ + 1 == burstAt ? burst : 1;
        for (int i = 0; i < count; ++i) {
            auto* frame = new TBitmap;
            frame->SetPixelFormat(pf24bit);
            // Wider than the media library takes a picture.
            if (queued + 1 == unreadableAt)
                frame->SetSize(70000, 1);
            else
                frame->SetSize(Width, Height);
            int grey = (queued * 8) % 256;
            frame->Canvas().Brush().SetColor(RGB(grey, grey, grey));
            frame->Canvas().FillRect(TRect{0, 0, Width, Height});
            frames_.Add(frame, false);
            ++queued;
        }
        if (++taken_ >= steps_) running = false;
        return 1;
    }
    bool Running() const override { return running; }
    bool Paused() const override { return paused; }
    TkvnFramesList& Frames() override { return frames_; }
    int Command() const override { return 6; }
    void Progress(int state) override { states.push_back(state); }
    bool FitToAspect(TBitmap&, std::string& error) override { return Fit(error); }
    bool FitToAspect(MclImage, std::string& error) override { return Fit(error); }

    bool running = true, paused = false;
    int pausedCalls = 0, heldCalls = 0;
    ULONGLONG pausedUntil = 0;
    int throwAt = 0;
    int burstAt = 0, burst = 1;
    // The frame (counted from 1) that the media library cannot take.
    int unreadableAt = 0;
    // The frame (counted from 1) that cannot be fitted to the display aspect.
    int unfittableAt = 0;
    int calls = 0, queued = 0;
    std::vector<int> states;

private:
    bool Fit(std::string& error)
    {
        if (++fitted_ != unfittableAt) return true;
        error = "A 40x30 frame could not be fitted to its display aspect";
        return false;
    }

    TkvnFramesList frames_;
    int steps_;
    int taken_ = 0;
    int fitted_ = 0;
};

TkvnTavelomaticSettings Task(const std::string& file, float fps)
{
    TkvnTavelomaticSettings task;
    task.TargetFilePath = tvmtest::OutputDir();
    task.TargetFileName = file;
    task.CaptureMode = cmSafe;
    task.FileInfo.Width = Width;
    task.FileInfo.Height = Height;
    TkvnVideoSettings& video = task.VideoSettings;
    video.IsVideoIncluded = true;
    video.StageWidth = Width;
    video.StageHeight = Height;
    video.Width = Width;
    video.Height = Height;
    video.FPS = fps;
    video.CodecID = 6;  // .png
    video.Quality = 90;
    return task;
}

// Runs the image-sequence back end over Feed; answers the files written.
int WriteImages(TFakeFeed& feed, const std::string& target, float fps)
{
    TkvnTavelomaticSettings task = Task(target, fps);
    TkvnImageSequenceBackEnd images(task);
    EXPECT_TRUE(images.Open());
    EXPECT_TRUE(images.Run(feed)) << images.ErrorText();
    EXPECT_EQ(images.LastState(), 0);
    return images.Written();
}

}

// Every frame captured is written, each as long as the frame rate says, in
// whole hundredths with the rest carried.
TEST(WriterBackEnds, GifWritesEveryFrameWithItsDelay)
{
    TFakeFeed feed(6);
    TkvnTavelomaticSettings task = Task("writer-loop.gif", 12);
    {
        TkvnGifBackEnd gif(task);
        ASSERT_TRUE(gif.Open()) << gif.ErrorText();
        EXPECT_TRUE(gif.Run(feed)) << gif.ErrorText();
    }
    TGIFImage image;
    TFileStream file(tvmtest::OutputDir() + "writer-loop.gif", fmOpenRead);
    image.LoadFromStream(file);
    ASSERT_EQ(image.FrameCount(), 6);
    const int delays[] = {80, 80, 90, 80, 80, 90};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(image.GetFrame(i).DelayTime(), delays[i]) << i;
        // Captured frame i carries grey 8i.
        EXPECT_EQ(image.GetFrame(i).Bitmap()->Canvas().Pixels(1, 1), TColor(RGB(8 * i, 8 * i, 8 * i))) << i;
    }
}

// Paused calls and calls that kept nothing write nothing and say so; each
// frame handled reports the loop's command code.
TEST(WriterBackEnds, PausedAndHeldCallsWriteNothing)
{
    TFakeFeed feed(2);
    feed.pausedCalls = 2;
    feed.heldCalls = 3;
    EXPECT_EQ(WriteImages(feed, "writer-paused.img", 1000), 2);
    EXPECT_EQ(feed.states, (std::vector<int>{-2, -2, -3, -3, -3, 6, 6}));
}

// The step that stops the run queued five frames: they were captured before
// the stop, and all of them are written, one file per frame.
TEST(WriterBackEnds, AStopWritesTheFramesQueuedBeforeIt)
{
    TFakeFeed feed(3);
    feed.burstAt = 3;
    feed.burst = 5;
    EXPECT_EQ(WriteImages(feed, "writer-stop.img", 12), 7);
    EXPECT_EQ(feed.Frames().Count(), 0);
    EXPECT_NE(GetFileAttributesA((tvmtest::OutputDir() + "writer-stop_000007.png").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A target that cannot be written ends the run at the first frame, as a
// failure with its own state, for both back ends.
TEST(WriterBackEnds, AnUnwritableTargetFailsTheRun)
{
    TkvnTavelomaticSettings task = Task("", 12);
    task.TargetFilePath = tvmtest::OutputDir() + "no-such-folder\\";
    task.TargetFileName = "clip.img";
    TFakeFeed feed(29);
    TkvnImageSequenceBackEnd images(task);
    ASSERT_TRUE(images.Open());
    EXPECT_FALSE(images.Run(feed));
    EXPECT_EQ(images.LastState(), kStateTargetNotWritten);
    EXPECT_EQ(feed.calls, 1);
    EXPECT_NE(images.ErrorText().find("clip_000001.png"), std::string::npos);

    task.TargetFileName = "clip.gif";
    TkvnGifBackEnd gif(task);
    EXPECT_FALSE(gif.Open());
    EXPECT_EQ(gif.LastState(), kStateTargetNotWritten);
    EXPECT_FALSE(gif.ErrorText().empty());
}

// A paused run waits for the window's messages between its turns instead of
// asking again at once: a fraction of a second paused takes a few turns,
// not a whole core.
TEST(WriterBackEnds, APausedLoopWaitsBetweenItsTurns)
{
    TFakeFeed feed(2);
    feed.pausedUntil = GetTickCount64() + 300;
    EXPECT_EQ(WriteImages(feed, "writer-waiting.img", 1000), 2);
    EXPECT_LT(feed.calls, 200);
}

// A frame the media library cannot take, or cannot fit to the display
// aspect, fails the run there, with a target not written, in every back end
// whose frames pass through the library: the picture of the frame before,
// or a frame of the wrong shape, is never written in its place.
TEST(WriterBackEnds, AFrameTheMediaLibraryCannotTakeFailsTheRun)
{
    const struct {
        const char* Name;
        int TFakeFeed::*At;
        std::string Why;
    } faults[] = {
        {"not taken", &TFakeFeed::unreadableAt, "70000x1 frame"},
        {"not fitted", &TFakeFeed::unfittableAt, "fitted to its display aspect"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.Name);
        {
            TFakeFeed feed(6);
            feed.*fault.At = 3;
            TkvnTavelomaticSettings task = Task("writer-unreadable.img", 1000);
            TkvnImageSequenceBackEnd images(task);
            ASSERT_TRUE(images.Open());
            EXPECT_FALSE(images.Run(feed));
            EXPECT_EQ(images.LastState(), kStateTargetNotWritten);
            EXPECT_NE(images.ErrorText().find(fault.Why), std::string::npos) << images.ErrorText();
            EXPECT_EQ(images.Written(), 2);
            EXPECT_EQ(feed.calls, 3);
        }
        {
            // A transparent stage's frames are flattened for the GIF through the library.
            TFakeFeed feed(6);
            feed.*fault.At = 3;
            TkvnTavelomaticSettings task = Task("writer-unreadable.gif", 1000);
            task.IsTransparent = true;
            TkvnGifBackEnd gif(task);
            ASSERT_TRUE(gif.Open()) << gif.ErrorText();
            EXPECT_FALSE(gif.Run(feed));
            EXPECT_EQ(gif.LastState(), kStateTargetNotWritten);
            EXPECT_NE(gif.ErrorText().find(fault.Why), std::string::npos) << gif.ErrorText();
            EXPECT_EQ(feed.calls, 3);
        }
        {
            TFakeFeed feed(30);
            feed.*fault.At = 3;
            TkvnTavelomaticSettings task = Task("writer-unreadable.avi", 25);
            task.TargetFileFormat = 0;
            TkvnMclBackEnd backEnd(task, feed, [] { return TMclAudioSourceState{}; });
            backEnd.Run([] {});
            EXPECT_EQ(backEnd.LastState(), kStateTargetNotWritten);
            EXPECT_NE(backEnd.ErrorText().find(fault.Why), std::string::npos) << backEnd.ErrorText();
            EXPECT_EQ(feed.calls, 3) << "the picture source is asked no more";
        }
    }
}

// A run that kept no frame writes no GIF: it ends as a failure of its own,
// with its file closed for the run to remove.
TEST(WriterBackEnds, AGifRunWithoutFramesFails)
{
    TFakeFeed feed(1);
    feed.running = false;
    TkvnTavelomaticSettings task = Task("writer-empty.gif", 12);
    TkvnGifBackEnd gif(task);
    ASSERT_TRUE(gif.Open()) << gif.ErrorText();
    EXPECT_FALSE(gif.Run(feed));
    EXPECT_EQ(gif.LastState(), kStateNothingCaptured);
    EXPECT_FALSE(gif.ErrorText().empty());
    EXPECT_TRUE(DeleteFileA((tvmtest::OutputDir() + "writer-empty.gif").c_str()));
}

// The numbered files an earlier, longer run left go before this run writes
// its own; other files beside them stay, a photo named by its date and one
// past a gap in the numbers among them.
TEST(WriterBackEnds, AnImageSequenceReplacesAnEarlierRunsFiles)
{
    const std::string stem = tvmtest::OutputDir() + "writer-earlier";
    for (int number = 1; number <= 5; ++number)
        tvmtest::WriteFile(stem + "_" + FormatSequenceNumber(number, 6) + ".png", {1});
    const std::string others[] = {stem + "_000001.jpg", stem + "_extra.png", stem + "_00001.png",
                                  stem + "_20240315.png", stem + "_000007.png"};
    for (const std::string& other : others) tvmtest::WriteFile(other, {1});
    TFakeFeed feed(2);
    EXPECT_EQ(WriteImages(feed, "writer-earlier.img", 1000), 2);
    auto exists = [](const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; };
    EXPECT_GT(tvmtest::ReadFile(stem + "_000002.png").size(), 1u) << "this run's picture";
    for (int number = 3; number <= 5; ++number) EXPECT_FALSE(exists(stem + "_" + FormatSequenceNumber(number, 6) + ".png"));
    for (const std::string& other : others) EXPECT_TRUE(exists(other)) << other;
}

// A task without a rate of its own (the movie's header gave none) is
// grabbed at the capture's rate, and every frame grabbed is written.
TEST(WriterBackEnds, FrameRateAtOrBelowZeroWritesEveryFrame)
{
    for (float fps : {0.0f, -12.0f}) {
        SCOPED_TRACE(fps);
        TFakeFeed gifFeed(6);
        TkvnTavelomaticSettings task = Task("writer-rate.gif", fps);
        TkvnGifBackEnd gif(task);
        ASSERT_TRUE(gif.Open()) << gif.ErrorText();
        EXPECT_TRUE(gif.Run(gifFeed)) << gif.ErrorText();
        EXPECT_EQ(gifFeed.queued, 6);
        TFakeFeed imageFeed(6);
        EXPECT_EQ(WriteImages(imageFeed, "writer-rate.img", fps), 6);
    }
}

// The media library takes every frame queued, those still queued at the stop
// included, each as one frame of the file at the task's rate, and the
// picture source finishes once the queue is empty.
TEST(WriterBackEnds, MediaLibraryDrainsTheFramesQueuedAtTheStop)
{
    TFakeFeed feed(22);
    feed.burstAt = 22;
    feed.burst = 4;
    TkvnTavelomaticSettings task = Task("writer-mcl.avi", 25);
    task.TargetFileFormat = 0;
    TkvnMclBackEnd backEnd(task, feed, [] { return TMclAudioSourceState{}; });
    int started = 0;
    EXPECT_EQ(backEnd.Run([&] { ++started; }), MCL_OK);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(feed.queued, 25);
    EXPECT_EQ(feed.Frames().Count(), 0);
    ASSERT_FALSE(feed.states.empty());
    EXPECT_EQ(feed.states.back(), -1);
    EXPECT_EQ(std::count(feed.states.begin(), feed.states.end(), 2), 4);
}

// An exception inside a source callback never unwinds through the media
// library: both sources end, and the exception itself reaches the caller
// once the library has returned.
TEST(WriterBackEnds, MediaLibraryCallbacksRaiseAfterTheLibraryReturns)
{
    TFakeFeed feed(50);
    feed.throwAt = 3;
    TkvnTavelomaticSettings task = Task("writer-mcl-broken.avi", 25);
    task.TargetFileFormat = 0;
    TkvnMclBackEnd backEnd(task, feed, [] { return TMclAudioSourceState{}; });
    try {
        backEnd.Run([] {});
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The capture broke");
    }
    EXPECT_EQ(feed.calls, 3) << "no source asked again";
}
