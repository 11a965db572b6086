/*
 * Builds and draws the movies the drawing tests share. StageMovie wraps tags in a movie whose
 * stage is 100 by 100 pixels. DrawStage loads that movie into a player whose clock always reads
 * zero, steps it, and renders it, splitting the drawing over worker threads when some are given.
 * ExpectProbes checks chosen pixels with Near, and Jpeg encodes a picture of one colour into
 * memory with libjpeg.
 */
#include "StageDrawing.h"

#include <gtest/gtest.h>

#include <cstdlib>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include "SwfFixtures.h"
#include "WorkerThreads.h"

namespace tvmtest {

Bytes StageMovie(const Bytes& tags, uint16_t frames)
{
    SwfMovie movie;
    // 100 * Px is 2000 twips, which is 100 pixels at 20 twips per pixel.
    movie.widthTwips = movie.heightTwips = 100 * Px;
    movie.frameCount = frames;
    movie.tags = tags;
    return MakeSwf(movie);
}

std::vector<uint32_t> DrawStage(const Bytes& swf, int steps, int width, int height, tvmplayer::ScaleMode mode,
                                bool transparent, tvmplayer::RenderQuality quality, tvmplayer::Workers* workers)
{
    NoClock clock;
    tvmplayer::MoviePlayer player(clock);
    player.DrawingWorkers = workers;
    // A test's stage is small: it is drawn in bands all the same.
    player.MinSharedPixels = 0;
    // The host's quality comes first; the movie's scripts may change it.
    player.Quality = quality;
    EXPECT_TRUE(player.Load(swf));
    for (int i = 0; i < steps; ++i) player.Step();
    player.Scale = mode;
    player.Transparent = transparent;
    // The cast to size_t comes before the multiply, so a large side does not overflow int; rows
    // are packed with a stride of width.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    player.Render({pixels.data(), width, height, width});
    return pixels;
}

std::vector<uint32_t> DrawStageInBands(const Bytes& swf, int steps)
{
    // These threads live only for this call, and DrawStage has finished with them before it
    // returns.
    tvmplayer::WorkerThreads workers(3);
    return DrawStage(swf, steps, 100, 100, tvmplayer::ScaleMode::ShowAll, false, tvmplayer::RenderQuality::High,
                     &workers);
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    // Compares each 8-bit channel at shifts 0, 8, 16 and 24; 0xFF0000FF against 0xFF0000FC differs
    // by 3 in one byte, which passes at a tolerance of 3.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

void ExpectProbes(const std::vector<uint32_t>& pixels, const std::vector<Probe>& probes, int tolerance)
{
    for (const Probe& probe : probes) {
        // The index takes a row width of 100, so pixels must come from a 100-wide drawing.
        uint32_t got = pixels[static_cast<size_t>(probe.y) * 100 + probe.x];
        EXPECT_TRUE(Near(got, probe.argb, tolerance))
            << "at " << probe.x << "," << probe.y << ": " << std::hex << got << " instead of " << probe.argb;
    }
}

Bytes Jpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates out and sets size when compression finishes; the buffer is copied below
    // and then freed with std::free.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row;
    // One row of RGB triples serves every scanline, since the picture has a single colour.
    for (int x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes jpeg(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return jpeg;
}

}
