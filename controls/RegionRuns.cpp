/*
 * Builds window-region data from picture rows. AppendKeyRuns turns each row into one-pixel-high
 * rectangles covering its non-key pixels. RegionDataBytes packs the collected rectangles behind an
 * RGNDATA header into one byte buffer.
 */
#include "RegionRuns.h"

#include <cstring>

void AppendKeyRuns(const uint32_t* row, int width, int y, uint32_t key, std::vector<TRunRect>& rects)
{
    // Only colour is compared; the top byte of the key and of each pixel is ignored.
    key &= 0xFFFFFF;
    for (int x = 0; x < width;) {
        if ((row[x] & 0xFFFFFF) == key) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && (row[x] & 0xFFFFFF) != key) ++x;
        rects.push_back(TRunRect{start, y, x, y + 1});
    }
}

std::vector<uint8_t> RegionDataBytes(const TRunRect* rects, size_t count, int width, int height)
{
    const int32_t header[8] = {static_cast<int32_t>(kRegionHeaderSize), 1 /* RDH_RECTANGLES */,
                               static_cast<int32_t>(count), 0, 0, 0, width, height};
    std::vector<uint8_t> data(kRegionHeaderSize + count * sizeof(TRunRect));
    std::memcpy(data.data(), header, sizeof header);
    if (count) std::memcpy(data.data() + kRegionHeaderSize, rects, count * sizeof(TRunRect));
    return data;
}
