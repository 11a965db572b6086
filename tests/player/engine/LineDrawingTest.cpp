// Lines drawn: how wide they come out under the matrices that place them
// and the scaling their style allows, where lines thinner than a pixel lie,
// and how aliased hairlines step from pixel to pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StageDrawing.h"
#include "SwfDrawing.h"
#include "SwfFixtures.h"
#include "WorkerThreads.h"

namespace {

using namespace tvmplayer;
using namespace tvmtest;

constexpr uint32_t Black = 0xFF000000, White = 0xFFFFFFFF, Grey = 0xFF808080;

// One shape on a white stage: a path from (x, y) along edges (twips),
// stroked with line in black, placed with place.
Bytes LineMovie(SwfLineStyle line, int32_t x, int32_t y, const std::vector<SwfPathEdge>& edges,
                const SwfMatrix& place = {})
{
    line.argb = Black;
    return StageMovie(SwfTags()
                          .Background(0xFFFFFF)
                          .Tag(TagDefineShape4, PathShape4(1, line, x, y, edges))
                          .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1, .matrix = place}))
                          .ShowFrame()
                          .End()
                          .Take());
}

// A straight line from (x0, y0) to (x1, y1), in pixels.
Bytes StraightLine(uint16_t width, double x0, double y0, double x1, double y1, bool hinted = false)
{
    auto twips = [](double pixels) { return static_cast<int32_t>(std::lround(pixels * Px)); };
    return LineMovie({.width = width, .pixelHinting = hinted}, twips(x0), twips(y0), {{twips(x1), twips(y1)}});
}

// How dark a pixel of a black drawing on white is, 0 to 1.
double Darkness(uint32_t pixel)
{
    return (255 - static_cast<int>(pixel & 0xFF)) / 255.0;
}

bool Dark(uint32_t pixel)
{
    return Darkness(pixel) > 0.5;
}

// How much ink a line of a 100x100 drawing lays across it at (x, y), along
// the direction (dx, dy), from the stage's pixels between their centres:
// its width in pixels where it is black, smoothed or not.
double InkAcross(const std::vector<uint32_t>& pixels, double x, double y, double dx, double dy)
{
    const double length = std::hypot(dx, dy), step = 0.05;
    auto at = [&](int column, int row) { return Darkness(pixels[static_cast<size_t>(row) * 100 + column]); };
    double ink = 0;
    for (double s = -5; s <= 5; s += step) {
        const double u = x + s * dx / length - 0.5, v = y + s * dy / length - 0.5;
        const int column = static_cast<int>(std::floor(u)), row = static_cast<int>(std::floor(v));
        const double fu = u - column, fv = v - row;
        ink += step * ((at(column, row) * (1 - fu) + at(column + 1, row) * fu) * (1 - fv)
                       + (at(column, row + 1) * (1 - fu) + at(column + 1, row + 1) * fu) * fv);
    }
    return ink;
}

struct WidthCase {
    const char* name;
    SwfLineStyle line;
    SwfMatrix place;
    // Across the square's edges that run along its own x axis, and those
    // along its y axis, in pixels.
    double alongX, alongY;
};

std::ostream& operator<<(std::ostream& out, const WidthCase& c)
{
    return out << c.name;
}

class LineWidths : public testing::TestWithParam<WidthCase> {};

// A square 20 pixels wide about its origin, outlined by the case's line and
// placed on the stage's middle: the ink across the middle of each edge.
TEST_P(LineWidths, AreAsTheMatrixAndTheStyleMakeThem)
{
    const WidthCase& c = GetParam();
    SwfMatrix place = c.place;
    place.tx = place.ty = 50 * Px;
    const int32_t h = 10 * Px;
    const std::vector<uint32_t> pixels =
        DrawStage(LineMovie(c.line, -h, -h, {{h, -h}, {h, h}, {-h, h}, {-h, -h}}, place));
    // Each edge's middle and direction in the square's space.
    struct Side {
        double x, y, dx, dy;
        double expected;
    };
    for (const Side& side : {Side{0, -10, 1, 0, c.alongX}, Side{0, 10, 1, 0, c.alongX}, Side{-10, 0, 0, 1, c.alongY},
                             Side{10, 0, 0, 1, c.alongY}}) {
        const SwfMatrix& m = place;
        const double x = 50 + m.a * side.x + m.c * side.y, y = 50 + m.b * side.x + m.d * side.y;
        const double dx = m.a * side.dx + m.c * side.dy, dy = m.b * side.dx + m.d * side.dy;
        EXPECT_NEAR(InkAcross(pixels, x, y, -dy, dx), side.expected, 0.2) << "the edge through " << side.x << ","
                                                                         << side.y;
    }
}

SwfLineStyle TwoPixels(bool noHScale = false, bool noVScale = false)
{
    return {.width = 2 * Px, .noHScale = noHScale, .noVScale = noVScale};
}

// Turned a quarter of a half turn, its own y axis stretched twice: a pen
// that took the matrix's shape would be 2 pixels wide across one pair of
// edges and 4 across the other.
const SwfMatrix TurnedAndStretched{.a = std::sqrt(0.5), .b = std::sqrt(0.5), .c = -2 * std::sqrt(0.5), .d = 2 * std::sqrt(0.5)};

INSTANTIATE_TEST_SUITE_P(
    Stroke, LineWidths,
    testing::Values(
        WidthCase{"scaled three times", TwoPixels(), {.a = 3, .d = 3}, 6, 6},
        // Scaled by axis, each edge takes its own axis's scale.
        WidthCase{"stretched vertically", TwoPixels(), {.a = 1, .d = 2}, 4, 2},
        WidthCase{"turned and stretched", TwoPixels(), TurnedAndStretched, 2 * std::sqrt(2.0), 2 * std::sqrt(2.0)},
        // Sheared, the pen stays round and as wide as the area the matrix keeps.
        WidthCase{"sheared", TwoPixels(), {.c = 1}, 2, 2},
        WidthCase{"no scaling, scaled three times", TwoPixels(true, true), {.a = 3, .d = 3}, 2, 2},
        WidthCase{"no scaling, turned and stretched", TwoPixels(true, true), TurnedAndStretched, 2, 2},
        WidthCase{"no scaling, shrunk", TwoPixels(true, true), {.a = 0.75, .d = 0.5}, 2, 2},
        // One of the two: the width follows the other axis's scale alone.
        WidthCase{"no horizontal scaling, stretched horizontally", TwoPixels(true, false), {.a = 3, .d = 1}, 2, 2},
        WidthCase{"no horizontal scaling, stretched vertically", TwoPixels(true, false), {.a = 1, .d = 2}, 4, 4},
        WidthCase{"no vertical scaling, stretched horizontally", TwoPixels(false, true), {.a = 3, .d = 1}, 6, 6},
        WidthCase{"no vertical scaling, stretched vertically", TwoPixels(false, true), {.a = 1, .d = 2}, 2, 2}));

struct PixelCase {
    const char* name;
    Bytes movie;
    RenderQuality quality;
    // Along row 50 (or, with down, down column 50): the pixels from first
    // on.
    int first;
    std::vector<uint32_t> expected;
    bool down = false;
};

std::ostream& operator<<(std::ostream& out, const PixelCase& c)
{
    return out << c.name;
}

class ThinLines : public testing::TestWithParam<PixelCase> {};

TEST_P(ThinLines, LieWhereTheirCoordinatesPutThem)
{
    const PixelCase& c = GetParam();
    const std::vector<uint32_t> pixels = DrawStage(c.movie, 0, 100, 100, ScaleMode::ShowAll, false, c.quality);
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const int at = c.first + static_cast<int>(i);
        const uint32_t got = pixels[c.down ? static_cast<size_t>(at) * 100 + 50 : 50 * 100 + static_cast<size_t>(at)];
        // Smoothing steps a pixel's rows more coarsely than its columns.
        EXPECT_TRUE(Near(got, c.expected[i], 10)) << "at " << at << ": " << std::hex << got;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stroke, ThinLines,
    testing::Values(
        // Smoothed, a line thinner than a pixel is a pixel wide through its
        // own coordinates: on a pixel's edge it is half in each neighbour.
        PixelCase{"hairline on a pixel edge", StraightLine(0, 13, 20, 13, 80), RenderQuality::High, 11,
                  {White, Grey, Grey, White}},
        PixelCase{"half a pixel wide on a pixel edge", StraightLine(10, 13, 20, 13, 80), RenderQuality::High, 11,
                  {White, Grey, Grey, White}},
        PixelCase{"hairline through the middle of a pixel", StraightLine(0, 13.5, 20, 13.5, 80), RenderQuality::High,
                  12, {White, Black, White}},
        PixelCase{"horizontal hairline on a pixel edge", StraightLine(0, 20, 30, 80, 30), RenderQuality::High, 28,
                  {White, Grey, Grey, White}, true},
        // Pixel hinting leaves a thin line where any lies.
        PixelCase{"pixel hinted hairline", StraightLine(0, 13, 20, 13, 80, true), RenderQuality::High, 11,
                  {White, Grey, Grey, White}},
        // Aliased, a hairline on a pixel edge takes the pixel left of it or
        // above it; one within a pixel, that pixel.
        PixelCase{"aliased hairline on a pixel edge", StraightLine(0, 5, 20, 5, 80), RenderQuality::Low, 3,
                  {White, Black, White}},
        PixelCase{"aliased horizontal hairline on a pixel edge", StraightLine(0, 20, 30, 80, 30), RenderQuality::Low, 28,
                  {White, Black, White}, true},
        PixelCase{"aliased hairline within a pixel", StraightLine(0, 5.3, 20, 5.3, 80), RenderQuality::Low, 4,
                  {White, Black, White}},
        PixelCase{"aliased thin line on a pixel edge", StraightLine(10, 5, 20, 5, 80), RenderQuality::Low, 3,
                  {White, Black, White}},
        PixelCase{"aliased pixel hinted hairline on a pixel edge", StraightLine(0, 5, 20, 5, 80, true),
                  RenderQuality::Low, 3, {White, Black, White}}));

// Aliased hairlines that run slanted or curved step one pixel at a time
// along the axis they run most along: one pixel per column where they run
// flatter than a diagonal, one per row where steeper, never a pixel beside
// another and one above or below it. Bands of rows drawn on threads take
// the pixels the whole drawing takes.
TEST(AliasedHairlines, TakeOnePixelPerStepAlongTheirLongerAxis)
{
    struct Case {
        const char* name;
        Bytes movie;
        // Columns, or rows with byRow, that hold one pixel each, counted
        // up to acrossTo across them.
        int from, to;
        bool byRow;
        int acrossTo = 100;
    };
    const Bytes curve = LineMovie({.width = 0}, 10 * Px, 80 * Px, {{90 * Px, 80 * Px, {{50 * Px, 0}}}});
    const Case cases[] = {
        {"flat", StraightLine(0, 10.2, 10.7, 90.4, 50.1), 12, 88, false},
        {"steep", StraightLine(0, 10.3, 10.6, 40.1, 90.2), 12, 88, true},
        {"diagonal", StraightLine(0, 10.4, 10.3, 89.6, 89.9), 12, 88, false},
        // Flat around its peak at x 50, steep towards its ends; the left
        // end's rows, left of the peak.
        {"curve's flat middle", curve, 32, 68, false},
        {"curve's steep end", curve, 62, 78, true, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> pixels = DrawStage(c.movie, 0, 100, 100, ScaleMode::ShowAll, false, RenderQuality::Low);
        WorkerThreads workers(3);
        EXPECT_EQ(DrawStage(c.movie, 0, 100, 100, ScaleMode::ShowAll, false, RenderQuality::Low, &workers), pixels);
        auto dark = [&](int x, int y) { return x >= 0 && y >= 0 && x < 100 && y < 100 && Dark(pixels[y * 100 + x]); };
        for (int along = c.from; along < c.to; ++along) {
            int count = 0;
            for (int across = 0; across < c.acrossTo; ++across)
                count += c.byRow ? dark(across, along) : dark(along, across);
            EXPECT_EQ(count, 1) << (c.byRow ? "row " : "column ") << along;
        }
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                EXPECT_FALSE(dark(x, y) && (dark(x - 1, y) || dark(x + 1, y)) && (dark(x, y - 1) || dark(x, y + 1)))
                    << "a corner at " << x << "," << y;
    }
}

}
