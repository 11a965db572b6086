#include "Coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Simd.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tvmplayer {
namespace {

// Curves are cut into lines that stray from them by at most this much of a
// pixel: a pixel's coverage then differs from the curve's by a few levels.
constexpr double Flatness = 1.0 / 32;
// However long a curve, it is cut into at most this many lines.
constexpr int MaxCurveLines = 256;

// A whole pixel's area, and a whole turn of winding, in fixed point.
constexpr int32_t Whole = 1 << 16;

// A raster kept for bands holds at most the cells of a band of a frame of a
// few million pixels (about 1.3 MB).
constexpr size_t MostKeptCells = size_t{1} << 18;

// The coverage a pixel's winding (fixed point) gives, by the fill rule.
uint8_t Level(int32_t wound, bool winding)
{
    uint32_t inside = static_cast<uint32_t>(wound < 0 ? -wound : wound);
    if (!winding) {
        // Twice round is outside again.
        inside &= 2 * Whole - 1;
        if (inside > Whole) inside = 2 * Whole - inside;
    }
    return inside >= Whole ? 255 : static_cast<uint8_t>((inside * 255 + Whole / 2) >> 16);
}

// A bit for each of the eight cells from cells, set where it holds
// something.
unsigned SetCells(const int32_t* cells)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)), zero);
    const __m128i high = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 4)), zero);
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(low, high), zero))) & 0xFF;
#else
    unsigned set = 0;
    for (int i = 0; i < 8; ++i) set |= (cells[i] != 0 ? 1u : 0u) << i;
    return set;
#endif
}

// Eight coverage bytes of one level.
void FillEight(uint8_t* covered, uint8_t level)
{
    const uint64_t eight = level * uint64_t{0x0101010101010101};
    std::memcpy(covered, &eight, sizeof eight);
}

#ifdef TVM_AVX2
// As FillEmptyEights, eight cells a test in one instruction.
TVM_AVX2 int FillEmptyEightsWide(const int32_t* cells, int count, uint8_t* covered, uint8_t level)
{
    int empty = 0;
    for (; empty + 8 <= count; empty += 8) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + empty));
        if (!_mm256_testz_si256(eight, eight))
            break;
        FillEight(covered + empty, level);
    }
    return empty;
}
#endif

// Covers with level the pixels of as many of the count cells from cells as
// hold nothing, in whole eights up to the first eight that holds
// something: within a shape most do. Answers how many it covered.
int FillEmptyEights(const int32_t* cells, int count, uint8_t* covered, uint8_t level)
{
#ifdef TVM_AVX2
    if (HasAvx2())
        return FillEmptyEightsWide(cells, count, covered, level);
#endif
    int empty = 0;
    for (; empty + 8 <= count && SetCells(cells + empty) == 0; empty += 8) FillEight(covered + empty, level);
    return empty;
}

// To the nearest whole, halves away from zero; inline, where a library call
// would cost more than the rest of a cell's work.
int32_t Rounded(double value)
{
    return static_cast<int32_t>(value < 0 ? value - 0.5 : value + 0.5);
}

}

CoverageBox CoverageRaster::Cover(const std::vector<Contour>& contours, const Matrix& toPixels, int x, int y,
                                  int width, int height, bool winding)
{
    width_ = width;
    height_ = height;
    // The cells are left all zero by the last outline: only as many more as
    // this one needs are made.
    const size_t cells = static_cast<size_t>(width + 1) * static_cast<size_t>(height);
    if (area_.size() < cells)
        area_.resize(cells, 0);
    runs_.resize(static_cast<size_t>(height) * MostRuns);
    runCounts_.assign(static_cast<size_t>(height), 0);
    spanFrom_.resize(static_cast<size_t>(height));
    spanTo_.resize(static_cast<size_t>(height));
    coverage_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The box's pixels, from its corner.
    const Matrix toBox = Matrix::Translate(-x, -y).Then(toPixels);
    for (const Contour& contour : contours) {
        Point at = toBox.Apply(contour.Start);
        for (const Segment& segment : contour.Segments) {
            Point to = toBox.Apply(segment.To);
            if (segment.Curve) {
                Point control = toBox.Apply(segment.Control);
                // A quadratic curve strays from its chord by a quarter of the
                // distance from its control to the chord's middle, and n
                // lines cut that by n².
                double bend = std::hypot(at.X - 2 * control.X + to.X, at.Y - 2 * control.Y + to.Y) / 4;
                int lines = std::clamp(static_cast<int>(std::ceil(std::sqrt(bend / Flatness))), 1, MaxCurveLines);
                Point from = at;
                for (int i = 1; i <= lines; ++i) {
                    double t = static_cast<double>(i) / lines, u = 1 - t;
                    Point next{u * u * at.X + 2 * u * t * control.X + t * t * to.X,
                               u * u * at.Y + 2 * u * t * control.Y + t * t * to.Y};
                    Line(from, next);
                    from = next;
                }
            } else {
                Line(at, to);
            }
            at = to;
        }
        // An open contour closes as a fill closes it.
        Line(at, toBox.Apply(contour.Start));
    }
    for (int row = 0; row < height; ++row) {
        int32_t* area = &area_[static_cast<size_t>(row) * static_cast<size_t>(width + 1)];
        uint8_t* covered = &coverage_[static_cast<size_t>(row) * static_cast<size_t>(width)];
        const CellRun* runs = &runs_[static_cast<size_t>(row) * MostRuns];
        const int count = runCounts_[static_cast<size_t>(row)];
        int32_t wound = 0;
        uint8_t level = 0;
        int column = 0, to = -1;
        for (const CellRun* run = runs; run != runs + count; ++run) {
            const int from = std::min(run->From, width);
            to = std::min(run->To, width - 1);
            std::fill(covered + column, covered + from, level);
            TakeCells(area, covered, from, to, winding, wound, level);
            column = std::max(to + 1, from);
        }
        std::fill(covered + column, covered + width, level);
        // What lay beyond the box, gathered in the row's last cell.
        area[width] = 0;
        const int from = count > 0 ? std::min(runs[0].From, width) : width;
        spanFrom_[static_cast<size_t>(row)] = from;
        spanTo_[static_cast<size_t>(row)] = level != 0 ? width : std::max(to + 1, from);
    }
    return {x, y, width, height, coverage_.data(), width, spanFrom_.data(), spanTo_.data()};
}

void CoverageRaster::TakeCells(int32_t* area, uint8_t* covered, int column, int to, bool winding, int32_t& wound,
                               uint8_t& level)
{
    // Each cell that holds something changes the level from there on.
    auto take = [&](int cell) {
        if (area[cell] != 0) {
            wound += area[cell];
            area[cell] = 0;
            level = Level(wound, winding);
        }
        covered[cell] = level;
    };
    // Eight cells at a time: where the cells hold nothing, the level as it
    // was; else cell by cell from the first that holds something to the last.
    while (column + 8 <= to + 1) {
        const unsigned set = SetCells(area + column);
        FillEight(covered + column, level);
        if (set == 0) {
            column += 8;
            column += FillEmptyEights(area + column, to + 1 - column, covered + column, level);
            continue;
        }
        const int last = column + std::bit_width(set) - 1;
        for (int cell = column + std::countr_zero(set); cell <= last; ++cell) take(cell);
        column = last + 1;
    }
    for (; column <= to; ++column) take(column);
}

void CoverageRaster::Touch(int row, int from, int to)
{
    // Runs this few cells apart are kept as one: the cells between cost
    // less to look through than a run to keep.
    constexpr int Near = 8;
    CellRun* runs = &runs_[static_cast<size_t>(row) * MostRuns];
    uint8_t& count = runCounts_[static_cast<size_t>(row)];
    int k = 0;
    while (k < count && runs[k].To + Near < from) ++k;
    if (k < count && runs[k].From <= to + Near) {
        // Joins run k, and with it any later runs it now reaches.
        CellRun& joined = runs[k];
        joined.From = std::min(joined.From, from);
        joined.To = std::max(joined.To, to);
        int next = k + 1;
        for (; next < count && runs[next].From <= joined.To + Near; ++next)
            joined.To = std::max(joined.To, runs[next].To);
        std::copy(runs + next, runs + count, runs + k + 1);
        count = static_cast<uint8_t>(count - (next - k - 1));
        return;
    }
    if (count == MostRuns) {
        // No place for another: the run beside it takes it in, and the
        // cells between are looked through.
        CellRun& wider = runs[k == count ? k - 1 : k];
        wider.From = std::min(wider.From, from);
        wider.To = std::max(wider.To, to);
        return;
    }
    std::copy_backward(runs + k, runs + count, runs + count + 1);
    runs[k] = {from, to};
    ++count;
}

void CoverageRaster::Line(Point from, Point to)
{
    if (from.Y == to.Y || !std::isfinite(from.X + from.Y + to.X + to.Y))
        return;
    const float direction = from.Y < to.Y ? 1.0f : -1.0f;
    if (from.Y > to.Y)
        std::swap(from, to);
    // Only the rows of the box.
    double top = std::max(from.Y, 0.0), bottom = std::min(to.Y, static_cast<double>(height_));
    if (top >= bottom)
        return;
    const double slope = (to.X - from.X) / (to.Y - from.Y);
    for (int row = static_cast<int>(top); row < bottom; ++row) {
        double y0 = std::max(top, static_cast<double>(row)), y1 = std::min(bottom, row + 1.0);
        double x0 = from.X + (y0 - from.Y) * slope, x1 = from.X + (y1 - from.Y) * slope;
        // Left of the box a line still winds round every pixel to its right:
        // it counts as if it ran down the box's left edge. Right of the box
        // it counts for nothing in it.
        auto clipped = [&](double xa, double ya, double xb, double yb) {
            if (xa > xb) {
                std::swap(xa, xb);
                std::swap(ya, yb);
            }
            const double w = width_;
            if (xb <= 0) {
                RowPart(row, 0, ya, 0, yb, direction);
                return;
            }
            if (xa >= w) {
                RowPart(row, w, ya, w, yb, direction);
                return;
            }
            // Where the line meets the box's sides.
            auto yAt = [&](double x) { return ya + (yb - ya) * (x - xa) / (xb - xa); };
            double left = std::max(xa, 0.0), right = std::min(xb, w);
            double yLeft = xa < 0 ? yAt(0) : ya, yRight = xb > w ? yAt(w) : yb;
            if (xa < 0)
                RowPart(row, 0, ya, 0, yLeft, direction);
            RowPart(row, left, yLeft, right, yRight, direction);
            if (xb > w)
                RowPart(row, w, yRight, w, yb, direction);
        };
        clipped(x0, y0, x1, y1);
    }
}

void CoverageRaster::RowPart(int row, double x0, double y0, double x1, double y1, float direction)
{
    // A pixel left of the part gains nothing from it, one right of it the
    // part's whole signed height h, and one it crosses h times the share of
    // the part's span that lies right of the part within the pixel. The
    // cells take the differences from pixel to pixel, so that a row's
    // running sum gives each pixel its own.
    const int32_t height = Rounded(std::fabs(y1 - y0) * Whole) * static_cast<int32_t>(direction);
    if (height == 0)
        return;
    int32_t* area = &area_[static_cast<size_t>(row) * static_cast<size_t>(width_ + 1)];
    if (x0 > x1)
        std::swap(x0, x1);
    const int first = static_cast<int>(x0), last = std::min(static_cast<int>(x1), width_);
    // Each part's cells add up to its height exactly: the last takes what
    // rounding left.
    auto spread = [&](int column, double share, int32_t& left) {
        int32_t part = Rounded(height * share);
        area[column] += part;
        left -= part;
    };
    int32_t left = height;
    if (last == first || x1 == x0) {
        // Within one column: the share right of the part's middle.
        spread(first, 1 - ((x0 + x1) / 2 - first), left);
        if (first < width_)
            area[first + 1] += left;
        Touch(row, first, first + 1);
        return;
    }
    // Across columns: the share of the part left of column c's right edge,
    // each bit of it weighed by how much of the column lies right of it.
    auto share = [&](int column) {
        double before = std::clamp(static_cast<double>(column), x0, x1);
        double after = std::clamp(column + 1.0, x0, x1);
        double within = (after - before) * (column + 1 - (before + after) / 2);
        return ((before - x0) + within) / (x1 - x0);
    };
    double previous = 0;
    for (int column = first; column <= last; ++column) {
        double shared = share(column);
        spread(column, shared - previous, left);
        previous = shared;
    }
    if (last < width_)
        area[last + 1] += left;
    Touch(row, first, last + 1);
}

CoverageRasters::~CoverageRasters()
{
    for (std::atomic<CoverageRaster*>& place : kept_) delete place.load();
}

std::unique_ptr<CoverageRaster> CoverageRasters::Take()
{
    for (std::atomic<CoverageRaster*>& place : kept_)
        if (CoverageRaster* raster = place.exchange(nullptr, std::memory_order_acquire))
            return std::unique_ptr<CoverageRaster>(raster);
    return std::make_unique<CoverageRaster>();
}

void CoverageRasters::Keep(std::unique_ptr<CoverageRaster> raster) noexcept
{
    if (!raster || raster->Cells() > MostKeptCells)
        return;
    for (std::atomic<CoverageRaster*>& place : kept_) {
        CoverageRaster* empty = nullptr;
        if (place.compare_exchange_strong(empty, raster.get(), std::memory_order_release)) {
            raster.release();
            return;
        }
    }
    // Not kept: the next band makes a raster afresh.
}

}
