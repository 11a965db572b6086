#pragma once
// Window regions from pictures: the runs of a row of pixels that are not the
// key colour, as rectangles one pixel high, and the region data the system
// builds a region from. Free of any system header.
#include <cstddef>
#include <cstdint>
#include <vector>

// A rectangle as the region data lays it out: right and bottom outside.
struct TRunRect {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};

// Appends one rectangle (start, Y, end, Y + 1) for every run of Row's Width
// pixels whose low 24 bits differ from Key's.
void AppendKeyRuns(const uint32_t* row, int width, int y, uint32_t key, std::vector<TRunRect>& rects);

// RGNDATA: a 32-byte header (its size, RDH_RECTANGLES, the count, region
// size 0, bounds 0, 0, Width, Height), then Count rectangles of 16 bytes.
constexpr size_t kRegionHeaderSize = 32;
std::vector<uint8_t> RegionDataBytes(const TRunRect* rects, size_t count, int width, int height);
