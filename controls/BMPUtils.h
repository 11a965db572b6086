#pragma once
// Bitmaps drawn with a key colour, frames cut from a picture strip, and the
// region data of a bitmap's outline. Every key colour taken from a picture
// is its bottom-left pixel.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "Colors.h"
#include "Geometry.h"

class TBitmap;
class TCanvas;

TColor BottomLeftPixel(TBitmap& bitmap);

// Bitmap at (X, Y) without the pixels of Key: clNone draws it plainly,
// clDefault keys on its bottom-left pixel.
void DrawTransparent(TCanvas& canvas, int x, int y, TColor key, TBitmap& bitmap);
// The same for the Source part of Bitmap (all of it when Source is empty),
// stretched to TargetWidth x TargetHeight when both are set.
void DrawTransparentRect(TCanvas& canvas, int x, int y, TColor key, TBitmap& bitmap, const TRect& source,
                         int targetHeight, int targetWidth);
// Bitmap's Source part (clipped to it; all of it when that leaves no area)
// onto Dest at (X, Y), stretched to the target size (the source's when
// unset), leaving the destination where the bitmap has the RGB colour Key.
void MaskBlt(HDC dest, TBitmap& bitmap, int x, COLORREF key, const TRect& source, int targetHeight, int targetWidth,
             int y);

// Frame Number (1-based) of Count frames laid side by side in Strip, each
// Strip width / Count wide, drawn keyed by its own bottom-left pixel;
// nothing for an empty strip or a frame outside 1..Count.
void DrawFrameFromStrip(TCanvas& canvas, int x, int y, int count, int number, TBitmap& strip);

// Region data (RGNDATA, for ExtCreateRegion) of every pixel of Bitmap that
// is not its bottom-left pixel's colour, in rows one pixel high; empty for
// an empty bitmap.
std::vector<uint8_t> BuildRegionData(TBitmap& bitmap);
