// Plays a movie in the stand-in player, mapped from the program's resources
// by the host's own loader exactly as the program maps it, and writes chosen
// frames as PNG files drawn through the control's view object, as the host
// grabs them (command line: see RenderOptions.h).
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "DibCanvas.h"
#include "MappedPlayer.h"
#include "PngFile.h"
#include "RenderOptions.h"
#include "SwfHeader.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {

// Slots of the control's methods, used through RawFlash.
enum Slot { PutMovie = 22, GotoFrame = 34, PutWMode = 41, PutQuality2 = 57 };

// Reads the movie's header through a callback that reports how many bytes it got, then turns twips
// into pixels: a 12800-twip width gives 640. It fails on a file that cannot be opened, a header
// that does not parse, or an empty stage.
bool StageSize(const std::string& movie, int& width, int& height)
{
    std::ifstream in(movie, std::ios::binary);
    TSwfHeader header;
    auto read = [&](uint8_t* buffer, size_t size) {
        in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
        return static_cast<size_t>(in.gcount());
    };
    if (!in || !ReadSwfHeader(read, header))
        return false;
    width = (header.Right - header.Left) / 20;
    height = (header.Bottom - header.Top) / 20;
    return width > 0 && height > 0;
}

int Render(const RenderOptions& options)
{
    int stageWidth = 0, stageHeight = 0;
    if (!StageSize(options.Movie, stageWidth, stageHeight)) {
        std::fprintf(stderr, "render_frames_host: %s is not a movie\n", options.Movie.c_str());
        return 1;
    }
    // The scale is truncated to whole pixels: a 100-pixel stage at 1.5 gives 150.
    const int width = static_cast<int>(stageWidth * options.Scale), height = static_cast<int>(stageHeight * options.Scale);
    IOleObject* control = tvmtest::NewPlayerControl();
    IViewObject* view = nullptr;
    if (!control || control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)) != S_OK) {
        std::fprintf(stderr, "render_frames_host: the player control could not be made\n");
        return 1;
    }
    int result = 0;
    {
        tvmtest::RawFlash flash(control);
        if (options.Transparent)
            flash.PutString(PutWMode, L"transparent");
        flash.PutString(PutQuality2, AnsiToWide(options.Quality));
        // A refused movie only sets the result, so the frame loop is skipped but the control and
        // view are still released below.
        if (flash.PutString(PutMovie, AnsiToWide(options.Movie)) != S_OK) {
            std::fprintf(stderr, "render_frames_host: the player refused %s\n", options.Movie.c_str());
            result = 1;
        }
        CreateDirectoryA(options.Out.c_str(), nullptr);
        for (size_t frame : options.Frames) {
            if (result != 0)
                break;
            // Frames are numbered from 1 on the command line, and GotoFrame takes them from 0, so
            // --frames 1 goes to frame 0.
            flash.Call(GotoFrame, static_cast<long>(frame - 1));
            tvmtest::DibCanvas canvas(width, height);
            // A transparent stage leaves what it does not cover clear.
            canvas.Fill(0);
            RECTL bounds{0, 0, width, height};
            if (view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.Dc(), &bounds, nullptr, nullptr, 0) != S_OK) {
                std::fprintf(stderr, "render_frames_host: frame %zu could not be drawn\n", frame);
                result = 1;
                break;
            }
            // Pixels is valid here only because the canvas has the default 32-bit, top-down
            // layout; the PNG callback reads it row by row as y * width + x.
            std::span<const uint32_t> pixels = canvas.Pixels();
            std::string path = options.Out + "\\frame-" + std::to_string(frame) + ".png";
            tvmtest::WriteFile(path, tvmtest::EncodePng(width, height, options.Transparent, [&](int x, int y) {
                                   return pixels[static_cast<size_t>(y) * width + x];
                               }));
            std::printf("%s\n", path.c_str());
        }
    }
    view->Release();
    control->Release();
    return result;
}

}

int main(int argc, char** argv)
{
    RenderOptions options;
    if (!ParseRenderOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: render_frames_host %s\n", RenderUsage);
        return 2;
    }
    // Bad options exit with 2 before OLE starts; an exception thrown in Render is printed and
    // leaves the result at 1, and OleUninitialize runs in both paths.
    OleInitialize(nullptr);
    int result = 1;
    try {
        result = Render(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_frames_host: %s\n", e.what());
    }
    OleUninitialize();
    return result;
}
