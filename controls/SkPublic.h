#pragma once
// The drawing routines the themed controls share: gradients, skin bitmaps
// stretched by their middle, three-part bars, frames cut out of bitmap
// strips, the parent's background, an edit border in the non-client area,
// text shortened with an ellipsis, and the walk that hands a theme to a
// container's children. None keeps state.
#include <windows.h>

#include <string>

#include "Canvas.h"
#include "Forms.h"
#include "Graphics.h"
#include "SkThemes.h"

// The transparent colour of skin bitmaps.
constexpr TColor SkinTransparentColor = clFuchsia;

// The red, green and blue bytes of a colour, system colours resolved.
struct TRGBParts {
    int R, G, B;
};
TRGBParts SplitRGB(TColor color);
TColor MakeRGB(int r, int g, int b);

// What the control's parent shows behind it, drawn on Canvas with the
// control's top left corner at the origin.
void PaintParentBackground(TCanvas& canvas, TControl& control);
// The picture over Rect's size from (0, 0), side by side; an empty picture
// draws nothing.
void TilePicture(TCanvas& canvas, TGraphic& picture, const TRect& rect);
// Edges included on every side.
bool PointInRect(POINT point, const TRect& rect);
// The work area of the monitor of the application's main form, or the
// system's without a main form.
void GetWorkAreaRect(TRect& rect);
void SetControlBounds(TControl& control, const TRect& rect);
// Source stretched over Rect by its middle rows and columns, its corners
// kept; Transparent leaves out the corners' fuchsia pixels (the stretched
// parts always leave theirs out).
void DrawSkinBitmap(TBitmap& source, TCanvas& canvas, const TRect& rect, bool transparent);
// A frame round the control's whole window in BorderColor, and with
// DrawInner one inside it in InnerColor, on the window's own DC.
void DrawEditBorder(TWinControl& control, TColor borderColor, TColor innerColor, bool drawInner);
// Three equal frames side by side: left cap, middle stretched, right cap;
// with Masked, TransparentColor is left out.
void DrawThreePartBitmap(TBitmap& bitmap, TCanvas& canvas, const TRect& rect, TColor transparentColor, bool masked);
// From A in the first row (column) to B in the last.
void DrawVerticalGradient(TCanvas& canvas, const TRect& rect, TColor a, TColor b);
void DrawHorizontalGradient(TCanvas& canvas, const TRect& rect, TColor a, TColor b);
// Frame Frame (from 1) of Count equal frames side by side into Dest, which
// takes the frame's size; the last frame is taken from the right edge. A
// count below 1 is one frame, the whole bitmap; the frame is kept within
// 1..Count.
void ExtractBitmapFrame(TBitmap& source, TBitmap& dest, int count, int frame);
// Whether the form counts as the active one of the application.
bool IsFormActive(TForm& form);
// Every direct child of Container that draws in a theme takes Theme (null
// for none), then Style.
void ApplyThemeToChildren(TWinControl& container, TskUIStyle style, TskFileTheme* theme);
// Text, or when it is wider than MaxWidth its shortest beginning with
// "..." after it that is at least MaxWidth wide.
std::string FitTextWithEllipsis(TCanvas& canvas, const std::string& text, int maxWidth);
