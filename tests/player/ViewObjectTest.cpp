// The control's frame drawn into a memory DC with a DIB section, the way the
// host grabs frames, without any window.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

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

enum Slot { PutQuality = 12, PutBackgroundColor = 18, PutMovie = 22, PutWMode = 41, PutQuality2 = 57 };

TEST(ViewObject, DrawsTheMoviesBackgroundOrTheHostsIntoTheBounds)
{
    IOleObject* control = tvmtest::NewPlayerControl();
    ASSERT_NE(control, nullptr);
    IViewObject* view = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)), S_OK);
    {
        tvmtest::RawFlash flash(control);
        tvmtest::SwfMovie movie;
        movie.tags = tvmtest::SwfTags().Background(0x336699).ShowFrame().End().Take();
        std::string path = tvmtest::OutputDir() + "view_object.swf";
        tvmtest::WriteFile(path, tvmtest::MakeSwf(movie));
        ASSERT_EQ(flash.PutString(PutMovie, std::wstring(path.begin(), path.end())), S_OK);

        tvmtest::DibCanvas canvas(64, 48);
        RECTL bounds = {8, 4, 40, 28};
        auto draw = [&] {
            return view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.Dc(), &bounds, nullptr, nullptr, 0);
        };
        ASSERT_EQ(draw(), S_OK);
        EXPECT_EQ(canvas.Pixel(8, 4) & 0xFFFFFF, 0x336699u);
        EXPECT_EQ(canvas.Pixel(39, 27) & 0xFFFFFF, 0x336699u);
        EXPECT_EQ(canvas.Pixel(40, 28), 0xDEADBEEFu) << "nothing outside the bounds";
        EXPECT_EQ(canvas.Pixel(7, 4), 0xDEADBEEFu);

        EXPECT_EQ(flash.Call(PutBackgroundColor, 0x00FF00L), S_OK);
        ASSERT_EQ(draw(), S_OK);
        EXPECT_EQ(canvas.Pixel(20, 10) & 0xFFFFFF, 0x00FF00u);
        EXPECT_EQ(flash.Call(PutBackgroundColor, -1L), S_OK);
        ASSERT_EQ(draw(), S_OK);
        EXPECT_EQ(canvas.Pixel(20, 10) & 0xFFFFFF, 0x336699u) << "-1 is the movie's own again";

        EXPECT_EQ(flash.PutString(PutWMode, L"Transparent"), S_OK);
        ASSERT_EQ(draw(), S_OK);
        EXPECT_EQ(canvas.Pixel(20, 10) & 0xFFFFFF, 0x336699u) << "no background in transparent mode: what lay below stays";

        EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &bounds, nullptr, nullptr, 0),
                  E_INVALIDARG);
    }
    view->Release();
    control->Release();
}

// A 100x100 movie of a red square on white whose left edge lies a quarter
// into pixel column 20: low quality draws that pixel wholly red, the others
// blend it with the white stage.
std::string EdgeMovie()
{
    tvmtest::SwfMovie movie;
    movie.widthTwips = movie.heightTwips = 2000;
    movie.tags = tvmtest::SwfTags()
                     .Background(0xFFFFFF)
                     .Tag(tvmtest::TagDefineShape3, tvmtest::RectangleShape(1, {405, 400, 1200, 1200}, tvmtest::SolidFill(0xFFFF0000)))
                     .Tag(tvmtest::TagPlaceObject2, tvmtest::PlaceObject2({.depth = 1, .id = 1}))
                     .ShowFrame()
                     .End()
                     .Take();
    std::string path = tvmtest::OutputDir() + "view_object_quality.swf";
    tvmtest::WriteFile(path, tvmtest::MakeSwf(movie));
    return path;
}

// The last quality written, by number or by name, holds.
TEST(ViewObject, QualityByNumberOrNameDecidesAntiAliasing)
{
    IOleObject* control = tvmtest::NewPlayerControl();
    ASSERT_NE(control, nullptr);
    IViewObject* view = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)), S_OK);
    {
        tvmtest::RawFlash flash(control);
        std::string path = EdgeMovie();
        ASSERT_EQ(flash.PutString(PutMovie, std::wstring(path.begin(), path.end())), S_OK);
        auto edge = [&] {
            tvmtest::DibCanvas canvas(100, 100);
            RECTL bounds = {0, 0, 100, 100};
            EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.Dc(), &bounds, nullptr, nullptr, 0),
                      S_OK);
            return canvas.Pixel(20, 40) & 0xFFFFFF;
        };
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
    view->Release();
    control->Release();
}

// render_frames_host, started as a user starts it, draws with the quality
// its option names, and refuses one it does not know.
TEST(RenderFramesHost, QualityOptionDecidesAntiAliasing)
{
    char own[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, own, MAX_PATH), 0u);
    std::string tool = own;
    tool = tool.substr(0, tool.find_last_of('\\') + 1) + "render_frames_host.exe";
    std::string movie = EdgeMovie();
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
    for (auto [quality, red] : {std::pair{"low", true}, {"medium", false}, {"high", false}}) {
        std::string out = tvmtest::OutputDir() + "render_quality_" + quality;
        ASSERT_EQ(run(quality, out), 0u) << quality;
        std::optional<tvmtest::PngPicture> picture = tvmtest::DecodePng(tvmtest::ReadFile(out + "\\frame-1.png"));
        ASSERT_TRUE(picture) << quality;
        EXPECT_EQ(picture->At(20, 40) == 0xFFFF0000u, red) << quality << ": " << std::hex << picture->At(20, 40);
        EXPECT_EQ(picture->At(19, 40), 0xFFFFFFFFu) << quality;
    }
    EXPECT_EQ(run("fine", tvmtest::OutputDir() + "render_quality_fine"), 2u) << "an unknown quality";
}

}
