// The tool bar: its buttons' clicks, check buttons that stay down, buttons
// standing for menu items, buttons drawn by the program in the state the
// pointer leaves them in, the real pointer's hover and hints, bars that fit
// their rows of buttons, and the keyboard's menu mode over menu buttons.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ExtCtrls.h"
#include "Hints.h"
#include "Menus.h"
#include "Timers.h"
#include "ToolBars.h"

using namespace tvmtest;

namespace {

POINT Centre(const TControl& control)
{
    RECT r = control.BoundsRect();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Send(HWND window, UINT msg, WPARAM keys, POINT at)
{
    SendMessageA(window, msg, keys, MAKELPARAM(at.x, at.y));
}

struct TToolBarFixture {
    TTestForm form{nullptr, 320, 120};
    TToolBar bar{&form};
    TToolButton open{&form};
    TToolButton save{&form};
    TToolButton bold{&form};
    TMessageLog log;

    TToolBarFixture()
    {
        bar.SetFlat(true);
        bar.SetShowCaptions(true);
        bar.SetParent(&form);
        for (TToolButton* button : {&open, &save, &bold}) {
            button->SetParent(&bar);
            button->OnClick = [this, button](TObject*) { log.push_back(button->Caption()); };
        }
        open.SetCaption("Open");
        save.SetCaption("Save");
        bold.SetCaption("Bold");
        bold.SetStyle(tbsCheck);
        form.Show();
        form.Update();
    }

    void Click(const TToolButton& button)
    {
        Send(bar.Handle(), WM_MOUSEMOVE, 0, Centre(button));
        Send(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, Centre(button));
        Send(bar.Handle(), WM_LBUTTONUP, 0, Centre(button));
        Pump();
    }
};

}

TEST(ToolBar, ButtonsStandWhereTheBarDrawsThemAndClickAsTheUserClicks)
{
    TToolBarFixture f;
    EXPECT_EQ(f.open.Index(), 0);
    EXPECT_EQ(f.bold.Index(), 2);
    EXPECT_GT(f.open.Width(), 0);
    EXPECT_GE(f.save.Left(), f.open.Left() + f.open.Width()) << "side by side, in order";

    f.Click(f.save);
    EXPECT_EQ(f.log, (TMessageLog{"Save"}));

    EXPECT_FALSE(f.bold.Down());
    f.Click(f.bold);
    EXPECT_TRUE(f.bold.Down()) << "a check button stays down";
    f.save.SetCaption("Save as");
    EXPECT_TRUE(f.bold.Down()) << "and stays down when the bar rebuilds its buttons";
    f.Click(f.bold);
    EXPECT_FALSE(f.bold.Down());

    f.save.SetEnabled(false);
    f.log.clear();
    f.Click(f.save);
    EXPECT_TRUE(f.log.empty()) << "a disabled button does not click";
}

TEST(ToolBar, ButtonBoundToAMenuItemTakesItsCaptionAndClicksIt)
{
    TToolBarFixture f;
    TMainMenu menu(nullptr);
    auto* help = new TMenuItem(&menu);
    help->SetCaption("&Help");
    menu.Items()->Add(help);
    int clicks = 0;
    help->OnClick = [&](TObject*) { ++clicks; };
    TToolButton item(&f.form);
    item.SetParent(&f.bar);
    item.SetMenuItem(help);
    EXPECT_EQ(item.Caption(), "&Help");
    f.Click(item);
    EXPECT_EQ(clicks, 1);
}

TEST(ToolBar, CustomDrawSeesHotAndPressedStatesAndMayPaintTheButtonItself)
{
    TToolBarFixture f;
    std::vector<std::pair<TToolButton*, TCustomDrawState>> drawn;
    f.bar.OnCustomDrawButton = [&](TToolBar* bar, TToolButton* button, TCustomDrawState state, bool& defaultDraw) {
        drawn.emplace_back(button, state);
        if (button != &f.open) return;
        bar->Canvas()->Brush().SetColor(clRed);
        bar->Canvas()->FillRect(button->BoundsRect());
        defaultDraw = false;
    };
    auto stateOf = [&](TToolButton* button) {
        // The last state the button was drawn in; the bar is painted first.
        f.bar.Update();
        TCustomDrawState state = 0x80000000;
        for (const auto& [b, s] : drawn)
            if (b == button) state = s;
        return state;
    };
    f.bar.Repaint();
    for (TToolButton* button : {&f.open, &f.save, &f.bold}) EXPECT_EQ(stateOf(button) & (cdsHot | cdsSelected), 0u);
    const POINT openCentre = Centre(f.open);
    EXPECT_EQ(ClientPixel(f.bar.Handle(), openCentre.x, openCentre.y), RGB(255, 0, 0)) << "the handler painted it";

    Send(f.bar.Handle(), WM_MOUSEMOVE, 0, Centre(f.save));
    EXPECT_NE(stateOf(&f.save) & cdsHot, 0u) << "under the pointer";
    Send(f.bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, Centre(f.save));
    EXPECT_NE(stateOf(&f.save) & cdsSelected, 0u) << "while pressed";
    Send(f.bar.Handle(), WM_LBUTTONUP, 0, Centre(f.save));
    EXPECT_EQ(stateOf(&f.save) & cdsSelected, 0u) << "released";

    Send(f.bar.Handle(), WM_MOUSEMOVE, 0, Centre(f.bold));
    EXPECT_EQ(stateOf(&f.save) & cdsHot, 0u) << "the pointer moved on";
    EXPECT_NE(stateOf(&f.bold) & cdsHot, 0u);
    EXPECT_EQ(f.log, (TMessageLog{"Save"}));
}

TEST(ToolBar, PointerRestingOnAButtonMakesItHotAndShowsItsHintUntilItLeaves)
{
    TToolBarFixture f;
    SetForegroundWindow(f.form.Handle());
    f.save.Hint = "Save the file";
    f.save.SetShowHint(true);
    TWndMethod saveProc = f.save.WindowProc;
    f.save.WindowProc = [&](TMessage& message) {
        if (message.Msg == CM_MOUSEENTER) f.log.push_back("enter");
        if (message.Msg == CM_MOUSELEAVE) f.log.push_back("leave");
        saveProc(message);
    };
    TCustomDrawState saveState = 0;
    f.bar.OnCustomDrawButton = [&](TToolBar*, TToolButton* button, TCustomDrawState state, bool&) {
        if (button == &f.save) saveState = state;
    };
    THintManager& hints = Application->Hints();
    const unsigned pause = hints.HintPause, hidePause = hints.HintHidePause;
    hints.HintPause = 200;
    // Only the pointer's leaving may take the hint away.
    hints.HintHidePause = 60000;
    THintWindow* window = hints.HintWindow();

    SendMouseInput(f.bar.ClientToScreen(Centre(f.save)));
    EXPECT_TRUE(PumpUntil([&] { return (saveState & cdsHot) != 0; })) << "drawn hot under the pointer";
    EXPECT_EQ(f.log, (TMessageLog{"enter"}));
    ASSERT_TRUE(PumpUntil([&] { return window->Showing(); }));
    EXPECT_EQ(window->Caption(), "Save the file");

    SendMouseInput(POINT{20, 20});
    EXPECT_TRUE(PumpUntil([&] { return !window->Showing(); })) << "the pointer left the bar";
    EXPECT_TRUE(PumpUntil([&] { return (saveState & cdsHot) == 0; }));
    EXPECT_EQ(f.log, (TMessageLog{"enter", "leave"}));
    hints.HintPause = pause;
    hints.HintHidePause = hidePause;
}

namespace {

// An auto-sized bar of captioned buttons aligned to one edge of Form.
TToolBar* FittedBar(TForm& form, TAlign align, const std::vector<std::string>& captions)
{
    auto* bar = new TToolBar(&form);
    bar->SetShowCaptions(true);
    bar->SetAutoSize(true);
    bar->SetAlign(align);
    bar->SetParent(&form);
    for (const std::string& caption : captions) {
        auto* button = new TToolButton(&form);
        button->SetAutoSize(true);
        button->SetParent(bar);
        button->SetCaption(caption);
    }
    return bar;
}

int LastRowBottom(TToolBar& bar)
{
    return static_cast<int>(bar.Buttons(bar.ButtonCount() - 1)->BoundsRect().bottom);
}

// Where the bar's window really is in its parent.
RECT WindowPlace(TWinControl& control)
{
    RECT place;
    GetWindowRect(control.Handle(), &place);
    MapWindowPoints(nullptr, GetParent(control.Handle()), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

}

TEST(ToolBar, AutoSizedBarsFitTheirRowsWhereTheirParentPlacesThem)
{
    TTestForm form(nullptr, 360, 200);
    TToolBar* top = FittedBar(form, alTop, {"Alpha", "Bravo", "Charlie", "Delta", "Echo"});
    TPanel rest(&form);
    rest.SetAlign(alClient);
    rest.SetParent(&form);
    TToolBar* bottom = FittedBar(form, alBottom, {"One", "Two"});
    form.Show();
    Pump();
    EXPECT_EQ(top->Height(), LastRowBottom(*top));
    const int oneRow = top->Height();
    EXPECT_EQ(rest.Top(), oneRow);

    // Narrower: the top bar wraps while it is placed, and the panel goes
    // below the rows it took; the bottom bar, moved and sized at once,
    // stays at the bottom.
    form.SetBounds(form.Left(), form.Top(), 120, 260);
    Pump();
    EXPECT_GT(top->Height(), oneRow);
    EXPECT_EQ(top->Height(), LastRowBottom(*top));
    EXPECT_EQ(rest.Top(), top->Height()) << "the panel starts below the wrapped rows";
    const RECT client = form.ClientRect();
    EXPECT_EQ(bottom->Top() + bottom->Height(), client.bottom);
    const RECT place = WindowPlace(*bottom);
    EXPECT_EQ(place.top, bottom->Top()) << "the window went back to where it was";
    EXPECT_EQ(place.bottom, client.bottom);
    EXPECT_EQ(rest.Top() + rest.Height(), bottom->Top());
}

namespace {

// A bar whose three buttons stand for the items File, Edit and Help of a
// menu, each with two items that log their caption.
struct TMenuBarFixture {
    TTestForm form{nullptr, 320, 120};
    TMainMenu menu{nullptr};
    TToolBar bar{&form};
    TMessageLog log;

    TMenuBarFixture()
    {
        bar.SetFlat(true);
        bar.SetShowCaptions(true);
        bar.SetParent(&form);
        for (const char* top : {"&File", "&Edit", "&Help"}) {
            auto* item = new TMenuItem(&menu);
            item->SetCaption(top);
            menu.Items()->Add(item);
            for (const char* sub : {"First", "Second"}) {
                auto* subItem = new TMenuItem(&menu);
                subItem->SetCaption(std::string(top + 1) + " " + sub);
                subItem->OnClick = [this](TObject* sender) { log.push_back(static_cast<TMenuItem*>(sender)->Caption()); };
                item->Add(subItem);
            }
            auto* button = new TToolButton(&form);
            button->SetParent(&bar);
            button->SetMenuItem(item);
        }
        form.Show();
        Pump();
    }

    // A key as the focused window of the form gets it.
    void Key(WORD key)
    {
        PostMessageA(form.Handle(), WM_KEYDOWN, key, 0);
        Pump();
    }
};

// Posts Keys into the open menu, one each time the menu loop lets a timer
// tick, so that each reaches the menu it is meant for.
class TMenuKeys {
public:
    explicit TMenuKeys(std::vector<WORD> keys) : keys_(std::move(keys))
    {
        timer_.SetInterval(60);
        timer_.SetOnTimer([this](TObject*) {
            if (next_ < keys_.size()) PostMessageA(GetFocus() ? GetFocus() : GetActiveWindow(), WM_KEYDOWN, keys_[next_++], 0);
        });
    }

private:
    std::vector<WORD> keys_;
    size_t next_ = 0;
    TTimer timer_{nullptr};
};

}

TEST(ToolBar, MenuModeMovesTheMarkAndOpensTheMarkedMenuFromTheKeyboard)
{
    TMenuBarFixture f;
    f.bar.EnterMenuMode();
    ASSERT_TRUE(f.bar.InMenuMode());
    EXPECT_EQ(f.bar.MarkedButton(), f.bar.Buttons(0));
    f.Key(VK_LEFT);
    EXPECT_EQ(f.bar.MarkedButton(), f.bar.Buttons(2)) << "round the end";
    f.Key(VK_RIGHT);
    f.Key(VK_RIGHT);
    EXPECT_EQ(f.bar.MarkedButton(), f.bar.Buttons(1));

    {
        // Opened on its first item; Right over an item without sub-items
        // opens the next menu, Down and Enter run its second item.
        TMenuKeys keys({VK_RIGHT, VK_DOWN, VK_RETURN});
        f.Key(VK_DOWN);
    }
    EXPECT_EQ(f.log, (TMessageLog{"Help Second"}));
    EXPECT_FALSE(f.bar.InMenuMode()) << "a command ends the mode";

    f.bar.EnterMenuMode();
    {
        // Left at the top level goes back a menu; Escape there closes it
        // and keeps the mode on its button.
        TMenuKeys keys({VK_LEFT, VK_ESCAPE});
        f.Key(VK_RETURN);
    }
    EXPECT_EQ(f.log.size(), 1u);
    EXPECT_TRUE(f.bar.InMenuMode());
    EXPECT_EQ(f.bar.MarkedButton(), f.bar.Buttons(2));
    {
        TMenuKeys keys({VK_RETURN});
        f.Key('E');
    }
    EXPECT_EQ(f.log, (TMessageLog{"Help Second", "Edit First"})) << "a hotkey opens its menu";

    f.bar.EnterMenuMode();
    f.Key(VK_ESCAPE);
    EXPECT_FALSE(f.bar.InMenuMode());
    EXPECT_EQ(f.bar.MarkedButton(), nullptr);
}
