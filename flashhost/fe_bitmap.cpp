/*
 * Keeps a picture as a 32-bit top-down DIB section selected into the bitmap's own memory DC, so
 * its pixels can be reached both through GDI and directly through bits_. SetSize builds the
 * section and DC and lists the bitmap in a process-wide table; Release undoes all of it. Drawing
 * picks GDI copying or pixel work by Mode, and when the target DC belongs to a listed bitmap it
 * works on that bitmap's pixels directly. GdiFlush comes before pixels are read or written, so
 * that drawing GDI still holds back lands first. Assign and AssignTo convert to and from TBitmap,
 * TPicture, TGraphic and the clipboard.
 */
#include "fe_bitmap.h"

#include "Clipbrd.h"
#include "Exceptions.h"
#include "Picture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Every bitmap that has a DC: drawing into such a DC goes straight to its pixels.
std::vector<TfeBitmap*>& BitmapsWithDC()
{
    // SetSize adds a bitmap only once its DC exists, and Release removes it, so every entry has a
    // live DC.
    static std::vector<TfeBitmap*> bitmaps;
    return bitmaps;
}

// A DC that no listed bitmap owns, such as a window's, answers nullptr.
TfeBitmap* BitmapOfDC(HDC dc)
{
    for (TfeBitmap* bitmap : BitmapsWithDC())
        if (bitmap->DC() == dc) return bitmap;
    return nullptr;
}

// Removes every occurrence; a bitmap that is not listed leaves the table as it was.
void Forget(TfeBitmap* bitmap)
{
    auto& bitmaps = BitmapsWithDC();
    bitmaps.erase(std::remove(bitmaps.begin(), bitmaps.end(), bitmap), bitmaps.end());
}

// The negative height puts row 0 at the start of the bits, and 32-bit rows need no padding, so
// pixel (x, y) is at index y * width + x: in a 3 x 2 bitmap, (1, 1) is index 4.
BITMAPINFO TopDownInfo(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

constexpr TfeColor Magenta = 0xFF00FF;

}

TfeBitmap::TfeBitmap() : info_(TopDownInfo(0, 0).bmiHeader)
{
}

TfeBitmap::~TfeBitmap()
{
    Release();
}

// The canvas lets go of the DC first. The old bitmap is selected back before DeleteDC, because GDI
// does not delete a bitmap that is still selected into a DC. Every field is cleared, so a second
// call does nothing.
void TfeBitmap::Release()
{
    Forget(this);
    if (canvas_) canvas_->SetHandle(nullptr);
    if (dc_) {
        SelectObject(dc_, previousBitmap_);
        DeleteDC(dc_);
    }
    if (handle_) DeleteObject(handle_);
    dc_ = nullptr;
    handle_ = nullptr;
    previousBitmap_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
    info_.biWidth = info_.biHeight = 0;
}

// Sizes are taken as absolute values, so SetSize(-4, 3) on a 4 x 3 bitmap keeps it and its pixels.
// A zero size also keeps the current bitmap. Any failure leaves the bitmap released and then
// throws.
void TfeBitmap::SetSize(int width, int height)
{
    width = std::abs(width);
    height = std::abs(height);
    if (width == 0 || height == 0 || (width == width_ && height == height_)) return;
    Release();
    BITMAPINFO info = TopDownInfo(width, height);
    void* bits = nullptr;
    handle_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!handle_ || !bits) {
        Release();
        throw Exception("Can't allocate the DIB handle");
    }
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) {
        Release();
        throw Exception("Can't create compatible DC");
    }
    previousBitmap_ = SelectObject(dc_, handle_);
    // SelectObject reports failure as NULL or HGDI_ERROR. previousBitmap_ is cleared here so that
    // Release does not select that value back.
    if (!previousBitmap_ || previousBitmap_ == HGDI_ERROR) {
        previousBitmap_ = nullptr;
        Release();
        throw Exception("Can't select an object into DC");
    }
    bits_ = static_cast<TfeColor*>(bits);
    width_ = width;
    height_ = height;
    info_ = info.bmiHeader;
    BitmapsWithDC().push_back(this);
    // A canvas made earlier follows the new DC.
    if (canvas_) canvas_->SetHandle(dc_);
}

// The canvas is made on first use; on an empty bitmap it has no handle until SetSize gives it one.
TCanvas& TfeBitmap::GetCanvas()
{
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>();
        if (dc_) canvas_->SetHandle(dc_);
    }
    return *canvas_;
}

void TfeBitmap::SetPixel(int x, int y, TfeColor color)
{
    // Coordinates outside the bitmap are ignored.
    if (bits_ && x >= 0 && x < width_ && y >= 0 && y < height_) *PixelPtr(x, y) = color;
}

void TfeBitmap::SetAlpha(uint8_t alpha)
{
    if (!bits_) return;
    // Drawing on the canvas that GDI still holds back lands first: every
    // pixel takes the alpha, those drawn last too.
    GdiFlush();
    SetAlphaRow(bits_, width_ * height_, alpha);
}

// Blending is turned on only for partial alpha: pixels that are all 0 or all 255 in their top byte
// leave AlphaBlend false.
void TfeBitmap::CheckAlpha()
{
    if (bits_) GdiFlush();
    AlphaBlend = bits_ && std::any_of(bits_, bits_ + width_ * height_, [](TfeColor pixel) {
                     uint32_t alpha = pixel >> 24;
                     return alpha > 0 && alpha < 255;
                 });
}

// The rectangle is clipped to the bitmap. With AlphaBlend set, the colour is blended onto each
// row; otherwise it overwrites the row.
void TfeBitmap::FillRect(const TfeRect& rect, TfeColor color)
{
    TfeRect area = IntersectRects(rect, TfeRect{0, 0, width_, height_});
    if (area.Empty() || !bits_) return;
    std::vector<TfeColor> line(area.Width(), color);
    for (int y = area.Top; y < area.Bottom; ++y) {
        if (AlphaBlend)
            BlendRow(line.data(), ScanLine(y) + area.Left, area.Width());
        else
            FillRow(ScanLine(y) + area.Left, area.Width(), color);
    }
}

// ---- Drawing

TfeDrawMode TfeBitmap::Mode() const
{
    // AlphaBlend wins over Transparent.
    if (AlphaBlend) return TfeDrawMode::Blend;
    return Transparent ? TfeDrawMode::ColorKey : TfeDrawMode::Copy;
}

void TfeBitmap::Draw(HDC dc, int x, int y)
{
    StretchDraw(dc, TfeRect{x, y, x + width_, y + height_}, TfeRect{0, 0, width_, height_});
}

void TfeBitmap::DrawRect(HDC dc, int x, int y, const TfeRect& sourceRect)
{
    StretchDraw(dc, TfeRect{x, y, x + sourceRect.Width(), y + sourceRect.Height()}, sourceRect);
}

void TfeBitmap::DrawTo(TCanvas& canvas, int x, int y)
{
    Draw(canvas.Handle(), x, y);
}

void TfeBitmap::StretchDraw(HDC dc, const TfeRect& destRect, const TfeRect& sourceRect)
{
    if (Empty() || destRect.Empty()) return;
    // Logical coordinates become pixel indices by subtracting the window origin: with origin (10,
    // 5), a left edge of 12 lands in column 2.
    if (TfeBitmap* target = BitmapOfDC(dc)) {
        POINT origin{};
        GetWindowOrgEx(dc, &origin);
        TfeRect place{destRect.Left - origin.x, destRect.Top - origin.y, destRect.Right - origin.x,
                      destRect.Bottom - origin.y};
        StretchDrawToBitmap(*target, place, sourceRect);
        return;
    }
    if (Mode() == TfeDrawMode::Copy) {
        // COLORONCOLOR drops rows and columns when shrinking rather than mixing them.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), dc_, sourceRect.Left,
                   sourceRect.Top, sourceRect.Width(), sourceRect.Height(), SRCCOPY);
        return;
    }
    // Keying and blending need the pixels below: they are fetched, drawn on
    // and put back.
    TfeBitmap below;
    // The temporary bitmap matches the destination, so keying and blending work in its coordinates
    // starting at 0, 0.
    below.SetSize(destRect.Width(), destRect.Height());
    BitBlt(below.DC(), 0, 0, destRect.Width(), destRect.Height(), dc, destRect.Left, destRect.Top, SRCCOPY);
    StretchDrawToBitmap(below, TfeRect{0, 0, destRect.Width(), destRect.Height()}, sourceRect);
    BitBlt(dc, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), below.DC(), 0, 0, SRCCOPY);
}

void TfeBitmap::StretchDrawToBitmap(TfeBitmap& target, const TfeRect& destRect, const TfeRect& sourceRect)
{
    if (Empty() || target.Empty()) return;
    // Pending GDI drawing into either DC must land before the pixels are read.
    GdiFlush();
    StretchPixels(Pixels(), sourceRect, target.Pixels(), destRect, destRect, Mode());
}

// The graphic is drawn over magenta. Any pixel whose low 24 bits are still magenta is skipped, so
// parts the graphic leaves undrawn keep this bitmap's pixels; magenta drawn by the graphic itself
// is skipped too.
void TfeBitmap::DrawGraphic(TGraphic& graphic, const TfeRect& rect)
{
    if (Empty()) return;
    TBitmap canvasBitmap;
    canvasBitmap.SetPixelFormat(pf32bit);
    canvasBitmap.SetSize(width_, height_);
    TCanvas& canvas = canvasBitmap.Canvas();
    canvas.Brush().SetColor(static_cast<TColor>(Magenta));
    canvas.FillRect(TRect{0, 0, width_, height_});
    canvas.StretchDraw(TRect{rect.Left, rect.Top, rect.Right, rect.Bottom}, graphic);
    GdiFlush();
    for (int y = 0; y < height_; ++y) {
        auto* row = static_cast<const TfeColor*>(canvasBitmap.ScanLine(y));
        for (int x = 0; x < width_; ++x)
            if ((row[x] & 0xFFFFFF) != Magenta) SetPixel(x, y, row[x]);
    }
}

// ---- Copies

bool TfeBitmap::TakeSize(int width, int height)
{
    // A zero side empties the bitmap; negative sides reach SetSize, which uses their absolute
    // values. The answer says whether pixels exist to copy into.
    if (width == 0 || height == 0)
        Release();
    else
        SetSize(width, height);
    return !Empty();
}

void TfeBitmap::AssignBitmap(const TBitmap& bitmap)
{
    if (!TakeSize(bitmap.Width(), bitmap.Height())) return;
    bitmap.FreeContext();
    BITMAPINFO info = TopDownInfo(width_, height_);
    HDC screen = GetDC(nullptr);
    // GetDIBits converts the source, whatever its format, into this bitmap's top-down 32-bit
    // layout.
    GetDIBits(screen, bitmap.Handle(), 0, static_cast<UINT>(height_), bits_, &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Only a 32-bit source carries alpha; any other source is made fully opaque.
    if (bitmap.PixelFormat() == pf32bit)
        CheckAlpha();
    else
        SetAlpha(255);
}

void TfeBitmap::Assign(const TPersistent* source)
{
    if (auto* other = dynamic_cast<const TfeBitmap*>(source)) {
        if (other == this) return;
        if (!TakeSize(other->width_, other->height_)) return;
        // TakeSize has matched the sizes, so width * height pixels fit.
        std::copy(other->bits_, other->bits_ + width_ * height_, bits_);
        Name = other->Name;
        Transparent = other->Transparent;
        AlphaBlend = other->AlphaBlend;
        return;
    }
    if (auto* picture = dynamic_cast<const TPicture*>(source)) {
        // A picture without a graphic empties the bitmap.
        if (picture->Graphic())
            Assign(picture->Graphic());
        else
            Release();
        return;
    }
    if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        AssignBitmap(*bitmap);
        return;
    }
    if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        if (!TakeSize(graphic->Width(), graphic->Height())) return;
        DrawGraphic(const_cast<TGraphic&>(*graphic), TfeRect{0, 0, width_, height_});
        // Alpha is set on every pixel, including those that DrawGraphic skipped.
        SetAlpha(255);
        return;
    }
    TPersistent::Assign(source);
}

void TfeBitmap::AssignTo(TPersistent* dest) const
{
    if (auto* picture = dynamic_cast<TPicture*>(dest)) {
        // A picture receives the copy through its Bitmap.
        AssignTo(&picture->Bitmap());
        return;
    }
    if (auto* clipboard = dynamic_cast<TClipboard*>(dest)) {
        // The clipboard gets a TBitmap copy made by the branch below.
        TBitmap copy;
        AssignTo(&copy);
        clipboard->Assign(&copy);
        return;
    }
    auto* bitmap = dynamic_cast<TBitmap*>(dest);
    if (!bitmap) {
        TPersistent::AssignTo(dest);
        return;
    }
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(width_, height_);
    // Draw goes through Mode; that DC is not a listed bitmap's, so a Copy-mode bitmap reaches it
    // through StretchBlt.
    if (!Empty()) const_cast<TfeBitmap*>(this)->Draw(bitmap->Canvas().Handle(), 0, 0);
}
