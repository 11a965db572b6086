#pragma once
// Arithmetic on premultiplied 0xAARRGGBB pixels, two channels at a time in
// one 32-bit word, rounding as the rasterizer does: x * a / 255 is
// (t + t / 256) / 256 with t = x * a + 128.
#include <cstdint>

namespace tvmplayer {

// Each channel of x times a (0..255) / 255.
inline uint32_t MulPixel(uint32_t x, uint32_t a)
{
    uint32_t rb = (x & 0x00FF00FF) * a + 0x00800080;
    rb = ((rb + (rb >> 8 & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t ag = (x >> 8 & 0x00FF00FF) * a + 0x00800080;
    ag = (ag + (ag >> 8 & 0x00FF00FF)) & 0xFF00FF00;
    return rb | ag;
}

// x + y per channel, saturated at 255.
inline uint32_t AddPixels(uint32_t x, uint32_t y)
{
    uint32_t rb = (x & 0x00FF00FF) + (y & 0x00FF00FF);
    rb = (rb | (0x01000100 - (rb >> 8 & 0x00010001))) & 0x00FF00FF;
    uint32_t ag = (x >> 8 & 0x00FF00FF) + (y >> 8 & 0x00FF00FF);
    ag = (ag | (0x01000100 - (ag >> 8 & 0x00010001))) & 0x00FF00FF;
    return rb | ag << 8;
}

// s over d.
inline uint32_t OverPixel(uint32_t s, uint32_t d)
{
    return AddPixels(s, MulPixel(d, 255 - (s >> 24)));
}

}
