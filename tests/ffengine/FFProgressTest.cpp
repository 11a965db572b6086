// The progress report: its line, the figures handed to the progress event,
// and the statistics at the end of a run.
#include "FFProgress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TReportCase {
    const char* Name;
    TReportInput Input;
    bool Last;
    const char* Line;
    int FrameNumber, FPS;
    float Quality;
};

TReportInput Video(int64_t frames, double elapsed, double quality, int64_t time)
{
    TReportInput input;
    input.HasVideo = true;
    input.FrameNumber = frames;
    input.ElapsedSeconds = elapsed;
    input.Quality = quality;
    input.Time = time;
    input.Size = 102400;
    return input;
}

TReportInput AudioOnly()
{
    TReportInput input;
    input.Time = 2000000;
    input.Size = 51200;
    return input;
}

TReportInput TwoVideoStreams()
{
    TReportInput input = Video(10, 0.5, 3, 1000000);
    input.OtherQualities = {7.5};
    return input;
}

TReportInput Duplicates()
{
    TReportInput input = Video(10, 0.5, 2, 1000000);
    input.Duplicated = 3;
    return input;
}

const TReportCase Cases[] = {
    // 50 frames in 2 s: 25 a second; within the first second no rate yet.
    {"rate", Video(50, 2.0, 4, 2000000), false,
     "frame=   50 fps= 25 q=4.0 size=     100kB time=00:00:02.00 bitrate= 409.6kbits/s", 50, 25, 4},
    {"first second", Video(20, 0.9, 4, 800000), false,
     "frame=   20 fps=  0 q=4.0 size=     100kB time=00:00:00.80 bitrate=1024.0kbits/s", 20, 0, 4},
    // Hours, minutes, seconds and hundredths; the last report is marked.
    {"long", Video(93137, 3725.5, 2, 3725500000), true,
     "frame=93137 fps= 25 q=2.0 Lsize=     100kB time=01:02:05.50 bitrate=   0.2kbits/s", 93137, 25, 2},
    // Sound alone: no picture figures.
    {"audio only", AudioOnly(), false, "size=      50kB time=00:00:02.00 bitrate= 204.8kbits/s", -1, -1, -1},
    // A further video stream's quantiser follows the first stream's figures.
    {"two video streams", TwoVideoStreams(), false,
     "frame=   10 fps=  0 q=3.0 q=7.5 size=     100kB time=00:00:01.00 bitrate= 819.2kbits/s", 10, 0, 3},
    {"duplicates", Duplicates(), false,
     "frame=   10 fps=  0 q=2.0 size=     100kB time=00:00:01.00 bitrate= 819.2kbits/s dup=3 drop=0", 10, 0, 2},
};

}

TEST(ProgressReport, LineAndFiguresFollowTheStreams)
{
    for (const TReportCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TEngineProgressInfo info;
        EXPECT_EQ(BuildReport(c.Input, c.Last, info), c.Line);
        EXPECT_EQ(info.FrameNumber, c.FrameNumber);
        EXPECT_EQ(info.FPS, c.FPS);
        EXPECT_FLOAT_EQ(info.Quality, c.Quality);
        EXPECT_EQ(info.CurrentSize, c.Input.Size);
        EXPECT_EQ(info.CurrentDuration, c.Input.Time);
    }
}

TEST(ProgressReport, StatisticsOfARunThatEncodedNothing)
{
    EXPECT_EQ(BuildStatistics(0, 0, 0, 4096),
              "video:0kB audio:0kB global headers:0kB muxing overhead 0.00%");
    EXPECT_EQ(BuildStatistics(2048, 1024, 0, 4096),
              "video:2kB audio:1kB global headers:0kB muxing overhead 33.33%");
}
