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

// A smaller drawing lets the oldest pictures go at once.
TEST(ShapeCache, ASmallerDrawingLetsTheOldestPicturesGo)
{
    ShapeCache cache;
    cache.DrawingSize(20, 20);
    for (int round = 0; round < 2; ++round)
        for (uint64_t shape = 1; shape <= 16; ++shape) Show(cache, shape);
    cache.DrawingSize(10, 5);
    int kept = 0;
    for (uint64_t shape = 1; shape <= 16; ++shape) kept += cache.Visit(Key(shape), 400).Image != nullptr;
    EXPECT_EQ(kept, 8);
}

}
