#pragma once
// Draws onto a band of rows of a drawing, one operation at a time: paths
// filled and stroked, device-font characters, pictures, masks and layers.
// Fills are covered by the engine's own CoverageRaster, aliased hairlines
// walked from pixel to pixel, other lines and text covered by cairo; either
// way their colours are laid down through that coverage by FillShading.
// Everything about cairo stays behind this class.
#include <memory>
#include <optional>
#include <vector>

#include "Bitmap.h"
#include "BlendModes.h"
#include "Coverage.h"
#include "FillShading.h"
#include "Filters.h"
#include "Shape.h"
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
    // A bitmap made or taken for this paint (a recoloured one, a video's
    // picture), kept alive with it: the drawing may come later.
    std::shared_ptr<const Bitmap> Held;
};

// A rectangle of the drawing, in pixels.
struct SurfaceRect {
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// A box of whole pixels.
struct PixelBox {
    int X, Y, Width, Height;
};

class Rasterizer {
public:
    // band: rows firstRow and on of the drawing. quality: low draws edges
    // aliased; medium smooths them but not bitmaps, which high and best
    // smooth where their fills ask for it. rasters: where the raster for
    // covering fills is taken from and given back to; none makes one.
    Rasterizer(const Surface& band, int firstRow, RenderQuality quality, CoverageRasters* rasters = nullptr);
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // toSurface maps the contours' space (twips) to the drawing's pixels;
    // shading gives the colours. A mask takes only coverage: anything draws
    // opaque there.
    void Fill(const std::vector<Contour>& contours, const Matrix& toSurface, const FillShading& shading, bool winding);
    // Lines no wider than a pixel are drawn a pixel wide through their
    // points, or when aliased walked from pixel to pixel; pixel hinted ones
    // with their points on whole pixels.
    void Stroke(const std::vector<Contour>& contours, const Matrix& toSurface, const LineStyle& line,
                const FillShading& shading);
    // One character of a device font, in the paint's colour, its origin on
    // the baseline at the origin of toSurface's space (twips).
    void ShowDeviceGlyph(const TextStyle& style, char32_t code, const Matrix& toSurface, const Paint& paint);
    // The box, in the drawing's pixels, of the ink ShowDeviceGlyph lays for
    // the character at the quality, before its edges are smoothed and its
    // origin rounded; where the font cannot say, the box of ems any
    // character keeps within. None for a character without ink.
    static std::optional<SurfaceRect> DeviceGlyphInk(const TextStyle& style, char32_t code, const Matrix& toSurface,
                                                     RenderQuality quality);
    // Lays picture over the drawing, its top left at pixel (x, y).
    void DrawPicture(const Surface& picture, int x, int y);

    // What is drawn after BeginMask is the mask; what is drawn after
    // BeginMasked shows only where the mask covers, once EndMasked comes.
    void BeginMask();
    void BeginMasked();
    void EndMasked();

    // What is drawn after BeginLayer is filtered, then blended onto what
    // was drawn before by EndLayer; scale: surface pixels per stage pixel.
    // bounds: where the blend changes what is below, when not everywhere.
    // reach: how many pixels past the band's edges the layer holds what is
    // drawn, for filters that take in what lies beyond them; at most
    // MaxLayerReach.
    void BeginLayer(int reach = 0);
    void EndLayer(const std::vector<Filter>& filters, BlendMode mode, double scaleX, double scaleY,
                  const std::optional<SurfaceRect>& bounds = std::nullopt);

private:
    // What is drawn on now: a layer's or a mask's pixels, or the band's own.
    struct Target {
        _cairo_surface* Surface;  // none for the band's own before cairo draws
        bool Colour;  // premultiplied ARGB, or alpha alone
        uint8_t* Bytes;
        int Width, Height, Stride;
        // The drawing's pixel (x, y) is the target's (x + OffsetX, y + OffsetY).
        int OffsetX, OffsetY;
    };
    Target CurrentTarget() const;
    // Tells cairo of pixels laid on the target past it.
    static void MarkDirty(const Target& target);
    // The context that draws on the innermost layer with pixels of its own,
    // or on the band, made when first needed: most bands only fill,
    // straight onto their pixels, and a context made for each band of each
    // frame costs more than many of its fills.
    _cairo* Cairo();
    // Lays coverage, in the target's pixels, over the target in the
    // shading's colours.
    void Lay(const Target& target, const CoverageBox& coverage, const FillShading& shading);
    // Lays what cover puts in a mask of coverage, given the matrix from the
    // drawing's pixels to the mask's, over the target: the contours' box
    // widened by reach holds all it covers.
    template <typename TCover>
    void LayCoverage(const Target& target, const std::vector<Contour>& contours, const Matrix& toSurface, double reach,
                     const FillShading& shading, TCover cover);
    // The same, cover drawing with cairo onto a context for the mask.
    template <typename TCover>
    void LayCairoCoverage(const Target& target, const std::vector<Contour>& contours, const Matrix& toSurface,
                          double reach, const FillShading& shading, TCover cover);
    void SetColour(const Paint& paint);
    // Sets the quality's anti-aliasing on a context that draws for this
    // rasterizer.
    void Prepare(_cairo* cairo) const;

    CoverageRasters* rasters_;
    std::unique_ptr<CoverageRaster> raster_;
    Surface band_;
    int firstRow_;
    _cairo_surface* surface_ = nullptr;
    _cairo* cairo_ = nullptr;
    RenderQuality quality_;
    std::vector<_cairo_pattern*> masks_;
    // Per layer begun, innermost last: the context of one reaching past the
    // band, on pixels of its own, or none for a group of the context below.
    std::vector<_cairo*> layers_;
    // The innermost of those contexts; none draws on the band's own.
    _cairo* layerCairo_ = nullptr;
    std::vector<uint8_t> cairoCoverage_;
};

// The farthest a layer reaches past the band's edges, in pixels: a layer
// of a 1920x1080 band is then about 15 MB at most.
inline constexpr int MaxLayerReach = 256;

// Readies cairo for use, from several threads too: call before anything
// else of cairo's.
void PrepareCairo();

// A view of an image surface's pixels, flushed for reading.
Surface ImagePixels(_cairo_surface* image);

// Whether the matrix maps onto an area of pixels: finite, and not flat.
bool Usable(const Matrix& m);

// The box that holds contours drawn with toPixels: the hull of their
// points, control points included, holds every curve.
SurfaceRect ContourBounds(const std::vector<Contour>& contours, const Matrix& toPixels);

// The box that holds the rectangle from min to max drawn with toPixels.
SurfaceRect RectangleBounds(Point min, Point max, const Matrix& toPixels);

// How far a stroke's pixels may lie from its points: half its width,
// stretched by the widest of its joins and caps, and a pixel of
// anti-aliasing and snapping.
double StrokeReach(const LineStyle& line, const Matrix& toSurface);

}
