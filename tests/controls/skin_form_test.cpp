// A themed form with its title bar, main menu, panel, group box, button and
// edit in each built-in style, judged by the style's key colours on the
// screen; dragged by its title bar, its caption buttons clicked and its
// menu's shortcut pressed, all with real input.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "FormBuilder.h"
#include "SkButton.h"
#include "SkEdit.h"
#include "SkForm.h"
#include "SkGroupBox.h"
#include "gui/ControlTestSupport.h"
#include "gui/GuiTestSupport.h"

using namespace tvmtest;

namespace {

// The key colours of each style's pictures (res/draw_skin_bitmaps.py):
// the caption's ends and the button's face.
struct StyleColors {
    TskUIStyle style;
    COLORREF captionTop, captionBottom, face;
};
const StyleColors Styles[] = {
    {MacOS, RGB(236, 236, 236), RGB(176, 176, 176), RGB(242, 242, 242)},
    {WinXP, RGB(10, 96, 232), RGB(0, 44, 200), RGB(236, 233, 216)},
    {Ocean, RGB(40, 72, 130), RGB(10, 26, 64), RGB(176, 196, 222)},
    {Silver, RGB(246, 246, 246), RGB(196, 196, 200), RGB(224, 224, 228)},
    {Glass, RGB(150, 200, 246), RGB(54, 120, 200), RGB(190, 222, 250)},
};

class TThemedForm : public TForm {
public:
    explicit TThemedForm(TComponent* owner) : TForm(owner)
    {
        BeginLoading();
        SetCaption("Themed");
        SetBounds(60, 60, 360, 260);
        frame = NewComponent<TskForm>(this, "frame");
        frame->UIStyleAutoUpdateSub = true;
        menu = NewComponent<TskMainMenu>(this, "menu");
        file = new TMenuItem(menu);
        file->SetCaption("&File");
        menu->Items()->Add(file);
        auto* open = new TMenuItem(menu);
        open->SetCaption("&Open");
        open->SetShortCut(scCtrl | 'O');
        open->OnClick = [this](TObject*) { ++opened; };
        file->Add(open);
        frame->SetMenu(menu);
        panel = Place<TPanel>(this, frame, "panel", Bounds(0, 0, 100, 100));
        frame->SetFormPanel(panel);
        group = Place<TskGroupBox>(this, panel, "group", Bounds(10, 10, 200, 120));
        group->SetCaption("Output");
        button = Place<TskButton>(this, panel, "button", Bounds(230, 20, 90, 30));
        button->SetCaption("&Start");
        edit = Place<TskEdit>(this, group, "edit", Bounds(10, 30, 150, 22));
        EndLoading();
    }
    std::string ClassName() const override { return "TThemedForm"; }

    TskForm* frame;
    TskMainMenu* menu;
    TMenuItem* file;
    TPanel* panel;
    TskGroupBox* group;
    TskButton* button;
    TskEdit* edit;
    int opened = 0;
};

COLORREF ScreenPixel(POINT at)
{
    HDC screen = GetDC(nullptr);
    COLORREF color = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return color;
}

POINT ScreenOf(TControl& control, int x, int y)
{
    return control.ClientToScreen(POINT{x, y});
}

void Settle()
{
    for (int i = 0; i < 10; ++i) {
        Pump();
        Sleep(10);
    }
}

// Input from another thread: the system's move loop holds the GUI thread.
void DragBy(POINT from, int dx, int dy)
{
    std::thread mover([=] {
        SendMouseInput(from);
        Sleep(60);
        SendMouseInput(from, MOUSEEVENTF_LEFTDOWN);
        for (int step = 1; step <= 5; ++step) {
            Sleep(40);
            SendMouseInput({from.x + dx * step / 5, from.y + dy * step / 5});
        }
        Sleep(60);
        SendMouseInput({from.x + dx, from.y + dy}, MOUSEEVENTF_LEFTUP);
    });
    for (DWORD start = GetTickCount(); GetTickCount() - start < 1500;) {
        Pump();
        Sleep(5);
    }
    mover.join();
    Settle();
}

}

TEST(SkForm, EachStyleDrawsItsKeyColoursAndSwitchingRepaints)
{
    TThemedForm form(nullptr);
    form.Show();
    Settle();
    TskTitleBar& bar = form.frame->TitleBar();
    EXPECT_FALSE(GetWindowLongPtrA(form.Handle(), GWL_STYLE) & WS_CAPTION) << "the system caption is gone";
    for (const StyleColors& s : Styles) {
        SCOPED_TRACE(int(s.style));
        form.frame->SetUIStyle(s.style);
        form.Repaint();
        Settle();
        EXPECT_EQ(bar.UIStyle(), s.style);
        EXPECT_EQ(form.button->UIStyle(), s.style) << "the children follow";
        const int x = bar.Width() * 55 / 100;
        EXPECT_EQ(ScreenPixel(ScreenOf(bar, x, 0)), s.captionTop);
        EXPECT_EQ(ScreenPixel(ScreenOf(bar, x, bar.Height() - 1)), s.captionBottom);
        TskMenuBar* menuBar = form.frame->MenuBar();
        ASSERT_NE(menuBar, nullptr);
        const COLORREF menuBarPixel = ScreenPixel(ScreenOf(*menuBar, menuBar->Width() - 5, menuBar->Height() / 2));
        if (s.style == MacOS)
            EXPECT_GT(GetRValue(menuBarPixel), 200);
        else
            EXPECT_EQ(menuBarPixel, COLORREF(GetThemeColor(s.style, skItem::FormColor)));
        EXPECT_EQ(ScreenPixel(ScreenOf(*form.button, 6, form.button->Height() / 2)), s.face);
        const COLORREF border = ScreenPixel(ScreenOf(*form.group, form.group->Width() - 1, form.group->Height() / 2));
        EXPECT_EQ(border, COLORREF(GetThemeColor(s.style, skItem::ControlBorder)));
    }
}

TEST(SkForm, DraggingTheTitleBarMovesTheForm)
{
    TThemedForm form(nullptr);
    form.Show();
    SetForegroundWindow(form.Handle());
    Settle();
    RECT before;
    GetWindowRect(form.Handle(), &before);
    TskTitleBar& bar = form.frame->TitleBar();
    DragBy(ScreenOf(bar, bar.Width() / 2, bar.Height() / 2), 40, 30);
    RECT after;
    GetWindowRect(form.Handle(), &after);
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 30);
}

TEST(SkForm, CaptionButtonsMaximiseMinimiseAndClose)
{
    TThemedForm form(nullptr);
    bool allowMin = false;
    form.frame->TitleBar().OnMinClick = [&](TObject*, bool& allow) { allow = allowMin; };
    form.Show();
    SetForegroundWindow(form.Handle());
    Settle();
    TskTitleBar& bar = form.frame->TitleBar();
    auto click = [&](TskTitleBarBtnType type) {
        for (int i = 0; i < bar.Buttons().Count(); ++i)
            if (bar.Button(i).ButtonType() == type) {
                const TRect& place = bar.Button(i).Place;
                POINT at = ScreenOf(bar, (place.left + place.right) / 2, (place.top + place.bottom) / 2);
                SendMouseInput(at);
                Settle();
                SendMouseInput(at, MOUSEEVENTF_LEFTDOWN);
                SendMouseInput(at, MOUSEEVENTF_LEFTUP);
                Settle();
                return;
            }
        FAIL() << "no button";
    };
    click(skMax);
    EXPECT_TRUE(IsZoomed(form.Handle()));
    click(skMax);
    EXPECT_FALSE(IsZoomed(form.Handle()));
    click(skMin);
    EXPECT_FALSE(IsIconic(form.Handle())) << "OnMinClick refused it";
    allowMin = true;
    click(skMin);
    EXPECT_TRUE(IsIconic(form.Handle()));
    ShowWindow(form.Handle(), SW_RESTORE);
    SetForegroundWindow(form.Handle());
    Settle();
    click(skClose);
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
}

TEST(SkForm, MenuShortcutsRunTheirItems)
{
    TThemedForm form(nullptr);
    form.Show();
    SetForegroundWindow(form.Handle());
    form.SetActiveControl(form.edit);
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return form.Active(); }));
    INPUT keys[4] = {};
    for (INPUT& key : keys) key.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_CONTROL;
    keys[1].ki.wVk = 'O';
    keys[2].ki.wVk = 'O';
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_CONTROL;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, keys, sizeof(INPUT));
    EXPECT_TRUE(PumpUntil([&] { return form.opened == 1; }));
    EXPECT_EQ(form.frame->MenuBar()->ButtonCount(), 1);
    EXPECT_EQ(MessageOf<Exception>([&] { new TskForm(&form); }),
              "Sorry, You can create only one TskForm component in one form!");
}
