/*
 * Checks the canvas wrappers against real GDI by drawing onto an off-screen Surface and reading
 * the result back pixel by pixel: shapes, 3D frames, text and its clipping, font orientation,
 * stretched copies and pattern brushes. Other tests follow the life of GDI objects: tools changed
 * while selected are deleted only after they leave the DC, a DC lent through SetHandle gets its
 * own objects and background mode back, and the process's GDI object count is the same after a
 * round of drawing. Window canvases are checked on a plain popup window whose paint handler uses a
 * paint canvas, and the canvas lock across two threads.
 */
#include "Canvas.h"
#include "Exceptions.h"
#include "GraphicsTestSupport.h"
#include "WindowCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

using tvmtest::Surface;

namespace {

// One check: the colour the surface should hold at a point.
struct ExpectedPixel {
    int x, y;
    TColor color;
};

// Each mismatch is reported with its coordinates and the rest are still checked.
void ExpectPixels(Surface& surface, std::initializer_list<ExpectedPixel> expected)
{
    for (const auto& [x, y, color] : expected)
        EXPECT_EQ(surface.Pixel(x, y), color) << "at " << x << "," << y;
}

}

TEST(Canvas, ShapesDrawWithPenAndBrush)
{
    Surface surface(40, 40);
    surface.Fill(clWhite);
    TCanvas& canvas = surface.Canvas();
    canvas.Pen().SetColor(clBlue);
    canvas.Brush().SetColor(clLime);
    // The right and bottom edges are exclusive: the outline covers 2..11, so (11, 11) is pen and
    // (12, 12) is untouched.
    canvas.Rectangle(2, 2, 12, 12);
    canvas.Brush().SetColor(clRed);
    // FrameRect draws with the brush colour, not the pen.
    canvas.FrameRect(Rect(20, 2, 30, 12));
    canvas.MoveTo(0, 20);
    // The pen changes between MoveTo and LineTo; the line takes the colour current at LineTo.
    canvas.Pen().SetColor(clFuchsia);
    canvas.LineTo(10, 20);
    canvas.SetPixels(35, 35, clYellow);
    ExpectPixels(surface, {
        {2, 2, clBlue}, {11, 11, clBlue}, {12, 12, clWhite}, {6, 6, clLime},  // pen outlines, brush fills
        {20, 2, clRed}, {29, 11, clRed}, {25, 6, clWhite},                    // a frame leaves its inside
        {0, 20, clFuchsia}, {9, 20, clFuchsia}, {10, 20, clWhite},            // a line stops short of its end
        {35, 35, clYellow},
    });
    EXPECT_EQ(canvas.Pixels(35, 35), clYellow);
    // After LineTo the pen position is the line's end, x 10.
    EXPECT_EQ(canvas.PenPos().x, 10);

    // System colours resolve to the system's current value.
    canvas.Brush().SetColor(clBtnShadow);
    canvas.FillRect(Rect(0, 30, 5, 35));
    // The cast shows that Pixel returns the plain RGB value the system gives for the colour, not
    // the system colour constant.
    EXPECT_EQ(surface.Pixel(2, 32), static_cast<TColor>(GetSysColor(COLOR_BTNSHADOW)));
}

TEST(Canvas, Frame3DLightsTopLeftAndShadesBottomRight)
{
    Surface surface(10, 10);
    surface.Fill(clWhite);
    TRect rect = Rect(0, 0, 10, 10);
    // Width 2 draws two rings and shrinks the rectangle by 2 on each side, from 0..10 to 2..8.
    Frame3D(surface.Canvas(), rect, clRed, clBlue, 2);
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.bottom, 8);
    // The top-right corner takes the shadow and the bottom-left the light: (9, 0) is blue, (0, 9)
    // red; the same holds for the inner ring at (8, 1) and (1, 1).
    ExpectPixels(surface, {
        {0, 0, clRed}, {8, 0, clRed}, {9, 0, clBlue}, {0, 9, clRed}, {9, 9, clBlue}, {5, 9, clBlue},
        {1, 1, clRed}, {8, 8, clBlue}, {8, 1, clBlue}, {2, 2, clWhite},
    });
}

TEST(Canvas, TextFillsBehindOnlyWithASolidBrushAndClipsToItsRect)
{
    Surface surface(60, 30);
    surface.Fill(clWhite);
    TCanvas& canvas = surface.Canvas();
    canvas.Font().SetColor(clBlack);
    EXPECT_GT(canvas.TextWidth("WWWW"), canvas.TextWidth("W"));
    EXPECT_GT(canvas.TextHeight("W"), 0);

    // With a clear brush the text has no background, so the checks below see only the glyph.
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(0, 0, "W");
    // TextOut moves the pen position to the end of the text it drew.
    EXPECT_EQ(canvas.PenPos().x, canvas.TextWidth("W"));
    EXPECT_EQ(surface.Pixel(0, canvas.TextHeight("W") - 1), clWhite);  // below the baseline nothing is drawn

    // Setting a colour after bsClear makes the brush solid again, which the yellow at (39, 9)
    // checks.
    canvas.Brush().SetColor(clYellow);
    // Eight Ws are far wider than the 10-pixel rectangle; the fill reaches its bottom-right pixel
    // (39, 9) and nothing lands at x 40, x 50 or y 10.
    canvas.TextRect(Rect(30, 0, 40, 10), 30, 0, "WWWWWWWW");
    ExpectPixels(surface, {{39, 9, clYellow}, {40, 5, clWhite}, {50, 5, clWhite}, {35, 10, clWhite}});
}

TEST(Canvas, AFontsOrientationTurnsItsText)
{
    // The ink's extent, as width and height, of a line of text.
    auto inkSize = [](int orientation) {
        Surface surface(120, 120);
        surface.Fill(clWhite);
        TCanvas& canvas = surface.Canvas();
        canvas.Font().SetName("Arial");
        canvas.Font().SetHeight(-16);
        canvas.Font().SetColor(clBlack);
        // Orientation is in tenths of a degree, so 900 is a quarter turn.
        canvas.Font().SetOrientation(orientation);
        canvas.Brush().SetStyle(bsClear);
        canvas.TextOut(20, 100, "HHHHHH");
        // Starts inverted, left and top at the far edge and right and bottom at 0, so the first
        // ink pixel sets all four bounds.
        RECT ink{120, 120, 0, 0};
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (surface.Pixel(x, y) != clWhite) {
                    ink.left = std::min<LONG>(ink.left, x);
                    ink.top = std::min<LONG>(ink.top, y);
                    ink.right = std::max<LONG>(ink.right, x + 1);
                    ink.bottom = std::max<LONG>(ink.bottom, y + 1);
                }
        return SIZE{ink.right - ink.left, ink.bottom - ink.top};
    };
    // The text starts at (20, 100); turned upwards it runs towards the top of the 120 x 120
    // surface and stays on it.
    SIZE flat = inkSize(0), upright = inkSize(900);
    EXPECT_GT(flat.cx, 2 * flat.cy);
    EXPECT_GT(upright.cy, 2 * upright.cx) << "a quarter turn: the line runs upwards";

    TFont font;
    font.SetOrientation(450);
    TFont copy;
    // Checks that the orientation survives Assign, appears as the escapement of the font the copy
    // creates, and is read back from a handle made from that description.
    copy.Assign(&font);
    LOGFONTA described{};
    GetObjectA(copy.Handle(), sizeof(described), &described);
    EXPECT_EQ(described.lfEscapement, 450);
    TFont fromHandle;
    fromHandle.SetHandle(CreateFontIndirectA(&described));
    EXPECT_EQ(fromHandle.GetOrientation(), 450);
}

TEST(Canvas, CopyRectFollowsCopyModeAndStretches)
{
    Surface source(4, 4);
    source.Fill(clRed);
    Surface dest(8, 8);
    dest.Fill(clWhite);
    dest.Canvas().CopyRect(Rect(0, 0, 8, 8), source.Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(dest.Pixel(7, 7), clRed);
    // cmNotSrcCopy inverts the source, so red arrives as aqua.
    dest.Canvas().SetCopyMode(cmNotSrcCopy);
    dest.Canvas().CopyRect(Rect(0, 0, 2, 2), source.Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(dest.Pixel(1, 1), clAqua);
    // (2, 2) lies outside the 2 x 2 target and keeps the red of the first copy.
    EXPECT_EQ(dest.Pixel(2, 2), clRed);
}

// A font, pen or brush that changes while selected must leave the DC before
// it is deleted: otherwise the system refuses to delete it and it leaks.
TEST(Canvas, ChangedToolsLeaveTheDCBeforeTheyGo)
{
    Surface surface(8, 8);
    TCanvas& canvas = surface.Canvas();
    // Measuring text selects the font and drawing a rectangle selects the pen and brush, so all
    // three are in the DC when their handles are taken.
    canvas.TextWidth("x");
    canvas.Rectangle(0, 0, 4, 4);
    HGDIOBJ font = GetCurrentObject(surface.DC(), OBJ_FONT);
    HGDIOBJ pen = GetCurrentObject(surface.DC(), OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(surface.DC(), OBJ_BRUSH);
    ASSERT_EQ(font, canvas.Font().Handle());
    canvas.Font().SetHeight(-30);
    canvas.Pen().SetWidth(3);
    canvas.Brush().SetStyle(bsCross);
    // GetObjectType gives 0 for a deleted handle: each old tool was deleted once it had been
    // deselected.
    for (HGDIOBJ old : {font, pen, brush}) EXPECT_EQ(GetObjectType(old), 0u);
    canvas.Rectangle(0, 0, 4, 4);
    // The next drawing selects the new pen.
    EXPECT_EQ(GetCurrentObject(surface.DC(), OBJ_PEN), canvas.Pen().Handle());
}

TEST(Canvas, ALentDCGetsItsOwnObjectsBack)
{
    TMemoryDCHandle dc(CreateCompatibleDC(nullptr));
    const HGDIOBJ font = GetCurrentObject(dc.Get(), OBJ_FONT);
    const HGDIOBJ pen = GetCurrentObject(dc.Get(), OBJ_PEN);
    const int mode = GetBkMode(dc.Get());
    {
        TCanvas canvas;
        // The canvas only borrows the DC; it was made outside and stays owned by dc.
        canvas.SetHandle(dc.Get());
        canvas.Brush().SetStyle(bsClear);
        canvas.Pen().SetColor(clRed);
        // A clear brush changes the DC's background mode for the text, which must be undone too.
        canvas.TextOut(0, 0, "x");
        canvas.LineTo(3, 3);
        // While in use the canvas has its own font selected.
        EXPECT_NE(GetCurrentObject(dc.Get(), OBJ_FONT), font);
    }
    // Leaving the scope destroys the canvas, which puts back the DC's original font, pen and
    // background mode.
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_FONT), font);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), pen);
    EXPECT_EQ(GetBkMode(dc.Get()), mode);
    EXPECT_NE(GetObjectType(dc.Get()), 0u);  // lent, so not freed
}

TEST(Canvas, WithoutAWayToADCDrawingRaises)
{
    TCanvas canvas;
    // A canvas with no DC and no way to get one raises instead of drawing.
    EXPECT_THROW(canvas.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
    TControlCanvas windowless;
    EXPECT_THROW(windowless.Handle(), EInvalidOperation);
}

TEST(Canvas, LockNestsAndExcludesOtherThreads)
{
    TCanvas canvas;
    canvas.Lock();
    canvas.Lock();
    EXPECT_EQ(canvas.LockCount(), 2);
    bool otherGotIt = true;
    // join makes the other thread's answer visible before it is checked; TryLock fails because the
    // lock belongs to this thread.
    std::thread([&] { otherGotIt = canvas.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    canvas.Unlock();
    canvas.Unlock();
    EXPECT_EQ(canvas.LockCount(), 0);
}

namespace {

// A plain window that paints itself green through a paint canvas.
LRESULT CALLBACK PaintGreen(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Every message but WM_PAINT goes to the default handling.
    if (msg != WM_PAINT) return DefWindowProcA(window, msg, wParam, lParam);
    TPaintCanvas canvas(window);
    canvas.Brush().SetColor(clGreen);
    // PaintRect is the area the system asked to be painted.
    canvas.FillRect(canvas.PaintRect());
    return 0;
}

HWND MakeWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintGreen;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TvmCanvasTestWindow";
    // A second registration of the class fails; CreateWindowExA still works, since the class
    // already exists.
    RegisterClassA(&wc);
    // A topmost 40 x 40 window at the screen's corner keeps others from covering it, so pixels
    // read through its window DC are its own.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    // Sends WM_PAINT at once, so the window is green before the test reads it.
    UpdateWindow(window);
    return window;
}

TColor WindowPixel(HWND window, int x, int y)
{
    // Each read takes a window DC and gives it back.
    HDC dc = GetDC(window);
    const auto color = static_cast<TColor>(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return color;
}

}

TEST(WindowCanvas, PaintCanvasValidatesAndControlCanvasDrawsOutsidePainting)
{
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    // No update region is left: the paint canvas validated what it painted.
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    EXPECT_EQ(WindowPixel(window, 5, 5), clGreen);

    TControlCanvas canvas(window);
    canvas.Brush().SetColor(clRed);
    for (int round = 0; round < 50; ++round) {  // a leaked window DC would run the cache dry
        canvas.FillRect(Rect(0, 0, 10, 10));
        // Gives the window DC back each round.
        canvas.FreeWindowDC();
    }
    EXPECT_EQ(WindowPixel(window, 5, 5), clRed);
    // (15, 15) lies outside the 10 x 10 red square and keeps the painted green.
    EXPECT_EQ(WindowPixel(window, 15, 15), clGreen);

    // A DC set from outside is drawn on and left to its owner.
    HDC dc = GetDC(window);
    canvas.SetHandle(dc);
    canvas.Brush().SetColor(clBlue);
    canvas.FillRect(Rect(10, 10, 20, 20));
    // Setting no handle takes the canvas's brush out of the borrowed DC while it is still valid.
    canvas.SetHandle(nullptr);
    EXPECT_NE(GetCurrentObject(dc, OBJ_BRUSH), canvas.Brush().Handle());
    ReleaseDC(window, dc);
    EXPECT_EQ(WindowPixel(window, 15, 15), clBlue);
    DestroyWindow(window);
}

TEST(Canvas, LeavesNoGdiObjectsBehind)
{
    const DWORD before = tvmtest::GdiObjectCount();
    // Guards against a count that could not be read, which would make the comparison meaningless.
    ASSERT_GT(before, 0u);
    {
        Surface surface(16, 16);
        TCanvas& canvas = surface.Canvas();
        for (int round = 0; round < 5; ++round) {
            canvas.Font().SetHeight(-10 - round);
            // Each round asks for another font size, pen colour and brush style, so new GDI
            // objects are made and old ones must go.
            canvas.Pen().SetColor(clRed + round);
            canvas.Brush().SetStyle(round % 2 ? bsSolid : bsDiagCross);
            canvas.TextOut(0, 0, "x");
            canvas.Ellipse(0, 0, 8, 8);
        }
        TRect rect = Rect(0, 0, 16, 16);
        Frame3D(canvas, rect, clWhite, clBlack, 2);
    }
    EXPECT_EQ(tvmtest::GdiObjectCount(), before);
}

TEST(Canvas, PatternBrushesTileAndClippingShowsInClipRect)
{
    TBitmap pattern;
    pattern.SetSize(8, 8);  // the system takes the top-left 8 x 8 of a pattern
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pattern.Canvas().SetPixels(x, y, (x + y) % 2 ? clRed : clBlue);
    Surface surface(16, 16);
    surface.Fill(clWhite);
    TCanvas& canvas = surface.Canvas();
    EXPECT_EQ(canvas.ClipRect().right, 16);
    // Clipping set on the handle directly shows in ClipRect.
    IntersectClipRect(canvas.Handle(), 0, 0, 10, 12);
    EXPECT_EQ(canvas.ClipRect().right, 10);
    EXPECT_EQ(canvas.ClipRect().bottom, 12);
    canvas.Brush().SetBitmap(&pattern);
    canvas.FillRect(Rect(0, 0, 16, 16));
    // The pattern tiles from (0, 0): (9, 11) has an even sum and is blue, (8, 11) odd and red.
    // Outside the 10 x 12 clip, (10, 0) and (0, 12) stay white.
    ExpectPixels(surface, {{0, 0, clBlue}, {1, 0, clRed}, {9, 11, clBlue}, {8, 11, clRed}, {10, 0, clWhite}, {0, 12, clWhite}});
}
