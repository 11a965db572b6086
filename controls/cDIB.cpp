/*
 * Holds 32-bit pixel images and draws them onto each other, with optional rotation, scaling,
 * opacity, a per-pixel alpha mask or a key colour. Each pixel packs blue, green and red into the
 * low three bytes and alpha into the top byte. Changed() re-chooses one of six blit routines from
 * the current properties and then notifies OnChange, unless an update is pending. Drawing clips
 * the span to the destination and runs the chosen routine through blendOwner_. Pixel storage comes
 * from two subclasses, a GDI DIB section or a plain vector, through AllocPixels and FreePixels; a
 * non-owning image can view another image's pixels.
 */
#include "cDIB.h"

#include "DIBData.h"
#include "Filer.h"
#include "GdiHandle.h"
#include "Picture.h"
#include "RegionRuns.h"
#include "Streams.h"
#include "SysUtils.h"
#include "cDIBCompressor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

// Red goes to bits 16-23, green to 8-15 and blue to 0-7, with alpha 0; for example red 0x12, green
// 0x34, blue 0x56 gives 0x00123456.
uint32_t ColorToPixel(TColor color)
{
    const COLORREF rgb = ColorToRGB(color);
    return static_cast<uint32_t>(GetRValue(rgb)) << 16 | static_cast<uint32_t>(GetGValue(rgb)) << 8 | GetBValue(rgb);
}

// The inverse of ColorToPixel; the alpha byte is ignored.
TColor PixelToColor(uint32_t pixel)
{
    return static_cast<TColor>(RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF));
}

namespace {

// Sine and cosine of every whole degree in 8.8 fixed point.
struct TTrigTables {
    // Values run from -256 to 256; for example Sin[30] is lround(0.5 * 256) = 128.
    TTrigTables()
    {
        for (int i = 0; i < 360; ++i) {
            const double radians = i * std::numbers::pi / 180;
            Sin[i] = static_cast<int>(std::lround(std::sin(radians) * 256));
            Cos[i] = static_cast<int>(std::lround(std::cos(radians) * 256));
        }
    }
    std::array<int, 360> Sin;
    std::array<int, 360> Cos;
};
const TTrigTables trig;

// Rounds toward minus infinity, where plain integer division truncates toward zero: -1 gives -1,
// -256 gives -1, -257 gives -2. RenderTransformed needs this so a sample just left of or above the
// image lands on -1 and falls outside, not on column 0.
int FloorDiv256(int64_t value)
{
    return static_cast<int>(value >= 0 ? value / 256 : -((-value + 255) / 256));
}

// p x source + (255 - p) x dest, per blue, green and red byte.
uint32_t BlendColour(uint32_t source, uint32_t dest, uint32_t p)
{
    // Adding 255 before the shift makes p = 255 give the source exactly and p = 0 the destination
    // exactly; for example s = 255, p = 255 gives (65025 + 255) >> 8 = 255. The alpha byte of the
    // result is 0, so callers OR one in.
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = source >> shift & 0xFF, d = dest >> shift & 0xFF;
        result |= ((p * s + (255 - p) * d + 255) >> 8) << shift;
    }
    return result;
}

uint32_t Alpha(uint32_t pixel)
{
    return pixel >> 24;
}

// Runs Per on every pixel pair of a span.
template <typename F>
void ForEachPixel(const TBlitSpan& span, F per)
{
    // The steps are added after each line; DrawUntransformed passes minus the two image widths, so
    // each next line sits one row lower in memory.
    const uint32_t* source = span.Source;
    uint32_t* dest = span.Dest;
    for (int line = 0; line < span.Lines; ++line, source += span.SourceStep, dest += span.DestStep)
        for (int i = 0; i < span.Pixels; ++i) per(source[i], dest[i]);
}

// A side of a bounding box: never 0, raised to an even number.
int EvenSide(double side)
{
    // Sines of right angles are not exactly 0 in floating point.
    int result = std::max(1, static_cast<int>(std::ceil(side - 1e-9)));
    // Even 0 comes out as 2, since ceil gives 0, max raises it to 1 and oddness to 2; 10.3 gives
    // 11 and then 12.
    return result % 2 ? result + 1 : result;
}

size_t CheckedPixelBytes(int width, int height)
{
    // Whatever DIBPixelBytes reports as a size failure reaches callers as EDIBError, the one error
    // type this code throws for images.
    try {
        return DIBPixelBytes(width, height);
    } catch (const TDIBDataError& e) {
        throw EDIBError(e.what());
    }
}

}  // namespace

// ---- Properties

TAbstractSuperDIB::TAbstractSuperDIB()
{
    ResetProperties();
}

// Does not call Changed, so no OnChange fires, but the blit routine is re-chosen; auto-size, key
// colour and key mode are left as they are.
void TAbstractSuperDIB::ResetProperties()
{
    angle_ = 0;
    masked_ = false;
    opacity_ = 255;
    scaleX_ = scaleY_ = 100;
    transparent_ = false;
    ChooseBlend();
}

void TAbstractSuperDIB::SetAngle(int angle)
{
    // Brought into 0..359 because it indexes the trig tables: -90 becomes 270 and 725 becomes 5.
    angle %= 360;
    if (angle < 0) angle += 360;
    if (angle == angle_) return;
    angle_ = angle;
    Changed();
}

void TAbstractSuperDIB::SetAutoSize(bool autoSize)
{
    if (autoSize == autoSize_) return;
    autoSize_ = autoSize;
    Changed();
}

void TAbstractSuperDIB::SetMasked(bool masked)
{
    if (masked == masked_) return;
    masked_ = masked;
    // Masked and transparent exclude each other: turning one on turns the other off, turning one
    // off leaves the other alone.
    if (masked) transparent_ = false;
    Changed();
}

void TAbstractSuperDIB::SetOpacity(uint8_t opacity)
{
    if (opacity == opacity_) return;
    opacity_ = opacity;
    Changed();
}

void TAbstractSuperDIB::SetScale(double scale)
{
    // Scales are percentages; 100 draws at the original size.
    if (scale == scaleX_ && scale == scaleY_) return;
    scaleX_ = scaleY_ = scale;
    Changed();
}

void TAbstractSuperDIB::SetScaleX(double scale)
{
    if (scale == scaleX_) return;
    scaleX_ = scale;
    Changed();
}

void TAbstractSuperDIB::SetScaleY(double scale)
{
    if (scale == scaleY_) return;
    scaleY_ = scale;
    Changed();
}

void TAbstractSuperDIB::SetTransparent(bool transparent)
{
    if (transparent == transparent_) return;
    transparent_ = transparent;
    if (transparent) masked_ = false;
    Changed();
}

TColor TAbstractSuperDIB::TransparentColor() const
{
    // In any mode but tmFixed, the key is the first pixel in memory; with no pixels the stored
    // colour is used.
    if (transparentMode_ == tmFixed || !pixels_) return transparentColor_;
    return PixelToColor(pixels_[0]);
}

void TAbstractSuperDIB::SetTransparentColor(TColor color)
{
    if (color == transparentColor_) return;
    transparentColor_ = color;
    Changed();
}

void TAbstractSuperDIB::SetTransparentMode(TTransparentMode mode)
{
    if (mode == transparentMode_) return;
    transparentMode_ = mode;
    Changed();
}

void TAbstractSuperDIB::SetClipRect(const TRect& clip)
{
    if (!pixels_) return;
    // Each edge is clamped on its own into the inclusive pixel range; for a 100 x 50 image, {-5,
    // -5, 1000, 1000} becomes {0, 0, 99, 49}.
    const TRect clamped{std::clamp<LONG>(clip.left, 0, width_ - 1), std::clamp<LONG>(clip.top, 0, height_ - 1),
                        std::clamp<LONG>(clip.right, 0, width_ - 1), std::clamp<LONG>(clip.bottom, 0, height_ - 1)};
    if (EqualRect(&clamped, &clip_)) return;
    clip_ = clamped;
    Changed();
}

// ---- Size and pixels

void TAbstractSuperDIB::SetSize(int width, int height)
{
    // Sizes below 1 are raised to 1, so every image has at least one pixel.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Resizing to the same size still reallocates when there are no pixels, as for a view that has
    // released them.
    if (width == width_ && height == height_ && HasPixels()) return;
    // The size is checked before anything is released, so a size that fails leaves the old pixels
    // intact.
    CheckedPixelBytes(width, height);
    // Compared against the old size: a clip covering the whole old image grows to cover the whole
    // new one; any other clip is only cut to the new bounds.
    const bool wholeClip =
        !pixels_ || (clip_.left == 0 && clip_.top == 0 && clip_.right == width_ - 1 && clip_.bottom == height_ - 1);
    ReleasePixels();
    // Set before AllocPixels, so an image that was a view gets its own storage from here on.
    ownsPixels_ = true;
    width_ = width;
    height_ = height;
    clip_ = wholeClip ? TRect{0, 0, width - 1, height - 1}
                      : TRect{std::min<LONG>(clip_.left, width - 1), std::min<LONG>(clip_.top, height - 1),
                              std::min<LONG>(clip_.right, width - 1), std::min<LONG>(clip_.bottom, height - 1)};
    AllocPixels();
}

void TAbstractSuperDIB::ReleasePixels()
{
    // A view drops its pointer without freeing the pixels it borrowed.
    if (ownsPixels_) {
        if (pixels_) FreePixels();
    }
    pixels_ = nullptr;
}

void TAbstractSuperDIB::ShareFrom(TAbstractSuperDIB& source)
{
    ReleasePixels();
    // Cleared before AssignProperties, which copies width and height only to non-owning targets,
    // so the view gets the source's size.
    ownsPixels_ = false;
    source.AssignProperties(this);
    clip_ = source.clip_;
    pixels_ = source.pixels_;
}

void TAbstractSuperDIB::EndUpdate()
{
    // Each EndUpdate must match an earlier raise of updateCount_; only the one bringing it back to
    // 0 fires Changed.
    if (updateCount_ == 0) throw EDIBError("EndUpdate without BeginUpdate");
    if (--updateCount_ == 0) Changed();
}

void TAbstractSuperDIB::Changed()
{
    // The routine is re-chosen even while an update is pending, so draws made during an update
    // already use the new properties; only the notification waits.
    ChooseBlend();
    if (updateCount_ == 0 && OnChange) OnChange(this);
}

void TAbstractSuperDIB::ChooseBlend()
{
    // Masked wins over transparent, and full opacity picks the routines that skip the opacity
    // blend.
    if (opacity_ == 255)
        blend_ = masked_ ? &TAbstractSuperDIB::BlitMasked
                         : transparent_ ? &TAbstractSuperDIB::BlitKeyed : &TAbstractSuperDIB::BlitCopy;
    else
        blend_ = masked_ ? &TAbstractSuperDIB::BlitMaskedOpacity
                         : transparent_ ? &TAbstractSuperDIB::BlitKeyedOpacity : &TAbstractSuperDIB::BlitOpacity;
    // The routine is a member pointer run on blendOwner_, whose opacity and key it reads.
    blendOwner_ = this;
}

void TAbstractSuperDIB::AssignProperties(TPersistent* dest) const
{
    // Only other images can take these properties; any other target throws with its class name.
    auto* target = dynamic_cast<TAbstractSuperDIB*>(dest);
    if (!target) throw EDIBError("Cannot assign a TAbstractDIB to a " + dest->ClassName());
    target->angle_ = angle_;
    target->autoSize_ = autoSize_;
    target->masked_ = masked_;
    target->opacity_ = opacity_;
    target->scaleX_ = scaleX_;
    target->scaleY_ = scaleY_;
    target->transparent_ = transparent_;
    target->transparentColor_ = transparentColor_;
    target->transparentMode_ = transparentMode_;
    // The routine and its owner are copied as they are, so the target blends with this image's
    // properties until its own Changed runs.
    target->blend_ = blend_;
    target->blendOwner_ = blendOwner_;
    // An owning target keeps its size, which must match its storage; only a view takes this size.
    if (!target->ownsPixels_) {
        target->width_ = width_;
        target->height_ = height_;
    }
}

void TAbstractSuperDIB::AssignTo(TPersistent* dest) const
{
    auto* target = dynamic_cast<TAbstractSuperDIB*>(dest);
    // Targets that are not images go to the TPersistent fallback.
    if (!target) {
        TPersistent::AssignTo(dest);
        return;
    }
    // Size first, so the memcpy has room; if this image has no pixels, the target keeps whatever
    // pixels SetSize left it.
    target->SetSize(width_, height_);
    if (pixels_) std::memcpy(target->pixels_, pixels_, CheckedPixelBytes(width_, height_));
    AssignProperties(target);
    // Re-chooses the target's routine with the target itself as owner.
    target->Changed();
}

// ---- Blit routines

void TAbstractSuperDIB::BlitAlphaAsGrey(const TBlitSpan& span) const
{
    // The alpha byte fills all four bytes; alpha 0x80 gives 0x80808080.
    ForEachPixel(span, [](uint32_t s, uint32_t& d) { d = Alpha(s) * 0x01010101u; });
}

void TAbstractSuperDIB::BlitAlpha(const TBlitSpan& span) const
{
    // Keeps the destination's colour and takes only the source's alpha.
    ForEachPixel(span, [](uint32_t s, uint32_t& d) { d = (d & 0xFFFFFF) | (s & 0xFF000000); });
}

void TAbstractSuperDIB::BlitCopy(const TBlitSpan& span) const
{
    const uint32_t* source = span.Source;
    uint32_t* dest = span.Dest;
    for (int line = 0; line < span.Lines; ++line, source += span.SourceStep, dest += span.DestStep)
        std::memmove(dest, source, static_cast<size_t>(span.Pixels) * 4);
}

void TAbstractSuperDIB::BlitOpacity(const TBlitSpan& span) const
{
    const uint32_t p = opacity_;
    ForEachPixel(span, [p](uint32_t s, uint32_t& d) {
        // The result's alpha is the larger of the two alphas.
        d = BlendColour(s, d, p) | std::max(Alpha(s), Alpha(d)) << 24;
    });
}

void TAbstractSuperDIB::BlitMasked(const TBlitSpan& span) const
{
    ForEachPixel(span, [](uint32_t s, uint32_t& d) {
        // Each pixel's alpha is its own blend weight: 0 leaves the destination, 255 replaces it.
        d = BlendColour(s, d, Alpha(s)) | std::max(Alpha(s), Alpha(d)) << 24;
    });
}

void TAbstractSuperDIB::BlitMaskedOpacity(const TBlitSpan& span) const
{
    const uint32_t opacity = opacity_;
    ForEachPixel(span, [opacity](uint32_t s, uint32_t& d) {
        // The mask weight is scaled by opacity; alpha 255 with opacity 128 gives a weight of 127.
        d = BlendColour(s, d, Alpha(s) * opacity >> 8) | std::max(Alpha(s), Alpha(d)) << 24;
    });
}

void TAbstractSuperDIB::BlitKeyed(const TBlitSpan& span) const
{
    const uint32_t key = KeyPixel();
    ForEachPixel(span, [key](uint32_t s, uint32_t& d) {
        // Pixels whose colour equals the key are skipped; the others are copied with alpha 0.
        if ((s & 0xFFFFFF) != key) d = s & 0xFFFFFF;
    });
}

void TAbstractSuperDIB::BlitKeyedOpacity(const TBlitSpan& span) const
{
    const uint32_t key = KeyPixel(), p = opacity_;
    ForEachPixel(span, [key, p](uint32_t s, uint32_t& d) {
        // Non-key pixels are blended by opacity and take the source's alpha byte.
        if ((s & 0xFFFFFF) != key) d = BlendColour(s, d, p) | (s & 0xFF000000);
    });
}

// ---- Drawing

void TAbstractSuperDIB::Draw(int x, int y, int width, int height, TAbstractSuperDIB& dest, int sourceColumn,
                             int sourceRow)
{
    // The transformed path ignores sourceColumn and sourceRow.
    if (Transformed()) DrawTransformed(x, y, width, height, dest);
    else DrawUntransformed(x, y, width, height, dest, sourceColumn, sourceRow);
}

void TAbstractSuperDIB::DrawTransformed(int x, int y, int width, int height, TAbstractSuperDIB& dest)
{
    // As untransformed: no area, nothing to draw (not a one-pixel image).
    if (width <= 0 || height <= 0) return;
    // Auto-size makes the target the bounding box of the scaled, turned image; 100 x 50 at 90
    // degrees gives 50 x 100, and 100 x 100 at 45 degrees gives 141.42, so 142.
    if (autoSize_) {
        const double radians = -angle_ * std::numbers::pi / 180;
        const double sw = width * scaleX_ / 100, sh = height * scaleY_ / 100;
        width = EvenSide(std::abs(std::cos(radians) * sw) + std::abs(std::sin(radians) * sh));
        height = EvenSide(std::abs(std::sin(radians) * sw) + std::abs(std::cos(radians) * sh));
    }
    TMemoryDIB turned(width, height);
    turned.masked_ = masked_;
    turned.opacity_ = opacity_;
    turned.transparent_ = transparent_;
    // The key is fixed to this image's resolved colour, since the turned image's first pixel may
    // now be the fill.
    turned.transparentColor_ = TransparentColor();
    turned.transparentMode_ = tmFixed;
    RenderTransformed(turned);
    // Set after RenderTransformed, whose dest.Changed() made the turned image its own owner; this
    // restores this image's routine and owner, so opacity and key come from here.
    turned.blend_ = blend_;
    turned.blendOwner_ = blendOwner_;
    turned.DrawUntransformed(x, y, turned.Width(), turned.Height(), dest, 0, 0);
}

void TAbstractSuperDIB::DrawUntransformed(int x, int y, int width, int height, TAbstractSuperDIB& dest,
                                          int sourceColumn, int sourceRow)
{
    // The destination's clip is applied first, moving the source origin by the same amount; for x
    // = -10 with clip.left 0, sourceColumn grows by 10, width shrinks by 10 and x becomes 0.
    if (!pixels_ || !dest.pixels_) return;
    // Into the destination's clip rectangle, moving the source origin along.
    const TRect& clip = dest.clip_;
    if (x < clip.left) {
        sourceColumn += clip.left - x;
        width -= clip.left - x;
        x = clip.left;
    }
    if (y < clip.top) {
        sourceRow += clip.top - y;
        height -= clip.top - y;
        y = clip.top;
    }
    // The clip's right and bottom are inclusive, hence the + 1.
    width = std::min(width, static_cast<int>(clip.right) - x + 1);
    height = std::min(height, static_cast<int>(clip.bottom) - y + 1);
    // Inside this image, moving the target along.
    if (sourceColumn < 0) {
        x -= sourceColumn;
        width += sourceColumn;
        sourceColumn = 0;
    }
    if (sourceRow < 0) {
        y -= sourceRow;
        height += sourceRow;
        sourceRow = 0;
    }
    width = std::min({width, width_ - sourceColumn, dest.width_ - x});
    height = std::min({height, height_ - sourceRow, dest.height_ - y});
    if (width <= 0 || height <= 0) return;
    // Steps are minus each image's width, so every next line is the row below.
    const TBlitSpan span{GetRow(sourceRow) + sourceColumn, dest.GetRow(y) + x, height, width, -width_, -dest.width_};
    (blendOwner_->*blend_)(span);
    // The destination notifies its own listeners after each draw that changed it.
    dest.Changed();
}

void TAbstractSuperDIB::DrawWith(TBlitRoutine routine, int x, int y, int width, int height, TAbstractSuperDIB& dest,
                                 int sourceColumn, int sourceRow)
{
    // The image's own routine comes back however the draw ends.
    struct TRestore {
        TAbstractSuperDIB& image;
        TBlitRoutine routine;
        const TAbstractSuperDIB* owner;
        ~TRestore()
        {
            image.blend_ = routine;
            image.blendOwner_ = owner;
        }
    } restore{*this, blend_, blendOwner_};
    blend_ = routine;
    // The image itself becomes owner, so a swapped routine reads this image's fields.
    blendOwner_ = this;
    DrawUntransformed(x, y, width, height, dest, sourceColumn, sourceRow);
}

void TAbstractSuperDIB::DrawOpaque(int x, int y, int width, int height, TAbstractSuperDIB& dest, int sourceColumn,
                                   int sourceRow)
{
    DrawWith(&TAbstractSuperDIB::BlitCopy, x, y, width, height, dest, sourceColumn, sourceRow);
}

void TAbstractSuperDIB::DrawAlpha(int x, int y, int width, int height, TAbstractSuperDIB& dest, int sourceColumn,
                                  int sourceRow)
{
    DrawWith(&TAbstractSuperDIB::BlitAlpha, x, y, width, height, dest, sourceColumn, sourceRow);
}

void TAbstractSuperDIB::DrawAlphaAsGrey(int x, int y, int width, int height, TAbstractSuperDIB& dest,
                                        int sourceColumn, int sourceRow)
{
    DrawWith(&TAbstractSuperDIB::BlitAlphaAsGrey, x, y, width, height, dest, sourceColumn, sourceRow);
}

void TAbstractSuperDIB::RenderTransformed(TAbstractSuperDIB& dest) const
{
    // cw and ch are the scaled width and height in pixels; a zero scale draws nothing and leaves
    // the destination alone.
    const double cw = scaleX_ / 100 * width_, ch = scaleY_ / 100 * height_;
    if (cw == 0 || ch == 0 || !pixels_ || !dest.pixels_) return;
    const int sine = trig.Sin[angle_], cosine = trig.Cos[angle_];
    // The steps, in 1/256 source pixel, map each destination step back into the source; at 0
    // degrees and 100 percent pixelX and rowY are 256 and the others 0.
    const int64_t rowX = std::lround(-sine * width_ / cw), rowY = std::lround(cosine * height_ / ch);
    const int64_t pixelX = std::lround(cosine * width_ / cw), pixelY = std::lround(sine * height_ / ch);
    const int64_t dw = dest.width_, dh = dest.height_;
    // Each destination pixel samples the source where its centre falls.
    const int64_t startX = ((1 - dw) * pixelX + (1 - dh) * rowX) / 2 + int64_t{width_} * 128;
    const int64_t startY = ((1 - dw) * pixelY + (1 - dh) * rowY) / 2 + int64_t{height_} * 128;
    // Samples outside the source become 0 for a masked image, which is fully transparent, or the
    // key colour otherwise, which the keyed blits skip.
    const uint32_t fill = masked_ ? 0 : ColorToPixel(TransparentColor());
    for (int64_t r = 0; r < dh; ++r) {
        uint32_t* out = dest.pixels_ + r * dw;
        int64_t xv = startX + r * rowX, yv = startY + r * rowY;
        for (int64_t c = 0; c < dw; ++c, xv += pixelX, yv += pixelY) {
            const int column = FloorDiv256(xv), row = FloorDiv256(yv);
            out[c] = column >= 0 && column < width_ && row >= 0 && row < height_
                         ? pixels_[static_cast<ptrdiff_t>(row) * width_ + column]
                         : fill;
        }
    }
    dest.Changed();
}

// ---- Changing the pixels

void TAbstractSuperDIB::Clear(TColor color)
{
    // The fill also sets every alpha to 0; Changed fires even when there are no pixels.
    if (pixels_) std::fill_n(pixels_, static_cast<size_t>(width_) * height_, ColorToPixel(color));
    Changed();
}

void TAbstractSuperDIB::FillRect(TColor color, int x, int y, int width, int height)
{
    // Clipped to the image, not to the clip rectangle, and no Changed is fired.
    if (!pixels_ || width <= 0 || height <= 0) return;
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, width_), bottom = std::min(y + height, height_);
    const uint32_t pixel = ColorToPixel(color);
    // The max keeps the range empty when the rectangle lies left of the image: x = -20, width 10
    // gives left 0, right -10.
    for (int row = top; row < bottom; ++row) std::fill(GetRow(row) + left, GetRow(row) + std::max(left, right), pixel);
}

void TAbstractSuperDIB::SetAlpha(uint8_t alpha)
{
    if (pixels_)
        for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i)
            pixels_[i] = (pixels_[i] & 0xFFFFFF) | static_cast<uint32_t>(alpha) << 24;
    Changed();
}

void TAbstractSuperDIB::Filter(const TDIBFilter& filter)
{
    if (!pixels_) return;
    int divisor = filter.Divisor;
    // A divisor of 0 or below means the sum of the weights; if that is also 0, as for edge
    // kernels, there is no division.
    if (divisor <= 0) {
        divisor = 0;
        for (int16_t weight : filter.Weights) divisor += weight;
    }
    const int bias[3] = {filter.BlueBias, filter.GreenBias, filter.RedBias};
    // Result starts black with alpha 0, and the outermost rows and columns stay so, since the 3 x
    // 3 window needs a neighbour on each side.
    TMemoryDIB result(width_, height_);
    result.Clear(clBlack);
    result.SetAlpha(0);
    for (int y = 1; y < height_ - 1; ++y) {
        uint32_t* out = result.GetRow(y);
        for (int x = 1; x < width_ - 1; ++x) {
            // Each pixel keeps its own alpha; only the colour channels are filtered.
            uint32_t pixel = GetPixel(x, y) & 0xFF000000;
            for (int channel = 0; channel < 3; ++channel) {
                const int shift = 8 * channel;
                // Wider than the 16 bits the sums once had: large weights must not wrap.
                int sum = 0;
                for (int k = 0; k < 9; ++k)
                    sum += filter.Weights[k] * static_cast<int>(GetPixel(x + k % 3 - 1, y + k / 3 - 1) >> shift & 0xFF);
                // The bias is added before the division, and the sum is clamped to 0..255 after
                // it.
                sum += bias[channel];
                if (divisor != 0) sum /= divisor;
                pixel |= static_cast<uint32_t>(std::clamp(sum, 0, 255)) << shift;
            }
            out[x] = pixel;
        }
    }
    result.SetOpacity(filter.Opacity);
    // The result has neither mask nor key, so its routine is a copy or an opacity blend depending
    // on the filter's opacity.
    result.Draw(0, 0, width_, height_, *this, 0, 0);
}

void TAbstractSuperDIB::Render8Bit(HDC dc, int x, int y, const TDIBPalette& palette, const TRect& source) const
{
    if (!palette.HasLookup || !palette.Lookup)
        throw EDIBError("Render8Bit can only be used with a palette containing a lookup table");
    if (GetDeviceCaps(dc, BITSPIXEL) != 8) throw EDIBError("Render8Bit can only be used to blit to an 8 bit DC");
    TRect area;
    const TRect whole = Rect(0, 0, width_, height_);
    if (!pixels_ || !IntersectRect(&area, &source, &whole)) return;
    // Rows of an 8-bit DIB are padded to 4 bytes; w = 5 gives a stride of 8.
    const int w = RectWidth(area), h = RectHeight(area), stride = (w + 3) & ~3;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    // The negative height makes the DIB top-down, so row 0 of bits is area.top; 235 palette
    // entries are used.
    info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 8, BI_RGB, 0, 0, 0, 235, 0};
    PALETTEENTRY entries[235]{};
    GetPaletteEntries(palette.Handle, 0, 235, entries);
    for (int i = 0; i < 235; ++i) info.colors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * h);
    for (int row = 0; row < h; ++row) {
        const uint32_t* in = GetRow(area.top + row) + area.left;
        for (int column = 0; column < w; ++column) {
            const uint32_t p = in[column];
            bits[static_cast<size_t>(row) * stride + column] =
                palette.Lookup[(p & 0xFF) / 4 + (p >> 8 & 0xFF) / 4 * 64 + (p >> 16 & 0xFF) / 4 * 4096];
        }
    }
    SetDIBitsToDevice(dc, x, y, w, h, 0, 0, 0, h, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
}

// ---- Files and streams

void TAbstractSuperDIB::LoadPicture(const std::string& fileName)
{
    TPicture picture;
    picture.LoadFromFile(fileName);
    TWinDIB canvas(picture.Width(), picture.Height());
    canvas.Canvas().Draw(0, 0, *picture.Graphic());
    // GDI may batch drawing; flushing makes the section's pixels complete before they are read.
    GdiFlush();
    SetSize(canvas.Width(), canvas.Height());
    std::memcpy(pixels_, canvas.pixels_, CheckedPixelBytes(width_, height_));
    auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
    // Only 32-bit bitmaps keep their alpha and become masked; every other picture is made fully
    // opaque.
    if (bitmap && bitmap->PixelFormat() == pf32bit) {
        masked_ = true;
        transparent_ = false;
    } else {
        for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i) pixels_[i] |= 0xFF000000;
    }
    Changed();
}

void TAbstractSuperDIB::ImportMask(const std::string& fileName)
{
    if (!pixels_) throw EDIBError("You cannot import a mask until you have an image.");
    TWinDIB mask;
    mask.LoadPicture(fileName);
    TWinDIB stretched(width_, height_);
    // COLORONCOLOR drops rows and columns rather than blending them.
    SetStretchBltMode(stretched.Handle(), COLORONCOLOR);
    StretchBlt(stretched.Handle(), 0, 0, width_, height_, mask.Handle(), 0, 0, mask.Width(), mask.Height(), SRCCOPY);
    GdiFlush();
    for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i)
        pixels_[i] = (pixels_[i] & 0xFFFFFF) | (stretched.pixels_[i] & 0xFF) << 24;
    // The key stays as it was: a masked image may keep its key colour.
    masked_ = true;
    Changed();
}

void TAbstractSuperDIB::DefineProperties(TFiler& filer)
{
    TPersistent::DefineProperties(filer);
    filer.DefineBinaryProperty(
        "Data", [this](TStream& stream) { LoadData(stream); }, [this](TStream& stream) { SaveData(stream); },
        DataStored());
}

void TAbstractSuperDIB::SaveData(TStream& stream) const
{
    TMemoryStream data;
    // Width and height are written low byte first, keeping only their low 16 bits; width 300 gives
    // 0x2C, 0x01.
    const uint8_t size[kDIBDataHeaderSize] = {static_cast<uint8_t>(width_), static_cast<uint8_t>(width_ >> 8),
                                              static_cast<uint8_t>(height_), static_cast<uint8_t>(height_ >> 8)};
    data.WriteBuffer(size, sizeof size);
    if (pixels_) data.WriteBuffer(pixels_, static_cast<int32_t>(CheckedPixelBytes(width_, height_)));
    data.SetPosition(0);
    WriteDIBEnvelope(this, data, stream);
}

void TAbstractSuperDIB::LoadData(TStream& stream)
{
    TMemoryStream data;
    ReadDIBEnvelope(this, stream, data);
    const auto* bytes = static_cast<const uint8_t*>(data.Memory());
    TDIBSize size;
    try {
        // Header failures are turned into EDIBError, as in CheckedPixelBytes.
        size = ReadDIBDataSize(bytes, static_cast<size_t>(data.GetSize()));
    } catch (const TDIBDataError& e) {
        throw EDIBError(e.what());
    }
    SetSize(size.Width, size.Height);
    // The pixels follow the size header directly.
    std::memcpy(pixels_, bytes + kDIBDataHeaderSize, CheckedPixelBytes(width_, height_));
    Changed();
}

// ---- Regions

HRGN TAbstractSuperDIB::BuildRegionFromColor(TColor color) const
{
    // Rectangles are turned into a region and ORed into the result 400 at a time.
    constexpr size_t kBatch = 400;
    if (!pixels_) return nullptr;
    const uint32_t key = ColorToPixel(color);
    TRegionHandle result;
    std::vector<TRunRect> rects;
    auto flush = [&](size_t count) {
        const std::vector<uint8_t> data = RegionDataBytes(rects.data(), count, width_, height_);
        TRegionHandle batch(ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                            reinterpret_cast<const RGNDATA*>(data.data())));
        if (!batch) throw EAssertionFailed("Assertion failure");
        if (!result) result = std::move(batch);
        else if (CombineRgn(result.Get(), result.Get(), batch.Get(), RGN_OR) == ERROR)
            throw EAssertionFailed("Assertion failure");
        // Only the rectangles just used are dropped; the rest wait for the next flush.
        rects.erase(rects.begin(), rects.begin() + static_cast<ptrdiff_t>(count));
    };
    for (int y = 0; y < height_; ++y) {
        AppendKeyRuns(GetRow(y), width_, y, key, rects);
        while (rects.size() >= kBatch) flush(kBatch);
    }
    // Leftover rectangles make one last, smaller batch; with no pixels the function returns null.
    if (!rects.empty()) flush(rects.size());
    // Release hands the region out of the wrapper, so it is not deleted here.
    return static_cast<HRGN>(result.Release());
}

// ---- Pixels in a DIB section

TCustomWinDIB::TCustomWinDIB()
{
    // Drawing on the canvas reaches this image's listeners through Changed.
    canvas_.OnChange = [this](TObject*) { Changed(); };
}

TCustomWinDIB::TCustomWinDIB(int width, int height) : TCustomWinDIB()
{
    SetSize(width, height);
}

TCustomWinDIB::~TCustomWinDIB()
{
    // Called here because the base destructor cannot reach this class's FreePixels override.
    ReleasePixels();
}

void TCustomWinDIB::AllocPixels()
{
    HDC screen = GetDC(nullptr);
    TMemoryDCHandle dc(CreateCompatibleDC(screen));
    BITMAPINFO info{};
    // The positive height makes a bottom-up DIB, which is why rows are stepped with negative
    // strides.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), Width(), Height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Read straight after CreateDIBSection, before ReleaseDC can change it.
    const DWORD error = GetLastError();
    ReleaseDC(nullptr, screen);
    if (!section || !dc) {
        if (section) DeleteObject(section);
        throw Exception("Windows error (" + std::to_string(error) + ") " + SysErrorMessage(error));
    }
    GdiFlush();
    // The DC's old bitmap is kept, since FreePixels must select it back before deleting the
    // section.
    previous_ = SelectObject(dc.Get(), section);
    section_ = section;
    // The DC wrapper gives up ownership only once nothing else can fail.
    dc_ = dc.Release();
    pixels_ = static_cast<uint32_t*>(bits);
    canvas_.SetHandle(dc_);
}

void TCustomWinDIB::FreePixels()
{
    GdiFlush();
    canvas_.SetHandle(nullptr);
    // The section is deselected before it is deleted, then the DC is deleted.
    SelectObject(dc_, previous_);
    DeleteObject(section_);
    DeleteDC(dc_);
    dc_ = nullptr;
    section_ = nullptr;
    pixels_ = nullptr;
}

// ---- Pixels in memory

TCustomMemoryDIB::TCustomMemoryDIB() = default;

TCustomMemoryDIB::TCustomMemoryDIB(int width, int height)
{
    SetSize(width, height);
}

TCustomMemoryDIB::~TCustomMemoryDIB()
{
    ReleasePixels();
}

void TCustomMemoryDIB::AllocPixels()
{
    try {
        // New pixels are zero: black with alpha 0; running out of memory is reported as EDIBError.
        memory_.assign(CheckedPixelBytes(Width(), Height()) / 4, 0);
    } catch (const std::bad_alloc&) {
        throw EDIBError("The image is too large.");
    }
    pixels_ = memory_.data();
}

void TCustomMemoryDIB::FreePixels()
{
    // Assigning an empty vector drops the storage, not just the contents.
    memory_ = {};
    pixels_ = nullptr;
}

void TCustomMemoryDIB::AssignTo(TPersistent* dest) const
{
    TAbstractSuperDIB::AssignTo(dest);
    // File names go along only to other memory images.
    if (auto* memory = dynamic_cast<TCustomMemoryDIB*>(dest)) {
        memory->ImageFilename = ImageFilename;
        memory->MaskFilename = MaskFilename;
    }
}

void TCustomMemoryDIB::DefineProperties(TFiler& filer)
{
    TAbstractSuperDIB::DefineProperties(filer);
    auto text = [&filer](const char* name, std::string& value) {
        filer.DefineProperty(
            name, [&value](TReader& reader) { value = reader.ReadString(); },
            [&value](TWriter& writer) { writer.WriteString(value); }, !value.empty());
    };
    text("ImageFilename", ImageFilename);
    text("MaskFilename", MaskFilename);
}

void TCustomMemoryDIB::LoadData(TStream& stream)
{
    // An empty remainder, as written when StorePixels is off, leaves the image unchanged.
    if (stream.GetSize() - stream.GetPosition() > 0) TAbstractSuperDIB::LoadData(stream);
}

void TCustomMemoryDIB::SaveData(TStream& stream) const
{
    if (StorePixels) TAbstractSuperDIB::SaveData(stream);
}

void TCustomMemoryDIB::LoadPicture(const std::string& fileName)
{
    TAbstractSuperDIB::LoadPicture(fileName);
    // Recorded only after loading succeeded; a failed load throws first.
    ImageFilename = fileName;
}

void TCustomMemoryDIB::ImportMask(const std::string& fileName)
{
    TAbstractSuperDIB::ImportMask(fileName);
    // Recorded only after the mask was imported.
    MaskFilename = fileName;
}

std::unique_ptr<TMemoryDIB> TMemoryDIB::CreateShared(TAbstractSuperDIB& source)
{
    // The view borrows the source's pixels without copying, so the source must keep them alive as
    // long as the view is used.
    auto view = std::make_unique<TMemoryDIB>();
    view->ShareFrom(source);
    return view;
}
