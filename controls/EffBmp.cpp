/*
 * Copies a bitmap into a 24-bit top-down DIB section it owns, so effect code can treat whole rows
 * as plain bytes and draw the result with one SetDIBitsToDevice call. The constructor takes the
 * size from the source bitmap, derives the padded row stride and a header, and lets GetDIBits
 * convert the source into the section. Blend reads two images row by row and writes their weighted
 * mix into this one.
 */
#include "EffBmp.h"

#include "Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TEffectBmp::TEffectBmp(HBITMAP bitmap)
{
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    width_ = info.bmWidth;
    height_ = info.bmHeight;
    // DIB rows are padded to 4 bytes: width 5 needs 15 bytes and is rounded up to 16.
    rowSize_ = (width_ * 3 + 3) & ~3;
    // A negative height makes row 0 the top row, as GetRowPtr assumes.
    header_ = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width_, -height_, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // A memory DC serves as well as the display's for a DIB's own colours,
    // and costs a fraction of one: the morphing buttons make two a paint.
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    section_ = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header_), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section_) GetDIBits(dc, bitmap, 0, height_, bits, reinterpret_cast<BITMAPINFO*>(&header_), DIB_RGB_COLORS);
    DeleteDC(dc);
    // A 0-sized bitmap does not raise; it leaves bits_ null, which Draw and Blend check before
    // touching pixels.
    if (!section_ && width_ > 0 && height_ > 0) throw EOutOfMemory("Out of system resources");
    bits_ = static_cast<uint8_t*>(bits);
}

TEffectBmp::~TEffectBmp()
{
    if (section_) DeleteObject(section_);
}

void TEffectBmp::ReadRow(int y, uint8_t* buffer) const
{
    std::memcpy(buffer, GetRowPtr(y), static_cast<size_t>(width_) * 3);
}

void TEffectBmp::WriteRow(int y, const uint8_t* buffer)
{
    std::memcpy(GetRowPtr(y), buffer, static_cast<size_t>(width_) * 3);
}

void TEffectBmp::Draw(HDC dc, int x, int y) const
{
    if (!bits_) return;
    SetDIBitsToDevice(dc, x, y, width_, height_, 0, 0, 0, height_, bits_, reinterpret_cast<const BITMAPINFO*>(&header_),
                      DIB_RGB_COLORS);
}

void TEffectBmp::Blend(const TEffectBmp& from, const TEffectBmp& to, double factor)
{
    const auto sameSize = [this](const TEffectBmp& other) { return other.width_ == width_ && other.height_ == height_; };
    if (!sameSize(from) || !sameSize(to) || !bits_) return;
    factor = std::clamp(factor, 0.0, 1.0);
    // Rows are copied into buffers before mixing, so this image may itself be From, as CrossFade
    // passes it.
    std::vector<uint8_t> own(static_cast<size_t>(width_) * 3), theirs(own.size());
    for (int y = 0; y < height_; ++y) {
        from.ReadRow(y, own.data());
        to.ReadRow(y, theirs.data());
        for (size_t i = 0; i < own.size(); ++i)
            own[i] = static_cast<uint8_t>(std::clamp(std::lround((1 - factor) * own[i] + factor * theirs[i]), 0L, 255L));
        WriteRow(y, own.data());
    }
}
