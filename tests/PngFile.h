#pragma once
// PNG files of a test's pictures, so that a reader can look at them. The
// rows are kept in stored (uncompressed) deflate blocks: pictures for eyes
// need no more, and no library is pulled in for them.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Bytes.h"

namespace tvmtest {

// Pixel(x, y) answers 0xAARRGGBB; without Alpha the top byte is ignored.
Bytes EncodePng(int width, int height, bool alpha, const std::function<uint32_t(int x, int y)>& pixel);

// A picture EncodePng wrote, read back.
struct PngPicture {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // 0xAARRGGBB, opaque without alpha

    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// Reads what EncodePng writes (one IDAT of stored blocks, rows unfiltered);
// nothing for any other file.
std::optional<PngPicture> DecodePng(const Bytes& png);

}
