#pragma once
// Drawing on device contexts and canvases for the tree family: frames of
// buttons and borders, arrows, bitmaps with a transparent colour, flat
// looks for a window's own scroll bars, and colours between RGB and HLS;
// also the keyboard's timing and shift state.
#include "Canvas.h"
#include "Colors.h"
#include "Controls.h"
#include "Geometry.h"
#include "StdCtrls.h"

#include <windows.h>

class TComponent;
class TForm;
class TWinControl;

// The system's keyboard repeat, in milliseconds: for SPI_GETKEYBOARDSPEED
// the interval between repeats, for SPI_GETKEYBOARDDELAY the delay before
// the first; any other query answers its raw value.
int GetKeyboardRepeatTiming(UINT action);

// "Transparent controls notification -- parent repainted", registered when
// the program starts, for windows that draw through to their parent.
extern const UINT ParentRepaintedMessage;
// Shift, Alt and Ctrl as the keyboard holds them now.
TShiftState GetShiftState();
// The first form in the owner chain from Component on; null when none.
TForm* GetOwnerForm(TComponent* component);

// R grown by By pixels on every side (shrunk for a negative By).
inline TRect Inflated(TRect r, int by)
{
    InflateRect(&r, by, by);
    return r;
}

void FillSolidRect(HDC dc, int x, int y, int cx, int cy, TColor color);
// One-pixel lines: top and left in the first colour, right and bottom in
// the second.
void Draw3dRect(HDC dc, int x, int y, int cx, int cy, TColor topLeft, TColor bottomRight);
// Two such frames, the inner one a pixel inside; the colours are system
// colour indices (COLOR_BTNFACE, ...).
void Draw3dRectSys(HDC dc, const TRect& rect, int outerTopLeft, int innerBottomRight, int innerTopLeft,
                   int outerBottomRight);
// A raised button frame: the full 3-D one, or a thin one in highlight and
// shadow around the face.
void DrawScrollButtonFrame(HDC dc, const TRect& rect, bool full3D);
// An outer frame and, unless Flat, an inner one.
void DrawButtonFrame3d(HDC dc, const TRect& rect, TColor outerTopLeft, bool flat, TColor innerBottomRight,
                       TColor innerTopLeft, TColor outerBottomRight);
// The frame of a button whose face has BaseColor: the system's shades for
// the button face, lighter and darker shades of its own for any other
// colour. Thin draws the outer frame only.
void DrawShadedButtonFrame(HDC dc, const TRect& rect, bool raised, bool thin, TColor baseColor, bool pressed);

enum TGtArrowDirection { adLeft, adUp, adRight, adDown };
// A filled triangle centred in Rect, nothing when Rect is smaller than its
// box; a disabled one is embossed in the highlight and shadow colours.
void DrawArrow(TCanvas& canvas, TGtArrowDirection direction, const TRect& rect, bool enabled, TColor color);

// Source's part of Bitmap at (X, Y), leaving what lies under pixels of the
// transparent colour. The bitmap must be in no other DC.
void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, const TRect& source, TColor transparentColor);

// Sides of DrawFrameSides.
constexpr unsigned gfsLeft = 1;
constexpr unsigned gfsRight = 2;
constexpr unsigned gfsTop = 4;
constexpr unsigned gfsBottom = 8;
// Draws the chosen one-pixel sides (left and top in the first colour) and
// answers Rect less the drawn sides.
TRect DrawFrameSides(HDC dc, const TRect& rect, TColor topLeft, TColor bottomRight, unsigned sides);

enum TGtFlatBorderType {
    fbtFlat, fbtSunken, fbtSunkenInner, fbtSunkenOuter, fbtRaised, fbtRaisedInner, fbtRaisedOuter,
    fbtBump, fbtBigBump, fbtEtched, fbtFramed, fbtLine, fbtLineBorder, fbtNone
};
// A two-pixel border of the kind around the inside of Rect.
void DrawFlatFrame(HDC dc, const TRect& rect, TColor backgroundColor, TGtFlatBorderType borderType);

// Draws the system scroll bars of Window that Bars names flat: DC covers
// the whole window, whose rectangle in it is WindowRect. IsControl: Window
// is a scroll-bar control itself. A bar being tracked keeps its system look.
void DrawFlatScrollBars(HWND window, HDC dc, const TRect& windowRect, TScrollStyle bars, bool isControl,
                        bool horzTracking, bool vertTracking, bool full3D);
// One bar in Rect of the DC.
void DrawFlatScrollBar(HWND window, HDC dc, const TRect& rect, bool vertical, bool isControl, bool tracking,
                       bool full3D);

// For controls that must not flicker: WM_ERASEBKGND erases nothing, and
// WM_PAINT without a DC of its own paints off screen (the control erases
// and paints itself into a memory bitmap of its client size, clipped to the
// invalid part grown by ClipGrowth pixels, which then goes to the window in
// one step). True when Message was one of them.
bool PaintsOffScreen(TWinControl& control, TMessage& message, int clipGrowth);

// Hue, lightness and saturation on a scale of 0 to 252, packed into the
// low three bytes of a colour value as hue, lightness, saturation.
using TGtHLS = uint32_t;
constexpr int HLSMax = 252;
constexpr TGtHLS MakeHLS(int hue, int lightness, int saturation)
{
    return static_cast<TGtHLS>(hue | lightness << 8 | saturation << 16);
}
constexpr int HLSHue(TGtHLS hls) { return hls & 0xFF; }
constexpr int HLSLightness(TGtHLS hls) { return hls >> 8 & 0xFF; }
constexpr int HLSSaturation(TGtHLS hls) { return hls >> 16 & 0xFF; }
TGtHLS RGBToHLS(COLORREF color);
COLORREF HLSToRGB(TGtHLS hls);
int WrapHue(int hue);
int HueToComponent(int m1, int m2, int hue);
