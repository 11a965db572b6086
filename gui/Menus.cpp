/*
 * Keeps a tree of menu items mirrored in system menu handles. Each item holds a command identifier
 * from a pool shared by the whole program, and any change to what an item shows makes its parent
 * refill its handle and tells the owning menu. Handles are made on first use: the root's through
 * the menu's CreateMenuHandle, all others as popups. TMenu searches the tree by command, shortcut,
 * item address or handle to answer WM_COMMAND, owner-draw and WM_MENUCHAR messages. TMainMenu puts
 * the root's handle on a window, and TPopupMenu tracks it through a hidden window whose messages
 * reach the same handlers.
 */
#include "Menus.h"

#include "ImageList.h"

#include <algorithm>
#include <cctype>
#include <type_traits>
#include <vector>

namespace {

// The system colours menus are drawn in.
constexpr TColor MenuColor = SystemColor(COLOR_MENU);
constexpr TColor MenuTextColor = SystemColor(COLOR_MENUTEXT);
constexpr TColor GrayTextColor = SystemColor(COLOR_GRAYTEXT);

// Which command identifiers items hold. WM_COMMAND carries 16 bits of them
// and 0 means none.
std::vector<bool>& UsedCommands()
{
    // Holds one flag per 16-bit identifier, indexed by that identifier and shared by all menus;
    // AllocateCommand never hands out 0.
    static std::vector<bool> used(0x10000, false);
    return used;
}

UINT AllocateCommand()
{
    static UINT next = 1;
    std::vector<bool>& used = UsedCommands();
    // Identifiers are handed out round-robin from where the last search stopped, so a released one
    // is not reused at once, and each of the 65535 nonzero identifiers is tried once before
    // failing. Example: when next is 0xFFFF it is tried, then next + 1 equals the table size and
    // wraps to 1.
    for (UINT tried = 1; tried < used.size(); ++tried) {
        UINT command = next;
        next = next + 1 == used.size() ? 1 : next + 1;
        if (!used[command]) {
            used[command] = true;
            return command;
        }
    }
    throw EMenuError("Too many menu items");
}

void ReleaseCommand(UINT command)
{
    UsedCommands()[command] = false;
}

// A canvas for one item: over the device context the system lends for
// drawing, or over the screen's for measuring; with the system's menu font.
class TMenuItemCanvas : public TCanvas {
public:
    // Without a context the canvas takes the screen's through CreateHandle and gives it back
    // through FreeHandle. When the menu metrics cannot be read, the canvas keeps its own font.
    explicit TMenuItemCanvas(HDC dc = nullptr)
    {
        if (dc) SetHandle(dc);
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = sizeof(metrics);
        if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
            Font().SetHandle(CreateFontIndirectA(&metrics.lfMenuFont));
        Font().SetColor(MenuTextColor);
    }
    ~TMenuItemCanvas() override { SetHandle(nullptr); }

protected:
    HDC CreateHandle() override { return GetDC(nullptr); }
    void FreeHandle(HDC dc) override { ReleaseDC(nullptr, dc); }
};

// The letter after a lone "&", upper case; 0 when the caption marks none.
char HotkeyOf(const std::string& caption)
{
    // Each "&&" is skipped whole, and a trailing "&" marks nothing. Examples: "Save &As" gives
    // 'A', "R&&D" gives 0, "&&x&y" gives 'Y'.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&') return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
        ++i;
    }
    return 0;
}

// The caption with "&" before its first letter or digit not in Used; the
// caption itself when every one is used.
std::string WithHotkeyFrom(const std::string& caption, const std::string& used, char& chosen)
{
    // Used holds upper-case letters, so the test is made in upper case. Example: "Open" with used
    // "O" gives "O&pen" and sets chosen to 'P'.
    chosen = 0;
    for (size_t i = 0; i < caption.size(); ++i) {
        const auto c = static_cast<unsigned char>(caption[i]);
        if (!std::isalnum(c) || used.find(static_cast<char>(std::toupper(c))) != std::string::npos) continue;
        chosen = static_cast<char>(std::toupper(c));
        return caption.substr(0, i) + "&" + caption.substr(i);
    }
    return caption;
}

// The caption as drawn: "&" marks the next letter, "&&" stands for "&".
std::string WithoutHotkeyMarks(const std::string& caption)
{
    // Example: "R&&D &Tools" gives "R&D Tools"; a lone "&" at the end is kept.
    std::string text;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        text += caption[i];
    }
    return text;
}

}

// ---- TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(AllocateCommand())
{
}

TMenuItem::~TMenuItem()
{
    if (parent_) parent_->Remove(this);
    // This runs after leaving the parent and before Clear. Because handle_ is then null, each
    // sub-item's Remove, called as it is freed, skips RebuildHandle.
    if (handle_) {
        // Destroying a menu destroys the sub-menus in it, which the sub-items
        // still own: they are taken out first.
        while (GetMenuItemCount(handle_) > 0) RemoveMenu(handle_, 0, MF_BYPOSITION);
        DestroyMenu(handle_);
        handle_ = nullptr;
    }
    Clear();
    ReleaseCommand(command_);
}

void TMenuItem::SetCaption(const std::string& caption)
{
    if (caption == caption_) return;
    caption_ = caption;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut shortCut)
{
    if (shortCut == shortCut_) return;
    shortCut_ = shortCut;
    Changed();
}

void TMenuItem::SetEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Changed();
}

void TMenuItem::SetChecked(bool checked)
{
    if (checked == checked_) return;
    checked_ = checked;
    Changed();
}

void TMenuItem::SetDefault(bool value)
{
    if (value == default_) return;
    default_ = value;
    Changed();
}

TMenuItem* TMenuItem::Items(int index) const
{
    if (index < 0 || index >= Count()) ListIndexError(index);
    return items_[static_cast<size_t>(index)];
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    // Walking up from this item catches an item put into itself or into any of its own
    // descendants.
    if (item->parent_) throw EMenuError("Menu inserted twice");
    for (const TMenuItem* ancestor = this; ancestor; ancestor = ancestor->parent_)
        if (ancestor == item) throw EMenuError("A menu item cannot hold itself");
    if (index < 0 || index > Count()) throw EMenuError("Menu index out of range");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    // This refills only a handle already made; a handle made later gets every sub-item when first
    // asked for.
    RebuildHandle();
    // This item may have gained its sub-menu.
    Changed();
}

void TMenuItem::Remove(TMenuItem* item)
{
    auto at = std::find(items_.begin(), items_.end(), item);
    if (at == items_.end()) return;
    items_.erase(at);
    item->parent_ = nullptr;
    RebuildHandle();
    Changed();
}

// Each freed sub-item takes itself out of items_ through its destructor's Remove, and that is what
// lets the loop end.
void TMenuItem::Clear()
{
    while (!items_.empty()) items_.back()->Free();
}

TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* root = this;
    while (root->parent_) root = root->parent_;
    return root->menu_;
}

HMENU TMenuItem::Handle()
{
    if (!handle_) {
        // Only the root of a menu has menu_, so a TMainMenu's root becomes a menu bar and every
        // other item a popup. Appending the sub-items makes their own handles in turn through
        // AppendTo.
        handle_ = menu_ ? menu_->CreateMenuHandle() : CreatePopupMenu();
        for (TMenuItem* item : items_) item->AppendTo(handle_);
    }
    return handle_;
}

void TMenuItem::Click()
{
    // A copy: the handler may free the item, or the whole menu.
    TNotifyEvent handler = OnClick;
    if (enabled_ && handler) handler(this);
}

void TMenuItem::MeasureItem(TCanvas& canvas, int& width, int& height)
{
    if (OnMeasureItem) {
        OnMeasureItem(this, &canvas, width, height);
        return;
    }
    if (IsLine()) {
        // A line keeps the width it was given.
        height = GetSystemMetrics(SM_CYMENU) / 2;
        return;
    }
    int mark = GetSystemMetrics(SM_CXMENUCHECK);
    SIZE text = canvas.TextExtent(WithoutHotkeyMarks(caption_));
    // Example: with a mark of 15 and a caption 60 and a shortcut 40 wide, the width is 60 + 30 +
    // 40 + 15 = 145.
    width = text.cx + 2 * mark + (shortCut_ ? canvas.TextWidth(ShortCutToText(shortCut_)) + mark : 0);
    height = std::max<int>(text.cy + 4, GetSystemMetrics(SM_CYMENU));
}

void TMenuItem::DrawItem(TCanvas& canvas, const TRect& rect, bool selected)
{
    if (OnDrawItem) {
        OnDrawItem(this, &canvas, rect, selected);
        return;
    }
    canvas.Brush().SetColor(selected ? clHighlight : MenuColor);
    canvas.FillRect(rect);
    if (IsLine()) {
        TRect line = rect;
        // The etched edge is drawn one pixel above the middle of the item.
        line.top = (rect.top + rect.bottom) / 2 - 1;
        DrawEdge(canvas.Handle(), &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    int mark = GetSystemMetrics(SM_CXMENUCHECK);
    // The check mark fills a left column one mark wide and the caption starts right of it. The
    // shortcut ends one mark from the right edge.
    if (checked_) {
        TRect box = Rect(rect.left, rect.top, rect.left + mark, rect.bottom);
        DrawFrameControl(canvas.Handle(), &box, DFC_MENU, DFCS_MENUCHECK);
    }
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().SetColor(!enabled_ ? GrayTextColor : selected ? clHighlightText : MenuTextColor);
    if (default_) canvas.Font().SetStyle(canvas.Font().GetStyle() | fsBold);
    std::string caption = WithoutHotkeyMarks(caption_);
    int y = rect.top + (RectHeight(rect) - canvas.TextHeight(caption)) / 2;
    canvas.TextRect(rect, rect.left + mark, y, caption);
    if (shortCut_) {
        std::string keys = ShortCutToText(shortCut_);
        canvas.TextRect(rect, rect.right - mark - canvas.TextWidth(keys), y, keys);
    }
}

std::string TMenuItem::DisplayText() const
{
    // An item directly in a menu bar has the menu's root as its parent and shows no shortcut;
    // other items show it after a tab.
    bool inMenuBar = parent_ && parent_->menu_ && parent_->menu_->IsMenuBar();
    if (!shortCut_ || inMenuBar) return CaptionWithHotkey();
    return CaptionWithHotkey() + "\t" + ShortCutToText(shortCut_);
}

char TMenuItem::Hotkey() const
{
    return HotkeyOf(CaptionWithHotkey());
}

std::string TMenuItem::CaptionWithHotkey() const
{
    TMenu* menu = GetParentMenu();
    // The caption is returned as it stands when the item has no parent or menu, under maManual,
    // for a line, or when it marks its own hotkey. Otherwise the siblings' marked hotkeys count as
    // used, then each unmarked sibling in order takes its first free letter. Example: "&File",
    // "Find" and "Format" give "F&ind", then "F&ormat". Because the result depends on the earlier
    // siblings, refilling the parent's handle refreshes all of them.
    if (!parent_ || !menu || menu->AutoHotkeys() != maAutomatic || IsLine() || HotkeyOf(caption_)) return caption_;
    // The marked hotkeys of the list are taken, then the items before this
    // one take theirs in turn.
    std::string used;
    for (TMenuItem* sibling : parent_->items_)
        if (char key = HotkeyOf(sibling->caption_)) used += key;
    for (TMenuItem* sibling : parent_->items_) {
        if (sibling->IsLine() || HotkeyOf(sibling->caption_)) continue;
        char chosen = 0;
        std::string marked = WithHotkeyFrom(sibling->caption_, used, chosen);
        if (sibling == this) return marked;
        if (chosen) used += chosen;
    }
    return caption_;
}

void TMenuItem::AppendTo(HMENU menu)
{
    TMenu* owner = GetParentMenu();
    bool ownerDraw = owner && owner->OwnerDraw();
    std::string text = DisplayText();
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
    info.fType = (IsLine() ? MFT_SEPARATOR : MFT_STRING) | (ownerDraw ? MFT_OWNERDRAW : 0);
    // Owner-drawn items and lines show no text of the system's.
    if (!ownerDraw && !IsLine()) {
        info.fMask |= MIIM_STRING;
        info.dwTypeData = text.data();
    }
    info.fState = (enabled_ ? MFS_ENABLED : MFS_GRAYED) | (checked_ ? MFS_CHECKED : 0) | (default_ ? MFS_DEFAULT : 0);
    info.wID = command_;
    info.hSubMenu = items_.empty() ? nullptr : Handle();
    // OwnItem finds the item in owner-draw messages by this address. An item with sub-items gets
    // its sub-menu handle, made on demand.
    info.dwItemData = reinterpret_cast<ULONG_PTR>(this);
    InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
}

void TMenuItem::RebuildHandle()
{
    // RemoveMenu leaves the sub-menus alive, so the items keep their handles and are appended
    // again in list order.
    if (!handle_) return;
    while (GetMenuItemCount(handle_) > 0) RemoveMenu(handle_, 0, MF_BYPOSITION);
    for (TMenuItem* item : items_) item->AppendTo(handle_);
}

void TMenuItem::RebuildTree()
{
    // Every handle in the tree is refilled, so a change that concerns the whole menu reaches every
    // list.
    for (TMenuItem* item : items_) item->RebuildTree();
    RebuildHandle();
}

void TMenuItem::Changed()
{
    // The parent's handle shows this item, so the parent refills it; the menu is told so that a
    // menu bar can be redrawn.
    if (parent_) parent_->RebuildHandle();
    if (TMenu* menu = GetParentMenu()) menu->MenuChanged();
}

TMenuItem* TMenuItem::Find(const std::function<bool(const TMenuItem&)>& match)
{
    // The search goes depth first in list order and never matches the item it starts from.
    for (TMenuItem* item : items_) {
        if (match(*item)) return item;
        if (TMenuItem* found = item->Find(match)) return found;
    }
    return nullptr;
}

// ---- TMenu

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr))
{
    // The root has no owner; menu_ on the root is how any item finds its menu.
    items_->menu_ = this;
}

TMenu::~TMenu()
{
    // The items go on their own, without telling a menu that is going too.
    items_->menu_ = nullptr;
}

void TMenu::SetImages(TCustomImageList* images)
{
    if (images == images_) return;
    if (images_) images_->RemoveFreeNotification(this);
    images_ = images;
    if (images_) images_->FreeNotification(this);
    MenuChanged();
}

void TMenu::SetAutoHotkeys(TMenuAutoFlag flag)
{
    if (flag == autoHotkeys_) return;
    autoHotkeys_ = flag;
    // Automatic hotkeys change captions in every list, so every handle is refilled.
    items_->RebuildTree();
    MenuChanged();
}

void TMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == images_) images_ = nullptr;
}

void TMenu::SetOwnerDraw(bool ownerDraw)
{
    if (ownerDraw == ownerDraw_) return;
    ownerDraw_ = ownerDraw;
    // Owner drawing changes the type of every item, so the whole tree is refilled.
    items_->RebuildTree();
    MenuChanged();
}

bool TMenu::DispatchCommand(UINT command)
{
    // Commands are unique in the program, so a command that belongs to another menu finds no item
    // here and the method returns false.
    TMenuItem* item = items_->Find([&](const TMenuItem& candidate) { return candidate.command_ == command; });
    if (!item) return false;
    item->Click();
    return true;
}

bool TMenu::IsShortCut(TShortCut shortCut)
{
    if (shortCut == scNone) return false;
    TMenuItem* item = items_->Find([&](const TMenuItem& candidate) {
        if (candidate.shortCut_ != shortCut) return false;
        // The candidate and each item above it, up to the root, must be enabled. The first match
        // in depth-first order is clicked.
        for (const TMenuItem* up = &candidate; up; up = up->parent_)
            if (!up->enabled_) return false;
        return true;
    });
    if (!item) return false;
    item->Click();
    return true;
}

bool TMenu::HandleMenuMessage(TMessage& message)
{
    switch (message.Msg) {
    case WM_COMMAND:
        // Menus send notification code 0 and no control's window.
        if (HIWORD(message.WParam) != 0 || message.LParam != 0) return false;
        return DispatchCommand(LOWORD(message.WParam));
    case WM_MEASUREITEM: {
        auto& measure = *reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
        // OwnItem finds only this menu's items, so owner-draw messages meant for anything else
        // return false.
        TMenuItem* item = measure.CtlType == ODT_MENU ? OwnItem(measure.itemData) : nullptr;
        if (!item) return false;
        TMenuItemCanvas canvas;
        int width = static_cast<int>(measure.itemWidth);
        int height = static_cast<int>(measure.itemHeight);
        item->MeasureItem(canvas, width, height);
        measure.itemWidth = static_cast<UINT>(std::max(width, 0));
        measure.itemHeight = static_cast<UINT>(std::max(height, 0));
        message.Result = TRUE;
        return true;
    }
    case WM_DRAWITEM: {
        const auto& draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
        TMenuItem* item = draw.CtlType == ODT_MENU ? OwnItem(draw.itemData) : nullptr;
        if (!item) return false;
        message.Result = TRUE;
        TMenuItemCanvas canvas(draw.hDC);
        item->DrawItem(canvas, draw.rcItem, (draw.itemState & ODS_SELECTED) != 0);
        return true;
    }
    case WM_MENUCHAR:
        return AnswerMenuChar(message);
    }
    return false;
}

bool TMenu::AnswerMenuChar(TMessage& message)
{
    // The system finds no hotkey in items it does not draw: they are found
    // here, as the items show them.
    const auto open = reinterpret_cast<HMENU>(message.LParam);
    // The open menu may be the root's handle or the handle of any item below it.
    TMenuItem* parent = items_->handle_ == open ? items_.get() : items_->Find([&](const TMenuItem& candidate) {
        return candidate.handle_ == open;
    });
    // The key is the character's low byte in upper case; a key of 0 gets no answer.
    const auto key = static_cast<char>(std::toupper(LOWORD(message.WParam) & 0xFF));
    if (!parent || !key) return false;
    // One item with the key is chosen; of several, the next after the
    // highlighted one is selected.
    int highlighted = -1;
    for (int i = 0; i < parent->Count(); ++i)
        if (GetMenuState(open, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) highlighted = i;
    std::vector<int> matches;
    // Positions in items_ match positions in the open menu, because every refill appends items in
    // list order. Hotkey also counts the letters that automatic hotkeys give.
    for (int i = 0; i < parent->Count(); ++i)
        if (const TMenuItem& item = *parent->Items(i); item.Enabled() && !item.IsLine() && item.Hotkey() == key)
            matches.push_back(i);
    if (matches.empty()) return false;
    if (matches.size() == 1) {
        message.Result = MAKELRESULT(matches[0], MNC_EXECUTE);
        return true;
    }
    // Example: matches 1, 4 and 6 with 4 highlighted select 6; with 6 highlighted, the search
    // wraps back to 1.
    auto next = std::find_if(matches.begin(), matches.end(), [&](int i) { return i > highlighted; });
    message.Result = MAKELRESULT(next != matches.end() ? *next : matches[0], MNC_SELECT);
    return true;
}

TMenuItem* TMenu::OwnItem(ULONG_PTR itemData)
{
    return items_->Find(
        [&](const TMenuItem& candidate) { return reinterpret_cast<ULONG_PTR>(&candidate) == itemData; });
}

// ---- TMainMenu

TMainMenu::~TMainMenu()
{
    if (window_ && IsWindow(window_)) ::SetMenu(window_, nullptr);
}

void TMainMenu::SetWindowHandle(HWND window)
{
    if (window == window_) return;
    if (window_ && IsWindow(window_)) ::SetMenu(window_, nullptr);
    window_ = window;
    ShowInWindow();
}

void TMainMenu::PopulateOle2Menu(HMENU shared, const std::vector<int>& groups, OLEMENUGROUPWIDTHS& widths)
{
    constexpr int GroupCount = static_cast<int>(std::extent_v<decltype(OLEMENUGROUPWIDTHS::width)>);
    // Every group is checked before any item is appended, so a group out of range leaves Shared
    // untouched.
    for (int group : groups)
        if (group < 0 || group >= GroupCount) throw EMenuError("Menu group out of range");
    for (int group : groups) {
        LONG count = 0;
        for (TMenuItem* item : Items()->items_) {
            if (item->GroupIndex != group) continue;
            item->AppendTo(shared);
            ++count;
        }
        // Widths of groups not listed keep what they held; a group listed twice has its items
        // appended twice.
        widths.width[group] = count;
    }
}

void TMainMenu::SetOle2MenuHandle(HMENU menu)
{
    ole2Menu_ = menu;
    ShowInWindow();
}

void TMainMenu::MenuChanged()
{
    if (window_) DrawMenuBar(window_);
}

void TMainMenu::ShowInWindow()
{
    if (window_) ::SetMenu(window_, ole2Menu_ ? ole2Menu_ : Handle());
}

// ---- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner), window_([this](TMessage& message) { WndProc(message); })
{
}

void TPopupMenu::Popup(int x, int y)
{
    // OnPopup runs before Handle is asked for, so the items it changes show. The alignment table
    // follows the order of the enum. TPM_RETURNCMD makes the system return the chosen command, or
    // 0 when the menu is dismissed, instead of posting WM_COMMAND.
    if (OnPopup) OnPopup(this);
    static constexpr UINT Alignments[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
    auto command = static_cast<UINT>(TrackPopupMenu(Handle(), Alignments[Alignment] | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                    x, y, 0, window_.Handle(), nullptr));
    // The chosen item's handler may free the menu: nothing of it is touched
    // afterwards.
    if (command) DispatchCommand(command);
}

void TPopupMenu::SetPopupComponent(TComponent* component)
{
    if (component == popupComponent_) return;
    if (popupComponent_) popupComponent_->RemoveFreeNotification(this);
    popupComponent_ = component;
    if (component) component->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TMenu::Notification(component, operation);
    if (operation == opRemove && component == popupComponent_) popupComponent_ = nullptr;
}

void TPopupMenu::WndProc(TMessage& message)
{
    // Owner-draw and menu-char messages sent while the menu is being tracked arrive here.
    if (!HandleMenuMessage(message)) window_.DefaultHandler(message);
}
