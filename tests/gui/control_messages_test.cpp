// What reaches controls besides the plain mouse and keys: the wheel, the
// context menu request, focus and hint notifications, settings taken from
// the parent, and the parent's picture behind a control.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ExtCtrls.h"
#include "Hints.h"
#include "Menus.h"
#include "StdCtrls.h"

using namespace tvmtest;

namespace {

LPARAM ScreenPoint(TControl& control, POINT client)
{
    // Wheel and context-menu messages carry screen coordinates, so a client point is turned into
    // one.
    return PointToLParam(control.ClientToScreen(client));
}

WPARAM Wheel(int delta)
{
    // The delta goes in the high word and the key state, 0, in the low one; going through short
    // keeps a negative delta's bits, so -120 becomes 0xFF88.
    return MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta)));
}

// Logs the messages of a control it listens to, by name, then passes them on.
class TListener {
public:
    // Captures the log by reference, so the log must outlive the listener. Only the messages in
    // the given list are logged, and every message then goes on to the earlier WindowProc, so
    // listening changes no handling.
    TListener(TControl& control, TMessageLog& log, const std::string& name, std::vector<UINT> messages)
        : control_(control), previous_(control.WindowProc)
    {
        control.WindowProc = [this, &log, name, messages](TMessage& message) {
            for (UINT msg : messages)
                if (message.Msg == msg) log.push_back(name + " " + Name(msg));
            previous_(message);
        };
    }
    // Restores the earlier handler, so listeners must be destroyed in the reverse order of their
    // making on one control.
    ~TListener() { control_.WindowProc = previous_; }
    // Not copyable: the installed handler captures this.
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

private:
    static std::string Name(UINT msg)
    {
        switch (msg) {
        case CM_ENTER: return "enter";
        case CM_EXIT: return "exit";
        case CM_UIACTIVATE: return "uiactivate";
        case CM_CTL3DCHANGED: return "ctl3d";
        case CM_BIDIMODECHANGED: return "bidi";
        }
        // A message without a name here is logged by its number.
        return std::to_string(msg);
    }

    TControl& control_;
    TWndMethod previous_;
};

// An edit that keeps the styles its window was last made with: the system's
// edit takes WS_BORDER away from its window and draws the line itself.
class TStyledEdit : public TEdit {
public:
    using TEdit::TEdit;
    DWORD Style = 0;
    DWORD ExStyle = 0;

protected:
    // Runs each time the window is made, so Style and ExStyle hold the last window's styles.
    void CreateParams(TCreateParams& params) override
    {
        // The base class fills in the styles first, so what is kept is the final result.
        TEdit::CreateParams(params);
        Style = params.Style;
        ExStyle = params.ExStyle;
    }
};

class TRecordingPopup : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    int Shown = 0;
    // Counts the calls instead of showing a menu.
    void Popup(int, int) override { ++Shown; }
};

}

TEST(ControlMessages, TheWheelReachesTheWindowlessControlUnderThePointerThenTheWindow)
{
    TTestForm form(nullptr);
    TSwatch swatch(&form, &form, RGB(0, 0, 255), RECT{10, 10, 60, 60});
    form.Show();
    TMessageLog log;
    bool swatchTakesIt = true;
    swatch.OnMouseWheel = [&](TObject*, TShiftState, int delta, POINT at, bool&) {
        // at is in screen coordinates; taking away the form's client origin gives the client x,
        // 20.
        log.push_back("swatch wheel " + std::to_string(delta) + " at " + std::to_string(at.x - form.ClientOrigin().x));
    };
    swatch.OnMouseWheelDown = [&](TObject* sender, TShiftState, POINT, bool& handled) {
        EXPECT_EQ(sender, &swatch);
        log.push_back("swatch down");
        handled = swatchTakesIt;
    };
    form.OnMouseWheelUp = [&](TObject*, TShiftState, POINT, bool& handled) {
        log.push_back("form up");
        handled = true;
    };
    form.OnMouseWheelDown = [&](TObject*, TShiftState, POINT, bool&) { log.push_back("form down"); };

    // A negative delta is a turn down; (20, 20) lies in the swatch at 10..60.
    SendMessageA(form.Handle(), WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA), ScreenPoint(form, POINT{20, 20}));
    EXPECT_EQ(log, (TMessageLog{"swatch wheel -120 at 20", "swatch down"}));

    log.clear();
    swatchTakesIt = false;
    SendMessageA(form.Handle(), WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA), ScreenPoint(form, POINT{20, 20}));
    // With handled left false, the form's own handler runs after the swatch's.
    EXPECT_EQ(log, (TMessageLog{"swatch wheel -120 at 20", "swatch down", "form down"})) << "unhandled, it goes on";

    log.clear();
    SendMessageA(form.Handle(), WM_MOUSEWHEEL, Wheel(WHEEL_DELTA), ScreenPoint(form, POINT{100, 100}));
    // At (100, 100) no windowless control is under the pointer, so the swatch hears nothing.
    EXPECT_EQ(log, (TMessageLog{"form up"})) << "away from the swatch, the form's own";
}

TEST(ControlMessages, TheContextPopupComesBeforeTheMenuAndMayKeepItAway)
{
    TTestForm form(nullptr);
    TSwatch swatch(&form, &form, RGB(0, 0, 255), RECT{10, 10, 60, 60});
    TRecordingPopup swatchMenu(nullptr), formMenu(nullptr);
    swatch.SetPopupMenu(&swatchMenu);
    form.SetPopupMenu(&formMenu);
    form.Show();
    std::vector<POINT> asked;
    bool handled = false;
    swatch.OnContextPopup = [&](TObject*, POINT at, bool& h) {
        asked.push_back(at);
        h = handled;
    };
    // wParam names the window clicked in; lParam is the point on the screen.
    auto request = [&](LPARAM at) { SendMessageA(form.Handle(), WM_CONTEXTMENU, WPARAM(form.Handle()), at); };

    request(ScreenPoint(form, POINT{15, 25}));
    ASSERT_EQ(asked.size(), 1u);
    // (15, 25) on the form minus the swatch's origin (10, 10) gives (5, 15).
    EXPECT_EQ(asked[0].x, 5) << "in the swatch's own coordinates";
    EXPECT_EQ(asked[0].y, 15);
    EXPECT_EQ(swatchMenu.Shown, 1);
    EXPECT_EQ(formMenu.Shown, 0);

    handled = true;
    request(ScreenPoint(form, POINT{15, 25}));
    EXPECT_EQ(swatchMenu.Shown, 1) << "handled: no menu";
    EXPECT_EQ(formMenu.Shown, 0) << "and no other";

    handled = false;
    swatch.SetPopupMenu(nullptr);
    request(ScreenPoint(form, POINT{15, 25}));
    EXPECT_EQ(formMenu.Shown, 1) << "without a menu of its own the request goes on to the form";

    // (-1, -1) marks a request from the keyboard; asked stays at 3, so the swatch is not asked
    // this time.
    request(MAKELPARAM(-1, -1));
    EXPECT_EQ(asked.size(), 3u) << "from the keyboard it is the focused window's";
    EXPECT_EQ(formMenu.Shown, 2);
}

TEST(ControlMessages, FocusMovesWithExitEnterAndUIActivation)
{
    TTestForm form(nullptr);
    TEdit first(&form), second(&form);
    first.SetParent(&form);
    second.SetParent(&form);
    second.SetTop(40);
    form.Show();
    // Focus is placed before the listeners exist, so this move is not logged.
    first.SetFocus();
    TMessageLog log;
    std::vector<UINT> focusMessages{CM_ENTER, CM_EXIT, CM_UIACTIVATE};
    TListener a(first, log, "first", focusMessages), b(second, log, "second", focusMessages);
    int enters = 0;
    second.OnEnter = [&](TObject*) { ++enters; };

    second.SetFocus();
    // The old control exits before the new one enters, and UI activation comes last.
    EXPECT_EQ(log, (TMessageLog{"first exit", "second enter", "second uiactivate"}));
    EXPECT_EQ(enters, 1) << "CM_ENTER runs OnEnter";
    EXPECT_EQ(form.ActiveControl(), &second);
}

TEST(ControlMessages, APressAnywhereTellsTheActiveControlWhichControlWasPressed)
{
    // Outlives the edit, which may hear more as it goes.
    std::vector<TControl*> named;
    TTestForm form(nullptr);
    TEdit edit(&form);
    edit.SetParent(&form);
    TSwatch swatch(&form, &form, RGB(0, 0, 255), RECT{10, 40, 60, 90});
    form.Show();
    edit.SetFocus();
    // CM_CANCELMODE's LParam names the control that was pressed.
    edit.WindowProc = [&, previous = edit.WindowProc](TMessage& message) {
        if (message.Msg == CM_CANCELMODE) named.push_back(reinterpret_cast<TControl*>(message.LParam));
        previous(message);
    };
    auto click = [](HWND window, POINT at) {
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(at));
        SendMessageA(window, WM_LBUTTONUP, 0, PointToLParam(at));
    };

    // (20, 50) lies in the swatch at 10..60 by 40..90; (150, 120) hits no control and so names the
    // form.
    click(form.Handle(), POINT{20, 50});
    click(form.Handle(), POINT{150, 120});
    click(edit.Handle(), POINT{5, 5});
    EXPECT_EQ(named, (std::vector<TControl*>{&swatch, &form, &edit})) << "the windowless control, the form, the edit itself";

    named.clear();
    TTestForm other(nullptr);
    // The newly shown form becomes the active one, which the assertion checks.
    other.Show();
    ASSERT_FALSE(form.Active());
    click(form.Handle(), POINT{20, 50});
    EXPECT_TRUE(named.empty()) << "an inactive form's control has nothing open";
}

TEST(ControlMessages, AHintsTextIsWhatItsControlMakesOfItAsItShows)
{
    TTestForm form(nullptr, 240, 160);
    TSwatch sections(&form, &form, RGB(0, 255, 0), RECT{10, 10, 110, 60});
    sections.SetShowHint(true);
    form.Show();
    bool refuse = false;
    // Answers CM_HINTSHOW itself without passing it on: it fills in the text, and a nonzero Result
    // refuses the hint.
    sections.WindowProc = [&, previous = sections.WindowProc](TMessage& message) {
        if (message.Msg == CM_HINTSHOW) {
            auto& info = *reinterpret_cast<THintInfo*>(message.LParam);
            EXPECT_EQ(info.HintControl, &sections);
            EXPECT_EQ(info.HintStr, "") << "the control's own Hint, empty here";
            info.HintStr = "the section under the pointer";
            message.Result = refuse;
            return;
        }
        previous(message);
    };
    THintManager& hints = Application->Hints();
    // A 50 ms pause keeps the wait for the hint short.
    hints.HintPause = 50;
    THintWindow* window = hints.HintWindow();

    hints.MouseMoved(&sections);
    ASSERT_TRUE(PumpUntil([&] { return window->Showing(); }));
    EXPECT_EQ(window->Caption(), "the section under the pointer");

    refuse = true;
    // Moving off any control first lets the next move over the swatch start a new hint.
    hints.MouseMoved(nullptr);
    hints.MouseMoved(&sections);
    // Pumps for 300 ms, six times the pause, giving a refused hint every chance to show.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 300; Sleep(10)) Pump();
    EXPECT_FALSE(window->Showing()) << "a nonzero answer shows nothing";

    hints.SetHint("set by the control");
    EXPECT_EQ(hints.Hint(), "set by the control");
}

TEST(ControlMessages, Ctl3DBiDiModeAndShowHintFollowTheParentUntilSet)
{
    TTestForm form(nullptr);
    TPanel panel(&form);
    panel.SetParent(&form);
    TStyledEdit follower(&form), own(&form);
    follower.SetParent(&panel);
    own.SetParent(&panel);
    // Setting a value explicitly stops the control following its parent for that setting.
    own.SetCtl3D(true);
    own.SetBiDiMode(bdLeftToRight);
    own.SetShowHint(false);
    form.Show();
    TMessageLog log;
    std::vector<UINT> settingMessages{CM_CTL3DCHANGED, CM_BIDIMODECHANGED};
    TListener f(follower, log, "follower", settingMessages), o(own, log, "own", settingMessages);
    auto border = [](TStyledEdit& e) {
        return e.ExStyle & WS_EX_CLIENTEDGE ? "sunken" : e.Style & WS_BORDER ? "line" : "none";
    };
    EXPECT_STREQ(border(follower), "sunken");

    // The form's changes pass through the panel down to the edits.
    form.SetCtl3D(false);
    form.SetBiDiMode(bdRightToLeft);
    form.SetShowHint(true);
    // Only the follower hears the changes; ShowHint is not among the logged messages.
    EXPECT_EQ(log, (TMessageLog{"follower ctl3d", "follower bidi"}));
    EXPECT_FALSE(follower.Ctl3D());
    EXPECT_TRUE(own.Ctl3D());
    EXPECT_EQ(follower.BiDiMode(), bdRightToLeft);
    EXPECT_TRUE(follower.ShowHint());
    EXPECT_FALSE(own.ShowHint());
    // Losing Ctl3D made the window again, with a line border in place of the sunken edge.
    EXPECT_STREQ(border(follower), "line") << "a flat edit, made anew";

    own.SetParentCtl3D(true);
    EXPECT_FALSE(own.Ctl3D()) << "following again takes the parent's at once";
    follower.SetParentShowHint(false);
    form.SetShowHint(false);
    // Turning ParentShowHint off keeps the last value taken from the parent, true, while the form
    // changes to false.
    EXPECT_TRUE(follower.ShowHint()) << "it keeps what the parent gave";

    own.SetBorderStyle(bsNone);
    EXPECT_STREQ(border(own), "none");
}

TEST(ControlMessages, AControlBeingDesignedTakesOnlyTheMouseItAsksFor)
{
    TTestForm form(nullptr);
    TSwatch swatch(&form, &form, RGB(0, 0, 255), RECT{10, 10, 60, 60});
    swatch.SetDesigning(true);
    int downs = 0;
    swatch.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    bool asks = false;
    swatch.WindowProc = [&, previous = swatch.WindowProc](TMessage& message) {
        // A zero answer to CM_DESIGNHITTEST keeps the mouse from a control being designed; a
        // nonzero one lets it through.
        if (message.Msg == CM_DESIGNHITTEST) {
            message.Result = asks;
            return;
        }
        previous(message);
    };
    swatch.Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(POINT{5, 5}));
    swatch.Perform(WM_LBUTTONUP, 0, PointToLParam(POINT{5, 5}));
    EXPECT_EQ(downs, 0);
    asks = true;
    swatch.Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(POINT{5, 5}));
    EXPECT_EQ(downs, 1);
}

TEST(ControlMessages, BorderWidthFramesTheClientAreaInTheControlsColour)
{
    TTestForm form(nullptr);
    TEdit edit(&form);
    edit.SetBorderStyle(bsNone);
    edit.SetBounds(10, 10, 100, 30);
    edit.SetParent(&form);
    edit.SetColor(static_cast<TColor>(RGB(255, 0, 0)));
    form.Show();
    // Width 2 takes 2 pixels from each side: 100 - 4 = 96 and 30 - 4 = 26.
    edit.SetBorderWidth(2);
    EXPECT_EQ(edit.ClientWidth(), 96);
    EXPECT_EQ(edit.ClientHeight(), 26);
    RedrawWindow(edit.Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    // The window DC reaches the border outside the client area.
    HDC dc = GetWindowDC(edit.Handle());
    // (1, 15) lies in the left border and (50, 28) in the bottom one, which starts at 30 - 2 = 28.
    EXPECT_EQ(GetPixel(dc, 1, 15), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 50, 28), RGB(255, 0, 0));
    ReleaseDC(edit.Handle(), dc);
}

TEST(ControlMessages, ConstraintsKeepEverySizeWithinThem)
{
    TTestForm form(nullptr);
    TPanel panel(&form);
    panel.SetParent(&form);
    // Minimum width 20, minimum height 10, maximum width 80; a maximum of 0 sets no limit, so a
    // height of 500 is kept below.
    panel.SetConstraints(TSizeConstraints{20, 10, 80, 0});
    EXPECT_EQ(panel.Width(), 80) << "applied at once";
    panel.SetBounds(0, 0, 5, 500);
    EXPECT_EQ(panel.Width(), 20);
    EXPECT_EQ(panel.Height(), 500);

    form.SetConstraints(TSizeConstraints{150, 120, 400, 300});
    MINMAXINFO limits{};
    // The form passes its constraints to the system as track sizes: minimum width 150 and maximum
    // height 300.
    SendMessageA(form.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 150);
    EXPECT_EQ(limits.ptMaxTrackSize.y, 300);
}

TEST(ControlMessages, TheParentsImageBehindAControlIsItsBackgroundAndTheWindowlessControlsBelow)
{
    TTestForm form(nullptr);
    TPanel parent(&form);
    parent.SetBevelOuter(bvNone);
    parent.SetColor(static_cast<TColor>(RGB(0, 0, 200)));
    parent.SetBounds(0, 0, 150, 100);
    parent.SetParent(&form);
    TSwatch below(&form, &parent, RGB(0, 200, 0), RECT{0, 0, 30, 30});
    TSwatch self(&form, &parent, RGB(200, 0, 0), RECT{20, 20, 60, 60});
    TSwatch above(&form, &parent, RGB(255, 255, 0), RECT{40, 40, 70, 70});
    TControlState seen = 0;
    below.WindowProc = [&, previous = below.WindowProc](TMessage& message) {
        // Records the swatch's state while it is being painted.
        if (message.Msg == WM_PAINT) seen = below.ControlState();
        previous(message);
    };
    form.Show();

    TPixels pixels(40, 40);
    // The 40 x 40 image covers self's place, 20..60 on the parent. Pixel (5, 5) is (25, 25) on the
    // parent, inside below; (15, 15) is (35, 35), parent only; (30, 30) is (50, 50), inside above,
    // which is left out.
    self.DrawParentImage(pixels.DC());
    EXPECT_EQ(pixels.At(5, 5), RGB(0, 200, 0)) << "the sibling below, where it overlaps";
    EXPECT_EQ(pixels.At(15, 15), RGB(0, 0, 200)) << "the parent's colour elsewhere";
    EXPECT_EQ(pixels.At(30, 30), RGB(0, 0, 200)) << "siblings above are not behind it";
    // csPaintCopy is set while a control paints into the copy and cleared afterwards, as the
    // checks on below and the parent show.
    EXPECT_TRUE(seen & csPaintCopy);
    EXPECT_FALSE(below.ControlState() & csPaintCopy);
    EXPECT_FALSE(parent.ControlState() & csPaintCopy);
}

TEST(ControlMessages, AParentThatFailsToPaintStillLeavesTheWindowlessControlsBelowBehindAControl)
{
    TTestForm form(nullptr);
    TPanel parent(&form);
    parent.SetBounds(0, 0, 150, 100);
    parent.SetParent(&form);
    TSwatch below(&form, &parent, RGB(0, 200, 0), RECT{0, 0, 30, 30});
    TSwatch self(&form, &parent, RGB(200, 0, 0), RECT{20, 20, 60, 60});
    form.Show();
    // Installed after Show, so the form first paints as usual.
    parent.WindowProc = [previous = parent.WindowProc](TMessage& message) {
        if (message.Msg == WM_ERASEBKGND) throw Exception("no ground today");
        previous(message);
    };

    TPixels pixels(40, 40);
    // The parent's failure stays inside DrawParentImage, and the windowless control below is still
    // drawn.
    EXPECT_NO_THROW(self.DrawParentImage(pixels.DC()));
    EXPECT_EQ(pixels.At(5, 5), RGB(0, 200, 0));
    // The state is cleared even when painting fails.
    EXPECT_FALSE(parent.ControlState() & csPaintCopy);
}
