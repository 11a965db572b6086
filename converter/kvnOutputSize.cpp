#include "kvnOutputSize.h"

namespace {

bool WritesStageSize(TkvnTargetFileFormat format)
{
    return format == 10 || format == 11;
}

bool IsFramesOwnSize(int width, int height)
{
    return width == 0 && height == 0;
}

}

int OutputSideMax(TkvnTargetFileFormat format)
{
    return format == 1 || format == 2 ? 4092 : 8188;
}

bool OutputSizeWritable(TkvnTargetFileFormat format, int width, int height)
{
    if (WritesStageSize(format) || IsFramesOwnSize(width, height)) return true;
    const int most = OutputSideMax(format);
    return width >= kOutputSideMin && width <= most && height >= kOutputSideMin && height <= most;
}

std::string OutputSizeRefusal(TkvnTargetFileFormat format, int width, int height)
{
    return "The output size " + std::to_string(width) + "x" + std::to_string(height) +
           " cannot be written: each side must lie between " + std::to_string(kOutputSideMin) + " and " +
           std::to_string(OutputSideMax(format)) + ", or both be 0 for the size of the frames grabbed.";
}

TkvnFrameSize CapturedFrameSize(const TkvnVideoSettings& video)
{
    if (video.IsFrameCropped) return {video.CropWidth, video.CropHeight};
    return {video.StageWidth, video.StageHeight};
}

TkvnFrameSize OutputFrameSize(const TkvnVideoSettings& video)
{
    if (IsFramesOwnSize(video.Width, video.Height)) return CapturedFrameSize(video);
    return {video.Width, video.Height};
}
