#include "FFSourceInfo.h"

#include <algorithm>
#include <cstdint>

#include "FFDecode.h"
#include "SysUtils.h"
#include "kvnTavelomaticTask.h"
#include "kvnTools.h"

namespace {

// The program's own FFmpeg libraries first, then any beside it, then the system's.
bool LoadDecoderLibraries(TFFDecoder& decoder)
{
    const std::string programFolder = ExtractFilePath(ParamStr(0));
    for (const std::string& folder : {programFolder + "libav", programFolder, GetSystemFolder()})
        if (decoder.LoadLibraries(AnsiToWide(folder))) return true;
    return false;
}

}

bool ReadVideoFileInfo(const std::string& fileName, TkvnFlashFileInfo& info)
{
    try {
        TFFDecoder decoder(nullptr);
        if (!LoadDecoderLibraries(decoder) || !decoder.LoadFile(AnsiToWide(fileName))) return false;
        // The first video stream, wherever the muxer put it: FLVs often
        // carry their sound as stream 0. Without one the facts stay at -1.
        const TVideoStreamInfo stream = decoder.GetVideoStreamInfo();
        if (stream.Width < 0) return false;
        info.FileName = fileName;
        info.FileVars.clear();
        info.FileFormat = fmtFLV;
        info.FileSize = static_cast<int32_t>(std::clamp<int64_t>(decoder.FileSize(), 0, INT32_MAX));
        info.Version = stream.CodecName.compare(0, 4, "h264") == 0 ? 2 : 1;
        info.Width = stream.Width;
        info.Height = stream.Height;
        SetVideoTiming(info, stream.Duration != kUnknownDuration ? stream.DurationUs : kUnknownDuration,
                       decoder.FormatContext()->duration, stream.FrameRateNum, stream.FrameRateDen);
        return true;
    } catch (...) {
        return false;
    }
}
