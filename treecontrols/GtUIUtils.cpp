/*
 * Windows GDI drawing helpers for the controls: solid fills, 3D, shaded and flat frames, arrow
 * glyphs, transparent blits, flat scroll bars drawn over a window's border area, double-buffered
 * painting and RGB/HLS colour conversion. Most frames reduce to one-pixel FillSolidRect strips,
 * drawn so that later strips own the shared corner pixels. DrawFlatScrollBars finds each bar's
 * rectangle and passes it to DrawFlatScrollBar, which sizes the thumb from the window's scroll
 * info. DrawShadedButtonFrame derives its shades through the HLS conversion at the end.
 */
#include "GtUIUtils.h"

#include "Forms.h"
#include "WinControls.h"
#include "GdiHandle.h"
#include "GtTools.h"

#include <algorithm>
#include <cstdint>

// A registered message gets the same id in every process that registers the same string.
const UINT ParentRepaintedMessage = RegisterWindowMessageA("Transparent controls notification -- parent repainted");

// SPI_GETKEYBOARDSPEED gives 1000/(s+1): 31 gives 31 and 0 gives 1000. SPI_GETKEYBOARDDELAY gives
// 250 per step from 250: 3 gives 1000. Any other action returns the raw value, and a failed query
// reads as 0.
int GetKeyboardRepeatTiming(UINT action)
{
    DWORD value = 0;
    SystemParametersInfoA(action, 0, &value, 0);
    const int setting = static_cast<int>(value);
    if (action == SPI_GETKEYBOARDSPEED) return 1000 / (setting + 1);
    if (action == SPI_GETKEYBOARDDELAY) return setting * 250 + 250;
    return setting;
}

TShiftState GetShiftState()
{
    // Only the Shift, Alt and Ctrl bits are kept; mouse-button states are dropped.
    return KeyboardShiftState() & (ssShift | ssAlt | ssCtrl);
}

TForm* GetOwnerForm(TComponent* component)
{
    // The walk starts with the component itself and follows owners up to the first form, giving
    // nullptr if there is none.
    for (; component; component = component->Owner())
        if (auto* form = dynamic_cast<TForm*>(component)) return form;
    return nullptr;
}

// ---- Frames

void FillSolidRect(HDC dc, int x, int y, int cx, int cy, TColor color)
{
    const COLORREF previous = SetBkColor(dc, ColorToRGB(color));
    const RECT r{x, y, x + cx, y + cy};
    // An opaque ExtTextOut with no text fills the rectangle in the background colour, which is
    // then put back.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, previous);
}

void Draw3dRect(HDC dc, int x, int y, int cx, int cy, TColor topLeft, TColor bottomRight)
{
    // The top and left strips stop a pixel short, so the bottom and right strips own the far
    // corners.
    FillSolidRect(dc, x, y, cx - 1, 1, topLeft);
    FillSolidRect(dc, x, y, 1, cy - 1, topLeft);
    FillSolidRect(dc, x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(dc, x, y + cy - 1, cx, 1, bottomRight);
}

namespace {

void Ring(HDC dc, const TRect& r, TColor topLeft, TColor bottomRight)
{
    Draw3dRect(dc, r.left, r.top, RectWidth(r), RectHeight(r), topLeft, bottomRight);
}

}

void Draw3dRectSys(HDC dc, const TRect& rect, int outerTopLeft, int innerBottomRight, int innerTopLeft,
                   int outerBottomRight)
{
    // The outer ring is drawn first, then the inner ring one pixel inside it. The parameters are
    // ordered outer top-left, inner bottom-right, inner top-left, outer bottom-right.
    Ring(dc, rect, SystemColor(outerTopLeft), SystemColor(outerBottomRight));
    Ring(dc, Inflated(rect, -1), SystemColor(innerTopLeft), SystemColor(innerBottomRight));
}

void DrawScrollButtonFrame(HDC dc, const TRect& rect, bool full3D)
{
    if (full3D)
        Draw3dRectSys(dc, rect, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    else
        Draw3dRectSys(dc, rect, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNSHADOW);
}

void DrawButtonFrame3d(HDC dc, const TRect& rect, TColor outerTopLeft, bool flat, TColor innerBottomRight,
                       TColor innerTopLeft, TColor outerBottomRight)
{
    Ring(dc, rect, outerTopLeft, outerBottomRight);
    // A flat button keeps only the outer ring.
    if (!flat) Ring(dc, Inflated(rect, -1), innerTopLeft, innerBottomRight);
}

namespace {

TColor WithLightness(TGtHLS hls, int lightness)
{
    // Lightness is capped at 239 while hue and saturation are kept.
    return static_cast<TColor>(HLSToRGB(MakeHLS(HLSHue(hls), std::min(239, lightness), HLSSaturation(hls))));
}

}

void DrawShadedButtonFrame(HDC dc, const TRect& rect, bool raised, bool thin, TColor baseColor, bool pressed)
{
    const COLORREF base = ColorToRGB(baseColor);
    TColor light = clBtnHighlight;
    TColor darkest = cl3DDkShadow;
    TColor face = clBtnFace;
    TColor dark = clBtnShadow;
    // For any base other than button face, the shades come from the base's lightness. Example:
    // l=120 gives light 160, darkest 60 and dark 80.
    if (base != ColorToRGB(clBtnFace)) {
        const TGtHLS hls = RGBToHLS(base);
        const int l = HLSLightness(hls);
        light = WithLightness(hls, l + l / 3);
        darkest = WithLightness(hls, l - l / 2);
        dark = WithLightness(hls, l - l / 3);
        face = static_cast<TColor>(base);
    }
    if (!pressed && raised)
        DrawButtonFrame3d(dc, rect, light, thin, dark, face, darkest);
    else if (!pressed)
        DrawButtonFrame3d(dc, rect, light, thin, face, face, dark);
    else if (raised)
        DrawButtonFrame3d(dc, rect, darkest, thin, face, dark, light);
    else
        DrawButtonFrame3d(dc, rect, dark, thin, face, face, light);
}

// ---- Glyphs and bitmaps

namespace {

// The triangle's four lines in Glyph (inclusive bounds), tip first.
void DrawTriangle(TCanvas& canvas, TGtArrowDirection direction, const TRect& glyph)
{
    // Line i is centred 3 pixels from the glyph's edge and spans middle±i, giving widths 1, 3, 5
    // and 7. The +1 is there because LineTo leaves out its end point, and coordinates are clamped
    // to the glyph.
    const bool across = direction == adLeft || direction == adRight;
    for (int i = 0; i < 4; ++i) {
        if (across) {
            const int x = direction == adLeft ? glyph.left + i : glyph.right - i;
            if (x < glyph.left || x > glyph.right) break;
            const int middle = glyph.top + 3;
            canvas.MoveTo(x, std::max(middle - i, static_cast<int>(glyph.top)));
            canvas.LineTo(x, std::min(middle + i, static_cast<int>(glyph.bottom)) + 1);
        } else {
            const int y = direction == adUp ? glyph.top + i : glyph.bottom - i;
            if (y < glyph.top || y > glyph.bottom) break;
            const int middle = glyph.left + 3;
            canvas.MoveTo(std::max(middle - i, static_cast<int>(glyph.left)), y);
            canvas.LineTo(std::min(middle + i, static_cast<int>(glyph.right)) + 1, y);
        }
    }
}

}

void DrawArrow(TCanvas& canvas, TGtArrowDirection direction, const TRect& rect, bool enabled, TColor color)
{
    const bool across = direction == adLeft || direction == adRight;
    const int width = RectWidth(rect);
    const int height = RectHeight(rect);
    // A rectangle too small for the 4 by 7 glyph draws nothing.
    if (across ? width < 3 || height < 6 : width < 6 || height < 3) return;
    TRect glyph;
    CenterGlyphRect(across ? 4 : 7, width, across ? 7 : 4, height, glyph);
    OffsetRect(&glyph, rect.left, rect.top);
    const TColor saved = canvas.Pen().GetColor();
    if (enabled) {
        canvas.Pen().SetColor(color);
    } else {
        // A disabled arrow is drawn twice: in highlight, offset by a pixel down and right, then in
        // shadow on top.
        canvas.Pen().SetColor(clBtnHighlight);
        TRect shadow = glyph;
        OffsetRect(&shadow, 1, 1);
        DrawTriangle(canvas, direction, shadow);
        canvas.Pen().SetColor(clBtnShadow);
    }
    DrawTriangle(canvas, direction, glyph);
    canvas.Pen().SetColor(saved);
}

void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, const TRect& source, TColor transparentColor)
{
    // The caller's bitmap is selected back out before the memory DC is released.
    TMemoryDCHandle memory(CreateCompatibleDC(dc));
    HGDIOBJ previous = SelectObject(memory.Get(), bitmap);
    TransparentBlt(dc, x, y, RectWidth(source), RectHeight(source), memory.Get(), source.left, source.top,
                   RectWidth(source), RectHeight(source), ColorToRGB(transparentColor));
    SelectObject(memory.Get(), previous);
}

TRect DrawFrameSides(HDC dc, const TRect& rect, TColor topLeft, TColor bottomRight, unsigned sides)
{
    // Returns the rectangle shrunk by one pixel on each side that was drawn. Later sides overwrite
    // the corners of earlier ones.
    TRect inner = rect;
    const int width = RectWidth(rect);
    const int height = RectHeight(rect);
    if (sides & gfsLeft) {
        FillSolidRect(dc, rect.left, rect.top, 1, height, topLeft);
        ++inner.left;
    }
    if (sides & gfsTop) {
        FillSolidRect(dc, rect.left, rect.top, width, 1, topLeft);
        ++inner.top;
    }
    if (sides & gfsRight) {
        FillSolidRect(dc, rect.right - 1, rect.top, 1, height, bottomRight);
        --inner.right;
    }
    if (sides & gfsBottom) {
        FillSolidRect(dc, rect.left, rect.bottom - 1, width, 1, bottomRight);
        --inner.bottom;
    }
    return inner;
}

// ---- Flat borders

namespace {

// The system's edge around Rect; answers what lies inside it.
TRect Edge(HDC dc, TRect rect, UINT edge)
{
    // BF_ADJUST shrinks Rect by the edge's width.
    DrawEdge(dc, &rect, edge, BF_RECT | BF_ADJUST);
    return rect;
}

void Column(HDC dc, int x, int top, int bottom, TColor color)
{
    FillSolidRect(dc, x, top, 1, bottom - top, color);
}

void Row(HDC dc, int y, int left, int right, TColor color)
{
    FillSolidRect(dc, left, y, right - left, 1, color);
}

// The lines of a bump edge's inside that the border shades.
void BumpShades(HDC dc, const TRect& inner)
{
    // The shades surround the inside, starting one pixel out on the left and top and reaching
    // inner.right+1 and inner.bottom.
    Column(dc, inner.left - 1, inner.top - 1, inner.bottom + 1, clBtnShadow);
    Row(dc, inner.top - 1, inner.left - 1, inner.right + 1, clBtnShadow);
    Column(dc, inner.right + 1, inner.top - 1, inner.bottom + 1, clBtnShadow);
    Row(dc, inner.bottom, inner.left - 1, inner.right + 1, clBtnShadow);
}

// Inside a one-pixel edge: a ring of button face, and the edge's own right
// and bottom lines, just outside it, redrawn in EdgeColor.
void FaceRingWithOuterEdge(HDC dc, const TRect& inner, TColor edgeColor)
{
    Ring(dc, inner, clBtnFace, clBtnFace);
    Column(dc, inner.right, inner.top, inner.bottom + 1, edgeColor);
    Row(dc, inner.bottom, inner.left, inner.right + 1, edgeColor);
}

}

void DrawFlatFrame(HDC dc, const TRect& rect, TColor backgroundColor, TGtFlatBorderType borderType)
{
    const TRect inner = Inflated(rect, -1);
    switch (borderType) {
    case fbtFlat:
        Ring(dc, rect, clBtnShadow, clBtnHighlight);
        Ring(dc, inner, backgroundColor, backgroundColor);
        break;
    case fbtSunken:
        Edge(dc, rect, EDGE_SUNKEN);
        break;
    case fbtSunkenInner:
        FaceRingWithOuterEdge(dc, Edge(dc, rect, BDR_SUNKENINNER), clBtnFace);
        break;
    case fbtSunkenOuter:
        FaceRingWithOuterEdge(dc, Edge(dc, rect, BDR_SUNKENOUTER), clWindow);
        break;
    case fbtRaised:
        Edge(dc, rect, EDGE_RAISED);
        break;
    case fbtRaisedInner:
        Ring(dc, Edge(dc, rect, BDR_RAISEDINNER), clBtnFace, clBtnFace);
        break;
    case fbtRaisedOuter:
        FaceRingWithOuterEdge(dc, Edge(dc, rect, BDR_RAISEDOUTER), clBtnShadow);
        break;
    case fbtBump:
        BumpShades(dc, Edge(dc, rect, EDGE_BUMP));
        break;
    case fbtBigBump: {
        const TRect bumped = Edge(dc, rect, EDGE_BUMP);
        BumpShades(dc, bumped);
        // A window-coloured ring two pixels outside the bump's inside, then a shadow line under
        // it.
        Ring(dc, Inflated(bumped, 2), clWindow, clWindow);
        Row(dc, bumped.bottom + 1, bumped.left - 2, bumped.right + 2, clBtnShadow);
        break;
    }
    case fbtEtched: {
        const TRect etched = Edge(dc, rect, EDGE_ETCHED);
        Row(dc, etched.top - 1, etched.left, etched.right, clBtnFace);
        break;
    }
    case fbtFramed: {
        const TRect framed = Edge(dc, rect, EDGE_BUMP);
        // Face-coloured lines at one and two pixels out on the left and top, shadow lines on the
        // right and bottom.
        for (int out : {1, 2}) {
            Column(dc, framed.left - out, framed.top - out, framed.bottom + out, clBtnFace);
            Row(dc, framed.top - out, framed.left - out, framed.right + out, clBtnFace);
        }
        Column(dc, framed.right + 1, framed.top - 2, framed.bottom + 2, clBtnShadow);
        Row(dc, framed.bottom + 1, framed.left - 2, framed.right + 2, clBtnShadow);
        break;
    }
    case fbtLine:
    case fbtLineBorder:
    case fbtNone:
        // Both rings are first painted in the background colour, over any earlier frame, before
        // the single line or the frame is added.
        Ring(dc, rect, backgroundColor, backgroundColor);
        Ring(dc, inner, backgroundColor, backgroundColor);
        if (borderType == fbtLine) Row(dc, rect.bottom - 1, rect.left, rect.right, clWindowFrame);
        if (borderType == fbtLineBorder) Ring(dc, rect, clWindowFrame, clWindowFrame);
        break;
    }
}

// ---- Flat scroll bars

namespace {

// The positions of the range, counted in 64 bits: a range may span the
// whole 32-bit scale.
int64_t Span(const SCROLLINFO& info)
{
    // Example: nMin INT_MIN and nMax INT_MAX give 2^32.
    return static_cast<int64_t>(info.nMax) - info.nMin + 1;
}

}

void DrawFlatScrollBar(HWND window, HDC dc, const TRect& rect, bool vertical, bool isControl, bool tracking,
                       bool full3D)
{
    const int length = vertical ? RectHeight(rect) : RectWidth(rect);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    // Buttons are one scroll arrow long, or half the bar when two would not fit: a length of 30
    // with arrows of 17 gives 15.
    const int button = length < 2 * arrow ? length / 2 : arrow;
    auto part = [&](int from, int size) {
        return vertical ? TRect{rect.left, rect.top + from, rect.right, rect.top + from + size}
                        : TRect{rect.left + from, rect.top, rect.left + from + size, rect.bottom};
    };
    // While the thumb is tracked, only the thumb is redrawn.
    if (!tracking) {
        DrawScrollButtonFrame(dc, part(0, button), full3D);
        DrawScrollButtonFrame(dc, part(length - button, button), full3D);
    }
    // A disabled control keeps its arrow buttons and shows no thumb.
    if (isControl && !IsWindowEnabled(window)) return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(window, isControl ? SB_CTL : vertical ? SB_VERT : SB_HORZ, &info)) return;
    if (info.nMax <= info.nMin) return;
    const int64_t free = length - 2 * button;
    const int64_t span = Span(info);
    const int64_t page = std::min<int64_t>(info.nPage, span);
    int64_t thumb = 0;
    if (page == 0)
        thumb = GetSystemMetrics(SM_CXHTHUMB);
    else
        thumb = std::max<int64_t>(page * free / span, IsWin98Up ? arrow / 2 : 8);
    // A thumb that fills the trough is left out for window bars; control bars clamp it to the
    // trough.
    if (thumb >= free) {
        if (!isControl) return;
        thumb = free;
    }
    int64_t offset = 0;
    // A page covering the whole range gives a thumb one pixel short of the trough at offset 0.
    if (page == span) {
        thumb = std::max<int64_t>(free - 1, 0);
    } else {
        const int64_t position = tracking ? info.nTrackPos : info.nPos;
        // Example: trough 100, thumb 25, span 200, page 50 and position 75 give 75*75/150=37.
        offset = std::clamp<int64_t>(position - info.nMin, 0, span - page) * (free - thumb) / (span - page);
    }
    if (thumb > 0 && offset + thumb <= free)
        DrawScrollButtonFrame(dc, part(button + static_cast<int>(offset), static_cast<int>(thumb)), full3D);
}

void DrawFlatScrollBars(HWND window, HDC dc, const TRect& windowRect, TScrollStyle bars, bool isControl,
                        bool horzTracking, bool vertTracking, bool full3D)
{
    if (bars == ssNone) return;
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    // The border's width counts only for windows with WS_BORDER or a client edge.
    const int edge = (style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
    // The client area in the DC's coordinates.
    RECT screen;
    GetWindowRect(window, &screen);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT client;
    GetClientRect(window, &client);
    // Moves the client rectangle from client coordinates into those of windowRect, which is the
    // window's place in the DC.
    OffsetRect(&client, origin.x - screen.left + windowRect.left, origin.y - screen.top + windowRect.top);
    const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    // A bar is drawn only when its style bit is set and the space between client and window edge
    // holds the border and the bar.
    const bool horizontal = bars != ssVertical && (style & WS_HSCROLL) &&
                            windowRect.bottom - client.bottom >= edge + barHeight;
    const bool vertical = bars != ssHorizontal && (style & WS_VSCROLL) &&
                          windowRect.right - client.right >= edge + barWidth;
    if (horizontal)
        DrawFlatScrollBar(window, dc, TRect{client.left, client.bottom, client.right, client.bottom + barHeight}, false,
                          isControl, horzTracking, full3D);
    if (vertical)
        DrawFlatScrollBar(window, dc, TRect{client.right, client.top, client.right + barWidth, client.bottom}, true,
                          isControl, vertTracking, full3D);
}

// Returns true when it handled the message. Erasing is claimed as done, and a WM_PAINT without a
// DC is painted into a memory bitmap through an erase and a paint that carry the memory DC in
// WParam. Those inner messages come back with a DC in WParam and are left to the caller.
bool PaintsOffScreen(TWinControl& control, TMessage& message, int clipGrowth)
{
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return true;
    }
    if (message.Msg != WM_PAINT || message.WParam) return false;
    const HWND window = control.Handle();
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    const TRect client = control.ClientRect();
    TRect box;
    // An empty clip box means the whole client area.
    if (GetClipBox(dc, &box) == NULLREGION || IsRectEmpty(&box)) box = client;
    TMemoryDCHandle memory(CreateCompatibleDC(dc));
    // The bitmap is at least 1 by 1 and covers the client area from its origin.
    TBitmapHandle bitmap(CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)));
    const HGDIOBJ previous = SelectObject(memory.Get(), bitmap.Get());
    {
        // The saved state is restored at the end of this block, before the copy, so the clip
        // growth does not outlive the paint.
        TSavedDC saved(memory.Get());
        if (clipGrowth > 0) {
            const TRect clip = Inflated(box, clipGrowth);
            IntersectClipRect(memory.Get(), clip.left, clip.top, clip.right, clip.bottom);
        }
        const auto target = reinterpret_cast<WPARAM>(memory.Get());
        control.Perform(WM_ERASEBKGND, target);
        control.Perform(WM_PAINT, target);
    }
    // Only the clip box is copied to the screen.
    BitBlt(dc, box.left, box.top, RectWidth(box), RectHeight(box), memory.Get(), box.left, box.top, SRCCOPY);
    SelectObject(memory.Get(), previous);
    EndPaint(window, &paint);
    message.Result = 0;
    return true;
}

// ---- Colours

int WrapHue(int hue)
{
    // Wraps once only, so hue must lie within one HLSMax of the range 0..HLSMax.
    if (hue < 0) hue += HLSMax;
    if (hue > HLSMax) hue -= HLSMax;
    return hue;
}

int HueToComponent(int m1, int m2, int hue)
{
    hue = WrapHue(hue);
    // Rises from m1 to m2 over the first sixth, stays at m2 until half, stays at m1 from two
    // thirds, and falls in between. HLSMax/12 rounds each division.
    if (hue < HLSMax / 6) return m1 + (hue * (m2 - m1) + HLSMax / 12) / (HLSMax / 6);
    if (hue < HLSMax / 2) return m2;
    if (hue > HLSMax * 2 / 3 - 1) return m1;
    return m1 + ((HLSMax * 2 / 3 - hue) * (m2 - m1) + HLSMax / 12) / (HLSMax / 6);
}

TGtHLS RGBToHLS(COLORREF color)
{
    const int r = GetRValue(color);
    const int g = GetGValue(color);
    const int b = GetBValue(color);
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    const int sum = high + low;
    const int delta = high - low;
    // Rounded to the nearest step: white (sum 510) gives HLSMax, black gives 0.
    const int lightness = (sum * HLSMax + 255) / 510;
    // A grey has no hue or saturation, so hue is set to two thirds and saturation to 0.
    if (delta == 0) return MakeHLS(HLSMax * 2 / 3, lightness, 0);
    const int saturation = lightness <= HLSMax / 2 ? (delta * HLSMax + sum / 2) / sum
                                                   : (delta * HLSMax + (510 - sum) / 2) / (510 - sum);
    // How far a component is below the highest one, scaled to a sixth of HLSMax and rounded.
    auto distance = [&](int component) { return ((high - component) * (HLSMax / 6) + delta / 2) / delta; };
    int hue = 0;
    if (r == high)
        hue = distance(b) - distance(g);
    else if (g == high)
        hue = HLSMax / 3 + distance(r) - distance(b);
    else
        hue = HLSMax * 2 / 3 + distance(g) - distance(r);
    return MakeHLS(WrapHue(hue), lightness, saturation);
}

COLORREF HLSToRGB(TGtHLS hls)
{
    const int hue = HLSHue(hls);
    const int lightness = HLSLightness(hls);
    const int saturation = HLSSaturation(hls);
    if (saturation == 0) {
        // Example: lightness HLSMax gives 255, that is white.
        const auto grey = static_cast<BYTE>(std::min(lightness * 255 / HLSMax, 255));
        return RGB(grey, grey, grey);
    }
    const int m2 = lightness > HLSMax / 2 ? lightness + saturation - (lightness * saturation + HLSMax / 2) / HLSMax
                                          : (lightness * (saturation + HLSMax) + HLSMax / 2) / HLSMax;
    const int m1 = 2 * lightness - m2;
    auto component = [&](int h) {
        return static_cast<BYTE>(std::clamp((HueToComponent(m1, m2, h) * 255 + HLSMax / 2) / HLSMax, 0, 255));
    };
    // Red is read a third of the circle ahead of the hue and blue a third behind it.
    return RGB(component(hue + HLSMax / 3), component(hue), component(hue - HLSMax / 3));
}
