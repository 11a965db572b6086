/*
 * Formats the text of the progress report, the end-of-run size statistics and the video statistics
 * line for each picture. BuildReport also fills the progress info from the same numbers. It adds
 * to a quantiser histogram kept for the whole process, so its QP column counts every report built
 * so far, across engines.
 */
#include "FFProgress.h"

#include "SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// snprintf cuts each piece off at 255 characters.
template <typename... Args>
void Append(std::string& text, const char* format, Args... args)
{
    char piece[256];
    std::snprintf(piece, sizeof(piece), format, args...);
    text += piece;
}

// The quantisers reported so far, shared by every engine of the process.
int QpHistogram[52];

}

double Psnr(double x)
{
    return -10.0 * std::log10(x);
}

std::string BuildReport(const TReportInput& input, bool last, TEngineProgressInfo& info)
{
    std::string text;
    if (input.HasVideo) {
        info.FrameNumber = static_cast<int>(input.FrameNumber);
        // The rate is given only after more than one second, rounded: 250 frames in 10 s give 25.
        info.FPS = input.ElapsedSeconds > 1 ? static_cast<int>(input.FrameNumber / input.ElapsedSeconds + 0.5) : 0;
        info.Quality = static_cast<float>(input.Quality);
        Append(text, "frame=%5d fps=%3d q=%3.1f ", info.FrameNumber, info.FPS, input.Quality);
        if (last) text += "L";
        if (input.QpHistogram) {
            // The rounded quality is counted in bins 0 to 51. Only the first 32 bins are shown,
            // each as the hex digit of log2(count+1) rounded: a count of 3 shows 2, and an empty
            // bin shows 0.
            long qp = std::lround(input.Quality);
            if (qp >= 0 && qp < 52) ++QpHistogram[qp];
            for (int j = 0; j < 32; ++j) Append(text, "%X", int(std::lround(std::log2(QpHistogram[j] + 1.0))));
        }
        if (input.Psnr && input.Width > 0 && input.Height > 0) {
            double errorSum = 0, scaleSum = 0;
            text += "PSNR=";
            for (int plane = 0; plane < 3; ++plane) {
                double error = double(input.Errors[plane]);
                double scale = double(input.Width) * input.Height * 255.0 * 255.0;
                // The scale is the largest possible squared-error sum of a plane. The last report
                // multiplies it by the frame count, and each chroma plane gets a quarter of it.
                if (last) scale *= double(input.FrameNumber);
                if (plane) scale /= 4;
                errorSum += error;
                scaleSum += scale;
                // Psnr of an error-to-scale ratio of 0.001 gives 30.
                Append(text, "%c:%2.2f ", "YUV"[plane], Psnr(error / scale));
            }
            Append(text, "*:%2.2f ", Psnr(errorSum / scaleSum));
        }
    }
    for (double quality : input.OtherQualities) Append(text, "q=%2.1f ", quality);
    // 3723450000 microseconds give 3723 s and 450000 us, shown as 01:02:03.45.
    int64_t secs = input.Time / 1000000, us = input.Time % 1000000;
    // Bits over milliseconds: kilobits per second, a fraction.
    double bitRate = input.Time ? input.Size * 8.0 / (input.Time / 1000.0) : 0;
    // For example, 1000000 bytes over 8 s give 8000000 bits over 8000 ms, which is 1000 kbit/s. A
    // zero time gives 0.
    info.BitRate = static_cast<float>(bitRate);
    info.CurrentSize = input.Size;
    info.CurrentDuration = input.Time;
    Append(text, "size=%8.0fkB time=%02d:%02d:%02d.%02d bitrate=%6.1fkbits/s", input.Size / 1024.0, int(secs / 3600),
           int(secs / 60 % 60), int(secs % 60), int(100 * us / 1000000), bitRate);
    if (input.Duplicated || input.Dropped) Append(text, " dup=%d drop=%d", input.Duplicated, input.Dropped);
    return text;
}

std::string BuildStatistics(int64_t video, int64_t audio, int64_t extra, int64_t size)
{
    int64_t raw = video + audio + extra;
    // The overhead is the file size beyond the streams' bytes, as a percentage of them: 1000 raw
    // bytes and 1050 written give 5. No raw bytes give 0.
    double overhead = raw ? (size - raw) * 100.0 / raw : 0;
    return Format("video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%", video / 1024.0,
                  audio / 1024.0, extra / 1024.0, overhead);
}

std::string VideoStatsLine(const TVideoStatsInput& input)
{
    std::string text;
    Append(text, "frame= %5d q= %2.1f ", input.FrameNumber, input.Quality);
    if (input.Psnr)
        Append(text, "PSNR= %6.2f ", Psnr(double(input.Error) / (double(input.Width) * input.Height * 255.0 * 255.0)));
    Append(text, "f_size= %6d ", input.FrameSize);
    // The floor of 0.01 s keeps the average below from dividing by zero.
    double seconds = std::max(input.Seconds, 0.01);
    // This picture's bits are spread over TimeBase: 5000 bytes and a TimeBase of 0.04 give 40000 /
    // 0.04 / 1000, which is 1000 kbit/s. A non-positive TimeBase gives 0.
    double bitRate = input.TimeBase > 0 ? input.FrameSize * 8 / input.TimeBase / 1000.0 : 0;
    double average = input.TotalBytes * 8.0 / seconds / 1000.0;
    Append(text, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ", input.TotalBytes / 1024.0,
           seconds, bitRate, average);
    Append(text, "type= %c\n", input.PictureType);
    return text;
}
