// The anti-aliased text engine judged by the pixels it leaves: smoothing,
// shadow placement, blur, rotation and fills, and its effect settings in
// INI files.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "FastIni.h"
#include "gui/GraphicsTestSupport.h"
#include "gui/GuiTestSupport.h"
#include "SmoothFont.h"

using namespace tvmtest;

namespace {

// The box of the pixels that match, as left, top, right and bottom edges
// (right and bottom outside); empty when none does.
template <typename Match>
RECT InkBox(Surface& surface, int width, int height, Match match)
{
    // The box starts inverted, with left and top at the far edges and right and bottom at 0, so
    // the first match sets all four edges; if nothing matches, left stays at or beyond right.
    RECT box{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (match(surface.Pixel(x, y))) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

// Red above 160 with blue below 100 tells the red shadow apart from the blue text, and Bluish is
// the mirror of it; a mix of both fails both tests.
bool Reddish(TColor c) { return GetRValue(c) > 160 && GetBValue(c) < 100; }
bool Bluish(TColor c) { return GetBValue(c) > 160 && GetRValue(c) < 100; }
bool NotWhite(TColor c) { return c != RGB(255, 255, 255); }

// An engine drawing on a white surface in 24 point Arial (blue), its
// shadow off and without a brush of its own, as the labels draw.
struct Fixture {
    explicit Fixture(int width = 300, int height = 120) : surface(width, height), engine(&surface.Canvas())
    {
        surface.Fill(clWhite);
        TFont& font = surface.Canvas().Font();
        font.SetName("Arial");
        // A negative LOGFONT height is the character height in pixels, so -32 is 24 points at 96
        // dpi.
        font.SetHeight(-32);
        font.SetColor(clBlue);
        // A clear brush stops the engine from filling a background, so every non-white pixel is
        // ink.
        surface.Canvas().Brush().SetStyle(bsClear);
    }
    Surface surface;
    TSmoothFontEx engine;
};

// A mask of the given lines, one character per pixel: '#' full ink, '.' none.
void SetMask(TSmoothMask& mask, std::initializer_list<std::string> lines)
{
    // The first line sets the width, so all lines are expected to be that long.
    mask.SetSize(static_cast<int>(lines.begin()->size()), static_cast<int>(lines.size()));
    int y = 0;
    for (const std::string& line : lines) {
        for (size_t x = 0; x < line.size(); ++x) mask.Line(y)[x] = line[x] == '#' ? 255 : 0;
        ++y;
    }
}

}

TEST(SmoothMask, QualitiesSmoothTheEdgesButKeepTheSize)
{
    LOGFONTA font{};
    font.lfHeight = -32;
    strcpy(font.lfFaceName, "Arial");
    TSmoothMask hard, smooth;
    hard.SetQuality(aqNone);
    smooth.SetQuality(aqHigh);
    hard.RenderText(font, "Wave");
    smooth.RenderText(font, "Wave");

    auto intermediate = [](const TSmoothMask& mask) {
        int count = 0;
        for (int y = 0; y < mask.Height(); ++y)
            for (int x = 0; x < mask.Width(); ++x) count += mask.Line(y)[x] > 0 && mask.Line(y)[x] < 255;
        return count;
    };
    // With aqNone every pixel is either 0 or 255; aqHigh must produce more than 40 grey edge
    // pixels while staying within 2 pixels in width and 1 in height.
    EXPECT_EQ(intermediate(hard), 0) << "without supersampling every pixel is ink or none";
    EXPECT_GT(intermediate(smooth), 40) << "the slanted strokes get grey edges";
    EXPECT_NEAR(smooth.Width(), hard.Width(), 2);
    EXPECT_NEAR(smooth.Height(), hard.Height(), 1);
    // Rows are padded to a multiple of 4 bytes, and Line refuses any row outside 0 to Height - 1.
    EXPECT_EQ(hard.RowSize() % 4, 0);
    EXPECT_THROW(hard.Line(hard.Height()), EInvalidLine);
    EXPECT_THROW(hard.Line(-1), EInvalidLine);
}

TEST(SmoothMask, BlurAveragesFiveByFiveAndStaysInsideNarrowMasks)
{
    TSmoothMask mask;
    SetMask(mask, {".........", ".........", ".........", ".........", "....#....", ".........", ".........",
                   ".........", "........."});
    TSmoothMask half;
    // The copy keeps the unblurred dot, so the 50% blur below starts from the same picture.
    half.Assign(&mask);
    // A single 255 pixel averaged over a 5 x 5 square gives 255 / 25 = 10.2, which rounds to 10 in
    // every pixel within two of the dot. A pixel three away, such as row 1 or column 7, stays 0.
    mask.ApplyBlur(100);
    EXPECT_EQ(mask.Line(4)[4], 10) << "round(255 / 25)";
    EXPECT_EQ(mask.Line(2)[6], 10) << "the 5 x 5 square reaches two pixels out";
    EXPECT_EQ(mask.Line(1)[4], 0);
    EXPECT_EQ(mask.Line(4)[7], 0);
    // A 50% blur lies halfway between the original and the full blur: at the centre (255 + 10) / 2
    // = 132.5, which becomes 132, and beside it (0 + 10) / 2 = 5.
    half.ApplyBlur(50);
    EXPECT_EQ(half.Line(4)[4], 132) << "half-way from 255 to 10";
    EXPECT_EQ(half.Line(4)[5], 5);

    // A mask narrower than the filter: every tap is one of its own pixels,
    // so a full column stays full.
    for (int width : {1, 2, 3}) {
        TSmoothMask narrow;
        narrow.SetSize(width, 4);
        for (int y = 0; y < 4; ++y) std::fill_n(narrow.Line(y), width, 255);
        narrow.ApplyBlur(100);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < width; ++x) EXPECT_EQ(narrow.Line(y)[x], 255) << "width " << width;
    }
}

TEST(SmoothMask, OutlineHollowsAndMirrorsTurn)
{
    TSmoothMask mask;
    SetMask(mask, {"........", ".######.", ".######.", ".######.", ".######.", "........"});
    mask.ApplyOutline();
    // After the outline, the inside of the 6 x 4 block is 0 and its outer ring carries ink.
    EXPECT_EQ(mask.Line(3)[3], 0) << "the inside of a filled block has no edge";
    EXPECT_GT(mask.Line(1)[3], 100) << "its border does";
    EXPECT_EQ(mask.Line(0)[0], 0) << "the mask's own border keeps its value";

    SetMask(mask, {"##..", "#...", "...."});
    // "##.." over "#..." becomes "..##" over "...#"; the vertical mirror then turns the rows over,
    // leaving column 3 inked in rows 2 and 1 but not in row 0.
    mask.MirrorHorizontal();
    EXPECT_EQ(mask.Line(0)[3], 255);
    EXPECT_EQ(mask.Line(0)[0], 0);
    mask.MirrorVertical();
    EXPECT_EQ(mask.Line(2)[3], 255);
    EXPECT_EQ(mask.Line(1)[3], 255);
    EXPECT_EQ(mask.Line(0)[3], 0);
}

TEST(SmoothFont, ShadowLiesWhereItsOffsetSays)
{
    // A thin bar: its shadow six pixels away never lies under it.
    auto boxes = [](int offsetX, int offsetY) {
        Fixture f;
        TSmoothShadow& shadow = *f.engine.Effect().Shadow();
        shadow.SetEnabled(true);
        // With no blur and full alpha the shadow is a sharp red copy of the glyph, so its box can
        // be compared pixel for pixel with the blue text's box.
        shadow.SetBlur(0);
        shadow.SetAlpha(100);
        shadow.SetColor(clRed);
        shadow.SetOffsetX(offsetX);
        shadow.SetOffsetY(offsetY);
        f.engine.TextOut(20, 10, "|");
        return std::pair{InkBox(f.surface, 300, 120, Bluish), InkBox(f.surface, 300, 120, Reddish)};
    };
    auto [text, shade] = boxes(6, 4);
    EXPECT_EQ(shade.left - text.left, 6);
    EXPECT_EQ(shade.top - text.top, 4);
    auto [movedText, shadeAtX] = boxes(-6, 4);
    // The whole drawing stays at or right of x, so a negative x offset pushes the text right by 6
    // while the shadow starts at x.
    EXPECT_EQ(movedText.left - shadeAtX.left, 6) << "a negative offset moves the text, not the shadow";
    EXPECT_EQ(movedText.left, text.left + 6);
    EXPECT_EQ(shadeAtX.left, text.left) << "the shadow starts at x";

    Fixture f;
    f.engine.Effect().Shadow()->SetEnabled(true);
    const SIZE plain = f.engine.TextExtent("Ab");
    f.engine.Effect().Shadow()->SetOffsetX(-5);
    const SIZE wider = f.engine.TextExtent("Ab");
    // Only the x offset changes between the two calls, so the growth of 3 comes from the offset
    // alone.
    EXPECT_EQ(wider.cx - plain.cx, 3) << "the extent holds the shadow's offsets";
}

TEST(SmoothFont, BlurSpreadsTheInkAndAlphaZeroDrawsNothing)
{
    Fixture sharp, blurred;
    sharp.engine.TextOut(10, 10, "H");
    blurred.engine.Effect().SetBlur(100);
    blurred.engine.TextOut(10, 10, "H");
    const RECT a = InkBox(sharp.surface, 300, 120, NotWhite);
    const RECT b = InkBox(blurred.surface, 300, 120, NotWhite);
    // Blur widens the inked box on the left, right and top compared with the sharp H.
    EXPECT_LT(b.left, a.left);
    EXPECT_GT(b.right, a.right);
    EXPECT_LT(b.top, a.top);

    Fixture invisible;
    // Alpha 0 also hides the enabled shadow, so InkBox finds nothing and its box stays inverted.
    invisible.engine.Effect().SetAlpha(0);
    invisible.engine.Effect().Shadow()->SetEnabled(true);
    invisible.engine.TextOut(10, 10, "H");
    const RECT none = InkBox(invisible.surface, 300, 120, NotWhite);
    EXPECT_TRUE(none.left >= none.right) << "neither the text nor its shadow shows";
}

TEST(SmoothFont, RotationTurnsTheTextsBox)
{
    Fixture f(200, 300);
    const SIZE flat = f.engine.TextExtent("Tavelo");
    f.engine.Effect().SetAngle(90);
    const SIZE turned = f.engine.TextExtent("Tavelo");
    // At 90 degrees the extent's width and height swap, within a pixel.
    EXPECT_NEAR(turned.cx, flat.cy, 1);
    EXPECT_NEAR(turned.cy, flat.cx, 1);
    f.engine.TextOut(10, 10, "Tavelo");
    const RECT ink = InkBox(f.surface, 200, 300, NotWhite);
    // The drawn ink must be more than twice as tall as it is wide, start no left of x and end
    // within the turned extent.
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)) << "the drawn text stands upright";
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.bottom, 10 + turned.cy + 1) << "and stays inside its box";
    // The canvas's font name is still Arial after the rotated draw.
    EXPECT_EQ(f.surface.Canvas().Font().GetName(), "Arial");
}

TEST(SmoothFont, FillsFollowTheirSettings)
{
    // A gradient from white to black across the text: its left ink is light.
    Fixture f;
    f.engine.Effect().Gradual()->SetEnabled(true);
    f.engine.Effect().Gradual()->SetStartColor(clRed);
    f.engine.Effect().Gradual()->SetEndColor(clBlue);
    f.engine.TextOut(0, 0, "IIIIIIII");
    const RECT ink = InkBox(f.surface, 300, 120, NotWhite);
    const int middle = (ink.top + ink.bottom) / 2;
    // The pixel with the lowest green in each range is the most strongly inked, since white has
    // full green while pure red and pure blue have none.
    auto strongest = [&](int x0, int x1) {
        TColor best = clWhite;
        for (int x = x0; x < x1; ++x)
            if (GetGValue(f.surface.Pixel(x, middle)) < GetGValue(best)) best = f.surface.Pixel(x, middle);
        return best;
    };
    // The first and last 8 inked columns hold the gradient's start and end colours.
    EXPECT_TRUE(Reddish(strongest(ink.left, ink.left + 8))) << "the gradient starts red";
    EXPECT_TRUE(Bluish(strongest(ink.right - 8, ink.right))) << "and ends blue";

    TSmoothBlend blend;
    TSmoothMask mask;
    mask.SetSize(4, 4);
    // A blend that is given nothing but a 4 x 4 mask throws EInvalidForeBmp instead of drawing.
    EXPECT_THROW(blend.BlendForeground(f.surface.Canvas(), 0, 0, mask, 100), EInvalidForeBmp);
}

TEST(SmoothFont, TextureAndNoiseShowThroughTheInk)
{
    // The colours that fully inked pixels take, across a row of solid bars.
    auto inkColours = [](Fixture& f) {
        f.engine.TextOut(0, 0, "IIIIIIII");
        const RECT ink = InkBox(f.surface, 300, 120, NotWhite);
        std::set<TColor> colours;
        for (int y = ink.top; y < ink.bottom; ++y)
            for (int x = ink.left; x < ink.right; ++x) {
                const TColor c = f.surface.Pixel(x, y);
                if (c != clWhite) colours.insert(c);
            }
        return colours;
    };

    // Red and green columns, two pixels each, tiled over the text.
    Fixture textured;
    TBitmap stripes;
    // A 4 x 4 tile with two red columns and then two lime columns, so RGB(0, 255, 0) below is its
    // lime.
    stripes.SetSize(4, 4);
    stripes.Canvas().Brush().SetColor(clRed);
    stripes.Canvas().FillRect(Rect(0, 0, 2, 4));
    stripes.Canvas().Brush().SetColor(clLime);
    stripes.Canvas().FillRect(Rect(2, 0, 4, 4));
    textured.engine.Effect().Texture()->SetEnabled(true);
    textured.engine.Effect().Texture()->Picture()->SetGraphic(&stripes);
    const std::set<TColor> tiled = inkColours(textured);
    EXPECT_TRUE(tiled.count(RGB(255, 0, 0))) << "the picture's red";
    EXPECT_TRUE(tiled.count(RGB(0, 255, 0))) << "and its green";
    // With the texture on, the blue font colour must not appear in the ink at all.
    EXPECT_FALSE(tiled.count(RGB(0, 0, 255))) << "instead of the font's colour";

    Fixture plain, noisy;
    noisy.engine.Effect().SetNoise(80);
    // The plain bars need fewer than a quarter as many distinct colours as the bars with noise 80.
    EXPECT_LT(inkColours(plain).size(), inkColours(noisy).size() / 4) << "noise scatters the font's colour";
}

TEST(SmoothEffect, RoundTripsThroughAnIniFileAndClampsHostileValues)
{
    ScratchDir dir;
    const std::string file = dir.Path() + "effects.ini";
    TSmoothEffect saved;
    saved.SetAlpha(55);
    saved.SetBlur(12);
    saved.SetNoise(30);
    saved.SetSpray(4);
    saved.SetAngle(-45);
    saved.SetOutline(true);
    saved.SetVertMirror(true);
    saved.Shadow()->SetEnabled(true);
    saved.Shadow()->SetColor(0x123456);
    saved.Shadow()->SetOffsetX(-7);
    saved.Gradual()->SetEnabled(true);
    saved.Gradual()->SetStyle(gsCenterToTB);
    saved.Texture()->SetMode(tmCenter);
    {
        TFastIniFile ini(file);
        saved.SaveToIni(ini, "Caption");
    }
    TSmoothEffect loaded;
    int changes = 0;
    loaded.OnChange = [&](TObject*) { ++changes; };
    {
        TFastIniFile ini(file);
        loaded.LoadFromIni(ini, "Caption");
    }
    // Loading sets every value without raising OnChange.
    EXPECT_EQ(changes, 0) << "loading reports nothing";
    EXPECT_EQ(loaded.Alpha(), 55);
    EXPECT_EQ(loaded.Blur(), 12);
    EXPECT_EQ(loaded.Noise(), 30);
    EXPECT_EQ(loaded.Spray(), 4);
    EXPECT_EQ(loaded.Angle(), -45);
    EXPECT_TRUE(loaded.Outline());
    EXPECT_FALSE(loaded.HorzMirror());
    EXPECT_TRUE(loaded.VertMirror());
    EXPECT_TRUE(loaded.Shadow()->Enabled());
    EXPECT_EQ(loaded.Shadow()->Color(), 0x123456);
    EXPECT_EQ(loaded.Shadow()->OffsetX(), -7);
    // The y offset was never set, so 2 is what loads for it; HorzMirror likewise loads as false.
    EXPECT_EQ(loaded.Shadow()->OffsetY(), 2);
    EXPECT_TRUE(loaded.Gradual()->Enabled());
    EXPECT_EQ(loaded.Gradual()->Style(), gsCenterToTB);
    EXPECT_EQ(loaded.Texture()->Mode(), tmCenter);

    {
        TFastIniFile ini(file);
        // Out-of-range values in another section of the same file are pulled into range: an
        // unknown gradient style becomes gsLeftToRight and texture mode -1 becomes tmTiled. Alpha
        // 500 becomes 100, blur -3 becomes 0, noise 300 becomes 255, angle 100000 becomes 360,
        // shadow offset -99 becomes -20 and shadow blur 1000 becomes 100.
        ini.WriteInteger("Hostile", "GradualStyle", 9);
        ini.WriteInteger("Hostile", "TextureMode", -1);
        ini.WriteInteger("Hostile", "Alpha", 500);
        ini.WriteInteger("Hostile", "Blur", -3);
        ini.WriteInteger("Hostile", "Noise", 300);
        ini.WriteInteger("Hostile", "Angle", 100000);
        ini.WriteInteger("Hostile", "ShadowOffsetX", -99);
        ini.WriteInteger("Hostile", "ShadowBlur", 1000);
        TSmoothEffect hostile;
        hostile.LoadFromIni(ini, "Hostile");
        EXPECT_EQ(hostile.Gradual()->Style(), gsLeftToRight);
        EXPECT_EQ(hostile.Texture()->Mode(), tmTiled);
        EXPECT_EQ(hostile.Alpha(), 100);
        EXPECT_EQ(hostile.Blur(), 0);
        EXPECT_EQ(hostile.Noise(), 255);
        EXPECT_EQ(hostile.Angle(), 360);
        EXPECT_EQ(hostile.Shadow()->OffsetX(), -20);
        EXPECT_EQ(hostile.Shadow()->Blur(), 100);
    }
}

TEST(SmoothEffect, ChangesReachTheOwnerOnlyWhileAPartIsEnabled)
{
    TSmoothEffect effect;
    int changes = 0;
    effect.OnChange = [&](TObject*) { ++changes; };
    // A change to a disabled part does not reach OnChange; once the part is enabled, both the
    // switch itself and its later settings do.
    effect.Shadow()->SetColor(clRed);
    EXPECT_EQ(changes, 0) << "a disabled shadow's settings do not count";
    effect.Shadow()->SetEnabled(true);
    effect.Shadow()->SetColor(clBlue);
    // Setting alpha to its current value raises nothing, so the count stays at 2.
    effect.SetAlpha(effect.Alpha());
    EXPECT_EQ(changes, 2) << "switching on and the colour; an unchanged value is no change";
}
