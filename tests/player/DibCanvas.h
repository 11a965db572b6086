#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace tvmtest {

// A DIB section selected into a memory DC: 32 bits a pixel, top row first,
// unless told otherwise.
class DibCanvas {
public:
    DibCanvas(int width, int height, int bitsPerPixel = 32, bool topDown = true)
        : width_(width), height_(height), bitsPerPixel_(bitsPerPixel), topDown_(topDown),
          stride_((width * bitsPerPixel / 8 + 3) & ~3)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = topDown ? -height : height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        Fill(0xDEADBEEF);
    }
    ~DibCanvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    // Every pixel the value, or as much of it as a pixel holds.
    void Fill(uint32_t value)
    {
        GdiFlush();
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) std::copy_n(reinterpret_cast<uint8_t*>(&value), bitsPerPixel_ / 8, At(x, y));
    }
    // All pixels, rows packed, top row first: 32-bit top-down canvases only.
    std::span<const uint32_t> Pixels()
    {
        GdiFlush();
        return {reinterpret_cast<const uint32_t*>(bits_), static_cast<size_t>(width_) * height_};
    }
    uint32_t Pixel(int x, int y)
    {
        GdiFlush();
        uint32_t value = 0;
        std::copy_n(At(x, y), bitsPerPixel_ / 8, reinterpret_cast<uint8_t*>(&value));
        return value;
    }

private:
    uint8_t* At(int x, int y) const
    {
        return bits_ + static_cast<ptrdiff_t>(topDown_ ? y : height_ - 1 - y) * stride_ + x * bitsPerPixel_ / 8;
    }

    int width_, height_, bitsPerPixel_;
    bool topDown_;
    int stride_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    uint8_t* bits_ = nullptr;
};

}
