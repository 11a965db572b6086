#pragma once
// Aliased hairlines walked from pixel to pixel, as a one-pixel line is
// drawn, rather than stroked a pixel wide: a stroke a pixel wide takes two
// pixels of a column wherever it runs slanted, a walk one pixel per step
// along the axis it runs most along.
#include <cstdint>
#include <vector>

#include "Shape.h"

namespace tvmplayer {

// Pixels of coverage, one byte each, rows Stride bytes apart.
struct CoverageMask {
    uint8_t* Bytes = nullptr;
    int Width = 0, Height = 0, Stride = 0;
};

// Covers whole the pixels the contours, drawn with toMask, walk through.
// A point falls in the pixel it lies in, or on a pixel's edge in the one
// left of it or above it. Each straight edge walks from its start's pixel
// to its end's; a curve walks along points close along it, and where it
// turns from running flat to running steep takes no corner pixel. Which
// pixels a line takes does not depend on the mask's size: bands of rows
// walk the pixels a whole drawing would.
void WalkHairlines(const std::vector<Contour>& contours, const Matrix& toMask, const CoverageMask& mask);

}
