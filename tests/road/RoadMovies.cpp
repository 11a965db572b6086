/*
 * Writes the shapes movies the roads add. WriteShapesMovie defines three solid rectangles, places
 * the bar and the corner square once, then adds for each frame a new position of the moving
 * square, a block of tone and a frame end. Its tags and the stage size, rate and frame count then
 * make a SWF, written as it is or wrapped as a projector. WriteRoadMovies writes the row movie as
 * SWF and the projector movie as projector.
 */
#include "RoadMovies.h"

#include "SwfDrawing.h"
#include "SwfFixtures.h"
#include "TestSupport.h"

namespace road {

namespace {

// SWF sizes and positions are in twips, 20 to a pixel.
constexpr int kTwips = 20;
constexpr int kToneAmplitude = 12000;

uint32_t Opaque(uint32_t rgb)
{
    return 0xFF000000 | rgb;
}

void WriteShapesMovie(const std::string& path, const ShapesMovie& movie, bool projector)
{
    using namespace tvmtest;
    // Integer division: the row movie's 240 by 180 gives a 60 pixel bar, a 40 pixel corner square
    // and a 45 pixel moving square.
    const int bar = movie.width / 4, corner = movie.width / 6, square = movie.height / 4;
    SwfTags tags;
    // The stream head's samples per frame are 44100 / fps, 1764 at 25 fps.
    tags.Background(kStageBlue)
        .Tag(TagDefineShape3, RectangleShape(1, SwfRect{0, 0, bar * kTwips, movie.height * kTwips},
                                             SolidFill(Opaque(kBarRed))))
        .Tag(TagDefineShape3, RectangleShape(2, SwfRect{0, 0, corner * kTwips, corner * kTwips},
                                             SolidFill(Opaque(kCornerGreen))))
        .Tag(TagDefineShape3, RectangleShape(3, SwfRect{0, 0, square * kTwips, square * kTwips},
                                             SolidFill(Opaque(kMovingYellow))))
        .Tag(TagPlaceObject2, PlaceObject2(SwfPlace{.depth = 1, .id = 1}))
        .Tag(TagPlaceObject2, PlaceObject2(SwfPlace{.depth = 2, .id = 2,
                                                    .matrix = SwfMatrix{.tx = (movie.width - corner) * kTwips}}))
        .SoundStreamHead(SoundFormatByte(3, 3, true, true), static_cast<uint16_t>(44100 / movie.fps));
    // The square crosses from the bar to the corner's side once in the movie.
    const int travel = movie.width - bar - square;
    for (int frame = 0; frame < movie.frames; ++frame) {
        // Character 3 is named only on frame 0; later frames pass 0 with a new matrix for the same
        // depth 3.
        SwfPlace place{.depth = 3, .id = static_cast<uint16_t>(frame == 0 ? 3 : 0)};
        // For the row movie travel is 240 - 60 - 45 = 135; frame 40 of 80 gives x = 60 + 67 = 127
        // pixels and y = (180 - 45) / 2 = 67 pixels.
        place.matrix = SwfMatrix{.tx = (bar + travel * frame / movie.frames) * kTwips,
                                 .ty = (movie.height - square) / 2 * kTwips};
        tags.Tag(TagPlaceObject2, PlaceObject2(place))
            .SoundStreamBlock(ToneStreamBlock(frame, movie.fps, kToneAmplitude))
            .ShowFrame();
    }
    SwfMovie swf;
    swf.widthTwips = movie.width * kTwips;
    swf.heightTwips = movie.height * kTwips;
    // The rate and frame count are narrowed to the SWF header's 8 and 16 bit fields.
    swf.rateInteger = static_cast<uint8_t>(movie.fps);
    swf.frameCount = static_cast<uint16_t>(movie.frames);
    swf.tags = tags.End().Take();
    const Bytes bytes = MakeSwf(swf);
    WriteFile(path, projector ? MakeProjector(bytes) : bytes);
}

}

void WriteRoadMovies(const std::string& folder)
{
    WriteShapesMovie(folder + kShapesFile, kRowMovie, false);
    WriteShapesMovie(folder + kProjectorFile, kProjectorMovie, true);
}

}
