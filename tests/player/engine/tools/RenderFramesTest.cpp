// render_frames as a user runs it: a movie written to a file, the tool
// started on it, and the PNG it writes read back.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "StageDrawing.h"
#include "SwfDrawing.h"
#include "SwfFixtures.h"

namespace {

using namespace tvmtest;

const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "render_frames_test";

// A red square on a white stage whose left edge lies a quarter into pixel
// column 20, written to a file.
std::string EdgeMovie()
{
    std::filesystem::create_directories(Folder);
    std::string path = (Folder / "edge.swf").string();
    Bytes swf = StageMovie(SwfTags()
                               .Background(0xFFFFFF)
                               .Tag(TagDefineShape3, RectangleShape(1, {405, 400, 1200, 1200}, SolidFill(0xFFFF0000)))
                               .Tag(TagPlaceObject2, PlaceObject2({.depth = 1, .id = 1}))
                               .ShowFrame()
                               .End()
                               .Take());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(swf.data()), static_cast<std::streamsize>(swf.size()));
    return path;
}

int RunTool(const std::string& arguments)
{
    int status = std::system((std::string(RENDER_FRAMES) + " " + arguments + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pixel (x, y) of a PNG file as 0xAARRGGBB, premultiplied as cairo keeps it.
uint32_t PixelOf(const std::string& png, int x, int y)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    uint32_t pixel = 0;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        pixel = reinterpret_cast<const uint32_t*>(row)[x];
    }
    cairo_surface_destroy(image);
    return pixel;
}

// Pixel 20's centre lies inside the square: low quality gives it the
// square's red whole, the others three quarters of it over white.
TEST(RenderFrames, QualityOptionDecidesEdges)
{
    std::string movie = EdgeMovie();
    for (auto [quality, edge] : {std::pair{"low", 0xFFFF0000u}, {"medium", 0xFFFF4040u}, {"high", 0xFFFF4040u}}) {
        std::string out = (Folder / quality).string();
        ASSERT_EQ(RunTool(movie + " --frames 1 --out " + out + " --quality " + quality), 0) << quality;
        uint32_t pixel = PixelOf(out + "/frame-1.png", 20, 40);
        EXPECT_TRUE(Near(pixel, edge, 12)) << quality << ": " << std::hex << pixel;
        EXPECT_EQ(PixelOf(out + "/frame-1.png", 19, 40), 0xFFFFFFFFu) << quality;
    }
    EXPECT_EQ(RunTool(movie + " --frames 1 --out " + Folder.string() + " --quality fine"), 2) << "an unknown quality";
}

}
