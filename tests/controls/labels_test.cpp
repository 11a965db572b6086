// Labels: the anti-aliased label and link label, and the shadow label,
// judged by the pixels they paint and the sizes they take.
#include <gtest/gtest.h>

#include "SmoothCtrls.h"
#include "UxCtrls.h"
#include "gui/ControlTestSupport.h"

using namespace tvmtest;

namespace {

// Pixels of the label's picture strictly between black and white.
int GreyEdgePixels(TSmoothLabel& label)
{
    // Regenerates the picture first, so the count reflects the label's current settings.
    label.RedrawLabel();
    TBitmap& picture = label.MemoryBitmap();
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const TColor c = picture.Canvas().Pixels(x, y);
            // Smoothing blends black ink into white paper, so any third colour marks an edge
            // pixel.
            count += c != clWhite && c != clBlack;
        }
    return count;
}

// Font height defaults to -12. Callers pair black ink with a white label colour, matching what
// GreyEdgePixels counts as ink and paper.
void UseTimesFont(TControl& control, int height = -12)
{
    control.Font()->SetName("Times New Roman");
    control.Font()->SetHeight(height);
    control.Font()->SetCharset(ANSI_CHARSET);
    control.Font()->SetColor(clBlack);
}

// The box of the pixels painted into Pixels that Inside picks.
template <typename F>
RECT BoxWhere(const TPixels& pixels, int width, int height, F inside)
{
    // The box starts inverted, with left at width and right at 0. When nothing matches, left stays
    // at or past right, which callers read as no pixel. One match at (3,4) gives {3,4,4,5}.
    RECT box{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inside(pixels.At(x, y))) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

RECT BoxOf(const TPixels& pixels, int width, int height, COLORREF color)
{
    // Boxes the pixels of exactly one colour.
    return BoxWhere(pixels, width, height, [&](COLORREF c) { return c == color; });
}

RECT BoxOfAllBut(const TPixels& pixels, int width, int height, COLORREF background)
{
    // Boxes every pixel that differs from the background.
    return BoxWhere(pixels, width, height, [&](COLORREF c) { return c != background; });
}

}

TEST(SmoothLabel, DrawsSmootherThanPlainTextAndSizesToTheShadowedText)
{
    TTestForm form(nullptr, 300, 100);
    TSmoothLabel smooth(&form), plain(&form);
    for (TSmoothLabel* label : {&smooth, &plain}) {
        UseTimesFont(*label, -24);
        label->SetColor(clWhite);
        label->SetCaption("Advanced Settings");
        label->SetParent(&form);
    }
    // Only the plain label loses smoothing; the two labels are otherwise set up alike.
    plain.Effect()->SetQuality(aqNone);
    EXPECT_EQ(GreyEdgePixels(plain), 0) << "unsmoothed text is ink or paper";
    EXPECT_GT(GreyEdgePixels(smooth), 60) << "smoothed text has grey edges";

    // As the windows place them: with the default shadow, the label takes
    // the text's size plus the shadow's offsets.
    smooth.Engine().Effect().Shadow()->SetEnabled(true);
    smooth.RedrawLabel();
    // Measures with the LOGFONT read back from the label's own font handle, so the measured size
    // matches the font the label renders with.
    const SIZE text = smooth.Engine().Mask().MeasureText(
        [&] {
            LOGFONTA font{};
            GetObjectA(smooth.Font()->Handle(), sizeof(font), &font);
            return font;
        }(),
        "Advanced Settings");
    // With the default shadow on, the label is two pixels wider and taller than the text alone.
    EXPECT_EQ(smooth.Width(), text.cx + 2);
    EXPECT_EQ(smooth.Height(), text.cy + 2);

    smooth.SetAlign(alTop);
    smooth.SetCaption("Input");
    smooth.RedrawLabel();
    EXPECT_EQ(smooth.Width(), form.ClientWidth()) << "a label aligned to the top keeps the parent's width";
    // The height is still text.cy + 2, because "Input" is one line in the same font.
    EXPECT_EQ(smooth.Height(), text.cy + 2);
}

TEST(SmoothLabel, RightAlignedTextKeepsItsBorderAndATransparentLabelShowsItsParent)
{
    TTestForm form(nullptr, 300, 100);
    form.SetColor(clWhite);
    // The swatches split the form at x 60, and the label's bounds x 20 to 99 cross that split, so
    // both colours should show through it.
    TSwatch left(&form, &form, RGB(255, 0, 0), RECT{0, 0, 60, 100});
    TSwatch right(&form, &form, RGB(0, 0, 255), RECT{60, 0, 300, 100});
    TSmoothLabel label(&form);
    UseTimesFont(label, -20);
    label.Effect()->SetTransparent(true);
    label.SetCaption("Wave");
    label.SetBounds(20, 20, 80, 30);
    label.SetParent(&form);
    form.Show();
    form.Update();
    Pump();
    HWND window = form.Handle();
    // With the bounds as set, x is 20 + 80 - 2 = 98, over the blue swatch.
    EXPECT_EQ(ClientPixel(window, label.Left() + label.Width() - 2, label.Top() + label.Height() - 1), RGB(0, 0, 255))
        << "the right swatch shows through";
    EXPECT_EQ(ClientPixel(window, label.Left() + 1, label.Top() + label.Height() - 1), RGB(255, 0, 0));
    // Counts label pixels that are neither swatch colour, i.e. text drawn over the parent.
    int ink = 0;
    for (int x = label.Left(); x < label.Left() + label.Width(); ++x)
        for (int y = label.Top(); y < label.Top() + label.Height(); ++y) {
            const COLORREF c = ClientPixel(window, x, y);
            ink += c != RGB(255, 0, 0) && c != RGB(0, 0, 255);
        }
    EXPECT_GT(ink, 30) << "and the text is drawn over it";

    TSmoothLabel aligned(&form);
    UseTimesFont(aligned, -20);
    aligned.SetColor(clWhite);
    // AutoSize off keeps the 120 x 40 bounds, so right justification has room to act.
    aligned.SetAutoSize(false);
    aligned.SetBorder(4);
    aligned.Effect()->SetAlignment(taRightJustify);
    aligned.SetCaption("II");
    aligned.SetBounds(0, 0, 120, 40);
    aligned.SetParent(&form);
    aligned.RedrawLabel();
    TBitmap& picture = aligned.MemoryBitmap();
    // Tracks the rightmost column holding any non-white pixel; -1 means none.
    int rightmostInk = -1;
    for (int x = 0; x < picture.Width(); ++x)
        for (int y = 0; y < picture.Height(); ++y)
            if (picture.Canvas().Pixels(x, y) != clWhite) rightmostInk = std::max(rightmostInk, x);
    // A border of 4 in a 120-wide picture leaves columns 116 to 119 clear, so ink ends at 115 or
    // before. The lower bound allows up to three columns of gap.
    EXPECT_LE(rightmostInk, 120 - 4 - 1) << "the border stays clear";
    EXPECT_GE(rightmostInk, 120 - 4 - 4) << "and the text reaches it";
}

TEST(SmoothLinkLabel, FadesInStepsOfItsDelayAndAtOnceWithoutOne)
{
    TTestForm form(nullptr, 200, 60);
    TSmoothLinkLabel link(&form);
    UseTimesFont(link);
    link.SetCaption("Tavelomatic");
    link.SetParent(&form);
    link.RedrawLabel();
    // Calls the timer's OnTimer handler directly, so each tick is one step without waiting on real
    // time.
    auto tick = [&] { link.FadeTimer().OnTimer()(&link.FadeTimer()); };

    link.Perform(CM_MOUSEENTER);
    EXPECT_TRUE(link.FadeTimer().Enabled());
    std::vector<int> levels;
    for (int i = 0; i < 12; ++i) {
        tick();
        levels.push_back(link.Level());
    }
    // 255 × 55 / 600 is about 23.4.
    EXPECT_EQ(levels[0], 23) << "55 ms of a 600 ms fade";
    EXPECT_EQ(levels[10], 253);
    EXPECT_EQ(levels[11], 255) << "full at the 12th tick";
    // The timer stops once the level reaches 255.
    EXPECT_FALSE(link.FadeTimer().Enabled());

    link.Perform(CM_MOUSELEAVE);
    // With a fade delay of 0, a single tick after enter or leave takes the level straight to its
    // end.
    link.HotLink()->SetFadeDelay(0);
    link.Perform(CM_MOUSEENTER);
    link.Perform(CM_MOUSELEAVE);
    tick();
    EXPECT_EQ(link.Level(), 0) << "a fade of no length ends at the first tick, without dividing by zero";
    link.Perform(CM_MOUSEENTER);
    tick();
    EXPECT_EQ(link.Level(), 255);

    int clicks = 0;
    link.OnClick = [&](TObject*) { ++clicks; };
    link.Click();
    // Click fires the OnClick handler once when no URL is set.
    EXPECT_EQ(clicks, 1) << "without a URL only OnClick fires";
}

TEST(SmoothLinkLabel, HoverPictureTakesTheLabelsPlaceAndIsFullyHot)
{
    TTestForm form(nullptr, 200, 80);
    struct Case {
        TAlignment alignment;
        TTextLayout layout;
    };
    // Three alignment and layout pairs, so the hover picture is checked at different text
    // positions.
    const Case cases[] = {{taRightJustify, tlTop}, {taCenter, tlCenter}, {taRightJustify, tlBottom}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << ", layout " << c.layout);
        TSmoothLinkLabel link(&form);
        UseTimesFont(link, -16);
        link.Font()->SetColor(clWhite);
        link.SetColor(clBlack);
        link.SetAutoSize(false);
        link.SetBorder(3);
        link.SetBounds(0, 0, 150, 40);
        link.SetCaption("Link");
        link.Effect()->SetAlignment(c.alignment);
        link.Effect()->SetLayout(c.layout);
        // With fading off, entering sets level 255 at once, which the ASSERT below checks before
        // painting.
        link.HotLink()->SetFade(false);
        link.HotLink()->SetBackColor(clWhite);
        link.SetParent(&form);
        link.Perform(CM_MOUSEENTER);
        ASSERT_EQ(link.Level(), 255);

        TPixels hover(150, 40);
        // WM_PAINT with a DC in wParam paints into the off-screen pixels, not the screen.
        link.Perform(WM_PAINT, reinterpret_cast<WPARAM>(hover.DC()));
        EXPECT_EQ(hover.At(0, 0), RGB(255, 255, 255)) << "the hot picture itself, not a blend short of it";
        TPixels normal(150, 40);
        BitBlt(normal.DC(), 0, 0, 150, 40, link.MemoryBitmap().Canvas().Handle(), 0, 0, SRCCOPY);
        // The normal picture is white text on black and the hover picture uses a white back
        // colour, so each ink box is measured against its own background.
        const RECT normalInk = BoxOfAllBut(normal, 150, 40, RGB(0, 0, 0));
        const RECT hoverInk = BoxOfAllBut(hover, 150, 40, RGB(255, 255, 255));
        ASSERT_LT(normalInk.left, normalInk.right);
        // The faintest edge pixels may round away in one of the two colourings.
        EXPECT_NEAR(hoverInk.left, normalInk.left, 1);
        EXPECT_NEAR(hoverInk.right, normalInk.right, 1);
        EXPECT_NEAR(hoverInk.top, normalInk.top, 1);
        EXPECT_NEAR(hoverInk.bottom, normalInk.bottom, 1);
    }
}

TEST(ShadowLabel, ShadowShowsOnlyWithASizeAndADisabledLabelIsEngraved)
{
    struct Case {
        bool enabled;
        uint8_t shadowSize;
        bool shadowShows;
        POINT offset;
    };
    // Enabled with size 0 gives no shadow. Size 2 gives an offset of (2,2). Disabled with size 0
    // is still engraved, offset by one pixel.
    const Case cases[] = {
        {true, 0, false, {}},
        {true, 2, true, {2, 2}},
        {false, 0, true, {1, 1}},
    };
    for (const Case& c : cases) {
        TUxLabel label(nullptr);
        label.Font()->SetName("Arial");
        label.Font()->SetHeight(-20);
        label.Font()->SetStyle(fsBold);
        label.Font()->SetColor(clBlack);
        label.SetColor(clBlack);
        label.SetShadowColor(clRed);
        label.SetShadowPos(spRightBottom);
        label.SetShadowSize(c.shadowSize);
        label.SetEnabled(c.enabled);
        label.SetCaption("HI");
        // Green is set last, so the background differs from the black text and the red shadow.
        label.SetColor(RGB(0, 128, 0));
        // Sized after the caption is set, because the label takes its size from its text.
        TPixels pixels(label.Width(), label.Height());
        label.Perform(WM_PAINT, reinterpret_cast<WPARAM>(pixels.DC()));
        const COLORREF shadow = c.enabled ? RGB(255, 0, 0) : ColorToRGB(clBtnHighlight);
        const COLORREF text = c.enabled ? RGB(0, 0, 0) : ColorToRGB(clGrayText);
        const RECT shadowBox = BoxOf(pixels, label.Width(), label.Height(), shadow);
        const RECT textBox = BoxOf(pixels, label.Width(), label.Height(), text);
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", shadow size " << int(c.shadowSize));
        ASSERT_LT(textBox.left, textBox.right) << "the text shows";
        if (!c.shadowShows) {
            EXPECT_GE(shadowBox.left, shadowBox.right) << "no shadow pixel";
            continue;
        }
        ASSERT_LT(shadowBox.left, shadowBox.right);
        // The offset is measured on the right and bottom edges, where the shadow sticks out past
        // the text it sits behind.
        EXPECT_EQ(shadowBox.right - textBox.right, c.offset.x);
        EXPECT_EQ(shadowBox.bottom - textBox.bottom, c.offset.y);
    }
}

TEST(ShadowLabel, AutoSizeKeepsTheRightEdgeOfRightAlignedTextAndALineForNoText)
{
    TUxLabel label(nullptr);
    label.Font()->SetName("Arial");
    label.Font()->SetHeight(-11);
    label.SetCaption("X");
    // The height of one line of text in this font.
    const int lineHeight = label.Height();
    label.SetCaption("");
    EXPECT_EQ(label.Height(), lineHeight) << "an empty caption keeps one line";
    EXPECT_GT(label.Width(), 0);

    label.SetAlignment(taRightJustify);
    label.SetCaption("Short");
    // Places the label so its right edge is at x 200.
    label.SetLeft(200 - label.Width());
    const int rightEdge = label.Left() + label.Width();
    label.SetCaption("A much longer caption");
    EXPECT_EQ(label.Left() + label.Width(), rightEdge);
    // Left below 140 means the longer caption is over 60 pixels wide, so the label grew to the
    // left while its right edge stayed put.
    EXPECT_LT(label.Left(), 200 - 60);
}
