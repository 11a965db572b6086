#include "Rasterizer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "ActionText.h"
#include "DeviceFont.h"
#include "HairlineWalk.h"

namespace tvmplayer {
namespace {

// How a line's points reach the surface: through cairo's matrix, so that its
// pen takes the matrix's shape; or in surface pixels, for a round pen, as
// they fall, or each moved to the middle of the pixel it falls in or to the
// nearest corner of pixels.
enum class Snap : uint8_t { None, Surface, Centres, Edges };

cairo_matrix_t ToCairo(const Matrix& m)
{
    cairo_matrix_t out;
    cairo_matrix_init(&out, m.A, m.B, m.C, m.D, m.Tx, m.Ty);
    return out;
}

cairo_fill_rule_t FillRule(bool winding)
{
    return winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
}

cairo_operator_t Operator(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Add: return CAIRO_OPERATOR_ADD;
    case BlendMode::Alpha: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::Erase: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    default: return CAIRO_OPERATOR_OVER;
    }
}

bool SetPath(cairo_t* cairo, const std::vector<Contour>& contours, const Matrix& toSurface, Snap snap)
{
    if (!Usable(toSurface))
        return false;
    bool snapped = snap != Snap::None;
    Matrix matrix = snapped ? Matrix() : toSurface;
    // A point on a pixel's edge stays there whatever rounding a scale such
    // as 1.7 left in it: a whole pixel has no tiny part to the left.
    constexpr double Slack = 1e-6;
    double shift = snap == Snap::Centres ? 0 : 0.5, onto = snap == Snap::Centres ? 0.5 : 0;
    auto place = [&](Point p) {
        if (!snapped)
            return p;
        p = toSurface.Apply(p);
        if (snap == Snap::Surface)
            return p;
        return Point{std::floor(p.X + shift + Slack) + onto, std::floor(p.Y + shift + Slack) + onto};
    };
    cairo_matrix_t cairoMatrix = ToCairo(matrix);
    cairo_set_matrix(cairo, &cairoMatrix);
    cairo_new_path(cairo);
    for (const Contour& contour : contours) {
        Point start = place(contour.Start), at = start, from = contour.Start;
        cairo_move_to(cairo, at.X, at.Y);
        for (const Segment& segment : contour.Segments) {
            Point to = place(segment.To);
            if (segment.Curve) {
                // The control moves as its ends moved, on average.
                Point c = snapped ? toSurface.Apply(segment.Control) : segment.Control;
                if (snapped) {
                    Point fromMoved = toSurface.Apply(from), toMoved = toSurface.Apply(segment.To);
                    c.X += (at.X - fromMoved.X + to.X - toMoved.X) / 2;
                    c.Y += (at.Y - fromMoved.Y + to.Y - toMoved.Y) / 2;
                }
                // The quadratic curve as the cubic that traces it.
                cairo_curve_to(cairo, at.X + (c.X - at.X) * 2 / 3, at.Y + (c.Y - at.Y) * 2 / 3,
                               to.X + (c.X - to.X) * 2 / 3, to.Y + (c.Y - to.Y) * 2 / 3, to.X, to.Y);
            } else {
                cairo_line_to(cairo, to.X, to.Y);
            }
            at = to;
            from = segment.To;
        }
        if (from == contour.Start && contour.Segments.size() > 1)
            cairo_close_path(cairo);
    }
    return true;
}

// A line's width on the surface, in pixels, and how its points meet the grid.
struct LinePlacement {
    double Width;
    bool Thin;
    Snap Snapping;
    // Walked from pixel to pixel rather than stroked: an aliased hairline.
    bool Walked = false;
};

// How wide a line is on the surface, in pixels: its width scaled as far as
// the matrix keeps areas, or by the scale of the one axis its style lets
// scale it; with neither, not at all.
double SurfaceWidth(const LineStyle& line, const Matrix& m)
{
    if (line.NoHorizontalScale && line.NoVerticalScale)
        return line.Width / TwipsPerSurfacePixel;
    if (line.NoHorizontalScale)
        return line.Width * std::hypot(m.C, m.D);
    if (line.NoVerticalScale)
        return line.Width * std::hypot(m.A, m.B);
    return line.Width * std::sqrt(std::fabs(m.Determinant()));
}

// Whether a line's pen may take the matrix's shape: where the matrix only
// scales along the axes, each axis then scaling the width across the lines
// that run along the other; or where it turns but keeps shapes, the pen
// staying round. A pen turned and stretched, or sheared, would be narrow
// one way and wide another: a round one keeps the same width every way.
bool PenTakesMatrix(const LineStyle& line, const Matrix& m)
{
    if (line.NoHorizontalScale || line.NoVerticalScale)
        return false;
    if (m.B == 0 && m.C == 0)
        return true;
    constexpr double Slack = 1e-9;
    const double size = m.A * m.A + m.B * m.B + m.C * m.C + m.D * m.D;
    return std::fabs(m.A * m.A + m.B * m.B - m.C * m.C - m.D * m.D) <= Slack * size
           && std::fabs(m.A * m.C + m.B * m.D) <= Slack * size;
}

// Lines no wider than a pixel on the surface (hairlines among them) are
// drawn a pixel wide through the points they pass, smoothed over the pixels
// they cover part of; aliased, they are walked from pixel to pixel. A text
// field's border covers the pixels its points fall in, smoothed or not. A
// wider pixel hinted line's points move to whole pixels, so that its edges
// fall on pixel edges.
LinePlacement PlaceLine(const LineStyle& line, const Matrix& toSurface, RenderQuality quality)
{
    double width = SurfaceWidth(line, toSurface);
    bool thin = width <= 1;
    if (thin && line.FieldBorder)
        return {width, thin, Snap::Centres};
    if (thin)
        return {width, thin, Snap::Surface, quality == RenderQuality::Low};
    if (line.PixelHinting)
        return {width, thin, std::fmod(std::round(width), 2) == 1 ? Snap::Centres : Snap::Edges};
    return {width, thin, PenTakesMatrix(line, toSurface) ? Snap::None : Snap::Surface};
}

// Strokes the path set with toSurface on cairo: a path in surface pixels
// has its width in them too.
void StrokeLine(cairo_t* cairo, const std::vector<Contour>& contours, const Matrix& toSurface, const LineStyle& line,
                const LinePlacement& placed)
{
    if (!SetPath(cairo, contours, toSurface, placed.Snapping))
        return;
    cairo_set_line_width(cairo, placed.Thin ? 1 : placed.Snapping == Snap::None ? line.Width : placed.Width);
    cairo_set_line_cap(cairo, line.StartCap == Cap::None     ? CAIRO_LINE_CAP_BUTT
                              : line.StartCap == Cap::Square ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cairo, line.JoinStyle == Join::Bevel   ? CAIRO_LINE_JOIN_BEVEL
                               : line.JoinStyle == Join::Miter ? CAIRO_LINE_JOIN_MITER
                                                               : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cairo, std::max(line.MiterLimit, 1.0));
    cairo_stroke(cairo);
}

// The run of a row of coverage from its first pixel covered to its last,
// within the columns from up to to, looked for eight pixels at a time: the
// colours' stepping starts at that first pixel, wherever the span known
// for the row begins.
std::pair<int, int> CoveredSpan(const uint8_t* covered, int from, int to)
{
    int first = from, last = to;
    auto clear = [&](int at) {
        uint64_t eight;
        std::memcpy(&eight, covered + at, sizeof eight);
        return eight == 0;
    };
    while (first + 8 <= last && clear(first)) first += 8;
    while (first < last && covered[first] == 0) ++first;
    while (last - 8 >= first && clear(last - 8)) last -= 8;
    while (last > first && covered[last - 1] == 0) --last;
    return {first, last};
}

// The pixels of a width by height target that contours drawn with toPixels
// may touch, widened by reach; none when they touch no pixel of it.
std::optional<PixelBox> ContourBox(const std::vector<Contour>& contours, const Matrix& toPixels, double reach,
                                   int width, int height)
{
    SurfaceRect bounds = ContourBounds(contours, toPixels);
    double x0 = std::max(std::floor(bounds.X0 - reach), 0.0), y0 = std::max(std::floor(bounds.Y0 - reach), 0.0);
    double x1 = std::min(std::ceil(bounds.X1 + reach), static_cast<double>(width));
    double y1 = std::min(std::ceil(bounds.Y1 + reach), static_cast<double>(height));
    if (!(x0 < x1 && y0 < y1))
        return std::nullopt;
    return PixelBox{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// Sets the style's device font on a context, drawn with toSurface at the
// quality's smoothing; the device fonts' lock held.
void SetDeviceFont(cairo_t* cairo, const TextStyle& style, const Matrix& toSurface, RenderQuality quality)
{
    cairo_matrix_t matrix = ToCairo(toSurface);
    cairo_set_matrix(cairo, &matrix);
    cairo_font_face_t* face = CreateDeviceFace(style);
    cairo_set_font_face(cairo, face);
    cairo_font_face_destroy(face);
    cairo_set_font_size(cairo, style.Size);
    if (quality == RenderQuality::Low) {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_set_font_options(cairo, options);
        cairo_font_options_destroy(options);
    }
}

}

Surface ImagePixels(cairo_surface_t* image)
{
    cairo_surface_flush(image);
    return {reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image)), cairo_image_surface_get_width(image),
            cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image) / 4};
}

void PrepareCairo()
{
    // cairo built into a program rather than as a library of its own sets
    // its locks up when it first makes a surface or a pattern, for one thread
    // only, and a lock taken before that waits for ever: making a font face
    // takes one first. A surface is made once, before any other call.
    static const bool prepared = [] {
        cairo_surface_destroy(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
        return true;
    }();
    (void)prepared;
}

bool Usable(const Matrix& m)
{
    double det = m.Determinant();
    return std::isfinite(det) && det != 0 && std::isfinite(m.Tx) && std::isfinite(m.Ty);
}

SurfaceRect ContourBounds(const std::vector<Contour>& contours, const Matrix& toPixels)
{
    SurfaceRect bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
    auto take = [&](Point p) {
        p = toPixels.Apply(p);
        bounds.X0 = std::min(bounds.X0, p.X);
        bounds.Y0 = std::min(bounds.Y0, p.Y);
        bounds.X1 = std::max(bounds.X1, p.X);
        bounds.Y1 = std::max(bounds.Y1, p.Y);
    };
    for (const Contour& contour : contours) {
        take(contour.Start);
        for (const Segment& segment : contour.Segments) {
            if (segment.Curve)
                take(segment.Control);
            take(segment.To);
        }
    }
    return bounds;
}

SurfaceRect RectangleBounds(Point min, Point max, const Matrix& toPixels)
{
    // From a corner, so that one lost to a NaN loses the box.
    const Point first = toPixels.Apply(min);
    SurfaceRect bounds{first.X, first.Y, first.X, first.Y};
    for (Point corner : {Point{max.X, min.Y}, Point{min.X, max.Y}, max}) {
        const Point p = toPixels.Apply(corner);
        bounds = {std::min(bounds.X0, p.X), std::min(bounds.Y0, p.Y), std::max(bounds.X1, p.X),
                  std::max(bounds.Y1, p.Y)};
    }
    return bounds;
}

double StrokeReach(const LineStyle& line, const Matrix& toSurface)
{
    const Matrix& m = toSurface;
    const double width = SurfaceWidth(line, toSurface);
    double stretch = std::sqrt(m.A * m.A + m.B * m.B + m.C * m.C + m.D * m.D);
    // A pen that may take the matrix's shape reaches as far as it stretches.
    const bool scaled = !line.NoHorizontalScale && !line.NoVerticalScale;
    double half = width <= 1 ? 0.5 : (scaled ? std::max(line.Width * stretch, width) : width) / 2;
    return half * std::max(line.MiterLimit, 1.5) + 2;
}

Rasterizer::Rasterizer(const Surface& band, int firstRow, RenderQuality quality, CoverageRasters* rasters)
    : rasters_(rasters),
      raster_(rasters ? rasters->Take() : std::make_unique<CoverageRaster>()),
      band_(band),
      firstRow_(firstRow),
      quality_(quality)
{
}

Rasterizer::~Rasterizer()
{
    for (cairo_pattern_t* mask : masks_) cairo_pattern_destroy(mask);
    for (cairo_t* layer : layers_)
        if (layer)
            cairo_destroy(layer);
    if (cairo_) {
        cairo_destroy(cairo_);
        cairo_surface_flush(surface_);
        cairo_surface_destroy(surface_);
    }
    if (rasters_)
        rasters_->Keep(std::move(raster_));
}

cairo_t* Rasterizer::Cairo()
{
    if (layerCairo_)
        return layerCairo_;
    if (cairo_)
        return cairo_;
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(band_.Pixels),
                                                   CAIRO_FORMAT_ARGB32, band_.Width, band_.Height, band_.Stride * 4);
    // The band's rows take the drawing's row numbers.
    cairo_surface_set_device_offset(surface_, 0, -firstRow_);
    cairo_ = cairo_create(surface_);
    Prepare(cairo_);
    return cairo_;
}

void Rasterizer::Prepare(_cairo* cairo) const
{
    cairo_set_antialias(cairo, quality_ == RenderQuality::Low ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
}

Rasterizer::Target Rasterizer::CurrentTarget() const
{
    // Fills alone lay their pixels straight onto the band: no context.
    if (!cairo_ && !layerCairo_)
        return {nullptr,
                true,
                reinterpret_cast<uint8_t*>(band_.Pixels),
                band_.Width,
                band_.Height,
                band_.Stride * 4,
                0,
                -firstRow_};
    cairo_surface_t* target = cairo_get_group_target(layerCairo_ ? layerCairo_ : cairo_);
    cairo_surface_flush(target);
    double offsetX, offsetY;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    return {target,
            cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32,
            cairo_image_surface_get_data(target),
            cairo_image_surface_get_width(target),
            cairo_image_surface_get_height(target),
            cairo_image_surface_get_stride(target),
            static_cast<int>(offsetX),
            static_cast<int>(offsetY)};
}

void Rasterizer::MarkDirty(const Target& target)
{
    // cairo reads pixels laid past it only once told of them; the band's
    // own, before it has a context, it has never read.
    if (target.Surface)
        cairo_surface_mark_dirty(target.Surface);
}

void Rasterizer::SetColour(const Paint& paint)
{
    Colour argb = CurrentTarget().Colour ? paint.Fill.Argb : 0xFF000000;
    cairo_t* cairo = Cairo();
    cairo_set_source_rgba(cairo, ChannelLevel(argb, 16), ChannelLevel(argb, 8), ChannelLevel(argb, 0),
                          ChannelLevel(argb, 24));
}

void Rasterizer::Lay(const Target& target, const CoverageBox& coverage, const FillShading& shading)
{
    for (int row = 0; row < coverage.Height; ++row) {
        const uint8_t* covered = coverage.Row(row);
        auto [first, last] = coverage.SpanFrom ? CoveredSpan(covered, coverage.SpanFrom[row], coverage.SpanTo[row])
                                               : CoveredSpan(covered, 0, coverage.Width);
        if (first == last)
            continue;
        const int x = coverage.X + first, y = coverage.Y + row;
        uint8_t* line = target.Bytes + static_cast<ptrdiff_t>(y) * target.Stride;
        if (target.Colour)
            // The shading is the drawing's, wherever its pixels are laid.
            shading.Composite(x - target.OffsetX, y - target.OffsetY, covered + first, last - first,
                              reinterpret_cast<uint32_t*>(line) + x);
        else
            OverAlphaCovered(covered + first, line + x, last - first);
    }
    MarkDirty(target);
}

template <typename TCover>
void Rasterizer::LayCoverage(const Target& target, const std::vector<Contour>& contours, const Matrix& toSurface,
                             double reach, const FillShading& shading, TCover cover)
{
    const Matrix toPixels = Matrix::Translate(target.OffsetX, target.OffsetY).Then(toSurface);
    std::optional<PixelBox> box = ContourBox(contours, toPixels, reach, target.Width, target.Height);
    if (!box)
        return;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, box->Width);
    cairoCoverage_.assign(static_cast<size_t>(stride) * box->Height, 0);
    cover(CoverageMask{cairoCoverage_.data(), box->Width, box->Height, stride},
          Matrix::Translate(-box->X, -box->Y).Then(toPixels));
    Lay(target, {box->X, box->Y, box->Width, box->Height, cairoCoverage_.data(), stride}, shading);
}

template <typename TCover>
void Rasterizer::LayCairoCoverage(const Target& target, const std::vector<Contour>& contours, const Matrix& toSurface,
                                  double reach, const FillShading& shading, TCover cover)
{
    LayCoverage(target, contours, toSurface, reach, shading, [&](const CoverageMask& coverage, const Matrix& toMask) {
        cairo_surface_t* mask = cairo_image_surface_create_for_data(coverage.Bytes, CAIRO_FORMAT_A8, coverage.Width,
                                                                    coverage.Height, coverage.Stride);
        cairo_t* onMask = cairo_create(mask);
        Prepare(onMask);
        cover(onMask, toMask);
        cairo_destroy(onMask);
        cairo_surface_destroy(mask);
    });
}

void Rasterizer::Fill(const std::vector<Contour>& contours, const Matrix& toSurface, const FillShading& shading,
                      bool winding)
{
    if (shading.Empty() || !Usable(toSurface))
        return;
    const Target target = CurrentTarget();
    // Aliased edges, for low quality, are cairo's.
    if (quality_ == RenderQuality::Low) {
        LayCairoCoverage(target, contours, toSurface, 0, shading, [&](cairo_t* onMask, const Matrix& toMask) {
            cairo_set_fill_rule(onMask, FillRule(winding));
            if (SetPath(onMask, contours, toMask, Snap::None))
                cairo_fill(onMask);
        });
        return;
    }
    const Matrix toPixels = Matrix::Translate(target.OffsetX, target.OffsetY).Then(toSurface);
    std::optional<PixelBox> box = ContourBox(contours, toPixels, 0, target.Width, target.Height);
    if (box)
        Lay(target, raster_->Cover(contours, toPixels, box->X, box->Y, box->Width, box->Height, winding), shading);
}

void Rasterizer::Stroke(const std::vector<Contour>& contours, const Matrix& toSurface, const LineStyle& line,
                        const FillShading& shading)
{
    if (shading.Empty() || !Usable(toSurface))
        return;
    const LinePlacement placed = PlaceLine(line, toSurface, quality_);
    const double reach = StrokeReach(line, toSurface);
    if (placed.Walked)
        LayCoverage(CurrentTarget(), contours, toSurface, reach, shading,
                    [&](const CoverageMask& mask, const Matrix& toMask) { WalkHairlines(contours, toMask, mask); });
    else
        LayCairoCoverage(CurrentTarget(), contours, toSurface, reach, shading, [&](cairo_t* onMask, const Matrix& toMask) {
            StrokeLine(onMask, contours, toMask, line, placed);
        });
}

void Rasterizer::ShowDeviceGlyph(const TextStyle& style, char32_t code, const Matrix& toSurface, const Paint& paint)
{
    if (!Usable(toSurface))
        return;
    SetColour(paint);
    std::unique_lock<std::mutex> fonts = LockDeviceFonts();
    cairo_t* cairo = Cairo();
    SetDeviceFont(cairo, style, toSurface, quality_);
    cairo_new_path(cairo);
    cairo_move_to(cairo, 0, 0);
    cairo_show_text(cairo, Utf8FromCode(code).c_str());
    // The face goes with the context's last use of it, under the lock.
    cairo_set_font_face(cairo, nullptr);
}

std::optional<SurfaceRect> Rasterizer::DeviceGlyphInk(const TextStyle& style, char32_t code, const Matrix& toSurface,
                                                      RenderQuality quality)
{
    std::unique_lock<std::mutex> fonts = LockDeviceFonts();
    // An image surface's font options are those of every image surface:
    // the ink measured here is the ink ShowDeviceGlyph draws.
    static cairo_surface_t* const measuring = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cairo = cairo_create(measuring);
    SetDeviceFont(cairo, style, toSurface, quality);
    cairo_text_extents_t ink{};
    cairo_text_extents(cairo, Utf8FromCode(code).c_str(), &ink);
    const bool measured = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cairo);
    if (!measured) {
        // A character keeps within ems of its origin on the baseline, from
        // 2 to its left to 4 to its right and from 3 above to 2 below,
        // whatever the font.
        const double em = std::fabs(style.Size);
        return RectangleBounds({-2 * em, -3 * em}, {4 * em, 2 * em}, toSurface);
    }
    if (ink.width <= 0 || ink.height <= 0)
        return std::nullopt;
    // The extents are in the context's space, which toSurface maps.
    return RectangleBounds({ink.x_bearing, ink.y_bearing},
                           {ink.x_bearing + ink.width, ink.y_bearing + ink.height}, toSurface);
}

void Rasterizer::DrawPicture(const Surface& picture, int x, int y)
{
    // Straight onto the pixels where they are colour: the same sum as
    // cairo's, in fewer steps.
    if (const Target target = CurrentTarget(); target.Colour) {
        CompositeOver(picture,
                      {reinterpret_cast<uint32_t*>(target.Bytes), target.Width, target.Height, target.Stride / 4},
                      x + target.OffsetX, y + target.OffsetY);
        MarkDirty(target);
        return;
    }
    // cairo only reads the pixels of a source.
    cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(picture.Pixels),
                                                                 CAIRO_FORMAT_ARGB32, picture.Width, picture.Height,
                                                                 picture.Stride * 4);
    cairo_t* cairo = Cairo();
    cairo_identity_matrix(cairo);
    cairo_set_source_surface(cairo, image, x, y);
    cairo_paint(cairo);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_surface_destroy(image);
}

void Rasterizer::BeginLayer(int reach)
{
    reach = std::min(reach, MaxLayerReach);
    if (reach > 0) {
        // The layer's pixels reach past the band's on every side, where the
        // drawing's pixel (x, y) is its (x + reach, y + reach - firstRow_).
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, band_.Width + 2 * reach,
                                                            band_.Height + 2 * reach);
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_set_device_offset(image, reach, reach - firstRow_);
            layerCairo_ = cairo_create(image);
            cairo_surface_destroy(image);
            Prepare(layerCairo_);
            layers_.push_back(layerCairo_);
            return;
        }
        // Without the memory for it, the layer holds the band's pixels alone.
        cairo_surface_destroy(image);
    }
    cairo_t* cairo = Cairo();
    cairo_identity_matrix(cairo);
    cairo_push_group_with_content(cairo, CAIRO_CONTENT_COLOR_ALPHA);
    layers_.push_back(nullptr);
}

void Rasterizer::EndLayer(const std::vector<Filter>& filters, BlendMode mode, double scaleX, double scaleY,
                          const std::optional<SurfaceRect>& bounds)
{
    if (layers_.empty())
        return;
    cairo_t* own = layers_.back();
    layers_.pop_back();
    cairo_pattern_t* layer = own ? cairo_pattern_create_for_surface(cairo_get_target(own)) : nullptr;
    if (own) {
        cairo_destroy(own);
        auto outer = std::find_if(layers_.rbegin(), layers_.rend(), [](cairo_t* context) { return context; });
        layerCairo_ = outer == layers_.rend() ? nullptr : *outer;
    }
    cairo_t* cairo = Cairo();
    cairo_identity_matrix(cairo);
    if (!layer)
        layer = cairo_pop_group(cairo);
    cairo_surface_t* image = nullptr;
    if (cairo_pattern_get_surface(layer, &image) != CAIRO_STATUS_SUCCESS
        || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_pattern_destroy(layer);
        return;
    }
    if (!filters.empty()) {
        ApplyFilters(filters, ImagePixels(image), scaleX, scaleY);
        cairo_surface_mark_dirty(image);
    }
    // Alpha and erase work on the layer they are in; on the stage itself
    // they would wipe it, so there they draw nothing.
    bool onParentLayer = mode != BlendMode::Alpha && mode != BlendMode::Erase;
    if (onParentLayer || !layers_.empty()) {
        if (mode == BlendMode::Subtract || mode == BlendMode::Invert) {
            cairo_surface_t* target = cairo_get_group_target(cairo);
            double sx, sy, tx, ty;
            cairo_surface_get_device_offset(image, &sx, &sy);
            cairo_surface_get_device_offset(target, &tx, &ty);
            if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
                BlendPixels(mode, ImagePixels(image), ImagePixels(target), static_cast<int>(tx - sx), static_cast<int>(ty - sy));
                cairo_surface_mark_dirty(target);
            }
        } else {
            cairo_save(cairo);
            if (bounds) {
                cairo_rectangle(cairo, bounds->X0, bounds->Y0, bounds->X1 - bounds->X0, bounds->Y1 - bounds->Y0);
                cairo_clip(cairo);
            }
            cairo_set_source(cairo, layer);
            cairo_set_operator(cairo, Operator(mode));
            cairo_paint(cairo);
            cairo_restore(cairo);
        }
    }
    cairo_pattern_destroy(layer);
}

// Groups are pushed and popped in surface space, so that a mask and what it
// masks line up whatever the last path's matrix was.
void Rasterizer::BeginMask()
{
    cairo_t* cairo = Cairo();
    cairo_identity_matrix(cairo);
    cairo_push_group_with_content(cairo, CAIRO_CONTENT_ALPHA);
}

void Rasterizer::BeginMasked()
{
    cairo_t* cairo = Cairo();
    cairo_identity_matrix(cairo);
    masks_.push_back(cairo_pop_group(cairo));
    cairo_push_group(cairo);
}

void Rasterizer::EndMasked()
{
    cairo_t* cairo = Cairo();
    cairo_identity_matrix(cairo);
    cairo_pop_group_to_source(cairo);
    cairo_mask(cairo, masks_.back());
    cairo_pattern_destroy(masks_.back());
    masks_.pop_back();
}

}
