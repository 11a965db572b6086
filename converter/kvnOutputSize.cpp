/*
 * Works out the frame sizes a conversion grabs and writes, and checks a task's sizes before it
 * runs. FitCropToStage clamps the crop rectangle into the stage, CapturedFrameSize reads the
 * grabbed size from a fitted copy, and OutputFrameSize swaps an output size of 0 by 0 for that
 * grabbed size. FrameSizeRefusal then checks the stage first, and after that either the grabbed
 * size or the task's own output size, against the largest side OutputSideMax allows for the
 * format. Each refusal names the field to mend and its range, and carries a reason for the log.
 */
#include "kvnOutputSize.h"

namespace {

// Formats 10 and 11 are written at the grabbed size whatever output size the task gives.
bool WritesGrabbedSize(TkvnTargetFileFormat format)
{
    return format == 10 || format == 11;
}

bool IsFramesOwnSize(int width, int height)
{
    return width == 0 && height == 0;
}

// On a stage of 640: start 700 becomes 0 and a length of 0 becomes 640, while start 100 with
// length 600 keeps its start and gets length 540. The span always ends up with at least one pixel,
// provided the stage has one.
void FitSpan(int32_t& start, int32_t& length, int32_t stage)
{
    if (start < 0 || start >= stage) start = 0;
    if (length <= 0 || length > stage - start) length = stage - start;
}

std::string SizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string RangeText(int min, int max)
{
    return "each side must lie between " + std::to_string(min) + " and " + std::to_string(max);
}

// Field with Range when Width or Height lies outside it, the width first;
// sfNone when both lie in it.
TkvnSizeRefusal SideOutside(int width, int height, int min, int max, TkvnSizeField widthField,
                            TkvnSizeField heightField)
{
    auto outside = [&](int side) { return side < min || side > max; };
    if (outside(width)) return {widthField, min, max, {}};
    if (outside(height)) return {heightField, min, max, {}};
    return {};
}

}

int OutputSideMax(TkvnTargetFileFormat format)
{
    // The grabbed size is at most the stage, which has already been held to kStageSideMax.
    if (WritesGrabbedSize(format)) return kStageSideMax;
    return format == 1 || format == 2 ? 4092 : 8188;
}

void FitCropToStage(TkvnVideoSettings& video)
{
    FitSpan(video.CropLeft, video.CropWidth, video.StageWidth);
    FitSpan(video.CropTop, video.CropHeight, video.StageHeight);
}

TkvnFrameSize CapturedFrameSize(const TkvnVideoSettings& video)
{
    if (!video.IsFrameCropped) return {video.StageWidth, video.StageHeight};
    // Fits a copy, so the caller's crop fields stay as they were.
    TkvnVideoSettings fitted = video;
    FitCropToStage(fitted);
    return {fitted.CropWidth, fitted.CropHeight};
}

TkvnFrameSize OutputFrameSize(const TkvnVideoSettings& video)
{
    if (IsFramesOwnSize(video.Width, video.Height)) return CapturedFrameSize(video);
    return {video.Width, video.Height};
}

TkvnSizeRefusal FrameSizeRefusal(const TkvnTavelomaticSettings& settings)
{
    const TkvnVideoSettings& video = settings.VideoSettings;
    TkvnSizeRefusal refused = SideOutside(video.StageWidth, video.StageHeight, kStageSideMin, kStageSideMax,
                                          sfStageWidth, sfStageHeight);
    if (refused.Field != sfNone) {
        refused.Reason = "The stage size " + SizeText(video.StageWidth, video.StageHeight) +
                         " cannot be drawn: " + RangeText(kStageSideMin, kStageSideMax) + ".";
        return refused;
    }
    const TkvnTargetFileFormat format = settings.TargetFileFormat;
    const int most = OutputSideMax(format);
    // A stage of 5000 by 4000, uncropped, with an output of 0 by 0 and format 1 grabs 5000 by
    // 4000. That is above 4092 a side, so it is refused in sfStageWidth.
    if (WritesGrabbedSize(format) || IsFramesOwnSize(video.Width, video.Height)) {
        // The crop lies inside the stage: a grabbed side too large is the
        // stage's too, which is where it is mended.
        const TkvnFrameSize grabbed = CapturedFrameSize(video);
        refused = SideOutside(grabbed.Width, grabbed.Height, kOutputSideMin, most, sfStageWidth, sfStageHeight);
        if (refused.Field != sfNone)
            refused.Reason = "The frames grabbed, " + SizeText(grabbed.Width, grabbed.Height) +
                             ", cannot be written at their own size: " + RangeText(kOutputSideMin, most) + ".";
        return refused;
    }
    refused = SideOutside(video.Width, video.Height, kOutputSideMin, most, sfOutputWidth, sfOutputHeight);
    if (refused.Field != sfNone)
        refused.Reason = "The output size " + SizeText(video.Width, video.Height) + " cannot be written: " +
                         RangeText(kOutputSideMin, most) + ", or both be 0 for the size of the frames grabbed.";
    return refused;
}
