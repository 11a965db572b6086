/*
 * Stateless drawing helpers the themed controls share, mostly built on DrawPart, which cuts a
 * source rectangle, stretches it into a 24-bit piece of the destination's size and draws it with
 * an optional transparent colour. The skin-bitmap, three-part and gradient routines compose their
 * pictures from such pieces or from lines; the rest wrap Windows calls for monitors, window frames
 * and MDI activity, hand themes to children or shorten text.
 */
#include "SkPublic.h"

#include <algorithm>
#include <cmath>

namespace {

// Source's From rectangle drawn into To, leaving out TransparentColor when
// it is not clNone; empty rectangles draw nothing.
void DrawPart(TBitmap& source, const TRect& from, TCanvas& canvas, const TRect& to, TColor transparentColor)
{
    if (RectWidth(from) <= 0 || RectHeight(from) <= 0 || RectWidth(to) <= 0 || RectHeight(to) <= 0) return;
    TBitmap piece;
    piece.SetPixelFormat(pf24bit);
    piece.SetSize(RectWidth(to), RectHeight(to));
    // COLORONCOLOR drops rows and columns instead of mixing them, so pixels in the transparent
    // colour stay exact after stretching.
    SetStretchBltMode(piece.Canvas().Handle(), COLORONCOLOR);
    piece.Canvas().CopyRect(Rect(0, 0, RectWidth(to), RectHeight(to)), source.Canvas(), from);
    if (transparentColor != clNone) {
        piece.SetTransparentColor(transparentColor);
        piece.SetTransparent(true);
    }
    canvas.Draw(to.left, to.top, piece);
}

// The colour Step / Span of the way from A to B, each channel truncated.
TColor Between(const TRGBParts& a, const TRGBParts& b, double span, int step)
{
    // Example: red from 0 to 255 over a span of 10 at step 5 gives 0 + trunc(25.5 × 5) = 127.
    auto mix = [&](int from, int to) { return from + static_cast<int>(std::trunc((to - from) / span * step)); };
    return MakeRGB(mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B));
}

// Lines across the rectangle, rows when Vertical, else columns: the first in
// A, the last in B, and those between mixed. The rows count their step from
// the second row, the columns from the first.
void DrawGradient(TCanvas& canvas, const TRect& rect, TColor a, TColor b, bool vertical)
{
    // With top 0 and bottom 10, row 0 takes A, rows 1 to 8 take steps 0 to 7 of 10 and row 9 takes
    // B; columns 1 to 8 take steps 1 to 8. A single line ends up B, and the pen keeps colour B
    // afterwards.
    const int first = vertical ? rect.top : rect.left, end = vertical ? rect.bottom : rect.right;
    if (first == end) return;
    const TRGBParts from = SplitRGB(a), to = SplitRGB(b);
    auto line = [&](TColor color, int at) {
        canvas.Pen().SetColor(color);
        canvas.MoveTo(vertical ? rect.left : at, vertical ? at : rect.top);
        canvas.LineTo(vertical ? rect.right : at, vertical ? at : rect.bottom);
    };
    line(a, first);
    for (int at = first + 1; at <= end - 2; ++at) line(Between(from, to, end - first, at - first - (vertical ? 1 : 0)), at);
    line(b, end - 1);
}
}

TRGBParts SplitRGB(TColor color)
{
    COLORREF rgb = ColorToRGB(color);
    return {GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)};
}

TColor MakeRGB(int r, int g, int b)
{
    // No channel is clamped: (1, 2, 3) gives 1 + 512 + 196608 = 197121, and a value above 255
    // spills into the next channel.
    return r + g * 256 + b * 65536;
}

void PaintParentBackground(TCanvas& canvas, TControl& control)
{
    control.DrawParentImage(canvas.Handle(), true);
}

void TilePicture(TCanvas& canvas, TGraphic& picture, const TRect& rect)
{
    const int w = picture.Width(), h = picture.Height();
    if (w <= 0 || h <= 0) return;
    // Tiles start at the canvas origin, not at Rect's corner, and run while below the size plus
    // one picture: width 100 with a 30-wide picture draws columns at 0, 30, 60, 90 and 120.
    for (int y = 0; y < RectHeight(rect) + h; y += h)
        for (int x = 0; x < RectWidth(rect) + w; x += w) canvas.Draw(x, y, picture);
}

bool PointInRect(POINT point, const TRect& rect)
{
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}

void GetWorkAreaRect(TRect& rect)
{
    if (TForm* main = Application->MainForm(); main && main->HandleAllocated()) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        // Without a main form, its handle or its monitor's information, the system's work area is
        // used instead.
        if (GetMonitorInfoA(MonitorFromWindow(main->Handle(), MONITOR_DEFAULTTONEAREST), &info)) {
            rect = info.rcWork;
            return;
        }
    }
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &rect, 0);
}

void SetControlBounds(TControl& control, const TRect& rect)
{
    control.SetBounds(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
}

void DrawSkinBitmap(TBitmap& source, TCanvas& canvas, const TRect& rect, bool transparent)
{
    const int W = source.Width(), H = source.Height();
    const int w = RectWidth(rect), h = RectHeight(rect);
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return;
    // The corners of the source and of the destination.
    const int x1 = W / 2, x2 = W - W / 2 + 1, y1 = H / 2, y2 = H - H / 2 + 1;
    // Example: a 10 by 10 source into 40 by 20 gives x1 = y1 = 5 and x2 = y2 = 6, left and top
    // corners 5 wide or high, right and bottom ones 4. The caps near half the destination shrink
    // corners instead: into 6 wide the left is 3, the right 2.
    const int leftW = std::max(0, std::min(x1, w / 2));
    const int rightW = std::max(0, std::min(W - x2, w - (w - w / 2 + 1)));
    const int topH = std::max(0, std::min(y1, h / 2));
    const int bottomH = std::max(0, std::min(H - y2, h - (h - h / 2 + 1)));
    const TRect TL = Bounds(rect.left, rect.top, leftW, topH);
    const TRect TR = Bounds(rect.right - rightW, rect.top, rightW, topH);
    const TRect BL = Bounds(rect.left, rect.bottom - bottomH, leftW, bottomH);
    const TRect BR = Bounds(rect.right - rightW, rect.bottom - bottomH, rightW, bottomH);
    const TColor cornerKey = transparent ? SkinTransparentColor : clNone;
    DrawPart(source, Bounds(0, 0, leftW, topH), canvas, TL, cornerKey);
    DrawPart(source, Bounds(x2, 0, rightW, topH), canvas, TR, cornerKey);
    DrawPart(source, Bounds(0, y2, leftW, bottomH), canvas, BL, cornerKey);
    DrawPart(source, Bounds(x2, y2, rightW, bottomH), canvas, BR, cornerKey);

    // Edges and centre, stretched between the corners drawn.
    const int tlw = RectWidth(TL), tlh = RectHeight(TL);
    DrawPart(source, Rect(0, H / 2, W / 2, H - H / 2), canvas, Rect(rect.left, rect.top + tlh, rect.left + tlw, BL.top),
             SkinTransparentColor);
    DrawPart(source, Rect(W / 2, 0, W - W / 2 + 1, H / 2), canvas, Rect(rect.left + tlw, rect.top, TR.left, rect.top + tlh),
             SkinTransparentColor);
    DrawPart(source, Rect(W - W / 2 + 1, H - H / 2, W, H / 2 + 2), canvas, Rect(TR.left, TR.bottom, TR.right, BR.top),
             SkinTransparentColor);
    DrawPart(source, Rect(W / 2, H / 2, W - W / 2 + 1, H - H / 2), canvas,
             Rect(rect.left + tlw, rect.top + tlh, TR.left, BR.top - 1), SkinTransparentColor);
    DrawPart(source, Rect(W / 2, H - H / 2, W - W / 2 + 1, H), canvas,
             Rect(rect.left + tlw - 1, BL.top - 1, BR.left, BR.bottom), SkinTransparentColor);
}

void DrawEditBorder(TWinControl& control, TColor borderColor, TColor innerColor, bool drawInner)
{
    HWND window = control.Handle();
    // The window DC reaches the non-client area, and the window rectangle moved to the origin
    // covers the whole window in that DC's coordinates; each brush is deleted after its frame, and
    // the DC is released at the end.
    HDC dc = GetWindowDC(window);
    RECT bounds;
    GetWindowRect(window, &bounds);
    OffsetRect(&bounds, -bounds.left, -bounds.top);
    HBRUSH border = CreateSolidBrush(ColorToRGB(borderColor));
    FrameRect(dc, &bounds, border);
    DeleteObject(border);
    if (drawInner) {
        InflateRect(&bounds, -1, -1);
        HBRUSH inner = CreateSolidBrush(ColorToRGB(innerColor));
        FrameRect(dc, &bounds, inner);
        DeleteObject(inner);
    }
    ReleaseDC(window, dc);
}

void DrawThreePartBitmap(TBitmap& bitmap, TCanvas& canvas, const TRect& rect, TColor transparentColor, bool masked)
{
    const int frame = bitmap.Width() / 3, height = bitmap.Height();
    if (frame <= 0) return;
    const TColor key = masked ? transparentColor : clNone;
    // Narrower than one cap, only the bitmap's left part, cut to Rect's width, is drawn; heights
    // always come from the bitmap.
    if (RectWidth(rect) < frame) {
        DrawPart(bitmap, Bounds(0, 0, RectWidth(rect), height), canvas, Bounds(rect.left, rect.top, RectWidth(rect), height),
                 key);
        return;
    }
    // Example: a 30-wide bitmap into 100 gives 10-wide caps at both ends and the middle 10 columns
    // stretched over 80.
    DrawPart(bitmap, Bounds(0, 0, frame, height), canvas, Bounds(rect.left, rect.top, frame, height), key);
    DrawPart(bitmap, Bounds(2 * frame, 0, frame, height), canvas, Bounds(rect.right - frame, rect.top, frame, height), key);
    DrawPart(bitmap, Bounds(frame, 0, frame, height), canvas, Rect(rect.left + frame, rect.top, rect.right - frame, rect.top + height),
             key);
}

void DrawVerticalGradient(TCanvas& canvas, const TRect& rect, TColor a, TColor b)
{
    DrawGradient(canvas, rect, a, b, true);
}

void DrawHorizontalGradient(TCanvas& canvas, const TRect& rect, TColor a, TColor b)
{
    DrawGradient(canvas, rect, a, b, false);
}

void ExtractBitmapFrame(TBitmap& source, TBitmap& dest, int count, int frame)
{
    count = std::max(count, 1);
    frame = std::clamp(frame, 1, count);
    const int width = source.Width() / count, height = source.Height();
    // The last frame is taken from the right edge, so any remainder falls before it: width 100 in
    // 3 gives 33-wide frames at 0, 33 and 67.
    const int left = frame == count ? source.Width() - width : (frame - 1) * width;
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(width, height);
    if (width > 0 && height > 0) dest.Canvas().CopyRect(Rect(0, 0, width, height), source.Canvas(), Bounds(left, 0, width, height));
}

bool IsFormActive(TForm& form)
{
    TForm* main = Application->MainForm();
    if (!main) return form.Active();
    // With an MDI main form, the main form always counts, and a child counts while the application
    // is active if WM_MDIGETACTIVE on the main form's window names it or the form reports itself
    // active.
    if (main->FormStyle() == fsMDIForm) {
        if (&form == main) return true;
        if (!Application->Active()) return false;
        if (main->HandleAllocated() && form.HandleAllocated() &&
            reinterpret_cast<HWND>(SendMessageA(main->Handle(), WM_MDIGETACTIVE, 0, 0)) == form.Handle())
            return true;
        return form.Active();
    }
    // Otherwise the main form counts whenever the application is active; with no main form, only
    // the form's own Active is asked.
    if (!Application->Active()) return false;
    return &form == main || form.Active();
}

void ApplyThemeToChildren(TWinControl& container, TskUIStyle style, TskFileTheme* theme)
{
    for (int i = 0; i < container.ControlCount(); ++i)
        if (auto* themed = dynamic_cast<IskThemed*>(container.Controls(i))) {
            // The theme goes first, so the style set after it can resolve FromThemeFile against
            // the new theme; only direct children are visited.
            themed->SetFileTheme(theme);
            themed->SetUIStyle(style);
        }
}

std::string FitTextWithEllipsis(TCanvas& canvas, const std::string& text, int maxWidth)
{
    if (canvas.TextWidth(text) <= maxWidth) return text;
    // Prefixes grow one character at a time, and the first whose text with dots reaches MaxWidth
    // is returned; one-character text, or text with no such prefix, comes back unchanged.
    for (size_t i = 1; i < text.size(); ++i) {
        std::string candidate = text.substr(0, i) + "...";
        if (canvas.TextWidth(candidate) >= maxWidth) return candidate;
    }
    return text;
}
