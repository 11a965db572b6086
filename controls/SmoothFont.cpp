// The anti-aliased text engines: measuring in the canvas's font and the
// drawing pipeline from the rendered mask to the blended text.
#include <algorithm>
#include <cstdlib>

#include "SmoothFont.h"

namespace {

// Gives the brush back its style however drawing ends.
class TBrushStyleScope {
public:
    // Records the brush style on entry and restores it on destruction, so TextOut's switch to
    // bsClear never stays on the caller's brush, even when drawing throws. Copying is disabled so
    // only one scope restores the style.
    explicit TBrushStyleScope(TBrush& brush) : brush_(brush), style_(brush.GetStyle()) {}
    ~TBrushStyleScope() { brush_.SetStyle(style_); }
    TBrushStyleScope(const TBrushStyleScope&) = delete;
    TBrushStyleScope& operator=(const TBrushStyleScope&) = delete;

private:
    TBrush& brush_;
    TBrushStyle style_;
};

}

TSmoothFont::TSmoothFont(TCanvas* canvas) : canvas_(canvas) {}

LOGFONTA TSmoothFont::CanvasFont(int angle)
{
    LOGFONTA font{};
    GetObjectA(canvas_->Font().Handle(), sizeof(font), &font);
    // LOGFONT angles are in tenths of a degree, so 45 becomes 450 for both escapement and
    // orientation. At 0 the font's own values are kept.
    if (angle != 0) font.lfEscapement = font.lfOrientation = angle * 10;
    return font;
}

SIZE TSmoothFont::TextExtent(const std::string& text)
{
    // With no canvas there is no font to measure, so the size is zero.
    if (!canvas_) return SIZE{};
    return mask_.MeasureText(CanvasFont(0), text);
}

TSmoothFontEx::TSmoothFontEx(TCanvas* canvas) : TSmoothFont(canvas) {}

SIZE TSmoothFontEx::TextExtent(const std::string& text)
{
    if (!canvas_) return SIZE{};
    SIZE size = mask_.MeasureText(CanvasFont(effect_.Angle()), text);
    if (effect_.Shadow()->Enabled()) {
        // The shadow may fall on either side, so each axis grows by the offset's magnitude.
        // Offsets (-3, 2) on a 50 x 20 text give 53 x 22.
        size.cx += std::abs(effect_.Shadow()->OffsetX());
        size.cy += std::abs(effect_.Shadow()->OffsetY());
    }
    return size;
}

void TSmoothFontEx::TextOut(int x, int y, const std::string& text)
{
    // Empty text renders no mask and draws nothing.
    if (!canvas_ || text.empty()) return;
    const TSmoothShadow& shadow = *effect_.Shadow();
    // The shadow's offset moves the text away from the box's edge on the
    // side the shadow points away from.
    const int textX = shadow.Enabled() && shadow.OffsetX() < 0 ? x - shadow.OffsetX() : x;
    const int textY = shadow.Enabled() && shadow.OffsetY() < 0 ? y - shadow.OffsetY() : y;

    mask_.RenderText(CanvasFont(effect_.Angle()), text);
    if (effect_.Outline()) mask_.ApplyOutline();
    if (effect_.Spray() > 0) mask_.ApplySpray(effect_.Spray());
    if (effect_.HorzMirror()) mask_.MirrorHorizontal();
    if (effect_.VertMirror()) mask_.MirrorVertical();

    TBrushStyleScope brushStyle(canvas_->Brush());
    if (shadow.Enabled()) {
        TSmoothMask shade;
        // The shadow copies the mask after the outline, spray and mirrors, so it has the same
        // shape. The text's own blur comes after the copy and does not reach the shadow.
        shade.Assign(&mask_);
        if (shadow.Blur() > 0) shade.ApplyBlur(shadow.Blur());
        // A positive offset moves the shadow right or down, while a negative one leaves it at the
        // edge and shifts the text instead. With offset -3 the text starts at x + 3 and the shadow
        // at x. The shadow's strength is the effect's alpha scaled by the shadow's, so 100 and 70
        // give 70.
        blend_.BlendColor(*canvas_, x + std::max(shadow.OffsetX(), 0), y + std::max(shadow.OffsetY(), 0), shade,
                          effect_.Alpha() * shadow.Alpha() / 100, shadow.Color());
        // The text goes over the shadow, not over the brush.
        canvas_->Brush().SetStyle(bsClear);
    }
    if (effect_.Blur() > 0) mask_.ApplyBlur(effect_.Blur());
    FillText(textX, textY);
}

void TSmoothFontEx::FillText(int x, int y)
{
    const TColor color = canvas_->Font().GetColor();
    const int width = mask_.Width(), height = mask_.Height();
    const TSmoothTexture& texture = *effect_.Texture();
    const TGraphic* picture = texture.Picture()->Graphic();
    // The fill is chosen in order: a loaded texture, then the gradient, then noise alone. With a
    // texture or gradient, noise is added onto the built foreground.
    if (texture.Enabled() && picture && !picture->Empty()) {
        blend_.BuildTexture(texture, color, width, height);
        if (effect_.Noise() > 0) blend_.AddNoise(effect_.Noise());
    } else if (effect_.Gradual()->Enabled()) {
        blend_.BuildGradient(*effect_.Gradual(), width, height);
        if (effect_.Noise() > 0) blend_.AddNoise(effect_.Noise());
    } else if (effect_.Noise() > 0) {
        blend_.BuildNoise(color, effect_.Noise(), width, height);
    } else {
        // A plain colour needs no foreground picture, so it is blended directly and
        // BlendForeground is skipped.
        blend_.BlendColor(*canvas_, x, y, mask_, effect_.Alpha(), color);
        return;
    }
    blend_.BlendForeground(*canvas_, x, y, mask_, effect_.Alpha());
}
