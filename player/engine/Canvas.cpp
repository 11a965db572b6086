#include "Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tvmplayer {
namespace {

// Where a shape's picture may be copied to, in whole pixels from the
// surface's origin: beyond, pixel coordinates would overflow.
constexpr double MaxPictureOffset = 1 << 20;

// How far beyond its ink's box a device character's pixels may lie, as its
// origin is rounded to a pixel and its edges smoothed.
constexpr int GlyphPixelReach = 2;

// A band has at least this many rows: below, each band would spend more on
// setting every path up again than on its pixels. With twelve, a 550x400
// frame of 200 shapes took a seventh more processor time than with 24, and
// longer.
constexpr int MinBandRows = 24;

template <typename... TVisit>
struct Visitor : TVisit... {
    using TVisit::operator()...;
};
// Spelt out for compilers that deduce no aggregate's arguments.
template <typename... TVisit>
Visitor(TVisit...) -> Visitor<TVisit...>;

// The pixels a shape of that extent may touch when drawn with toSurface:
// the edges' box, widened by the lines' reach and a pixel of
// anti-aliasing. None when it would be too large to keep.
std::optional<PixelBox> PictureBox(const Extent& extent, const Matrix& toSurface)
{
    const Matrix& m = toSurface;
    double reach = 1;
    if (extent.Lines) {
        double stretch = std::sqrt(m.A * m.A + m.B * m.B + m.C * m.C + m.D * m.D);
        double width = std::max(extent.WidestLine, 1 / std::sqrt(std::fabs(m.Determinant())));
        reach += std::max(width * stretch, extent.WidestUnscaledLine / TwipsPerSurfacePixel) * extent.JoinReach / 2;
    }
    const SurfaceRect edges = RectangleBounds(extent.Min, extent.Max, m);
    const double x0 = std::floor(edges.X0 - reach), y0 = std::floor(edges.Y0 - reach);
    const double x1 = std::ceil(edges.X1 + reach), y1 = std::ceil(edges.Y1 + reach);
    if (!std::isfinite(x0 + y0 + x1 + y1) || (x1 - x0) * (y1 - y0) > MaxPicturePixels)
        return std::nullopt;
    return PixelBox{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// The row of a coordinate, which may lie far beyond the rows there are.
int RowAt(double y)
{
    return static_cast<int>(std::clamp(y, -1e9, 1e9));
}

}

Canvas::Canvas(const Surface& surface, ShapeCache* shapes, RenderQuality quality, Workers* workers,
               int64_t minBandPixels, Memory* memory)
    : surface_(surface), shapes_(shapes), quality_(quality), workers_(workers), minBandPixels_(minBandPixels),
      memory_(memory)
{
    PrepareCairo();
    if (memory_)
        steps_.swap(memory_->steps_);
}

Canvas::~Canvas()
{
    try {
        Join();
    } catch (...) {
        // A band that failed leaves its rows as they were; nobody is left to hear of it.
    }
    if (memory_) {
        steps_.clear();
        memory_->steps_.swap(steps_);
    }
}

std::optional<Canvas::Colours> Canvas::ColoursOf(const Paint& paint, const Matrix& toSurface) const
{
    if (!Usable(toSurface))
        return std::nullopt;
    auto shading = std::make_shared<const FillShading>(paint.Fill, paint.Image, toSurface.Then(paint.Fill.Transform),
                                                       quality_ >= RenderQuality::High);
    if (shading->Empty() || shading->Clear())
        return std::nullopt;
    return Colours{std::move(shading), paint.Held};
}

void Canvas::Fill(const std::vector<Contour>& contours, const Matrix& toSurface, const Paint& paint, bool winding,
                  Keeping keeping)
{
    std::optional<Colours> colours = ColoursOf(paint, toSurface);
    if (!colours)
        return;
    SurfaceRect bounds = ContourBounds(contours, toSurface);
    recording_->push_back({FillStep{{contours, keeping}, toSurface, std::move(*colours), winding},
                           {RowAt(std::floor(bounds.Y0)), RowAt(std::ceil(bounds.Y1))}});
}

void Canvas::Stroke(const std::vector<Contour>& contours, const Matrix& toSurface, const LineStyle& line,
                    const Paint& paint, Keeping keeping)
{
    std::optional<Colours> colours = ColoursOf(paint, toSurface);
    if (!colours)
        return;
    SurfaceRect bounds = ContourBounds(contours, toSurface);
    double reach = StrokeReach(line, toSurface);
    recording_->push_back({StrokeStep{{contours, keeping}, toSurface, line, std::move(*colours)},
                           {RowAt(std::floor(bounds.Y0 - reach)), RowAt(std::ceil(bounds.Y1 + reach))}});
}

void Canvas::ShowDeviceGlyph(const TextStyle& style, char32_t code, const Matrix& toSurface, const Paint& paint)
{
    if (!Usable(toSurface))
        return;
    // Bands beyond the rows a character can reach need not draw it, which
    // each would do again, one at a time under the fonts' lock.
    const std::optional<SurfaceRect> ink = Rasterizer::DeviceGlyphInk(style, code, toSurface, quality_);
    if (!ink)
        return;
    const double top = ink->Y0, bottom = ink->Y1;
    Rows where;
    if (std::isfinite(top) && std::isfinite(bottom))
        where = {RowAt(std::floor(top) - GlyphPixelReach), RowAt(std::ceil(bottom) + GlyphPixelReach)};
    recording_->push_back({GlyphStep{style, code, toSurface, paint}, where});
}

void Canvas::DrawShape(PictureKey key, const Extent& extent, const Matrix& toSurface,
                       const std::function<void(const Matrix&)>& draw)
{
    // Whole pixels of translation move the picture and leave the pixels
    // drawn as they are; the rest goes into the key.
    double wholeX = std::floor(toSurface.Tx), wholeY = std::floor(toSurface.Ty);
    if (!shapes_ || !Usable(toSurface) || std::fabs(wholeX) > MaxPictureOffset || std::fabs(wholeY) > MaxPictureOffset)
        return draw(toSurface);
    Matrix rest = toSurface;
    rest.Tx -= wholeX;
    rest.Ty -= wholeY;
    std::optional<PixelBox> box = PictureBox(extent, rest);
    if (!box)
        return draw(toSurface);
    key.Placement = rest;
    key.Quality = quality_;
    ShapePicture& picture = shapes_->Visit(key, static_cast<size_t>(box->Width) * box->Height * 4);
    if (!picture.Image) {
        if (!picture.Worth)
            return draw(toSurface);
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box->Width, box->Height);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return draw(toSurface);
        }
        // The picture is drawn now, on this thread: the frame's bands only
        // copy it.
        std::vector<Step> steps;
        std::vector<Step>* outer = std::exchange(recording_, &steps);
        rest.Tx -= box->X;
        rest.Ty -= box->Y;
        draw(rest);
        recording_ = outer;
        Draw(steps, ImagePixels(image), 0);
        cairo_surface_mark_dirty(image);
        picture.Image = image;
        picture.X = box->X;
        picture.Y = box->Y;
        shapes_->Keep(picture);
    }
    int x = static_cast<int>(wholeX) + picture.X, y = static_cast<int>(wholeY) + picture.Y;
    // Held until drawn: the cache may let the picture go before that.
    std::shared_ptr<cairo_surface_t> held(cairo_surface_reference(picture.Image), cairo_surface_destroy);
    Surface pixels = ImagePixels(picture.Image);
    recording_->push_back({PictureStep{std::move(held), pixels, x, y}, {y, y + pixels.Height}});
}

void Canvas::BeginMask()
{
    openMasks_.push_back({recording_, recording_->size(), recording_->size()});
    recording_->push_back({MaskStep{}, {}});
}

void Canvas::BeginMasked()
{
    if (!openMasks_.empty() && openMasks_.back().Steps == recording_)
        openMasks_.back().Masked = recording_->size();
    recording_->push_back({Bracket::BeginMasked, {}});
}

void Canvas::EndMasked()
{
    if (!openMasks_.empty() && openMasks_.back().Steps == recording_) {
        const OpenMask open = openMasks_.back();
        openMasks_.pop_back();
        std::vector<Step>& steps = *recording_;
        // The rows any of the steps from first up to next may touch.
        auto touched = [&](size_t first, size_t next) {
            Rows rows{INT32_MAX, INT32_MIN};
            for (size_t i = first; i < next; ++i) {
                rows.Top = std::min(rows.Top, steps[i].Where.Top);
                rows.Bottom = std::max(rows.Bottom, steps[i].Where.Bottom);
            }
            return rows;
        };
        const Rows mask = touched(open.Begin + 1, open.Masked), masked = touched(open.Masked + 1, steps.size());
        Rows& where = steps[open.Begin].Where;
        where = {std::max(mask.Top, masked.Top), std::min(mask.Bottom, masked.Bottom)};
        if (where.Bottom <= where.Top)
            where = {0, 0};
        std::get<MaskStep>(steps[open.Begin].What).End = steps.size();
    }
    recording_->push_back({Bracket::EndMasked, {}});
}

void Canvas::BeginLayer(double reach)
{
    const int pixels = reach > 0 ? static_cast<int>(std::ceil(std::min(reach, double{MaxLayerReach}))) : 0;
    recording_->push_back({LayerBeginStep{pixels}, {}});
}

void Canvas::EndLayer(const std::vector<Filter>& filters, BlendMode mode, double scaleX, double scaleY,
                      const std::optional<SurfaceRect>& bounds)
{
    recording_->push_back({LayerEndStep{filters, mode, scaleX, scaleY, bounds}, {}});
}

int Canvas::Bands() const
{
    if (!workers_)
        return 1;
    int64_t rows = 0;
    for (const Step& step : steps_) {
        // A filter takes in the pixels around each: a band would lack the
        // rows beyond its own.
        if (const auto* end = std::get_if<LayerEndStep>(&step.What); end && !end->Filters.empty())
            return 1;
        rows += std::clamp(step.Where.Bottom, 0, surface_.Height) - std::clamp(step.Where.Top, 0, surface_.Height);
    }
    // Every row a step may touch counts as whole.
    const int64_t pixels = rows * surface_.Width;
    const int64_t most = std::max(std::min(surface_.Height / MinBandRows, workers_->Count() * 4), 1);
    return static_cast<int>(std::clamp<int64_t>(minBandPixels_ > 0 ? pixels / minBandPixels_ : most, 1, most));
}

void Canvas::Start(RowsDrawn drawn, std::optional<Colour> ground)
{
    drawn_ = std::move(drawn);
    ground_ = ground;
    bands_ = steps_.empty() ? 1 : Bands();
    joined_ = false;
    if (bands_ == 1) {
        DrawBand(0);
        return Join();
    }
    workers_->Start(bands_, band_);
}

void Canvas::Join()
{
    if (joined_)
        return;
    joined_ = true;
    if (bands_ > 1)
        workers_->Join();
    steps_.clear();
}

void Canvas::Finish(const RowsDrawn& drawn, std::optional<Colour> ground)
{
    Start(drawn, ground);
    Join();
}

void Canvas::DrawBand(int band) const
{
    const int first = surface_.Height * band / bands_, next = surface_.Height * (band + 1) / bands_;
    const Surface rows{surface_.Pixels + static_cast<ptrdiff_t>(first) * surface_.Stride, surface_.Width,
                       next - first, surface_.Stride};
    if (ground_)
        tvmplayer::Fill(rows, *ground_);
    if (!steps_.empty())
        Draw(steps_, rows, first);
    if (drawn_)
        drawn_(first, next);
}

void Canvas::Draw(const std::vector<Step>& steps, const Surface& band, int first) const
{
    Rasterizer rasterizer(band, first, quality_, memory_ ? &memory_->rasters_ : nullptr);
    const int next = first + band.Height;
    // How far past the band the pixels of each layer open reach, innermost
    // last: a layer without room of its own lies in the one around it. A
    // step whose rows miss the band may still cast a shadow or glow onto it
    // from there.
    std::vector<int> reaches;
    const Visitor draw{
        [&](const FillStep& fill) {
            rasterizer.Fill(*fill.Contours, fill.ToSurface, *fill.Paint.Shading, fill.Winding);
        },
        [&](const StrokeStep& line) {
            rasterizer.Stroke(*line.Contours, line.ToSurface, line.Line, *line.Paint.Shading);
        },
        [&](const GlyphStep& glyph) {
            rasterizer.ShowDeviceGlyph(glyph.Style, glyph.Code, glyph.ToSurface, glyph.Paint);
        },
        [&](const PictureStep& picture) { rasterizer.DrawPicture(picture.Pixels, picture.X, picture.Y); },
        [&](const MaskStep&) { rasterizer.BeginMask(); },
        [&](Bracket bracket) {
            switch (bracket) {
            case Bracket::BeginMasked: rasterizer.BeginMasked(); break;
            case Bracket::EndMasked: rasterizer.EndMasked(); break;
            }
        },
        [&](const LayerBeginStep& begin) {
            rasterizer.BeginLayer(begin.Reach);
            reaches.push_back(begin.Reach > 0 ? std::min(begin.Reach, MaxLayerReach)
                                              : reaches.empty() ? 0 : reaches.back());
        },
        [&](const LayerEndStep& end) {
            rasterizer.EndLayer(end.Filters, end.Mode, end.ScaleX, end.ScaleY, end.Bounds);
            if (!reaches.empty())
                reaches.pop_back();
        },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const int64_t reach = reaches.empty() ? 0 : reaches.back();
        if (int64_t{step.Where.Bottom} + reach > first && int64_t{step.Where.Top} - reach < next)
            std::visit(draw, step.What);
        else if (const auto* mask = std::get_if<MaskStep>(&step.What))
            i = std::max(i, mask->End);
    }
}

}
