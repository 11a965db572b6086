// In-place activation as the host does it: DoVerb(-5) under the site's
// window on every resize, the frame step by WM_USER + 1, Close and again.
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DibCanvas.h"
#include "InPlaceSite.h"
#include "MappedPlayer.h"
#include "PlayerBindings.h"
#include "SwfDrawing.h"
#include "SwfFixtures.h"
#include "TestSupport.h"

namespace {

// Method slots handed to RawFlash to pick which of the control's property methods a call reaches;
// the same PutMovie number is the slot the sound benchmark indexes in the player's interface
// table.
enum Slot { PutMovie = 22, CurrentFrame = 35, PutWMode = 41 };

// GetClientRect puts left and top at zero, so right and bottom are the width and height; the test
// uses them to see which position rectangle the control's window took.
SIZE ClientSize(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

using tvmtest::ControlWindow;

// One control goes through three in-place activations (with a position, a resize while active, and
// one without a position after Close), while the site counts activations and deactivations and the
// movie's frame counter records each step.
TEST(InPlace, ActivatesUnderTheSiteStepsByOneFrameAndClosesToActivateAgain)
{
    tvmtest::InPlaceSite site;
    ASSERT_NE(site.Window, nullptr);
    IOleObject* control = tvmtest::NewPlayerControl();
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->SetClientSite(&site), S_OK);
    HWND window = nullptr;
    {
        // Five frames at 1/256 frame per second: no timer tick moves them.
        tvmtest::SwfMovie movie;
        movie.frameCount = 5;
        movie.rateInteger = 0;
        movie.rateFraction = 1;
        std::string path = tvmtest::OutputDir() + "in_place.swf";
        tvmtest::WriteFile(path, tvmtest::MakeSwf(movie));
        tvmtest::RawFlash flash(control);
        // The path is widened one char at a time, so it only reaches the player intact while the
        // output directory's name is plain ASCII.
        ASSERT_EQ(flash.PutString(PutMovie, std::wstring(path.begin(), path.end())), S_OK);

        // Width 110 - 10 = 100 and height 95 - 20 = 75, the client size checked right after
        // activation.
        RECT place = {10, 20, 110, 95};
        ASSERT_EQ(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.Window, &place), S_OK);
        EXPECT_EQ(site.Activations, 1);
        // The site records the frame-info size the control gave it, which must match the
        // structure's size.
        EXPECT_EQ(site.FrameInfoSize, sizeof(OLEINPLACEFRAMEINFO));
        window = ControlWindow(control);
        ASSERT_TRUE(IsWindow(window));
        EXPECT_EQ(GetParent(window), site.Window);
        EXPECT_EQ(ClientSize(window).cx, 100);
        EXPECT_EQ(ClientSize(window).cy, 75);
        EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0) << "the host's subclassing owns the user data";

        // Direct mode is set only after activation; in this mode the steps below are expected to
        // reach the window as a BitBlt.
        ASSERT_EQ(flash.PutString(PutWMode, L"Direct"), S_OK);
        // Each wParam 1 step answers 0 and moves one frame; the timer is too slow to add any, so
        // the counter reads exactly 1, then 2.
        for (long expected : {1L, 2L}) {
            EXPECT_EQ(SendMessageA(window, WM_USER + 1, 1, 0), 0);
            EXPECT_EQ(flash.GetLong(CurrentFrame), expected);
        }
        // LastBlitSize reports the last BitBlt's extent; 100 by 75 is the whole client area from
        // the first DoVerb.
        SIZE blit = LastBlitSize();
        EXPECT_EQ(blit.cx, 100) << "each step reaches the window as one full-frame BitBlt";
        EXPECT_EQ(blit.cy, 75);
        SendMessageA(window, WM_USER + 1, 2, 0);
        EXPECT_EQ(flash.GetLong(CurrentFrame), 2) << "only wParam 1 and 3 step";
        // wParam 2 left the frame at 2, so this wParam 3 step is the one that brings it to 3.
        SendMessageA(window, WM_USER + 1, 3, 0);
        EXPECT_EQ(flash.GetLong(CurrentFrame), 3) << "a step the host draws itself";

        // Keys and mnemonics are offered; the stage takes none.
        IOleInPlaceActiveObject* active = nullptr;
        ASSERT_EQ(control->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active)), S_OK);
        MSG key = {window, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
        EXPECT_EQ(active->TranslateAccelerator(&key), S_FALSE);
        HWND activeWindow = nullptr;
        EXPECT_EQ(active->GetWindow(&activeWindow), S_OK);
        EXPECT_EQ(activeWindow, window);
        active->Release();
        // The host asks with a size of 16, as 32-bit code has it: nothing past it is written.
        IOleControl* oleControl = nullptr;
        ASSERT_EQ(control->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&oleControl)), S_OK);
        // Eight spare bytes past the structure, all set to 0xCD, let the loop below catch any byte
        // the control writes past the 16 the host declared in cb.
        unsigned char info[sizeof(CONTROLINFO) + 8];
        memset(info, 0xCD, sizeof(info));
        reinterpret_cast<CONTROLINFO*>(info)->cb = 16;
        EXPECT_EQ(oleControl->GetControlInfo(reinterpret_cast<CONTROLINFO*>(info)), S_OK);
        EXPECT_EQ(reinterpret_cast<CONTROLINFO*>(info)->hAccel, nullptr) << "no accelerators";
        // Starts at byte 16, so the structure's own tail past the declared size is checked along
        // with the spare bytes.
        for (size_t i = 16; i < sizeof(info); ++i) EXPECT_EQ(info[i], 0xCD) << "byte " << i;
        oleControl->Release();

        // A resize is another DoVerb: the same window moves.
        RECT smaller = {0, 0, 50, 40};
        // A second DoVerb while active must keep the site's activation count at 1 and reuse the
        // window; width 50 comes from 50 - 0.
        ASSERT_EQ(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.Window, &smaller), S_OK);
        EXPECT_EQ(ControlWindow(control), window);
        EXPECT_EQ(ClientSize(window).cx, 50);
        EXPECT_EQ(site.Activations, 1);

        // Any other mode paints the step through the window's own paint.
        ASSERT_EQ(flash.PutString(PutWMode, L"window"), S_OK);
        EXPECT_EQ(SendMessageA(window, WM_USER + 1, 1, 0), 0);
        EXPECT_EQ(flash.GetLong(CurrentFrame), 4);
        // GetUpdateRect returning false means no invalid region is left, so the paint ran inside
        // SendMessage rather than waiting for a later WM_PAINT.
        EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "painted before the step answered";
        // The last blit is still 100 wide although the window is now 50, which shows the step in
        // window mode made no new BitBlt.
        EXPECT_EQ(LastBlitSize().cx, 100) << "no BitBlt outside direct mode";

        // Close must destroy the window, report one deactivation to the site and leave the control
        // without a window, so the next DoVerb has to build a new one.
        ASSERT_EQ(control->Close(OLECLOSE_NOSAVE), S_OK);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(site.Deactivations, 1);
        EXPECT_EQ(ControlWindow(control), nullptr);

        // Without a position the site's own is taken.
        ASSERT_EQ(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.Window, nullptr), S_OK);
        window = ControlWindow(control);
        ASSERT_TRUE(IsWindow(window));
        // With no position rectangle, the 60-pixel width is whatever the site's own position
        // gives.
        EXPECT_EQ(ClientSize(window).cx, 60);
        EXPECT_EQ(site.Activations, 2);
    }
    // The client site is dropped before Release; the window checked after Release is the one from
    // the third activation.
    EXPECT_EQ(control->SetClientSite(nullptr), S_OK);
    control->Release();
    EXPECT_FALSE(IsWindow(window)) << "the control's window goes with it";
}

// A host that allows late drawing (WM_USER + 2, wParam 1) may have a
// frame's rows written after the drawing call returns. They are all written,
// as the frame drawn at once has them, before the movie moves on and before
// the host's word is answered. A picture that the rows cannot go to
// straight is drawn at once.
TEST(InPlace, LateDrawingEndsBeforeTheMovieMovesOrTheHostHearsBack)
{
    // The stage is given in twips, 20 per pixel, so 640 by 480 pixels becomes 12800 by 9600 twips.
    constexpr int Width = 640, Height = 480;
    // Each send of this message is expected to answer 1, whether wParam 1 allows late drawing or
    // wParam 0 withdraws it.
    constexpr UINT LateDrawing = WM_USER + 2;
    tvmtest::InPlaceSite site;
    IOleObject* control = tvmtest::NewPlayerControl();
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->SetClientSite(&site), S_OK);
    IViewObject* view = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)), S_OK);
    {
        // Red over the stage, then blue over the red; no timer tick moves it.
        tvmtest::SwfMovie movie;
        movie.widthTwips = Width * 20;
        movie.heightTwips = Height * 20;
        movie.frameCount = 2;
        movie.rateInteger = 0;
        movie.rateFraction = 1;
        const tvmtest::SwfRect stage{0, 0, Width * 20, Height * 20};
        // Frame one places the red rectangle at depth 1; frame two adds the blue one at depth 2
        // over the same stage, so a whole frame is either all red or all blue.
        movie.tags = tvmtest::SwfTags()
                         .Background(0xFFFFFF)
                         .Tag(tvmtest::TagDefineShape3, tvmtest::RectangleShape(1, stage, tvmtest::SolidFill(0xFFFF0000)))
                         .Tag(tvmtest::TagDefineShape3, tvmtest::RectangleShape(2, stage, tvmtest::SolidFill(0xFF0000FF)))
                         .Tag(tvmtest::TagPlaceObject2, tvmtest::PlaceObject2({.depth = 1, .id = 1}))
                         .ShowFrame()
                         .Tag(tvmtest::TagPlaceObject2, tvmtest::PlaceObject2({.depth = 2, .id = 2}))
                         .ShowFrame()
                         .End()
                         .Take();
        std::string path = tvmtest::OutputDir() + "late_drawing.swf";
        tvmtest::WriteFile(path, tvmtest::MakeSwf(movie));
        tvmtest::RawFlash flash(control);
        ASSERT_EQ(flash.PutString(PutMovie, std::wstring(path.begin(), path.end())), S_OK);
        RECT place = {0, 0, Width, Height};
        ASSERT_EQ(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.Window, &place), S_OK);
        HWND window = ControlWindow(control);
        ASSERT_TRUE(IsWindow(window));

        RECTL bounds = {0, 0, Width, Height};
        auto draw = [&](tvmtest::DibCanvas& canvas) {
            return view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.Dc(), &bounds, nullptr, nullptr, 0);
        };
        // Counts pixels whose low 24 bits differ from rgb; the canvas holds blue, green, red in
        // memory, so red reads back as 0xFF0000.
        auto differing = [&](tvmtest::DibCanvas& canvas, uint32_t rgb) {
            int count = 0;
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x) count += (canvas.Pixel(x, y) & 0xFFFFFF) != rgb;
            return count;
        };
        // Late drawing is not allowed yet, so this 24-bit picture has to be complete when Draw
        // returns.
        tvmtest::DibCanvas atOnce(Width, Height, 24);
        ASSERT_EQ(draw(atOnce), S_OK);
        EXPECT_EQ(differing(atOnce, 0xFF0000), 0) << "drawn at once unless the host allows otherwise";

        EXPECT_EQ(SendMessageA(window, LateDrawing, 1, 0), 1);
        // A bottom-up 24-bit canvas drawn with late drawing allowed; the wParam 3 step that
        // follows must first finish its rows with frame one's red before the counter moves to 1.
        tvmtest::DibCanvas first(Width, Height, 24, false);
        ASSERT_EQ(draw(first), S_OK);
        SendMessageA(window, WM_USER + 1, 3, 0);
        EXPECT_EQ(flash.GetLong(CurrentFrame), 1);
        EXPECT_EQ(differing(first, 0xFF0000), 0) << "the frame before the step, whole";

        // Drawn after the step, so it shows the blue frame; answering the next late-drawing
        // message is what must find every row already written.
        tvmtest::DibCanvas second(Width, Height, 24);
        ASSERT_EQ(draw(second), S_OK);
        EXPECT_EQ(SendMessageA(window, LateDrawing, 1, 0), 1);
        EXPECT_EQ(differing(second, 0x0000FF), 0) << "whole once the host's word is answered";

        // A 32-bit canvas cannot take the rows directly, so it gets a blit and is whole without
        // any message.
        tvmtest::DibCanvas wide(Width, Height, 32);
        ASSERT_EQ(draw(wide), S_OK);
        EXPECT_EQ(differing(wide, 0x0000FF), 0) << "a 32-bit picture takes a blit, at once";
        EXPECT_EQ(SendMessageA(window, LateDrawing, 0, 0), 1);
    }
    view->Release();
    EXPECT_EQ(control->SetClientSite(nullptr), S_OK);
    control->Release();
}

}
