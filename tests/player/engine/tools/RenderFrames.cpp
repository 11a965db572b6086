// Plays a movie in the player's engine natively and writes chosen frames as
// PNG files, so that anyone can look at what the player draws (see
// RenderOptions.h). render_frames_host does the same under the host.
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MoviePlayer.h"
#include "RenderOptions.h"

namespace {

// A clock that reads zero at every call; the frames written below are advanced only by the Step
// calls in the loop.
class NoClock : public tvmplayer::Clock {
public:
    uint32_t Milliseconds() override { return 0; }
};

// Exit code 2 marks a command line the tool cannot follow, apart from 1 for a movie it cannot read
// or a PNG it cannot write.
int Usage()
{
    std::fprintf(stderr, "usage: render_frames %s\n", RenderUsage);
    return 2;
}

}

int main(int argc, char** argv)
{
    RenderOptions options;
    if (!ParseRenderOptions(argc, argv, options))
        return Usage();
    std::ifstream in(options.Movie, std::ios::binary);
    // A file that cannot be opened leaves this vector empty, and Load gets it as it is.
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    NoClock clock;
    tvmplayer::MoviePlayer player(clock);
    if (!player.Load(file)) {
        std::fprintf(stderr, "render_frames: %s is not a movie the player can read\n", options.Movie.c_str());
        return 1;
    }
    player.Transparent = options.Transparent;
    // A name QualityNamed does not know falls back to High; ParseRenderOptions has already refused
    // names outside low, medium, high and best.
    player.Quality = tvmplayer::QualityNamed(options.Quality).value_or(tvmplayer::RenderQuality::High);
    player.Frames().SetLoop(false);
    // Stage size times Scale, truncated: a 550x400 stage at scale 0.5 gives 275x200, and a scale
    // small enough to truncate a side to 0 sends the usage message.
    int width = static_cast<int>(player.CurrentMovie()->StageWidth() * options.Scale);
    int height = static_cast<int>(player.CurrentMovie()->StageHeight() * options.Scale);
    if (width <= 0 || height <= 0)
        return Usage();
    const std::filesystem::path out = options.Out;
    std::filesystem::create_directories(out);
    // One 32-bit pixel per point with rows packed at a stride of width pixels, which cairo below
    // sees as width * 4 bytes.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // Frames is a sorted set that parsing leaves non-empty and starting above 0, so rbegin is the
    // largest frame asked for; each pass draws the current frame if it was asked for and then
    // steps, so frame 1 is drawn before any Step.
    for (size_t frame = 1; frame <= *options.Frames.rbegin(); ++frame) {
        if (options.Frames.count(frame)) {
            player.Render({pixels.data(), width, height, width});
            // cairo uses the player's pixels in place as ARGB32, so the surface is destroyed
            // before the buffer is drawn into again.
            cairo_surface_t* surface = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
            std::string path = (out / ("frame-" + std::to_string(frame) + ".png")).string();
            cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
            cairo_surface_destroy(surface);
            if (status != CAIRO_STATUS_SUCCESS) {
                std::fprintf(stderr, "render_frames: cannot write %s: %s\n", path.c_str(),
                             cairo_status_to_string(status));
                // The first failed write ends the tool with code 1; files already written stay.
                return 1;
            }
            // Each written path goes to standard output, one per line.
            std::printf("%s\n", path.c_str());
        }
        player.Step();
    }
    return 0;
}
