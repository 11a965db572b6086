// Filters, blend modes and bitmap caching of PlaceObject3, checked at
// chosen pixels of a 100x100 stage: blurred edges, shadows' offsets and
// softness, glows, bevels, colour matrices, convolutions, each blend mode's
// arithmetic, and the pixels a cached clip takes.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <tuple>
#include <vector>

#include "StageDrawing.h"
#include "SwfDrawing.h"
#include "SwfFilters.h"
#include "SwfFixtures.h"

namespace {

using namespace tvmtest;

constexpr uint32_t Red = 0xFFFF0000, White = 0xFFFFFFFF, Black = 0xFF000000, Blue = 0xFF0000FF;

SwfRect Pixels(int x0, int y0, int x1, int y1)
{
    return {x0 * Px, y0 * Px, x1 * Px, y1 * Px};
}

// A red square placed with filters over white.
Bytes Filtered(SwfRect square, const std::vector<Bytes>& filters, SwfMatrix place = {})
{
    return StageMovie(SwfTags()
                          .Background(0xFFFFFF)
                          .Tag(TagDefineShape3, RectangleShape(1, square, SolidFill(Red)))
                          .Tag(TagPlaceObject3, PlaceObject3({.depth = 1, .id = 1, .matrix = place}, filters))
                          .ShowFrame()
                          .End()
                          .Take());
}

// Over white, the shapes (DefineShape3 bodies) and a clip, id 3, whose
// one frame places what placements do, placed with filters and blend.
Bytes ClipOnStage(const std::vector<Bytes>& shapes, Bytes placements, const std::vector<Bytes>& filters,
                  uint8_t blend = 0)
{
    SwfTags tags;
    tags.Background(0xFFFFFF);
    for (const Bytes& shape : shapes) tags.Tag(TagDefineShape3, shape);
    Bytes end = SwfTags().ShowFrame().End().Take();
    placements.insert(placements.end(), end.begin(), end.end());
    return StageMovie(tags.Sprite(3, 1, placements)
                          .Tag(TagPlaceObject3, PlaceObject3({.depth = 1, .id = 3}, filters, blend))
                          .ShowFrame()
                          .End()
                          .Take());
}

struct FilterCase {
    const char* name;
    std::function<Bytes()> movie;
    std::vector<Probe> probes;
    int tolerance = 3;
};

std::ostream& operator<<(std::ostream& out, const FilterCase& c)
{
    return out << c.name;
}

class Filters : public testing::TestWithParam<FilterCase> {};

TEST_P(Filters, PixelsAreAsFiltered)
{
    ExpectProbes(DrawStage(GetParam().movie()), GetParam().probes, GetParam().tolerance);
}

TEST_P(Filters, BandsOnThreadsDrawWhatOneThreadDraws)
{
    EXPECT_EQ(DrawStageInBands(GetParam().movie()), DrawStage(GetParam().movie()));
}

// The square from 40 to 60 blurred 10 pixels wide: each pixel the mean of
// a box 10 pixels wide about it, the two pixels at its ends half in it, so
// the edge climbs in steps of 1/10 from x 35 to 45 (0.15 at 36, 0.55 at
// 40, 0.95 at 44). Shadows move by their distance rounded to whole pixels
// on each axis: 10.5 moves 11, 10.4 moves 10, and 10 at 45 degrees 7 and 7.
INSTANTIATE_TEST_SUITE_P(
    PlaceObject3, Filters,
    testing::Values(
        FilterCase{"blur edge gradient", [] { return Filtered(Pixels(40, 30, 60, 70), {BlurFilter(10, 10, 1)}); },
                   {{34, 50, White}, {36, 50, 0xFFFFD9D9}, {40, 50, 0xFFFF7373}, {44, 50, 0xFFFF0D0D}, {45, 50, Red},
                    {50, 50, Red}},
                   4},
        FilterCase{"drop shadow offset",
                   [] { return Filtered(Pixels(20, 20, 40, 40), {DropShadowFilter({.distance = 10})}); },
                   {{35, 30, Red}, {45, 30, Black}, {15, 30, White}, {45, 35, Black}, {45, 45, White}, {55, 30, White}, {30, 15, White}}},
        FilterCase{"drop shadow half a pixel further",
                   [] { return Filtered(Pixels(20, 20, 40, 40), {DropShadowFilter({.distance = 10.5})}); },
                   {{35, 30, Red}, {45, 30, Black}, {50, 30, Black}, {51, 30, White}}},
        FilterCase{"drop shadow less than half a pixel further",
                   [] { return Filtered(Pixels(20, 20, 40, 40), {DropShadowFilter({.distance = 10.4})}); },
                   {{49, 30, Black}, {50, 30, White}}},
        FilterCase{"drop shadow at 45 degrees",
                   [] {
                       return Filtered(Pixels(20, 20, 40, 40),
                                       {DropShadowFilter({.angle = std::numbers::pi / 4, .distance = 10})});
                   },
                   {{46, 46, Black}, {47, 46, White}, {46, 47, White}, {26, 46, White}, {27, 46, Black}}},
        // What lies beyond the stage's edges casts its shadow and glow onto
        // it: the square's rows above the stage shade rows 5 to 14, a square
        // wholly above it rows 0 to 14, a square left of the stage up to
        // x -2 glows onto columns 0 and 1.
        FilterCase{"drop shadow of the part above the stage",
                   [] {
                       return Filtered(Pixels(20, -10, 40, 10),
                                       {DropShadowFilter({.angle = std::numbers::pi / 2, .distance = 15})});
                   },
                   {{30, 5, Red}, {30, 12, Black}, {30, 24, Black}, {30, 25, White}, {45, 12, White}}},
        FilterCase{"drop shadow of a square wholly above the stage",
                   [] {
                       return Filtered(Pixels(20, -30, 40, -5),
                                       {DropShadowFilter({.angle = std::numbers::pi / 2, .distance = 20})});
                   },
                   {{30, 0, Black}, {30, 14, Black}, {30, 15, White}, {45, 5, White}}},
        FilterCase{"glow of a square left of the stage",
                   [] {
                       return Filtered(Pixels(-30, 40, -2, 60),
                                       {GlowFilter({.argb = 0xFF00FF00, .blurX = 10, .blurY = 10})});
                   },
                   {{0, 50, 0xFFBFFFBF}, {1, 50, 0xFFD9FFD9}, {3, 50, White}}},
        FilterCase{"drop shadow softness",
                   [] { return Filtered(Pixels(20, 20, 40, 40), {DropShadowFilter({.blurX = 10, .blurY = 10, .distance = 10})}); },
                   {{44, 30, Black}, {50, 30, 0xFF8B8B8B}, {56, 30, White}},
                   6},
        FilterCase{"drop shadow knocked out",
                   [] { return Filtered(Pixels(20, 20, 40, 40), {DropShadowFilter({.distance = 10, .knockout = true})}); },
                   {{35, 30, White}, {45, 30, Black}}},
        FilterCase{"drop shadow with the object hidden",
                   [] { return Filtered(Pixels(20, 20, 40, 40), {DropShadowFilter({.distance = 10, .composite = false})}); },
                   {{25, 30, White}, {35, 30, Black}, {45, 30, Black}}},
        FilterCase{"inner shadow",
                   [] { return Filtered(Pixels(20, 20, 40, 40), {DropShadowFilter({.distance = 10, .inner = true})}); },
                   {{25, 30, Black}, {35, 30, Red}, {45, 30, White}}},
        FilterCase{"glow",
                   [] { return Filtered(Pixels(20, 20, 40, 40), {GlowFilter({.argb = 0xFF00FF00, .blurX = 10, .blurY = 10})}); },
                   {{18, 30, 0xFFA2FFA2}, {10, 30, White}, {30, 30, Red}},
                   8},
        FilterCase{"colour matrix swapping red and blue",
                   [] {
                       return Filtered(Pixels(20, 20, 40, 40),
                                       {ColourMatrixFilter({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0})});
                   },
                   {{30, 30, Blue}, {10, 30, White}}},
        // Each pixel takes its left neighbour's colour: the square moves right.
        FilterCase{"convolution",
                   [] {
                       return Filtered(Pixels(20, 20, 40, 40),
                                       {ConvolutionFilter(3, 3, {0, 0, 0, 1, 0, 0, 0, 0, 0}, 1, 0, false, false)});
                   },
                   {{20, 30, White}, {21, 30, Red}, {40, 30, Red}, {41, 30, White}}},
        FilterCase{"filters in order",
                   [] {
                       return Filtered(Pixels(20, 20, 40, 40),
                                       {DropShadowFilter({.distance = 10}),
                                        ColourMatrixFilter({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0})});
                   },
                   {{35, 30, Blue}, {45, 30, Black}}}));

// The record's first colour lights the edges facing the light, which
// falls from the upper left at 45 degrees: unblurred at distance 2 (a
// pixel on each axis), the square's top and left inner edges take it, its
// bottom and right ones the second colour, and its middle stays red.
TEST(Bevel, FirstColourLightsTheEdgesFacingTheLight)
{
    constexpr uint32_t Green = 0xFF00FF00;
    SwfShadow bevel{.argb = Green, .angle = std::numbers::pi / 4, .distance = 2, .inner = true};
    ExpectProbes(DrawStage(Filtered(Pixels(20, 20, 60, 60), {BevelFilter(bevel, Blue)})),
                 {{20, 40, Green}, {40, 20, Green}, {59, 40, Blue}, {40, 59, Blue}, {40, 40, Red}, {10, 40, White}}, 0);
}

// Unblurred, at angle 0 and distance 4, the bevel's highlight is the shape
// moved 4 pixels left and its shadow the shape moved 4 right: inside the
// square from 20 to 60, columns 20 to 23 are lit, 56 to 59 shaded, and
// those between, and the top and bottom edges, keep the square's red.
TEST(Bevel, BandsAreTheDistanceWide)
{
    SwfShadow bevel{.argb = White, .distance = 4, .inner = true};
    std::vector<uint32_t> pixels = DrawStage(Filtered(Pixels(20, 20, 60, 60), {BevelFilter(bevel, Black)}));
    ExpectProbes(pixels,
                 {{19, 40, White}, {20, 40, White}, {23, 40, White}, {24, 40, Red}, {55, 40, Red}, {56, 40, Black},
                  {59, 40, Black}, {60, 40, White}, {40, 20, Red}, {40, 59, Red}},
                 0);
}

// A blur's box in surface pixels is (blur - 1) x scale + 1 wide, its end
// pixels weighed by the part of them it covers: a black column one stage
// pixel wide over white, blurred across, keeps blur 1 sharp at twice the
// size, spreads blur 2 over a flat box of 3 there and as 1/4, 1/2, 1/4 at
// the stage's size, and blur 5 over a flat box of 5.
TEST(BlurBox, WidthFollowsTheBlurLessOneTimesTheScale)
{
    struct BlurCase {
        double blur;
        int scale;
        int firstColumn;
        std::vector<int> levels;  // of each channel, from firstColumn on
    };
    for (const BlurCase& c : std::vector<BlurCase>{{1, 2, 99, {255, 0, 0, 255}},
                                                  {2, 2, 98, {255, 170, 85, 85, 170, 255}},
                                                  {2, 1, 48, {255, 191, 128, 191, 255}},
                                                  {5, 1, 47, {255, 204, 204, 204, 204, 204, 255}}}) {
        Bytes swf = StageMovie(SwfTags()
                                   .Background(0xFFFFFF)
                                   .Tag(TagDefineShape3, RectangleShape(1, Pixels(50, 0, 51, 100), SolidFill(Black)))
                                   .Tag(TagPlaceObject3, PlaceObject3({.depth = 1, .id = 1}, {BlurFilter(c.blur, 0, 1)}))
                                   .ShowFrame()
                                   .End()
                                   .Take());
        int size = 100 * c.scale;
        std::vector<uint32_t> pixels = DrawStage(swf, 0, size, size);
        for (size_t i = 0; i < c.levels.size(); ++i) {
            int x = c.firstColumn + static_cast<int>(i), level = c.levels[i];
            uint32_t grey = 0xFF000000 | static_cast<uint32_t>(level) * 0x010101;
            uint32_t got = pixels[static_cast<size_t>(size / 2) * size + x];
            EXPECT_TRUE(Near(got, grey, 2)) << "blur " << c.blur << " at " << c.scale << "x, column " << x << ": "
                                            << std::hex << got << " instead of " << grey;
        }
    }
}

// In low quality an object a filter blurs is drawn as if its translation
// were the middle of the pixel it falls in. The square from 20 to 40 moved
// right by 0, 0.05, 0.5 or 0.95 pixels has its edges on pixel middles then,
// covers columns 20 to 39 (a middle on its left edge counts) and is
// blurred 4 wide from there; moved a whole pixel, a column further. Filters
// that do not blur leave it where it lies: moved 0.95 it covers 21 to 40.
TEST(LowQuality, BlurredObjectsAreDrawnFromThePixelMiddle)
{
    auto columns = [](int shift, std::vector<std::pair<int, uint32_t>> levels) {
        std::vector<Probe> probes;
        for (auto [x, argb] : levels) probes.push_back({x + shift, 30, argb});
        return probes;
    };
    const std::vector<std::pair<int, uint32_t>> blurred{{17, White}, {18, 0xFFFFDFDF}, {19, 0xFFFF9F9F}, {20, 0xFFFF6060},
                                                        {22, Red}, {40, 0xFFFF9F9F}, {41, 0xFFFFDFDF}, {42, White}};
    const Bytes blur = BlurFilter(4, 4, 1);
    const Bytes identity = ColourMatrixFilter({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    struct LowQualityCase {
        Bytes filter;
        int32_t twips;
        std::vector<Probe> probes;
    };
    for (const LowQualityCase& c : std::vector<LowQualityCase>{
             {blur, 0, columns(0, blurred)},
             {blur, 1, columns(0, blurred)},
             {blur, 10, columns(0, blurred)},
             {blur, 19, columns(0, blurred)},
             {blur, 20, columns(1, blurred)},
             {identity, 19, columns(0, {{20, White}, {21, Red}, {40, Red}, {41, White}})},
             {DropShadowFilter({.distance = 10}), 19, columns(0, {{20, White}, {21, Red}, {41, Black}, {50, Black}, {51, White}})}}) {
        SCOPED_TRACE(testing::Message() << "moved " << c.twips << " twips, filter " << int{c.filter[0]});
        Bytes swf = Filtered(Pixels(20, 20, 40, 40), {c.filter}, {.tx = c.twips});
        ExpectProbes(DrawStage(swf, 0, 100, 100, tvmplayer::ScaleMode::ShowAll, false, tvmplayer::RenderQuality::Low),
                     c.probes, 3);
    }
}

// A clip drawn through its cached bitmap takes the pixels whose middles
// its edges pass through on its right and lower sides: in low quality a 75
// pixel square at 12.5 covers columns and rows 13 to 87 cached, and 12 to
// 86 drawn straight; the hairline along the top of a box at y 40, in a clip
// with an opaque background, takes row 40 cached, and the row above it
// drawn straight.
TEST(CacheAsBitmap, PixelMiddlesOnTheEdgesGoTheOtherWay)
{
    // Shape 1, in a clip placed at at with background, cached or not.
    auto drawn = [](const Bytes& shape, SwfMatrix at, std::optional<uint32_t> background, bool cached) {
        Bytes inner = SwfTags().Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1})).ShowFrame().End().Take();
        return DrawStage(StageMovie(SwfTags()
                                        .Background(0xFFFFFF)
                                        .Tag(TagDefineShape3, shape)
                                        .Sprite(2, 1, inner)
                                        .Tag(TagPlaceObject3, PlaceObject3({.depth = 1, .id = 2, .matrix = at}, {}, 0,
                                                                           background, cached))
                                        .ShowFrame()
                                        .End()
                                        .Take()),
                         0, 100, 100, tvmplayer::ScaleMode::ShowAll, false, tvmplayer::RenderQuality::Low);
    };
    const Bytes square = RectangleShape(1, Pixels(0, 0, 75, 75), SolidFill(Red));
    auto edges = [](int first, int last) {
        return std::vector<Probe>{{first - 1, 50, White}, {first, 50, Red}, {last, 50, Red}, {last + 1, 50, White},
                                  {50, first - 1, White}, {50, first, Red}, {50, last, Red}, {50, last + 1, White}};
    };
    ExpectProbes(drawn(square, {.tx = 250, .ty = 250}, std::nullopt, true), edges(13, 87), 0);
    ExpectProbes(drawn(square, {.tx = 250, .ty = 250}, std::nullopt, false), edges(12, 86), 0);
    const Bytes box = RectangleShape(1, Pixels(10, 40, 90, 60), SolidFill(White), 0, Black);
    auto topRow = [](int row) {
        return std::vector<Probe>{{50, row - 1, White}, {50, row, Black}, {50, row + 1, White}};
    };
    ExpectProbes(drawn(box, {}, White, true), topRow(40), 0);
    ExpectProbes(drawn(box, {}, White, false), topRow(39), 0);
}

// A clip with a shadow holds a masked square and a blue square with a
// shadow of its own: the mask still cuts the red square to 20..40, the blue
// one's shadow lies 5 further, and the clip's shadow 10 further than all.
TEST(FilteredClip, MasksAndFilteredObjectsWithinStayAsDrawn)
{
    SwfShadow near{.distance = 5}, far{.distance = 10};
    Bytes swf = ClipOnStage({RectangleShape(1, Pixels(10, 10, 50, 50), SolidFill(Red)),
                             RectangleShape(2, Pixels(20, 20, 40, 40), SolidFill(Black)),
                             RectangleShape(4, Pixels(60, 20, 70, 40), SolidFill(Blue))},
                            SwfTags()
                                .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 2, .clipDepth = 2}))
                                .Tag(TagPlaceObject2, PlaceObject2({.depth = 2, .id = 1}))
                                .Tag(TagPlaceObject3, PlaceObject3({.depth = 3, .id = 4}, {DropShadowFilter(near)}))
                                .Take(),
                            {DropShadowFilter(far)});
    ExpectProbes(DrawStage(swf), {{15, 30, White}, {30, 30, Red}, {45, 30, Black}, {52, 30, White}, {65, 30, Blue},
                                  {72, 30, Black}, {84, 30, Black}, {86, 30, White}, {30, 45, White}},
                 0);
}

// A button's first part swaps red and blue; its second, after it, still shows.
TEST(ButtonFilters, PartsAfterAFilteredOneShow)
{
    std::vector<float> swap{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    Bytes swf = StageMovie(SwfTags()
                               .Background(0xFFFFFF)
                               .Tag(TagDefineShape3, RectangleShape(1, Pixels(0, 0, 20, 20), SolidFill(Red)))
                               .Tag(TagDefineButton2, Button2(2, {{.id = 1, .depth = 1, .matrix = {}, .filters = {ColourMatrixFilter(swap)}},
                                                                  {.id = 1, .depth = 2, .matrix = {.tx = 50 * Px}, .filters = {}}}))
                               .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 2}))
                               .ShowFrame()
                               .End()
                               .Take());
    ExpectProbes(DrawStage(swf), {{10, 10, Blue}, {60, 10, Red}, {35, 10, White}}, 3);
}

constexpr uint32_t Dest = 0xFF904020, Source = 0xFF40C080, Stripe = 0xFF2080C0;

// The stage covered with ground, with stripes of Stripe from x 30 to 40
// and 50 to 60 when striped, and a square of Source in its middle drawn
// with the blend mode.
Bytes Blended(uint8_t mode, uint32_t ground = Dest, bool striped = false)
{
    SwfTags tags;
    tags.Tag(TagDefineShape3, RectangleShape(1, Pixels(0, 0, 100, 100), SolidFill(ground)))
        .Tag(TagDefineShape3, RectangleShape(2, Pixels(25, 25, 75, 75), SolidFill(Source)))
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1}));
    if (striped)
        tags.Tag(TagDefineShape3, RectangleShape(3, Pixels(30, 0, 40, 100), SolidFill(Stripe)))
            .Tag(TagDefineShape3, RectangleShape(4, Pixels(50, 0, 60, 100), SolidFill(Stripe)))
            .Tag(TagPlaceObject2, PlaceObject2({.depth = 2, .id = 3}))
            .Tag(TagPlaceObject2, PlaceObject2({.depth = 3, .id = 4}));
    return StageMovie(tags.Tag(TagPlaceObject3, PlaceObject3({.depth = 4, .id = 2}, {}, mode)).ShowFrame().End().Take());
}

// The same inside a sprite drawn as a layer, over a white stage; the
// source square at half alpha.
Bytes BlendedInLayer(uint8_t mode)
{
    return ClipOnStage({RectangleShape(1, Pixels(0, 0, 100, 100), SolidFill(Dest)),
                        RectangleShape(2, Pixels(25, 25, 75, 75), SolidFill(0x80000000))},
                       SwfTags()
                           .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1}))
                           .Tag(TagPlaceObject3, PlaceObject3({.depth = 2, .id = 2}, {}, mode))
                           .Take(),
                       {}, 2);
}

struct BlendCase {
    const char* name;
    std::function<Bytes()> movie;
    uint32_t inside, outside;
};

std::ostream& operator<<(std::ostream& out, const BlendCase& c)
{
    return out << c.name;
}

class Blend : public testing::TestWithParam<BlendCase> {};

TEST_P(Blend, ArithmeticPerChannel)
{
    ExpectProbes(DrawStage(GetParam().movie()), {{50, 50, GetParam().inside}, {10, 10, GetParam().outside}}, 3);
}

TEST_P(Blend, BandsOnThreadsDrawWhatOneThreadDraws)
{
    EXPECT_EQ(DrawStageInBands(GetParam().movie()), DrawStage(GetParam().movie()));
}

// Dest (144, 64, 32) under Source (64, 192, 128).
INSTANTIATE_TEST_SUITE_P(
    PlaceObject3, Blend,
    testing::Values(BlendCase{"normal", [] { return Blended(1); }, Source, Dest},
                    BlendCase{"layer", [] { return Blended(2); }, Source, Dest},
                    BlendCase{"multiply", [] { return Blended(3); }, 0xFF243010, Dest},
                    BlendCase{"screen", [] { return Blended(4); }, 0xFFACD090, Dest},
                    BlendCase{"lighten", [] { return Blended(5); }, 0xFF90C080, Dest},
                    BlendCase{"darken", [] { return Blended(6); }, 0xFF404020, Dest},
                    BlendCase{"difference", [] { return Blended(7); }, 0xFF508060, Dest},
                    BlendCase{"add", [] { return Blended(8); }, 0xFFD0FFA0, Dest},
                    BlendCase{"subtract", [] { return Blended(9); }, 0xFF500000, Dest},
                    BlendCase{"invert", [] { return Blended(10); }, 0xFF6FBFDF, Dest},
                    BlendCase{"alpha on the stage draws nothing", [] { return Blended(11); }, Dest, Dest},
                    BlendCase{"erase on the stage draws nothing", [] { return Blended(12); }, Dest, Dest},
                    BlendCase{"overlay", [] { return Blended(13); }, 0xFF596020, Dest},
                    BlendCase{"hardlight", [] { return Blended(14); }, 0xFF48A121, Dest},
                    // Outside the object's bounds the layer keeps what it holds.
                    BlendCase{"alpha in a layer", [] { return BlendedInLayer(11); }, 0xFFC79F8F, Dest},
                    BlendCase{"erase in a layer", [] { return BlendedInLayer(12); }, 0xFFC79F8F, Dest}));

// Over a striped ground each pixel of every mode blends with the pixel
// below it, as it does over a ground of that pixel's colour alone.
TEST(BlendOverAPattern, EachPixelBlendsWithThePixelBelow)
{
    for (uint8_t mode = 1; mode <= 14; ++mode) {
        std::vector<uint32_t> striped = DrawStage(Blended(mode, Dest, true));
        std::vector<uint32_t> plain = DrawStage(Blended(mode)), stripe = DrawStage(Blended(mode, Stripe));
        for (auto [x, y, onStripe] : {std::tuple{35, 50, true}, {45, 50, false}, {55, 50, true}, {65, 50, false},
                                      {35, 10, true}, {45, 10, false}}) {
            size_t i = static_cast<size_t>(y) * 100 + x;
            uint32_t expected = (onStripe ? stripe : plain)[i];
            EXPECT_TRUE(Near(striped[i], expected, 1))
                << "mode " << int{mode} << " at " << x << "," << y << ": " << std::hex << striped[i] << " for " << expected;
        }
    }
}

// An object blended as alpha whose glow reaches past it: its layer keeps
// what lies below as far as the glow reaches, by the glow's alpha. A black
// square from 40 to 60 glowing 10 pixels wide over red: at x 63 the glow's
// box (58.5 to 68.5) holds 1.5 pixels of the square, so the red keeps 15 %
// of its alpha over the white stage.
TEST(BlendOverAPattern, AlphaBlendReachesAsFarAsItsFilters)
{
    Bytes swf = ClipOnStage({RectangleShape(1, Pixels(0, 0, 100, 100), SolidFill(Red)),
                             RectangleShape(2, Pixels(40, 40, 60, 60), SolidFill(Black))},
                            SwfTags()
                                .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1}))
                                .Tag(TagPlaceObject3, PlaceObject3({.depth = 2, .id = 2},
                                                                   {GlowFilter({.blurX = 10, .blurY = 10})}, 11))
                                .Take(),
                            {}, 2);
    ExpectProbes(DrawStage(swf), {{50, 50, Red}, {63, 50, 0xFFFFD9D9}, {90, 50, Red}}, 6);
}

}
