// The control's frame drawn into a memory DC with a DIB section, the way the
// host grabs frames, without any window.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "DibCanvas.h"
#include "MappedPlayer.h"
#include "PngFile.h"
#include "SwfDrawing.h"
#include "SwfFixtures.h"
#include "TestSupport.h"

namespace {

// Slots of the control's methods, used through RawFlash.
enum Slot { PutQuality = 12, PutBackgroundColor = 18, PutMovie = 22, PutWMode = 41, PutQuality2 = 57 };

// A new control and its view, released with it.
struct ViewedControl {
    // The control is made by a default member initializer; the view may stay null, and the
    // destructor releases only what was obtained, so each test asserts View first.
    IOleObject* Control = tvmtest::NewPlayerControl();
    IViewObject* View = nullptr;

    ViewedControl()
    {
        if (Control) Control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&View));
    }
    ~ViewedControl()
    {
        if (View) View->Release();
        if (Control) Control->Release();
    }
};

// Where is in twips; Argb holds the alpha in its top byte, so 0x80 there makes a half-transparent
// fill.
struct Rectangle {
    tvmtest::SwfRect Where;
    uint32_t Argb;
};

// A 100x100 movie of solid rectangles over the background, the first
// lowest, written as name; answers its path.
std::string RectanglesMovie(const std::string& name, uint32_t background, std::initializer_list<Rectangle> rectangles)
{
    tvmtest::SwfMovie movie;
    // 2000 twips at 20 per pixel is a 100 by 100 stage.
    movie.widthTwips = movie.heightTwips = 2000;
    tvmtest::SwfTags tags;
    tags.Background(background);
    // Ids count up from 1, and each shape is placed at the depth equal to its id, so later
    // rectangles lie over earlier ones.
    uint16_t id = 0;
    for (const Rectangle& rectangle : rectangles) {
        ++id;
        tags.Tag(tvmtest::TagDefineShape3, tvmtest::RectangleShape(id, rectangle.Where, tvmtest::SolidFill(rectangle.Argb)))
            .Tag(tvmtest::TagPlaceObject2, tvmtest::PlaceObject2({.depth = id, .id = id}));
    }
    movie.tags = tags.ShowFrame().End().Take();
    std::string path = tvmtest::OutputDir() + name;
    tvmtest::WriteFile(path, tvmtest::MakeSwf(movie));
    return path;
}

TEST(ViewObject, DrawsTheMoviesBackgroundOrTheHostsIntoTheBounds)
{
    ViewedControl viewed;
    ASSERT_NE(viewed.View, nullptr);
    IViewObject* view = viewed.View;
    {
        tvmtest::RawFlash flash(viewed.Control);
        tvmtest::SwfMovie movie;
        movie.tags = tvmtest::SwfTags().Background(0x336699).ShowFrame().End().Take();
        std::string path = tvmtest::OutputDir() + "view_object.swf";
        tvmtest::WriteFile(path, tvmtest::MakeSwf(movie));
        ASSERT_EQ(flash.PutString(PutMovie, std::wstring(path.begin(), path.end())), S_OK);

        // The canvas starts filled with 0xDEADBEEF, so any pixel Draw leaves alone still reads
        // that value.
        tvmtest::DibCanvas canvas(64, 48);
        RECTL bounds = {8, 4, 40, 28};
        auto draw = [&] {
            return view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.Dc(), &bounds, nullptr, nullptr, 0);
        };
        ASSERT_EQ(draw(), S_OK);
        // Bounds run from 8,4 up to but not including 40,28: (39,27) is the last pixel inside,
        // while (40,28) and (7,4) lie just outside.
        EXPECT_EQ(canvas.Pixel(8, 4) & 0xFFFFFF, 0x336699u);
        EXPECT_EQ(canvas.Pixel(39, 27) & 0xFFFFFF, 0x336699u);
        EXPECT_EQ(canvas.Pixel(40, 28), 0xDEADBEEFu) << "nothing outside the bounds";
        EXPECT_EQ(canvas.Pixel(7, 4), 0xDEADBEEFu);

        // A host colour overrides the movie's background, and -1 brings the movie's own back.
        EXPECT_EQ(flash.Call(PutBackgroundColor, 0x00FF00L), S_OK);
        ASSERT_EQ(draw(), S_OK);
        EXPECT_EQ(canvas.Pixel(20, 10) & 0xFFFFFF, 0x00FF00u);
        EXPECT_EQ(flash.Call(PutBackgroundColor, -1L), S_OK);
        ASSERT_EQ(draw(), S_OK);
        EXPECT_EQ(canvas.Pixel(20, 10) & 0xFFFFFF, 0x336699u) << "-1 is the movie's own again";

        EXPECT_EQ(flash.PutString(PutWMode, L"Transparent"), S_OK);
        ASSERT_EQ(draw(), S_OK);
        // The canvas still holds 0x336699 from the draw before, so seeing that colour shows the
        // transparent draw painted no background over it.
        EXPECT_EQ(canvas.Pixel(20, 10) & 0xFFFFFF, 0x336699u) << "no background in transparent mode: what lay below stays";

        // A null DC is refused with E_INVALIDARG instead of being drawn.
        EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &bounds, nullptr, nullptr, 0),
                  E_INVALIDARG);
    }
}

// A 100x100 movie of a red square on white whose left edge lies a quarter
// into pixel column 20: low quality draws that pixel wholly red, the others
// blend it with the white stage.
std::string EdgeMovie()
{
    // The left edge at 405 twips is 20.25 pixels, and column 20 spans 400 to 420 twips; the
    // square's rows run from 20 to 60, so the pixel at (20,40) is the edge pixel.
    return RectanglesMovie("view_object_quality.swf", 0xFFFFFF, {{{405, 400, 1200, 1200}, 0xFFFF0000}});
}

// The last quality written, by number or by name, holds.
TEST(ViewObject, QualityByNumberOrNameDecidesAntiAliasing)
{
    ViewedControl viewed;
    ASSERT_NE(viewed.View, nullptr);
    IViewObject* view = viewed.View;
    {
        tvmtest::RawFlash flash(viewed.Control);
        std::string path = EdgeMovie();
        ASSERT_EQ(flash.PutString(PutMovie, std::wstring(path.begin(), path.end())), S_OK);
        auto edge = [&] {
            tvmtest::DibCanvas canvas(100, 100);
            RECTL bounds = {0, 0, 100, 100};
            EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.Dc(), &bounds, nullptr, nullptr, 0),
                      S_OK);
            return canvas.Pixel(20, 40) & 0xFFFFFF;
        };
        // By number, 0 gives the aliased red and 1 a blended edge; names are taken regardless of
        // case, as "Low" and "medium" show.
        EXPECT_NE(edge(), 0xFF0000u) << "high by default";
        EXPECT_EQ(flash.PutString(PutQuality2, L"Low"), S_OK);
        EXPECT_EQ(edge(), 0xFF0000u);
        EXPECT_EQ(flash.Call(PutQuality, 1), S_OK);
        EXPECT_NE(edge(), 0xFF0000u);
        EXPECT_EQ(flash.Call(PutQuality, 0), S_OK);
        EXPECT_EQ(edge(), 0xFF0000u);
        EXPECT_EQ(flash.PutString(PutQuality2, L"medium"), S_OK);
        EXPECT_NE(edge(), 0xFF0000u);
    }
}

// A 24-bit picture the frame is written into straight holds what a blit of
// the frame leaves, top-down or bottom-up, bands and all; where the DC
// clips or shifts its drawing, that is kept as a blit keeps it.
TEST(ViewObject, TwentyFourBitPicturesHoldWhatABlitLeaves)
{
    ViewedControl viewed;
    ASSERT_NE(viewed.View, nullptr);
    IViewObject* view = viewed.View;
    {
        tvmtest::RawFlash flash(viewed.Control);
        // The second rectangle has alpha 0x80, so where it overlaps the first the frame holds
        // blended colours, not only flat ones.
        std::string path = RectanglesMovie("view_object_24bit.swf", 0x336699,
                                           {{{105, 100, 1900, 1710}, 0xFFFF8000}, {{333, 290, 1500, 1900}, 0x8000C020}});
        ASSERT_EQ(flash.PutString(PutMovie, std::wstring(path.begin(), path.end())), S_OK);
        // The canvas is larger than the 400 by 320 bounds at (7,5), so a margin of untouched
        // pixels surrounds the drawing.
        constexpr int Width = 420, Height = 330;
        RECTL bounds = {7, 5, 407, 325};
        auto draw = [&](tvmtest::DibCanvas& canvas) {
            return view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.Dc(), &bounds, nullptr, nullptr, 0);
        };
        // The default 32-bit canvas takes a blit, so this drawing is the reference every 24-bit
        // case is compared against.
        tvmtest::DibCanvas blitted(Width, Height);
        ASSERT_EQ(draw(blitted), S_OK);
        const struct {
            const char* name;
            bool topDown;
            RECT clip;  // none when empty
            POINT shift;
        } cases[] = {
            {"top-down", true, {}, {}},
            {"bottom-up", false, {}, {}},
            {"clipped", false, {40, 30, 200, 150}, {}},
            {"shifted", true, {}, {5, 3}},
        };
        for (const auto& c : cases) {
            tvmtest::DibCanvas canvas(Width, Height, 24, c.topDown);
            if (c.clip.right > 0) IntersectClipRect(canvas.Dc(), c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
            // With the origin at (5,3), logical (x,y) lands on device (x+5,y+3), so the expected
            // value at (x,y) is the reference pixel at (x-5,y-3).
            SetViewportOrgEx(canvas.Dc(), c.shift.x, c.shift.y, nullptr);
            ASSERT_EQ(draw(canvas), S_OK) << c.name;
            int differing = 0;
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x) {
                    const int fromX = x - c.shift.x, fromY = y - c.shift.y;
                    const bool drawn = fromX >= bounds.left && fromX < bounds.right && fromY >= bounds.top
                                       && fromY < bounds.bottom
                                       && (c.clip.right == 0 || (fromX >= c.clip.left && fromX < c.clip.right
                                                                 && fromY >= c.clip.top && fromY < c.clip.bottom));
                    // Pixels left alone hold the fill's low three bytes: 0xDEADBEEF written to a
                    // 24-bit pixel reads back as 0xADBEEF.
                    const uint32_t expected = drawn ? blitted.Pixel(fromX, fromY) & 0xFFFFFF : 0xADBEEF;
                    differing += canvas.Pixel(x, y) != expected;
                }
            EXPECT_EQ(differing, 0) << c.name;
        }
    }
}

// render_frames_host, started as a user starts it, draws with the quality
// its option names, and refuses one it does not know.
TEST(RenderFramesHost, QualityOptionDecidesAntiAliasing)
{
    // The tool is looked for in the same directory as this test executable.
    char own[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, own, MAX_PATH), 0u);
    std::string tool = own;
    tool = tool.substr(0, tool.find_last_of('\\') + 1) + "render_frames_host.exe";
    std::string movie = EdgeMovie();
    // Returns the tool's exit code, or 99 when the process could not be started.
    auto run = [&](const std::string& quality, const std::string& out) {
        std::string command = "\"" + tool + "\" \"" + movie + "\" --frames 1 --out \"" + out + "\" --quality " + quality;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            << command;
        DWORD code = 99;
        if (process.hProcess) {
            WaitForSingleObject(process.hProcess, INFINITE);
            GetExitCodeProcess(process.hProcess, &code);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        return code;
    };
    // Only low quality leaves (20,40) pure red; column 19 ends at 400 twips, before the edge at
    // 405, so it stays opaque white at every quality.
    for (auto [quality, red] : {std::pair{"low", true}, {"medium", false}, {"high", false}}) {
        std::string out = tvmtest::OutputDir() + "render_quality_" + quality;
        ASSERT_EQ(run(quality, out), 0u) << quality;
        std::optional<tvmtest::PngPicture> picture = tvmtest::DecodePng(tvmtest::ReadFile(out + "\\frame-1.png"));
        ASSERT_TRUE(picture) << quality;
        EXPECT_EQ(picture->At(20, 40) == 0xFFFF0000u, red) << quality << ": " << std::hex << picture->At(20, 40);
        EXPECT_EQ(picture->At(19, 40), 0xFFFFFFFFu) << quality;
    }
    // Main answers 2 when the options are rejected, and an unknown quality name is expected to be
    // rejected that way.
    EXPECT_EQ(run("fine", tvmtest::OutputDir() + "render_quality_fine"), 2u) << "an unknown quality";
}

}
