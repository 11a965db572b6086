#pragma once
// The shapes the drawing benchmarks draw: squares 120 pixels wide, every
// other one filled with a gradient (linear, or radial with a focal point,
// each with its own spread) and the rest with a tiled bitmap.
#include <cstdint>

#include "SwfDrawing.h"
#include "SwfFixtures.h"

namespace tvmtest {

// Defines the bitmap as TextureId, then Count shapes from FirstShapeId on.
void DefineBenchShapes(SwfTags& tags, uint16_t textureId, uint16_t firstShapeId, int count);

// A matrix turned by Degrees and scaled by Scale, placed at (X, Y) pixels.
SwfMatrix Turned(double degrees, double scale, double x, double y);

// How the benchmark shapes move: each drifts over a span of the stage
// (pixels) at Step of the second, scaled by Scale, and when Turning also
// turns a full circle a second (24 steps).
struct BenchMotion {
    int SpanX = 430, SpanY = 280;
    double Scale = 1;
    bool Turning = false;
};

// The shapes' placements for one frame, at depths 1 to Count; the first
// frame places them.
void PlaceBenchShapes(SwfTags& tags, uint16_t firstShapeId, int count, bool first, int step, const BenchMotion& motion);

}
