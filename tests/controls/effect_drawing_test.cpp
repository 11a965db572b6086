// What the effect controls draw with: keyed bitmaps, frames of a strip,
// region data, cross-fades, and the off-screen painting of their bases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BMPUtils.h"
#include "CtlBase.h"
#include "EffBmp.h"
#include "RegionRuns.h"
#include "formats/GifTestSupport.h"
#include "gui/ControlTestSupport.h"
#include "gui/GraphicsTestSupport.h"

using tvmtest::Surface;

namespace {

// Pure primaries, so every pixel check can compare exact COLORREF values against what was drawn.
constexpr TColor Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255), Yellow = RGB(255, 255, 0);

// Unpacks the rectangles of a region buffer. The count comes from byte offset 8, which in a
// RGNDATAHEADER is nCount, and that many TRunRect values are copied from just past the header. The
// buffer must hold the header plus that many rectangles.
std::vector<TRunRect> RectsOf(const std::vector<uint8_t>& data)
{
    uint32_t count = 0;
    std::memcpy(&count, data.data() + 8, 4);
    std::vector<TRunRect> rects(count);
    std::memcpy(rects.data(), data.data() + kRegionHeaderSize, count * sizeof(TRunRect));
    return rects;
}

}  // namespace

// EXPECT_EQ on vectors of TRunRect needs this operator; two rectangles match when all four edges
// match.
bool operator==(const TRunRect& a, const TRunRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

TEST(BitmapUtilities, DrawTransparentLeavesTheBottomLeftColourOut)
{
    // Green left column (its bottom pixel is the key), red elsewhere.
    auto bitmap = giftest::MakeBitmap(3, 2, [](int x, int) { return x == 0 ? Green : Red; });
    Surface surface(6, 4);
    surface.Fill(Blue);
    DrawTransparent(surface.Canvas(), 1, 1, clDefault, *bitmap);
    // Bitmap pixel (0,0) lands on surface (1,1) and is green, the same colour as the key taken
    // from bitmap (0,1), so the blue stays. Surface (2,2) takes bitmap (1,1), which is red.
    // Surface x 4 lies past the columns 1 to 3 that the draw covers.
    EXPECT_EQ(surface.Pixel(1, 1), Blue);
    EXPECT_EQ(surface.Pixel(2, 2), Red);
    EXPECT_EQ(surface.Pixel(4, 1), Blue);
    // No key: everything, here stretched to twice the size.
    DrawTransparentRect(surface.Canvas(), 0, 0, clNone, *bitmap, Rect(0, 0, 1, 1), 2, 2);
    // The source rectangle is the single green pixel at (0,0), stretched over surface (0,0) to
    // (1,1). Surface (2,2) keeps the red from the first draw.
    EXPECT_EQ(surface.Pixel(1, 1), Green);
    EXPECT_EQ(surface.Pixel(2, 2), Red);
}

TEST(BitmapUtilities, StripFramesAreCutSideBySide)
{
    // Two frames of 20 pixels: red with a yellow key corner, then blue.
    auto strip = giftest::MakeBitmap(40, 4, [](int x, int y) {
        if (y == 3 && x % 20 == 0) return Yellow;
        return x < 20 ? Red : Blue;
    });
    Surface surface(20, 4);
    // Counts of zero and below must draw nothing, so the green fill has to survive at a point that
    // either frame would cover.
    for (int count : {0, -1}) {
        surface.Fill(Green);
        DrawFrameFromStrip(surface.Canvas(), 0, 0, count, 1, *strip);
        EXPECT_EQ(surface.Pixel(5, 1), Green) << "a strip of " << count << " frames draws nothing";
    }
    surface.Fill(Green);
    // Frame numbers start at one: frame 2 of 2 is strip columns 20 to 39, so surface (5,1) shows
    // strip (25,1), which is blue.
    DrawFrameFromStrip(surface.Canvas(), 0, 0, 2, 2, *strip);
    EXPECT_EQ(surface.Pixel(5, 1), Blue) << "the right half";
    EXPECT_EQ(surface.Pixel(0, 3), Green) << "keyed by the frame's own bottom-left pixel";
    surface.Fill(Green);
    // Frame 3 of a two-frame strip lies outside the strip, so nothing is drawn.
    DrawFrameFromStrip(surface.Canvas(), 0, 0, 2, 3, *strip);
    EXPECT_EQ(surface.Pixel(5, 1), Green) << "no third frame";
}

TEST(BitmapUtilities, RegionDataKeysOnTheBottomLeftPixel)
{
    struct Case {
        const char* what;
        int width, height;
        TColor (*colour)(int, int);
        std::vector<TRunRect> rects;
    };
    // In every case the key is the colour at (0, height - 1). In the row case, yellow sits at x 0
    // and x 3, so the red runs are x 1 to 2 and x 4. That gives rectangles (1,0,3,1) and
    // (4,0,5,1), whose right and bottom edges are exclusive.
    const Case cases[] = {
        {"one pixel differs", 4, 3, [](int x, int y) { return x == 2 && y == 1 ? Red : Yellow; }, {{2, 1, 3, 2}}},
        {"one row", 5, 1, [](int x, int) { return x == 0 || x == 3 ? Yellow : Red; }, {{1, 0, 3, 1}, {4, 0, 5, 1}}},
        {"one pixel, the key itself", 1, 1, [](int, int) { return Red; }, {}},
        {"the key from the last row, not the one above", 2, 2,
         [](int x, int y) { return y == 0 ? Blue : x == 0 ? Yellow : Red; }, {{0, 0, 2, 1}, {1, 1, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bitmap = giftest::MakeBitmap(c.width, c.height, c.colour);
        const std::vector<uint8_t> data = BuildRegionData(*bitmap);
        // The header is present even when there are no rectangles, as in the one-pixel case, and
        // RectsOf reads its count from there.
        ASSERT_GE(data.size(), kRegionHeaderSize);
        EXPECT_EQ(RectsOf(data), c.rects);
        // ExtCreateRegion accepts the buffer with no transform, which shows that the header and
        // rectangles form valid RGNDATA.
        HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
        EXPECT_NE(region, nullptr);
        DeleteObject(region);
    }
    TBitmap empty;
    // A bitmap with no pixels yields an empty buffer, not a header with zero rectangles.
    EXPECT_TRUE(BuildRegionData(empty).empty());
}

TEST(BitmapUtilities, RegionDataHoldsMoreThanTenThousandRuns)
{
    // A 250 x 100 checkerboard: 12,500 runs of one pixel.
    auto board = giftest::MakeBitmap(250, 100, [](int x, int y) { return (x + y) % 2 ? Yellow : Red; });
    // The key is bottom-left (0,99), where 0 + 99 is odd, so it is yellow. Red cells have an even
    // x + y and never sit side by side in a row, so each is its own run: half of 25,000 pixels.
    const std::vector<uint8_t> data = BuildRegionData(*board);
    EXPECT_EQ(RectsOf(data).size(), 12500u);
    HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
    ASSERT_NE(region, nullptr);
    // (249,99) sums to 348, which is even, so the pixel is red and inside the region. (249,98)
    // sums to 347, so it is yellow and outside.
    EXPECT_TRUE(PtInRegion(region, 249, 99));
    EXPECT_FALSE(PtInRegion(region, 249, 98));
    DeleteObject(region);
}

TEST(EffectBitmap, CrossFadesTowardTheOtherPicture)
{
    auto black = giftest::MakeBitmap(2, 2, [](int, int) { return static_cast<TColor>(RGB(0, 100, 200)); });
    auto white = giftest::MakeBitmap(2, 2, [](int, int) { return static_cast<TColor>(RGB(255, 200, 0)); });
    auto other = giftest::MakeBitmap(3, 2, [](int, int) { return clWhite; });
    for (TBitmap* b : {black.get(), white.get(), other.get()}) b->FreeContext();
    struct Case {
        double factor;
        uint8_t blue, green, red;
    };
    // Bytes are stored as blue, green, red. At 0.5, red goes from 0 toward 255 and lands on 127.5,
    // expected as 128; green goes 100 toward 200 and gives 150; blue goes 200 toward 0 and gives
    // 100. Factors of 1.5 and -1 expect the same bytes as 1 and 0 would.
    for (const Case c : {Case{0.5, 100, 150, 128}, Case{1.5, 0, 200, 255}, Case{-1, 200, 100, 0}}) {
        SCOPED_TRACE(c.factor);
        TEffectBmp faded(black->Handle()), toward(white->Handle());
        faded.CrossFade(toward, c.factor);
        // At three bytes a pixel, offset 3 is the second pixel of row 1.
        const uint8_t* pixel = faded.GetRowPtr(1) + 3;
        EXPECT_EQ(pixel[0], c.blue);
        EXPECT_EQ(pixel[1], c.green);
        EXPECT_EQ(pixel[2], c.red);
    }
    // A 3 x 2 picture against a 2 x 2 one, so the first byte keeps the original blue of 200.
    TEffectBmp same(black->Handle()), wider(other->Handle());
    same.CrossFade(wider, 1);
    EXPECT_EQ(same.GetRowPtr(0)[0], 200) << "another size leaves it as it was";
}

namespace {

// An effect control that fills itself with a cross of its colour.
class TCrossControl : public TEffectGControl {
public:
    // Created without a parent and then placed on the given one, so it paints inside that window.
    TCrossControl(TComponent* owner, TWinControl* parent) : TEffectGControl(owner) { SetParent(parent); }
    // Counts PaintEffect calls so the redraw check can see exactly one more.
    int paints = 0;

protected:
    void PaintEffect() override
    {
        ++paints;
        TCanvas& canvas = WorkBitmap().Canvas();
        canvas.Brush().SetColor(Green);
        // Paints on the work bitmap. At a width of 20 the band covers x 9 and 10, which the test
        // reads at form x 30 with the control at left 20.
        canvas.FillRect(Rect(Width() / 2 - 1, 0, Width() / 2 + 1, Height()));
    }
};

}  // namespace

TEST(EffectControls, TransparentOnesShowTheirParentThroughThemselves)
{
    tvmtest::TTestForm form(nullptr, 120, 80);
    form.SetColor(Blue);
    tvmtest::TSwatch below(&form, &form, Red, Rect(0, 0, 30, 80));
    TCrossControl control(&form, &form);
    // The control spans form x 20 to 39 and y 10 to 29, overlapping the red swatch at x 20 to 29.
    // Form pixel (21,11) is control pixel (1,1).
    control.SetBounds(20, 10, 20, 20);
    control.SetColor(Yellow);
    form.Show();
    tvmtest::Pump();
    HWND window = form.Handle();
    EXPECT_EQ(tvmtest::ClientPixel(window, 21, 11), static_cast<COLORREF>(Yellow)) << "opaque: its own colour";
    EXPECT_EQ(tvmtest::ClientPixel(window, 30, 15), static_cast<COLORREF>(Green));

    // Once transparent, the parts the control leaves unpainted show what lies below it: the swatch
    // at form x 21, the form colour at x 36, and the green band still on top.
    control.SetTransparent(true);
    tvmtest::Pump();
    EXPECT_EQ(tvmtest::ClientPixel(window, 21, 11), static_cast<COLORREF>(Red)) << "the sibling below";
    EXPECT_EQ(tvmtest::ClientPixel(window, 36, 11), static_cast<COLORREF>(Blue)) << "the parent";
    EXPECT_EQ(tvmtest::ClientPixel(window, 30, 15), static_cast<COLORREF>(Green));
    // Moved over the parent alone, it shows the parent there.
    control.SetBounds(60, 10, 20, 20);
    tvmtest::Pump();
    EXPECT_EQ(tvmtest::ClientPixel(window, 61, 11), static_cast<COLORREF>(Blue));
    EXPECT_EQ(tvmtest::ClientPixel(window, 21, 11), static_cast<COLORREF>(Red));
    EXPECT_EQ(tvmtest::ClientPixel(window, 70, 15), static_cast<COLORREF>(Green));

    // A redraw repaints without the parent erasing first.
    const int before = control.paints;
    control.Redraw();
    // The count rises by exactly one, so each Redraw runs PaintEffect once.
    EXPECT_EQ(control.paints, before + 1);
}

TEST(EffectControls, AWindowedOneMovedOverAPatternedParentShowsThePatternThere)
{
    tvmtest::TTestForm form(nullptr, 120, 60);
    // Columns of 4 pixels, red and blue by turns.
    form.OnPaint = [&](TObject*) {
        TCanvas& canvas = *form.Canvas();
        for (int x = 0; x < 120; x += 4) {
            canvas.Brush().SetColor(x / 4 % 2 ? Blue : Red);
            canvas.FillRect(Rect(x, 0, x + 4, 60));
        }
    };
    TEffectCControl control(&form);
    control.SetParent(&form);
    control.SetBounds(8, 10, 20, 20);
    control.SetTransparent(true);
    form.Show();
    tvmtest::Pump();
    // Read from the control's own window. At left 8, its client pixel 2 is form x 10, inside the
    // red column 8 to 11.
    EXPECT_EQ(tvmtest::ClientPixel(control.Handle(), 2, 5), static_cast<COLORREF>(Red));
    // Two pixels on, its pixel 2 lies over a blue column.
    control.SetBounds(10, 10, 20, 20);
    tvmtest::Pump();
    EXPECT_EQ(tvmtest::ClientPixel(control.Handle(), 2, 5), static_cast<COLORREF>(Blue));
    // Client pixel 0 is now form x 10, still in the red column.
    EXPECT_EQ(tvmtest::ClientPixel(control.Handle(), 0, 5), static_cast<COLORREF>(Red));
}

namespace {

// Draws a line along its bottom row; the first paint alone picks a wide red pen.
class TLineControl : public TEffectCControl {
public:
    using TEffectCControl::TEffectCControl;
    int paints = 0;

protected:
    void PaintEffect() override
    {
        TCanvas& canvas = WorkBitmap().Canvas();
        // Only the first paint sets the pen. Later paints draw with whatever pen the work canvas
        // has, which tells the test whether the canvas was made new.
        if (++paints == 1) {
            canvas.Pen().SetColor(Red);
            canvas.Pen().SetWidth(3);
        }
        // The line runs along y = Height() - 1, across the full width.
        canvas.MoveTo(0, Height() - 1);
        canvas.LineTo(Width(), Height() - 1);
    }
};

}  // namespace

TEST(EffectControls, EachPaintStartsOnAFreshCanvasOfTheControlsSize)
{
    tvmtest::TTestForm form(nullptr, 120, 60);
    TLineControl control(&form);
    control.SetParent(&form);
    control.SetColor(Yellow);
    control.SetBounds(10, 2, 20, 10);
    form.Show();
    tvmtest::Pump();
    // Exactly one paint so far, so the red check below sees the first paint's pen.
    ASSERT_EQ(control.paints, 1);
    // At 20 x 10 the line is on y 9, drawn with the 3-pixel red pen.
    EXPECT_EQ(tvmtest::ClientPixel(control.Handle(), 5, 9), static_cast<COLORREF>(Red));

    // Larger, and with the tools any new canvas has: a thin black line.
    control.SetBounds(10, 2, 40, 20);
    tvmtest::Pump();
    // A resize may bring more than one paint; the test only needs the first paint to be over.
    EXPECT_GT(control.paints, 1);
    // Pixel (35,19) exists only after the canvas grew to 40 x 20. Black there with yellow just
    // above shows a one-pixel default pen, not the red 3-pixel one.
    EXPECT_EQ(tvmtest::ClientPixel(control.Handle(), 35, 19), static_cast<COLORREF>(clBlack));
    EXPECT_EQ(tvmtest::ClientPixel(control.Handle(), 35, 18), static_cast<COLORREF>(Yellow));
}
