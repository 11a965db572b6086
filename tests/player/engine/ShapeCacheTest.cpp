#include <gtest/gtest.h>

#include <cairo.h>

#include "ShapeCache.h"

namespace {

using namespace tvmplayer;

PictureKey Key(uint64_t shape)
{
    PictureKey key;
    key.Shape = shape;
    return key;
}

// Visits the shape's picture and, when it is worth it, draws it: a 10 by
// 10 picture, 400 bytes. Answers whether it was there already.
bool Show(ShapeCache& cache, uint64_t shape)
{
    ShapePicture& picture = cache.Visit(Key(shape), 400);
    if (picture.Image)
        return true;
    if (picture.Worth) {
        picture.Image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
        cache.Keep(picture);
    }
    return false;
}

// A 10 by 10 drawing's budget is 16 drawings of 400 bytes: 16 of its
// pictures stay, and shapes that come back only after more than that was
// visited are not drawn as pictures at all.
TEST(ShapeCache, KeepsAsManyPicturesAsItsDrawingsBudget)
{
    ShapeCache cache;
    cache.DrawingSize(10, 10);
    for (int round = 0; round < 3; ++round)
        for (uint64_t shape = 1; shape <= 16; ++shape) EXPECT_EQ(Show(cache, shape), round == 2) << shape;

    ShapeCache crowded;
    crowded.DrawingSize(10, 10);
    for (int round = 0; round < 3; ++round)
        for (uint64_t shape = 1; shape <= 18; ++shape) EXPECT_FALSE(Show(crowded, shape)) << shape;
}

// A host that draws at two sizes by turns keeps the larger drawing's budget:
// the smaller drawing pushes none of the pictures out.
TEST(ShapeCache, TheLargestDrawingSetsTheBudget)
{
    ShapeCache cache;
    for (int round = 0; round < 3; ++round)
        for (uint64_t shape = 1; shape <= 16; ++shape) {
            cache.DrawingSize(shape % 2 ? 10 : 5, 10);
            EXPECT_EQ(Show(cache, shape), round == 2) << shape;
        }
    // Sides whose product overflows 32 bits still give the most kept.
    ShapeCache huge;
    huge.DrawingSize(1 << 15, 1 << 15);
    for (int round = 0; round < 3; ++round)
        for (uint64_t shape = 1; shape <= 18; ++shape) EXPECT_EQ(Show(huge, shape), round == 2) << shape;
}

// Once it remembers as many keys as it may, each new key takes the place
// of the one visited longest ago, and that key's picture goes with it.
TEST(ShapeCache, ANewKeyPushesOutTheOldestOnceFull)
{
    ShapeCache cache;
    cache.DrawingSize(1 << 15, 1 << 15);
    for (int round = 0; round < 2; ++round)
        for (uint64_t shape = 1; shape <= 3; ++shape) EXPECT_FALSE(Show(cache, shape));
    for (uint64_t shape = 4; shape <= MaxPictureKeys; ++shape) Show(cache, shape);
    EXPECT_TRUE(Show(cache, 1));
    // Full: these push out 2 and 3, now the oldest, pictures and all.
    for (uint64_t shape = MaxPictureKeys + 1; shape <= MaxPictureKeys + 2; ++shape) Show(cache, shape);
    EXPECT_TRUE(Show(cache, 1));
    for (uint64_t shape : {2, 3}) {
        EXPECT_FALSE(Show(cache, shape)) << shape;
        EXPECT_FALSE(Show(cache, shape)) << shape;
        EXPECT_TRUE(Show(cache, shape)) << shape;
    }
    // The newest keys are remembered: drawn on their second visit.
    EXPECT_FALSE(Show(cache, MaxPictureKeys + 2));
    EXPECT_TRUE(Show(cache, MaxPictureKeys + 2));
}

}
