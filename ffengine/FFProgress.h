#pragma once
// The engine's one-line progress report, its end-of-run statistics and the
// lines of the video statistics file.
#include <cstdint>
#include <string>
#include <vector>

struct TEngineProgressInfo {
    int FileIndex = 0;  // -1 for the last report
    int FrameNumber = -1;  // -1 without a video stream
    int FPS = -1;
    float Quality = -1.0f;
    float BitRate = 0;  // kbit/s
    int64_t CurrentSize = 0;  // bytes
    int64_t CurrentDuration = 0;  // microseconds
    int64_t TotalDuration = -1;  // microseconds; -1 unknown
};

// What one report is made of, gathered by the engine.
struct TReportInput {
    bool HasVideo = false;
    int64_t FrameNumber = 0;
    double Quality = -1;
    // The quantisers of the further video streams, shown after the first one's figures.
    std::vector<double> OtherQualities;
    double ElapsedSeconds = 0;  // since the run started
    int64_t Size = 0;
    int64_t Time = 0;  // microseconds written, the least over the streams
    int Duplicated = 0, Dropped = 0;
    // Counts the quantiser in the process-wide histogram and shows it.
    bool QpHistogram = false;
    // With the encoder's PSNR: its error sums of Y, U and V (of the last
    // picture, or of all for the last report) and the picture's size.
    bool Psnr = false;
    uint64_t Errors[3] = {};
    int Width = 0, Height = 0;
};

// -10 log10(x).
double Psnr(double x);
// Fills Info from Input and answers the report line
// "frame=%5d fps=%3d q=%3.1f size=%8.0fkB time=%02d:%02d:%02d.%02d bitrate=%6.1fkbits/s".
std::string BuildReport(const TReportInput& input, bool last, TEngineProgressInfo& info);
// "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%"; the
// overhead is 0 when nothing was encoded.
std::string BuildStatistics(int64_t video, int64_t audio, int64_t extra, int64_t size);

// One encoded picture, for the video statistics file.
struct TVideoStatsInput {
    int FrameNumber = 0;
    double Quality = 0;
    bool Psnr = false;
    uint64_t Error = 0;  // of plane Y
    int Width = 0, Height = 0;
    int FrameSize = 0;
    double TimeBase = 0;  // seconds of one encoder tick
    double Seconds = 0;  // where the stream is
    int64_t TotalBytes = 0;  // of the stream so far
    char PictureType = '?';
};

// "frame= %5d q= %2.1f [PSNR= %6.2f ]f_size= %6d s_size= %8.0fkB time= %0.3f
// br= %7.1fkbits/s avg_br= %7.1fkbits/s type= %c\n".
std::string VideoStatsLine(const TVideoStatsInput& input);
