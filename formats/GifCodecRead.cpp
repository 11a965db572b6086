// The reading side of GIF images: files, the length-prefixed form, the
// clipboard, and frames decoded into bitmaps.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Clipbrd.h"
#include "Exceptions.h"
#include "GifCodec.h"
#include "Picture.h"
#include "Streams.h"

namespace {

// The largest loop count kept from a NETSCAPE2.0 or ANIMEXTS1.0 application block; a stored count
// above it is clamped, so 65535 becomes 30000.
constexpr uint16_t MaxRepeatCount = 30000;
// The most pixels a frame read from a file may have: 32 megapixels (8192 x
// 4096, say), 128 MB once it is a 32-bit bitmap. Far beyond any movie
// frame; a file whose frame claims more is refused rather than trusted.
// Frames the program encodes itself are as large as their bitmaps.
constexpr int64_t MaxFramePixels = int64_t{1} << 25;
// Message thrown when a frame's width times height passes MaxFramePixels.
const char* const FrameTooLargeError = "GIF frame too large";

// Marked noreturn so callers that return a value, such as Byte, need no return statement after
// calling it.
[[noreturn]] void ReadError()
{
    throw EReadError("Stream read error");
}

// The bytes of a GIF file; fixed-size reads past the end are read errors.
class ByteCursor {
public:
    // Keeps only a reference, so the vector must outlive the cursor; reading starts at position 0.
    explicit ByteCursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    size_t Left() const { return bytes_.size() - pos_; }
    uint8_t Byte()
    {
        if (AtEnd()) ReadError();
        return bytes_[pos_++];
    }
    // Little-endian: bytes 0x34 then 0x12 give 0x1234. The low byte is read into its own variable
    // first because the operands of | have no fixed order of evaluation, so one expression could
    // read the bytes in either order.
    uint16_t Word()
    {
        const uint8_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }
    // All or nothing: when fewer than Count bytes are left, nothing is copied and the position
    // stays where it was.
    void Read(void* into, size_t count)
    {
        if (Left() < count) ReadError();
        std::memcpy(into, bytes_.data() + pos_, count);
        pos_ += count;
    }
    // The next byte, or Otherwise at the end.
    uint8_t ByteOr(uint8_t otherwise) { return AtEnd() ? otherwise : bytes_[pos_++]; }
    // Data sub-blocks, one string each, up to a zero-length block or the end.
    std::vector<std::string> SubBlocks()
    {
        std::vector<std::string> strings;
        for (uint8_t length = ByteOr(0); length != 0; length = ByteOr(0)) {
            // A block whose length byte claims more than is left keeps only the bytes that remain;
            // the next ByteOr then meets the end and gives 0, ending the loop.
            const size_t n = std::min<size_t>(length, Left());
            strings.emplace_back(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
            pos_ += n;
        }
        return strings;
    }
    // Copies the code-size byte and the sub-blocks through the zero-length
    // block into Out; False when the data end first.
    bool CopyImageData(std::vector<uint8_t>& out)
    {
        // Start marks the code-size byte, so Out holds the image data just as stored, which is
        // what DecodeGIFImage expects: it reads that byte first.
        const size_t start = pos_;
        if (AtEnd()) return false;
        ++pos_;
        while (!AtEnd()) {
            const uint8_t length = bytes_[pos_];
            if (length == 0) {
                ++pos_;
                out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(start), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_));
                return true;
            }
            // A sub-block that runs past the end is left out: Out stops after the last whole
            // block, and the cursor moves to the end so nothing after it is read.
            if (Left() < size_t{length} + 1) break;
            pos_ += size_t{length} + 1;
        }
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(start), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = bytes_.size();
        return false;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

// Compares N bytes without regard to case, so a signature of gif89A passes; neither string may be
// shorter than N.
bool SameText(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Reads Count entries of three bytes each in red, green, blue order, which Decode later reverses
// for the DIB palette; Count is 1 << bits, 2 to 256 here.
void ReadColorMap(ByteCursor& in, TGIFColorMap& map, uint32_t count)
{
    map.Count = count;
    for (uint32_t i = 0; i < count; ++i) in.Read(map.Entries[i].data(), 3);
}

// Shared by every image: StartUpGifCodec sets both once, and until then clipboardFormat is 0,
// which turns off the GIF clipboard paths below.
bool startedUp = false;
UINT clipboardFormat = 0;

}  // namespace

// Parses a whole GIF held in memory into the image's fields and frames in one pass. Kept holds the
// extensions read since the last image descriptor: Image hands them to the frame that follows, a
// plain text block drops them, and comments left over when no image follows may be joined into the
// image's Comment.
class TGIFReader {
public:
    TGIFReader(TGIFImage& image, const std::vector<uint8_t>& bytes) : image_(image), in_(bytes) {}

    void Read()
    {
        char signature[6];
        in_.Read(signature, sizeof(signature));
        // Six signature bytes: GIF and a version; only 87a and 89a are known, mapped to versions 1
        // and 2.
        if (!SameText(signature, "GIF", 3)) throw EInvalidGraphicOperation("Unknown GIF version");
        if (SameText(signature + 3, "87a", 3)) image_.version_ = 1;
        else if (SameText(signature + 3, "89a", 3)) image_.version_ = 2;
        else throw EInvalidGraphicOperation("Unknown GIF version");

        TGIFData& data = *image_.data_;
        image_.screenWidth_ = in_.Word();
        image_.screenHeight_ = in_.Word();
        // In the screen's packed byte, bit 7 flags a global table, bits 4 to 6 hold color
        // resolution minus one and bits 0 to 2 table bits minus one. For 0x91 that means a table
        // of 1 << 2 = 4 colors and a resolution of 2 bits.
        const uint8_t packed = in_.Byte();
        const uint8_t background = in_.Byte();
        data.AspectRatio = in_.Byte();
        data.BitsPerPixel = static_cast<uint8_t>((packed & 7) + 1);
        data.ColorResBits = static_cast<uint8_t>((packed >> 4 & 7) + 1);
        if (packed & 0x80) {
            ReadColorMap(in_, data.ColorMap, 1u << data.BitsPerPixel);
            // The background is set only when its index lies inside the table; otherwise
            // backgroundColor_ keeps what it had.
            if (background < data.ColorMap.Count) image_.backgroundColor_ = data.ColorMap.Color(background);
        }

        uint8_t separator = 0;
        // Zero bytes before the first block are skipped; data holding nothing more leave separator
        // at 0, and no frame is read.
        while (!in_.AtEnd() && (separator = in_.Byte()) == 0) {
        }
        // Separators: '!' starts an extension, ',' an image, ';' the trailer.
        while (separator != 0 && separator != ';' && !in_.AtEnd()) {
            while (separator == '!') {
                Extension();
                // An extension that is the last thing in the data is treated as if a trailer
                // followed it.
                separator = in_.ByteOr(';');
            }
            if (separator == ',') {
                Image();
                separator = in_.ByteOr(0);
                // Any byte after an image other than a separator ends the parse quietly instead of
                // failing.
                if (separator != '!' && separator != ',' && separator != ';') separator = 0;
            } else {
                // Reached when no image follows. Once Comment has text or nothing is pending, the
                // separator must be 0 or ';', which ends the loop; any other byte is a read error.
                if (!data.Comment.empty() || kept_.empty()) {
                    if (separator != 0 && separator != ';') ReadError();
                    continue;
                }
                // Otherwise the pending comment extensions are joined into Comment with a blank
                // line between each. The rest of Kept is dropped, and the loop comes round with
                // the same separator, which is then checked as above.
                for (size_t i = 0; i < kept_.size(); ++i) {
                    if (kept_[i]->ExtType != etComment) continue;
                    if (!data.Comment.empty()) data.Comment.push_back("\r\n\r\n");
                    data.Comment.insert(data.Comment.end(), kept_[i]->Data.begin(), kept_[i]->Data.end());
                }
                kept_.clear();
            }
        }
    }

private:
    void Extension()
    {
        const uint8_t label = in_.Byte();
        auto extension = std::make_unique<TExtension>();
        switch (label) {
        // Graphic control: six bytes read at once, namely block size, packed flags, delay low and
        // high, transparent index and terminator; Image reads them from ExtRec[1] on.
        case 0xF9:
            extension->ExtType = etGraphicControl;
            in_.Read(extension->ExtRec.data(), 6);
            kept_.push_back(std::move(extension));
            return;
        case 0xFE:
            extension->ExtType = etComment;
            extension->Data = in_.SubBlocks();
            kept_.push_back(std::move(extension));
            return;
        // Plain text: read and thrown away together with every extension still pending, so a
        // graphic control placed before the text never reaches the next frame.
        case 0x01:
            FixedPart(*extension);
            in_.SubBlocks();
            kept_.clear();
            return;
        case 0xFF: {
            const uint8_t size = FixedPart(*extension);
            const auto blocks = in_.SubBlocks();
            // Only an 11-byte block carries an identifier and code.
            const char* id = reinterpret_cast<const char*>(extension->ExtRec.data() + 1);
            // The loop sub-block is id 1 then a little-endian count: bytes 1, 0x10, 0x27 give
            // 10000 repeats.
            const bool loop = size == 11 && (std::memcmp(id, "NETSCAPE2.0", 11) == 0 || std::memcmp(id, "ANIMEXTS1.0", 11) == 0);
            if (loop && !blocks.empty() && blocks[0].size() >= 3 && blocks[0][0] == 1) {
                const auto& b = blocks[0];
                image_.looping_ = true;
                const int count = static_cast<uint8_t>(b[1]) + 256 * static_cast<uint8_t>(b[2]);
                image_.repeatCount_ = static_cast<uint16_t>(std::min<int>(count, MaxRepeatCount));
            }
            return;
        }
        // Any other label stops the read and puts the label in hex in the message: 0xAB reads as
        // ab.
        default: {
            char text[64];
            std::snprintf(text, sizeof(text), "Unrecognized extension block: %.2x", label);
            throw EInvalidGraphicOperation(text);
        }
        }
    }
    // The block-size byte and that many bytes, kept as far as ExtRec holds them.
    uint8_t FixedPart(TExtension& extension)
    {
        // Every byte the size calls for is consumed, even those beyond ExtRec's room, so the
        // cursor ends at the sub-blocks.
        const uint8_t size = in_.Byte();
        extension.ExtRec[0] = size;
        for (size_t i = 1; i <= size; ++i) {
            const uint8_t b = in_.Byte();
            if (i < extension.ExtRec.size()) extension.ExtRec[i] = b;
        }
        return size;
    }

    void Image()
    {
        auto frame = std::make_unique<TGIFFrame>(&image_);
        const TGIFData& data = *image_.data_;
        TGIFItem& item = *frame->item_;
        // With a global table, the frame's bit depth starts from its size: 16 colors give 4 bits.
        // A count that is no power of two from 2 to 256 is refused.
        if (data.ColorMap.Count > 0) {
            item.BitsPerPixel = 0;
            for (uint8_t n = 1; n <= 8; ++n)
                if ((1u << n) == data.ColorMap.Count) item.BitsPerPixel = n;
            if (item.BitsPerPixel == 0) throw EInvalidGraphicOperation("Wrong number of colors; must be a power of 2");
        }
        // Pending extensions now belong to this frame; Kept is cleared because a moved-from vector
        // is valid but its contents are unspecified.
        frame->extensions_ = std::move(kept_);
        kept_.clear();

        const uint16_t left = in_.Word(), top = in_.Word();
        uint16_t width = in_.Word(), height = in_.Word();
        // The descriptor's packed byte: bit 7 flags a local table, bit 6 interlace, bits 0 to 2
        // the table's bits minus one. A local table overrides the global depth and colors.
        const uint8_t packed = in_.Byte();
        frame->Interlaced = (packed & 0x40) != 0;
        if (packed & 0x80) {
            item.BitsPerPixel = static_cast<uint8_t>((packed & 7) + 1);
            ReadColorMap(in_, item.ColorMap, 1u << item.BitsPerPixel);
            frame->LocalColors = true;
        } else {
            item.ColorMap = data.ColorMap;
        }
        // Image data that end before their zero-length block mark the frame corrupted; such a
        // frame is kept only when GIFLoadCorrupted is set.
        if (!in_.CopyImageData(item.ImageData)) frame->Corrupted = true;
        if (frame->Corrupted && !GIFLoadCorrupted) ReadError();
        // A width or height of 0 stands for the screen's.
        if (width == 0) width = image_.screenWidth_;
        if (height == 0) height = image_.screenHeight_;
        // A frame's size is only what its descriptor claims: a few bytes may
        // ask for gigabytes once it is decoded. Frames beyond the limit are
        // refused before any memory is taken for them.
        if (int64_t{width} * height > MaxFramePixels) throw EInvalidGraphicOperation(FrameTooLargeError);
        frame->origin_ = {left, top};
        item.Width = width;
        item.Height = height;
        item.PackedFields = packed;

        // Delay, transparency and disposal come from the frame's graphic control extensions. With
        // more than one, the longest delay wins, and the last sets the disposal and the
        // transparent color.
        frame->delayTime_ = 0;
        for (const auto& extension : frame->extensions_) {
            if (extension->ExtType != etGraphicControl) continue;
            const auto& rec = extension->ExtRec;
            if (rec[1] & 1) {
                if (rec[4] < item.ColorMap.Count) frame->transparentColor_ = item.ColorMap.Color(rec[4]);
            } else {
                frame->transparentColor_ = clNone;
            }
            // Delays are stored in hundredths of a second and kept in milliseconds, capped at
            // 65535: 5 becomes 50, and 7000, which would be 70000, becomes 65535.
            frame->delayTime_ = static_cast<uint16_t>(std::max(frame->delayTime_, static_cast<uint16_t>(std::min(0xFFFF, (rec[2] | rec[3] << 8) * 10))));
            // The disposal method sits in bits 2 to 4 of the packed byte.
            frame->disposal_ = static_cast<uint8_t>(rec[1] >> 2 & 7);
        }
        if (frame->Corrupted) image_.corrupted_ = true;
        image_.frames_.push_back(std::move(frame));
    }

    TGIFImage& image_;
    ByteCursor in_;
    std::vector<std::unique_ptr<TExtension>> kept_;
};

void TGIFFrame::Decode()
{
    // Any call that returns leaves a bitmap in place; a frame with no image data leaves it as it
    // was.
    if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
    const TGIFItem& item = *item_;
    if (item.ImageData.empty()) return;
    int bitCount = 0;
    // DIBs hold 1, 4 or 8 bits per pixel, so GIF depths round up: a 3-bit frame becomes a 4-bit
    // DIB whose pixels use only values 0 to 7.
    if (item.BitsPerPixel == 1) bitCount = 1;
    else if (item.BitsPerPixel >= 2 && item.BitsPerPixel <= 4) bitCount = 4;
    else if (item.BitsPerPixel >= 5 && item.BitsPerPixel <= 8) bitCount = 8;
    else throw EInvalidGraphicOperation("Wrong number of colors; must be a power of 2");

    const TGifBitmapInfo layout{item.Width, item.Height, bitCount};
    const int64_t imageSize = GifImageSize(layout);
    // The palette has four bytes for each index the depth allows, so 8 bits take 1024 bytes. The
    // pixels start after the 14-byte file header, the 40-byte info header and the palette.
    const int64_t colorsSize = int64_t{4} << bitCount;
    const int64_t offset = static_cast<int64_t>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) + colorsSize;
    // A frame of no pixels (its size 0 and the screen's too) makes no bitmap.
    if (imageSize < 0) throw EInvalidGraphic("Bitmap image is not valid");

    // The whole BMP file is built zero-filled in memory so the decoder can write straight into its
    // pixel area; it is loaded through a stream afterwards.
    std::vector<uint8_t> file(static_cast<size_t>(offset + imageSize));
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfSize = static_cast<DWORD>(file.size());
    header.bfOffBits = static_cast<DWORD>(offset);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = item.Width;
    // A positive height makes the DIB bottom-up, the layout PixelPlace writes in.
    info.biHeight = item.Height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bitCount);
    info.biSizeImage = static_cast<DWORD>(imageSize);
    std::memcpy(file.data(), &header, sizeof(header));
    std::memcpy(file.data() + sizeof(header), &info, sizeof(info));
    uint8_t* colors = file.data() + sizeof(header) + sizeof(info);
    // Entries the color map lacks stay mid-gray (128, 128, 128). The map's RGB triples are stored
    // reversed, because DIB palette entries run blue, green, red.
    std::memset(colors, 128, static_cast<size_t>(colorsSize));
    for (uint32_t i = 0; i < std::min<uint32_t>(item.ColorMap.Count, 1u << bitCount); ++i) {
        colors[4 * i] = item.ColorMap.Entries[i][2];
        colors[4 * i + 1] = item.ColorMap.Entries[i][1];
        colors[4 * i + 2] = item.ColorMap.Entries[i][0];
        colors[4 * i + 3] = 0;
    }
    bool corrupted = false;
    // Decoder format errors are rethrown as EInvalidGraphicOperation. With GIFLoadCorrupted set,
    // damage only sets Corrupted instead, and Corrupted stays set once any decode has found
    // damage.
    try {
        DecodeGIFImage(item.ImageData.data(), item.ImageData.size(), layout, Interlaced,
                       owner_ ? owner_->OnProgress : TGifProgress{}, corrupted, file.data() + offset, item.BitsPerPixel,
                       GIFLoadCorrupted);
    } catch (const EGifFormatError& e) {
        throw EInvalidGraphicOperation(e.what());
    }
    Corrupted = Corrupted || corrupted;
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
    stream.SetPosition(0);
    bitmap_->LoadFromStream(stream);
    // Color bitmaps are switched to device-dependent handles; monochrome ones keep their handle
    // type.
    if (!bitmap_->Monochrome()) bitmap_->SetHandleType(bmDDB);
}

void TGIFImage::ReadGIF(int64_t count, TStream& stream, bool decodeFirst)
{
    // The image is emptied before anything is read; a count of 0 or less leaves it empty, and this
    // method then calls neither SetModified nor Changed.
    Clear();
    if (count <= 0) return;
    // A count is only a field of the data: the stream must hold what it claims.
    if (count > INT32_MAX || count > stream.GetSize() - stream.GetPosition()) ReadError();
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    stream.ReadBuffer(bytes.data(), static_cast<int32_t>(count));
    TGIFReader(*this, bytes).Read();
    if (!frames_.empty()) {
        frameIndex_ = 0;
        if (decodeFirst) {
            try {
                frames_.front()->Decode();
            } catch (...) {
                frames_.erase(frames_.begin());
                frameIndex_ = frames_.empty() ? -1 : 0;
                throw;
            }
        }
    }
    SetModified(true);
    Changed();
}

void TGIFImage::LoadFromStream(TStream& stream)
{
    // Reads everything from the current position to the end as one GIF and decodes its first
    // frame.
    ReadGIF(stream.GetSize() - stream.GetPosition(), stream, true);
}

void TGIFImage::ReadData(TStream& stream)
{
    // A 32-bit length in host byte order precedes the GIF bytes; a length of 0 or less gives an
    // empty image.
    int32_t size = 0;
    stream.ReadBuffer(&size, sizeof(size));
    ReadGIF(size, stream, true);
}

void TGIFImage::LoadFromClipboardFormat(UINT format, HANDLE data, HPALETTE palette)
{
    TClipboard* clipboard = TClipboard::Transferring();
    // When the registered GIF format is on the clipboard, it is used instead of Format and Data;
    // its block is read as a 32-bit length followed by GIF bytes, as ReadData reads it.
    if (clipboardFormat != 0 && clipboard->HasFormat(clipboardFormat)) {
        HANDLE gif = clipboard->GetAsHandle(clipboardFormat);
        const SIZE_T size = gif ? GlobalSize(gif) : 0;
        TMemoryStream stream;
        // The block is locked only while its bytes are copied into the stream; with no handle or a
        // size of 0, the stream stays empty.
        if (const void* bytes = size ? GlobalLock(gif) : nullptr) {
            stream.WriteBuffer(bytes, static_cast<int32_t>(size));
            GlobalUnlock(gif);
        }
        stream.SetPosition(0);
        int32_t length = 0;
        stream.ReadBuffer(&length, sizeof(length));
        // Frames are not decoded here; when the clipboard also holds CF_BITMAP, that bitmap
        // becomes the first frame's bitmap.
        ReadGIF(length, stream, false);
        if (!frames_.empty()) {
            frameIndex_ = 0;
            if (clipboard->HasFormat(CF_BITMAP)) {
                auto bitmap = std::make_unique<TBitmap>();
                bitmap->LoadFromClipboardFormat(CF_BITMAP, clipboard->GetAsHandle(CF_BITMAP), palette);
                frames_.front()->bitmap_ = std::move(bitmap);
            }
        }
        return;
    }
    // The fallback reads Format and Data as a plain bitmap and takes it over through Assign.
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data, palette);
    Assign(&bitmap);
}

void TGIFImage::SaveToClipboardFormat(UINT& format, HANDLE& data, HPALETTE& palette)
{
    // An image without frames puts nothing on the clipboard and leaves Format, Data and Palette
    // untouched.
    if (frames_.empty()) return;
    // The GIF form is offered only when every frame holds encoded image data and the format has
    // been registered.
    const bool encoded = std::all_of(frames_.begin(), frames_.end(), [](const auto& f) { return !f->item_->ImageData.empty(); });
    if (encoded && clipboardFormat != 0) {
        TMemoryStream stream;
        WriteData(stream);
        // The stream's bytes go into movable global memory; when that memory cannot be had or
        // locked, any block is freed and the call fails with EOutOfMemory.
        HGLOBAL gif = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(stream.GetSize()));
        void* bytes = gif ? GlobalLock(gif) : nullptr;
        if (!bytes) {
            if (gif) GlobalFree(gif);
            throw EOutOfMemory("Out of memory");
        }
        std::memcpy(bytes, stream.Memory(), static_cast<size_t>(stream.GetSize()));
        GlobalUnlock(gif);
        // The GIF goes on the clipboard that is taking this image, which holds
        // it open; the bitmap joins it through Format and Data.
        TClipboard::Transferring()->SetAsHandle(clipboardFormat, gif);
    }
    // The first frame's bitmap, when it has one, is handed out through Format, Data and Palette.
    if (TBitmap* first = frames_.front()->Bitmap()) first->SaveToClipboardFormat(format, data, palette);
}

// Only the first call does anything. It registers the GIF clipboard format and has TPicture make a
// TGIFImage both for .gif files and for that format.
void StartUpGifCodec()
{
    if (startedUp) return;
    startedUp = true;
    clipboardFormat = RegisterClipboardFormatA("GIF Image");
    auto factory = [] { return std::unique_ptr<TGraphic>(new TGIFImage); };
    TPicture::RegisterFileFormat("gif", "CompuServe GIF Image", factory);
    TPicture::RegisterClipboardFormat(clipboardFormat, factory);
}

UINT GIFClipboardFormat()
{
    return clipboardFormat;
}
