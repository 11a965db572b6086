/*
 * Feeds pictures from the program into the engine as a video input. ReadHeader parses the option
 * string, finds the live adapter it names and prepares a DIB section, a bitmap or nothing,
 * depending on the input type. ReadFrame then takes a pooled buffer, asks the adapter's event for
 * one picture and, for the bitmap types, copies the bitmap's rows into the frame. ReadClose frees
 * the memory and tells the adapter. TInputFrameInfo is shared with the handlers through the
 * adapter's FrameInfo and the events' info argument, and it carries the clock that spaces the time
 * stamps.
 */
#include "FrameInput.h"

#include "AVCodecStubs.h"
#include "Canvas.h"
#include "SysUtils.h"
#include "Threads.h"

#include <cmath>

namespace {

// Every adapter registers here for its whole life. This lets a reader check that the address from
// an option string, or the adapter it kept, still names a live object.
TLiveAdapters<TFrameInputAdapter>& LiveAdapters()
{
    static TLiveAdapters<TFrameInputAdapter> adapters;
    return adapters;
}

// "<a>/<b>", "<a>:<b>", "<a>*<b>" or "<a>x<b>" (lower-case x only).
bool ParsePair(std::string text, const char* separators, int64_t& first, int64_t& second)
{
    // The first separator found splits the text. With "25/1", first is 25 and second is 1.
    size_t split = text.find_first_of(separators);
    if (split == std::string::npos) return false;
    return ParseDecimal(text.substr(0, split), first) && ParseDecimal(text.substr(split + 1), second);
}

AVPixelFormat BitmapPixelFormat(int bits)
{
    switch (bits) {
    // A 16-bit bitmap is a 5-5-5 layout, so it maps to rgb555le and not to rgb565.
    case 8: return AV_PIX_FMT_PAL8;
    case 16: return AV_PIX_FMT_RGB555LE;
    case 24: return AV_PIX_FMT_BGR24;
    default: return AV_PIX_FMT_BGRA;
    }
}

// The canvas type's bitmap: 16 bits are Windows' 5-5-5 layout, which is rgb555le.
TPixelFormat BitmapLayout(int bits)
{
    switch (bits) {
    case 8: return pf8bit;
    case 16: return pf15bit;
    case 24: return pf24bit;
    default: return pf32bit;
    }
}

}

bool FillFrameFromBitmap(TInputFrameInfo& info, const TBitmap& bitmap)
{
    // The frame is reached only through info.Frame, which ReadFrame sets just while the read event
    // runs. The copy is refused outside a handler, and also for a YUV input.
    if (!info.Frame || info.InputType == itYUV || info.PixelFormat != AV_PIX_FMT_BGR24 ||
        bitmap.PixelFormat() != pf24bit || bitmap.Width() != info.Width || bitmap.Height() != info.Height ||
        bitmap.Transparent() || (info.Canvas && info.Canvas->GetCopyMode() != cmSrcCopy))
        return false;
    // Only Width*3 bytes of each row are copied, which skips the bitmap's row padding.
    const size_t rowBytes = static_cast<size_t>(info.Width) * 3;
    for (int row = 0; row < info.Height; ++row)
        memcpy(info.Frame->data[0] + int64_t(row) * info.Frame->linesize[0], bitmap.ScanLine(row), rowBytes);
    info.FrameFilled = true;
    return true;
}

TFrameInputAdapter::TFrameInputAdapter(TComponent* owner) : TFFBaseComponent(owner)
{
    LiveAdapters().Add(this);
}

TFrameInputAdapter::~TFrameInputAdapter()
{
    LiveAdapters().Remove(this);
}

TFrameInputAdapter* TFrameInputAdapter::Find(int64_t address)
{
    return LiveAdapters().Find(address);
}

// FireReadEvent reads the result as soon as this returns, so Call must have run by then on either
// path.
void TFrameInputAdapter::RunEvent(const std::function<void()>& call)
{
    if (TriggerEventInMainThread && GetCurrentThreadId() != MainThreadID)
        TThread::Synchronize(call);
    else
        call();
}

int TFrameInputReader::ParseOptions(const std::string& optionString)
{
    // Every item is read before any value is judged, so that a later item
    // overrides an earlier one whatever that held, and the values are
    // judged in a fixed order. A value that is no whole number, or pair of
    // them, counts as none given.
    int64_t rate[2] = {}, size[2] = {};
    // When a key is given twice, the later value wins. An unknown key is ignored.
    for (const auto& [key, value] : SplitInputOptions(optionString)) {
        int64_t number = 0;
        if (key == "adapter" || key == "a") {
            // An address that parses but names no live adapter also ends up null. ParseOptions
            // then refuses it after the loop.
            info_.Adapter = ParseDecimal(value, number) ? TFrameInputAdapter::Find(number) : nullptr;
        } else if (key == "framerate" || key == "r") {
            if (!ParsePair(value, "/:", rate[0], rate[1])) rate[0] = rate[1] = 0;
        } else if (key == "framesize" || key == "s") {
            if (!ParsePair(value, "*x", size[0], size[1])) size[0] = size[1] = 0;
        } else if (key == "bitsperpixel" || key == "bpp") {
            info_.BitsPerPixel = ParseDecimal(value, number) ? static_cast<int>(number) : -1;
        } else if (key == "inputtype" || key == "t") {
            std::string type = LowerCase(value);
            info_.InputType = type == "dc" ? itDC : type == "bmp" ? itBMP : type == "canvas" ? itCanvas : itYUV;
        } else if (key == "pixelformat" || key == "pf") {
            AVPixelFormat format = ff::av_get_pix_fmt(LowerCase(value).c_str());
            // This is the only check made inside the loop: an unknown name fails at once, whatever
            // comes after it.
            if (format == AV_PIX_FMT_NONE) return InputError(AVERROR(EINVAL), "Unknown pixel format requested\n");
            info_.PixelFormat = format;
        }
    }
    auto within = [](const int64_t pair[2], int64_t most) {
        return pair[0] >= 1 && pair[1] >= 1 && pair[0] <= most && pair[1] <= most;
    };
    if (!info_.Adapter) return InputError(AVERROR(EINVAL), "Invalid FrameInputAdapter\n");
    // The bound is INT_MAX because both parts are stored as int below.
    if (!within(rate, INT_MAX)) return InputError(AVERROR(EINVAL), "Invalid frame rate\n");
    // The time base is the frame period, the rate turned upside down. For example, r=25/1 gives
    // {1, 25}.
    info_.TimeBase = {static_cast<int>(rate[1]), static_cast<int>(rate[0])};
    if (!within(size, 16384)) return InputError(AVERROR(EINVAL), "Invalid frame size\n");
    info_.Width = static_cast<int>(size[0]);
    info_.Height = static_cast<int>(size[1]);
    // The bit depth is checked only for the bitmap types. A value that did not parse (-1) fails
    // here too.
    bool bitmapType = info_.InputType != itYUV;
    int bits = info_.BitsPerPixel;
    if (bitmapType && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return InputError(AVERROR(EINVAL), "Invalid BitsPerPixel\n");
    // For the bitmap types, the depth decides the pixel format, and any pf option is overridden.
    if (bitmapType) info_.PixelFormat = BitmapPixelFormat(bits);
    return 0;
}

int TFrameInputReader::PrepareMemory()
{
    // Rows are padded to a multiple of 4 bytes. For example, width 101 at 24 bits gives
    // (2424+31)/32*4 = 304 bytes, where the pixels fill 303.
    info_.LineSize = (info_.Width * info_.BitsPerPixel + 31) / 32 * 4;
    if (info_.InputType == itDC || info_.InputType == itBMP) {
        BITMAPINFO header = {};
        header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        header.bmiHeader.biWidth = info_.Width;
        // A positive height makes the DIB bottom-up, which is why CopyBitmapRows reverses the
        // rows.
        header.bmiHeader.biHeight = info_.Height;
        header.bmiHeader.biPlanes = 1;
        header.bmiHeader.biBitCount = static_cast<WORD>(info_.BitsPerPixel);
        header.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        info_.DIBSection = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!info_.DIBSection)
            return InputError(AVERROR(EIO), Format("CreateDIBSection error #%d\n", int(GetLastError())));
        info_.MemoryDC = CreateCompatibleDC(nullptr);
        if (!info_.MemoryDC || !SelectObject(info_.MemoryDC, info_.DIBSection)) {
            int error = static_cast<int>(GetLastError());
            // open_ is still false here, so ReadClose only frees the DIB section and the DC,
            // without firing OnReadClose.
            ReadClose();
            return InputError(AVERROR(EIO), Format("SelectObject error #%d\n", error));
        }
        BITMAP layout = {};
        GetObject(info_.DIBSection, sizeof(layout), &layout);
        // The size is taken from the DIB's own row stride. For the layout above this is 304 *
        // Height bytes.
        info_.FrameSize = int64_t(layout.bmWidthBytes) * layout.bmHeight * layout.bmPlanes;
        info_.Bits = static_cast<uint8_t*>(bits);
    } else if (info_.InputType == itCanvas) {
        bitmap_ = std::make_unique<TBitmap>();
        bitmap_->SetPixelFormat(BitmapLayout(info_.BitsPerPixel));
        bitmap_->SetSize(info_.Width, info_.Height);
        info_.Bitmap = bitmap_.get();
        info_.Canvas = &bitmap_->Canvas();
        // The bottom row's scan line is taken as Bits, from which CopyBitmapRows counts rows
        // upward by LineSize.
        info_.Bits = static_cast<uint8_t*>(bitmap_->ScanLine(info_.Height - 1));
        info_.FrameSize = int64_t(info_.LineSize) * info_.Height;
    } else {
        // Packed rows (align 1), the same layout GetBuffer gives a YUV frame, so FrameSize is the
        // number of bytes the handler writes.
        int size = ff::av_image_get_buffer_size(static_cast<AVPixelFormat>(info_.PixelFormat), info_.Width,
                                                info_.Height, 1);
        if (size < 0) return InputError(AVERROR(EIO), "avpicture_get_size() failed\n");
        info_.FrameSize = size;
    }
    return 0;
}

int TFrameInputReader::ReadHeader(const std::string& optionString)
{
    // A reader opened again first frees what the previous opening held, and tells that adapter it
    // is closed.
    ReadClose();
    info_ = TInputFrameInfo();
    int result = ParseOptions(optionString);
    if (result >= 0) result = PrepareMemory();
    if (result < 0) return result;
    // FrameClock starts at 0, so frame 1 gets PTS 0.
    info_.FrameNumber = 1;
    TFrameInputAdapter* adapter = info_.Adapter;
    // FrameInfo is set before OnReadHeader runs, so the handler can already read the size and
    // format.
    adapter->FrameInfo = &info_;
    open_ = true;
    adapter->RunEvent([adapter] {
        if (adapter->OnReadHeader) adapter->OnReadHeader(adapter);
    });
    return 0;
}

int TFrameInputReader::FireReadEvent(AVFrame* frame)
{
    TFrameInputAdapter* adapter = info_.Adapter;
    // With no handler assigned, the result stays -1 and the read fails.
    int result = -1;
    // Each call reads its handler where it runs: on the GUI thread it may
    // have been cleared since this thread handed the call over.
    switch (info_.InputType) {
    case itDC:
        adapter->RunEvent([&] {
            if (adapter->OnReadFrameDC) result = adapter->OnReadFrameDC(adapter, info_.MemoryDC, &info_);
        });
        if (result < 0) InputLog(AV_LOG_INFO, Format("reading frame (DC) return %d\n", result));
        break;
    case itBMP:
        adapter->RunEvent([&] {
            if (adapter->OnReadFrameBMP) result = adapter->OnReadFrameBMP(adapter, info_.Bits, &info_);
        });
        if (result < 0) InputLog(AV_LOG_ERROR, Format("reading frame (BMP) return %d\n", result));
        break;
    case itCanvas:
        adapter->RunEvent([&] {
            if (!adapter->OnReadFrameCanvas) return;
            // Off the GUI thread the canvas is the reader's alone while the handler draws.
            TCanvasLock lock(*info_.Canvas);
            result = adapter->OnReadFrameCanvas(adapter, info_.Canvas, &info_);
        });
        if (result < 0) InputLog(AV_LOG_INFO, Format("reading frame (Canvas) return %d\n", result));
        break;
    default:
        // The handler writes the whole frame, packed rows, into the frame's own buffer.
        adapter->RunEvent([&] {
            if (adapter->OnReadFrameYUV) result = adapter->OnReadFrameYUV(adapter, frame->data[0], &info_);
        });
        if (result < 0) InputLog(AV_LOG_INFO, "reading frame (YUV) return\n");
    }
    // The last result is stored on the adapter, whichever handler ran.
    adapter->EventResult = result;
    return result;
}

void TFrameInputReader::CopyBitmapRows(AVFrame* frame)
{
    // Pending GDI drawing is flushed first, so the bits hold everything drawn before they are
    // copied.
    GdiFlush();
    // The bitmap's rows run bottom-up from Bits: the top row is the last.
    for (int row = 0; row < info_.Height; ++row) {
        const uint8_t* source = info_.Bits + int64_t(info_.Height - 1 - row) * info_.LineSize;
        // LineSize bytes fit in each frame row because GetBuffer aligns the rows to 32 bytes. For
        // example, 303 bytes of BGR24 pixels become a 320-byte stride.
        memcpy(frame->data[0] + int64_t(row) * frame->linesize[0], source, static_cast<size_t>(info_.LineSize));
    }
    if (info_.PixelFormat == AV_PIX_FMT_PAL8) {
        RGBQUAD colors[256] = {};
        // The DC and BMP types draw into the memory DC; the canvas type draws into its bitmap's
        // own DC.
        HDC dc = info_.MemoryDC ? info_.MemoryDC : info_.Canvas->Handle();
        GetDIBColorTable(dc, 0, 256, colors);
        // FFmpeg keeps a PAL8 palette as 256 ARGB words in data[1]. For example, pure red becomes
        // 0xFFFF0000.
        for (int i = 0; i < 256; ++i)
            reinterpret_cast<uint32_t*>(frame->data[1])[i] =
                0xFF000000u | (colors[i].rgbRed << 16) | (colors[i].rgbGreen << 8) | colors[i].rgbBlue;
    }
}

int TFrameInputReader::GetBuffer(AVFrame* frame)
{
    constexpr int Align = 32;
    // Bitmap rows are aligned, so that one copy per row takes them; a YUV
    // handler writes packed rows straight into the frame.
    const int rowAlign = info_.InputType == itYUV ? 1 : Align;
    auto format = static_cast<AVPixelFormat>(info_.PixelFormat);
    if (!pool_) {
        // The size is worked out once, on the first frame. Width, height and format stay fixed
        // until the reader is closed, and ReadClose drops the pool.
        poolSize_ = ff::av_image_get_buffer_size(format, info_.Width, info_.Height, rowAlign);
        if (poolSize_ < 0) return poolSize_;
        // Room to align the start, and past the end what FFmpeg's readers of a picture may read.
        pool_ = ff::av_buffer_pool_init(static_cast<size_t>(poolSize_) + Align + AV_INPUT_BUFFER_PADDING_SIZE, nullptr);
        if (!pool_) return AVERROR(ENOMEM);
    }
    frame->buf[0] = ff::av_buffer_pool_get(pool_);
    if (!frame->buf[0]) return AVERROR(ENOMEM);
    // The start is rounded up to the next multiple of 32. An address ending in 0x08 moves ahead 24
    // bytes, which the extra Align bytes in each pool buffer make room for.
    auto* start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(frame->buf[0]->data) + Align - 1) & ~uintptr_t(Align - 1));
    int result = ff::av_image_fill_arrays(frame->data, frame->linesize, start, format, info_.Width, info_.Height, rowAlign);
    // One plane array serves both data and extended_data, as FFmpeg expects for video.
    frame->extended_data = frame->data;
    return result < 0 ? result : 0;
}

int TFrameInputReader::ReadFrame(AVFrame* frame)
{
    if (!open_) return AVERROR_EOF;
    // The adapter may have been destroyed since ReadHeader. Its destructor takes it out of the
    // live set, so the kept pointer is checked before it is used.
    if (TFrameInputAdapter::Find(reinterpret_cast<intptr_t>(info_.Adapter)) != info_.Adapter)
        return InputError(AVERROR(EINVAL), "Invalid FrameInputAdapter\n");
    frame->format = info_.PixelFormat;
    frame->width = info_.Width;
    frame->height = info_.Height;
    int result = GetBuffer(frame);
    if (result < 0) {
        ff::av_frame_unref(frame);
        RaiseReadFailure(Format("Frame %d of the frame input could not be read: no buffer for a %dx%d picture",
                                info_.FrameNumber, info_.Width, info_.Height),
                         result);
    }
    info_.Frame = frame;
    info_.FrameFilled = false;
    // This gives microseconds: with a time base of {1, 25}, the third frame (FrameClock 2000000)
    // gets 2000000/25 = 80000.
    info_.PTS = std::llround(double(info_.TimeBase.num) * info_.FrameClock / info_.TimeBase.den);
    result = FireReadEvent(frame);
    // Cleared at once, so FillFrameFromBitmap called outside a read event finds no frame to fill.
    info_.Frame = nullptr;
    if (result < 0) {
        ff::av_frame_unref(frame);
        return result;
    }
    if (info_.InputType != itYUV) {
        // A handler that filled the frame itself already wrote the pixels, so copying the canvas
        // again would overwrite them.
        if (!info_.FrameFilled) CopyBitmapRows(frame);
        frame->key_frame = 1;
    }
    frame->pts = info_.PTS;
    info_.FrameClock += 1000000;
    info_.FrameNumber += 1;
    info_.LastPTS = info_.PTS;
    return 0;
}

void TFrameInputReader::ReadClose()
{
    // The DC is deleted before the DIB section, so the bitmap is no longer selected into a DC when
    // it is deleted.
    if (info_.MemoryDC) DeleteDC(info_.MemoryDC);
    if (info_.DIBSection) DeleteObject(info_.DIBSection);
    info_.MemoryDC = nullptr;
    info_.DIBSection = nullptr;
    info_.Bitmap = nullptr;
    info_.Canvas = nullptr;
    bitmap_.reset();
    // Frames still out keep the pool alive until they are freed.
    ff::av_buffer_pool_uninit(&pool_);
    // OnReadClose fires once per successful ReadHeader. A second ReadClose, or one after a failed
    // open, stops here.
    if (!open_) return;
    open_ = false;
    TFrameInputAdapter* adapter = TFrameInputAdapter::Find(reinterpret_cast<intptr_t>(info_.Adapter));
    if (!adapter) return;
    // The pointer is cleared only when it is still this reader's, so another reader that has since
    // opened on the same adapter keeps its own.
    if (adapter->FrameInfo == &info_) adapter->FrameInfo = nullptr;
    adapter->RunEvent([adapter] {
        if (adapter->OnReadClose) adapter->OnReadClose(adapter);
    });
}

TProgramStreamInfo TFrameInputReader::StreamInfo() const
{
    TProgramStreamInfo info;
    info.Type = AVMEDIA_TYPE_VIDEO;
    info.Width = info_.Width;
    info.Height = info_.Height;
    info.PixelFormat = static_cast<AVPixelFormat>(info_.PixelFormat);
    // The frame rate is the time base inverted, so r=25/1 reports back 25/1.
    info.FrameRate = FrameRate();
    return info;
}
