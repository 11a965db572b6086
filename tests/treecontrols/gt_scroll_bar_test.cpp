/*
 * Drives a real TGtScrollBar window on a shown test form. Input comes either as pointer input on
 * the screen through MouseAt and Button, or as mouse messages sent straight to the bar's handle.
 * TScrollScene builds a vertical bar 17 wide and 200 long and records every OnScroll code with the
 * position it carries, so each test can check both where the bar ends and what it reported on the
 * way. The tests cover thumb drags over the whole 32-bit range with a hint window, a drag pulled
 * too far off, arrow repeat and mouse capture, the WM_VSCROLL the parent receives, secondary
 * buttons, metrics taken on a loading form, and where each part is drawn.
 */
#include "GtScrollBar.h"

#include "FormBuilder.h"
#include "PointerInput.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace tvmtest;

namespace {

// A vertical bar of 17 x 200 on a shown form, its events written down.
struct TScrollScene {
    TScrollScene()
    {
        bar.SetKind(sbVertical);
        bar.SetBounds(20, 10, 17, 200);
        bar.SetParent(&form);
        // The handler only records; it leaves the position and the change flag as the bar gave
        // them.
        bar.OnScroll = [this](TObject*, TGtScrollCode code, int& position, bool&) {
            scrolls.push_back({code, position});
        };
        // The form is shown and updated last, after the bar has its place and parent, so the bar's
        // window is on screen before any input arrives.
        form.Show();
        form.Update();
    }
    // Converts a point in the bar's client area to the screen coordinates that MouseAt works in.
    POINT Screen(int x, int y) { return bar.ClientToScreen(POINT{x, y}); }
    int Count(TGtScrollCode code) const
    {
        int count = 0;
        for (const auto& scroll : scrolls) count += scroll.first == code;
        return count;
    }
    // The form is declared before the bar, so it is built first and exists when the bar names it
    // as owner, and it is destroyed after the bar.
    TTestForm form{nullptr, 120, 260};
    TGtScrollBar bar{&form};
    std::vector<std::pair<TGtScrollCode, int>> scrolls;
};

TEST(GtScrollBarWindow, DraggingTheThumbReachesBothEndsOfTheWholeRange)
{
    TScrollScene scene;
    // A maximum of INT_MAX spreads the full 32-bit range over the bar's track.
    scene.bar.SetMax(INT_MAX);
    scene.bar.ShowTrackHint = true;
    std::vector<int> trackPositions;
    std::vector<int> readBack;
    // This handler replaces the scene's own; during each escTrack it also reads the track position
    // back from the window with GetScrollInfo, so both views can be compared.
    scene.bar.OnScroll = [&](TObject*, TGtScrollCode code, int& position, bool&) {
        scene.scrolls.push_back({code, position});
        if (code != escTrack) return;
        trackPositions.push_back(position);
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(scene.bar.Handle(), SB_CTL, &info);
        readBack.push_back(info.nTrackPos);
    };
    scene.bar.OnScrollHintNeeded = [](TObject*, int position, std::string& hint) { hint = std::to_string(position); };
    const int thumb = scene.bar.EffectiveThumbSize();
    // At position 0 the thumb starts right after the 17-pixel top arrow.
    ASSERT_EQ(scene.bar.ThumbOffset(), 17);

    // The press lands in the middle of the thumb, and the moves go down in steps of 40 to y = 240,
    // 40 pixels past the bar's end; the drag still holds there and brings the position to its
    // maximum.
    MouseAt(scene.Screen(8, 17 + thumb / 2));
    Button(MOUSEEVENTF_LEFTDOWN);
    for (int y = 40; y <= 240; y += 40) MouseAt(scene.Screen(8, y));
    HWND hint = FindWindowA("TGtHintWindow", nullptr);
    ASSERT_TRUE(hint);
    EXPECT_TRUE(IsWindowVisible(hint));
    char text[32] = {};
    GetWindowTextA(hint, text, sizeof text);
    // OnScrollHintNeeded writes the position as text, so the hint shows INT_MAX once the thumb is
    // at its end.
    EXPECT_EQ(text, std::to_string(INT_MAX));
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(scene.bar.Position(), INT_MAX);
    EXPECT_EQ(scene.bar.ThumbOffset(), 200 - 17 - thumb);
    EXPECT_FALSE(FindWindowA("TGtHintWindow", nullptr)) << "the hint goes with the drag";

    ASSERT_FALSE(trackPositions.empty());
    EXPECT_TRUE(std::is_sorted(trackPositions.begin(), trackPositions.end())) << "no jumps on the way";
    EXPECT_EQ(trackPositions.back(), INT_MAX);
    // Each track position read back through SCROLLINFO equals the one in the event, none cut
    // short.
    EXPECT_EQ(readBack, trackPositions) << "the scroll information holds the full track position";

    // The second drag starts at the thumb's middle at the bottom and ends 20 pixels above the bar,
    // which still carries the position to 0; escPosition is the last code reported.
    MouseAt(scene.Screen(8, 200 - 17 - thumb / 2));
    Button(MOUSEEVENTF_LEFTDOWN);
    MouseAt(scene.Screen(8, -20));
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(scene.bar.Position(), 0);
    EXPECT_EQ(scene.scrolls.back().first, escPosition);
}

TEST(GtScrollBarWindow, AThumbDraggedFarOffGoesBack)
{
    TScrollScene scene;
    scene.bar.SetPosition(50);
    // With the default range, position 50 fixes the thumb's start pixel used below.
    const int offset = scene.bar.ThumbOffset();
    MouseAt(scene.Screen(8, offset + 2));
    Button(MOUSEEVENTF_LEFTDOWN);
    MouseAt(scene.Screen(8, offset + 30));
    // A move of 28 pixels moves the thumb by the same 28.
    EXPECT_EQ(scene.bar.ThumbOffset(), offset + 28);
    // y = 301 lies 101 pixels past the bar's end; the thumb returns to the offset where the drag
    // began, and the release keeps position 50.
    MouseAt(scene.Screen(8, 200 + 101));
    EXPECT_EQ(scene.bar.ThumbOffset(), offset) << "more than half the bar beyond its end";
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(scene.bar.Position(), 50);
}

LPARAM At(int x, int y)
{
    // Packs a point in the bar's client area into the lParam of a mouse message.
    return MAKELPARAM(x, y);
}

TEST(GtScrollBarWindow, ArrowsRepeatWhileHeldAndStopAtTheEnds)
{
    TScrollScene scene;
    HWND bar = scene.bar.Handle();
    // y = 5 is on the top arrow; at the lowest position it reports nothing and does not capture
    // the mouse.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(8, 5));
    EXPECT_TRUE(scene.scrolls.empty()) << "the up arrow at the start does nothing";
    EXPECT_NE(GetCapture(), bar);
    SendMessageA(bar, WM_LBUTTONUP, 0, At(8, 5));

    // y = 195 is on the bottom arrow: the press captures the mouse and steps once straight away,
    // to 1.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(8, 195));
    EXPECT_EQ(GetCapture(), bar);
    EXPECT_EQ(scene.bar.Position(), 1);
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, At(8, 195));
    // The move keeps the pointer over the arrow; PumpUntil runs the message loop so the repeat can
    // step at least twice more.
    EXPECT_TRUE(PumpUntil([&] { return scene.bar.Position() >= 3; })) << "held, the arrow repeats";
    SendMessageA(bar, WM_LBUTTONUP, 0, At(8, 195));
    EXPECT_EQ(scene.scrolls.back().first, escEndScroll);
    EXPECT_NE(GetCapture(), bar);
    const int stopped = scene.bar.Position();
    // After the release the position stays put for 300 ms, so the repeat has ended.
    Wait(300);
    EXPECT_EQ(scene.bar.Position(), stopped);
    EXPECT_EQ(SendMessageA(bar, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS) << "arrow keys are the bar's";

    // A press on the track pages towards the pointer.
    scene.scrolls.clear();
    // With the thumb near the top, y = 150 lies on the track below it: one press and release give
    // one escPageDown and one escEndScroll.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(8, 150));
    SendMessageA(bar, WM_LBUTTONUP, 0, At(8, 150));
    EXPECT_EQ(scene.Count(escPageDown), 1);
    EXPECT_EQ(scene.Count(escEndScroll), 1);
}

TEST(GtScrollBarWindow, AThumbDragTellsTheParentItsPosition)
{
    TScrollScene scene;
    struct TScrollMessage {
        WORD code;
        WORD position;
        HWND bar;
    };
    std::vector<TScrollMessage> told;
    // The form's window procedure is wrapped to record each WM_VSCROLL, and every message is then
    // passed on unchanged.
    const TWndMethod formProc = scene.form.WindowProc;
    scene.form.WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_VSCROLL)
            told.push_back({LOWORD(message.WParam), HIWORD(message.WParam), reinterpret_cast<HWND>(message.LParam)});
        formProc(message);
    };
    const HWND bar = scene.bar.Handle();
    const int offset = scene.bar.ThumbOffset();
    // The press is one pixel into the thumb, and the move takes the pointer to 181, far enough
    // down to bring the position to the maximum of 100.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(8, offset + 1));
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, At(8, 200 - 17 - 2));
    SendMessageA(bar, WM_LBUTTONUP, 0, At(8, 200 - 17 - 2));
    // During the whole drag only one WM_VSCROLL reaches the form: SB_THUMBPOSITION with 100 and
    // the bar's handle in lParam.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].code, SB_THUMBPOSITION);
    EXPECT_EQ(told[0].position, 100);
    EXPECT_EQ(told[0].bar, bar);
    EXPECT_EQ(scene.bar.Position(), 100);

    // With NoScrollMessages set, the drag back to the top still moves the bar to 0, but the form
    // hears nothing more.
    scene.bar.NoScrollMessages = true;
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(8, scene.bar.ThumbOffset() + 1));
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, At(8, 18));
    SendMessageA(bar, WM_LBUTTONUP, 0, At(8, 18));
    EXPECT_EQ(told.size(), 1u) << "the owner keeps the parent out of it";
    EXPECT_EQ(scene.bar.Position(), 0);
    // The original procedure is put back before scene and told, which the wrapper captures by
    // reference, go out of scope.
    scene.form.WindowProc = formProc;
}

TEST(GtScrollBarWindow, SecondaryButtonsActByTheirKind)
{
    struct TPressCase {
        TGtSecButtonsKind kind;
        int along;  // the first secondary button at 17..34, the last at 166..183
        TGtScrollCode code;
        int position;
    };
    // With page 10 at position 50, the first secondary button steps one line down with sbkOpposite
    // and a page up with sbkPage, and the last one does the reverse; with sbkCustom the bar only
    // reports escSndLineDown or escSndLineUp, and the position stays 50.
    const TPressCase cases[] = {
        {sbkOpposite, 25, escLineDown, 51}, {sbkOpposite, 175, escLineUp, 49},
        {sbkPage, 25, escPageUp, 40},       {sbkPage, 175, escPageDown, 60},
        {sbkCustom, 25, escSndLineDown, 50}, {sbkCustom, 175, escSndLineUp, 50},
    };
    for (const TPressCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.along));
        TScrollScene scene;
        scene.bar.SetSecondaryButtons(true);
        scene.bar.SetSecondBtnKind(c.kind);
        scene.bar.SetPage(10);
        scene.bar.SetPosition(50);
        scene.scrolls.clear();
        const HWND bar = scene.bar.Handle();
        SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(8, c.along));
        SendMessageA(bar, WM_LBUTTONUP, 0, At(8, c.along));
        // At least the first code and the closing escEndScroll are expected.
        ASSERT_GE(scene.scrolls.size(), 2u);
        EXPECT_EQ(scene.scrolls[0], std::make_pair(c.code, c.position));
        EXPECT_EQ(scene.bar.Position(), c.position);
        EXPECT_EQ(scene.scrolls.back().first, escEndScroll);
    }
}

TEST(GtScrollBarWindow, TheRepeatStopsOffTheArrowAndWithTheCapture)
{
    TScrollScene scene;
    const HWND bar = scene.bar.Handle();
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, At(8, 195));
    // Moving to y = 100 leaves the arrow while the button is held; the position at that moment
    // must not change over 700 ms.
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, At(8, 100));
    const int off = scene.bar.Position();
    Wait(700);
    EXPECT_EQ(scene.bar.Position(), off) << "held off the arrow, nothing repeats";
    // Coming back over the arrow with the button still held starts the repeat again.
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, At(8, 195));
    EXPECT_TRUE(PumpUntil([&] { return scene.bar.Position() > off; })) << "back on it, the repeat goes on";

    // Another window takes the mouse: the press ends there.
    TTestForm other(nullptr, 50, 50);
    other.Show();
    // Taking the capture away from the bar ends its press: it reports escEndScroll and steps no
    // further.
    SetCapture(other.Handle());
    const int taken = scene.bar.Position();
    EXPECT_EQ(scene.scrolls.back().first, escEndScroll);
    Wait(700);
    EXPECT_EQ(scene.bar.Position(), taken);
    // The capture is released so that it does not stay with the other window.
    ReleaseCapture();
}

TEST(GtScrollBarWindow, ABarBuiltOnAFormTakesTheSystemsMetrics)
{
    TTestForm form(nullptr, 120, 260);
    // The bar is placed while the form is loading; after EndLoading the width of 40 and button
    // size of 30 asked for have become the system metrics, and Ctl3D is false.
    form.BeginLoading();
    auto* bar = Place<TGtScrollBar>(&form, &form, "sbrTest", Bounds(10, 10, 40, 200));
    bar->SetKind(sbVertical);
    bar->SetButtonSize(30);
    form.EndLoading();
    EXPECT_EQ(bar->Width(), GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(bar->ButtonSize(), GetSystemMetrics(SM_CYVSCROLL));
    EXPECT_EQ(bar->EffectiveButtonSize(), GetSystemMetrics(SM_CYVSCROLL));
    EXPECT_FALSE(bar->Ctl3D());
}

TEST(GtScrollBarWindow, PartsAreDrawnWhereTheyLie)
{
    TScrollScene scene;
    scene.bar.SetPage(50);
    scene.bar.SetPosition(25);
    scene.bar.SetOwnerDraw(true);
    // One colour per part, indexed by the part's value.
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                                RGB(0, 255, 255), RGB(255, 0, 255), RGB(128, 0, 0), RGB(0, 128, 0)};
    std::vector<std::pair<TGtScrollBarPart, TRect>> drawn;
    // The owner-draw handler records each part's rectangle, fills it with that part's colour and
    // clears defaultDraw so the bar adds nothing over it.
    scene.bar.OnDrawPart = [&](TObject*, TCanvas& canvas, TRect r, TGtScrollBarPart part, bool, bool, bool,
                               bool& defaultDraw) {
        drawn.push_back({part, r});
        canvas.Brush().SetColor(static_cast<TColor>(colours[part]));
        canvas.FillRect(r);
        defaultDraw = false;
    };
    scene.bar.Repaint();
    const HWND window = scene.bar.Handle();
    const int thumb = scene.bar.EffectiveThumbSize();
    const int offset = scene.bar.ThumbOffset();
    // Pixels on each arrow and on either side of each thumb edge show that each part was painted
    // in its own rectangle; five parts are drawn: two arrows, two track pieces and the thumb.
    EXPECT_EQ(ClientPixel(window, 8, 5), colours[sbpLeftArrow]);
    EXPECT_EQ(ClientPixel(window, 8, 195), colours[sbpRightArrow]);
    EXPECT_EQ(ClientPixel(window, 8, offset - 1), colours[sbpLeftTop]);
    EXPECT_EQ(ClientPixel(window, 8, offset), colours[sbpThumb]);
    EXPECT_EQ(ClientPixel(window, 8, offset + thumb - 1), colours[sbpThumb]);
    EXPECT_EQ(ClientPixel(window, 8, offset + thumb), colours[sbpRightBottom]);
    EXPECT_EQ(drawn.size(), 5u);

    // Drawn by the bar itself: a raised thumb of the bar's colour over the
    // patterned track.
    scene.bar.SetOwnerDraw(false);
    scene.bar.SetSystemBkColor(false);
    scene.bar.Repaint();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Without owner draw and with the system background colour off, the thumb's middle has the
    // button-face colour, and two neighbouring track pixels above the thumb differ.
    EXPECT_EQ(ClientPixel(window, 8, offset + thumb / 2 + 5), face);
    const COLORREF above = ClientPixel(window, 8, offset - 3);
    const COLORREF next = ClientPixel(window, 9, offset - 3);
    EXPECT_NE(above, next) << "the track is a checkerboard";
}

}
