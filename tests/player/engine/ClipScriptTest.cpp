// Scripts acting on the clips of the stage: what tags placed and what
// scripts made is one display list, so that what a script does to a clip
// shows in the picture, and sprites' own frame actions and clip events run.
#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "StageDrawing.h"
#include "SwfDrawing.h"
#include "SwfText.h"

namespace {

using namespace actiontest;
using namespace tvmtest;
using tvmplayer::MoviePlayer;

// Colours are 0xAARRGGBB, the form in which the probes compare rendered pixels.
constexpr uint32_t Red = 0xFFFF0000, White = 0xFFFFFFFF;
// This is SWF tag code 56, ExportAssets, whose body SquareSprite writes by hand.
constexpr uint16_t TagExportAssets = 56;

// A red square of 10 pixels at the origin (id 1) and a sprite of it (id 2,
// exported as "square").
SwfTags& SquareSprite(SwfTags& tags)
{
    // The ExportAssets body is a 16-bit little-endian count of 1, then character id 2 and its
    // null-ended name.
    Bytes exported = {1, 0, 2, 0};
    for (char c : std::string("square")) exported.push_back(static_cast<uint8_t>(c));
    exported.push_back(0);
    // Shape 1 is only defined here. The sprite's single frame places it at depth 1, so a clip of
    // symbol 2 draws the square at its own origin.
    return tags.Tag(TagDefineShape3, RectangleShape(1, {0, 0, 10 * Px, 10 * Px}, SolidFill(Red)))
        .Sprite(2, 1, SwfTags().Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1})).ShowFrame().End().Take())
        .Tag(TagExportAssets, exported);
}

// new flash.package.name(the arguments and their count pushed before)
SwfActions& Flash(SwfActions& actions, const char* package, const char* name)
{
    // NewMethod takes the method name from the top and the object flash.package under it. The
    // count and arguments must already lie below these.
    return actions.Push({"flash"}).Op(GetVariable).Push({package}).Op(GetMember).Push({name}).Op(NewMethod);
}

SwfActions& Geom(SwfActions& actions, const char* name)
{
    return Flash(actions, "geom", name);
}

SwfActions& TraceMember(SwfActions& actions, const char* object, const char* name)
{
    // The object is looked up as a variable and the name read from it with GetMember.
    return actions.Push({object}).Op(GetVariable).Push({name}).Op(GetMember).Op(Trace);
}

Bytes Say(const char* text)
{
    return SwfActions().Push({text}).Op(Trace).Take();
}

// The rows of a test load one movie after another into this one player and clear the recorder's
// lines in between, so each row compares only its own traces.
class ClipScripts : public testing::Test {
protected:
    TestClock clock;
    Recorder recorder;
    MoviePlayer player{clock};

    // This is set before any Load, so the traces of a movie's first frame, which Load already
    // runs, are kept.
    void SetUp() override { player.SetScriptEvents(recorder); }

    // Loads a version 8 movie on a 100 by 100 pixel stage; frames must match the ShowFrame tags
    // the caller wrote.
    void Load(const Bytes& tags, uint16_t frames = 1)
    {
        SwfMovie movie;
        movie.version = 8;
        movie.widthTwips = movie.heightTwips = 100 * Px;
        movie.frameCount = frames;
        movie.tags = tags;
        ASSERT_TRUE(player.Load(MakeSwf(movie)));
    }

    std::vector<uint32_t> Draw()
    {
        // Holds one value per pixel of the whole stage, which the probes read by x and y.
        std::vector<uint32_t> pixels(100 * 100);
        player.Render({pixels.data(), 100, 100, 100});
        return pixels;
    }
};

TEST_F(ClipScripts, WhatScriptsDoToClipsShows)
{
    // lines holds the expected traces joined by "|"; left empty, the row must trace nothing.
    struct Row {
        const char* name;
        Bytes actions;
        std::vector<Probe> probes;
        const char* lines = "";
    };
    SwfActions moved, hidden, scaled, faded, attached, duplicated, removed, byTarget, swapped;
    // box is the square sprite at 0, 0. At _x 50 it covers 50 to 60, so 55 is red and 5 turns
    // white.
    Set(moved, "box", "_x", 50);
    Set(hidden, "box", "_visible", false);
    // At 300 per cent the 10 pixel square spans 0 to 30: red at 25, white at 35.
    Set(scaled, "box", "_xscale", 300);
    // Half red over white brings green and blue to about 255 / 2 = 0x80, hence 0xFFFF8080.
    Set(faded, "box", "_alpha", 50);
    // attachMovie("square", "a", 3) makes a second square; moved down to 50, it shows at 5, 55
    // while box stays at 5, 5.
    Invoke(attached, "_root", "attachMovie", {"square", "a", 3});
    Set(attached, "a", "_y", 50);
    // The copy at depth 4 moves to 80, leaving the original in place, so both 85 and 5 are red.
    Invoke(duplicated, "box", "duplicateMovieClip", {"b", 4});
    Set(duplicated, "b", "_x", 80);
    // The square attached at 40 is removed again, so 45 is white and only box shows.
    Invoke(removed, "_root", "attachMovie", {"square", "a", 3});
    Set(removed, "a", "_x", 40);
    Invoke(removed, "a", "removeMovieClip", {});
    // SetProperty pops the value, the property index and the target. Index 0 is _x, so box moves
    // to 60 and 65 is red.
    byTarget.Push({"box", 0, 60}).Op(SetProperty);
    // A faint clip above the box; swapped, the box lies above it.
    Invoke(swapped, "_root", "attachMovie", {"square", "g", 0});
    // box is hidden, so the probe sees only g: 40 per cent red over white leaves green and blue at
    // 0.6 × 255 = 153, which is 0x99.
    Set(swapped, "g", "_alpha", 40);
    Set(swapped, "box", "_visible", false);
    Invoke(swapped, "box", "swapDepths", {"g"});
    for (const char* clip : {"box", "g"})
        swapped.Push({0, clip}).Op(GetVariable).Push({"getDepth"}).Op(CallMethod).Op(Trace);
    SwfActions coloured, transformed, moved2, inverted, shadowed, scrolled;
    // c = new Color(box): NewObject takes the class name, then the count 1, then box as its
    // argument.
    coloured.Push({"c", "box"}).Op(GetVariable).Push({1, "Color"}).Op(NewObject).Op(SetVariable);
    Invoke(coloured, "c", "setRGB", {0x00FF00});
    // getRGB answers the green just set, 0x00FF00, which traces as 65280.
    coloured.Push({0, "c"}).Op(GetVariable).Push({"getRGB"}).Op(CallMethod).Op(Trace);
    // box.transform.colorTransform = new flash.geom.ColorTransform(1, 1, 1, 1, 0, 0, 255, 0)
    transformed.Push({"box"}).Op(GetVariable).Push({"transform"}).Op(GetMember).Push({"colorTransform"});
    // The arguments are pushed last first with the count 8. A blue offset of 255 on red gives
    // 0xFFFF00FF, and only the box's pixels change.
    Geom(transformed.Push({0, 255, 0, 0, 1, 1, 1, 1, 8}), "ColorTransform").Op(SetMember);
    // box.transform.matrix = new flash.geom.Matrix(2, 0, 0, 1, 40, 0)
    moved2.Push({"box"}).Op(GetVariable).Push({"transform"}).Op(GetMember).Push({"matrix"});
    // Scaled twice and moved 40, the square spans 40 to 60, and _x and _xscale read back as 40 and
    // 200.
    Geom(moved2.Push({0, 40, 1, 0, 0, 2, 6}), "Matrix").Op(SetMember);
    for (const char* name : {"_x", "_xscale"}) TraceMember(moved2, "box", name);
    // Inverting the white behind the box gives black there, while the stage beside it stays white.
    Set(inverted, "box", "blendMode", "invert");
    // box.filters = [new flash.filters.DropShadowFilter(20, 0, 0x0000FF, 1, 0, 0)]
    shadowed.Push({"box"}).Op(GetVariable).Push({"filters"});
    // Distance 20 at angle 0 with no blur puts a blue copy at 20 to 30, leaving white at 15.
    // InitArray with the count 1 wraps the filter in an array.
    shadowed.Push({0, 0, 1, 0x0000FF, 0, 20, 6}).Push({"flash"}).Op(GetVariable).Push({"filters"}).Op(GetMember)
        .Push({"DropShadowFilter"}).Op(NewMethod).Push({1}).Op(InitArray).Op(SetMember);
    // box.scrollRect = new flash.geom.Rectangle(5, 0, 5, 10)
    scrolled.Push({"box"}).Op(GetVariable).Push({"scrollRect"});
    // Only x 5 to 10 of the box shows, drawn from the clip's origin: red at 2, white at 7.
    Geom(scrolled.Push({10, 5, 0, 5, 4}), "Rectangle").Op(SetMember);
    // b = new BitmapData(20, 10, false, blue); its right half green; on the root above the box.
    SwfActions bitmap;
    // Makes BitmapData(20, 10, false, blue). The colour is given as a double because it exceeds
    // the largest int.
    Flash(bitmap.Push({"b", double(0xFF0000FF), false, 10, 20, 4}), "display", "BitmapData").Op(SetVariable);
    // fillRect's colour is pushed first, being its last argument, then Rectangle(10, 0, 10, 10),
    // so the call takes the rectangle first.
    Geom(bitmap.Push({double(0xFF00FF00), 10, 10, 0, 10, 4}), "Rectangle");
    bitmap.Push({2, "b"}).Op(GetVariable).Push({"fillRect"}).Op(CallMethod).Op(Pop);
    // _root.attachBitmap(b, 5) puts the bitmap above box: blue at 5, green at 15, and white past
    // its 20 pixel width.
    bitmap.Push({5, "b"}).Op(GetVariable).Push({2, "_root"}).Op(GetVariable).Push({"attachBitmap"}).Op(CallMethod).Op(Pop);
    TraceMember(bitmap, "b", "width");
    // b.getPixel(15, 5) answers green without alpha, which traces as 65280.
    bitmap.Push({5, 15, 2, "b"}).Op(GetVariable).Push({"getPixel"}).Op(CallMethod).Op(Trace);
    // The box drawn into a transparent bitmap at 20, 20, shown by a clip at 50, 0.
    SwfActions drawn;
    // The bitmap is 40 by 40, transparent, and filled with 0.
    Flash(drawn.Push({"b", 0, true, 40, 40, 4}), "display", "BitmapData").Op(SetVariable);
    // The matrix is pushed before box, so draw receives (box, matrix) and the square lands at 20
    // to 30.
    Geom(drawn.Push({20, 20, 1, 0, 0, 1, 6}), "Matrix").Push({"box"}).Op(GetVariable);
    drawn.Push({2, "b"}).Op(GetVariable).Push({"draw"}).Op(CallMethod).Op(Pop);
    Invoke(drawn, "_root", "createEmptyMovieClip", {"c", 6});
    Set(drawn, "c", "_x", 50);
    // c.attachBitmap(b, 1), with c at 50, shows the drawn square at 70 to 80: red at 75, 25 and
    // white at 65, 25.
    drawn.Push({1, "b"}).Op(GetVariable).Push({2, "c"}).Op(GetVariable).Push({"attachBitmap"}).Op(CallMethod).Op(Pop);
    // getPixel32(25, 25) is opaque red, 0xFFFF0000, which is 4294901760.
    drawn.Push({25, 25, 2, "b"}).Op(GetVariable).Push({"getPixel32"}).Op(CallMethod).Op(Trace);
    // The square attached at 5, 0 masks the box and shows only as its mask.
    SwfActions masked;
    Invoke(masked, "_root", "attachMovie", {"square", "m", 2});
    Set(masked, "m", "_x", 5);
    // box.setMask(m) leaves red only from 5 to 10, where both overlap; 2 and 12 are white.
    masked.Push({"m"}).Op(GetVariable).Push({1, "box"}).Op(GetVariable).Push({"setMask"}).Op(CallMethod).Op(Pop);
    // Bounds and points between the box's space and the stage's.
    SwfActions placed;
    Set(placed, "box", "_x", 20);
    // box now spans 20 to 40 on the stage.
    Set(placed, "box", "_xscale", 200);
    for (SwfValue space : {SwfValue("_root"), SwfValue("box")}) {
        // Calls box.getBounds(space). Against _root the bounds are 20 and 40, and in box's own
        // space 0 and 10.
        placed.Push({space}).Op(GetVariable).Push({1, "box"}).Op(GetVariable).Push({"getBounds"}).Op(CallMethod);
        // PushDuplicate keeps the bounds object on the stack for both reads.
        placed.Op(PushDuplicate).Push({"xMin"}).Op(GetMember).Op(Trace).Push({"xMax"}).Op(GetMember).Op(Trace);
    }
    // p = {x: 1, y: 2}; InitObject takes the pair count 2, then value and name pairs.
    placed.Push({"p", "x", 1, "y", 2, 2}).Op(InitObject).Op(SetVariable);
    // localToGlobal changes p in place to 20 + 1 × 2 = 22, and globalToLocal then brings it back
    // to 1.
    placed.Push({"p"}).Op(GetVariable).Push({1, "box"}).Op(GetVariable).Push({"localToGlobal"}).Op(CallMethod).Op(Pop);
    TraceMember(placed, "p", "x");
    placed.Push({"p"}).Op(GetVariable).Push({1, "box"}).Op(GetVariable).Push({"globalToLocal"}).Op(CallMethod).Op(Pop);
    TraceMember(placed, "p", "x");
    // The arguments come out as hitTest(x, 5) against box's bounds of 20 to 40: 30 gives true and
    // 45 false.
    for (int x : {30, 45}) placed.Push({5, x, 2, "box"}).Op(GetVariable).Push({"hitTest"}).Op(CallMethod).Op(Trace);
    // The stage's size; a key that is never down.
    SwfActions stage;
    for (const char* name : {"width", "height"}) TraceMember(stage, "Stage", name);
    // Key.isDown(Key.LEFT) is false, as this test presses no key.
    stage.Push({"Key"}).Op(GetVariable).Push({"LEFT"}).Op(GetMember).Push({1, "Key"}).Op(GetVariable)
        .Push({"isDown"}).Op(CallMethod).Op(Trace);
    std::vector<Row> rows = {
        {"moved", moved.Take(), {{55, 5, Red}, {5, 5, White}}},
        {"hidden", hidden.Take(), {{5, 5, White}}},
        {"scaled", scaled.Take(), {{25, 5, Red}, {35, 5, White}}},
        {"faded", faded.Take(), {{5, 5, 0xFFFF8080}}},
        {"attached", attached.Take(), {{5, 55, Red}, {5, 5, Red}}},
        {"duplicated", duplicated.Take(), {{85, 5, Red}, {5, 5, Red}}},
        {"removed", removed.Take(), {{45, 5, White}, {5, 5, Red}}},
        {"by target", byTarget.Take(), {{65, 5, Red}, {5, 5, White}}},
        {"swapped", swapped.Take(), {{5, 5, 0xFFFF9999}}, "0|-16383"},
        {"coloured", coloured.Take(), {{5, 5, 0xFF00FF00}}, "65280"},
        {"colour transform", transformed.Take(), {{5, 5, 0xFFFF00FF}, {15, 5, White}}},
        {"matrix", moved2.Take(), {{45, 5, Red}, {55, 5, Red}, {65, 5, White}, {5, 5, White}}, "40|200"},
        {"blend mode", inverted.Take(), {{5, 5, 0xFF000000}, {15, 5, White}}},
        {"filters", shadowed.Take(), {{5, 5, Red}, {25, 5, 0xFF0000FF}, {15, 5, White}}},
        {"scroll rectangle", scrolled.Take(), {{2, 5, Red}, {7, 5, White}}},
        {"stage", stage.Take(), {{5, 5, Red}}, "100|100|false"},
        {"masked", masked.Take(), {{2, 5, White}, {7, 5, Red}, {12, 5, White}}},
        {"bounds and points", placed.Take(), {{25, 5, Red}, {35, 5, Red}}, "20|40|0|10|22|1|true|false"},
        {"bitmap", bitmap.Take(), {{5, 5, 0xFF0000FF}, {15, 5, 0xFF00FF00}, {25, 5, White}}, "20|65280"},
        {"drawn into a bitmap", drawn.Take(), {{75, 25, Red}, {65, 25, White}, {5, 5, Red}}, "4294901760"},
    };
    // Each row loads a fresh movie whose first frame places box before running the row's actions,
    // so the actions find box.
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        SwfTags tags;
        SquareSprite(tags)
            .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 2, .name = "box"}))
            .DoAction(row.actions)
            .ShowFrame();
        Load(tags.End().Take());
        // The last argument, 3, is the tolerance, the same as the default tolerance of the next
        // test's rows.
        ExpectProbes(Draw(), row.probes, 3);
        EXPECT_EQ(recorder.Joined(), row.lines);
        // Clearing here lets the next row's lines start empty.
        recorder.Lines.clear();
    }
}

// A square of the drawing methods from x0, y0 to x1, y1 in clip d.
SwfActions& DrawSquare(SwfActions& actions, int x0, int y0, int x1, int y1)
{
    Invoke(actions, "d", "moveTo", {x0, y0});
    // Four lineTo calls, the last back to x0, y0, close the outline.
    for (auto [x, y] : {std::pair{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) Invoke(actions, "d", "lineTo", {x, y});
    return actions;
}

TEST_F(ClipScripts, DrawingMethodsDrawBelowTheClipsChildren)
{
    constexpr uint32_t Blue = 0xFF0000FF, Green = 0xFF00FF00;
    struct Row {
        const char* name;
        std::vector<Probe> probes;
        int tolerance = 3;
    };
    // Each row pairs its expectations with its own actions, which add begins by creating the empty
    // clip d at depth 1.
    std::vector<std::pair<Row, SwfActions>> rows;
    // add returns a reference into rows, valid only until the next add, since push_back may move
    // the elements. Each row's actions are therefore finished before the next row is added.
    auto add = [&](Row row) -> SwfActions& {
        rows.push_back({row, SwfActions()});
        return Invoke(rows.back().second, "_root", "createEmptyMovieClip", {"d", 1});
    };
    // A blue square from 10 to 30 makes 20, 20 blue and leaves 5, 5 and 35, 35 white.
    SwfActions& filled = add({"filled square", {{20, 20, Blue}, {5, 5, White}, {35, 35, White}}});
    Invoke(filled, "d", "beginFill", {0x0000FF});
    Invoke(DrawSquare(filled, 10, 10, 30, 30), "d", "endFill", {});

    // The fill closes itself at endFill; the child at 15, 15 covers it.
    SwfActions& below = add({"below a child", {{20, 20, Red}, {12, 12, Blue}, {28, 12, Blue}}});
    // Full alpha is given here explicitly, and the path below stops at 10, 30 without returning to
    // its start.
    Invoke(below, "d", "beginFill", {0x0000FF, 100});
    Invoke(below, "d", "moveTo", {10, 10});
    for (auto [x, y] : {std::pair{30, 10}, {30, 30}, {10, 30}}) Invoke(below, "d", "lineTo", {x, y});
    Invoke(below, "d", "endFill", {});
    // d.attachMovie places the square child s inside d, above d's drawing.
    Invoke(below, "d", "attachMovie", {"square", "s", 1});
    // d.s._x and d.s._y are set to 15, so the child spans 15 to 25. It covers 20, 20 in red while
    // 12, 12 and 28, 12 stay blue.
    below.Push({"d"}).Op(GetVariable).Push({"s"}).Op(GetMember).Push({"_x", 15}).Op(SetMember);
    below.Push({"d"}).Op(GetVariable).Push({"s"}).Op(GetMember).Push({"_y", 15}).Op(SetMember);

    SwfActions& cleared = add({"cleared", {{20, 20, White}}});
    Invoke(cleared, "d", "beginFill", {0x0000FF});
    // clear erases the path before endFill, so nothing is drawn.
    Invoke(DrawSquare(cleared, 10, 10, 30, 30), "d", "clear", {});

    SwfActions& line = add({"line", {{50, 50, Green}, {50, 45, White}, {20, 50, Green}}});
    // Draws a 4 pixel green line along y 50: green at 50, 50 and 20, 50, white 5 pixels above.
    Invoke(line, "d", "lineStyle", {4, 0x00FF00, 100});
    Invoke(line, "d", "moveTo", {0, 50});
    Invoke(line, "d", "lineTo", {100, 50});

    SwfActions& curve = add({"curve", {{50, 60, Green}, {50, 80, White}}});
    Invoke(curve, "d", "lineStyle", {4, 0x00FF00});
    Invoke(curve, "d", "moveTo", {0, 100});
    // The curve runs from 0, 100 with control 50, 20 to 100, 100. At t = 0.5, y is 0.25 × 100 +
    // 0.5 × 20 + 0.25 × 100 = 60, so 50, 60 is green and 50, 80 under the curve is white.
    Invoke(curve, "d", "curveTo", {50, 20, 100, 100});

    // Black to white from left to right over the stage.
    SwfActions& gradient = add({"gradient", {{2, 50, 0xFF000000}, {50, 50, 0xFF808080}, {98, 50, White}}, 12});
    // The matrix object is pushed first, being the last argument: a box of 0, 0, 100, 100 with no
    // rotation.
    gradient.Push({"matrixType", "box", "x", 0, "y", 0, "w", 100, "h", 100, "r", 0, 6}).Op(InitObject);
    // InitArray takes the count, then the elements first to last from the top. That gives ratios
    // [0, 255], alphas [100, 100] and colours [0, 0xFFFFFF], black first.
    gradient.Push({255, 0, 2}).Op(InitArray).Push({100, 100, 2}).Op(InitArray).Push({0xFFFFFF, 0, 2}).Op(InitArray);
    // Calls beginGradientFill("linear", colours, alphas, ratios, matrix) with 5 arguments.
    gradient.Push({"linear", 5, "d"}).Op(GetVariable).Push({"beginGradientFill"}).Op(CallMethod).Op(Pop);
    // Over the whole stage this gives black at 2, mid grey 0x80 at 50 and white at 98.
    Invoke(DrawSquare(gradient, 0, 0, 100, 100), "d", "endFill", {});

    // A bitmap of 10 by 10, green on its left half and blue on its right,
    // fills a square 40 by 20 at the origin; arguments: what the call's
    // arguments after the bitmap push, the last first.
    auto bitmapFill = [&](Row row, SwfActions arguments, int count) -> SwfActions& {
        SwfActions& actions = add(row);
        // b = new BitmapData(10, 10, false, blue).
        Flash(actions.Push({"b", double(0xFF0000FF), false, 10, 10, 4}), "display", "BitmapData").Op(SetVariable);
        // fillRect with Rectangle(0, 0, 5, 10) and green turns the left half green.
        Geom(actions.Push({double(0xFF00FF00), 10, 5, 0, 0, 4}), "Rectangle");
        actions.Push({2, "b"}).Op(GetVariable).Push({"fillRect"}).Op(CallMethod).Op(Pop);
        actions.Append(arguments.Take()).Push({"b"}).Op(GetVariable).Push({count + 1, "d"}).Op(GetVariable);
        actions.Push({"beginBitmapFill"}).Op(CallMethod).Op(Pop);
        return Invoke(DrawSquare(actions, 0, 0, 40, 20), "d", "endFill", {});
    };
    // Repeated with a period of 10: green at 2 and 12, blue at 7 and 37, nothing past 40.
    bitmapFill({"bitmap fill repeated", {{2, 5, Green}, {7, 5, Blue}, {12, 5, Green}, {37, 15, Blue}, {45, 5, White}}},
               {}, 0);
    // beginBitmapFill(b, null, false) has no matrix and no repeat, so the blue right edge
    // stretches on: blue at 12 and 37, green only at 2.
    bitmapFill({"bitmap fill clamped", {{2, 5, Green}, {7, 5, Blue}, {12, 5, Blue}, {2, 15, Green}, {37, 15, Blue}}},
               SwfActions().Push({false, Null()}), 2);
    // Scaled twice and moved 5 pixels right: green from 5 to 15, blue to 25.
    SwfActions scaled;
    // Matrix(2, 0, 0, 2, 5, 0), pushed last first.
    Geom(scaled.Push({0, 5, 2, 0, 0, 2, 6}), "Matrix");
    // The tile before this one starts at -15, so 2 lies in its blue half; the next green begins at
    // 25, hence green at 27.
    bitmapFill({"bitmap fill under a matrix", {{2, 5, Blue}, {7, 5, Green}, {17, 5, Blue}, {27, 5, Green}}},
               std::move(scaled), 1);
    // The fill shows the bitmap as it is when drawn: filled red after the fill was drawn.
    SwfActions& changed = bitmapFill({"bitmap changed afterwards", {{2, 5, Red}, {37, 15, Red}}}, {}, 0);
    // Rectangle(0, 0, 10, 10) in red covers the whole bitmap after the fill's commands: red at 2,
    // 5 and 37, 15.
    Geom(changed.Push({double(0xFFFF0000), 10, 10, 0, 0, 4}), "Rectangle");
    changed.Push({2, "b"}).Op(GetVariable).Push({"fillRect"}).Op(CallMethod).Op(Pop);

    // Red to blue along a line across the stage.
    SwfActions& stroked = add({"gradient line", {{1, 50, Red}, {50, 50, 0xFF800080}, {99, 50, Blue}, {50, 40, White}}, 14});
    // This is a 10 pixel line whose black the gradient replaces. 50, 40 lies 10 pixels off its
    // centre, outside its 5 pixel half-width.
    Invoke(stroked, "d", "lineStyle", {10, 0x000000});
    stroked.Push({"matrixType", "box", "x", 0, "y", 0, "w", 100, "h", 100, "r", 0, 6}).Op(InitObject);
    // The colours come out as [0xFF0000, 0x0000FF], red first.
    stroked.Push({255, 0, 2}).Op(InitArray).Push({100, 100, 2}).Op(InitArray).Push({0x0000FF, 0xFF0000, 2}).Op(InitArray);
    stroked.Push({"linear", 5, "d"}).Op(GetVariable).Push({"lineGradientStyle"}).Op(CallMethod).Op(Pop);
    Invoke(stroked, "d", "moveTo", {0, 50});
    Invoke(stroked, "d", "lineTo", {100, 50});

    for (auto& [row, actions] : rows) {
        SCOPED_TRACE(row.name);
        SwfTags tags;
        // No sprite is placed here; rows that need the square attach it by its export name.
        SquareSprite(tags).DoAction(actions.Take()).ShowFrame();
        Load(tags.End().Take());
        ExpectProbes(Draw(), row.probes, row.tolerance);
        // None of these rows traces anything.
        EXPECT_EQ(recorder.Joined(), "");
    }
}

// f = new TextFormat(arguments...)
SwfActions& NewFormat(SwfActions& actions, std::initializer_list<SwfValue> arguments)
{
    actions.Push({"f"});
    for (auto argument = std::rbegin(arguments); argument != std::rend(arguments); ++argument)
        actions.Push({*argument});
    return actions.Push({static_cast<int>(arguments.size()), "TextFormat"}).Op(NewObject).Op(SetVariable);
}

// t.method(f)
SwfActions& WithFormat(SwfActions& actions, const char* method)
{
    return actions.Push({"f"}).Op(GetVariable).Push({1, "t"}).Op(GetVariable).Push({method}).Op(CallMethod).Op(Pop);
}

TEST_F(ClipScripts, TextFieldsThatScriptsMakeShowTheirText)
{
    constexpr uint32_t Blue = 0xFF0000FF, Green = 0xFF00FF00;
    struct Row {
        const char* name;
        std::vector<Probe> probes;
        const char* lines = "";
    };
    std::vector<std::pair<Row, SwfActions>> rows;
    // Each a field from 10, 10 to 90, 90 (until moved) in the square font, 20 pixels high:
    // its first line's glyphs stand from y 12 to 32, from x 12, 37, 62.
    auto add = [&](Row row, std::initializer_list<SwfValue> format) -> SwfActions& {
        rows.push_back({row, SwfActions()});
        SwfActions& actions = rows.back().second;
        // createTextField("t", 1, 10, 10, 80, 80). The format for new text is set before any text,
        // so text set later takes it.
        Invoke(actions, "_root", "createTextField", {"t", 1, 10, 10, 80, 80});
        Set(actions, "t", "embedFonts", true);
        return WithFormat(NewFormat(actions, format), "setNewTextFormat");
    };
    // TextFormat("Squares", 20, blue) gives blue at 22 and 47 and white at 34 between the glyphs.
    // The traces are the text and its length of 2.
    Set(add({"plain", {{22, 22, Blue}, {34, 22, White}, {47, 22, Blue}, {70, 22, White}}, "AA|2"},
            {"Squares", 20, 0x0000FF}),
        "t", "text", "AA");
    TraceMember(rows.back().second, "t", "text");
    TraceMember(rows.back().second, "t", "length");

    // align is TextFormat's ninth argument, after five nulls. One right-aligned glyph shows at 73
    // and not at 22.
    SwfActions& right = add({"right", {{73, 22, Blue}, {22, 22, White}}},
                            {"Squares", 20, 0x0000FF, Null(), Null(), Null(), Null(), Null(), "right"});
    Set(right, "t", "text", "A");

    SwfActions& html = add({"html", {{22, 22, Red}, {47, 22, Blue}}, "AA"},
                           {"Squares", 20, 0x0000FF});
    Set(html, "t", "html", true);
    // The font tag colours the first glyph red, and the second keeps the blue of the format for
    // new text. text reads back without the tags as "AA".
    Set(html, "t", "htmlText", "<font color='#FF0000'>A</font>A");
    TraceMember(html, "t", "text");

    SwfActions& box = add({"background and place", {{50, 50, Green}, {5, 5, White}, {40, 12, Blue}, {60, 12, Green}, {22, 22, White}}},
                          {"Squares", 20, 0x0000FF});
    Set(box, "t", "background", true);
    Set(box, "t", "backgroundColor", 0x00FF00);
    Set(box, "t", "text", "A");
    // Moved to 30, 0, the field spans 30 to 110 and 0 to 80, its glyph from 32 across and 2 down.
    // So 40, 12 is blue, 60, 12 green, and 22, 22 and 5, 5 white.
    Set(box, "t", "_x", 30);
    Set(box, "t", "_y", 0);

    // A field bound to a variable shows its value.
    SwfActions& bound = add({"bound to a variable", {{22, 22, Blue}, {47, 22, White}}, "v"}, {"Squares", 20, 0x0000FF});
    Set(bound, "t", "variable", "v");
    // v is set after the binding, and the field still shows its "A". The variable property traces
    // back as "v".
    bound.Push({"v", "A"}).Op(SetVariable);
    TraceMember(bound, "t", "variable");

    // Sized to its two glyphs, 25 pixels apart, and its gutters.
    SwfActions& fitted = add({"auto size", {{60, 15, Green}, {70, 15, White}, {22, 22, Blue}}, "50|54|left"},
                             {"Squares", 20, 0x0000FF});
    Set(fitted, "t", "background", true);
    Set(fitted, "t", "backgroundColor", 0x00FF00);
    // autoSize true reads back as "left". textWidth is 50 and _width 54, with 2 pixels of gutter
    // on each side, so the green background ends at 64: green at 60, white at 70.
    Set(fitted, "t", "autoSize", true);
    Set(fitted, "t", "text", "AA");
    for (const char* name : {"textWidth", "_width", "autoSize"}) TraceMember(fitted, "t", name);

    // A format set afterwards restyles the text there is; getTextFormat tells.
    SwfActions& restyled = add({"restyled", {{22, 22, Red}}, "20|Squares"}, {"Squares", 20, 0x0000FF});
    Set(restyled, "t", "text", "A");
    // TextFormat(null, null, red) recolours the text; the nulls leave font and size alone, so
    // getTextFormat still reports 20 and Squares.
    WithFormat(NewFormat(restyled, {Null(), Null(), 0xFF0000}), "setTextFormat");
    // PushDuplicate keeps the format object for the second read.
    restyled.Push({0, "t"}).Op(GetVariable).Push({"getTextFormat"}).Op(CallMethod).Op(PushDuplicate);
    restyled.Push({"size"}).Op(GetMember).Op(Trace).Push({"font"}).Op(GetMember).Op(Trace);

    // t.getTextFormat(range...)[name] traced.
    auto traceFormat = [](SwfActions& actions, std::initializer_list<SwfValue> range, const char* name) {
        // The range values are pushed last first, then their count, so the call is
        // t.getTextFormat(range...).
        for (auto index = std::rbegin(range); index != std::rend(range); ++index) actions.Push({*index});
        actions.Push({static_cast<int>(range.size()), "t"}).Op(GetVariable).Push({"getTextFormat"}).Op(CallMethod);
        actions.Push({name}).Op(GetMember).Op(Trace);
    };
    // t.setTextFormat(range..., f)
    auto formatRange = [](SwfActions& actions, std::initializer_list<SwfValue> range) {
        // f is pushed first so it ends as the last argument, hence a count of the range's size
        // plus 1.
        actions.Push({"f"}).Op(GetVariable);
        for (auto index = std::rbegin(range); index != std::rend(range); ++index) actions.Push({*index});
        actions.Push({static_cast<int>(range.size()) + 1, "t"}).Op(GetVariable).Push({"setTextFormat"});
        actions.Op(CallMethod).Op(Pop);
    };
    SwfActions& ranges = add({"two colours over two ranges",
                              {{22, 22, Blue}, {47, 22, Red}, {72, 22, Red}},
                              "null|20|255|16711680"},
                             {"Squares", 20, 0x0000FF});
    Set(ranges, "t", "text", "AAA");
    // setTextFormat(1, 3, f) makes the second and third glyphs red.
    formatRange(NewFormat(ranges, {Null(), Null(), 0xFF0000}), {1, 3});
    // Over 0 to 3 the colours differ, so color is null, while size, the same throughout, is 20. At
    // index 0 the color is blue, 255, and at index 2 red, 16711680.
    traceFormat(ranges, {0, 3}, "color");
    traceFormat(ranges, {0, 3}, "size");
    traceFormat(ranges, {0}, "color");
    traceFormat(ranges, {2}, "color");

    // The second character at half the size stands on the same baseline.
    SwfActions& sized = add({"own size", {{22, 15, Blue}, {40, 15, White}, {40, 28, Blue}}}, {"Squares", 20, 0x0000FF});
    Set(sized, "t", "text", "AA");
    // setTextFormat(1, f) with size 10 changes the second glyph alone. On the shared baseline it
    // stands from 22 to 32, so 40, 15 is white and 40, 28 blue.
    formatRange(NewFormat(sized, {Null(), 10}), {1});

    // Alignment holds for the paragraph the range touches, not the next.
    SwfActions& aligned = add({"aligned paragraph", {{73, 22, Blue}, {22, 22, White}, {22, 47, Blue}, {73, 47, White}}},
                              {"Squares", 20, 0x0000FF});
    Set(aligned, "t", "multiline", true);
    Set(aligned, "t", "text", "A\nA");
    // Right alignment over 0 to 1 moves the first line's glyph to 73, while the second line stays
    // left, blue at 22, 47.
    formatRange(NewFormat(aligned, {Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), "right"}), {0, 1});

    // The tags of HTML make the same runs as formats set on ranges, and
    // htmlText tells the runs in its own HTML, which reads back as it was.
    SwfActions& html2 = add({"html runs",
                             {{22, 22, Red}, {47, 22, Blue}},
                             "null|16711680|<P ALIGN=\"LEFT\"><FONT FACE=\"Squares\" SIZE=\"20\" COLOR=\"#FF0000\">A</FONT>"
                             "<FONT FACE=\"Squares\" SIZE=\"20\" COLOR=\"#0000FF\"><B>A</B></FONT></P>|AA"},
                            {"Squares", 20, 0x0000FF});
    Set(html2, "t", "html", true);
    // The red font span gives index 0 the color 16711680, and the range 0 to 2 mixes colours, so
    // it reads null. The b tag keeps the blue of new text.
    Set(html2, "t", "htmlText", "<p><font color='#FF0000'>A</font><b>A</b></p>");
    traceFormat(html2, {0, 2}, "color");
    traceFormat(html2, {0}, "color");
    TraceMember(html2, "t", "htmlText");
    // t.htmlText = t.htmlText writes the read-back HTML again, and text afterwards still reads
    // "AA".
    html2.Push({"t"}).Op(GetVariable).Push({"htmlText", "t"}).Op(GetVariable).Push({"htmlText"}).Op(GetMember).Op(SetMember);
    TraceMember(html2, "t", "text");

    // replaceSel puts its text at the caret in the format for new text.
    SwfActions& replaced = add({"replaced selection", {{22, 22, Red}, {47, 22, Blue}}, "AA|16711680|255"},
                               {"Squares", 20, 0x0000FF});
    Set(replaced, "t", "text", "A");
    WithFormat(NewFormat(replaced, {Null(), Null(), 0xFF0000}), "setNewTextFormat");
    // The red "A" lands before the blue one, so the caret stands at 0: red at 22, blue at 47, with
    // colours 16711680 then 255.
    Invoke(replaced, "t", "replaceSel", {"A"});
    TraceMember(replaced, "t", "text");
    traceFormat(replaced, {0}, "color");
    traceFormat(replaced, {1}, "color");

    // Text put into a paragraph takes its layout, whatever the format for new text says.
    SwfActions& inserted = add({"inserted into a paragraph", {{48, 22, Blue}, {73, 22, Blue}, {22, 22, White}}},
                               {"Squares", 20, 0x0000FF});
    Set(inserted, "t", "text", "A");
    // An empty range sends only f, so setTextFormat(f) right-aligns the whole text.
    formatRange(NewFormat(inserted, {Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), "right"}), {});
    // The inserted glyph joins the right-aligned paragraph: blue at 48 and 73, white at 22.
    Invoke(inserted, "t", "replaceSel", {"A"});

    for (auto& [row, actions] : rows) {
        SCOPED_TRACE(row.name);
        SwfTags tags;
        // Font 1, "Squares", has a glyph for "A" only, the one character every row writes.
        tags.Tag(TagDefineFont2, SquareFont2(1, "Squares", "A")).DoAction(actions.Take()).ShowFrame();
        Load(tags.End().Take());
        ExpectProbes(Draw(), row.probes, 3);
        EXPECT_EQ(recorder.Joined(), row.lines);
        recorder.Lines.clear();
    }
}

TEST_F(ClipScripts, RegisteredClassesMakeTheirSymbolsClips)
{
    // function F() { this.made = "yes"; trace("made"); }
    // F.prototype.hello = function () { trace("hello " + this._name); };
    // F.prototype.onLoad = function () { trace("loaded"); };
    // Object.registerClass("square", F);
    SwfActions init;
    // F's body sets this.made and then traces "made".
    init.DefineFunction("F", {}, SwfActions().Push({"this"}).Op(GetVariable).Push({"made", "yes"}).Op(SetMember)
                                     .Push({"made"}).Op(Trace).Take());
    init.Push({"F"}).Op(GetVariable).Push({"prototype"}).Op(GetMember).Push({"hello"});
    // Add2 joins "hello " and this._name into one string.
    init.DefineFunction("", {}, SwfActions().Push({"hello ", "this"}).Op(GetVariable).Push({"_name"}).Op(GetMember)
                                    .Op(Add2).Op(Trace).Take());
    init.Op(SetMember);
    init.Push({"F"}).Op(GetVariable).Push({"prototype"}).Op(GetMember).Push({"onLoad"});
    init.DefineFunction("", {}, SwfActions().Push({"loaded"}).Op(Trace).Take()).Op(SetMember);
    // Object.registerClass("square", F) is called with F pushed first, being the last argument.
    init.Push({"F"}).Op(GetVariable).Push({"square", 2, "Object"}).Op(GetVariable).Push({"registerClass"})
        .Op(CallMethod).Op(Pop);
    SwfActions frame;
    Invoke(frame, "_root", "attachMovie", {"square", "a", 3});
    Invoke(frame, "a", "hello", {});
    TraceMember(frame, "a", "made");
    SwfTags tags;
    // The init actions for sprite 2 run before the frame's actions, so the class is registered by
    // the time attachMovie makes a.
    SquareSprite(tags).DoInitAction(2, init.Take()).DoAction(frame.Take()).ShowFrame();
    Load(tags.End().Take());
    EXPECT_EQ(recorder.Joined(), "made|hello a|yes|loaded") << "the load comes once the frame's actions ran";
}

TEST_F(ClipScripts, GotoOnANamedSpriteShowsItsFrame)
{
    // The sprite's second frame moves its square to 50, 50.
    Bytes frames = SwfTags()
                       .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1}))
                       .ShowFrame()
                       .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .matrix = SwfMatrix{.tx = 50 * Px, .ty = 50 * Px}}))
                       .ShowFrame()
                       .End()
                       .Take();
    SwfActions go;
    // gotoAndStop(2) applies the second frame's move of the square to 50, 50 at once, and
    // _currentframe traces 2.
    Invoke(go, "anim", "gotoAndStop", {2});
    go.Push({"anim"}).Op(GetVariable).Push({"_currentframe"}).Op(GetMember).Op(Trace);
    SwfTags tags;
    SquareSprite(tags)
        .Sprite(3, 2, frames)
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 3, .name = "anim"}))
        .DoAction(go.Take())
        .ShowFrame();
    Load(tags.End().Take());
    EXPECT_EQ(recorder.Joined(), "2");
    ExpectProbes(Draw(), {{55, 55, Red}, {5, 5, White}}, 3);
    // Step advances the root, but the sprite stays stopped on its second frame.
    player.Step();
    ExpectProbes(Draw(), {{55, 55, Red}, {5, 5, White}}, 3);
}

TEST_F(ClipScripts, SpriteFramesAndClipEventsRun)
{
    // A sprite of two frames that say so, placed with load, enterFrame and
    // unload handlers in the root's first frame and removed in its third.
    Bytes sprite = SwfTags().DoAction(Say("f1")).ShowFrame().DoAction(Say("f2")).ShowFrame().End().Take();
    SwfPlace place{.depth = 1, .id = 3, .name = "s"};
    // Event bits 0x01, 0x02 and 0x04 stand for load, enterFrame and unload, as their traces name
    // them.
    place.clipActions = {{0x01, Say("load")}, {0x02, Say("enter")}, {0x04, Say("unload")}};
    SwfTags tags;
    tags.Sprite(3, 2, sprite)
        .Tag(TagPlaceObject2, PlaceObject2(place))
        .ShowFrame()
        .ShowFrame()
        .Tag(TagRemoveObject2, {1, 0})
        .DoAction(SwfActions().Op(Stop).Take())
        .ShowFrame();
    // Load runs the first frame, in which the sprite's own first frame traces before its load
    // event.
    Load(tags.End().Take(), 3);
    EXPECT_EQ(recorder.Joined(), "f1|load");
    recorder.Lines.clear();
    // On the root's second frame the sprite goes on to f2, then its enterFrame runs.
    player.Step();
    EXPECT_EQ(recorder.Joined(), "f2|enter");
    recorder.Lines.clear();
    // On the third frame, RemoveObject2 of depth 1 unloads the sprite, and Stop keeps the root
    // there.
    player.Step();
    EXPECT_EQ(recorder.Joined(), "unload") << "a removed clip's frame runs nothing";
}

TEST_F(ClipScripts, ClipsThatStayKeepTheirStateWhenTheTimelineGoesBack)
{
    // The root loops over two frames; its box stays, and so does its
    // variable. Moved by a script, it no longer follows the timeline's moves.
    SwfActions grow;
    // box.v = box.v + "a"; v starts undefined, so the first pass gives "undefineda".
    grow.Push({"box"}).Op(GetVariable).Push({"v", "box"}).Op(GetVariable).Push({"v"}).Op(GetMember)
        .Push({"a"}).Op(Add2).Op(SetMember);
    grow.Push({"box"}).Op(GetVariable).Push({"v"}).Op(GetMember).Op(Trace);
    SwfActions move;
    // This runs each time the loop reaches frame 1 and places box at 50.
    Set(move, "box", "_x", 50);
    SwfTags tags;
    SquareSprite(tags)
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 2, .name = "box"}))
        .DoAction(move.Take())
        .ShowFrame()
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .matrix = SwfMatrix{.tx = 20 * Px}}))
        .DoAction(grow.Take())
        .ShowFrame();
    // Load runs frame 1, and the steps go to frame 2, back to 1 and to 2 again, so grow traces
    // twice.
    Load(tags.End().Take(), 2);
    player.Step();
    player.Step();
    player.Step();
    EXPECT_EQ(recorder.Joined(), "undefineda|undefinedaa");
    // Once the script has moved box, frame 2's timeline move to 20 no longer applies, so box stays
    // at 50.
    ExpectProbes(Draw(), {{55, 5, Red}, {5, 5, White}}, 3);
}

TEST_F(ClipScripts, TextFieldsTakeNoPlaceAmongTheClipsThatEnterFrames)
{
    // Ten thousand timeline text fields, the first given an onEnterFrame,
    // below a sprite with an enterFrame handler: the sprite's runs, as the
    // ten thousand clips that enter frames are clips; the field's does not.
    SwfTags tags;
    tags.Tag(TagDefineEditText, EditTextTag({.id = 5, .x1 = 10 * Px, .y1 = 10 * Px}));
    // Places the field at depths 1 to 10000, naming only the first f.
    for (uint16_t depth = 1; depth <= 10000; ++depth)
        tags.Tag(TagPlaceObject2, PlaceObject2({.depth = depth, .id = 5, .name = depth == 1 ? "f" : ""}));
    SwfPlace place{.depth = 10001, .id = 3, .name = "s"};
    place.clipActions = {{0x02, Say("sprite")}};
    SwfActions handler;
    // f.onEnterFrame = function () { trace("field"); }.
    handler.Push({"f"}).Op(GetVariable).Push({"onEnterFrame"}).DefineFunction("", {}, Say("field")).Op(SetMember);
    tags.Sprite(3, 1, SwfTags().ShowFrame().End().Take())
        .Tag(TagPlaceObject2, PlaceObject2(place))
        .DoAction(handler.Take())
        .ShowFrame();
    Load(tags.End().Take());
    // Drops whatever loading traced, so only the step's lines are compared.
    recorder.Lines.clear();
    player.Step();
    EXPECT_EQ(recorder.Joined(), "sprite");
}

}
