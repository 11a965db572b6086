#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "FillShading.h"

namespace {

using namespace tvmplayer;

Bitmap Noise(int width, int height, std::mt19937& random)
{
    Bitmap image;
    image.Width = width;
    image.Height = height;
    for (int i = 0; i < width * height; ++i) {
        const uint32_t alpha = random() & 0xFF, colour = random();
        // Premultiplied: no channel above its alpha.
        uint32_t pixel = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8) pixel |= ((colour >> shift & 0xFF) * alpha / 255) << shift;
        image.Pixels.push_back(pixel);
    }
    return image;
}

// A run of pixels of a random length and row, shaded at once, against the
// same pixels shaded one at a time.
testing::AssertionResult RunMatchesPixels(const FillShading& shading, std::mt19937& random)
{
    if (shading.Empty())
        return testing::AssertionFailure() << "nothing to draw";
    const int count = 1 + static_cast<int>(random() % 600), y = static_cast<int>(random() % 200);
    const std::vector<uint8_t> coverage(static_cast<size_t>(count), 255);
    std::vector<uint32_t> together(static_cast<size_t>(count), 0), alone(together);
    shading.Composite(3, y, coverage.data(), count, together.data());
    for (int x = 0; x < count; ++x) shading.Composite(3 + x, y, coverage.data(), 1, alone.data() + x);
    for (int x = 0; x < count; ++x)
        if (together[static_cast<size_t>(x)] != alone[static_cast<size_t>(x)])
            return testing::AssertionFailure() << "pixel " << x << " of " << count << " in row " << y << ": "
                                               << together[static_cast<size_t>(x)] << " at once, "
                                               << alone[static_cast<size_t>(x)] << " alone";
    return testing::AssertionSuccess();
}

// A long run of pixels is shaded many at a time; one pixel at a time it is
// shaded by the plain per-pixel sums. With places that fixed point holds
// exactly, so that stepping along the run lands where starting afresh
// does, both must give the same bytes: for bitmaps repeated and clamped,
// turned, sheared, stretched and shifted anywhere, and for runs that end
// mid-way through a group, smoothed or not.
TEST(FillShading, BitmapRunsMatchPixelByPixelShading)
{
    std::mt19937 random(45);
    struct Case {
        int Width, Height;
        bool Repeat;
        double Shift;
    };
    const Case cases[] = {
        {64, 64, true, 0},   {64, 64, false, 0},    {7, 3, true, 50},     {7, 3, false, -40},
        {1, 1, true, 0},     {1, 5, false, 1e6},    {300, 2, true, 9},    {5, 300, false, 3},
        {20000, 1, true, 0}, {2, 20000, false, -7}, {33, 17, true, -1e5}, {33, 17, false, 2e4},
        // The widest bitmaps whose places fit many at a time, and the first beyond.
        {16383, 2, true, 0}, {16383, 1, false, 8190}, {16384, 1, true, -3}, {2, 16384, false, 8190},
    };
    // Bitmap pixels to target pixels: their inverses hold only halves,
    // quarters and the like.
    const Matrix shapes[] = {
        {1, 0, 0, 1, 0, 0},   {0, 1, -1, 0, 0, 0},    {-2, 0, 0, 0.5, 0, 0},        {0.25, 0, 0, -4, 0, 0},
        {1, 0.5, 0, 1, 0, 0}, {1, 0, -0.25, 1, 0, 0}, {64, 0, 0, 1.0 / 64, 0, 0},
    };
    for (const Case& given : cases) {
        const Bitmap image = Noise(given.Width, given.Height, random);
        for (const Matrix& shape : shapes)
            for (bool smooth : {true, false}) {
                Matrix toPixels = shape;
                // Quarters of a pixel: pixels' centres then often fall on texels' edges.
                toPixels.Tx = given.Shift + static_cast<int>(random() % 800) / 4.0 - 100;
                toPixels.Ty = static_cast<int>(random() % 800) / 4.0 - 100;
                FillStyle fill;
                fill.Kind = FillKind::Bitmap;
                fill.Repeat = given.Repeat;
                fill.Smooth = smooth;
                ASSERT_TRUE(RunMatchesPixels(FillShading(fill, &image, toPixels, true), random))
                    << given.Width << "x" << given.Height << (given.Repeat ? " repeated" : " clamped")
                    << (smooth ? " smoothed" : "") << ", matrix " << &shape - shapes;
            }
    }
}

// Linear gradients as the bitmaps above: runs of many pixels against one
// pixel at a time, for each spread, across stops that leave no entry of
// the ramp like its neighbour, with gradient squares a power of two wide.
TEST(FillShading, GradientRunsMatchPixelByPixelShading)
{
    std::mt19937 random(45);
    FillStyle fill;
    fill.Kind = FillKind::Linear;
    fill.Stops = {{0, 0xFF0000FF}, {0.3, 0x80FF8000}, {0.7, 0x4000FF00}, {1, 0xFFFFFFFF}};
    for (Spread spread : {Spread::Pad, Spread::Repeat, Spread::Reflect})
        for (double side : {1.0, 8.0, 64.0, 1024.0})
            for (double turn : {1.0, -1.0}) {
                fill.SpreadMode = spread;
                // The gradient square (-16384..16384) onto side pixels either way.
                Matrix toPixels{turn * side / 32768, 0, 0, side / 32768, 0, 0};
                toPixels.Tx = static_cast<int>(random() % 6400) / 16.0 - 200;
                ASSERT_TRUE(RunMatchesPixels(FillShading(fill, nullptr, toPixels, true), random))
                    << "spread " << static_cast<int>(spread) << ", side " << side;
            }
}

}
