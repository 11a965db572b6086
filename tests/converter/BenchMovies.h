#pragma once
// The movies the conversion benchmark converts: 60 s at 24 frames a second
// with MP3 stream sound, whose pictures repeat every second, so that the
// direct encode can take the same pictures from the movie's first second.
#include <string>

#include "Bytes.h"

namespace benchmovies {

constexpr int Rate = 24, Seconds = 60, Frames = Rate * Seconds;

// Three flat rectangles crossing a plain stage: the player's drawing costs
// next to nothing.
std::string RectanglesMovie(int width, int height, const tvmtest::Bytes& mp3);

// What users convert: 200 overlapping gradient and bitmap shapes moving and
// turning, a sprite's own animation over them, and a text field whose text
// changes every frame.
std::string SceneMovie(int width, int height, const tvmtest::Bytes& mp3);

}
