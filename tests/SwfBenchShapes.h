#pragma once
// The shapes the drawing benchmarks draw: squares 120 pixels wide, every
// other one filled with a gradient (linear, or radial with a focal point,
// each with its own spread) and the rest with a tiled bitmap.
#include <cstdint>

#include "SwfFixtures.h"

namespace tvmtest {

// Defines the bitmap as TextureId, then Count shapes from FirstShapeId on.
void DefineBenchShapes(SwfTags& tags, uint16_t textureId, uint16_t firstShapeId, int count);

}
