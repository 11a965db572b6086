/*
 * Checks menu components against the system menus they build: item texts, types and states read
 * back with GetMenuItemInfo, and handles kept in step with later changes. It also covers ownership
 * and freeing, command and shortcut dispatch to OnClick, main menus on forms, lending groups to an
 * in-place container's menu, owner drawing, live popups and automatic hot keys. Most items are
 * built with AddItem, which makes each item owned by its parent's menu and adds it under the
 * parent, so freeing the menu frees them. Messages go straight to HandleMenuMessage through Send,
 * while popups run inside their own modal loop and are driven by timers that post keys to the
 * shown menu window.
 */
#include "ExtCtrls.h"
#include "Forms.h"
#include "ImageList.h"
#include "Menus.h"
#include "Timers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One entry of a system menu as the system reports it.
struct TShownItem {
    std::string text;
    UINT type;
    UINT state;
    bool subMenu;
    bool operator==(const TShownItem&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TShownItem& item)
{
    return out << "{\"" << item.text << "\", type " << item.type << ", state " << item.state
               << (item.subMenu ? ", sub-menu}" : "}");
}

// Only these state bits are compared; any other state bits the system reports are masked off.
constexpr UINT StateBits = MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT;

std::vector<TShownItem> Shown(HMENU menu)
{
    std::vector<TShownItem> shown;
    // Reads each item by position; cch gives the buffer size and text receives the string, empty
    // for separators.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[256] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof(text);
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        // subMenu records only whether a drop-down is attached, not which one.
        shown.push_back({text, info.fType, info.fState & StateBits, info.hSubMenu != nullptr});
    }
    return shown;
}

HMENU SubMenu(HMENU menu, int position)
{
    return GetSubMenu(menu, position);
}

// A new item under Parent, owned by Parent's menu.
TMenuItem* AddItem(TMenuItem* parent, const std::string& caption, TShortCut shortCut = scNone)
{
    // Owned by the menu component rather than by the parent item, so the menu's ComponentCount
    // counts items of every depth.
    auto* item = new TMenuItem(parent->GetParentMenu());
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    parent->Add(item);
    return item;
}

// The menu of the conversion window, in short: a menu bar of commands with
// shortcuts, and one drop-down.
struct TConvertMenu {
    TMainMenu menu{nullptr};
    TMenuItem* start = AddItem(menu.Items(), "&Start!", scCtrl | 'S');
    TMenuItem* stop = AddItem(menu.Items(), "S&top", scCtrl | 'T');
    TMenuItem* file = AddItem(menu.Items(), "&File");
    TMenuItem* open = AddItem(file, "&Open", scCtrl | 'O');
    TMenuItem* exit = AddItem(file, "E&xit");
    std::vector<std::string> clicks;
    TConvertMenu()
    {
        // Stop starts disabled so the command and shortcut tests can show that a disabled item
        // clicks nothing; each item logs its caption when clicked.
        stop->SetEnabled(false);
        for (TMenuItem* item : {start, stop, open, exit})
            item->OnClick = [this](TObject* sender) { clicks.push_back(static_cast<TMenuItem*>(sender)->Caption()); };
    }
};

LRESULT Send(TMenu& menu, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled = nullptr)
{
    // Feeds one message straight to the menu, with no window involved; returns its Result and
    // reports through handled whether the menu took it.
    TMessage message{msg, wParam, lParam, 0};
    bool result = menu.HandleMenuMessage(message);
    if (handled) *handled = result;
    return message.Result;
}

bool SendCommand(TMenu& menu, UINT command, LPARAM control = 0)
{
    bool handled = false;
    // lParam 0 marks a menu command; a nonzero control window makes it a control notification
    // instead.
    Send(menu, WM_COMMAND, MAKEWPARAM(command, 0), control, &handled);
    return handled;
}

}

TEST(Menu, HandlesShowTheItemsWithTheirTextsAndStates)
{
    TPopupMenu menu(nullptr);
    TMenuItem* open = AddItem(menu.Items(), "&Open", scCtrl | 'O');
    open->SetDefault(true);
    AddItem(menu.Items(), "-");
    TMenuItem* wrap = AddItem(menu.Items(), "Wrap");
    wrap->SetChecked(true);
    wrap->SetEnabled(false);
    TMenuItem* more = AddItem(menu.Items(), "More");
    AddItem(more, "Deep", VK_F5);

    // Shortcut text follows a tab in the item text, "-" becomes a separator with no text, and an
    // item with sub-items gets a sub-menu.
    EXPECT_EQ(Shown(menu.Handle()), (std::vector<TShownItem>{
                                        {"&Open\tCtrl+O", MFT_STRING, MFS_DEFAULT, false},
                                        {"", MFT_SEPARATOR, 0, false},
                                        {"Wrap", MFT_STRING, MFS_CHECKED | MFS_GRAYED, false},
                                        {"More", MFT_STRING, 0, true},
                                    }));
    // The drop-down attached at position 3 is the More item's own Handle().
    EXPECT_EQ(SubMenu(menu.Handle(), 3), more->Handle());
    EXPECT_EQ(Shown(more->Handle()), (std::vector<TShownItem>{{"Deep\tF5", MFT_STRING, 0, false}}));
}

TEST(Menu, HandlesFollowChangesMadeAfterTheyExist)
{
    TPopupMenu menu(nullptr);
    TMenuItem* first = AddItem(menu.Items(), "First");
    TMenuItem* second = AddItem(menu.Items(), "Second");
    HMENU handle = menu.Handle();

    // Changes made after the handle exists: the caption "-" turns First into a separator, and
    // adding Deep gives Second a sub-menu.
    first->SetCaption("-");
    second->SetEnabled(false);
    second->SetChecked(true);
    TMenuItem* deep = AddItem(second, "Deep");
    auto* zeroth = new TMenuItem(&menu);
    zeroth->SetCaption("Zeroth");
    menu.Items()->Insert(0, zeroth);
    // Updates are made in place on the same menu handle, not by building a new one.
    EXPECT_EQ(menu.Handle(), handle);
    EXPECT_EQ(Shown(handle), (std::vector<TShownItem>{
                                 {"Zeroth", MFT_STRING, 0, false},
                                 {"", MFT_SEPARATOR, 0, false},
                                 {"Second", MFT_STRING, MFS_GRAYED | MFS_CHECKED, true},
                             }));

    // Without sub-items the entry loses its sub-menu; a freed item leaves.
    second->Remove(deep);
    // Remove detaches without freeing, so the test deletes deep itself at the end.
    EXPECT_EQ(deep->Parent(), nullptr);
    zeroth->Free();
    second->SetCaption("Last");
    EXPECT_EQ(Shown(handle), (std::vector<TShownItem>{
                                 {"", MFT_SEPARATOR, 0, false},
                                 {"Last", MFT_STRING, MFS_GRAYED | MFS_CHECKED, false},
                             }));
    delete deep;
}

TEST(Menu, FreeingAnItemFreesItsSubItemsAndTheirMenus)
{
    TPopupMenu menu(nullptr);
    TMenuItem* top = AddItem(menu.Items(), "Top");
    TMenuItem* middle = AddItem(top, "Middle");
    AddItem(middle, "Leaf");
    HMENU topMenu = top->Handle();
    HMENU middleMenu = middle->Handle();
    // Builds the whole tree of handles before freeing.
    menu.Handle();
    // Three components: the items of every depth are owned by the menu.
    EXPECT_EQ(menu.ComponentCount(), 3);

    top->Free();
    EXPECT_EQ(menu.ComponentCount(), 0);
    EXPECT_EQ(menu.Items()->Count(), 0);
    EXPECT_EQ(GetMenuItemCount(menu.Handle()), 0);
    // Freeing Top also destroys the system menus of Top and Middle.
    EXPECT_FALSE(IsMenu(topMenu));
    EXPECT_FALSE(IsMenu(middleMenu));
}

TEST(Menu, RefusesToPlaceAnItemTwiceOrInsideItself)
{
    TPopupMenu menu(nullptr);
    TMenuItem* parent = AddItem(menu.Items(), "Parent");
    TMenuItem* child = AddItem(parent, "Child");
    auto* loose = new TMenuItem(&menu);
    struct TCase {
        TMenuItem* into;
        int index;
        TMenuItem* item;
        const char* message;
    };
    // An item already in the tree cannot be inserted elsewhere, an item cannot hold itself, and
    // the index must lie in 0..Count; Parent holds one child, so 2 and -1 are out of range.
    for (const TCase& c : {TCase{menu.Items(), 0, child, "Menu inserted twice"},
                           TCase{child, 0, parent, "Menu inserted twice"},
                           TCase{loose, 0, loose, "A menu item cannot hold itself"},
                           TCase{parent, 2, loose, "Menu index out of range"},
                           TCase{parent, -1, loose, "Menu index out of range"}}) {
        try {
            c.into->Insert(c.index, c.item);
            // Reached only if Insert did not throw.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const EMenuError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // The parent's own ancestor cannot go under it either.
    parent->Remove(child);
    child->Add(loose);
    // Child now holds loose, so putting child under loose would make a cycle.
    EXPECT_THROW(loose->Add(child), EMenuError);
    // The failed insert leaves the tree as it was.
    EXPECT_EQ(parent->Count(), 0);
    EXPECT_EQ(child->Items(0), loose);
}

TEST(Menu, ACommandReachesTheOnClickOfItsItem)
{
    TConvertMenu convert;
    // Each item has a command number of its own.
    EXPECT_NE(convert.start->Command(), convert.open->Command());
    EXPECT_TRUE(SendCommand(convert.menu, convert.open->Command()));
    EXPECT_TRUE(SendCommand(convert.menu, convert.start->Command()));
    // A disabled item's command is taken but clicks nothing.
    EXPECT_TRUE(SendCommand(convert.menu, convert.stop->Command()));
    EXPECT_EQ(convert.clicks, (std::vector<std::string>{"&Open", "&Start!"}));

    TConvertMenu other;
    // A command of another menu's item is not handled here.
    EXPECT_FALSE(SendCommand(convert.menu, other.start->Command()));
    // Notifications of controls come with their window.
    EXPECT_FALSE(SendCommand(convert.menu, convert.open->Command(), reinterpret_cast<LPARAM>(GetDesktopWindow())));
    EXPECT_EQ(convert.clicks.size(), 2u);
    EXPECT_TRUE(other.clicks.empty());
}

TEST(Menu, ShortCutsClickEnabledItemsOnly)
{
    TConvertMenu convert;
    // IsShortCut both finds and clicks the item, so clicks grow as a side effect.
    EXPECT_TRUE(convert.menu.IsShortCut(scCtrl | 'S'));
    EXPECT_TRUE(convert.menu.IsShortCut(scCtrl | 'O'));
    EXPECT_FALSE(convert.menu.IsShortCut(scCtrl | 'T'));
    // Modifiers must match exactly: Shift+Ctrl+S is not Ctrl+S.
    EXPECT_FALSE(convert.menu.IsShortCut(scShift | scCtrl | 'S'));
    EXPECT_FALSE(convert.menu.IsShortCut(scNone));
    convert.file->SetEnabled(false);
    // Disabling File stops the shortcuts of the items under it.
    EXPECT_FALSE(convert.menu.IsShortCut(scCtrl | 'O'));
    // Only Start and the first Open are clicked: Stop is disabled, and the second Open was under a
    // disabled parent.
    EXPECT_EQ(convert.clicks, (std::vector<std::string>{"&Start!", "&Open"}));
}

TEST(Menu, AClickMayFreeTheWholeMenu)
{
    auto* menu = new TPopupMenu(nullptr);
    TMenuItem* exit = AddItem(menu->Items(), "E&xit");
    AddItem(menu->Items(), "After");
    bool clicked = false;
    // The click frees the menu that dispatches it; DispatchCommand must not touch the menu
    // afterwards and still returns true.
    exit->OnClick = [&clicked, menu](TObject*) {
        clicked = true;
        menu->Free();
    };
    EXPECT_TRUE(menu->DispatchCommand(exit->Command()));
    EXPECT_TRUE(clicked);
}

TEST(MainMenu, ShowsItsBarInTheWindowWithoutShortCutTextsAtTheTop)
{
    TForm form(nullptr);
    TConvertMenu convert;
    // Attaching the menu to a window makes it that window's menu bar.
    convert.menu.SetWindowHandle(form.Handle());
    EXPECT_EQ(GetMenu(form.Handle()), convert.menu.Handle());
    // The bar's entries show no shortcut text, while the items of a drop-down do.
    EXPECT_EQ(Shown(convert.menu.Handle()), (std::vector<TShownItem>{
                                                {"&Start!", MFT_STRING, 0, false},
                                                {"S&top", MFT_STRING, MFS_GRAYED, false},
                                                {"&File", MFT_STRING, 0, true},
                                            }));
    EXPECT_EQ(Shown(convert.file->Handle())[0].text, "&Open\tCtrl+O");

    // Detaching removes the bar but keeps the menu handle alive.
    convert.menu.SetWindowHandle(nullptr);
    EXPECT_EQ(GetMenu(form.Handle()), nullptr);
    EXPECT_TRUE(IsMenu(convert.menu.Handle()));
}

TEST(MainMenu, AFormShowsItsMenuAndPassesItCommandsAndShortCuts)
{
    TConvertMenu convert;
    {
        TForm form(nullptr);
        form.SetMenu(&convert.menu);
        EXPECT_EQ(GetMenu(form.Handle()), convert.menu.Handle());

        // A WM_COMMAND sent to the form is passed to its menu and clicks Open.
        SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(convert.open->Command(), 0), 0);
        TMessage key{WM_KEYDOWN, 'S', 0, 0};
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        // IsShortCut reads Ctrl from the thread's keyboard state, so it is set here and cleared
        // after.
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        EXPECT_TRUE(form.IsShortCut(key));
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
        EXPECT_FALSE(form.IsShortCut(key));
        EXPECT_EQ(convert.clicks, (std::vector<std::string>{"&Open", "&Start!"}));
    }
    // The form's window went, and the menu with its handle stayed.
    EXPECT_TRUE(IsMenu(convert.menu.Handle()));
}

TEST(MainMenu, ItsBarTakesRoomFromTheClientAreaOfTheAlignedControls)
{
    TConvertMenu convert;
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    TPanel* bottom = new TPanel(&form);
    bottom->SetParent(&form);
    bottom->SetAlign(alBottom);
    bottom->SetHeight(40);
    // Before its window exists, and again after: the bar comes and goes.
    form.SetMenu(&convert.menu);
    form.HandleNeeded();
    // The bottom-aligned panel must end at the client bottom, so the client height already leaves
    // out the menu bar.
    EXPECT_EQ(bottom->Top() + bottom->Height(), form.ClientHeight());
    form.SetMenu(nullptr);
    // Removing the bar grows the client area, and the panel must be aligned to it again.
    EXPECT_EQ(bottom->Top() + bottom->Height(), form.ClientHeight());
    form.SetMenu(&convert.menu);
    EXPECT_EQ(bottom->Top() + bottom->Height(), form.ClientHeight());
}

TEST(PopupMenu, AControlShowsItsMenuOnTheContextMenuRequest)
{
    TForm form(nullptr);
    std::vector<std::string> log;
    {
        TPopupMenu menu(nullptr);
        AddItem(menu.Items(), "&Only");
        menu.OnPopup = [&](TObject*) {
            log.push_back(menu.PopupComponent() == &form ? "popup for the form" : "popup");
            // Dismissed at once: the menu's loop takes the posted cancel.
            PostMessageA(menu.WindowHandle(), WM_CANCELMODE, 0, 0);
        };
        form.SetPopupMenu(&menu);
        // A request at -1,-1, as from the keyboard; with AutoPopup on, the menu pops up for the
        // form.
        SendMessageA(form.Handle(), WM_CONTEXTMENU, WPARAM(form.Handle()), MAKELPARAM(-1, -1));
        // With AutoPopup off the second request shows nothing, so only one entry is logged.
        menu.AutoPopup = false;
        SendMessageA(form.Handle(), WM_CONTEXTMENU, WPARAM(form.Handle()), MAKELPARAM(-1, -1));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"popup for the form"}));
    // The freed menu is forgotten.
    EXPECT_EQ(form.PopupMenu(), nullptr);
}

TEST(MainMenu, LendsTheContainersGroupsToASharedMenuAndShowsIt)
{
    TForm form(nullptr);
    TMainMenu menu(nullptr);
    // Group numbers as an in-place object's container has them.
    struct TGroupItem {
        const char* caption;
        uint8_t group;
    };
    // Groups 0, 2 and 4 are lent below: File (0), View and Tools (2), Window (4); Edit (1) and
    // Help (5) stay out.
    for (const TGroupItem& g : {TGroupItem{"&File", 0}, TGroupItem{"&Edit", 1}, TGroupItem{"&Help", 5},
                                TGroupItem{"&Window", 4}, TGroupItem{"&View", 2}, TGroupItem{"&Tools", 2}}) {
        TMenuItem* item = AddItem(menu.Items(), g.caption);
        item->GroupIndex = g.group;
        AddItem(item, std::string("In ") + g.caption);
    }
    menu.SetWindowHandle(form.Handle());

    HMENU shared = CreateMenu();
    // The counts start at 9 so the test can tell which slots PopulateOle2Menu writes.
    OLEMENUGROUPWIDTHS widths{{9, 9, 9, 9, 9, 9}};
    menu.PopulateOle2Menu(shared, {0, 2, 4}, widths);
    std::vector<std::string> texts;
    for (const TShownItem& item : Shown(shared)) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"&File", "&View", "&Tools", "&Window"}));
    // The lent groups write their item counts into slots 0, 2 and 4: 1, 2 and 1; the other slots
    // keep 9.
    EXPECT_EQ(std::vector<LONG>(widths.width, widths.width + 6), (std::vector<LONG>{1, 9, 2, 9, 1, 9}));
    // The shared menu holds the item's own sub-menu, not a copy.
    EXPECT_EQ(GetSubMenu(shared, 0), menu.Items()->Items(0)->Handle());

    menu.SetOle2MenuHandle(shared);
    EXPECT_EQ(GetMenu(form.Handle()), shared);
    // Commands of the lent items still reach them.
    bool clicked = false;
    // Item 4 is View, the second entry of the shared menu, so its sub-item's command id is read at
    // shared position 1.
    menu.Items()->Items(4)->Items(0)->OnClick = [&](TObject*) { clicked = true; };
    EXPECT_TRUE(SendCommand(menu, GetMenuItemID(GetSubMenu(shared, 1), 0)));
    EXPECT_TRUE(clicked);

    menu.SetOle2MenuHandle(nullptr);
    // Clearing the shared menu gives the form its own bar back.
    EXPECT_EQ(GetMenu(form.Handle()), menu.Handle());
    while (GetMenuItemCount(shared) > 0) RemoveMenu(shared, 0, MF_BYPOSITION);
    DestroyMenu(shared);
    // The entries were removed from the shared menu, not destroyed, so File's sub-menu still has
    // its one item.
    EXPECT_EQ(GetMenuItemCount(menu.Items()->Items(0)->Handle()), 1);
    EXPECT_THROW(menu.PopulateOle2Menu(shared, {6}, widths), EMenuError);
}

namespace {

// Records what reaches the owner-draw events of an item, which draw with
// tools of their own.
struct TDrawLog {
    int measured = 0;
    std::vector<bool> drawn;
    HDC drawnOn = nullptr;
    // Installs handlers that give a fixed size of 120 by 30 and draw with a red brush and a bold
    // font, so the canvas they get must allow changing both.
    void Hook(TMenuItem* item)
    {
        item->OnMeasureItem = [this](TObject*, TCanvas* canvas, int& width, int& height) {
            EXPECT_GT(canvas->TextWidth("W"), 0);
            ++measured;
            width = 120;
            height = 30;
        };
        item->OnDrawItem = [this](TObject*, TCanvas* canvas, const TRect& rect, bool selected) {
            drawnOn = canvas->Handle();
            canvas->Brush().SetColor(clRed);
            canvas->Font().SetStyle(fsBold);
            canvas->TextRect(rect, rect.left, rect.top, "drawn");
            drawn.push_back(selected);
        };
    }
};

// A 32-bit bitmap selected into a memory device context.
class TPaintSurface {
public:
    TPaintSurface(int width, int height) : dc_(CreateCompatibleDC(nullptr))
    {
        BITMAPINFO info{};
        // A negative height makes a top-down bitmap, so row 0 is at the top; 32 bits per pixel.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The old bitmap is kept so the destructor can select it back before deleting the new one.
        old_ = SelectObject(dc_, bitmap_);
    }
    ~TPaintSurface()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Handle() const { return dc_; }
    COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

}

TEST(Menu, OwnerDrawnItemsAreMeasuredAndDrawnByTheirItems)
{
    TPopupMenu menu(nullptr);
    TMenuItem* hooked = AddItem(menu.Items(), "Hooked");
    TMenuItem* plain = AddItem(menu.Items(), "A rather longer caption", scCtrl | 'L');
    AddItem(menu.Items(), "P");
    menu.Handle();
    // Turning owner draw on after the handle exists must retype the entries already there.
    menu.SetOwnerDraw(true);
    for (const TShownItem& item : Shown(menu.Handle())) EXPECT_EQ(item.type & MFT_OWNERDRAW, UINT(MFT_OWNERDRAW));
    TDrawLog log;
    log.Hook(hooked);

    // itemData carries the TMenuItem pointer, by which the menu finds the item to measure.
    MEASUREITEMSTRUCT measure{ODT_MENU, 0, hooked->Command(), 0, 0, reinterpret_cast<ULONG_PTR>(hooked)};
    // TRUE marks the message as taken by the menu.
    EXPECT_EQ(Send(menu, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), TRUE);
    EXPECT_EQ(measure.itemWidth, 120u);
    EXPECT_EQ(measure.itemHeight, 30u);

    TPaintSurface surface(200, 40);
    HGDIOBJ brush = GetCurrentObject(surface.Handle(), OBJ_BRUSH);
    HGDIOBJ font = GetCurrentObject(surface.Handle(), OBJ_FONT);
    DRAWITEMSTRUCT draw{ODT_MENU, 0, hooked->Command(), ODA_DRAWENTIRE, ODS_SELECTED, nullptr, surface.Handle(),
                        {0, 0, 200, 20}, reinterpret_cast<ULONG_PTR>(hooked)};
    EXPECT_EQ(Send(menu, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)), TRUE);
    EXPECT_EQ(log.drawn, std::vector<bool>{true});
    EXPECT_EQ(log.drawnOn, surface.Handle());
    // The red brush filled the rect right down to its last pixel at 199,19.
    EXPECT_EQ(surface.Pixel(199, 19), RGB(255, 0, 0));
    // The system's context gets its own tools back.
    EXPECT_EQ(GetCurrentObject(surface.Handle(), OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(surface.Handle(), OBJ_FONT), font);

    // Without events an item measures its text and paints the selection.
    MEASUREITEMSTRUCT longer{ODT_MENU, 0, 0, 0, 0, reinterpret_cast<ULONG_PTR>(plain)};
    Send(menu, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&longer));
    MEASUREITEMSTRUCT shorter{ODT_MENU, 0, 0, 0, 0, reinterpret_cast<ULONG_PTR>(menu.Items()->Items(2))};
    Send(menu, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&shorter));
    EXPECT_GT(shorter.itemWidth, 0u);
    EXPECT_GT(shorter.itemHeight, 0u);
    // The longer caption, with its shortcut text, needs more width.
    EXPECT_GT(longer.itemWidth, shorter.itemWidth);
    draw.itemData = reinterpret_cast<ULONG_PTR>(plain);
    draw.rcItem = {0, 20, 200, 40};
    Send(menu, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    // Without OnDrawItem, a selected item is filled with the system highlight colour, checked at
    // the rect's bottom-right pixel.
    EXPECT_EQ(surface.Pixel(199, 39), GetSysColor(COLOR_HIGHLIGHT));

    // Items of other menus and other owner-drawn things are left alone.
    TPopupMenu other(nullptr);
    TMenuItem* stranger = AddItem(other.Items(), "Stranger");
    bool handled = true;
    measure.itemData = reinterpret_cast<ULONG_PTR>(stranger);
    // An item of another menu is not handled.
    Send(menu, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), &handled);
    EXPECT_FALSE(handled);
    // ODT_BUTTON marks something other than a menu item, so it is left alone even with a known
    // itemData.
    draw.CtlType = ODT_BUTTON;
    draw.itemData = reinterpret_cast<ULONG_PTR>(hooked);
    Send(menu, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), &handled);
    EXPECT_FALSE(handled);
    // Neither rejected message reached the hooked events.
    EXPECT_EQ(log.measured, 1);
    EXPECT_EQ(log.drawn.size(), 1u);
}

namespace {

// The visible menu window of TrackPopupMenu, when there is one.
HWND ShownPopup()
{
    HWND window = FindWindowA("#32768", nullptr);
    // The window is looked up by class, and only a visible one counts.
    return window && IsWindowVisible(window) ? window : nullptr;
}

struct TPopupCase {
    const char* name;
    std::vector<WPARAM> keys;
    std::vector<std::string> clicks;
};

}

TEST(PopupMenu, ShowsUntilAnItemIsChosenOrTheMenuDismissed)
{
    for (const TPopupCase& c : {TPopupCase{"Escape", {VK_ESCAPE}, {}},
                                TPopupCase{"Down, Down, Enter", {VK_DOWN, VK_DOWN, VK_RETURN}, {"&Second"}}}) {
        SCOPED_TRACE(c.name);
        TPopupMenu menu(nullptr);
        std::vector<std::string> log;
        for (const char* caption : {"&First", "&Second"}) {
            AddItem(menu.Items(), caption)->OnClick = [&](TObject* sender) {
                log.push_back("click " + static_cast<TMenuItem*>(sender)->Caption());
            };
        }
        menu.OnPopup = [&](TObject* sender) {
            EXPECT_EQ(sender, &menu);
            // OnPopup runs before the menu window is on screen.
            EXPECT_EQ(ShownPopup(), nullptr);
            log.push_back("popup");
        };
        // The keys go to the menu once it is on screen; the menu's own loop
        // runs the timer meanwhile.
        TTimer driver(nullptr);
        // A 4 ms tick; the timer keeps running inside the menu's modal loop and returns early
        // until the window shows.
        driver.SetInterval(4);
        driver.SetOnTimer([&](TObject*) {
            HWND popup = ShownPopup();
            if (!popup) return;
            log.push_back("shown");
            for (WPARAM key : c.keys) PostMessageA(popup, WM_KEYDOWN, key, 0);
            // Disabled after one delivery so the keys are posted once.
            driver.SetEnabled(false);
        });
        // Popup blocks until the menu closes, and when it returns the menu window is gone.
        menu.Popup(10, 10);
        EXPECT_EQ(ShownPopup(), nullptr);

        std::vector<std::string> expected{"popup", "shown"};
        for (const std::string& caption : c.clicks) expected.push_back("click " + caption);
        // The order is popup, shown, then any click; two Downs from no selection land on Second.
        EXPECT_EQ(log, expected);
    }
}

TEST(PopupMenu, OwnerDrawingIsAskedOfItsItemsWhileItShows)
{
    TPopupMenu menu(nullptr);
    menu.SetOwnerDraw(true);
    TDrawLog log;
    for (const char* caption : {"One", "-", "Two"}) log.Hook(AddItem(menu.Items(), caption));
    TTimer driver(nullptr);
    driver.SetInterval(4);
    driver.SetOnTimer([&](TObject*) {
        // Waits for at least one draw before dismissing, so drawing happened while the menu
        // showed.
        if (HWND popup = ShownPopup(); popup && !log.drawn.empty()) {
            PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
            driver.SetEnabled(false);
        }
    });
    menu.Popup(10, 10);
    // Each of the three entries, the separator included, is measured once.
    EXPECT_EQ(log.measured, 3);
    // At least one draw per entry; redraws may add more.
    EXPECT_GE(log.drawn.size(), 3u);
}

TEST(Menu, AutomaticHotkeysMarkTheFirstLetterNoOtherItemUses)
{
    TPopupMenu menu(nullptr);
    for (const char* caption : {"Save", "&Open", "Stop", "-", "So", "Ss", "123"}) AddItem(menu.Items(), caption);
    std::vector<std::string> texts;
    for (const TShownItem& item : Shown(menu.Handle())) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Save", "&Open", "Stop", "", "So", "Ss", "123"})) << "manual by default";

    // Each item without "&" is shown with a mark on its first character not already taken, whether
    // by an explicit "&" or by an item above it; separators take none.
    menu.SetAutoHotkeys(maAutomatic);
    texts.clear();
    for (const TShownItem& item : Shown(menu.Handle())) texts.push_back(item.text);
    // O is taken by "&Open"; S, A, T, P and then nothing of "So" and "Ss" is left.
    EXPECT_EQ(texts, (std::vector<std::string>{"&Save", "&Open", "S&top", "", "So", "Ss", "&123"}));
    EXPECT_EQ(menu.Items()->Items(0)->Caption(), "Save") << "the caption stays as it was set";
}

TEST(PopupMenu, LiesOnTheSideOfThePointItsAlignmentGivesAndForgetsFreedImages)
{
    for (TPopupAlignment alignment : {paLeft, paRight}) {
        TPopupMenu menu(nullptr);
        AddItem(menu.Items(), "An item of some width");
        menu.Alignment = alignment;
        RECT shown{};
        TTimer driver(nullptr);
        driver.SetInterval(4);
        driver.SetOnTimer([&](TObject*) {
            HWND popup = ShownPopup();
            if (!popup) return;
            GetWindowRect(popup, &shown);
            PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
            driver.SetEnabled(false);
        });
        menu.Popup(300, 200);
        // paLeft puts the menu's left edge at the x given to Popup, paRight its right edge.
        EXPECT_EQ(alignment == paLeft ? shown.left : shown.right, 300) << alignment;
    }

    TPopupMenu menu(nullptr);
    auto* images = new TImageList(nullptr, 16, 16);
    menu.SetImages(images);
    // Freeing the image list clears the menu's reference to it.
    images->Free();
    EXPECT_EQ(menu.Images(), nullptr);
}

TEST(PopupMenu, ForgetsItsPopupComponentWhenThatIsFreed)
{
    TPopupMenu menu(nullptr);
    EXPECT_TRUE(menu.AutoPopup);
    auto* first = new TComponent(nullptr);
    auto* second = new TComponent(nullptr);
    menu.SetPopupComponent(first);
    menu.SetPopupComponent(second);
    // Only the current popup component is forgotten; freeing an earlier one changes nothing.
    first->Free();
    EXPECT_EQ(menu.PopupComponent(), second);
    second->Free();
    EXPECT_EQ(menu.PopupComponent(), nullptr);
}
