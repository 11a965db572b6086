#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Coverage.h"

namespace {

using namespace tvmplayer;

constexpr double Pi = 3.14159265358979323846;

Contour Polygon(const std::vector<Point>& points)
{
    Contour contour{points.front(), {}};
    for (size_t i = 1; i < points.size(); ++i) contour.Segments.push_back({{}, points[i], false});
    contour.Segments.push_back({{}, points.front(), false});
    return contour;
}

Contour Rectangle(double x0, double y0, double x1, double y1)
{
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A circle of four quadratic curves, one a quarter, as shapes store them.
Contour Circle(double cx, double cy, double r, bool clockwise = true)
{
    std::vector<Point> on, off;
    for (int i = 0; i < 8; ++i) {
        double a = (clockwise ? 1 : -1) * i * Pi / 4;
        // Off the curve where the tangents at its ends meet.
        double radius = i % 2 ? r / std::cos(Pi / 4) : r;
        (i % 2 ? off : on).push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    Contour contour{on[0], {}};
    for (int i = 0; i < 4; ++i) contour.Segments.push_back({off[i], on[(i + 1) % 4], true});
    return contour;
}

std::vector<uint8_t> Covered(const std::vector<Contour>& contours, int width, int height, bool winding,
                             int x = 0, int y = 0, CoverageRaster&& raster = CoverageRaster())
{
    CoverageBox box = raster.Cover(contours, Matrix(), x, y, width, height, winding);
    std::vector<uint8_t> out;
    for (int row = 0; row < height; ++row) {
        out.insert(out.end(), box.Row(row), box.Row(row) + width);
        // Each row's span holds all of its coverage.
        for (int column = 0; column < width; ++column) {
            if (column < box.SpanFrom[row] || column >= box.SpanTo[row]) {
                EXPECT_EQ(box.Row(row)[column], 0) << "row " << row << ", column " << column;
            }
        }
    }
    return out;
}

// The signed area of the part of a closed polygon inside a pixel.
double AreaInPixel(const std::vector<Point>& polygon, int x, int y)
{
    std::vector<Point> clipped = polygon;
    // Cut by each side of the pixel in turn: keep what lies inside.
    auto cut = [&](auto inside, auto cross) {
        std::vector<Point> kept;
        for (size_t i = 0; i < clipped.size(); ++i) {
            Point a = clipped[i], b = clipped[(i + 1) % clipped.size()];
            if (inside(a)) kept.push_back(a);
            if (inside(a) != inside(b)) kept.push_back(cross(a, b));
        }
        clipped = kept;
    };
    auto atX = [](double edge) {
        return [edge](Point a, Point b) { return Point{edge, a.Y + (b.Y - a.Y) * (edge - a.X) / (b.X - a.X)}; };
    };
    auto atY = [](double edge) {
        return [edge](Point a, Point b) { return Point{a.X + (b.X - a.X) * (edge - a.Y) / (b.Y - a.Y), edge}; };
    };
    cut([&](Point p) { return p.X >= x; }, atX(x));
    cut([&](Point p) { return p.X <= x + 1; }, atX(x + 1));
    cut([&](Point p) { return p.Y >= y; }, atY(y));
    cut([&](Point p) { return p.Y <= y + 1; }, atY(y + 1));
    double area = 0;
    for (size_t i = 0; i < clipped.size(); ++i) {
        Point a = clipped[i], b = clipped[(i + 1) % clipped.size()];
        area += a.X * b.Y - b.X * a.Y;
    }
    return area / 2;
}

// The contour's points, its curves cut into many short lines.
std::vector<Point> Flattened(const Contour& contour)
{
    std::vector<Point> points{contour.Start};
    Point at = contour.Start;
    for (const Segment& s : contour.Segments) {
        for (int i = 1; s.Curve && i < 64; ++i) {
            double t = i / 64.0, u = 1 - t;
            points.push_back({u * u * at.X + 2 * u * t * s.Control.X + t * t * s.To.X,
                              u * u * at.Y + 2 * u * t * s.Control.Y + t * t * s.To.Y});
        }
        points.push_back(s.To);
        at = s.To;
    }
    return points;
}

// The coverage the outline gives each pixel, worked out exactly: the area
// of each pixel inside, counted as often as the outline winds round it and
// taken by the fill rule. Exact where no two edges cross inside a pixel.
std::vector<uint8_t> ExactlyCovered(const std::vector<Contour>& contours, int width, int height, bool winding)
{
    std::vector<std::vector<Point>> polygons;
    for (const Contour& contour : contours) polygons.push_back(Flattened(contour));
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double wound = 0;
            for (const auto& polygon : polygons) wound += AreaInPixel(polygon, x, y);
            double inside = std::fabs(wound);
            if (!winding) {
                inside = std::fmod(inside, 2.0);
                if (inside > 1) inside = 2 - inside;
            }
            out.push_back(static_cast<uint8_t>(std::lround(std::min(inside, 1.0) * 255)));
        }
    return out;
}

// Each pixel of a rectangle with edges across pixels is covered by its
// area inside, to the level.
TEST(Coverage, ARectangleCoversEachPixelByItsAreaInside)
{
    const double x0 = 2.25, y0 = 1.5, x1 = 7.75, y1 = 6.125;
    std::vector<uint8_t> covered = Covered({Rectangle(x0, y0, x1, y1)}, 10, 8, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            double w = std::max(0.0, std::min<double>(x + 1, x1) - std::max<double>(x, x0));
            double h = std::max(0.0, std::min<double>(y + 1, y1) - std::max<double>(y, y0));
            EXPECT_NEAR(covered[static_cast<size_t>(y) * 10 + x], std::lround(w * h * 255), 1)
                << "pixel " << x << "," << y;
        }
}

// A ring of two circles wound the same way: even-odd leaves its hole empty,
// non-zero fills it; a hole wound the other way stays empty either way.
TEST(Coverage, FillRulesDecideWhatWindingTwiceIs)
{
    const std::vector<Contour> same{Circle(20, 20, 15), Circle(20, 20, 7)};
    const std::vector<Contour> opposite{Circle(20, 20, 15), Circle(20, 20, 7, false)};
    EXPECT_EQ(Covered(same, 40, 40, false)[20 * 40 + 20], 0);
    EXPECT_EQ(Covered(same, 40, 40, true)[20 * 40 + 20], 255);
    EXPECT_EQ(Covered(opposite, 40, 40, true)[20 * 40 + 20], 0);
    EXPECT_EQ(Covered(same, 40, 40, false)[20 * 40 + 10], 255);
}

// Slopes, curves, holes and both fill rules: each pixel is covered by the
// area of it inside, within two levels; a curve, cut into lines within a
// thirty-second of a pixel of it, within eight.
TEST(Coverage, EachPixelIsCoveredByItsAreaInside)
{
    struct Case {
        std::vector<Contour> Contours;
        int Tolerance;
        bool EvenOddOnly = false;  // a ring's hole is filled without the even-odd rule
    };
    const std::vector<Case> cases{
        {{Rectangle(2.25, 1.5, 47.75, 36.125)}, 2},
        {{Polygon({{3.1, 4.9}, {55.2, 12.7}, {20.4, 47.3}})}, 2},
        {{Polygon({{59.5, 0.2}, {0.3, 1.1}, {30, 49.9}})}, 2},  // shallow, and wound the other way
        {{Circle(30.3, 25.7, 21.2)}, 8},
        {{Circle(30, 25, 20), Circle(28, 25, 9)}, 8, true},
        // Three slanted teeth: six edges, far apart, cross every row.
        {{Polygon({{1.3, 1.2}, {11.6, 1.5}, {15.4, 48.3}, {5.2, 48.6}}),
          Polygon({{21.7, 1.4}, {32.1, 1.1}, {35.9, 48.7}, {25.6, 48.2}}),
          Polygon({{42.2, 1.6}, {52.5, 1.3}, {56.3, 48.4}, {46.1, 48.5}})},
         2},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        for (bool winding : {false, true}) {
            if (cases[i].EvenOddOnly && winding)
                continue;
            std::vector<uint8_t> ours = Covered(cases[i].Contours, 60, 50, winding);
            std::vector<uint8_t> exact = ExactlyCovered(cases[i].Contours, 60, 50, winding);
            int worst = 0;
            for (size_t p = 0; p < ours.size(); ++p) worst = std::max(worst, std::abs(ours[p] - exact[p]));
            EXPECT_LE(worst, cases[i].Tolerance) << "case " << i << (winding ? ", non-zero" : ", even-odd");
        }
}

// A box that takes in only part of a shape covers its pixels as the whole
// shape's coverage has them: edges left of the box still wind round it,
// those above, below and right of it count for nothing.
TEST(Coverage, APartOfTheShapeCoversAsTheWhole)
{
    const std::vector<Contour> shape{Circle(30.3, 25.7, 21.2), Polygon({{-40, 10}, {90, 12}, {80, 30}, {-30, 28}})};
    std::vector<uint8_t> whole = Covered(shape, 60, 50, false);
    const int x = 17, y = 9, width = 25, height = 30;
    std::vector<uint8_t> part = Covered(shape, width, height, false, x, y);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            EXPECT_NEAR(part[static_cast<size_t>(row) * width + column],
                        whole[static_cast<size_t>(row + y) * 60 + column + x], 1)
                << "pixel " << column + x << "," << row + y;
}

// Rasters taken at once are apart; one kept and taken again, after a wider
// and taller box, covers a narrower one as a new raster does. One grown for
// a whole large frame is not kept.
TEST(Coverage, AKeptRasterCoversAsANewOne)
{
    CoverageRasters rasters;
    std::unique_ptr<CoverageRaster> first = rasters.Take(), second = rasters.Take();
    EXPECT_NE(first.get(), second.get());
    CoverageRaster* used = first.get();
    const std::vector<Contour> ring{Circle(30, 25, 20), Circle(28, 25, 9)};
    Covered(ring, 60, 50, false, 0, 0, std::move(*first));
    rasters.Keep(std::move(first));
    std::unique_ptr<CoverageRaster> again = rasters.Take();
    EXPECT_EQ(again.get(), used);
    const std::vector<Contour> triangle{Polygon({{3.1, 4.9}, {55.2, 12.7}, {20.4, 47.3}})};
    EXPECT_EQ(Covered(triangle, 25, 30, true, 17, 9, std::move(*again)), Covered(triangle, 25, 30, true, 17, 9));

    Covered(triangle, 1280, 720, true, 0, 0, std::move(*again));
    rasters.Keep(std::move(again));
    EXPECT_EQ(rasters.Take()->Cells(), 0u) << "a new raster, none grown";
}

// The bands of a frame take and keep rasters at once: no raster is ever
// held by two of them.
TEST(Coverage, RastersTakenAtOnceAreNeverShared)
{
    CoverageRasters rasters;
    std::mutex lock;
    std::set<CoverageRaster*> held;
    bool shared = false;
    std::vector<std::thread> bands;
    for (int band = 0; band < 8; ++band)
        bands.emplace_back([&] {
            for (int frame = 0; frame < 2000; ++frame) {
                std::unique_ptr<CoverageRaster> raster = rasters.Take();
                {
                    std::lock_guard guard(lock);
                    shared = shared || !held.insert(raster.get()).second;
                }
                {
                    std::lock_guard guard(lock);
                    held.erase(raster.get());
                }
                rasters.Keep(std::move(raster));
            }
        });
    for (std::thread& band : bands) band.join();
    EXPECT_FALSE(shared);
}

}
