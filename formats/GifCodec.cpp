/*
 * Converts frames given as bitmaps into GIF data and writes them out, while keeping the image's
 * logical screen large enough to cover every frame. A TGIFImage owns its frames and shares its
 * TGIFData with any image assigned from it. Each TGIFFrame pairs an optional bitmap with a
 * TGIFItem of encoded data, which frames copied from one another share, and with its own extension
 * blocks. On saving, TGIFWriter first encodes each frame that has no encoded data and rebuilds its
 * graphic control block from the delay, transparent colour and disposal. It then writes the
 * header, the frames and the trailer into a byte buffer. Setters that use GIF89a features raise
 * the version to 2, and each frame placement is checked so that its right and bottom edges fit in
 * 16 bits.
 */
#include "GifCodec.h"

#include <algorithm>
#include <cstring>

#include "Canvas.h"
#include "ColorQuant.h"
#include "Exceptions.h"
#include "Picture.h"
#include "Streams.h"
#include "UxUtils.h"

TColorReduction DefaultColorReduction = crHistogram;
bool GIFLoadCorrupted = true;

namespace {

// The largest value SetRepeatCount stores; it fits in the 16-bit loop count written after the loop
// extension's header.
constexpr uint16_t MaxRepeatCount = 30000;
const char* const NoDataError = "No GIF Data to write";
const char* const ColorCountError = "Wrong number of colors; must be a power of 2";
const char* const FramePlaceError = "GIF frame size or position out of range 0 to 65535";

// The right and bottom of the screen that covers a frame. The file keeps
// them in 16 bits: a frame the screen cannot cover is refused, never
// written cut off or beyond the screen.
TPoint ScreenCover(TPoint origin, int width, int height)
{
    // The sums are taken in 64 bits so that a large width cannot wrap around. For example, origin
    // x 65000 with width 600 gives 65600, which is above 0xFFFF and is refused.
    const int64_t right = int64_t{origin.x} + width;
    const int64_t bottom = int64_t{origin.y} + height;
    if (origin.x < 0 || origin.y < 0 || right > 0xFFFF || bottom > 0xFFFF) throw EInvalidGraphicOperation(FramePlaceError);
    return {static_cast<int>(right), static_cast<int>(bottom)};
}

// The smallest n from 1 with 2^n at least Count.
uint8_t BitsFor(uint32_t count)
{
    // The search starts at 1, so counts of 0, 1 and 2 all give 1; 5 gives 3, because 2^2 = 4 < 5
    // <= 8, and 256 gives 8.
    uint8_t n = 1;
    while ((1u << n) < count) ++n;
    return n;
}

// log2 of a colour count of 2 to 256, else the colour-count error.
uint8_t PowerOfTwoBits(uint32_t count)
{
    // Only exact powers from 2 to 256 are accepted: 256 gives 8, while 1 and 100 both throw,
    // because the loop starts at n = 1.
    for (uint8_t n = 1; n <= 8; ++n)
        if ((1u << n) == count) return n;
    throw EInvalidGraphicOperation(ColorCountError);
}

TColor SwapRedBlue(TColor color)
{
    // Exchanges the low byte and the third byte and keeps the others, so 0x00112233 becomes
    // 0x00332211.
    const uint32_t c = static_cast<uint32_t>(color);
    return static_cast<TColor>((c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF));
}

class ByteSink {
public:
    // Holds a reference to the caller's vector; each write appends to its end, with no seeking.
    explicit ByteSink(std::vector<uint8_t>& out) : out_(out) {}
    void Byte(int b) { out_.push_back(static_cast<uint8_t>(b)); }
    // Writes little-endian, low byte first: 0x1234 is written as 0x34, 0x12.
    void Word(int w)
    {
        Byte(w & 0xFF);
        Byte(w >> 8 & 0xFF);
    }
    void Bytes(const void* data, size_t count)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + count);
    }
    void ColorMap(const TGIFColorMap& map)
    {
        // Only Count entries are written, 3 bytes each in red, green, blue order; a table the
        // writer pads has Count raised beforehand.
        for (uint32_t i = 0; i < map.Count; ++i) Bytes(map.Entries[i].data(), 3);
    }
    // One or more sub-blocks per string, so that no text is cut; empty strings
    // are left out.
    void SubBlocks(const std::vector<std::string>& strings)
    {
        // A 600-byte string becomes blocks of 255, 255 and 90 bytes. Each string starts its own
        // run of blocks, so two strings never share a block.
        for (const std::string& s : strings) {
            for (size_t at = 0; at < s.size(); at += 255) {
                const size_t n = std::min<size_t>(255, s.size() - at);
                Byte(static_cast<int>(n));
                Bytes(s.data() + at, n);
            }
        }
        // One zero byte ends the whole run of sub-blocks, including when every string is empty.
        Byte(0);
    }

private:
    std::vector<uint8_t>& out_;
};

// A BMP file image in memory, its headers checked against its size.
struct DibView {
    BITMAPINFOHEADER Info{};
    const RGBQUAD* Colors = nullptr;
    uint32_t ColorCount = 0;
    const uint8_t* Bits = nullptr;

    explicit DibView(const TMemoryStream& stream)
    {
        const auto* base = static_cast<const uint8_t*>(stream.Memory());
        // GetSize is not const, hence the cast; the stream is only read here.
        const int64_t size = const_cast<TMemoryStream&>(stream).GetSize();
        BITMAPFILEHEADER file{};
        // Both headers must be present before they are copied, or the memcpy calls would read past
        // the data.
        if (size < static_cast<int64_t>(sizeof(file) + sizeof(Info))) throw EInvalidGraphic("Bitmap image is not valid");
        std::memcpy(&file, base, sizeof(file));
        std::memcpy(&Info, base + sizeof(file), sizeof(Info));
        // Only palette images of 1, 4 or 8 bits can become GIF colour tables.
        if (Info.biBitCount != 1 && Info.biBitCount != 4 && Info.biBitCount != 8)
            throw EInvalidGraphicOperation("GIF image encoding error");
        const TGifBitmapInfo layout{Info.biWidth, std::abs(Info.biHeight), Info.biBitCount};
        const int64_t image = GifImageSize(layout);
        // The pixel rows must fit between bfOffBits and the end of the stream; a negative size
        // from GifImageSize is refused as well.
        if (image < 0 || file.bfOffBits + image > size) throw EInvalidGraphic("Bitmap image is not valid");
        const uint32_t full = 1u << Info.biBitCount;
        // A biClrUsed of 0, or one larger than the bit depth allows, means the full table. An
        // 8-bit image with biClrUsed 16 has 16 colours, and with 0 or 300 it has 256.
        ColorCount = Info.biClrUsed == 0 || Info.biClrUsed > full ? full : Info.biClrUsed;
        const int64_t colorsAt = static_cast<int64_t>(sizeof(file)) + Info.biSize;
        // The colour table begins right after the info header, whose length is given by biSize,
        // and must end at or before the pixel data.
        if (colorsAt + ColorCount * sizeof(RGBQUAD) > file.bfOffBits) throw EInvalidGraphic("Bitmap image is not valid");
        Colors = reinterpret_cast<const RGBQUAD*>(base + colorsAt);
        Bits = base + file.bfOffBits;
    }
};

}  // namespace

// Compares exact TColor values built with RGB, so a colour whose top byte is set never matches;
// the first of several equal entries wins.
int TGIFColorMap::IndexOf(TColor color) const
{
    for (uint32_t i = 0; i < Count; ++i)
        if (Color(static_cast<int>(i)) == color) return static_cast<int>(i);
    return -1;
}

TColor TGIFColorMap::Color(int index) const
{
    const auto& e = Entries[static_cast<size_t>(index)];
    return static_cast<TColor>(RGB(e[0], e[1], e[2]));
}

void TExtension::Assign(const TPersistent* source)
{
    if (const auto* other = dynamic_cast<const TExtension*>(source)) {
        ExtType = other->ExtType;
        Data = other->Data;
        ExtRec = other->ExtRec;
        return;
    }
    TPersistent::Assign(source);
}

uint8_t TExtension::Label() const
{
    // Indexed by ExtType, so the entries follow the enum's order.
    static constexpr uint8_t Labels[] = {0xF9, 0x01, 0xFF, 0xFE};
    return Labels[ExtType];
}

// ---- Frames -------------------------------------------------------------

TGIFFrame::TGIFFrame(TGIFImage* owner) : owner_(owner), item_(std::make_shared<TGIFItem>()) {}

TGIFFrame::~TGIFFrame() = default;

// Only the last branch leaves the screen untouched; the others end by recomputing the owner's
// screen. An empty graphic, or an image without frames, returns early and changes nothing.
void TGIFFrame::Assign(const TPersistent* source)
{
    if (source == this) return;
    if (!source) {
        // A null source clears the encoded data and the bitmap but keeps origin, delay, colours
        // and extensions.
        item_ = std::make_shared<TGIFItem>();
        bitmap_.reset();
    } else if (const auto* frame = dynamic_cast<const TGIFFrame*>(source)) {
        // The encoded data are shared, not copied; the bitmap gets a copy of its own.
        item_ = frame->item_;
        origin_ = frame->origin_;
        Interlaced = frame->Interlaced;
        bitmap_.reset();
        if (frame->bitmap_) {
            bitmap_ = std::make_unique<TBitmap>();
            bitmap_->Assign(frame->bitmap_.get());
        }
        transparentColor_ = frame->transparentColor_;
        delayTime_ = frame->delayTime_;
        disposal_ = frame->disposal_;
        Grayscale = frame->Grayscale;
        Corrupted = frame->Corrupted;
        // A frame from another image cannot rely on this image's global table, so it keeps a local
        // one.
        LocalColors = frame->owner_ == owner_ ? frame->LocalColors : true;
        extensions_.clear();
        // Only comment extensions are copied; the graphic control block is rebuilt from the copied
        // fields by UpdateExtensions when the image is written.
        for (const auto& extension : frame->extensions_) {
            if (extension->ExtType != etComment) continue;
            extensions_.push_back(std::make_unique<TExtension>());
            extensions_.back()->Assign(extension.get());
        }
    } else if (const auto* image = dynamic_cast<const TGIFImage*>(source)) {
        if (image->frames_.empty()) return;
        // With no current frame (index -1), the image's first frame is taken.
        Assign(image->frames_[static_cast<size_t>(std::max(image->frameIndex_, 0))].get());
        return;
    } else if (auto* graphic = dynamic_cast<TGraphic*>(const_cast<TPersistent*>(source))) {
        if (graphic->Empty()) return;
        AssignGraphic(*graphic);
    } else {
        TPersistent::Assign(source);
        return;
    }
    if (owner_) owner_->RecomputeScreen();
}

void TGIFFrame::AssignGraphic(TGraphic& graphic)
{
    item_ = std::make_shared<TGIFItem>();
    bitmap_ = std::make_unique<TBitmap>();
    if (auto* source = dynamic_cast<TBitmap*>(&graphic)) {
        bitmap_->Assign(source);
        // A transparent bitmap gives its own key colour; the return also skips the nearest-colour
        // lookup below.
        if (graphic.Transparent()) transparentColor_ = source->TransparentColor();
        return;
    }
    try {
        bitmap_->Assign(&graphic);
    } catch (const EConvertError&) {
        // A graphic the bitmap cannot take by Assign is drawn instead, onto a bitmap of its size
        // whose brush has been set to 0xFF00FF.
        bitmap_->Canvas().Brush().SetColor(0xFF00FF);
        bitmap_->SetSize(graphic.Width(), graphic.Height());
        bitmap_->Canvas().Draw(0, 0, graphic);
    }
    // The key is the brush colour mapped to the nearest colour that the bitmap's DC can show.
    if (graphic.Transparent())
        transparentColor_ =
            static_cast<TColor>(GetNearestColor(bitmap_->Canvas().Handle(), ColorToRGB(bitmap_->Canvas().Brush().GetColor())));
}

TBitmap* TGIFFrame::Bitmap()
{
    // A frame with encoded data but no pixels gets them only here, on first use.
    if (!bitmap_ || bitmap_->Empty()) Decode();
    return bitmap_.get();
}

int TGIFFrame::Width()
{
    TBitmap* bitmap = Bitmap();
    return bitmap ? bitmap->Width() : 0;
}

int TGIFFrame::Height()
{
    TBitmap* bitmap = Bitmap();
    return bitmap ? bitmap->Height() : 0;
}

void TGIFFrame::SetOrigin(TPoint origin)
{
    if (origin.x == origin_.x && origin.y == origin_.y) return;
    // An origin the screen cannot take is refused before it is kept.
    if (owner_) owner_->GrowScreen(origin, item_->Width, item_->Height);
    origin_ = origin;
    if (owner_) owner_->Changed();
}

void TGIFFrame::SetDelayTime(uint16_t milliseconds)
{
    if (milliseconds == delayTime_) return;
    delayTime_ = milliseconds;
    if (!owner_) return;
    // Any nonzero delay needs a graphic control block, which only GIF89a has, hence the version
    // upgrade; setting the delay back to 0 leaves the version as it is.
    if (milliseconds != 0) owner_->UpgradeVersion();
    owner_->Changed();
}

void TGIFFrame::SetTransparentColor(TColor color)
{
    if (color == transparentColor_) return;
    transparentColor_ = color;
    if (!owner_) return;
    if (color != clNone) owner_->UpgradeVersion();
    owner_->Changed();
}

void TGIFFrame::SetDisposal(uint8_t method)
{
    if (method == disposal_) return;
    disposal_ = method;
    if (!owner_) return;
    if (method != 0) owner_->UpgradeVersion();
    owner_->Changed();
}

void TGIFFrame::Encode()
{
    if (!bitmap_ || bitmap_->Empty()) throw EInvalidGraphicOperation(NoDataError);
    std::unique_ptr<TMemoryStream> stream;
    const TPixelFormat format = bitmap_->PixelFormat();
    // Palette bitmaps are saved as they are; any other format is reduced to 8 bits, in greys if
    // Grayscale is set.
    if (format == pf1bit || format == pf4bit || format == pf8bit) {
        stream = std::make_unique<TMemoryStream>();
        bitmap_->SaveToStream(*stream);
    } else {
        const TColorReduction method = Grayscale ? crGrayscale : DefaultColorReduction;
        TColor transparent = static_cast<TColor>(ColorToRGB(transparentColor_));
        stream = BitmapToDIBStream(*bitmap_, pf8bit, method, transparent);
        // The reduction speaks of pixel values (red in the third byte).
        if (transparentColor_ != clNone) transparentColor_ = SwapRedBlue(transparent);
        if (method == crGrayscale) Grayscale = true;
    }
    // Throws if the stream is not a valid 1-, 4- or 8-bit BMP image.
    const DibView dib(*stream);
    // The encoder is called below with interlacing off, so the flag has to agree with it.
    Interlaced = false;
    auto item = std::make_shared<TGIFItem>();
    // The table is sized by the bit depth, while only ColorCount entries are filled; the rest stay
    // zero. For example, 4 bits with biClrUsed 10 gives Count 16 with 6 black entries.
    item->ColorMap.Count = 1u << dib.Info.biBitCount;
    for (uint32_t i = 0; i < dib.ColorCount; ++i)
        item->ColorMap.Entries[i] = {dib.Colors[i].rgbRed, dib.Colors[i].rgbGreen, dib.Colors[i].rgbBlue};
    item_ = std::make_shared<TGIFItem>();
    const TGifBitmapInfo layout{dib.Info.biWidth, std::abs(dib.Info.biHeight), dib.Info.biBitCount};
    EncodeGIFImage(item->ImageData, layout, false, owner_ ? owner_->OnProgress : TGifProgress{}, dib.Bits);
    // For a power-of-two Count this equals the bit depth: 16 colours give 4.
    item->BitsPerPixel = BitsFor(item->ColorMap.Count);
    item->Width = bitmap_->Width();
    item->Height = bitmap_->Height();
    // The new item replaces the old one only here, so frames that shared the old item keep their
    // data.
    item_ = item;
    LocalColors = true;
    if (!owner_) return;
    TGIFData& data = *owner_->data_;
    // The first frame encoded into an image without a global table supplies that table.
    if (data.ColorMap.Count == 0) {
        data.ColorMap = item->ColorMap;
        data.BitsPerPixel = item->BitsPerPixel;
    }
    // Throws if the frame's new size moves its edge past 65535; the frame is already encoded by
    // then.
    owner_->GrowScreen(origin_, item->Width, item->Height);
}

void TGIFFrame::UpdateExtensions()
{
    auto control = std::find_if(extensions_.begin(), extensions_.end(),
                                [](const auto& e) { return e->ExtType == etGraphicControl; });
    // A control block is made only when some field needs one; a frame with no delay, no key and no
    // disposal gets none.
    if (control == extensions_.end() && (delayTime_ != 0 || transparentColor_ != clNone || disposal_ != 0)) {
        extensions_.push_back(std::make_unique<TExtension>(etGraphicControl));
        // The first byte is the block size of the fixed part.
        extensions_.back()->ExtRec[0] = 4;
        control = extensions_.end() - 1;
    }
    if (control != extensions_.end()) {
        auto& rec = (*control)->ExtRec;
        // Milliseconds become hundredths of a second and the remainder is dropped: 255 ms is
        // stored as 25.
        const uint16_t delay = static_cast<uint16_t>(delayTime_ / 10);
        rec[2] = static_cast<uint8_t>(delay & 0xFF);
        rec[3] = static_cast<uint8_t>(delay >> 8);
        // A key colour missing from the frame's table clears the transparency flag (bit 0) rather
        // than failing.
        const int index = transparentColor_ == clNone ? -1 : item_->ColorMap.IndexOf(transparentColor_);
        if (index < 0) {
            rec[1] &= 0xFE;
        } else {
            rec[1] |= 1;
            rec[4] = static_cast<uint8_t>(index);
        }
        // Disposal goes into bits 2 to 4 of the packed byte: disposal 2 sets 0x08, and bits other
        // than 2 to 4 are kept.
        rec[1] = static_cast<uint8_t>((rec[1] & ~0x1C) | (disposal_ & 7) << 2);
    }
    // Empty comments are dropped so that no empty comment block is written.
    std::erase_if(extensions_, [](const auto& e) { return e->ExtType == etComment && e->Data.empty(); });
    // Any remaining extension needs GIF89a.
    if (!extensions_.empty() && owner_) owner_->UpgradeVersion();
}

// ---- Writing -----------------------------------------------------------------

class TGIFWriter {
public:
    TGIFWriter(TGIFImage& image, std::vector<uint8_t>& out) : image_(image), out_(out) {}

    // Encodes what is not encoded yet and brings the extensions up to date.
    void Prepare(bool staged)
    {
        // An image without frames cannot be written; nothing has been put into the buffer at that
        // point.
        if (image_.frames_.empty()) throw EInvalidGraphicOperation(NoDataError);
        for (auto& frame : image_.frames_) {
            if (frame->item_->ImageData.empty()) {
                try {
                    frame->Encode();
                } catch (const EAbort&) {
                    frame->item_ = std::make_shared<TGIFItem>();
                    throw;
                }
                // In staged writing, a bitmap without a palette is dropped and decoded again, so
                // that the frame shows its reduced colours. A cancel during that decode is
                // ignored.
                if (staged && frame->bitmap_ && !frame->bitmap_->Palette()) {
                    frame->bitmap_.reset();
                    try {
                        frame->Decode();
                    } catch (const EAbort&) {
                    }
                }
            }
            frame->UpdateExtensions();
            // Throws for a frame whose edge lies past 65535 before anything is written.
            image_.GrowScreen(frame->origin_, frame->item_->Width, frame->item_->Height);
        }
        if (!image_.data_->Comment.empty()) image_.UpgradeVersion();
    }

    void Header(bool withLoop)
    {
        out_.Bytes(image_.version_ == 1 ? "GIF87a" : "GIF89a", 6);
        // The screen is rebuilt from the frames, which can also make it smaller.
        image_.RecomputeScreen();
        const TGIFData& data = *image_.data_;
        int packed = 0;
        if (data.ColorMap.Count > 0)
            packed = 0x80 + (PowerOfTwoBits(data.ColorMap.Count) - 1) * 16 + (std::max<int>(data.BitsPerPixel, 1) - 1);
        out_.Word(image_.screenWidth_);
        out_.Word(image_.screenHeight_);
        out_.Byte(packed);
        const int background = image_.backgroundColor_ == clNone ? -1 : data.ColorMap.IndexOf(image_.backgroundColor_);
        // A background colour that is missing or absent from the table is written as index 0.
        out_.Byte(std::max(background, 0));
        out_.Byte(data.AspectRatio);
        out_.ColorMap(data.ColorMap);
        if (!withLoop || !image_.looping_) return;
        // Application extension header and the sub-block start for the loop count; 16 bytes in
        // all.
        out_.Bytes("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        out_.Word(image_.repeatCount_);
        out_.Byte(0);
    }

    void Frames()
    {
        for (auto& frame : image_.frames_) {
            for (const auto& extension : frame->extensions_) Extension(*extension);
            TGIFItem& item = *frame->item_;
            out_.Byte(',');
            out_.Word(frame->origin_.x);
            out_.Word(frame->origin_.y);
            out_.Word(item.Width);
            out_.Word(item.Height);
            int packed = 0;
            if (frame->LocalColors) {
                // BitsPerPixel is recomputed from the table size at each write: 5 colours give 3
                // bits and a packed byte of 0x82.
                item.BitsPerPixel = BitsFor(item.ColorMap.Count);
                packed = 0x80 + item.BitsPerPixel - 1;
            }
            if (frame->Interlaced) packed += 0x40;
            out_.Byte(packed);
            if (frame->LocalColors) {
                TGIFColorMap padded = item.ColorMap;
                // The local table is padded to 2^bits entries, as the packed byte states; 5
                // colours become 8, and the added 3 are black.
                padded.Count = 1u << item.BitsPerPixel;
                out_.ColorMap(padded);
            }
            out_.Bytes(item.ImageData.data(), item.ImageData.size());
        }
    }

    void Trailer()
    {
        // The image-wide comment goes last, after every frame.
        if (!image_.data_->Comment.empty()) {
            out_.Byte(0x21);
            out_.Byte(0xFE);
            out_.SubBlocks(image_.data_->Comment);
        }
        // ';' (0x3B) ends the file.
        out_.Byte(';');
    }

private:
    void Extension(const TExtension& extension)
    {
        out_.Byte(0x21);
        out_.Byte(extension.Label());
        switch (extension.ExtType) {
        // The 6 bytes are the block size, the packed byte, the delay, the index and the
        // terminator, so no sub-blocks follow.
        case etGraphicControl: out_.Bytes(extension.ExtRec.data(), 6); return;
        case etPlainText: out_.Bytes(extension.ExtRec.data(), 13); break;
        case etApplication: out_.Bytes(extension.ExtRec.data(), 12); break;
        case etComment: break;
        }
        out_.SubBlocks(extension.Data);
    }

    TGIFImage& image_;
    ByteSink out_;
};

// ---- Images ------------------------------------------------------------------

TGIFImage::TGIFImage()
{
    // The constructor calls Reset to set every field to its empty value.
    Reset();
    SetTransparent(true);
}

TGIFImage::~TGIFImage() = default;

void TGIFImage::Reset()
{
    data_ = std::make_shared<TGIFData>();
    frames_.clear();
    corrupted_ = false;
    frameIndex_ = -1;
    backgroundColor_ = clNone;
    repeatCount_ = 1;
    looping_ = false;
    version_ = 2;
    screenWidth_ = screenHeight_ = 0;
}

void TGIFImage::Clear()
{
    Assign(nullptr);
}

void TGIFImage::Assign(const TPersistent* source)
{
    if (source == this) return;
    if (!source) {
        Reset();
    } else if (const auto* image = dynamic_cast<const TGIFImage*>(source)) {
        frames_.clear();
        // The image-wide data are shared, so Equals holds afterwards.
        data_ = image->data_;
        version_ = image->version_;
        backgroundColor_ = image->backgroundColor_;
        repeatCount_ = image->repeatCount_;
        looping_ = image->looping_;
        corrupted_ = image->corrupted_;
        screenWidth_ = image->screenWidth_;
        screenHeight_ = image->screenHeight_;
        for (const auto& frame : image->frames_) {
            frames_.push_back(std::make_unique<TGIFFrame>(this));
            frames_.back()->Assign(frame.get());
            // Assign makes a frame from another owner keep a local table; the source's own flag is
            // restored here because the global table is shared too.
            frames_.back()->LocalColors = frame->LocalColors;
        }
        frameIndex_ = image->frameIndex_;
    } else if (const auto* frame = dynamic_cast<const TGIFFrame*>(source)) {
        // The frame may be one of this image's own, which the reset frees:
        // it is copied first, with the image-wide data it speaks of.
        auto copy = std::make_unique<TGIFFrame>(this);
        copy->Assign(frame);
        const std::shared_ptr<TGIFData> from = frame->owner_ ? frame->owner_->data_ : nullptr;
        // Reset frees every frame, which the source frame may be one of; the copy made above and
        // the shared pointer to its data are kept.
        Reset();
        if (from) {
            // The source's screen settings and global table are copied, but not its comments.
            data_->AspectRatio = from->AspectRatio;
            data_->BitsPerPixel = from->BitsPerPixel;
            data_->ColorResBits = from->ColorResBits;
            data_->ColorMap = from->ColorMap;
        }
        frames_.push_back(std::move(copy));
        frameIndex_ = 0;
        // The screen is recomputed from the single frame kept after the reset.
        RecomputeScreen();
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(const_cast<TPersistent*>(source))) {
        Reset();
        AddFrame(bitmap);
    } else {
        TGraphic::Assign(source);
        return;
    }
    // Changed is reached only when this image took the source; the base-class branch returns
    // before it.
    Changed();
}

void TGIFImage::AssignTo(TPersistent* dest) const
{
    auto* frame = CurrentFrame();
    // With no current frame the first frame is used.
    if (!frame && !frames_.empty()) frame = frames_.front().get();
    if (Empty() || !frame) return;
    TBitmap* bitmap = frame->Bitmap();
    if (!bitmap) return;
    dest->Assign(bitmap);
    auto* target = dynamic_cast<TBitmap*>(dest);
    if (!target || frame->transparentColor_ == clNone) return;
    // The key is mapped to the nearest colour that the target's DC can show.
    target->SetTransparentColor(
        static_cast<TColor>(GetNearestColor(target->Canvas().Handle(), ColorToRGB(frame->transparentColor_))));
    target->SetTransparent(true);
}

TGIFFrame* TGIFImage::CurrentFrame() const
{
    if (frameIndex_ < 0 || frameIndex_ >= FrameCount()) return nullptr;
    return frames_[static_cast<size_t>(frameIndex_)].get();
}

bool TGIFImage::Empty() const
{
    if (frames_.empty()) return true;
    const TGIFFrame* frame = CurrentFrame();
    // With frames but no current frame (index -1) the image does not count as empty, yet Width and
    // Height give 0.
    if (!frame) return false;
    return (!frame->bitmap_ || frame->bitmap_->Empty()) && frame->item_->ImageData.empty();
}

int TGIFImage::Width() const
{
    TGIFFrame* frame = CurrentFrame();
    return frame && !Empty() ? frame->Width() : 0;
}

int TGIFImage::Height() const
{
    TGIFFrame* frame = CurrentFrame();
    return frame && !Empty() ? frame->Height() : 0;
}

void TGIFImage::SetWidth(int)
{
    throw EInvalidGraphicOperation("Cannot change the Size of a GIF image");
}

void TGIFImage::SetHeight(int)
{
    throw EInvalidGraphicOperation("Cannot change the Size of a GIF image");
}

bool TGIFImage::IsTransparent() const
{
    return Transparent() &&
           std::any_of(frames_.begin(), frames_.end(), [](const auto& f) { return f->transparentColor_ != clNone; });
}

HPALETTE TGIFImage::Palette()
{
    TGIFFrame* frame = CurrentFrame();
    TBitmap* bitmap = frame ? frame->Bitmap() : nullptr;
    return bitmap ? bitmap->Palette() : nullptr;
}

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect)
{
    TGIFFrame* frame = CurrentFrame();
    TBitmap* bitmap = frame ? frame->Bitmap() : nullptr;
    if (!bitmap) return;
    // Frames are keyed by their colour only while the graphic is transparent.
    const TColor key = Transparent() ? frame->transparentColor_ : clNone;
    StretchBitmapKeyed(canvas, rect.left, rect.top, RectWidth(rect), RectHeight(rect), *bitmap, 0, 0, 0, 0, key);
}

int TGIFImage::AddFrame(TGraphic* graphic)
{
    const int index = static_cast<int>(frames_.size());
    const int current = frameIndex_;
    frames_.push_back(std::make_unique<TGIFFrame>(this));
    frameIndex_ = index;
    try {
        // The new frame must be current before Assign, so that an assigned image's data reach it.
        frames_.back()->Assign(graphic);
    } catch (...) {
        // A graphic the image cannot take leaves no frame behind.
        frames_.pop_back();
        frameIndex_ = current;
        throw;
    }
    // More than one frame needs GIF89a.
    if (version_ == 0) version_ = 1;
    if (frames_.size() > 1) version_ = 2;
    return index;
}

TGIFFrame& TGIFImage::GetFrame(int index)
{
    // ListIndexError is called for an index outside 0 to FrameCount() - 1.
    if (index < 0 || index >= FrameCount()) ListIndexError(index);
    return *frames_[static_cast<size_t>(index)];
}

void TGIFImage::SetFrameIndex(int index)
{
    // -1 is allowed and means no current frame.
    if (index < -1 || index >= FrameCount()) ListIndexError(index);
    if (index == frameIndex_) return;
    frameIndex_ = index;
    Changed();
}

void TGIFImage::SetBackgroundColor(TColor color)
{
    if (color == backgroundColor_) return;
    backgroundColor_ = color;
    Changed();
}

void TGIFImage::SetLooping(bool looping)
{
    if (looping == looping_) return;
    looping_ = looping;
    Changed();
}

void TGIFImage::SetRepeatCount(int count)
{
    // Negative counts are stored as 0 and counts above 30000 as 30000.
    const auto stored = static_cast<uint16_t>(std::clamp(count, 0, static_cast<int>(MaxRepeatCount)));
    if (stored == repeatCount_) return;
    repeatCount_ = stored;
    Changed();
}

void TGIFImage::GrowScreen(TPoint origin, int width, int height)
{
    const TPoint cover = ScreenCover(origin, width, height);
    // The screen only grows here; RecomputeScreen can make it smaller.
    screenWidth_ = std::max<uint16_t>(screenWidth_, static_cast<uint16_t>(cover.x));
    screenHeight_ = std::max<uint16_t>(screenHeight_, static_cast<uint16_t>(cover.y));
}

void TGIFImage::RecomputeScreen()
{
    // Computed aside: a frame that cannot be covered leaves the screen as it was.
    TPoint screen{0, 0};
    for (const auto& frame : frames_) {
        // A frame known only by its encoded data has the item's size.
        const bool painted = frame->bitmap_ && !frame->bitmap_->Empty();
        // A frame with pixels counts by its bitmap's size, which can differ from the size stored
        // when it was encoded.
        const TPoint cover = ScreenCover(frame->origin_, painted ? frame->bitmap_->Width() : frame->item_->Width,
                                         painted ? frame->bitmap_->Height() : frame->item_->Height);
        screen = {std::max(screen.x, cover.x), std::max(screen.y, cover.y)};
    }
    screenWidth_ = static_cast<uint16_t>(screen.x);
    screenHeight_ = static_cast<uint16_t>(screen.y);
}

void TGIFImage::SaveToStream(TStream& stream)
{
    // The whole file is built in memory first, so a failure or cancel leaves the stream unwritten.
    std::vector<uint8_t> bytes;
    TGIFWriter writer(*this, bytes);
    writer.Prepare(false);
    // The loop extension is written only for images with more than one frame.
    writer.Header(frames_.size() > 1);
    writer.Frames();
    writer.Trailer();
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TGIFImage::SaveToFileStreamStage(TStream& stream, int stage)
{
    std::vector<uint8_t> bytes;
    TGIFWriter writer(*this, bytes);
    // Each stage prepares again, which encodes frames added since the last stage; an unknown stage
    // returns after preparing and writes nothing.
    writer.Prepare(true);
    switch (stage) {
    case 0: writer.Header(true); break;
    case 1: writer.Frames(); break;
    case 2: writer.Trailer(); break;
    default: return;
    }
    // Each stage is appended at the stream's end, whatever the stream's position was.
    stream.Seek(0, soFromEnd);
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}
