#include "HairlineWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tvmplayer {
namespace {

// Pixels beyond this from the mask's origin are as far as any: a hostile
// movie's coordinates then neither overflow nor walk for ever.
constexpr double Farthest = 1 << 28;

// A curve is cut into lines that stray this far from it at most, in pixels.
constexpr double CurveTolerance = 0.1;
// Into this many at most.
constexpr int MostCurvePieces = 1 << 14;

struct Pixel {
    int64_t X, Y;
    bool operator==(const Pixel&) const = default;
};

// The pixel a coordinate falls in; on a pixel's edge, the one before it.
// A coordinate a hair past an edge, as a scale such as 1.7 leaves one, is
// on it.
int64_t PixelAt(double v)
{
    constexpr double Slack = 1e-6;
    return static_cast<int64_t>(std::ceil(std::clamp(v, -Farthest, Farthest) - Slack)) - 1;
}

Pixel PixelOf(Point p)
{
    return {PixelAt(p.X), PixelAt(p.Y)};
}

// Hears of the pixels of the walk in their order; covers those of the mask.
class Walk {
public:
    explicit Walk(const CoverageMask& mask) : mask_(mask) {}

    // Each pixel from one to the other, both included, one per step along
    // the axis they lie furthest apart on, the other axis stepping as the
    // straight line between them does; only those near the mask are heard.
    template <typename THear>
    static void Line(Pixel from, Pixel to, const CoverageMask& mask, THear hear)
    {
        const int64_t dx = to.X - from.X, dy = to.Y - from.Y;
        const bool flat = std::llabs(dx) >= std::llabs(dy);
        const int64_t major = flat ? dx : dy, minor = flat ? dy : dx;
        const int64_t start = flat ? from.X : from.Y, startMinor = flat ? from.Y : from.X;
        // Only the steps whose pixels lie within a pixel of the mask.
        const int64_t low = -2, high = (flat ? mask.Width : mask.Height) + 1;
        const int64_t step = major < 0 ? -1 : 1;
        int64_t first = 0, last = std::llabs(major);
        if (major != 0) {
            const int64_t lowStep = (low - start) * step, highStep = (high - start) * step;
            first = std::max(first, std::min(lowStep, highStep));
            last = std::min(last, std::max(lowStep, highStep));
        }
        for (int64_t i = first; i <= last; ++i) {
            // Rounded to the nearest pixel, halves away from the start.
            const int64_t across = major == 0 ? 0 : (2 * i * std::llabs(minor) + std::llabs(major)) / (2 * std::llabs(major));
            const int64_t along = start + i * step, aside = startMinor + (minor < 0 ? -across : across);
            hear(flat ? Pixel{along, aside} : Pixel{aside, along});
        }
    }

    void Cover(Pixel p) const
    {
        if (p.X >= 0 && p.Y >= 0 && p.X < mask_.Width && p.Y < mask_.Height)
            mask_.Bytes[p.Y * mask_.Stride + p.X] = 0xFF;
    }

    void Straight(Point from, Point to) const
    {
        Line(PixelOf(from), PixelOf(to), mask_, [&](Pixel p) { Cover(p); });
    }

    // The curve's pixels in their order, leaving out any that joins a step
    // along one axis to a step along the other: a diagonal step takes its
    // place.
    void Curve(Point from, Point control, Point to)
    {
        const double bendX = from.X - 2 * control.X + to.X, bendY = from.Y - 2 * control.Y + to.Y;
        // A quadratic strays from a chord over a 1/n part of it by its bend / (4 n^2).
        const double pieces = std::ceil(std::sqrt(std::hypot(bendX, bendY) / (4 * CurveTolerance)));
        const int count = static_cast<int>(std::clamp(pieces, 1.0, static_cast<double>(MostCurvePieces)));
        chain_.clear();
        Pixel at = PixelOf(from);
        for (int i = 1; i <= count; ++i) {
            const double t = static_cast<double>(i) / count, u = 1 - t;
            const Point p{u * u * from.X + 2 * u * t * control.X + t * t * to.X,
                          u * u * from.Y + 2 * u * t * control.Y + t * t * to.Y};
            const Pixel next = PixelOf(p);
            Line(at, next, mask_, [&](Pixel p) { Chain(p); });
            at = next;
        }
        for (const Pixel& p : chain_) Cover(p);
    }

private:
    void Chain(Pixel p)
    {
        if (!chain_.empty() && chain_.back() == p)
            return;
        if (chain_.size() >= 2) {
            const Pixel before = chain_[chain_.size() - 2];
            if (std::llabs(before.X - p.X) == 1 && std::llabs(before.Y - p.Y) == 1)
                chain_.pop_back();
        }
        chain_.push_back(p);
    }

    CoverageMask mask_;
    std::vector<Pixel> chain_;
};

}

void WalkHairlines(const std::vector<Contour>& contours, const Matrix& toMask, const CoverageMask& mask)
{
    Walk walk(mask);
    for (const Contour& contour : contours) {
        Point at = toMask.Apply(contour.Start);
        for (const Segment& segment : contour.Segments) {
            const Point to = toMask.Apply(segment.To);
            if (segment.Curve)
                walk.Curve(at, toMask.Apply(segment.Control), to);
            else
                walk.Straight(at, to);
            at = to;
        }
    }
}

}
