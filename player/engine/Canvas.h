#pragma once
// The rasterizer: anti-aliased paths filled and stroked with colours,
// gradients and bitmaps into a Surface, and masks. Everything about cairo
// stays behind this class.
#include <functional>
#include <optional>
#include <vector>

#include "Bitmap.h"
#include "BlendModes.h"
#include "Filters.h"
#include "Shape.h"
#include "ShapeCache.h"
#include "Surface.h"
#include "TextLayout.h"

struct _cairo;
struct _cairo_surface;
struct _cairo_pattern;

namespace tvmplayer {

// A fill style ready to draw: its colours transformed, its bitmap found.
struct Paint {
    FillStyle Fill;
    const Bitmap* Image = nullptr;  // for bitmap fills
};

// A rectangle of the surface, in pixels.
struct SurfaceRect {
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

class Canvas {
public:
    // shapes: where pictures of shapes stay from frame to frame; none draws
    // every shape afresh. quality: low draws edges aliased; medium smooths
    // them but not bitmaps, which high and best smooth where their fills
    // ask for it.
    explicit Canvas(const Surface& surface, ShapeCache* shapes = nullptr,
                    RenderQuality quality = RenderQuality::High);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // toSurface maps the contours' space (twips) to surface pixels.
    void Fill(const std::vector<Contour>& contours, const Matrix& toSurface, const Paint& paint, bool winding);
    // Lines no wider than a pixel on the surface are drawn a pixel wide,
    // through the middle of the pixels their points fall in; pixel hinted
    // ones with their points on whole pixels.
    void Stroke(const std::vector<Contour>& contours, const Matrix& toSurface, const LineStyle& line,
                const Paint& paint);

    // Draws a shape that reaches as far as extent through its picture in the
    // cache, once its key has come before; draw draws the shape with the
    // matrix it is given. Without a cache, or for a picture too large to
    // keep, draw draws straight with toSurface.
    void DrawShape(PictureKey key, const Extent& extent, const Matrix& toSurface,
                   const std::function<void(const Matrix&)>& draw);

    // One character of a device font, its origin on the baseline at the
    // origin of toSurface's space (twips).
    void ShowDeviceGlyph(const TextStyle& style, char32_t code, const Matrix& toSurface, const Paint& paint);

    // What is drawn after BeginMask is the mask; what is drawn after
    // BeginMasked shows only where the mask covers, once EndMasked comes.
    void BeginMask();
    void BeginMasked();
    void EndMasked();

    // What is drawn after BeginLayer is filtered, then blended onto what
    // was drawn before by EndLayer; scale: surface pixels per stage pixel.
    // bounds: where the blend changes what is below, when not everywhere.
    void BeginLayer();
    void EndLayer(const std::vector<Filter>& filters, BlendMode mode, double scaleX, double scaleY,
                  const std::optional<SurfaceRect>& bounds = std::nullopt);

private:
    // How a line's points are put on the pixel grid: not at all, or in
    // surface pixels, each moved to the middle of the pixel it falls in or
    // to the nearest corner of pixels.
    enum class Snap : uint8_t { None, Centres, Edges };
    bool SetPath(const std::vector<Contour>& contours, const Matrix& toSurface, Snap snap);
    // shapeToUser: from the shape's space to the space the path was set in.
    bool SetSource(const Paint& paint, const Matrix& shapeToUser = Matrix());
    // Sets the quality's anti-aliasing on a context that draws for this canvas.
    void Prepare(_cairo* cairo) const;

    _cairo_surface* surface_;
    _cairo* cairo_;
    ShapeCache* shapes_;
    RenderQuality quality_;
    std::vector<_cairo_pattern*> masks_;
    int layers_ = 0;
};

}
