/*
 * Builds the two benchmark SWF movies with SwfTags. Each movie defines its characters first.
 * WriteMoviePerFrame then writes a stream sound head and, for each of Frames frames, the
 * callback's placements, one MP3 stream block and a ShowFrame, before WriteMovie writes the file.
 * The callback is given frame % Rate, and the placements shown depend only on that step and on
 * whether it is frame 0, so the pictures repeat every second.
 */
#include "BenchMovies.h"

#include <algorithm>
#include <vector>

#include "ConversionFixture.h"
#include "SwfBenchShapes.h"
#include "SwfDrawing.h"
#include "SwfText.h"

namespace benchmovies {
namespace {

using namespace tvmtest;

// Each frame's placements, then its sound block: Place adds the frame's
// own tags, given the frame and its step within the second.
template <typename TPlace>
std::string WriteMoviePerFrame(const char* name, int width, int height, const Bytes& mp3, SwfTags& tags, TPlace place)
{
    // The second argument is 44100 / Rate, which is 1837 samples per frame at 24 fps after integer
    // division.
    tags.SoundStreamHead(SoundFormatByte(2, 3, true, true), 44100 / Rate);
    // blocks[frame] is read for every frame, so the list needs at least Frames blocks.
    const std::vector<Bytes> blocks = Mp3StreamBlocks(mp3, Frames, Rate);
    for (int frame = 0; frame < Frames; ++frame) {
        // For example, frame 25 gets step 1, the same placements as frame 1.
        place(frame, frame % Rate);
        tags.SoundStreamBlock(blocks[frame]).ShowFrame();
    }
    return WriteMovie(name, width, height, Rate, Frames, tags);
}

constexpr int Shapes = 200;
constexpr uint16_t TextureId = 1, FirstShapeId = 10, SpriteId = 300, SpriteShapeId = 301, FontId = 302,
                   FieldId = 303;
constexpr int SpriteFrames = 12;

// A sprite of its own pace: a bar swinging round and growing, twelve frames
// to a turn, whatever the stage does.
void DefineSprite(SwfTags& tags)
{
    SwfGradient g;
    g.type = 0x12;
    g.matrix.a = g.matrix.d = 1600 / 32768.0;
    g.matrix.tx = 800;
    g.matrix.ty = 200;
    g.stops = {{0, 0xFFFFFFFF}, {255, 0xFFFF8000}};
    tags.Tag(TagDefineShape3, RectangleShape(SpriteShapeId, {0, 0, 1600, 400}, GradientFill(g), 40, 0xFF000000));
    SwfTags frames;
    for (int frame = 0; frame < SpriteFrames; ++frame) {
        // Only frame 0 names the shape. Later frames pass id 0 and only move what depth 1 holds.
        SwfPlace place{.depth = 1, .id = static_cast<uint16_t>(frame == 0 ? SpriteShapeId : 0)};
        // Frame 11, for example, turns 330 degrees at scale 1 + 11/12.
        place.matrix = Turned(frame * 360.0 / SpriteFrames, 1 + frame / 12.0, 0, 0);
        frames.Tag(TagPlaceObject2, PlaceObject2(place)).ShowFrame();
    }
    tags.Sprite(SpriteId, SpriteFrames, frames.End().Take());
}

}

std::string RectanglesMovie(int width, int height, const Bytes& mp3)
{
    SwfTags tags;
    tags.Background(0x224488)
        .Tag(TagDefineShape3, RectangleShape(1, SwfRect{0, 0, 120 * 20, 90 * 20}, SolidFill(0xFFFFCC00)))
        .Tag(TagDefineShape3, RectangleShape(2, SwfRect{0, 0, 60 * 20, 160 * 20}, SolidFill(0xFF33CC66)))
        .Tag(TagDefineShape3, RectangleShape(3, SwfRect{0, 0, 200 * 20, 40 * 20}, SolidFill(0xFFCC3344)));
    // Positions are laid out for a 550 x 400 stage and scaled. At 1100 x 800, sx = sy = 2.
    const double sx = width / 550.0, sy = height / 400.0;
    // Crossing the stage once a second.
    return WriteMoviePerFrame("bench-rectangles.swf", width, height, mp3, tags, [&](int frame, int step) {
        for (uint16_t depth = 1; depth <= 3; ++depth) {
            // Frame 0 puts shape n at depth n, matching the ids 1 to 3 defined above.
            SwfPlace place{.depth = depth, .id = static_cast<uint16_t>(frame == 0 ? depth : 0)};
            // Values are multiplied by 20 to give twips. At sx = 1 the x moves 18 pixels a step,
            // so step 23 at depth 1 gives 454 pixels.
            place.matrix = SwfMatrix{.a = sx, .d = sy, .tx = static_cast<int32_t>((step * 18 + depth * 40) * sx * 20),
                                     .ty = static_cast<int32_t>((depth * 100 - step * 3) * sy * 20)};
            tags.Tag(TagPlaceObject2, PlaceObject2(place));
        }
    });
}

std::string SceneMovie(int width, int height, const Bytes& mp3)
{
    SwfTags tags;
    tags.Background(0x202020);
    DefineBenchShapes(tags, TextureId, FirstShapeId, Shapes);
    DefineSprite(tags);
    SwfEditText field{.id = FieldId, .x1 = 240 * 20, .y1 = 40 * 20, .fontId = FontId, .height = 24 * 20,
                      .argb = 0xFF000000, .border = true, .outlines = false, .variable = "caption"};
    tags.Tag(TagDefineFont2, SquareFont2(FontId, "_sans", "")).Tag(TagDefineEditText, EditTextTag(field));
    // The smaller of the two ratios keeps the shapes' proportions on any stage.
    const double scale = std::min(width / 550.0, height / 400.0);
    const BenchMotion motion{.SpanX = width - static_cast<int>(120 * scale),
                             .SpanY = height - static_cast<int>(120 * scale), .Scale = scale, .Turning = true};
    // These two depths sit above all 200 shapes, so the sprite and the field are drawn over them.
    const uint16_t spriteDepth = Shapes + 1, fieldDepth = Shapes + 2;
    return WriteMoviePerFrame("bench-scene.swf", width, height, mp3, tags, [&](int frame, int step) {
        PlaceBenchShapes(tags, FirstShapeId, Shapes, frame == 0, step, motion);
        // The sprite and field are placed once. After that the sprite runs its own twelve frames.
        if (frame == 0) {
            tags.Tag(TagPlaceObject2,
                     PlaceObject2({.depth = spriteDepth, .id = SpriteId,
                                   .matrix = Turned(0, 2 * scale, width / 2.0, height / 2.0)}));
            tags.Tag(TagPlaceObject2, PlaceObject2({.depth = fieldDepth, .id = FieldId,
                                                    .matrix = Turned(0, scale, 10, 10)}));
        }
        // The action pushes the field's variable name, "caption", with this frame's text, so frame
        // 0 shows "Frame 1".
        tags.DoAction(SwfActions().Push({"caption", "Frame " + std::to_string(frame + 1)}).Op(0x1D).End().Take());
    });
}

}
