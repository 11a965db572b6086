#pragma once
// The colours of fills, composited over premultiplied ARGB rows through a
// row of coverage in one pass. The general rasterizer set itself up again
// for every row of every shape, which cost more than the pixels; here a
// fill is set up once and each pixel is one loop step.
//
// Gradients go through a 256-colour ramp, as the movie's own colour table
// has them; bitmaps are sampled at pixel centres, nearest or smoothed
// between four texels, repeated or with their edges stretched.
#include <array>
#include <cstdint>
#include <memory>

#include "Bitmap.h"
#include "Records.h"
#include "Shape.h"

namespace tvmplayer {

class FillShading {
public:
    // fillToPixels: the fill's own space (the gradient square of
    // -16384..16384, or the bitmap's pixels) to target pixels. smooth:
    // whether bitmaps that ask for smoothing get it.
    FillShading(const FillStyle& fill, const Bitmap* image, const Matrix& fillToPixels, bool smooth);

    // Nothing can be drawn: a matrix that cannot be undone, or a bitmap
    // fill without its bitmap.
    bool Empty() const { return kind_ == Kind::None; }
    // Wholly one colour, seen through no pixel: nothing shows of it.
    bool Clear() const { return kind_ == Kind::Solid && colour_ == 0; }

    // Count pixels of row y from column x, each laid over target (the
    // row's first of them) by its coverage 0..255.
    void Composite(int x, int y, const uint8_t* coverage, int count, uint32_t* target) const;

private:
    enum class Kind : uint8_t { None, Solid, Linear, Radial, Nearest, Smooth };
    using Ramp = std::array<uint32_t, 256>;
    // The gradient's ramp: the same stops give the same one, built once.
    static std::shared_ptr<const Ramp> RampOf(const FillStyle& fill);
    static Ramp BuildRamp(const FillStyle& fill);

    Kind kind_ = Kind::None;
    uint32_t colour_ = 0;  // premultiplied, of a solid fill
    Spread spread_ = Spread::Pad;
    // Target pixels to the gradient square (-1..1) or to bitmap pixels.
    Matrix toFill_;
    double focal_ = 0;
    std::shared_ptr<const Ramp> ramp_;
    const Bitmap* image_ = nullptr;
    bool repeat_ = true;
};

}
