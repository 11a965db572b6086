/*
 * Builds the benchmark movie's tags: one 64 by 64 striped texture, a run of 120-pixel squares
 * alternating bitmap and gradient fills, and per-frame placements that move and optionally turn
 * each square from its index and the step. DefineBenchShapes has to come before the first
 * PlaceBenchShapes call, whose first frame names the shape ids.
 */
#include "SwfBenchShapes.h"

#include <cmath>
#include <vector>

namespace tvmtest {

void DefineBenchShapes(SwfTags& tags, uint16_t textureId, uint16_t firstShapeId, int count)
{
    std::vector<uint32_t> texture(64 * 64);
    for (size_t i = 0; i < texture.size(); ++i)
        texture[i] = (i / 64 + i % 64) % 16 < 8 ? 0xFF2060C0 : 0xC0C04010;
    tags.Tag(TagDefineBitsLossless2, LosslessBitmap(textureId, 64, 64, texture));
    for (int i = 0; i < count; ++i) {
        Bytes fill;
        if (i % 2) {
            SwfGradient g;
            g.type = i % 4 == 1 ? 0x10 : 0x13;
            // A gradient spans 32768 units, so this scale fits it to the 2400-twip square, and the
            // translation centres it there.
            g.matrix.a = g.matrix.d = 2400 / 32768.0;
            g.matrix.tx = g.matrix.ty = 1200;
            g.spread = static_cast<uint8_t>(i % 3);
            g.focal = 0.4;
            // The first stop's low byte carries i, so no two gradients are alike.
            g.stops = {{0, 0xFFFF0000 | static_cast<uint32_t>(i)}, {128, 0x8000FF00}, {255, 0xFF0000FF}};
            fill = GradientFill(g);
        } else {
            // 20 twips per texture pixel: one texture pixel to one stage pixel.
            fill = BitmapFill(i % 4 == 0 ? 0x40 : 0x43, textureId, SwfMatrix{.a = 20, .d = 20});
        }
        tags.Tag(TagDefineShape3, RectangleShape(static_cast<uint16_t>(firstShapeId + i), {0, 0, 2400, 2400}, fill));
    }
}

SwfMatrix Turned(double degrees, double scale, double x, double y)
{
    const double radians = degrees * 3.14159265358979 / 180;
    const double cosine = std::cos(radians) * scale, sine = std::sin(radians) * scale;
    return SwfMatrix{.a = cosine, .b = sine, .c = -sine, .d = cosine,
                     .tx = static_cast<int32_t>(x * 20), .ty = static_cast<int32_t>(y * 20)};
}

void PlaceBenchShapes(SwfTags& tags, uint16_t firstShapeId, int count, bool first, int step, const BenchMotion& motion)
{
    for (int i = 0; i < count; ++i) {
        SwfPlace place{.depth = static_cast<uint16_t>(1 + i)};
        // After the first frame id stays 0, so a placement only changes the object already at that
        // depth.
        if (first) place.id = static_cast<uint16_t>(firstShapeId + i);
        // Shape 2 at step 10: x = (74 + 70) % 430 = 144.
        const int x = (i * 37 + step * 7) % motion.SpanX, y = (i * 53 + step * 3) % motion.SpanY;
        // 15 degrees a step, so 24 steps make a full turn.
        place.matrix = Turned(motion.Turning ? (i * 15 + step * 15) % 360 : 0, motion.Scale, x, y);
        tags.Tag(TagPlaceObject2, PlaceObject2(place));
    }
}

}
