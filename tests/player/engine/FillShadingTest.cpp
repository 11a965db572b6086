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
                const FillShading shading(fill, &image, toPixels, true);
                ASSERT_FALSE(shading.Empty());
                const int count = 1 + static_cast<int>(random() % 600), y = static_cast<int>(random() % 200);
                const std::vector<uint8_t> coverage(static_cast<size_t>(count), 255);
                std::vector<uint32_t> together(static_cast<size_t>(count), 0), alone(together);
                shading.Composite(3, y, coverage.data(), count, together.data());
                for (int x = 0; x < count; ++x) shading.Composite(3 + x, y, coverage.data(), 1, alone.data() + x);
                ASSERT_EQ(together, alone) << given.Width << "x" << given.Height
                                           << (given.Repeat ? " repeated" : " clamped") << (smooth ? " smoothed" : "")
                                           << ", matrix " << &shape - shapes << ", " << count << " pixels";
            }
    }
}

}
