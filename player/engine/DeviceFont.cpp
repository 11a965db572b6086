/*
 * Measures text in the system's fonts through cairo for text fields, handing fonts a field embeds
 * to their own metrics instead. Each FieldMetrics keeps one unhinted scaled font per family, bold
 * and italic, made at MeasureSize units, and scales its advances and extents linearly to the
 * style's size. Every use of these cairo fonts, creating, measuring and destroying them, happens
 * under the one process-wide mutex that LockDeviceFonts hands out.
 */
#include "DeviceFont.h"

#include <cairo.h>

#include "ActionText.h"
#include "Rasterizer.h"

namespace tvmplayer {
namespace {

// Sizes are measured at this many units and scaled: small enough for the
// fixed-point maths of font backends, large enough to stay exact.
constexpr double MeasureSize = 1000;

// The lock behind LockDeviceFonts; it is returned as a unique_lock so a caller can hold it across
// several cairo calls.
std::mutex deviceFonts;

}

std::unique_lock<std::mutex> LockDeviceFonts()
{
    return std::unique_lock<std::mutex>(deviceFonts);
}

_cairo_font_face* CreateDeviceFace(const TextStyle& style)
{
    // Text may be measured before anything is drawn.
    PrepareCairo();
    return cairo_toy_font_face_create(style.Family.c_str(),
                                      style.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                      style.Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

FieldMetrics::~FieldMetrics()
{
    // Destroying the cached fonts touches cairo's shared font state too, so it takes the same lock
    // as measuring.
    std::unique_lock<std::mutex> fonts = LockDeviceFonts();
    for (auto& [key, font] : fonts_) cairo_scaled_font_destroy(font);
}

// Callers hold the device-font lock. The size is not part of the key: one font at MeasureSize
// serves every size of a face.
cairo_scaled_font_t* FieldMetrics::Scaled(const TextStyle& style)
{
    auto key = std::make_tuple(style.Family, style.Bold, style.Italic);
    auto found = fonts_.find(key);
    if (found != fonts_.end())
        return found->second;
    cairo_font_face_t* face = CreateDeviceFace(style);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, MeasureSize, MeasureSize);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // The scaled font takes its own reference to the face, so the face's reference can be dropped
    // just after.
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    // A font that failed to build is cached as well, so its status is checked by each caller
    // rather than the font made again.
    return fonts_.emplace(key, font).first->second;
}

double FieldMetrics::Advance(const TextStyle& style, char32_t code)
{
    if (style.Embedded)
        return EmbeddedAdvance(*style.Embedded, style.Size, code);
    std::unique_lock<std::mutex> fonts = LockDeviceFonts();
    cairo_scaled_font_t* font = Scaled(style);
    // Without a working font each character is given half the size: at size 12, an advance of 6.
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS)
        return style.Size / 2;
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(font, Utf8FromCode(code).c_str(), &extents);
    // At size 12, an advance of 556 measured at 1000 units gives 556 * 12 / 1000 = 6.672.
    return extents.x_advance * style.Size / MeasureSize;
}

void FieldMetrics::Extents(const TextStyle& style, double& ascent, double& descent)
{
    if (style.Embedded)
        return EmbeddedExtents(*style.Embedded, style.Size, ascent, descent);
    std::unique_lock<std::mutex> fonts = LockDeviceFonts();
    cairo_scaled_font_t* font = Scaled(style);
    cairo_font_extents_t extents{};
    if (cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS)
        cairo_scaled_font_extents(font, &extents);
    // A font giving no extents falls back to 0.9 and 0.25 of the size: at size 20, ascent 18 and
    // descent 5.
    if (extents.ascent <= 0 && extents.descent <= 0) {
        extents.ascent = MeasureSize * 0.9;
        extents.descent = MeasureSize * 0.25;
    }
    ascent = extents.ascent * style.Size / MeasureSize;
    descent = extents.descent * style.Size / MeasureSize;
}

}
