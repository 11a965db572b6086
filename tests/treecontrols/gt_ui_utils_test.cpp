/*
 * Tests the colour helpers, the drawing helpers and the hint window by drawing and then reading
 * pixels back. Colour tests compare fixed HLS triples and RGB round trips. Drawing tests fill a
 * Surface with a known background, draw on it, and then check single pixels with Px or whole rows
 * as '#'/'.' strings with Row. Two tests count GDI objects around a drawing call to show it
 * deletes what it creates. The scroll bar and hint window tests need real windows, and the hint
 * test pumps messages before it reads the screen.
 */
#include "GtHintWnd.h"
#include "GtUIUtils.h"

#include "ExtCtrls.h"
#include "gui/ControlTestSupport.h"
#include "gui/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tvmtest::Surface;
using tvmtest::TTestForm;

// The table fixes the scale. White has lightness 252 and pure colours have saturation 252, so both
// top out at 252 rather than 255. Greys have saturation 0 but still report hue 168, the same hue
// as pure blue.
TEST(GtColours, HlsAndRgbConvertBothWays)
{
    struct THlsCase {
        COLORREF rgb;
        int hue, lightness, saturation;
    };
    const THlsCase known[] = {
        {RGB(0, 0, 0), 168, 0, 0},        {RGB(255, 255, 255), 168, 252, 0}, {RGB(128, 128, 128), 168, 126, 0},
        {RGB(255, 0, 0), 0, 126, 252},    {RGB(0, 255, 0), 84, 126, 252},    {RGB(0, 0, 255), 168, 126, 252},
        {RGB(255, 200, 200), 0, 225, 252},
    };
    for (const THlsCase& c : known) {
        SCOPED_TRACE(c.rgb);
        const TGtHLS hls = RGBToHLS(c.rgb);
        EXPECT_EQ(HLSHue(hls), c.hue);
        EXPECT_EQ(HLSLightness(hls), c.lightness);
        EXPECT_EQ(HLSSaturation(hls), c.saturation);
    }
    // Light colours keep their saturation: back to RGB each component is
    // within the rounding of the 252 steps.
    for (COLORREF rgb : {RGB(255, 200, 200), RGB(240, 240, 250), RGB(10, 120, 200), RGB(200, 180, 20),
                         RGB(90, 30, 60), RGB(236, 233, 216)}) {
        SCOPED_TRACE(rgb);
        const COLORREF back = HLSToRGB(RGBToHLS(rgb));
        EXPECT_NEAR(GetRValue(back), GetRValue(rgb), 3);
        EXPECT_NEAR(GetGValue(back), GetGValue(rgb), 3);
        EXPECT_NEAR(GetBValue(back), GetBValue(rgb), 3);
    }
    // Hue wraps modulo 252: -10 + 252 = 242 and 260 - 252 = 8.
    EXPECT_EQ(WrapHue(-10), 242);
    EXPECT_EQ(WrapHue(260), 8);
}

// The cast lets each pixel compare directly with ColorToRGB results.
COLORREF Px(Surface& s, int x, int y)
{
    return static_cast<COLORREF>(s.Pixel(x, y));
}

// The pixels of a row of a surface as letters: '#' for Ink, '.' for
// anything else.
std::string Row(Surface& s, int y, int from, int to, TColor ink)
{
    std::string row;
    // ColorToRGB turns system colour constants such as clBtnShadow into the real RGB before
    // comparing.
    for (int x = from; x < to; ++x) row += Px(s, x, y) == ColorToRGB(ink) ? '#' : '.';
    return row;
}

TEST(GtDrawing, ArrowsAreCentredTrianglesThatNeedRoom)
{
    Surface s(20, 20);
    s.Fill(clWhite);
    // In an 11 x 8 box the tip sits at column 5 of row 2 and the base spans columns 2..8 on row 5.
    // That gives a 4-row triangle centred across the width, and row 6 stays empty.
    DrawArrow(s.Canvas(), adUp, Rect(0, 0, 11, 8), true, clRed);
    EXPECT_EQ(Row(s, 2, 0, 11, clRed), ".....#.....");
    EXPECT_EQ(Row(s, 5, 0, 11, clRed), "..#######..");
    EXPECT_EQ(Row(s, 6, 0, 11, clRed), "...........");
    EXPECT_EQ(s.Canvas().Pen().GetColor(), clBlack) << "the pen's colour is put back";

    s.Fill(clWhite);
    for (TGtArrowDirection direction : {adLeft, adRight})
        DrawArrow(s.Canvas(), direction, Rect(0, 0, 5, 5), true, clRed);
    // Neither direction leaves a mark in a 5 x 5 box.
    for (int y = 0; y < 5; ++y) EXPECT_EQ(Row(s, y, 0, 5, clRed), ".....") << "a 5 x 5 box is too small";

    s.Fill(clYellow);
    DrawArrow(s.Canvas(), adRight, Rect(0, 0, 8, 7), false, clRed);
    // The shadow copy covers columns 2..5 of row 3. The highlight copy is offset one pixel right
    // and down, so on row 4 only columns 5..6 show from under the shadow.
    EXPECT_EQ(Row(s, 3, 0, 8, clBtnShadow), "..####..") << "disabled: in the shadow colour";
    EXPECT_EQ(Row(s, 4, 0, 8, clBtnHighlight), ".....##.") << "over its highlight, a pixel down and right";
}

TEST(GtDrawing, ButtonFramesTakeShadesOfTheirFace)
{
    Surface s(20, 20);
    s.Fill(clYellow);
    // With the standard face, the outer corner pixels take the highlight at the top left and the
    // dark 3D shadow at the bottom right. One pixel further in at the bottom right, the plain
    // button shadow shows.
    DrawShadedButtonFrame(s.DC(), Rect(0, 0, 10, 10), true, false, clBtnFace, false);
    EXPECT_EQ(Px(s, 0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Px(s, 9, 9), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(Px(s, 8, 8), ColorToRGB(clBtnShadow));

    // With a custom face, the frame shades are read back through HLS. They must sit above and
    // below the face's lightness while keeping its hue within 3.
    const TColor face = static_cast<TColor>(RGB(60, 120, 200));
    DrawShadedButtonFrame(s.DC(), Rect(10, 10, 20, 20), true, false, face, true);
    const int lightness = HLSLightness(RGBToHLS(Px(s, 19, 19)));
    const int darkest = HLSLightness(RGBToHLS(Px(s, 10, 10)));
    EXPECT_GT(lightness, HLSLightness(RGBToHLS(static_cast<COLORREF>(face)))) << "pressed: light at the bottom right";
    EXPECT_LT(darkest, HLSLightness(RGBToHLS(static_cast<COLORREF>(face))));
    EXPECT_NEAR(HLSHue(RGBToHLS(Px(s, 10, 10))), HLSHue(RGBToHLS(static_cast<COLORREF>(face))), 3);
}

TEST(GtDrawing, FramesDrawWhatTheyAreAskedAndAnswerTheInside)
{
    Surface s(20, 20);
    s.Fill(clWhite);
    // Only the left and bottom sides are drawn, so (2,2,12,12) shrinks to (3,2,12,11). The left
    // side takes the first colour and the bottom side takes the second, spanning columns 2..11.
    const TRect inner = DrawFrameSides(s.DC(), Rect(2, 2, 12, 12), clRed, clBlue, gfsLeft | gfsBottom);
    EXPECT_EQ(inner.left, 3);
    EXPECT_EQ(inner.top, 2);
    EXPECT_EQ(inner.right, 12);
    EXPECT_EQ(inner.bottom, 11);
    EXPECT_EQ(Row(s, 5, 0, 14, clRed), "..#...........");
    EXPECT_EQ(Row(s, 11, 0, 14, clBlue), "..##########..");
    EXPECT_EQ(Row(s, 2, 0, 14, clRed), "..#...........") << "no top side";

    auto everyKind = [&] {
        // The loop relies on the enum values running contiguously from fbtFlat to fbtNone.
        for (int type = fbtFlat; type <= fbtNone; ++type)
            DrawFlatFrame(s.DC(), Rect(0, 0, 20, 20), clYellow, static_cast<TGtFlatBorderType>(type));
    };
    // The system keeps the pens of its edges once they are made.
    everyKind();
    // The count is taken after a first full pass, so any pens the system caches on first use are
    // already made.
    const DWORD objects = tvmtest::GdiObjectCount();
    everyKind();
    EXPECT_EQ(tvmtest::GdiObjectCount(), objects) << "every object made is deleted";
    struct TProbe {
        TGtFlatBorderType type;
        int x, y;
        TColor colour;
    };
    const TProbe probes[] = {
        {fbtFlat, 5, 0, clBtnShadow},
        {fbtFlat, 19, 5, clBtnHighlight},
        {fbtFlat, 5, 1, clYellow},
        {fbtFlat, 5, 2, clGreen},
        {fbtLineBorder, 5, 0, clWindowFrame},
        {fbtLineBorder, 5, 1, clYellow},
        // A one-pixel edge: the ring inside it in the face colour, and the
        // edge's right and bottom lines in a colour of the border's own.
        {fbtRaisedOuter, 18, 5, clBtnFace},
        {fbtRaisedOuter, 5, 18, clBtnFace},
        {fbtRaisedOuter, 19, 5, clBtnShadow},
        {fbtRaisedOuter, 5, 19, clBtnShadow},
        {fbtRaisedOuter, 5, 2, clGreen},
    };
    // Each probe redraws on a fresh green fill, so green at a point means the frame left that
    // pixel untouched.
    for (const TProbe& probe : probes) {
        SCOPED_TRACE(std::to_string(probe.type) + " at " + std::to_string(probe.x) + "," + std::to_string(probe.y));
        s.Fill(clGreen);
        DrawFlatFrame(s.DC(), Rect(0, 0, 20, 20), clYellow, probe.type);
        EXPECT_EQ(Px(s, probe.x, probe.y), ColorToRGB(probe.colour));
    }
}

TEST(GtDrawing, TransparentBitmapsLeaveTheirKeyColour)
{
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(4, 2);
    picture.Canvas().Brush().SetColor(clLime);
    picture.Canvas().FillRect(Rect(0, 0, 4, 2));
    picture.Canvas().SetPixels(1, 0, clRed);
    picture.Canvas().SetPixels(2, 1, clBlue);
    picture.FreeContext();
    Surface s(10, 10);
    s.Fill(clWhite);
    const DWORD objects = tvmtest::GdiObjectCount();
    // The source rect (1,0,4,2) is drawn at (3,3). Source (1,0), which is red, lands on (3,3).
    // Source (2,0), which is lime, would land on (4,3) but is skipped, so white stays. Source
    // (2,1), which is blue, lands on (4,4).
    DrawTransparentBitmap(s.DC(), picture.Handle(), 3, 3, Rect(1, 0, 4, 2), clLime);
    EXPECT_EQ(tvmtest::GdiObjectCount(), objects);
    EXPECT_EQ(Px(s, 3, 3), ColorToRGB(clRed));
    EXPECT_EQ(Px(s, 4, 3), ColorToRGB(clWhite));
    EXPECT_EQ(Px(s, 4, 4), ColorToRGB(clBlue));
    EXPECT_EQ(Px(s, 2, 3), ColorToRGB(clWhite)) << "only the source's part is drawn";
    EXPECT_EQ(picture.Canvas().Pixels(1, 0), clRed) << "the picture is as it was";
}

TEST(GtDrawing, AWindowsOwnScrollBarIsDrawnFlat)
{
    TTestForm form(nullptr, 200, 150);
    form.Show();
    // The child window only supplies the scroll state. All drawing goes to the separate Surface.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 100, form.Handle(),
                                  nullptr, nullptr, nullptr);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    // A range of 0..99 with a page of 50 makes the thumb half of the track.
    info.nMax = 99;
    info.nPage = 50;
    SetScrollInfo(window, SB_VERT, &info, FALSE);
    Surface s(100, 100);
    s.Fill(clYellow);
    DrawFlatScrollBars(window, s.DC(), Rect(0, 0, 100, 100), ssBoth, false, false, false, false);
    // This is the column where a vertical bar of the system width begins inside the 100-pixel
    // rect.
    const int left = 100 - GetSystemMetrics(SM_CXVSCROLL);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    EXPECT_EQ(Px(s, left, 0), ColorToRGB(clBtnHighlight)) << "the first button's raised frame";
    EXPECT_EQ(Px(s, left, 99 - arrow + 1), ColorToRGB(clBtnHighlight)) << "the last button's";
    // The thumb: half the free length, at its start.
    const int free = 100 - 2 * arrow;
    EXPECT_EQ(Px(s, left, arrow), ColorToRGB(clBtnHighlight));
    // These probes sit two pixels inside and outside the thumb's end, keeping clear of its frame
    // lines.
    EXPECT_EQ(Px(s, left, arrow + free / 2 - 2), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Px(s, left, arrow + free / 2 + 2), ColorToRGB(clYellow)) << "the track below the thumb";
    EXPECT_EQ(Px(s, 50, 50), ColorToRGB(clYellow)) << "the client area is left alone";
    DestroyWindow(window);
}

TEST(GtOwnerForm, IsTheFirstFormAmongTheOwners)
{
    TTestForm form(nullptr);
    // The panels are owned by the form, so the form frees them.
    auto* panel = new TPanel(&form);
    auto* inner = new TPanel(panel);
    // The owner chain runs from inner to panel to form, and the first form found is returned. A
    // form returns itself, and an ownerless control gets nullptr.
    EXPECT_EQ(GetOwnerForm(inner), &form);
    EXPECT_EQ(GetOwnerForm(&form), &form);
    TPanel loose(nullptr);
    EXPECT_EQ(GetOwnerForm(&loose), nullptr);
}

TEST(GtHintWindow, DrawsItsTextInItsOwnFontWithAmpersands)
{
    TGtHintWindow hint(nullptr);
    TFont font;
    font.SetColor(clRed);
    font.SetHeight(-20);
    hint.SetFont(font);
    EXPECT_EQ(hint.Font()->GetColor(), clRed);
    TRect r = hint.CalcHintRect(400, "&&&&");
    // The test takes 6 pixels of the hint rect's width as frame and margin around the text.
    const int text = RectWidth(r) - 6;
    OffsetRect(&r, 50, 50);
    hint.ActivateHint(r, "&&&&");
    // Pumping lets the hint paint before its pixels are read.
    tvmtest::Pump();
    // Taken as mnemonics, the four would show as two, in the left half.
    int red = 0;
    for (int y = 0; y < RectHeight(r) - 2; ++y)
        for (int x = 2 + text * 3 / 4; x < 2 + text; ++x)
            red += tvmtest::ClientPixel(hint.Handle(), x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 0) << "the fourth ampersand is drawn in the font's colour";
    // The background inside the border takes the system tooltip colour.
    EXPECT_EQ(tvmtest::ClientPixel(hint.Handle(), 1, 1), GetSysColor(COLOR_INFOBK));
}

}
