/*
 * Implements the shared plumbing of graphics (files, length-prefixed stream data, change notice)
 * and TBitmap, whose picture lives in a TBitmapImage held by shared_ptr. Assign lets bitmaps share
 * one image, and each path that writes pixels (the canvas's DC, the writable ScanLine, SetPalette,
 * ReleaseHandle) calls Unshare first to get a private copy. Resizing or reformatting builds a new
 * image with MakeImage, copies the old picture in with CopyPicture, and swaps it in through
 * ReplaceImage, which drops the canvas's DC first so that the old bitmap is no longer selected
 * anywhere. Reading pixels goes through PictureDC, which reuses the canvas's DC when it is open,
 * and BMP loading and saving pass through a packed DIB.
 */
#include "Graphics.h"

#include <utility>

#include "Canvas.h"
#include "DibLayout.h"
#include "Exceptions.h"
#include "Streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <vector>

void TGraphic::SetTransparent(bool transparent)
{
    // Changed fires only on a real change, so setting the same value again notifies nobody.
    if (transparent == transparent_) return;
    transparent_ = transparent;
    Changed();
}

void TGraphic::LoadFromFile(const std::string& fileName)
{
    // The file is opened for reading while others may not write it; parsing is left to the virtual
    // LoadFromStream.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName)
{
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

// Reads a 32-bit length, then exactly that many bytes into a memory stream, so LoadFromStream sees
// only the picture and cannot read past it.
void TGraphic::ReadData(TStream& stream)
{
    int32_t size = 0;
    stream.ReadBuffer(&size, sizeof(size));
    // A negative length, or one longer than what is left, fails before anything is copied: a
    // length of 100 with 40 bytes left raises EReadError.
    if (size < 0 || size > stream.GetSize() - stream.GetPosition()) throw EReadError("Stream read error");
    TMemoryStream data;
    if (size > 0) data.CopyFrom(stream, size);
    data.SetPosition(0);
    LoadFromStream(data);
}

void TGraphic::WriteData(TStream& stream)
{
    TMemoryStream data;
    SaveToStream(data);
    // The length prefix written here is the one ReadData checks and reads back.
    const auto size = static_cast<int32_t>(data.GetSize());
    stream.WriteBuffer(&size, sizeof(size));
    data.SaveToStream(stream);
}

void TGraphic::LoadFromClipboardFormat(UINT, HANDLE, HPALETTE)
{
    // The base graphic knows no clipboard format; TBitmap overrides both directions.
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(UINT&, HANDLE&, HPALETTE&)
{
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::Changed()
{
    modified_ = true;
    if (OnChange) OnChange(this);
}

// One picture: the bitmap, and for a DIB section where its pixels lie.
struct TBitmapImage : TSharedImage {
    // An empty handle is what makes the bitmap Empty.
    TBitmapHandle handle;
    // Set only for a DIB section; a device bitmap (pfDevice) has no bits, and ScanLine refuses it.
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    TPixelFormat format = pf24bit;
    // Images made by MakeImage are bottom-up, since DescribeDib gives a positive height; Row reads
    // this flag.
    bool topDown = false;
    // Made from the colour table when asked for.
    TPaletteHandle palette;
};

// The bitmap's canvas draws on a memory DC with the bitmap selected.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
    ~TBitmapCanvas() override { SetHandle(nullptr); }
    std::string ClassName() const override { return "TBitmapCanvas"; }

protected:
    // Drawing through this DC writes into the image, so a shared image is copied first and other
    // bitmaps keep their picture. An empty bitmap gets a DC with nothing selected.
    HDC CreateHandle() override
    {
        bitmap_.Unshare();
        HDC dc = CreateCompatibleDC(nullptr);
        if (bitmap_.image_->handle) SelectObject(dc, bitmap_.image_->handle.Get());
        return dc;
    }
    // Deleting the DC takes the bitmap out of it.
    void FreeHandle(HDC dc) override { DeleteDC(dc); }

private:
    TBitmap& bitmap_;
};

namespace {

int BitsPerPixel(TPixelFormat format)
{
    constexpr int Bits[] = {0, 1, 4, 8, 16, 16, 24, 32};
    return Bits[format];
}

bool Paletted(TPixelFormat format) { return format >= pf1bit && format <= pf8bit; }

// Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240+31)/32 = 8 words,
// so 32 bytes instead of 30.
int LineSize(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// The red, green and blue masks of 5-6-5 pixels; the green mask is how FormatOfDib tells pf16bit
// from pf15bit.
constexpr DWORD Masks565[] = {0xF800, 0x07E0, 0x001F};

// A DIB header with room for a 256-colour table or the masks of 16-bit pixels.
struct TDibHeader {
    BITMAPINFOHEADER header{};
    // The table must follow the header directly, as bmiColors follows bmiHeader, for Info's cast
    // to hold.
    std::array<RGBQUAD, 256> colors{};

    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
    int ColorCount() const { return static_cast<int>(header.biClrUsed); }
};

// Two colours for 1 bit, 16 standard colours for 4 bits, a grey ramp of 256 for 8 bits; other
// formats get an empty table.
std::vector<RGBQUAD> DefaultColors(TPixelFormat format)
{
    std::vector<RGBQUAD> colors;
    if (format == pf1bit) {
        colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (format == pf4bit) {
        // The 16 standard colours in their usual order (blue, green, red).
        constexpr COLORREF Standard[] = {clBlack, clMaroon, clGreen, clOlive, clNavy,   clPurple, clTeal, clGray,
                                         clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
        for (COLORREF c : Standard) colors.push_back({GetBValue(c), GetGValue(c), GetRValue(c), 0});
    } else if (format == pf8bit) {
        for (int i = 0; i < 256; ++i) colors.push_back({BYTE(i), BYTE(i), BYTE(i), 0});
    }
    return colors;
}

TDibHeader DescribeDib(int width, int height, TPixelFormat format, const std::vector<RGBQUAD>& colors)
{
    TDibHeader dib;
    dib.header.biSize = sizeof dib.header;
    dib.header.biWidth = width;
    dib.header.biHeight = height;  // positive: bottom-up
    dib.header.biPlanes = 1;
    dib.header.biBitCount = static_cast<WORD>(BitsPerPixel(format));
    dib.header.biCompression = BI_RGB;
    // 16-bit pixels are described by BI_BITFIELDS, with the three masks in the first 12 bytes
    // where the table would be.
    if (format == pf16bit) {
        dib.header.biCompression = BI_BITFIELDS;
        std::memcpy(dib.colors.data(), Masks565, sizeof Masks565);
    } else if (Paletted(format)) {
        // The table is cut to what the bit count can address: 256 colours given for pf4bit keep
        // only the first 16.
        const size_t count = std::min(colors.size(), size_t{1} << BitsPerPixel(format));
        dib.header.biClrUsed = static_cast<DWORD>(count);
        std::copy_n(colors.begin(), count, dib.colors.begin());
    }
    return dib;
}

// Holds a memory DC with an image selected.
TMemoryDCHandle SelectInto(HBITMAP bitmap)
{
    TMemoryDCHandle dc(CreateCompatibleDC(nullptr));
    SelectObject(dc.Get(), bitmap);
    return dc;
}

std::vector<RGBQUAD> ColorTable(HDC dc)
{
    std::vector<RGBQUAD> colors(256);
    // The vector shrinks to the number of entries read, which is zero when the selected bitmap has
    // no colour table.
    colors.resize(GetDIBColorTable(dc, 0, 256, colors.data()));
    return colors;
}

std::shared_ptr<TBitmapImage> MakeImage(int width, int height, TPixelFormat format, const std::vector<RGBQUAD>& colors)
{
    auto image = std::make_shared<TBitmapImage>();
    // Negative sizes count as 0, and a zero width or height returns an image without a handle,
    // that is an empty bitmap.
    image->width = std::max(width, 0);
    image->height = std::max(height, 0);
    image->format = format;
    if (image->width == 0 || image->height == 0) return image;
    if (format == pfDevice) {
        HDC screen = GetDC(nullptr);
        // A device bitmap matches the screen's format and has no bits pointer.
        image->handle.Reset(CreateCompatibleBitmap(screen, width, height));
        ReleaseDC(nullptr, screen);
    } else {
        TDibHeader dib = DescribeDib(width, height, format, colors);
        void* bits = nullptr;
        image->handle.Reset(CreateDIBSection(nullptr, dib.Info(), DIB_RGB_COLORS, &bits, nullptr, 0));
        image->bits = static_cast<BYTE*>(bits);
    }
    // Only a failed creation gets here, since the zero-size case returned above.
    if (!image->handle) throw EOutOfMemory("Out of system resources");
    return image;
}

BYTE* Row(const TBitmapImage& image, int row)
{
    const int line = LineSize(image.width, BitsPerPixel(image.format));
    // Row 0 is the top row: bottom-up storage keeps it last, so with height 4 row 0 starts 3 lines
    // into the memory.
    return image.bits + static_cast<size_t>(image.topDown ? row : image.height - 1 - row) * line;
}

// Whatever of From fits into To, at the top left. Images of one DIB format
// keep their exact pixels; others go through GDI, which converts colours.
void CopyPicture(const TBitmapImage& from, TBitmapImage& to)
{
    if (!from.handle || !to.handle) return;
    // Drawing GDI may still have pending must land in the pixel memory before it is read directly.
    GdiFlush();
    const int width = std::min(from.width, to.width);
    const int height = std::min(from.height, to.height);
    if (from.bits && to.bits && from.format == to.format) {
        // Pixels of a byte's last bits that lie past the width stay black.
        const size_t bits = static_cast<size_t>(width) * BitsPerPixel(from.format);
        // Keeps only the leading bits of a partial byte: 10 pixels at 1 bit leave 2 bits, 0xFF00
        // >> 2 is 0x3FC0, whose low byte 0xC0 keeps the first two pixels.
        const BYTE lastMask = static_cast<BYTE>(0xFF00 >> (bits % 8));
        for (int row = 0; row < height; ++row) {
            std::memcpy(Row(to, row), Row(from, row), bits / 8);
            if (bits % 8) Row(to, row)[bits / 8] = Row(from, row)[bits / 8] & lastMask;
        }
        return;
    }
    TMemoryDCHandle source = SelectInto(from.handle.Get());
    TMemoryDCHandle dest = SelectInto(to.handle.Get());
    SetStretchBltMode(dest.Get(), COLORONCOLOR);
    BitBlt(dest.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
}

// The colours a picture's copy in Format starts with: the picture's own
// table when the format keeps it, else the format's own. PictureDC has the
// picture selected, or is null for no picture.
std::vector<RGBQUAD> StartingColors(HDC pictureDC, TPixelFormat from, TPixelFormat to)
{
    if (pictureDC && from == to && Paletted(to)) return ColorTable(pictureDC);
    if (pictureDC && to == pf8bit) {
        // Colours the grey ramp would lose: the halftone palette keeps them near.
        HDC screen = GetDC(nullptr);
        TPaletteHandle halftone(CreateHalftonePalette(screen));
        ReleaseDC(nullptr, screen);
        std::array<PALETTEENTRY, 256> entries{};
        const UINT count = GetPaletteEntries(halftone.Get(), 0, 256, entries.data());
        std::vector<RGBQUAD> colors;
        for (UINT i = 0; i < count; ++i) colors.push_back({entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0});
        return colors;
    }
    return DefaultColors(to);
}

// The system reports a section's height without its sign, so whether its
// rows run top-down is told by which pixel the first stored byte changes.
bool StoredTopDown(HBITMAP section, BYTE* bits, int height)
{
    // With fewer than 2 rows both orders store the same way, so false is as good as true.
    if (height < 2) return false;
    TMemoryDCHandle dc = SelectInto(section);
    GdiFlush();
    const COLORREF before = GetPixel(dc.Get(), 0, 0);
    // The byte is inverted and put back unchanged; only the pixel read in between tells whether it
    // belonged to the top row.
    bits[0] ^= 0xFF;
    const bool topDown = GetPixel(dc.Get(), 0, 0) != before;
    bits[0] ^= 0xFF;
    return topDown;
}

TPixelFormat FormatOfDib(int bitCount, DWORD compression, DWORD greenMask)
{
    switch (bitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    // 16-bit pixels are pf16bit only with bit fields whose green mask is 5-6-5; plain BI_RGB
    // 16-bit pixels count as 5-5-5, pf15bit.
    case 16: return compression == BI_BITFIELDS && greenMask == Masks565[1] ? pf16bit : pf15bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    // Any other bit count is rejected, so callers never see a format the table of bit counts
    // lacks.
    default: throw EInvalidGraphic("Bitmap image is not valid");
    }
}

}

TBitmap::TBitmap() : image_(std::make_shared<TBitmapImage>()) {}

TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TPersistent* source)
{
    // A null source empties the bitmap; a graphic of another type is left to the base class.
    if (!source) {
        ReplaceImage(std::make_shared<TBitmapImage>());
        Changed();
        return;
    }
    auto* bitmap = dynamic_cast<const TBitmap*>(source);
    if (!bitmap) {
        TGraphic::Assign(source);
        return;
    }
    if (bitmap == this) return;
    // A shared picture is in no DC: whichever draws next copies it first.
    bitmap->FreeContext();
    // Both bitmaps now hold the same image until either writes and Unshare separates them.
    ReplaceImage(bitmap->image_);
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    SetTransparent(bitmap->Transparent());
    Changed();
}

bool TBitmap::Empty() const { return !image_->handle; }
int TBitmap::Width() const { return image_->width; }
int TBitmap::Height() const { return image_->height; }
TPixelFormat TBitmap::PixelFormat() const { return image_->format; }
HBITMAP TBitmap::Handle() const { return image_->handle.Get(); }

void TBitmap::SetSize(int width, int height)
{
    if (width == Width() && height == Height()) return;
    // The new image is made before anything changes, so a failure in MakeImage leaves the old
    // picture as it was. ColorsFor keeps the current colour table.
    auto image = MakeImage(width, height, PixelFormat(), ColorsFor(PixelFormat()));
    // A bitmap can be selected into only one DC at a time, so the canvas lets go of it before
    // CopyPicture selects it elsewhere.
    FreeContext();
    CopyPicture(*image_, *image);
    ReplaceImage(std::move(image));
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat pixelFormat)
{
    if (pixelFormat == PixelFormat()) return;
    auto image = MakeImage(Width(), Height(), pixelFormat, ColorsFor(pixelFormat));
    FreeContext();
    CopyPicture(*image_, *image);
    ReplaceImage(std::move(image));
    Changed();
}

void TBitmap::SetHandleType(TBitmapHandleType type)
{
    // A device bitmap is asked for as pfDevice, any other type becomes a 32-bit DIB section.
    if (type != HandleType()) SetPixelFormat(type == bmDDB ? pfDevice : pf32bit);
}

bool TBitmap::Monochrome() const
{
    // Without a picture the format alone decides; a device bitmap is asked for its bit depth; a
    // DIB counts only as pf1bit with exactly a black and a white entry.
    if (!image_->handle) return PixelFormat() == pf1bit;
    if (PixelFormat() == pfDevice) {
        BITMAP description{};
        GetObjectA(image_->handle.Get(), sizeof description, &description);
        return description.bmBitsPixel == 1;
    }
    if (PixelFormat() != pf1bit) return false;
    const auto colors = ColorsFor(pf1bit);
    auto same = [](RGBQUAD a, RGBQUAD b) { return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue; };
    const auto blackAndWhite = DefaultColors(pf1bit);
    return colors.size() == 2 && same(colors[0], blackAndWhite[0]) && same(colors[1], blackAndWhite[1]);
}

void TBitmap::SetMonochrome(bool monochrome)
{
    if (monochrome == Monochrome()) return;
    if (!monochrome) {
        // Leaving monochrome makes a device bitmap, in the screen's format.
        SetPixelFormat(pfDevice);
        return;
    }
    // A 1-bit picture in other colours is first made colour again, so it
    // is converted to black and white by brightness.
    if (PixelFormat() == pf1bit) SetPixelFormat(pf24bit);
    SetPixelFormat(pf1bit);
}

int TBitmap::ScanLineSize() const
{
    return LineSize(Width(), BitsPerPixel(PixelFormat()));
}

const void* TBitmap::ScanLine(int row) const
{
    // A device bitmap has no scan lines, and rows outside 0 to Height-1 are refused; GdiFlush
    // makes GDI drawing visible in the pixels returned.
    if (!image_->bits || row < 0 || row >= Height()) throw EInvalidGraphicOperation("Scan line index out of range");
    GdiFlush();
    return Row(*image_, row);
}

void* TBitmap::ScanLine(int row)
{
    // Copies only for a valid row, so an invalid one raises from the const version without copying
    // the image.
    if (image_->bits && row >= 0 && row < Height()) Unshare();
    return const_cast<void*>(std::as_const(*this).ScanLine(row));
}

// The bitmap takes ownership of the handle it is given; null empties it.
void TBitmap::SetHandle(HBITMAP bitmap)
{
    auto image = std::make_shared<TBitmapImage>();
    if (bitmap) {
        DIBSECTION section{};
        // Only a DIB section fills the whole DIBSECTION; any other bitmap fills just its BITMAP
        // part and is taken as a device bitmap, and a handle that fills neither is rejected.
        if (GetObjectA(bitmap, sizeof section, &section) == sizeof section) {
            image->format = FormatOfDib(section.dsBmih.biBitCount, section.dsBmih.biCompression, section.dsBitfields[1]);
            image->bits = static_cast<BYTE*>(section.dsBm.bmBits);
            // A negative height in the header means top-down rows; otherwise the pixel probe
            // decides.
            image->topDown = section.dsBmih.biHeight < 0 || StoredTopDown(bitmap, image->bits, section.dsBm.bmHeight);
        } else if (GetObjectA(bitmap, sizeof section.dsBm, &section.dsBm)) {
            image->format = pfDevice;
        } else {
            throw EInvalidGraphic("Bitmap image is not valid");
        }
        image->width = section.dsBm.bmWidth;
        image->height = section.dsBm.bmHeight;
        image->handle.Reset(bitmap);
    }
    ReplaceImage(std::move(image));
    Changed();
}

HBITMAP TBitmap::ReleaseHandle()
{
    FreeContext();
    // The handle returned must belong to no other TBitmap, so a shared image is copied first; the
    // caller then owns it.
    Unshare();
    HBITMAP bitmap = image_->handle.Release();
    auto empty = std::make_shared<TBitmapImage>();
    // The empty bitmap keeps its format, so a later SetSize makes the same kind of picture.
    empty->format = PixelFormat();
    ReplaceImage(std::move(empty));
    Changed();
    return bitmap;
}

HPALETTE TBitmap::Palette()
{
    if (!Paletted(PixelFormat()) || !image_->handle) return nullptr;
    // The palette is built once from the colour table and cached in the image; SetPalette drops
    // the cache.
    if (!image_->palette) {
        TMemoryDCHandle temporary;
        const auto colors = ColorTable(PictureDC(temporary));
        struct {
            WORD version, count;
            PALETTEENTRY entries[256];
        } palette{0x300, static_cast<WORD>(colors.size()), {}};
        for (size_t i = 0; i < colors.size(); ++i)
            palette.entries[i] = {colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
        image_->palette.Reset(CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette)));
    }
    return image_->palette.Get();
}

void TBitmap::SetPalette(HPALETTE palette)
{
    // A null palette, a format without colour table or an empty bitmap leave everything unchanged.
    if (!palette || !Paletted(PixelFormat()) || !image_->handle) return;
    Unshare();
    std::array<PALETTEENTRY, 256> entries{};
    const UINT count = GetPaletteEntries(palette, 0, 256, entries.data());
    std::vector<RGBQUAD> colors;
    // PALETTEENTRY holds red, green, blue, RGBQUAD blue, green, red: each entry is reordered, at
    // most 256 of them.
    for (UINT i = 0; i < count; ++i) colors.push_back({entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0});
    TMemoryDCHandle temporary;
    SetDIBColorTable(PictureDC(temporary), 0, count, colors.data());
    image_->palette.Reset();
    Changed();
}

TCanvas& TBitmap::Canvas()
{
    if (!canvas_) {
        canvas_ = std::make_unique<TBitmapCanvas>(*this);
        // Drawing on the canvas marks the bitmap modified and fires its OnChange.
        canvas_->OnChange = [this](TObject*) { Changed(); };
    }
    return *canvas_;
}

TColor TBitmap::TransparentColor()
{
    // A fixed colour other than clDefault wins; otherwise the pixel at the bottom left, (0,
    // Height-1), is the transparent one.
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
    if (Empty()) return clDefault;
    TMemoryDCHandle temporary;
    return static_cast<TColor>(GetPixel(PictureDC(temporary), 0, Height() - 1));
}

void TBitmap::SetTransparentColor(TColor color)
{
    if (color == transparentColor_ && transparentMode_ == tmFixed) return;
    transparentColor_ = color;
    // clDefault means automatic: the colour is read from the picture again.
    transparentMode_ = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode)
{
    if (mode == transparentMode_) return;
    // Going automatic forgets the fixed colour, so switching back to tmFixed does not revive it.
    if (mode == tmAuto) transparentColor_ = clDefault;
    transparentMode_ = mode;
    Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect)
{
    TMemoryDCHandle temporary;
    // The canvas's DC is reused when it is open, since the bitmap cannot be selected into a second
    // DC.
    HDC source = PictureDC(temporary);
    HDC dest = canvas.Handle();
    SetStretchBltMode(dest, COLORONCOLOR);
    // The whole picture is stretched into Rect; transparent drawing skips the pixels of
    // TransparentColor, opaque drawing uses the target canvas's copy mode.
    if (Transparent()) {
        TransparentBlt(dest, rect.left, rect.top, RectWidth(rect), RectHeight(rect), source, 0, 0, Width(), Height(),
                       ColorToRGB(TransparentColor()));
    } else {
        StretchBlt(dest, rect.left, rect.top, RectWidth(rect), RectHeight(rect), source, 0, 0, Width(), Height(),
                   canvas.GetCopyMode());
    }
}

void TBitmap::Unshare()
{
    // Copy on write: only an image another bitmap also holds is copied, at the same size, format
    // and colour table.
    if (image_.use_count() == 1) return;
    auto image = MakeImage(Width(), Height(), PixelFormat(), ColorsFor(PixelFormat()));
    CopyPicture(*image_, *image);
    ReplaceImage(std::move(image));
}

std::vector<RGBQUAD> TBitmap::ColorsFor(TPixelFormat format) const
{
    TMemoryDCHandle temporary;
    // An empty bitmap has no table to keep, so the target format's default colours are used.
    return StartingColors(Empty() ? nullptr : PictureDC(temporary), PixelFormat(), format);
}

void TBitmap::ReplaceImage(std::shared_ptr<TBitmapImage> image)
{
    // Without this the canvas's DC would keep the old bitmap selected; the next use of the canvas
    // selects the new one.
    FreeContext();
    image_ = std::move(image);
}

void TBitmap::FreeContext() const
{
    if (canvas_) canvas_->SetHandle(nullptr);
}

HDC TBitmap::PictureDC(TMemoryDCHandle& temporary) const
{
    if (canvas_ && canvas_->HandleAllocated()) return canvas_->Handle();
    // The caller keeps Temporary alive for as long as it uses the returned DC.
    temporary = SelectInto(image_->handle.Get());
    return temporary.Get();
}

// ---- BMP ----

void TBitmap::LoadFromStream(TStream& stream)
{
    BYTE file[kBmpFileHeaderSize];
    stream.ReadBuffer(file, sizeof file);
    size_t bitsOffset = 0;
    if (!ReadBmpFileHeader(file, bitsOffset)) throw EInvalidGraphic("Bitmap image is not valid");
    // Everything after the file header is read as the DIB; less than an info header, or more than
    // an int32 can count, is rejected.
    const int64_t rest = stream.GetSize() - stream.GetPosition();
    if (rest < static_cast<int64_t>(kDibInfoHeaderSize) || rest > INT32_MAX)
        throw EInvalidGraphic("Bitmap image is not valid");
    std::vector<BYTE> dib(static_cast<size_t>(rest));
    stream.ReadBuffer(dib.data(), static_cast<int32_t>(dib.size()));
    LoadFromDib(dib.data(), dib.size(), bitsOffset);
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const std::string& name)
{
    // Bitmap resources lack the BMP file header, so no bits offset is passed.
    HRSRC resource = FindResourceA(instance, name.c_str(), MAKEINTRESOURCEA(2));  // RT_BITMAP
    if (!resource) throw EResNotFound("Resource " + name + " not found");
    const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
    LoadFromDib(dib, SizeofResource(instance, resource), 0);
}

void TBitmap::LoadFromClipboardFormat(UINT format, HANDLE data, HPALETTE)
{
    if (format != CF_BITMAP || !data) throw EInvalidGraphic("Unsupported clipboard format");
    // The clipboard keeps its own bitmap, so a DIB-section copy is made, and SetHandle takes
    // ownership of that copy.
    HANDLE copy = CopyImage(data, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!copy) throw EInvalidGraphic("Bitmap image is not valid");
    SetHandle(static_cast<HBITMAP>(copy));
}

void TBitmap::SaveToClipboardFormat(UINT& format, HANDLE& data, HPALETTE& palette)
{
    // The canvas lets go of the bitmap before CopyImage reads it; an empty bitmap gives null data.
    FreeContext();
    format = CF_BITMAP;
    data = Empty() ? nullptr : CopyImage(Handle(), IMAGE_BITMAP, 0, 0, 0);
    palette = nullptr;
}

void TBitmap::LoadFromDib(const BYTE* bytes, size_t size, size_t bitsOffset)
{
    TDibLayout dib;
    if (!DescribePackedDib(bytes, size, bitsOffset, dib)) throw EInvalidGraphic("Bitmap image is not valid");
    const TPixelFormat format = FormatOfDib(dib.BitCount, dib.Compression, dib.Masks[1]);
    std::vector<RGBQUAD> colors;
    // Only paletted layouts carry a colour table; the rest start with none.
    if (dib.Paletted()) {
        const auto* table = reinterpret_cast<const RGBQUAD*>(bytes + dib.ColorTableOffset);
        colors.assign(table, table + dib.ColorCount);
    }
    auto image = MakeImage(dib.Width, dib.Height, format, colors);
    // When the layout allows it, rows are copied one by one into the new section; RowOffset gives
    // where each stored row starts.
    if (dib.CopiesRows) {
        for (int row = 0; row < dib.Height; ++row) std::memcpy(Row(*image, row), bytes + dib.RowOffset(row), dib.LineSize);
    } else {
        // Compressed or unusual layouts: the system decodes them.
        std::vector<BYTE> info(bytes, bytes + dib.InfoSize);
        HDC screen = GetDC(nullptr);
        SetDIBits(screen, image->handle.Get(), 0, static_cast<UINT>(dib.Height), bytes + dib.BitsOffset,
                  reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
    }
    // The new image replaces the old one only once it is filled, so a throw on the way leaves the
    // old picture.
    ReplaceImage(std::move(image));
    Changed();
}

void TBitmap::SaveToStream(TStream& stream)
{
    // An empty bitmap writes nothing at all, not even a file header.
    if (Empty()) return;
    // A DDB is written through a 24-bit copy of it.
    std::shared_ptr<TBitmapImage> written = image_;
    if (!image_->bits) {
        // The canvas must let go of the device bitmap before CopyPicture selects it.
        FreeContext();
        written = MakeImage(Width(), Height(), pf24bit, {});
        CopyPicture(*image_, *written);
    }
    GdiFlush();
    TDibHeader dib = DescribeDib(Width(), Height(), written->format, ColorsFor(written->format));
    // 16-bit pixels carry 12 bytes of masks, paletted ones four bytes per colour, 24 and 32-bit
    // ones no table.
    const size_t tableSize = dib.header.biCompression == BI_BITFIELDS ? sizeof Masks565 : dib.ColorCount() * sizeof(RGBQUAD);
    const size_t lineSize = static_cast<size_t>(LineSize(Width(), BitsPerPixel(written->format)));
    dib.header.biSizeImage = static_cast<DWORD>(lineSize * Height());
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // For 10 by 4 pixels at 24 bits: lines of 32 bytes, 128 bytes of pixels, pixels at 14 + 40 + 0
    // = 54, file size 182.
    file.bfOffBits = static_cast<DWORD>(sizeof file + sizeof dib.header + tableSize);
    file.bfSize = file.bfOffBits + dib.header.biSizeImage;
    stream.WriteBuffer(&file, sizeof file);
    stream.WriteBuffer(&dib.header, sizeof dib.header);
    stream.WriteBuffer(dib.colors.data(), static_cast<int32_t>(tableSize));
    // Rows go out bottom first, matching the positive height DescribeDib wrote.
    for (int row = Height() - 1; row >= 0; --row) stream.WriteBuffer(Row(*written, row), static_cast<int32_t>(lineSize));
}
