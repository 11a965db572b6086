#pragma once
// Where the engine draws: 32-bit premultiplied ARGB pixels that the caller
// owns, rows `Stride` pixels apart, top row first.
#include <cstdint>
#include <optional>
#include <string_view>

#include "Movie.h"

namespace tvmplayer {

struct Surface {
    uint32_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;  // in pixels
};

enum class ScaleMode {
    ShowAll,   // the whole stage, uniformly scaled and centred
    ExactFit,  // the stage stretched to the surface
};

// How finely the stage is drawn: low quality draws edges without
// anti-aliasing and bitmaps without smoothing; medium smooths edges only,
// high and best both.
enum class RenderQuality : uint8_t { Low, Medium, High, Best };

// "low", "medium", "high" or "best" in any case; "autolow" begins low and
// "autohigh" high. None for any other name.
std::optional<RenderQuality> QualityNamed(std::string_view name);
// Whether the name is "autolow" in any case: a quality that rises to high
// once the movie draws fast enough.
bool IsAutoLow(std::string_view name);
// "LOW", "MEDIUM", "HIGH" or "BEST", as scripts read it.
const char* QualityName(RenderQuality quality);

// How stage pixels map to surface pixels: surface = stage * scale + offset.
struct StageTransform {
    double ScaleX = 1, ScaleY = 1;
    double OffsetX = 0, OffsetY = 0;
};

StageTransform FitStage(int stageWidth, int stageHeight, int surfaceWidth, int surfaceHeight, ScaleMode mode);

// Premultiplies a straight 0xAARRGGBB colour.
// One channel of a straight colour, 0..1: shift 0 blue, 8 green, 16 red,
// 24 alpha.
inline double ChannelLevel(Colour colour, int shift)
{
    return (colour >> shift & 0xFF) / 255.0;
}
uint32_t Premultiply(Colour colour);
Colour Unpremultiply(uint32_t pixel);
void Fill(const Surface& surface, Colour colour);
// Composites source over target, source pixel (x, y) onto target pixel
// (x + dx, y + dy), rounding as pixman's OVER does: the same pixels
// whichever draws them.
void CompositeOver(const Surface& source, const Surface& target, int dx, int dy);
// Lays count pixels of from over those of to, each first taken by its
// coverage (0..255), with the same rounding.
void OverRowCovered(const uint32_t* from, const uint8_t* coverage, uint32_t* to, int count);
// Lays coverage over count alpha values, as an opaque colour would lay it.
void OverAlphaCovered(const uint8_t* coverage, uint8_t* to, int count);

}
