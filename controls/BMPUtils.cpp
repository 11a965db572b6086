/*
 * Draws bitmaps with a key colour, cuts single frames out of a side-by-side strip, and turns a
 * bitmap's shape into region data. DrawTransparent and DrawFrameFromStrip both go through
 * DrawTransparentRect, which either copies plainly or hands a copy of the bitmap to MaskBlt for a
 * masked stretch blit. BuildRegionData gathers the non-key runs of each row for a window region,
 * as the slider thumb uses it.
 */
#include "BMPUtils.h"

#include "Canvas.h"
#include "Graphics.h"
#include "RegionRuns.h"
#include "UxUtils.h"

#include <algorithm>

TColor BottomLeftPixel(TBitmap& bitmap)
{
    // Rows count from the top, so the bottom-left pixel is column 0 of row Height - 1.
    return bitmap.Canvas().Pixels(0, bitmap.Height() - 1);
}

void DrawTransparent(TCanvas& canvas, int x, int y, TColor key, TBitmap& bitmap)
{
    DrawTransparentRect(canvas, x, y, key, bitmap, TRect{}, 0, 0);
}

void DrawTransparentRect(TCanvas& canvas, int x, int y, TColor key, TBitmap& bitmap, const TRect& source,
                         int targetHeight, int targetWidth)
{
    if (bitmap.Empty()) return;
    // Both target sizes must be non-zero to stretch; one set alone is ignored.
    const bool stretched = targetHeight != 0 && targetWidth != 0;
    if (key == clNone) {
        const TRect part = IsRectEmpty(&source) ? Rect(0, 0, bitmap.Width(), bitmap.Height()) : source;
        const TRect target = stretched ? Bounds(x, y, targetWidth, targetHeight)
                                       : Bounds(x, y, RectWidth(part), RectHeight(part));
        canvas.CopyRect(target, bitmap.Canvas(), part);
        return;
    }
    // A copy, so drawing never disturbs the bitmap's own canvas.
    TBitmap copy;
    copy.Assign(&bitmap);
    if (key == clDefault) key = BottomLeftPixel(copy);
    // MaskBlt takes Y last and the height before the width, unlike this function's own order.
    MaskBlt(canvas.Handle(), copy, x, ColorToRGB(key & ~0x02000000), source, targetHeight, targetWidth, y);
}

void MaskBlt(HDC dest, TBitmap& bitmap, int x, COLORREF key, const TRect& source, int targetHeight, int targetWidth,
             int y)
{
    const TRect whole = Rect(0, 0, bitmap.Width(), bitmap.Height());
    TRect part;
    if (!IntersectRect(&part, &source, &whole)) part = whole;
    // Here each target side falls back on its own: width 0 with height 50 draws the part's own
    // width, 50 pixels high.
    const int w = targetWidth > 0 ? targetWidth : RectWidth(part);
    const int h = targetHeight > 0 ? targetHeight : RectHeight(part);
    StretchBltMasked(dest, x, y, w, h, bitmap.Canvas().Handle(), part.left, part.top, RectWidth(part),
                     RectHeight(part), static_cast<TColor>(key), nullptr);
}

void DrawFrameFromStrip(TCanvas& canvas, int x, int y, int count, int number, TBitmap& strip)
{
    if (strip.Empty() || count < 1 || number < 1 || number > count) return;
    // Integer division: a 100-pixel strip of 3 frames gives 33-pixel frames, and its last column
    // is never drawn.
    const int width = strip.Width() / count, height = strip.Height();
    // More frames than pixels gives a zero width and nothing to draw.
    if (width < 1) return;
    TBitmap frame;
    frame.SetSize(width, height);
    // Frame N starts at (N - 1) * width; frame 2 of 33-pixel frames begins at x 33.
    frame.Canvas().CopyRect(Rect(0, 0, width, height), strip.Canvas(), Bounds((number - 1) * width, 0, width, height));
    DrawTransparent(canvas, x, y, BottomLeftPixel(frame), frame);
}

std::vector<uint8_t> BuildRegionData(TBitmap& bitmap)
{
    if (bitmap.Empty()) return {};
    TBitmap pixels;
    pixels.Assign(&bitmap);
    // At 32 bits per pixel, each scan line can be read as one uint32 per pixel.
    pixels.SetPixelFormat(pf32bit);
    const int width = pixels.Width(), height = pixels.Height();
    const auto* bottom = static_cast<const uint32_t*>(pixels.ScanLine(height - 1));
    // The key is the bottom row's first pixel, compared as a raw 32-bit value rather than as a
    // colour.
    const uint32_t key = bottom[0];
    std::vector<TRunRect> rects;
    // Each row adds its runs of non-key pixels, one pixel high.
    for (int y = 0; y < height; ++y) AppendKeyRuns(static_cast<const uint32_t*>(pixels.ScanLine(y)), width, y, key, rects);
    return RegionDataBytes(rects.data(), rects.size(), width, height);
}
