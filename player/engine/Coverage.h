#pragma once
// How much of each pixel of a box a filled outline covers. Each edge, its
// curves cut into lines, adds the signed area it sweeps to the pixels it
// passes through; summed along a row, that area is how often the outline
// winds round each pixel, which the fill rule (non-zero or even-odd) turns
// into the part of the pixel inside. Exact for every edge that is alone in
// its pixel. Needs nothing of any other thread or library, and keeps its
// memory from one outline to the next; CoverageRasters keep rasters, and so
// their memory, from one band and frame to the next.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Records.h"
#include "Shape.h"

namespace tvmplayer {

// A box of pixels and how much of each is covered, 0..255, row after row.
struct CoverageBox {
    int X = 0, Y = 0, Width = 0, Height = 0;
    const uint8_t* Bytes = nullptr;
    int Stride = 0;
    // Per row, when known, the columns its coverage lies in, from
    // SpanFrom up to SpanTo: every pixel outside is 0.
    const int* SpanFrom = nullptr;
    const int* SpanTo = nullptr;

    const uint8_t* Row(int row) const { return Bytes + static_cast<ptrdiff_t>(row) * Stride; }
};

class CoverageRaster {
public:
    // Covers the pixels of the box (x, y, width, height) with contours
    // drawn with toPixels; valid until the next call.
    CoverageBox Cover(const std::vector<Contour>& contours, const Matrix& toPixels, int x, int y, int width,
                      int height, bool winding);
    // The cells its memory holds, for the largest box covered so far.
    size_t Cells() const { return area_.size(); }

private:
    // A straight edge, in the box's pixels.
    void Line(Point from, Point to);
    // The part of a line from one row's top to its bottom, within the box's
    // columns, going down (direction 1) or up (-1).
    void RowPart(int row, double x0, double y0, double x1, double y1, float direction);

    // Cells from From to To (inclusive) that edges touched in one row.
    struct CellRun {
        int From, To;
    };
    // Per row, this many runs of touched cells at most: a shape's outline
    // crosses most rows a few times.
    static constexpr int MostRuns = 4;

    // Notes that edges touched cells from up to to of row.
    void Touch(int row, int from, int to);
    // Turns the cells of a row from column up to to into its coverage, the
    // winding and level carried on from the cells before.
    void TakeCells(int32_t* area, uint8_t* covered, int column, int to, bool winding, int32_t& wound,
                   uint8_t& level);

    int width_ = 0, height_ = 0;
    // Per row, width + 1 cells of signed area in 16.16 fixed point: the last
    // gathers what lies beyond the box, which no pixel of it needs.
    std::vector<int32_t> area_;
    // Per row, MostRuns places for the runs of cells edges touched, in
    // order and apart, and how many are used. Between them every cell
    // holds nothing: a row's coverage there stays what it was, and is laid
    // without a look at the cells.
    std::vector<CellRun> runs_;
    std::vector<uint8_t> runCounts_;
    // Once the rows are covered, the spans of their coverage.
    std::vector<int> spanFrom_, spanTo_;
    std::vector<uint8_t> coverage_;
};

// Rasters for bands drawn at once to take one each: a raster's memory made
// afresh for every band of every frame costs more than covering the band's
// smaller outlines. Only as many as threads draw bands are kept, and none
// grown past the size of a band of a large frame: a frame or picture drawn
// whole makes its raster afresh. Taken and kept without a lock: the bands of
// a frame start and end together, and a lock they wait on can cost a wait
// in the system for each.
class CoverageRasters {
public:
    CoverageRasters() = default;
    ~CoverageRasters();
    CoverageRasters(const CoverageRasters&) = delete;
    CoverageRasters& operator=(const CoverageRasters&) = delete;

    // One kept before, or a new one.
    std::unique_ptr<CoverageRaster> Take();
    // Keeps raster if it is not too large and too many are not kept; never
    // fails, at worst letting the raster go.
    void Keep(std::unique_ptr<CoverageRaster> raster) noexcept;

private:
    // As many as threads may draw bands.
    static constexpr size_t MostKept = 16;
    // Each empty or holding a raster of its own.
    std::array<std::atomic<CoverageRaster*>, MostKept> kept_{};
};

}
