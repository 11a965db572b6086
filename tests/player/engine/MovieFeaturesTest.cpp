// What movies made by authoring tools lean on, each row a small movie of
// the test's own and the pixels its frame must show on a 100x100 stage:
// drawing by scripts on the main timeline, text fields the timeline placed
// and scripts change, masks that scripts set, opaque backgrounds, gradients
// of every spread and interpolation, and the drawing quality. Expected
// colours follow from the format's definitions, as each row says.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ActionTestSupport.h"
#include "StageDrawing.h"
#include "SwfDrawing.h"
#include "SwfFilters.h"
#include "SwfText.h"

namespace {

using namespace actiontest;
using namespace tvmtest;
using tvmplayer::RenderQuality;

constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, White = 0xFFFFFFFF,
                   Black = 0xFF000000;
constexpr uint8_t ToggleQuality = 0x08;

SwfRect Pixels(int x0, int y0, int x1, int y1)
{
    return {x0 * Px, y0 * Px, x1 * Px, y1 * Px};
}

// A version 8 movie of tags on a white stage, its first frame's actions last.
Bytes Scripted(SwfTags& tags, const Bytes& actions)
{
    SwfMovie movie;
    movie.version = 8;
    movie.widthTwips = movie.heightTwips = 100 * Px;
    movie.frameCount = 1;
    movie.tags = tags.DoAction(actions).ShowFrame().End().Take();
    return MakeSwf(movie);
}

Bytes Scripted(const Bytes& actions)
{
    SwfTags tags;
    return Scripted(tags.Background(0xFFFFFF), actions);
}

// A sprite (id 3) of a red square over the stage, placed as "sq" at depth 2.
SwfTags& RedSprite(SwfTags& tags)
{
    return tags.Tag(TagDefineShape3, RectangleShape(2, Pixels(0, 0, 100, 100), SolidFill(Red)))
        .Sprite(3, 1, SwfTags().Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 2})).ShowFrame().End().Take())
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 2, .id = 3, .name = "sq"}));
}

// The square 10 to 60 filled red by the drawing methods, called by their
// names alone on the main timeline.
Bytes DrawnOnTheRoot()
{
    SwfActions a;
    CallByName(a, "beginFill", {0xFF0000});
    CallByName(a, "moveTo", {10, 10});
    for (auto [x, y] : {std::pair{60, 10}, {60, 60}, {10, 60}, {10, 10}}) CallByName(a, "lineTo", {x, y});
    CallByName(a, "endFill", {});
    return Scripted(a.End().Take());
}

// A function of the timeline draws a blue line 4 pixels wide at y 80 with
// methods called by name, and makes a clip by name that draws a green square.
Bytes DrawnInATimelineFunction()
{
    SwfActions body;
    CallByName(body, "lineStyle", {4, 0x0000FF});
    CallByName(body, "moveTo", {20, 80});
    CallByName(body, "lineTo", {80, 80});
    CallByName(body, "createEmptyMovieClip", {"c", 1});
    Invoke(body, "c", "beginFill", {0x00FF00});
    Invoke(body, "c", "moveTo", {20, 20});
    for (auto [x, y] : {std::pair{40, 20}, {40, 40}, {20, 40}}) Invoke(body, "c", "lineTo", {x, y});
    Invoke(body, "c", "endFill", {});
    SwfActions a;
    a.DefineFunction("draw", {}, body.Take());
    CallByName(a, "draw", {});
    return Scripted(a.End().Take());
}

// A red square open on its left side, outlined 4 pixels wide in blue: the
// end of the fill closes it along x 20 with the blue line. Or, closed by a
// new fill, the next fill draws a green square from 85 to 95 unlined.
Bytes FillClosed(bool byANewFill)
{
    SwfActions a;
    Invoke(a, "_root", "lineStyle", {4, 0x0000FF});
    Invoke(a, "_root", "beginFill", {0xFF0000});
    Invoke(a, "_root", "moveTo", {20, 20});
    for (auto [x, y] : {std::pair{80, 20}, {80, 80}, {20, 80}}) Invoke(a, "_root", "lineTo", {x, y});
    if (byANewFill) {
        Invoke(a, "_root", "beginFill", {0x00FF00});
        Invoke(a, "_root", "lineStyle", {});
        Invoke(a, "_root", "moveTo", {85, 85});
        for (auto [x, y] : {std::pair{95, 85}, {95, 95}, {85, 95}}) Invoke(a, "_root", "lineTo", {x, y});
    }
    Invoke(a, "_root", "endFill", {});
    return Scripted(a.End().Take());
}

// A field the timeline placed, 10 to 90 by 10 to 40, named "field", which
// scripts give a green background and a red border; or, masking, make the
// mask of the red sprite.
Bytes TimelineField(bool masking)
{
    SwfTags tags;
    tags.Background(0xFFFFFF);
    if (masking)
        RedSprite(tags);
    tags.Tag(TagDefineEditText, EditTextTag({.id = 5, .x0 = 10 * Px, .y0 = 10 * Px, .x1 = 90 * Px, .y1 = 40 * Px}))
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 3, .id = 5, .name = "field"}));
    SwfActions a;
    Set(a, "field", "background", true);
    Set(a, "field", "backgroundColor", 0x00FF00);
    if (masking) {
        // setMask(field): the argument is a clip, pushed by its name.
        a.Push({"field"}).Op(GetVariable).Push({1, "sq"}).Op(GetVariable).Push({"setMask"}).Op(CallMethod).Op(Pop);
    } else {
        Set(a, "field", "border", true);
        Set(a, "field", "borderColor", 0xFF0000);
    }
    return Scripted(tags, a.End().Take());
}

// clip.scrollRect = new flash.geom.Rectangle(x, 0, width, 100)
SwfActions& ScrollRect(SwfActions& a, const char* clip, int x, int width)
{
    a.Push({clip}).Op(GetVariable).Push({"scrollRect", 100, width, 0, x, 4, "flash"}).Op(GetVariable);
    return a.Push({"geom"}).Op(GetMember).Push({"Rectangle"}).Op(NewMethod).Op(SetMember);
}

// sq.setMask(clip)
SwfActions& MaskTheRedSprite(SwfActions& a, const char* clip)
{
    return a.Push({clip}).Op(GetVariable).Push({1, "sq"}).Op(GetVariable).Push({"setMask"}).Op(CallMethod).Op(Pop);
}

// A field from 10 to 40 of three square glyphs 20 pixels high, each 25 on
// from the last, in one line that does not wrap, masks the red sprite.
Bytes WideTextMask()
{
    SwfTags tags;
    RedSprite(tags.Background(0xFFFFFF))
        .Tag(TagDefineFont2, SquareFont2(1, "Squares", "A"))
        .Tag(TagDefineEditText, EditTextTag({.id = 5, .x0 = 10 * Px, .y0 = 10 * Px, .x1 = 40 * Px, .y1 = 40 * Px,
                                             .fontId = 1, .text = "AAA"}))
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 3, .id = 5, .name = "field"}));
    SwfActions a;
    return Scripted(tags, MaskTheRedSprite(a, "field").End().Take());
}

// A sprite (id 6) of a black rectangle from x 0 to width, over the red sprite.
SwfTags& BlackSprite(SwfTags& tags, int width)
{
    tags.Background(0xFFFFFF);
    return RedSprite(tags)
        .Tag(TagDefineShape3, RectangleShape(4, Pixels(0, 0, width, 100), SolidFill(Black)))
        .Sprite(6, 1, SwfTags().Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 4})).ShowFrame().End().Take());
}

// A sprite (id 7) holding sprite 6 as "inner".
SwfTags& Holder(SwfTags& tags)
{
    return tags.Sprite(7, 1, SwfTags().Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 6, .name = "inner"})).ShowFrame().End().Take());
}

// The left half of the stage (sprite "m") masks the red sprite; the mask's
// scroll rectangle starts 10 pixels in and is 20 wide: the mask moves 10
// pixels left and is not cropped.
Bytes MaskWithAScrollRectangle()
{
    SwfTags tags;
    BlackSprite(tags, 50).Tag(TagPlaceObject2, PlaceObject2({.depth = 3, .id = 6, .name = "m"}));
    SwfActions a;
    ScrollRect(a, "m", 10, 20);
    return Scripted(tags, MaskTheRedSprite(a, "m").End().Take());
}

// Sprite 7 ("outer") holds a black sprite ("inner") from x 0 to width
// over the red sprite; scrolled's scroll rectangle starts x in and is
// scrollWidth wide, and masked masks the red sprite.
Bytes NestedMask(int width, const char* scrolled, int x, int scrollWidth, const char* masked)
{
    SwfTags tags;
    Holder(BlackSprite(tags, width)).Tag(TagPlaceObject2, PlaceObject2({.depth = 3, .id = 7, .name = "outer"}));
    SwfActions a;
    ScrollRect(a, scrolled, x, scrollWidth);
    return Scripted(tags, MaskTheRedSprite(a, masked).End().Take());
}

// A sprite of two red squares, 10 to 20 and 80 to 90, whose bounds an
// opaque background fills: from its placement (of colour argb), or from a
// script.
Bytes OpaqueBackground(bool scripted, uint32_t argb = Blue)
{
    SwfTags tags;
    tags.Background(0xFFFFFF)
        .Tag(TagDefineShape3, RectangleShape(1, Pixels(10, 10, 20, 20), SolidFill(Red)))
        .Tag(TagDefineShape3, RectangleShape(2, Pixels(80, 80, 90, 90), SolidFill(Red)))
        .Sprite(3, 1,
                SwfTags()
                    .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1}))
                    .Tag(TagPlaceObject2, PlaceObject2({.depth = 2, .id = 2}))
                    .ShowFrame()
                    .End()
                    .Take());
    SwfActions a;
    if (scripted) {
        tags.Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 3, .name = "s"}));
        Set(a, "s", "opaqueBackground", 0x00FF00);
    } else {
        tags.Tag(TagPlaceObject3, PlaceObject3({.depth = 1, .id = 3}, {}, 0, argb, true));
    }
    return Scripted(tags, a.End().Take());
}

// A linear gradient from black to white whose square spans x 0 to 25.
SwfGradient BlackToWhiteGradient(uint8_t spread, uint8_t interpolation)
{
    SwfGradient g;
    g.spread = spread;
    g.interpolation = interpolation;
    g.matrix.a = g.matrix.d = 25.0 * Px / 32768;
    g.matrix.tx = static_cast<int32_t>(12.5 * Px);
    g.matrix.ty = 50 * Px;
    g.stops = {{0, Black}, {255, White}};
    return g;
}

// That gradient filling the stage, from a shape, or from a DefineMorphShape2
// at its start.
Bytes BlackToWhite(uint8_t spread, uint8_t interpolation, bool morph = false)
{
    SwfGradient g = BlackToWhiteGradient(spread, interpolation);
    SwfTags tags;
    if (morph)
        tags.Tag(TagDefineMorphShape2, MorphRectangle2(1, Pixels(0, 0, 100, 100), Pixels(0, 0, 100, 100), MorphGradientFill(g), {}, 0))
            .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1, .ratio = 0}));
    else
        tags.Tag(TagDefineShape3, RectangleShape(1, Pixels(0, 0, 100, 100), GradientFill(g)))
            .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1}));
    return Scripted(tags, {0});
}

// A gradient from black to white filling the stage by the main timeline's
// beginGradientFill, its box in pixels.
Bytes DrawnBlackToWhite(const char* type, double left, double top, double width, double height, const char* spread,
                        const char* interpolation, double focal = 0)
{
    SwfActions a;
    a.Push({focal, interpolation, spread, "matrixType", "box", "x", left, "y", top, "w", width, "h", height, "r", 0, 6})
        .Op(InitObject);
    a.Push({255, 0, 2}).Op(InitArray).Push({100, 100, 2}).Op(InitArray).Push({0xFFFFFF, 0x000000, 2}).Op(InitArray);
    a.Push({type, 8, "_root"}).Op(GetVariable).Push({"beginGradientFill"}).Op(CallMethod).Op(Pop);
    Invoke(a, "_root", "moveTo", {0, 0});
    for (auto [x, y] : {std::pair{100, 0}, {100, 100}, {0, 100}}) Invoke(a, "_root", "lineTo", {x, y});
    Invoke(a, "_root", "endFill", {});
    return Scripted(a.End().Take());
}

// The linear gradient above, its box 25 pixels wide from x 0.
Bytes DrawnBlackToWhite(const char* spread, const char* interpolation)
{
    return DrawnBlackToWhite("linear", 0, 0, 25, 100, spread, interpolation);
}

// A radial gradient black at its focal point, white at its rim, whose
// circle's radius is 1000 pixels and whose centre lies 990 pixels left of
// pixel 50's centre.
Bytes DrawnFocal(double focal)
{
    return DrawnBlackToWhite("radial", -1939.5, -950, 2000, 2000, "pad", "rgb", focal);
}

// The gradient filling the stage.
Bytes GradientStage(const SwfGradient& g)
{
    SwfTags tags;
    return Scripted(tags.Tag(TagDefineShape3, RectangleShape(1, Pixels(0, 0, 100, 100), GradientFill(g)))
                        .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1})),
                    {0});
}

// Stops over the whole stage's width: a ratio below the one before it
// stands at it.
Bytes StopsOutOfOrder(std::vector<std::pair<uint8_t, uint32_t>> stops, double side = 100)
{
    SwfGradient g;
    g.matrix.a = g.matrix.d = side * Px / 32768;
    g.matrix.tx = g.matrix.ty = 50 * Px;
    g.stops = std::move(stops);
    return GradientStage(g);
}

// Stops of a gradient of type (linear 0x10, radial 0x12) drawn so large
// that each entry of its 256-colour table is 10 pixels wide: entries first
// to first + 9 lie across the stage, entry e from pixel 10 (e - first), as
// a linear gradient runs from its left edge and a radial one from its
// centre, both 2550 pixels away from the last entry.
Bytes TenPixelEntries(uint8_t type, int first, std::vector<std::pair<uint8_t, uint32_t>> stops)
{
    SwfGradient g;
    g.type = type;
    const int start = (5 - 10 * first) * Px;  // where entry 0 lies, less half an entry
    g.matrix.a = g.matrix.d = (type == 0x10 ? 2550.0 : 5100.0) * Px / 32768;
    g.matrix.tx = type == 0x10 ? start + 1275 * Px : start;
    g.matrix.ty = 50 * Px;
    g.stops = std::move(stops);
    return GradientStage(g);
}

// Probes of the middles of entries, as TenPixelEntries lays them from first.
std::vector<Probe> Entries(int first, std::vector<std::pair<int, uint32_t>> colours)
{
    std::vector<Probe> probes;
    for (auto [entry, argb] : colours) probes.push_back({10 * (entry - first) + 5, 50, argb});
    return probes;
}

constexpr uint32_t Yellow = 0xFFFFFF00, Cyan = 0xFF00FFFF, Magenta = 0xFFFF00FF;

uint32_t GreyLevel(int level)
{
    return 0xFF000000 | level * 0x010101u;
}

// A red square whose left edge lies a quarter into pixel column 20, over
// a bitmap of red and blue texels 5 pixels wide, smoothed; before them
// the actions.
Bytes EdgesAndTexels(const Bytes& actions)
{
    SwfTags tags;
    tags.Background(0xFFFFFF)
        .Tag(TagDefineBitsLossless2, LosslessBitmap(7, 2, 2, {Red, Blue, Blue, Red}))
        .Tag(TagDefineShape3, RectangleShape(1, Pixels(0, 0, 10, 10), BitmapFill(0x40, 7, SwfMatrix{.a = 5 * Px, .d = 5 * Px})))
        .Tag(TagDefineShape3, RectangleShape(2, {405, 400, 1200, 1200}, SolidFill(Red)))
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1}))
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 2, .id = 2}));
    return Scripted(tags, actions);
}

struct FeatureRow {
    const char* name;
    std::function<Bytes()> movie;
    std::vector<Probe> probes;
    int tolerance = 3;
    RenderQuality quality = RenderQuality::High;
};

std::ostream& operator<<(std::ostream& out, const FeatureRow& row)
{
    return out << row.name;
}

class MovieFeatures : public testing::TestWithParam<FeatureRow> {};

TEST_P(MovieFeatures, FrameShowsThePixels)
{
    const FeatureRow& row = GetParam();
    ExpectProbes(DrawStage(row.movie(), 0, 100, 100, tvmplayer::ScaleMode::ShowAll, false, row.quality), row.probes,
                 row.tolerance);
}

// The grey a linear black-to-white gradient shows at t: t itself in sRGB,
// or t in linear light turned into sRGB.
uint32_t Grey(double t, bool linear)
{
    double c = linear ? (t <= 0.0031308 ? t * 12.92 : 1.055 * std::pow(t, 1 / 2.4) - 0.055) : t;
    auto v = static_cast<uint32_t>(std::lround(c * 255));
    return 0xFF000000 | v << 16 | v << 8 | v;
}

// Pixel x's centre along BlackToWhite's gradient, as each spread extends it.
double SpreadAt(int x, uint8_t spread)
{
    double t = (x + 0.5) / 25;
    if (spread == 0)
        return std::min(t, 1.0);
    double whole = std::floor(t), part = t - whole;
    return spread == 2 || static_cast<int>(whole) % 2 == 0 ? part : 1 - part;
}

std::vector<FeatureRow> GradientRows()
{
    static const char* const names[2][3] = {{"sRGB pad", "sRGB reflect", "sRGB repeat"},
                                            {"linear RGB pad", "linear RGB reflect", "linear RGB repeat"}};
    static const char* const morphNames[2][3] = {
        {"morph's sRGB pad", "morph's sRGB reflect", "morph's sRGB repeat"},
        {"morph's linear RGB pad", "morph's linear RGB reflect", "morph's linear RGB repeat"}};
    std::vector<FeatureRow> rows;
    for (uint8_t interpolation : {0, 1})
        for (uint8_t spread : {0, 1, 2}) {
            std::vector<Probe> probes;
            // Pixels 0 and 1 lie at the dark end, where sRGB climbs steeply
            // from black: a rough linear-light blend shows there first.
            for (int x : {0, 1, 5, 12, 20, 30, 41, 60})
                probes.push_back({x, 50, Grey(SpreadAt(x, spread), interpolation == 1)});
            rows.push_back({names[interpolation][spread], [=] { return BlackToWhite(spread, interpolation); }, probes});
            rows.push_back({morphNames[interpolation][spread], [=] { return BlackToWhite(spread, interpolation, true); }, probes});
            if (spread == 0)
                rows.push_back({interpolation ? "drawing methods' linear RGB pad" : "drawing methods' sRGB pad",
                                [=] { return DrawnBlackToWhite("pad", interpolation ? "linearRGB" : "rgb"); }, probes});
        }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Gradients, MovieFeatures, testing::ValuesIn(GradientRows()));

// The 256-entry table walked entry by entry, each moving on by one stop at
// most, in the stops' order in the movie, once it reaches the stop's ratio
// (a radial gradient once past it), and blending from the stop before in
// the movie to that one: stops that share a ratio show an entry each (a
// radial one an entry further out), and a stop out of order takes over
// from the one before it.
std::vector<FeatureRow> RatioTableRows()
{
    const std::vector<std::pair<uint8_t, uint32_t>> outOfOrder = {{31, Red},    {80, Green}, {50, Black},
                                                                  {100, White}, {200, Blue}, {150, Yellow}};
    // Six stops at 4, five at 150, one at 200 and three at 250: the fifteen a shape holds.
    const std::vector<std::pair<uint8_t, uint32_t>> groups = {
        {4, Red},     {4, Green},     {4, Blue},    {4, Yellow},  {4, Cyan},    {4, Black},   {150, White}, {150, Red},
        {150, Green}, {150, Blue},    {150, Magenta}, {200, Black}, {250, Red}, {250, Green}, {250, Blue}};
    const std::vector<std::pair<uint8_t, uint32_t>> pairs = {{70, Red}, {70, Black}, {140, White}, {140, Blue}};
    const std::vector<std::pair<uint8_t, uint32_t>> ends = {{0, Red}, {0, Black}, {255, White}, {255, Blue}};
    struct Row {
        const char* name;
        const std::vector<std::pair<uint8_t, uint32_t>>& stops;
        uint8_t type;
        int first;
        std::vector<std::pair<int, uint32_t>> entries;
    };
    // 81 is 31/50 of the way from 50 to 100, 82 32/50.
    const Row rows[] = {
        {"linear, a stop out of order", outOfOrder, 0x10, 76, {{80, Green}, {81, GreyLevel(158)}, {82, GreyLevel(163)}}},
        {"radial, a stop out of order", outOfOrder, 0x12, 76, {{80, Green}, {81, Green}, {82, GreyLevel(163)}}},
        {"linear, the last stop out of order", outOfOrder, 0x10, 196, {{200, Blue}, {201, Yellow}}},
        {"radial, the last stop out of order", outOfOrder, 0x12, 196, {{200, Blue}, {201, Blue}, {202, Yellow}}},
        // 9 is 5/146 of the way from black at 4 to white at 150.
        {"linear, six stops at 4", groups, 0x10, 0,
         {{3, Red}, {4, Red}, {5, Green}, {6, Blue}, {7, Yellow}, {8, Cyan}, {9, GreyLevel(9)}}},
        {"radial, six stops at 4", groups, 0x12, 0, {{4, Red}, {5, Red}, {6, Green}, {7, Blue}, {8, Yellow}, {9, Cyan}}},
        // 154 is 4/50 of the way from magenta to black.
        {"linear, five stops at 150", groups, 0x10, 146,
         {{149, GreyLevel(253)}, {150, White}, {151, Red}, {152, Green}, {153, Blue}, {154, 0xFFEB00EB}}},
        {"radial, five stops at 150", groups, 0x12, 146, {{150, White}, {151, White}, {152, Red}, {153, Green}, {154, Blue}}},
        {"linear, three stops at 250", groups, 0x10, 246, {{249, 0xFFFA0000}, {250, Red}, {251, Green}, {252, Blue}, {255, Blue}}},
        {"radial, three stops at 250", groups, 0x12, 246, {{250, Red}, {251, Red}, {252, Green}, {253, Blue}}},
        {"linear, two stops at 70", pairs, 0x10, 66, {{69, Red}, {70, Red}, {71, GreyLevel(4)}, {72, GreyLevel(7)}}},
        {"radial, two stops at 70", pairs, 0x12, 66, {{70, Red}, {71, Red}, {72, GreyLevel(7)}}},
        {"linear, two stops at 140", pairs, 0x10, 136, {{139, GreyLevel(251)}, {140, White}, {141, Blue}}},
        {"radial, two stops at 140", pairs, 0x12, 136, {{140, White}, {141, White}, {142, Blue}}},
        {"linear, two stops at 0", ends, 0x10, 0, {{0, Red}, {1, GreyLevel(1)}, {2, GreyLevel(2)}}},
        {"radial, two stops at 0", ends, 0x12, 0, {{0, Red}, {1, Red}, {2, GreyLevel(2)}}},
        {"linear, two stops at 255", ends, 0x10, 246, {{254, GreyLevel(254)}, {255, White}}},
        {"radial, two stops at 255", ends, 0x12, 246, {{254, GreyLevel(254)}, {255, White}}},
    };
    std::vector<FeatureRow> out;
    for (const Row& row : rows)
        out.push_back({row.name, [stops = row.stops, type = row.type, first = row.first] { return TenPixelEntries(type, first, stops); },
                       Entries(row.first, row.entries), 1});
    return out;
}

INSTANTIATE_TEST_SUITE_P(RatioTable, MovieFeatures, testing::ValuesIn(RatioTableRows()));

TEST(DrawnFocalGradients, FocalPointIsCutTo8Dot8AndKeptShortOfTheRim)
{
    // 0.905 is 231.68 256ths: the gradient drawn is that of 231/256.
    EXPECT_EQ(DrawStage(DrawnFocal(0.905)), DrawStage(DrawnFocal(231 / 256.0)));
    // A focal point on the rim stands at 0.98 of the radius: pixel 45's
    // centre lies a quarter of the way from it to the rim, 51's 0.55, 55's 0.75.
    ExpectProbes(DrawStage(DrawnFocal(1)), {{45, 50, GreyLevel(64)}, {51, 50, GreyLevel(140)}, {55, 50, GreyLevel(191)}},
                 1);
}

INSTANTIATE_TEST_SUITE_P(
    Stage, MovieFeatures,
    testing::Values(
        FeatureRow{"drawing methods by name on the main timeline", DrawnOnTheRoot,
                   {{30, 30, Red}, {58, 58, Red}, {80, 80, White}, {5, 30, White}}},
        FeatureRow{"drawing methods by name in a timeline function", DrawnInATimelineFunction,
                   {{50, 80, Blue}, {50, 84, White}, {30, 30, Green}, {50, 30, White}}},
        FeatureRow{"a fill's end closes it with the line", [] { return FillClosed(false); },
                   {{20, 50, Blue}, {50, 50, Red}, {80, 50, Blue}, {15, 50, White}}},
        FeatureRow{"a new fill closes the one before with the line", [] { return FillClosed(true); },
                   {{20, 50, Blue}, {50, 50, Red}, {80, 50, Blue}, {15, 50, White}, {90, 90, Green}, {90, 82, White}}},
        // The border is a hairline a pixel wide in the columns and rows the
        // box's edges fall in: 10 and 90, 10 and 40; the background fills
        // the box inside.
        FeatureRow{"timeline text field changed by scripts", [] { return TimelineField(false); },
                   {{9, 20, White}, {10, 20, Red}, {11, 20, Green}, {89, 20, Green}, {90, 20, Red}, {91, 20, White},
                    {50, 9, White}, {50, 10, Red}, {50, 11, Green}, {50, 39, Green}, {50, 40, Red}, {50, 41, White}},
                   0},
        FeatureRow{"timeline text field as a mask", [] { return TimelineField(true); },
                   {{50, 25, Red}, {50, 60, White}, {5, 25, White}}},
        FeatureRow{"a mask's scroll rectangle moves it and does not crop it", MaskWithAScrollRectangle,
                   {{5, 50, Red}, {35, 50, Red}, {45, 50, White}, {80, 50, White}}},
        // The mask holds a black sprite over the left half of the stage
        // whose scroll rectangle starts 10 pixels in and is 20 wide: inside
        // the mask it only moves the sprite, which masks from 0 to 40.
        FeatureRow{"a clip in a mask is moved by its scroll rectangle, not cropped",
                   [] { return NestedMask(50, "outer.inner", 10, 20, "outer"); },
                   {{5, 50, Red}, {35, 50, Red}, {45, 50, White}, {80, 50, White}}},
        // Glyphs from 12 to 32, 37 to 57 and 62 to 82 mask, though the
        // field's box ends at 40.
        FeatureRow{"a text field wider than its box as a mask", WideTextMask,
                   {{22, 22, Red}, {47, 22, Red}, {72, 22, Red}, {35, 22, White}, {47, 50, White}}},
        // The mask, the left half of the stage, lies in a clip whose scroll
        // rectangle starts 10 pixels in: the mask lies 10 pixels further left.
        FeatureRow{"a mask in a clip with a scroll rectangle moves with it",
                   [] { return NestedMask(50, "outer", 10, 100, "outer.inner"); },
                   {{5, 50, Red}, {35, 50, Red}, {45, 50, White}}},
        FeatureRow{"opaque background of a placement", [] { return OpaqueBackground(false); },
                   {{15, 15, Red}, {50, 50, Blue}, {85, 85, Red}, {5, 50, White}, {95, 50, White}}},
        FeatureRow{"opaque background of a placement whose colour has no alpha",
                   [] { return OpaqueBackground(false, Blue & 0xFFFFFF); },
                   {{15, 15, Red}, {50, 50, Blue}, {5, 50, White}}},
        FeatureRow{"opaque background a script sets", [] { return OpaqueBackground(true); },
                   {{15, 15, Red}, {50, 50, Green}, {5, 50, White}}},
        // Stops 0 black, 200 white, then 100 red, which stands at 200: black
        // to white up to 200/255 of the way, red after. Pixel 49's centre is
        // 0.495 of the way: 0.631 from black to white.
        FeatureRow{"a ratio below the one before it", [] { return StopsOutOfOrder({{0, Black}, {200, White}, {100, Red}}); },
                   {{49, 50, 0xFFA1A1A1}, {90, 50, Red}}},
        // Low quality: pixel 20's centre lies inside the square's edge and
        // takes its colour whole; the bitmap's texels keep their colours
        // whole at their edges, unsmoothed. High smooths both.
        FeatureRow{"low quality draws hard edges", [] { return EdgesAndTexels({0}); },
                   {{20, 40, Red}, {19, 40, White}, {4, 2, Red}, {5, 2, Blue}}, 0, RenderQuality::Low},
        FeatureRow{"medium quality smooths edges, not bitmaps", [] { return EdgesAndTexels({0}); },
                   {{20, 40, 0xFFFF4040}, {19, 40, White}, {4, 2, Red}, {5, 2, Blue}}, 12, RenderQuality::Medium},
        FeatureRow{"high quality smooths them", [] { return EdgesAndTexels({0}); },
                   {{20, 40, 0xFFFF4040}, {4, 2, 0xFF990066}}, 12},
        FeatureRow{"a script sets _quality", [] { return EdgesAndTexels(SwfActions().Push({"_quality", "LOW"}).Op(SetVariable).End().Take()); },
                   {{20, 40, Red}, {4, 2, Red}}, 0},
        FeatureRow{"a script sets _highquality", [] { return EdgesAndTexels(SwfActions().Push({"_highquality", 0}).Op(SetVariable).End().Take()); },
                   {{20, 40, Red}, {4, 2, Red}}, 0},
        FeatureRow{"ToggleQuality turns high to low", [] { return EdgesAndTexels(SwfActions().Op(ToggleQuality).End().Take()); },
                   {{20, 40, Red}, {4, 2, Red}}, 0}));

}

namespace {

// What scripts read back of the features above: a placement's opaque
// background and bitmap caching, the quality, a timeline field's text, and
// a clip's bounds, which take in half its lines' width: a square from 20
// to 80 outlined 10 pixels wide reaches from 15 to 85.
TEST(MovieFeatureScripts, ReadBackWhatWasPlacedOrSet)
{
    SwfTags tags;
    tags.Tag(TagDefineShape3, RectangleShape(1, Pixels(10, 10, 20, 20), SolidFill(Red)))
        .Sprite(3, 1, SwfTags().Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1})).ShowFrame().End().Take())
        .Tag(TagPlaceObject3, PlaceObject3({.depth = 1, .id = 3, .name = "s"}, {}, 0, Blue, true))
        .Tag(TagDefineEditText, EditTextTag({.id = 5, .x1 = 50 * Px, .y1 = 20 * Px, .text = "placed"}))
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 2, .id = 5, .name = "field"}))
        .Tag(TagDefineShape3, RectangleShape(6, Pixels(20, 20, 80, 80), SolidFill(Red), 10 * Px, Blue))
        .Sprite(7, 1, SwfTags().Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 6})).ShowFrame().End().Take())
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 3, .id = 7, .name = "o"}));
    SwfActions a;
    auto trace = [&](const char* object, const char* name) { a.Push({object}).Op(GetVariable).Push({name}).Op(GetMember).Op(Trace); };
    trace("s", "opaqueBackground");
    trace("s", "cacheAsBitmap");
    Set(a, "s", "opaqueBackground", Null());
    trace("s", "opaqueBackground");
    a.Push({"_quality"}).Op(GetVariable).Op(Trace);
    a.Push({"_quality", "best"}).Op(SetVariable).Push({"_highquality"}).Op(GetVariable).Op(Trace);
    trace("field", "text");
    Set(a, "field", "text", "changed");
    trace("field", "text");
    trace("o", "_width");
    a.Push({0, "o"}).Op(GetVariable).Push({"getBounds"}).Op(CallMethod).Push({"xMin"}).Op(GetMember).Op(Trace);
    TestClock clock;
    Recorder recorder;
    tvmplayer::MoviePlayer player(clock);
    player.SetScriptEvents(recorder);
    ASSERT_TRUE(player.Load(Scripted(tags, a.End().Take())));
    EXPECT_EQ(recorder.Joined(), "255|true|undefined|HIGH|2|placed|changed|70|15");
    EXPECT_EQ(player.Quality, RenderQuality::Best);
}

// A clock whose every reading is step milliseconds on from the last.
class SteppingClock : public tvmplayer::Clock {
public:
    explicit SteppingClock(uint32_t step) : step_(step) {}
    uint32_t Milliseconds() override { return now_ += step_; }

private:
    uint32_t step_, now_ = 0;
};

// Auto-low draws low, and rises to high once a frame is drawn within the
// movie's frame time by the clock; while frames take a second each it
// stays low.
TEST(AutoLowQuality, RisesToHighOnceFramesDrawInTime)
{
    for (uint32_t step : {0u, 1000u}) {
        SCOPED_TRACE(testing::Message() << step << " ms a reading");
        SteppingClock clock(step);
        tvmplayer::MoviePlayer player(clock);
        player.Quality = RenderQuality::Low;
        player.RaiseQuality = true;
        ASSERT_TRUE(player.Load(EdgesAndTexels({0})));
        std::vector<uint32_t> pixels(100 * 100);
        player.Render({pixels.data(), 100, 100, 100});
        ExpectProbes(pixels, {{20, 40, Red}}, 0);
        bool rises = step == 0;
        EXPECT_EQ(player.Quality, rises ? RenderQuality::High : RenderQuality::Low);
        player.Render({pixels.data(), 100, 100, 100});
        ExpectProbes(pixels, {{20, 40, rises ? 0xFFFF4040 : Red}}, rises ? 12 : 0);
    }
}

}
