// The drawing routines of the utility unit.
#include "Canvas.h"
#include "GdiHandle.h"
#include "ImageList.h"
#include "Graphics.h"
#include "UxUtils.h"
#include "WinControls.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

namespace {

// An object selected into a DC for the life of a scope.
class Selection {
public:
    // Keeps the object that SelectObject returns so the destructor can put it back; GDI will not
    // delete a bitmap or brush while it is still selected into a DC.
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(dc_, previous_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A palette realised in a DC for the life of a scope; none does nothing.
class RealisedPalette {
public:
    RealisedPalette(HDC dc, HPALETTE palette) : dc_(dc)
    {
        if (!palette) return;
        // With a null palette previous_ stays null, so the destructor selects nothing.
        previous_ = SelectPalette(dc, palette, TRUE);
        RealizePalette(dc);
    }
    ~RealisedPalette()
    {
        if (previous_) SelectPalette(dc_, previous_, TRUE);
    }
    RealisedPalette(const RealisedPalette&) = delete;
    RealisedPalette& operator=(const RealisedPalette&) = delete;

private:
    HDC dc_;
    HPALETTE previous_ = nullptr;
};

}  // namespace

void StretchBltMasked(HDC destDC, int x, int y, int w, int h, HDC srcDC, int srcX, int srcY, int srcW, int srcH,
                      TColor maskColor, HPALETTE palette)
{
    TMemoryDCHandle copyDC(CreateCompatibleDC(destDC)), maskDC(CreateCompatibleDC(destDC)),
        inverseDC(CreateCompatibleDC(destDC)), workDC(CreateCompatibleDC(destDC));
    TBitmapHandle mask(CreateBitmap(srcW, srcH, 1, 1, nullptr)), inverse(CreateBitmap(srcW, srcH, 1, 1, nullptr));
    TBitmapHandle work(CreateCompatibleBitmap(destDC, w, h)), copy(CreateCompatibleBitmap(destDC, srcW, srcH));
    // These are declared after the DCs and bitmaps, so they are destroyed first and each DC gets
    // its old bitmap back before those handles go out of scope.
    Selection copySelected(copyDC.Get(), copy.Get()), maskSelected(maskDC.Get(), mask.Get()),
        inverseSelected(inverseDC.Get(), inverse.Get()), workSelected(workDC.Get(), work.Get());
    RealisedPalette destPalette(destDC, palette), copyPalette(copyDC.Get(), palette), maskPalette(maskDC.Get(), palette),
        workPalette(workDC.Get(), palette);

    SetMapMode(srcDC, GetMapMode(destDC));
    SetMapMode(copyDC.Get(), GetMapMode(destDC));
    // Working on a copy keeps the SRCAND below from changing srcDC's pixels.
    BitBlt(copyDC.Get(), 0, 0, srcW, srcH, srcDC, srcX, srcY, SRCCOPY);
    // Pixels of the mask colour become white in the mask, all others black.
    SetBkColor(copyDC.Get(), PaletteColor(maskColor));
    BitBlt(maskDC.Get(), 0, 0, srcW, srcH, copyDC.Get(), 0, 0, SRCCOPY);
    // The inverse mask is black on the mask colour and white elsewhere; it is used to black out
    // the key-coloured pixels of the copy.
    BitBlt(inverseDC.Get(), 0, 0, srcW, srcH, maskDC.Get(), 0, 0, NOTSRCCOPY);

    // Monochrome sources paint white as the background colour, black as the text colour.
    for (HDC dc : {copyDC.Get(), workDC.Get()}) {
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(0, 0, 0));
    }
    // COLORONCOLOR drops the rows and columns that a shrink removes instead of combining them, so
    // the mask's black and white pixels are not blended.
    SetStretchBltMode(workDC.Get(), COLORONCOLOR);
    // The picture is built off-screen, starting from what the destination already shows, and
    // written back in one copy at the end.
    BitBlt(workDC.Get(), 0, 0, w, h, destDC, x, y, SRCCOPY);
    // Take one pixel. A key-coloured pixel has a white mask and a black inverse, so work keeps the
    // destination and the OR adds nothing. Any other pixel has a black mask, so work goes black
    // and the OR gives the source's colour.
    StretchBlt(workDC.Get(), 0, 0, w, h, maskDC.Get(), 0, 0, srcW, srcH, SRCAND);
    BitBlt(copyDC.Get(), 0, 0, srcW, srcH, inverseDC.Get(), 0, 0, SRCAND);
    StretchBlt(workDC.Get(), 0, 0, w, h, copyDC.Get(), 0, 0, srcW, srcH, SRCPAINT);
    BitBlt(destDC, x, y, w, h, workDC.Get(), 0, 0, SRCCOPY);
}

void StretchBitmapKeyed(TCanvas& canvas, int x, int y, int w, int h, TBitmap& bitmap, int srcX, int srcY, int srcW,
                        int srcH, TColor transparentColor)
{
    if (bitmap.Empty()) return;
    if (w < 1) w = bitmap.Width();
    if (h < 1) h = bitmap.Height();
    if (srcW < 1 || srcH < 1) {
        srcX = srcY = 0;
        srcW = bitmap.Width();
        srcH = bitmap.Height();
    }
    HDC dest = canvas.Handle();
    const bool monochrome = bitmap.Monochrome();
    // Only colour bitmaps get COLORONCOLOR; for a monochrome bitmap the canvas keeps its current
    // stretch mode.
    if (!monochrome) SetStretchBltMode(dest, COLORONCOLOR);
    TCanvas& source = bitmap.Canvas();
    TCanvasLock lock(source);
    const TNotifyEvent onChange = source.OnChange;
    // With OnChange cleared, the source canvas's handler cannot run while it is drawn from; the
    // saved handler is put back afterwards.
    source.OnChange = nullptr;
    if (transparentColor == clNone) {
        StretchBlt(dest, x, y, w, h, source.Handle(), srcX, srcY, srcW, srcH, canvas.GetCopyMode());
    } else {
        if (transparentColor == clDefault) transparentColor = source.Pixels(0, bitmap.Height() - 1);
        // This runs after clDefault is resolved, so a monochrome bitmap is keyed on white whatever
        // colour is passed.
        if (monochrome) transparentColor = clWhite;
        StretchBltMasked(dest, x, y, w, h, source.Handle(), srcX, srcY, srcW, srcH, transparentColor, bitmap.Palette());
    }
    source.OnChange = onChange;
}

void StretchBitmapRectKeyed(TCanvas& canvas, int x, int y, int w, int h, const RECT& rect, TBitmap& bitmap,
                            TColor transparentColor)
{
    // A rectangle with zero width or height passes a source size below 1, which StretchBitmapKeyed
    // turns into the whole bitmap.
    StretchBitmapKeyed(canvas, x, y, w, h, bitmap, rect.left, rect.top, RectWidth(rect), RectHeight(rect), transparentColor);
}

void PaintBitmapRectTransparent(TCanvas& canvas, int x, int y, TBitmap& bitmap, const RECT& rect, TColor transparentColor)
{
    StretchBitmapRectKeyed(canvas, x, y, RectWidth(rect), RectHeight(rect), rect, bitmap, transparentColor);
}

void PaintBitmapTransparent(TCanvas& canvas, int x, int y, TBitmap& bitmap, TColor transparentColor)
{
    StretchBitmapKeyed(canvas, x, y, bitmap.Width(), bitmap.Height(), bitmap, 0, 0, 0, 0, transparentColor);
}

void PaintParentImage(TControl& control, TCanvas& canvas)
{
    control.DrawParentImage(canvas.Handle());
}

namespace {

// Where a monochrome mask is black, Pattern; where white, the destination.
constexpr DWORD PaintWhereMaskIsBlack = 0x00B8074A;

// Paints Colour into DestDC at (X, Y) where MaskDC's W x H monochrome
// picture is black.
void PaintMask(HDC destDC, int x, int y, int w, int h, HDC maskDC, TColor color)
{
    // Against a monochrome source, BitBlt maps white bits to the background colour and black bits
    // to the text colour, so these settings pass the mask's bits through unchanged. Both colours
    // are restored afterwards.
    const COLORREF text = SetTextColor(destDC, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(destDC, RGB(255, 255, 255));
    TBrushHandle brush(CreateSolidBrush(ColorToRGB(color)));
    {
        // The block ends the selection, restoring the previous brush, before the brush handle is
        // released.
        Selection selection(destDC, brush.Get());
        BitBlt(destDC, x, y, w, h, maskDC, 0, 0, PaintWhereMaskIsBlack);
    }
    SetTextColor(destDC, text);
    SetBkColor(destDC, back);
}

// A disabled look from a W x H monochrome mask: highlight one pixel down
// and right, shadow in place.
void PaintDisabled(HDC destDC, int x, int y, int w, int h, HDC maskDC, TColor highlight, TColor shadow,
                   bool drawHighlight)
{
    // The highlight goes first so the shadow covers it where both fall; it shows only along the
    // figure's bottom and right edges.
    if (drawHighlight) PaintMask(destDC, x + 1, y + 1, w, h, maskDC, highlight);
    PaintMask(destDC, x, y, w, h, maskDC, shadow);
}

}  // namespace

TBitmap* MakeDisabledBitmapEx(TBitmap& bitmap, TColor monoColor, TColor backColor, TColor highlightColor,
                              TColor shadowColor, bool drawHighlight)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    // The unique_ptr owns the bitmap until the return hands it over, so it is freed if an earlier
    // step throws.
    auto result = std::make_unique<TBitmap>();
    result->SetSize(w, h);
    result->Canvas().Brush().SetColor(backColor);
    result->Canvas().FillRect(Rect(0, 0, w, h));

    // The size is at least 1 x 1, so an empty source still gets a valid monochrome bitmap.
    TBitmapHandle mono(CreateBitmap(std::max(w, 1), std::max(h, 1), 1, 1, nullptr));
    TMemoryDCHandle monoDC(CreateCompatibleDC(nullptr));
    Selection monoSelection(monoDC.Get(), mono.Get());
    HDC source = bitmap.Canvas().Handle();
    // Copying colour into monochrome makes the background colour white.
    const COLORREF back = SetBkColor(source, bitmap.Monochrome() ? RGB(255, 255, 255) : ColorToRGB(monoColor));
    BitBlt(monoDC.Get(), 0, 0, w, h, source, 0, 0, SRCCOPY);
    SetBkColor(source, back);

    // Take a glyph on a MonoColor background: the background comes out white and stays BackColor,
    // while the figure comes out black and is painted in highlight and shadow.
    PaintDisabled(result->Canvas().Handle(), 0, 0, w, h, monoDC.Get(), highlightColor, shadowColor, drawHighlight);
    return result.release();
}

TBitmap* MakeDisabledBitmap(TBitmap& bitmap, TColor monoColor)
{
    return MakeDisabledBitmapEx(bitmap, monoColor, clBtnFace, clBtnHighlight, clBtnShadow, true);
}

void PaintImageListItemDisabled(TCustomImageList& imageList, TCanvas& canvas, int x, int y, int index,
                                TColor highlightColor, TColor shadowColor, bool drawHighlight)
{
    const int w = imageList.Width(), h = imageList.Height();
    TBitmapHandle mono(CreateBitmap(std::max(w, 1), std::max(h, 1), 1, 1, nullptr));
    TMemoryDCHandle monoDC(CreateCompatibleDC(nullptr));
    Selection monoSelection(monoDC.Get(), mono.Get());
    // The bitmap is cleared to white first so no leftover pixel is taken for figure; ILD_MASK then
    // draws the image's opaque pixels black.
    PatBlt(monoDC.Get(), 0, 0, w, h, WHITENESS);
    ImageList_Draw(imageList.Handle(), index, monoDC.Get(), 0, 0, ILD_MASK);
    PaintDisabled(canvas.Handle(), x, y, w, h, monoDC.Get(), highlightColor, shadowColor, drawHighlight);
}

void ExtractGlyphCell(TGraphic& source, TBitmap& dest, int cols, int index, int rows)
{
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    index = std::max(index, 0);
    // Cell sizes round down: a 65 x 16 strip with Cols 4 and Rows 1 gives 16 x 16 cells, and Index
    // 2 starts at left 32, top 0.
    const int cellW = source.Width() / cols, cellH = source.Height() / rows;
    const int left = index % cols * cellW, top = index / cols * cellH;
    dest.SetSize(cellW, cellH);
    if (auto* bitmap = dynamic_cast<TBitmap*>(&source)) {
        dest.Canvas().CopyRect(Rect(0, 0, cellW, cellH), bitmap->Canvas(), Bounds(left, top, cellW, cellH));
        dest.SetTransparentColor(bitmap->TransparentColor());
    } else {
        dest.Canvas().Brush().SetColor(static_cast<TColor>(0xC0C0C0));
        dest.Canvas().FillRect(Rect(0, 0, cellW, cellH));
        // Other graphics are drawn over a solid fill, shifted by the cell's offset, so the cell
        // lands at Dest's origin and the rest falls outside Dest.
        dest.Canvas().Draw(-left, -top, source);
    }
    dest.SetTransparent(source.Transparent());
}
