#pragma once
// The frame sizes a conversion writes. An output size of 0 by 0 is the
// frames' own, as they are grabbed: the crop's when the task crops, else the
// stage's (a preset's "stagesize"). Any other size is written as it is, each
// side rounded up to a multiple of 4 where an encoder takes even sides only,
// and must lie within what the target's encoders write. Animated GIFs and
// image sequences are written at the stage's size, whatever the task's is.
#include <string>

#include "kvnTavelomaticType.h"

struct TkvnFrameSize {
    int Width = 0, Height = 0;
};

// The smallest side of an output size other than 0 by 0.
constexpr int kOutputSideMin = 1;
// The largest side of an output size of Format, rounded up to a multiple of
// 4 as the back ends round it: MPEG-1 and MPEG-2 write no side above 4095
// (nor, for MPEG-2, one of 4096), MPEG-4 none above 8191, which the other
// formats' encoders all write.
int OutputSideMax(TkvnTargetFileFormat format);
// Whether a target of Format can be written at Width x Height.
bool OutputSizeWritable(TkvnTargetFileFormat format, int width, int height);
// Why a target of Format cannot be written at Width x Height.
std::string OutputSizeRefusal(TkvnTargetFileFormat format, int width, int height);

// The frames as they are grabbed: the crop rectangle's size when the task
// crops, else the stage's.
TkvnFrameSize CapturedFrameSize(const TkvnVideoSettings& video);
// The size an encoder is given: the task's, or the grabbed frames' for 0 by 0.
TkvnFrameSize OutputFrameSize(const TkvnVideoSettings& video);
