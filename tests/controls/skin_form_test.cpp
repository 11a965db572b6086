// A themed form with its title bar, main menu, panel, group box, button and
// edit in each built-in style, judged by the style's key colours on the
// screen and its window's shape; the same form in a skin file's theme, its
// borders and shape the file's; dragged by its title bar, its caption
// buttons clicked and its menu's shortcut pressed, all with real input; and
// the title bar's collections refusing a second client section or control
// box.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <thread>

#include "FormBuilder.h"
#include "SkButton.h"
#include "SkEdit.h"
#include "SkForm.h"
#include "SkGroupBox.h"
#include "SkinArchiveWriter.h"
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
// Expected colours per style: the caption's top and bottom rows and the button face, matched
// exactly by EachStyleDrawsItsKeyColours.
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
        // Components are created and wired between BeginLoading and EndLoading.
        BeginLoading();
        SetCaption("Themed");
        SetBounds(60, 60, 360, 260);
        frame = NewComponent<TskForm>(this, "frame");
        // Makes the frame's style reach its child controls, as EachStyleDrawsItsKeyColours checks
        // on the button.
        frame->UIStyleAutoUpdateSub = true;
        menu = NewComponent<TskMainMenu>(this, "menu");
        file = new TMenuItem(menu);
        file->SetCaption("&File");
        menu->Items()->Add(file);
        auto* open = new TMenuItem(menu);
        open->SetCaption("&Open");
        // Ctrl+O runs this item, which MenuShortcutsRunTheirItems counts through opened.
        open->SetShortCut(scCtrl | 'O');
        open->OnClick = [this](TObject*) { ++opened; };
        file->Add(open);
        // Handing the menu to the frame builds its themed menu bar with one button per top-level
        // item.
        frame->SetMenu(menu);
        panel = Place<TPanel>(this, frame, "panel", Bounds(0, 0, 100, 100));
        // The panel holds the other controls as the frame's form panel.
        frame->SetFormPanel(panel);
        group = Place<TskGroupBox>(this, panel, "group", Bounds(10, 10, 200, 120));
        group->SetCaption("Output");
        button = Place<TskButton>(this, panel, "button", Bounds(230, 20, 90, 30));
        button->SetCaption("&Start");
        // The edit is a child of the group box, not of the panel.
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
    // Reads the screen, not the window, so the result holds only while nothing covers that point.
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
    // Ten rounds of pumping and a 10 ms sleep, about 100 ms, so timers and late paints can run
    // before pixels are read.
    for (int i = 0; i < 10; ++i) {
        Pump();
        Sleep(10);
    }
}

// Shown in front of the other windows, with the focus on Focused when given.
void ShowInFront(TForm& form, TWinControl* focused = nullptr)
{
    form.Show();
    // Brings the form to the front, so real input and screen reads reach it.
    SetForegroundWindow(form.Handle());
    if (focused) form.SetActiveControl(focused);
    Settle();
}

// Whether the point of the window (its own coordinates) lies in its shape.
bool InWindowRegion(TForm& form, POINT at)
{
    // An empty region for GetWindowRgn to fill.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(form.Handle(), region);
    // ERROR means the window has no region, so the whole window rect counts as its shape.
    // Otherwise the region, in window coordinates, decides.
    const bool inside = kind == ERROR ? at.x >= 0 && at.y >= 0 && at.x < form.Width() && at.y < form.Height()
                                      : PtInRegion(region, at.x, at.y) != FALSE;
    // The region belongs to the caller, so it is deleted after use.
    DeleteObject(region);
    return inside;
}

COLORREF WindowPixel(TForm& form, int x, int y)
{
    RECT window;
    // Uses the window rect, not the client rect, so x and y include the title bar and borders.
    GetWindowRect(form.Handle(), &window);
    return ScreenPixel({window.left + x, window.top + y});
}

// A skin whose title has transparent pixels in its top left corner and
// whose bottom border has them in its bottom left corner, both inside the
// rows the skin marks for the window's shape; its side borders are green
// and blue, its bottom border olive.
std::string WriteFrameSkin(const ScratchDir& dir)
{
    // Key matches SKIN2_TRANSCOLOR below. The tests read these colours back as RGB with the same
    // byte order, such as RGB(0x20, 0x40, 0x80) for Title.
    constexpr uint32_t Key = 0xFF00FF, Title = 0x204080, Bottom = 0xA0A000;
    ZipMember member;
    member.Data = SkinDataWriter()
                      .Integer("SKIN2_TRANSCOLOR", 0xFF00FF)
                      .Integer("SKIN2_FORMCOLOR", 0xF0E0D0)
                      .Bitmap("SKIN2_TITLEBAR1",
                              PaintedBmp(20, 27, [](int x, int y) { return x < 12 && y < 6 ? Key : Title; }))
                      .Bitmap("SKIN2_TITLEBAR2", SolidBmp(8, 27, Title))
                      .Bitmap("SKIN2_TITLEBAR3", SolidBmp(20, 27, Title))
                      .Bitmap("SKIN2_TITLEBUTTONS", SolidBmp(18 * 16, 16, 0xC0C0C0))
                      .Bitmap("SKIN2_FORMLEFTBORDER", SolidBmp(6, 10, 0x00A000))
                      .Bitmap("SKIN2_FORMRIGHTBORDER", SolidBmp(6, 10, 0x0000A0))
                      .Bitmap("SKIN2_FORMBOTTOMBORDER1",
                              PaintedBmp(30, 8, [](int x, int y) { return x < 4 && y >= 6 ? Key : Bottom; }))
                      .Integer("SKIN2_TITLEBARICONPOSX", 4)
                      .Integer("SKIN2_TITLEBARICONPOSY", 6)
                      .Integer("SKIN2_TITLEBARCAPTIONTOP", 9)
                      .Integer("SKIN2_TITLEBARBUTTONPOSX", 4)
                      .Integer("SKIN2_TITLEBARBUTTONPOSY", 7)
                      .Integer("SKIN2_TITLEBARREGIONMINY", 0)
                      .Integer("SKIN2_TITLEBARREGIONMAXY", 2)
                      .Integer("SKIN2_BOTTOMREGIONMINY", 6)
                      .Integer("SKIN2_BOTTOMREGIONMAXY", 7)
                      .Boolean("SKIN2_TITLEFIVESECT", false)
                      .Boolean("SKIN2_BOTTOMBORDERTHREESECT", false)
                      .Boolean("SKIN2_TITLEBARNEEDREGION", true)
                      .Boolean("SKIN2_BOTTOMBORDERNEEDREGION", true)
                      .Take();
    const std::string file = dir.Path() + "frame.skn";
    const std::vector<uint8_t> bytes = WriteSkinArchive({member});
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return file;
}

// Texts of the error boxes that CloseErrorBox has closed, in the order they appeared.
std::vector<std::string> boxTexts;

// Reads and closes the error message box the title bar shows.
void CALLBACK CloseErrorBox(HWND, UINT, UINT_PTR, DWORD)
{
    // A timer callback: it runs inside the message box's own modal loop and does nothing until a
    // dialog titled Error exists.
    HWND box = FindWindowA("#32770", "Error");
    if (!box) return;
    char text[256] = "";
    // Reads the text of the box's control with ID 0xFFFF.
    GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    boxTexts.push_back(text);
    // Posts IDOK, so the box's modal loop ends and the code that raised it goes on.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

// Input from another thread: the system's move loop holds the GUI thread.
void DragBy(POINT from, int dx, int dy)
{
    // While the title bar is held, the GUI thread is inside the system's move loop, so the input
    // has to come from another thread.
    std::thread mover([=] {
        SendMouseInput(from);
        Sleep(60);
        SendMouseInput(from, MOUSEEVENTF_LEFTDOWN);
        // Five moves, each 40 ms apart. For dx 40 the x offsets are 8, 16, 24, 32 and 40.
        for (int step = 1; step <= 5; ++step) {
            Sleep(40);
            SendMouseInput({from.x + dx * step / 5, from.y + dy * step / 5});
        }
        Sleep(60);
        SendMouseInput({from.x + dx, from.y + dy}, MOUSEEVENTF_LEFTUP);
    });
    // Meanwhile the GUI thread pumps for 1.5 s, longer than the mover's roughly 320 ms, so every
    // move is handled before the join.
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
    // The themed frame removes the system caption and draws its own title bar.
    EXPECT_FALSE(GetWindowLongPtrA(form.Handle(), GWL_STYLE) & WS_CAPTION) << "the system caption is gone";
    for (const StyleColors& s : Styles) {
        SCOPED_TRACE(int(s.style));
        form.frame->SetUIStyle(s.style);
        form.Repaint();
        Settle();
        EXPECT_EQ(bar.UIStyle(), s.style);
        EXPECT_EQ(form.button->UIStyle(), s.style) << "the children follow";
        // Samples at 55% of the bar's width, on its top and bottom rows.
        const int x = bar.Width() * 55 / 100;
        EXPECT_EQ(ScreenPixel(ScreenOf(bar, x, 0)), s.captionTop);
        EXPECT_EQ(ScreenPixel(ScreenOf(bar, x, bar.Height() - 1)), s.captionBottom);
        TskMenuBar* menuBar = form.frame->MenuBar();
        ASSERT_NE(menuBar, nullptr);
        const COLORREF menuBarPixel = ScreenPixel(ScreenOf(*menuBar, menuBar->Width() - 5, menuBar->Height() / 2));
        // For MacOS only a strong red part is checked. Every other style's menu bar must show
        // exactly the style's form colour.
        if (s.style == MacOS)
            EXPECT_GT(GetRValue(menuBarPixel), 200);
        else
            EXPECT_EQ(menuBarPixel, COLORREF(GetThemeColor(s.style, skItem::FormColor)));
        // Six pixels in from the button's left edge, at mid height, is face.
        EXPECT_EQ(ScreenPixel(ScreenOf(*form.button, 6, form.button->Height() / 2)), s.face);
        // The group's rightmost column at mid height is its border.
        const COLORREF border = ScreenPixel(ScreenOf(*form.group, form.group->Width() - 1, form.group->Height() / 2));
        EXPECT_EQ(border, COLORREF(GetThemeColor(s.style, skItem::ControlBorder)));
        // A style with a RoundCorner above 0 cuts the top-left pixel out of the window's shape.
        // The bottom-left corner stays in for every style.
        const bool rounded = GetThemeInt(s.style, skItem::RoundCorner) > 0;
        EXPECT_EQ(!InWindowRegion(form, {0, 0}), rounded) << "the top corner";
        EXPECT_TRUE(InWindowRegion(form, {0, form.Height() - 1})) << "the bottom corner stays square";
    }
}

TEST(SkForm, DraggingTheTitleBarMovesTheForm)
{
    TThemedForm form(nullptr);
    ShowInFront(form);
    RECT before;
    GetWindowRect(form.Handle(), &before);
    TskTitleBar& bar = form.frame->TitleBar();
    // Drags from the centre of the title bar by 40 right and 30 down. The window must move by
    // exactly that.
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
    // Copies allowMin into allow, so the first minimise click is refused and the second, after
    // 976, is let through.
    form.frame->TitleBar().OnMinClick = [&](TObject*, bool& allow) { allow = allowMin; };
    ShowInFront(form);
    TskTitleBar& bar = form.frame->TitleBar();
    // Finds the first button of the type and clicks the centre of its Place rect, which is in
    // title bar coordinates.
    auto click = [&](TskTitleBarBtnType type) {
        for (int i = 0; i < bar.Buttons().Count(); ++i)
            if (bar.Button(i).ButtonType() == type) {
                const TRect& place = bar.Button(i).Place;
                POINT at = ScreenOf(bar, (place.left + place.right) / 2, (place.top + place.bottom) / 2);
                // Moves the pointer there first and settles, so the button is marked hot before
                // the press.
                SendMouseInput(at);
                Settle();
                SendMouseInput(at, MOUSEEVENTF_LEFTDOWN);
                SendMouseInput(at, MOUSEEVENTF_LEFTUP);
                Settle();
                return;
            }
        // FAIL returns only from the lambda, so the test goes on with the failure recorded.
        FAIL() << "no button";
    };
    // The maximise button toggles: the first click maximises and the second restores.
    click(skMax);
    EXPECT_TRUE(IsZoomed(form.Handle()));
    click(skMax);
    EXPECT_FALSE(IsZoomed(form.Handle()));
    click(skMin);
    EXPECT_FALSE(IsIconic(form.Handle())) << "OnMinClick refused it";
    allowMin = true;
    click(skMin);
    EXPECT_TRUE(IsIconic(form.Handle()));
    // Restores the minimised form and brings it to the front, so the close button can be clicked
    // on screen.
    ShowWindow(form.Handle(), SW_RESTORE);
    SetForegroundWindow(form.Handle());
    Settle();
    click(skClose);
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
}

TEST(SkForm, MenuShortcutsRunTheirItems)
{
    TThemedForm form(nullptr);
    ShowInFront(form, form.edit);
    // The keys go to the foreground window, so the form must be active first.
    ASSERT_TRUE(PumpUntil([&] { return form.Active(); }));
    // Four key events: Ctrl down, O down, O up, Ctrl up.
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
    // The menu has one top-level item, so the bar has one button.
    EXPECT_EQ(form.frame->MenuBar()->ButtonCount(), 1);
    // A second TskForm on the same form raises at construction.
    EXPECT_EQ(MessageOf<Exception>([&] { new TskForm(&form); }),
              "Sorry, You can create only one TskForm component in one form!");
}

TEST(SkForm, TheMenuBarFollowsItsMenusItemsAndFontAndTheFormShowsNoMenuOfItsOwn)
{
    TThemedForm form(nullptr);
    TMainMenu plain(&form);
    // Assigning a plain main menu to the form. Once shown, the form itself holds no menu.
    form.SetMenu(&plain);
    form.Show();
    EXPECT_EQ(form.Menu(), nullptr) << "the themed frame shows menus in its bar";
    TskMenuBar& bar = *form.frame->MenuBar();
    // Keeps the button to check that later item changes update this same object rather than
    // rebuilding the bar.
    TToolButton* button = bar.Buttons(0);
    form.file->SetCaption("&Project");
    form.file->SetEnabled(false);
    ASSERT_EQ(bar.ButtonCount(), 1);
    EXPECT_EQ(bar.Buttons(0), button) << "the same button, brought up to date";
    EXPECT_EQ(button->Caption(), "&Project");
    EXPECT_FALSE(button->Enabled());

    // FontName and FontSize apply once UseSystemFont is off. Turning it back on takes the system's
    // menu font from the non-client metrics.
    form.menu->FontName = "Courier New";
    form.menu->FontSize = 14;
    form.menu->SetUseSystemFont(false);
    EXPECT_EQ(bar.Font()->GetName(), "Courier New");
    EXPECT_EQ(bar.Font()->GetSize(), 14);
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    form.menu->SetUseSystemFont(true);
    EXPECT_EQ(bar.Font()->GetName(), metrics.lfMenuFont.lfFaceName);
}

TEST(SkForm, AFileThemeDrawsItsBordersAndCutsItsTransparentPixelsOutOfTheWindow)
{
    ScratchDir dir;
    TThemedForm form(nullptr);
    // Owned by the form: loading it makes the frame that uses it read it again.
    auto* theme = new TskFileTheme(&form);
    form.frame->SetFileTheme(theme);
    form.frame->SetUIStyle(FromThemeFile);
    form.Show();
    Settle();
    // Loads the skin only after the form is showing, so the frame has to pick up the new theme
    // while on screen.
    theme->SetThemeFile(WriteFrameSkin(dir));
    ASSERT_TRUE(theme->Ready());
    form.Repaint();
    Settle();
    // The title picture's 27 rows less the 3 marked region rows 0..2 give 24.
    EXPECT_EQ(form.frame->TitleBar().Height(), 24) << "the title picture less its top rows";
    const int w = form.Width(), h = form.Height();
    // Each border is sampled in window coordinates: the title at mid width on row 1, the sides at
    // mid height, and the bottom border on the last row.
    EXPECT_EQ(WindowPixel(form, w / 2, 1), RGB(0x20, 0x40, 0x80)) << "title";
    EXPECT_EQ(WindowPixel(form, 1, h / 2), RGB(0x00, 0xA0, 0x00)) << "left border";
    EXPECT_EQ(WindowPixel(form, w - 2, h / 2), RGB(0x00, 0x00, 0xA0)) << "right border";
    EXPECT_EQ(WindowPixel(form, w / 2, h - 1), RGB(0xA0, 0xA0, 0x00)) << "bottom border";
    // Point 1,1 is a key pixel of the title inside its marked rows, so it is cut out of the
    // window.
    EXPECT_FALSE(InWindowRegion(form, {1, 1})) << "the title's transparent corner";
    EXPECT_TRUE(InWindowRegion(form, {1, 10})) << "below the title's marked rows";
    EXPECT_TRUE(InWindowRegion(form, {w / 2, 1}));
    // Point 1,h-1 is a key pixel of the bottom border in its marked rows 6..7, so it is cut out.
    EXPECT_FALSE(InWindowRegion(form, {1, h - 1})) << "the bottom border's transparent corner";
    // Point 1,h-4 is row 4 of the 8-row bottom border, which is not keyed.
    EXPECT_TRUE(InWindowRegion(form, {1, h - 4})) << "above the bottom border's marked rows";
}

namespace {

// The application's main form as an MDI frame, which tells its themed
// children the frame they would have.
class TMDIFrame : public TForm {
public:
    explicit TMDIFrame(TComponent* owner) : TForm(owner)
    {
        SetFormStyle(fsMDIForm);
        SetCaption("Frame");
        SetBounds(40, 40, 640, 460);
    }
    std::string ClassName() const override { return "TMDIFrame"; }

    // The frame sizes the MDI frame gives when a themed child asks.
    static constexpr int BottomFrame = 9, LeftFrame = 5;

protected:
    void WndProc(TMessage& message) override
    {
        // Answers both frame messages here and returns without passing them on. Every other
        // message goes to TForm.
        if (message.Msg == SkMDIBottomFrameMessage || message.Msg == SkMDILeftFrameMessage) {
            message.Result = message.Msg == SkMDIBottomFrameMessage ? BottomFrame : LeftFrame;
            return;
        }
        TForm::WndProc(message);
    }
};

class TThemedChild : public TForm {
public:
    TThemedChild(TComponent* owner, TFormBorderStyle border, TskFileTheme* theme) : TForm(owner)
    {
        BeginLoading();
        SetFormStyle(fsMDIChild);
        SetBorderStyle(border);
        SetCaption("Child");
        SetBounds(10, 10, 260, 180);
        // The frame is built between BeginLoading and EndLoading, with the shared theme and the
        // FromThemeFile style already set.
        frame = NewComponent<TskForm>(this, "frame");
        frame->SetFileTheme(theme);
        frame->SetUIStyle(FromThemeFile);
        EndLoading();
    }
    std::string ClassName() const override { return "TThemedChild"; }

    TskForm* frame;
};

// The frame as the application's main form, its theme read from a skin
// whose left border is 6 wide and whose bottom border is 8 high.
struct MDIFixture {
    MDIFixture()
    {
        // Makes the frame the application's main form, which MDI children need.
        Application->CreateForm(main);
        // The theme is owned by the main form and goes with it.
        theme = new TskFileTheme(main);
        theme->SetThemeFile(WriteFrameSkin(dir));
        main->Show();
    }
    // Runs before the members are destroyed, so the main form and its theme go before the scratch
    // directory holding the skin.
    ~MDIFixture() { main->Free(); }

    HWND Client() const { return main->ClientHandle(); }
    TThemedChild* Child(TFormBorderStyle border)
    {
        // Each child is owned by the main form, which frees it along with the rest.
        auto* child = new TThemedChild(main, border, theme);
        child->Show();
        Settle();
        return child;
    }

    ScratchDir dir;
    TMDIFrame* main = nullptr;
    TskFileTheme* theme = nullptr;
};

RECT ScreenClientRect(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    // Maps both corners of the client rect to screen coordinates.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

LRESULT HitAtLeftEdge(TForm& form)
{
    RECT window;
    GetWindowRect(form.Handle(), &window);
    // Hit-tests the window's left edge at mid height, in screen coordinates.
    return SendMessageA(form.Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.left, (window.top + window.bottom) / 2));
}

}

// A themed MDI child takes the frame it would have from the main form, is
// active as its MDI client says, hides its title bar and its shape while
// maximised, and leaves its frame unmaximised when it goes.
TEST(SkForm, AnMDIChildLivesInItsFrameAsTheMainFormAndTheMDIClientSay)
{
    MDIFixture f;
    ASSERT_TRUE(f.theme->Ready());
    TThemedChild* sizeable = f.Child(bsSizeable);
    TThemedChild* single = f.Child(bsSingle);
    // A child's window lives in the MDI client.
    ASSERT_EQ(GetParent(sizeable->Handle()), f.Client());

    // Client area: left at x + 6 - 5 + 1, bottom at y + cy + 9 - 8 - 1.
    RECT window, client = ScreenClientRect(sizeable->Handle());
    GetWindowRect(sizeable->Handle(), &window);
    EXPECT_EQ(client.left - window.left, 2);
    EXPECT_EQ(window.bottom - client.bottom, 0);
    // The sizeable child's left edge sizes. The single-bordered child's edge is a plain border.
    EXPECT_EQ(HitAtLeftEdge(*sizeable), HTLEFT);
    EXPECT_EQ(HitAtLeftEdge(*single), HTBORDER) << "a single border is not sized";

    for (TThemedChild* active : {sizeable, single}) {
        // Activates each child through the MDI client in turn. Only the active one's title bar
        // reports its form as active.
        SendMessageA(f.Client(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(active->Handle()), 0);
        Settle();
        EXPECT_TRUE(active->Active());
        EXPECT_TRUE(sizeable->frame->TitleBar().FormActive() == (active == sizeable));
        EXPECT_TRUE(single->frame->TitleBar().FormActive() == (active == single));
    }

    SendMessageA(f.Client(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(sizeable->Handle()), 0);
    Settle();
    ASSERT_TRUE(IsZoomed(sizeable->Handle()));
    // Once maximised, the child hides its own title bar, and its client area covers exactly the
    // MDI client's client area.
    EXPECT_FALSE(sizeable->frame->TitleBarVisible()) << "the frame shows a maximised child's caption";
    const RECT area = ScreenClientRect(f.Client());
    client = ScreenClientRect(sizeable->Handle());
    EXPECT_TRUE(EqualRect(&client, &area)) << "over the MDI client, not the screen's work area";
    // While maximised, the title's keyed corner stays inside the window's shape. Restoring cuts it
    // out again.
    EXPECT_TRUE(InWindowRegion(*sizeable, {1, 1})) << "no corner cut away while maximised";
    SendMessageA(f.Client(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(sizeable->Handle()), 0);
    Settle();
    EXPECT_TRUE(sizeable->frame->TitleBarVisible());
    EXPECT_FALSE(InWindowRegion(*sizeable, {1, 1}));

    SendMessageA(f.Client(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(single->Handle()), 0);
    Settle();
    ASSERT_TRUE(IsZoomed(single->Handle()));
    // Frees the maximised single child, which leaves the sizeable one restored rather than
    // maximised.
    single->Free();
    Settle();
    EXPECT_FALSE(IsZoomed(sizeable->Handle())) << "the child left behind is not maximised in its place";
}

namespace {

// The drop-down menu the timer found open, which it closed.
bool menuSeen = false;

void CALLBACK CloseOpenMenu(HWND, UINT, UINT_PTR, DWORD)
{
    // Looks for a visible window of the menu class "#32768". Finding one records it and EndMenu
    // closes it.
    HWND menu = FindWindowA("#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) return;
    menuSeen = true;
    EndMenu();
}

// Whether the character, posted to the focused control, opens a menu.
bool OpensAMenu(TWinControl& focused, char key)
{
    menuSeen = false;
    // A posted character with a repeat count of 1 in lParam. Then 400 ms of pumping, while the 50
    // ms timer looks for a menu.
    PostMessageA(focused.Handle(), WM_CHAR, static_cast<unsigned char>(key), 1);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 400;) {
        Pump();
        Sleep(10);
    }
    return menuSeen;
}

}

// A letter typed in the form opens the menu of that hotkey only while a
// button of the bar is marked.
TEST(SkForm, ALetterWithoutAltOpensAMenuOnlyWhileABarButtonIsMarked)
{
    TThemedForm form(nullptr);
    ShowInFront(form, form.button);
    // A thread timer with no window, whose callback runs in whatever message loop is active,
    // including a menu's.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseOpenMenu);
    EXPECT_FALSE(OpensAMenu(*form.button, 'f')) << "typing opens no menu";
    // Marks the bar's first button hot. A letter typed afterwards opens that button's menu.
    SendMessageA(form.frame->MenuBar()->Handle(), TB_SETHOTITEM, 0, 0);
    ASSERT_NE(form.frame->MenuBar()->MarkedButton(), nullptr);
    EXPECT_TRUE(OpensAMenu(*form.button, 'f'));
    KillTimer(nullptr, timer);
}

namespace {

// A global, because the item's OnClick lambda captures nothing.
int saved = 0;

// Types "s" into the drop-down once it is open; closes it a while later
// when that chose nothing.
void CALLBACK TypeIntoOpenMenu(HWND, UINT, UINT_PTR, DWORD)
{
    // Counts the ticks while a menu is visible and starts over when none is. It posts 's' on the
    // second tick, about 100 ms in, and closes the menu on the eighth if 's' chose nothing.
    static int ticks = 0;
    HWND menu = FindWindowA("#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) {
        ticks = 0;
        return;
    }
    if (++ticks == 2) PostMessageA(menu, WM_CHAR, 's', 1);
    if (ticks == 8) EndMenu();
}

}

// The bar's drop-downs, drawn by the themed menu, answer the hotkeys that
// the menu's AutoHotkeys gives their items.
TEST(SkForm, DropDownsOfTheBarTakeTheMenusAutoHotkeys)
{
    for (TMenuAutoFlag flag : {maAutomatic, maManual}) {
        SCOPED_TRACE(flag == maAutomatic ? "automatic" : "manual");
        TThemedForm form(nullptr);
        auto* save = new TMenuItem(form.menu);
        save->SetCaption("Save");
        save->OnClick = [](TObject*) { ++saved; };
        form.file->Add(save);
        form.menu->SetAutoHotkeys(flag);
        ShowInFront(form);
        // maAutomatic gives the item an ampersand before its first letter. maManual leaves the
        // caption as it was.
        EXPECT_EQ(save->CaptionWithHotkey(), flag == maAutomatic ? "&Save" : "Save");
        saved = 0;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, TypeIntoOpenMenu);
        // TrackMenu runs the drop-down's own loop until the menu closes, so the timer has to do
        // the typing and the closing.
        form.frame->MenuBar()->TrackMenu(form.frame->MenuBar()->Buttons(0), true);
        KillTimer(nullptr, timer);
        Pump();
        // Only the automatic hotkey lets 's' choose Save.
        EXPECT_EQ(saved, flag == maAutomatic ? 1 : 0);
    }
}

TEST(SkTitleBar, ShortensACaptionWiderThanTheBar)
{
    TThemedForm form(nullptr);
    form.Show();
    Settle();
    TskTitleBar& bar = form.frame->TitleBar();
    EXPECT_EQ(bar.ShownCaption(), "Themed");
    // 200 'W's cannot fit the 360-pixel form's title bar.
    const std::string wide(200, 'W');
    form.SetCaption(wide);
    bar.Repaint();
    Settle();
    const std::string shown = bar.ShownCaption();
    ASSERT_GT(shown.size(), 3u);
    EXPECT_LT(shown.size(), wide.size());
    // The shown caption is cut and ends in three dots.
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
}

TEST(SkTitleBar, RefusesASecondClientSectionAndASecondControlBox)
{
    TThemedForm form(nullptr);
    TskTitleBar& bar = form.frame->TitleBar();
    boxTexts.clear();
    // Each refusal shows an error box, which this timer reads and closes so the setter can return.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseErrorBox);
    ASSERT_EQ(bar.Section(2).Align(), skClient);
    // Section 2 is already the client section, so this request is refused and section 0 keeps
    // skLeft.
    bar.Section(0).SetAlign(skClient);
    EXPECT_EQ(bar.Section(0).Align(), skLeft);
    ASSERT_EQ(bar.Button(0).ButtonType(), skControlBox);
    // Button 0 is already the control box, so button 1 keeps skClose.
    bar.Button(1).SetButtonType(skControlBox);
    EXPECT_EQ(bar.Button(1).ButtonType(), skClose);
    KillTimer(nullptr, timer);
    // One box for each refusal, in the order they were made.
    EXPECT_EQ(boxTexts,
              (std::vector<std::string>{"Sorry, only one section's Align property can be \"skClient\"",
                                        "Sorry, only one button's ButtonType property can be \"skControlBox\""}));
}
