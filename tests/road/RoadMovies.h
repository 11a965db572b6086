#pragma once
// The movies a road adds, beside those Debian's ffmpeg writes for it
// (make-road-movies): a movie of the test support's with moving shapes and
// a tone, and a projector executable carrying another.
#include <cstdint>
#include <string>

namespace road {

// Colours of the shapes movie, 0xRRGGBB: a blue stage, a red bar down its
// left quarter, a green square in its top-right corner and a yellow square
// crossing the middle.
inline constexpr uint32_t kStageBlue = 0x3366CC, kBarRed = 0xFF0000, kCornerGreen = 0x33CC66,
                          kMovingYellow = 0xFFCC00;

struct ShapesMovie {
    int width, height, fps, frames;
};
// The row movie whose settings the roads change: 3.2 s, so that 2 s of it
// after its first second fit.
inline constexpr ShapesMovie kRowMovie{240, 180, 25, 80};
inline constexpr ShapesMovie kProjectorMovie{160, 120, 25, 50};

inline constexpr const char* kShapesFile = "a-shapes.swf";
inline constexpr const char* kProjectorFile = "d-projector.exe";

// Writes the row movie as a SWF file and the projector movie as a
// projector executable into Folder.
void WriteRoadMovies(const std::string& folder);

}
