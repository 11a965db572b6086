#pragma once
// Where a frame is drawn: what the renderer asks for is kept in order, then
// drawn by a Rasterizer, in bands of rows on several threads when there are
// workers to share them among. Shapes drawn again as they were come from
// their pictures in the cache.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "Rasterizer.h"
#include "ShapeCache.h"
#include "Workers.h"

namespace tvmplayer {

class Canvas {
public:
    // What a canvas leaves for the next one, one canvas at a time.
    class Memory;

    // shapes: where pictures of shapes stay from frame to frame; none draws
    // every shape afresh. workers: threads the drawing may be shared among,
    // in bands of at least minBandPixels pixels to draw. memory: where the
    // bands' rasters and the memory of the steps stay from frame to frame;
    // none makes them afresh.
    explicit Canvas(const Surface& surface, ShapeCache* shapes = nullptr,
                    RenderQuality quality = RenderQuality::High, Workers* workers = nullptr,
                    int64_t minBandPixels = 0, Memory* memory = nullptr);
    // What was not finished is not drawn.
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Whether contours are copied, or last as they are until the drawing is
    // done (Finish).
    enum class Keeping : bool { Copy, Lasting };

    // toSurface maps the contours' space (twips) to surface pixels. The
    // bitmaps paints name must last until the drawing is done (Finish),
    // unless the paint holds them itself.
    void Fill(const std::vector<Contour>& contours, const Matrix& toSurface, const Paint& paint, bool winding,
              Keeping keeping = Keeping::Copy);
    void Stroke(const std::vector<Contour>& contours, const Matrix& toSurface, const LineStyle& line,
                const Paint& paint, Keeping keeping = Keeping::Copy);

    // Draws a shape that reaches as far as extent through its picture in the
    // cache, once its key has come before; draw draws the shape with the
    // matrix it is given. Without a cache, or for a picture too large to
    // keep, draw draws straight with toSurface.
    void DrawShape(PictureKey key, const Extent& extent, const Matrix& toSurface,
                   const std::function<void(const Matrix&)>& draw);

    void ShowDeviceGlyph(const TextStyle& style, char32_t code, const Matrix& toSurface, const Paint& paint);

    RenderQuality Quality() const { return quality_; }

    // As the Rasterizer's; a layer's reach is in surface pixels, whole or not.
    void BeginMask();
    void BeginMasked();
    void EndMasked();
    void BeginLayer(double reach = 0);
    void EndLayer(const std::vector<Filter>& filters, BlendMode mode, double scaleX, double scaleY,
                  const std::optional<SurfaceRect>& bounds = std::nullopt);

    // Hears that rows first up to next of the surface are drawn, once for
    // each band as it ends, on the thread that drew it.
    using RowsDrawn = std::function<void(int first, int next)>;

    // Draws everything asked for so far onto the surface; drawn, when
    // given, hears of every row of it once. ground, when given, is the
    // colour each band is laid in first, on the thread that draws it.
    void Finish(const RowsDrawn& drawn = {}, std::optional<Colour> ground = std::nullopt);
    // Finish in two: Start hands the bands to the workers and may return
    // while they draw; Join draws those no thread has taken yet and
    // returns once all are drawn. In between nothing may be asked of the
    // canvas, and the surface and what the steps name must stay as they are.
    void Start(RowsDrawn drawn = {}, std::optional<Colour> ground = std::nullopt);
    void Join();

private:
    // The rows a step can touch, from Top up to Bottom; a step without
    // them may touch any.
    struct Rows {
        int Top = INT32_MIN, Bottom = INT32_MAX;
    };
    // A paint's shading, and what it holds that the shading reads.
    struct Colours {
        std::shared_ptr<const FillShading> Shading;
        std::shared_ptr<const Bitmap> Held;
    };
    // A step's contours: a copy of its own, or those that last.
    class StepContours {
    public:
        StepContours(const std::vector<Contour>& contours, Keeping keeping)
            : copied_(keeping == Keeping::Copy ? contours : std::vector<Contour>()),
              lasting_(keeping == Keeping::Lasting ? &contours : nullptr)
        {
        }
        const std::vector<Contour>& operator*() const { return lasting_ ? *lasting_ : copied_; }

    private:
        std::vector<Contour> copied_;
        const std::vector<Contour>* lasting_;
    };
    struct FillStep {
        StepContours Contours;
        Matrix ToSurface;
        Colours Paint;
        bool Winding;
    };
    struct StrokeStep {
        StepContours Contours;
        Matrix ToSurface;
        LineStyle Line;
        Colours Paint;
    };
    struct GlyphStep {
        TextStyle Style;
        char32_t Code;
        Matrix ToSurface;
        tvmplayer::Paint Paint;
    };
    // A picture from the cache, held while it is drawn.
    struct PictureStep {
        std::shared_ptr<_cairo_surface> Picture;
        Surface Pixels;
        int X, Y;
    };
    // The start of a mask. Beyond the rows where both its mask and its
    // masked steps may touch, the whole group, up to its End, leaves the
    // pixels as they were: a band there passes over it, and makes none of
    // the group's pictures.
    struct MaskStep {
        size_t End = 0;  // the index of the group's EndMasked
    };
    enum class Bracket : uint8_t { BeginMasked, EndMasked };
    struct LayerBeginStep {
        int Reach;
    };
    struct LayerEndStep {
        std::vector<Filter> Filters;
        BlendMode Mode;
        double ScaleX, ScaleY;
        std::optional<SurfaceRect> Bounds;
    };
    using Operation =
        std::variant<FillStep, StrokeStep, GlyphStep, PictureStep, MaskStep, Bracket, LayerBeginStep, LayerEndStep>;
    struct Step {
        Operation What;
        Rows Where;
    };

    // The paint's colours in the surface's pixels; none when nothing of them
    // would show.
    std::optional<Colours> ColoursOf(const Paint& paint, const Matrix& toSurface) const;
    // Draws steps onto rows first and on of band.
    void Draw(const std::vector<Step>& steps, const Surface& band, int first) const;
    // Into how many bands the steps are drawn.
    int Bands() const;
    // Draws band of bands_, and tells drawn_ of it.
    void DrawBand(int band) const;

    Surface surface_;
    ShapeCache* shapes_;
    RenderQuality quality_;
    Workers* workers_;
    int64_t minBandPixels_;
    Memory* memory_;
    std::vector<Step> steps_;
    // Where steps go now: steps_, or a picture's while it is drawn.
    std::vector<Step>* recording_ = &steps_;
    // The masks begun and not yet ended, innermost last: in which steps
    // each began, where, and where its masked steps began.
    struct OpenMask {
        std::vector<Step>* Steps;
        size_t Begin, Masked;
    };
    std::vector<OpenMask> openMasks_;
    // The drawing Start began.
    RowsDrawn drawn_;
    std::optional<Colour> ground_;
    int bands_ = 1;
    bool joined_ = true;
    const std::function<void(int)> band_ = [this](int band) { DrawBand(band); };
};

// The bands' rasters, and the memory of the last canvas's steps, emptied: a
// frame's steps take tens of kilobytes, which some heaps give back to the
// system once freed and ask of it again for the next frame, stopping every
// thread of the process each time.
class Canvas::Memory {
    friend class Canvas;
    CoverageRasters rasters_;
    std::vector<Step> steps_;
};

}
