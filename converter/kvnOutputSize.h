#pragma once
// The frame sizes a conversion draws, grabs and writes, and the one rule
// they keep, so that no task is taken that could only fail. The stage is
// the size the player draws the movie at and every frame is grabbed at; the
// crop, when the task crops, takes a rectangle of it. An output size of 0
// by 0 is the frames' own, as they are grabbed (a preset's "stagesize"), and
// animated GIFs and image sequences are written at that size whatever the
// task's is. Any other size is written as it is, each side rounded up to a
// multiple of 4 where an encoder takes even sides only.
#include <string>

#include "kvnTavelomaticType.h"

struct TkvnFrameSize {
    int Width = 0, Height = 0;
};

// The sides of a stage: every writer takes a stage of any sides up to the
// largest. The tightest is FFmpeg's check of a picture's size, which the
// frame input of every FFmpeg target and an image sequence's pictures other
// than JPEG pass: (width + 128) x (height + 128) below 2^28, 16255 square.
// The player draws up to 32767 a side, the GIF writer writes 65535, and the
// media library's pictures hold 65535 a side and 2 GB of 32-bit pixels
// (23170 square), its JPEG writer 65500.
constexpr int kStageSideMin = 1;
constexpr int kStageSideMax = 16255;
// The smallest side of an output size other than 0 by 0.
constexpr int kOutputSideMin = 1;
// The largest side Format writes: MPEG-1 and MPEG-2 no side above 4095
// (nor, for MPEG-2, one of 4096), MPEG-4 none above 8191, which the other
// encoders all write, each rounded down to the multiple of 4 the back ends
// round up to; animated GIFs and image sequences, written at the grabbed
// size unrounded, any side a stage has.
int OutputSideMax(TkvnTargetFileFormat format);

// Keeps the crop rectangle inside the stage as a whole: a start off the
// stage starts at its edge, and a length of nothing, of less or reaching
// past the stage takes the rest of it. The frame never holds pixels the crop
// did not copy, nor none at all.
void FitCropToStage(TkvnVideoSettings& video);
// The frames as they are grabbed: the crop rectangle's size, fitted to the
// stage, when the task crops, else the stage's.
TkvnFrameSize CapturedFrameSize(const TkvnVideoSettings& video);
// The size an encoder is given: the task's, or the grabbed frames' for 0 by 0.
TkvnFrameSize OutputFrameSize(const TkvnVideoSettings& video);

// The number field in which a size refused is mended.
enum TkvnSizeField { sfNone, sfStageWidth, sfStageHeight, sfOutputWidth, sfOutputHeight };
struct TkvnSizeRefusal {
    TkvnSizeField Field = sfNone;
    // The range the field's value must lie in.
    int Min = 0, Max = 0;
    // Why, for the log.
    std::string Reason;
};
// The first size of Settings, prepared for its back end (which gives the
// disc formats their own), that cannot be drawn or written: the stage, then
// the size the target is written at (the grabbed frames' for 0 by 0, an
// animated GIF or an image sequence, mended in the stage's fields). Field
// sfNone when every size can be.
TkvnSizeRefusal FrameSizeRefusal(const TkvnTavelomaticSettings& settings);
