#pragma once
// A 24-bit top-down copy of a bitmap whose rows the effect controls blend
// directly, and draw in one call.
#include <windows.h>

#include <cstdint>
#include <vector>

class TEffectBmp {
public:
    // The bitmap must not be selected into a DC (TBitmap::FreeContext).
    explicit TEffectBmp(HBITMAP bitmap);
    ~TEffectBmp();
    TEffectBmp(const TEffectBmp&) = delete;
    TEffectBmp& operator=(const TEffectBmp&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Bytes from one row to the next: Width x 3 rounded up to 4.
    int RowSize() const { return rowSize_; }
    HBITMAP Handle() const { return section_; }

    // Pixels are blue, green, red; row 0 is the top one.
    uint8_t* GetRowPtr(int y) const { return bits_ + static_cast<ptrdiff_t>(y) * rowSize_; }
    void ReadRow(int y, uint8_t* buffer) const;
    void WriteRow(int y, const uint8_t* buffer);
    void Draw(HDC dc, int x, int y) const;

    // Each byte moves Factor (clamped to 0..1) of the way to Other's; images
    // of another size leave this one as it is.
    void CrossFade(const TEffectBmp& other, double factor) { Blend(*this, other, factor); }
    // Each byte becomes From's moved Factor of the way to To's; nothing
    // unless all three images have one size.
    void Blend(const TEffectBmp& from, const TEffectBmp& to, double factor);

private:
    int width_ = 0;
    int height_ = 0;
    int rowSize_ = 0;
    BITMAPINFOHEADER header_{};
    HBITMAP section_ = nullptr;
    uint8_t* bits_ = nullptr;
};
