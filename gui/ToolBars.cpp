/*
 * Wraps the common-controls toolbar window, with each TToolButton as a windowless control listed
 * in the bar's buttons_. Every change to a button or to the bar's layout settings calls
 * UpdateButtons, which empties the window and adds back one entry per button, then PlaceButtons
 * moves each control onto the rectangle the window reports. Each entry's command id is the
 * button's position, and shown_ keeps the list as last given to the window, so command ids in
 * clicks, custom draw and hot-item queries map back to buttons. While the window exists it holds
 * the check states, and they are read back into down_ before each rebuild and before the window is
 * destroyed. Menu mode and TrackMenu let buttons with menu items act like a menu bar: an
 * application message listener handles keys, and a thread message-filter hook runs while a popup
 * is open, reaching the bar through trackingBar.
 */
#include "ToolBars.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "Canvas.h"
#include "Forms.h"
#include "ImageList.h"
#include "Menus.h"

namespace {

// The bar whose menu is open: the filter of the menu loop's keys asks it.
TToolBar* trackingBar = nullptr;

}

// ---- TToolButton ----

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner)
{
    // Matches the bar's default button size of 23 by 22.
    SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton()
{
    // Drops the item's free notification and takes the button out of its bar, so neither keeps a
    // pointer to it.
    SetMenuItem(nullptr);
    SetParent(nullptr);
}

void TToolButton::SetParent(TWinControl* parent)
{
    // Returning on the same parent keeps the button from being inserted into buttons_ twice.
    if (parent == Parent()) return;
    // Leaving a bar erases the button from buttons_, nulls its entry in shown_ and rebuilds the
    // window.
    if (toolBar_) toolBar_->RemoveButton(this);
    toolBar_ = nullptr;
    TGraphicControl::SetParent(parent);
    // Only a TToolBar parent makes it a bar button; InsertButton appends it and rebuilds.
    if (auto* bar = dynamic_cast<TToolBar*>(parent)) {
        toolBar_ = bar;
        bar->InsertButton(this);
    }
}

int TToolButton::Index() const
{
    if (!toolBar_) return -1;
    const auto& buttons = toolBar_->buttons_;
    // The position in buttons_ is also the command id the window gives the button after a rebuild.
    return static_cast<int>(std::find(buttons.begin(), buttons.end(), this) - buttons.begin());
}

void TToolButton::SetImageIndex(int index)
{
    if (imageIndex_ == index) return;
    imageIndex_ = index;
    // Changed rebuilds the whole bar window, so each setter returns early when the value is
    // unchanged.
    Changed();
}

void TToolButton::SetStyle(TToolButtonStyle style)
{
    if (style_ == style) return;
    style_ = style;
    Changed();
}

void TToolButton::SetGrouped(bool grouped)
{
    if (grouped_ == grouped) return;
    grouped_ = grouped;
    Changed();
}

void TToolButton::SetAutoSize(bool autoSize)
{
    if (autoSize_ == autoSize) return;
    autoSize_ = autoSize;
    Changed();
}

bool TToolButton::Down()
{
    // A check button goes down and up by the user's clicks on the bar.
    if (int index = toolBar_ ? toolBar_->WindowIndex(this) : -1; index >= 0)
        down_ = SendMessageA(toolBar_->Handle(), TB_ISBUTTONCHECKED, static_cast<WPARAM>(index), 0) > 0;
    // Outside a shown bar the cached down_ is returned. Inside one, the window's check state
    // overwrites down_; the window index is also the command id set in UpdateButtons.
    return down_;
}

void TToolButton::SetDown(bool down)
{
    // Stored first so the state holds while there is no window; UpdateButtons applies it as
    // TBSTATE_CHECKED.
    down_ = down;
    if (int index = toolBar_ ? toolBar_->WindowIndex(this) : -1; index >= 0)
        SendMessageA(toolBar_->Handle(), TB_CHECKBUTTON, static_cast<WPARAM>(index), MAKELONG(down, 0));
}

void TToolButton::SetMenuItem(TMenuItem* item)
{
    if (menuItem_ == item) return;
    if (menuItem_) menuItem_->RemoveFreeNotification(this);
    menuItem_ = item;
    if (!menuItem_) return;
    // Lets Notification clear menuItem_ when the item is destroyed.
    menuItem_->FreeNotification(this);
    // Caption and enabled state are copied from the item at assignment.
    SetCaption(menuItem_->Caption());
    SetEnabled(menuItem_->Enabled());
}

void TToolButton::Click()
{
    // OnClick runs first; then an item without sub-items is clicked, and one with sub-items opens
    // its popup under the button.
    TGraphicControl::Click();
    if (!menuItem_) return;
    if (menuItem_->Count() == 0)
        menuItem_->Click();
    else if (toolBar_)
        toolBar_->TrackMenu(this, false);
}

void TToolButton::WndProc(TMessage& message)
{
    TGraphicControl::WndProc(message);
    switch (message.Msg) {
    // Caption, enabled and visible changes rebuild the bar so the window's text and state flags
    // match.
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
        Changed();
        break;
    }
}

void TToolButton::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    // The item is going, so the pointer is only cleared, without RemoveFreeNotification.
    if (operation == opRemove && component == menuItem_) menuItem_ = nullptr;
}

void TToolButton::Changed()
{
    // Does nothing for a button outside a bar.
    if (toolBar_) toolBar_->UpdateButtons();
}

// ---- TToolBar ----

TToolBar::TToolBar(TComponent* owner)
    : TCommonControl(owner, TOOLBARCLASSNAMEA), imageChangeLink_(std::make_unique<TChangeLink>())
{
    // A change in the image list rebuilds the window's buttons.
    imageChangeLink_->OnChange = [this](TObject*) { UpdateButtons(); };
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

TToolBar::~TToolBar()
{
    // Clears the global so the message filter never reaches a destroyed bar.
    if (trackingBar == this) trackingBar = nullptr;
    SetImages(nullptr);
    // Buttons outlive the bar; with toolBar_ null, their later SetParent and Changed calls do not
    // touch it.
    for (TToolButton* button : buttons_) button->toolBar_ = nullptr;
}

void TToolBar::InsertButton(TToolButton* button)
{
    buttons_.push_back(button);
    UpdateButtons();
}

void TToolBar::RemoveButton(TToolButton* button)
{
    // Only SetParent calls this, for a button whose toolBar_ is this bar, so the button is in
    // buttons_.
    buttons_.erase(std::find(buttons_.begin(), buttons_.end(), button));
    // Nulled rather than erased, so positions in shown_ still match the command ids the window
    // holds until the rebuild; ButtonOfCommand then yields null for it.
    std::replace(shown_.begin(), shown_.end(), button, static_cast<TToolButton*>(nullptr));
    UpdateButtons();
}

int TToolBar::WindowIndex(const TToolButton* button) const
{
    auto it = std::find(shown_.begin(), shown_.end(), button);
    // A window index exists only with a window and a button in shown_; DestroyWnd empties shown_.
    return it == shown_.end() || !HandleAllocated() ? -1 : static_cast<int>(it - shown_.begin());
}

void TToolBar::SetShowCaptions(bool show)
{
    if (showCaptions_ == show) return;
    showCaptions_ = show;
    UpdateButtons();
}

void TToolBar::SetAutoSize(bool autoSize)
{
    if (autoSize_ == autoSize) return;
    autoSize_ = autoSize;
    // The window's buttons are unchanged, so only the controls and the height are redone.
    PlaceButtons();
}

void TToolBar::SetButtonSize(int width, int height)
{
    buttonWidth_ = width;
    buttonHeight_ = height;
    // No equality check here: every call rebuilds.
    UpdateButtons();
}

void TToolBar::SetImages(TCustomImageList* images)
{
    if (images_ == images) return;
    if (images_) {
        // Unregistering stops the old list from calling UpdateButtons on this bar.
        images_->UnRegisterChanges(imageChangeLink_.get());
        images_->RemoveFreeNotification(this);
    }
    images_ = images;
    if (images_) {
        // FreeNotification makes Notification clear images_ when the list is destroyed.
        images_->RegisterChanges(imageChangeLink_.get());
        images_->FreeNotification(this);
    }
    UpdateButtons();
}

void TToolBar::Notification(TComponent* component, TOperation operation)
{
    TCommonControl::Notification(component, operation);
    if (operation == opRemove && component == images_) {
        images_ = nullptr;
        UpdateButtons();
    }
}

void TToolBar::SetStyleFlag(bool& flag, bool value)
{
    if (flag == value) return;
    flag = value;
    // These flags are window styles read in CreateParams, so a live window is recreated; without
    // one they take effect at creation.
    if (HandleAllocated()) RecreateWnd();
}

void TToolBar::CreateParams(TCreateParams& params)
{
    TCommonControl::CreateParams(params);
    // The layer places the bar, not the bar itself.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | WS_CLIPCHILDREN;
    if (flat_) params.Style |= TBSTYLE_FLAT;
    if (list_) params.Style |= TBSTYLE_LIST;
    if (wrapable_) params.Style |= TBSTYLE_WRAPABLE;
    if (transparent_) params.Style |= TBSTYLE_TRANSPARENT;
}

void TToolBar::CreateWnd()
{
    TCommonControl::CreateWnd();
    // The structure size is sent before any button is added, then the new window is filled from
    // buttons_.
    SendMessageA(Handle(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    UpdateButtons();
}

void TToolBar::DestroyWnd()
{
    // The check states the user gave go with the window: keep them.
    for (TToolButton* button : shown_)
        if (button) button->Down();
    TCommonControl::DestroyWnd();
    // With shown_ empty, WindowIndex gives -1 and Down and SetDown use down_ until the next
    // window.
    shown_.clear();
}

void TToolBar::UpdateButtons()
{
    // Skipped while PlaceButtons runs, so bounds and height changes it makes cannot rebuild the
    // window under it.
    if (!HandleAllocated() || updating_) return;
    // A check state set by the user's clicks survives the rebuild.
    for (TToolButton* button : shown_)
        if (button) button->Down();
    // Deleting entry 0 until the count is zero empties the window.
    HWND bar = Handle();
    while (SendMessageA(bar, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageA(bar, TB_DELETEBUTTON, 0, 0);

    // The image size can only change while the bar holds no buttons.
    SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
    // A bar without images sets a zero image size.
    SIZE image = images_ ? SIZE{images_->Width(), images_->Height()} : SIZE{0, 0};
    SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELONG(image.cx, image.cy));

    std::vector<std::string> captions;
    // The reserve keeps the vector from reallocating, which would move short strings whose text is
    // held inside the string object and leave the c_str pointers stale.
    captions.reserve(buttons_.size());
    std::vector<TBBUTTON> items;
    for (TToolButton* button : buttons_) {
        TBBUTTON item{};
        // Command n is buttons_[n], and shown_[n] after the copy below.
        item.idCommand = static_cast<int>(items.size());
        // A negative image index gives I_IMAGENONE, a button without an image.
        item.iBitmap = button->imageIndex_ >= 0 ? button->imageIndex_ : I_IMAGENONE;
        item.iString = -1;
        captions.push_back(button->Caption());
        // iString stays -1, no text, unless captions are shown and the caption is non-empty.
        if (showCaptions_ && !captions.back().empty()) item.iString = reinterpret_cast<INT_PTR>(captions.back().c_str());
        switch (button->style_) {
        case tbsButton: item.fsStyle = BTNS_BUTTON; break;
        case tbsCheck: item.fsStyle = BTNS_CHECK; break;
        case tbsDropDown: item.fsStyle = BTNS_DROPDOWN; break;
        case tbsSeparator:
        case tbsDivider:
            item.fsStyle = BTNS_SEP;
            // For a separator iBitmap is read as its width, so the image index must not be passed
            // on.
            item.iBitmap = 0;
            break;
        }
        if (button->grouped_) item.fsStyle |= BTNS_GROUP;
        if (button->autoSize_) item.fsStyle |= BTNS_AUTOSIZE;
        if (button->Enabled()) item.fsState |= TBSTATE_ENABLED;
        if (!button->Visible()) item.fsState |= TBSTATE_HIDDEN;
        // Down at the top of this method refreshed down_ from the old window, so a user's check
        // survives the rebuild.
        if (button->down_) item.fsState |= TBSTATE_CHECKED;
        items.push_back(item);
    }
    // With captions, ButtonWidth and ButtonHeight are not sent.
    if (!showCaptions_) SendMessageA(bar, TB_SETBUTTONSIZE, 0, MAKELONG(buttonWidth_, buttonHeight_));
    SendMessageA(bar, TB_ADDBUTTONSA, items.size(), reinterpret_cast<LPARAM>(items.data()));
    // shown_ now matches the window's command ids.
    shown_ = buttons_;
    PlaceButtons();
    Invalidate();
}

void TToolBar::PlaceButtons()
{
    if (!HandleAllocated() || updating_) return;
    // The guard also stops re-entry from SetBoundsRect or from a WM_SIZE caused by
    // SetClientHeight.
    updating_ = true;
    int bottom = 0;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        RECT rect{};
        // Item i of the window is buttons_[i] because UpdateButtons set both in the same order; a
        // failed query leaves that control where it is.
        if (!SendMessageA(Handle(), TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect))) continue;
        buttons_[i]->SetBoundsRect(rect);
        // Hidden buttons do not count towards the height.
        if (buttons_[i]->Visible()) bottom = std::max<int>(bottom, rect.bottom);
    }
    // With no visible button, bottom stays 0 and the height is left alone.
    if (autoSize_ && bottom > 0) SetClientHeight(bottom);
    updating_ = false;
}

TToolButton* TToolBar::ButtonOfCommand(UINT_PTR command) const
{
    // An id out of range, or a removed button's null entry, gives null.
    return command < shown_.size() ? shown_[command] : nullptr;
}

// ---- Menu mode

TToolButton* TToolBar::MenuNeighbour(TToolButton* button, int step) const
{
    const int count = ButtonCount();
    auto at = std::find(buttons_.begin(), buttons_.end(), button);
    // Without a start button the search begins just before index 0 going forward, or just after
    // the last going back.
    const int from = at != buttons_.end() ? static_cast<int>(at - buttons_.begin()) : step > 0 ? -1 : count;
    for (int i = 1; i <= count; ++i) {
        // The double modulo keeps the index non-negative: count 4, from 0, step -1, i 1 gives (-1
        // % 4 + 4) % 4 = 3. With count 0 the loop never runs, so there is no modulo by zero.
        TToolButton* candidate = buttons_[static_cast<size_t>(((from + step * i) % count + count) % count)];
        if (candidate->MenuItem() && candidate->Enabled() && candidate->Visible()) return candidate;
    }
    return nullptr;
}

void TToolBar::MarkButton(TToolButton* button)
{
    // A null button gives index -1, which clears the hot item.
    if (HandleAllocated()) SendMessageA(Handle(), TB_SETHOTITEM, static_cast<WPARAM>(WindowIndex(button)), 0);
}

TToolButton* TToolBar::MarkedButton() const
{
    if (!HandleAllocated()) return nullptr;
    const LRESULT hot = SendMessageA(const_cast<TToolBar*>(this)->Handle(), TB_GETHOTITEM, 0, 0);
    // -1 means no hot item.
    return hot >= 0 ? ButtonOfCommand(static_cast<UINT_PTR>(hot)) : nullptr;
}

void TToolBar::EnterMenuMode()
{
    TToolButton* first = MenuNeighbour(nullptr, 1);
    // Without an eligible button or a window the mode is not entered.
    if (!first || !HandleAllocated()) return;
    if (!menuMode_) {
        // The listener is made once; entering again only marks the first button again.
        menuMode_ = std::make_unique<TApplicationEvents>(nullptr);
        menuMode_->OnMessage = [this](MSG& msg, bool& handled) { handled = MenuModeMessage(msg); };
    }
    MarkButton(first);
}

void TToolBar::LeaveMenuMode()
{
    if (!menuMode_) return;
    // The program's message loop copes with its listener going while it speaks.
    menuMode_.reset();
    MarkButton(nullptr);
}

bool TToolBar::MenuModeMessage(MSG& msg)
{
    HWND root = GetAncestor(Handle(), GA_ROOT);
    // Only messages for windows under the bar's top-level window are looked at; others pass
    // through untouched.
    if (!msg.hwnd || GetAncestor(msg.hwnd, GA_ROOT) != root) return false;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return MenuModeKey(static_cast<WORD>(msg.wParam), false);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return MenuModeKey(static_cast<WORD>(msg.wParam), true);
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        // Characters are swallowed so the focused control does not type the letters meant as
        // hotkeys.
        return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        // A click on the bar keeps the mode, a click elsewhere ends it, and the click is passed on
        // either way.
        if (msg.hwnd != Handle()) LeaveMenuMode();
        return false;
    case WM_KILLFOCUS:
        LeaveMenuMode();
        return false;
    }
    return false;
}

bool TToolBar::MenuModeKey(WORD key, bool up)
{
    // Alt ends the mode when it comes up, so that the window never sees it
    // and starts the mode again.
    if (key == VK_MENU || key == VK_F10) {
        if (up) LeaveMenuMode();
        return true;
    }
    // Every other key-up is swallowed too.
    if (up) return true;
    TToolButton* marked = MarkedButton();
    // With nothing marked, the first eligible button is used.
    if (!marked) marked = MenuNeighbour(nullptr, 1);
    switch (key) {
    case VK_ESCAPE:
        LeaveMenuMode();
        return true;
    case VK_LEFT:
    case VK_RIGHT:
        MarkButton(MenuNeighbour(marked, key == VK_LEFT ? -1 : 1));
        return true;
    case VK_DOWN:
    case VK_UP:
    case VK_RETURN:
        if (!marked) return true;
        if (marked->MenuItem()->Count() > 0) {
            TrackMenu(marked, true);
        } else if (key == VK_RETURN) {
            LeaveMenuMode();
            marked->Click();
        }
        return true;
    }
    // Only printable ASCII characters are tried as hotkeys; every other key is swallowed all the
    // same.
    if (const UINT letter = MapVirtualKeyA(key, MAPVK_VK_TO_CHAR); letter >= ' ' && letter < 0x80)
        DropDownByHotkey(static_cast<char>(letter));
    return true;
}

bool TToolBar::DropDownByHotkey(char key)
{
    // Upper-cased before the comparison; a zero character matches nothing.
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    for (TToolButton* button : buttons_) {
        TMenuItem* item = button->MenuItem();
        if (!item || !button->Enabled() || !button->Visible() || !wanted || item->Hotkey() != wanted) continue;
        if (item->Count() > 0) {
            TrackMenu(button, true);
        } else {
            // The mode ends before the click, so the click's action runs with normal key handling.
            LeaveMenuMode();
            button->Click();
        }
        return true;
    }
    return false;
}

void TToolBar::TrackMenu(TToolButton* button, bool fromKeyboard)
{
    // Each pass opens one popup; a move to a neighbour starts another pass, and a neighbour
    // without sub-items ends the loop.
    while (button && button->MenuItem() && button->MenuItem()->Count() > 0 && HandleAllocated()) {
        TMenuItem* item = button->MenuItem();
        TMenu* menu = item->GetParentMenu();
        if (!menu) return;
        MarkButton(button);
        const WPARAM index = static_cast<WPARAM>(WindowIndex(button));
        SendMessageA(Handle(), TB_PRESSBUTTON, index, TRUE);
        // Both start at the top level, so MenuFilter counts as being at the top until
        // WM_MENUSELECT reports a deeper popup.
        trackedMenu_ = selectedMenu_ = item->Handle();
        selectedFlags_ = 0;
        switchBy_ = 0;
        escapedTop_ = false;
        // Opened from the keyboard, the menu starts on its first item.
        if (fromKeyboard) PostMessageA(Handle(), WM_KEYDOWN, VK_DOWN, 0);
        // A thread WH_MSGFILTER hook sees the key messages of the popup's modal loop.
        HHOOK filter = SetWindowsHookExA(WH_MSGFILTER, &TToolBar::MenuFilter, nullptr, GetCurrentThreadId());
        trackingBar = this;
        RECT bounds = button->BoundsRect();
        POINT at = ClientToScreen(POINT{bounds.left, bounds.bottom});
        // TPM_RETURNCMD returns the chosen id rather than posting WM_COMMAND; 0 means the menu
        // closed with nothing chosen.
        const UINT command = TrackPopupMenu(trackedMenu_, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0,
                                            Handle(), nullptr);
        // The hook, the global and the pressed look are undone before any command runs.
        if (filter) UnhookWindowsHookEx(filter);
        trackingBar = nullptr;
        SendMessageA(Handle(), TB_PRESSBUTTON, index, FALSE);
        trackedMenu_ = nullptr;
        if (command) {
            LeaveMenuMode();
            // The command may close the bar's form: nothing of the bar after it.
            menu->DispatchCommand(command);
            return;
        }
        // No switch: Escape at the top level returns to the marked button in menu mode; any other
        // close ends the mode.
        if (!switchBy_) {
            if (escapedTop_ && InMenuMode())
                MarkButton(button);
            else
                LeaveMenuMode();
            return;
        }
        button = MenuNeighbour(button, switchBy_);
        // The neighbour's popup opens on its first item.
        fromKeyboard = true;
    }
}

LRESULT CALLBACK TToolBar::MenuFilter(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    TToolBar* bar = trackingBar;
    // Only key-downs inside a menu loop, while a bar is tracking, are looked at.
    if (code == MSGF_MENU && bar && msg->message == WM_KEYDOWN) {
        const bool atTop = bar->selectedMenu_ == bar->trackedMenu_;
        // Left at the top level, or Right over an item that opens no further popup, moves to a
        // neighbour: EndMenu makes TrackPopupMenu return 0, and TRUE swallows the key.
        if ((msg->wParam == VK_LEFT && atTop) || (msg->wParam == VK_RIGHT && !(bar->selectedFlags_ & MF_POPUP))) {
            bar->switchBy_ = msg->wParam == VK_LEFT ? -1 : 1;
            EndMenu();
            return TRUE;
        }
        // Escape is not swallowed, so the menu closes as usual; the flag tells TrackMenu to keep
        // menu mode.
        if (msg->wParam == VK_ESCAPE && atTop) bar->escapedTop_ = true;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT TToolBar::CustomDraw(NMTBCUSTOMDRAW& draw)
{
    NMCUSTOMDRAW& paint = draw.nmcd;
    bool defaultDraw = true;
    // The scope points the canvas at the notification's DC for this call.
    TCanvasDCScope scope(*Canvas(), paint.hdc);
    Canvas()->Font().Assign(Font());
    if (paint.dwDrawStage == CDDS_PREPAINT) {
        if (OnCustomDraw) OnCustomDraw(this, paint.rc, defaultDraw);
        if (!defaultDraw) return CDRF_SKIPDEFAULT;
        // Per-button notifications are asked for only when a button handler is set.
        return OnCustomDrawButton ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    }
    if (paint.dwDrawStage != CDDS_ITEMPREPAINT || !OnCustomDrawButton) return CDRF_DODEFAULT;
    // dwItemSpec is the command id, so shown_ gives the button.
    TToolButton* button = ButtonOfCommand(paint.dwItemSpec);
    if (!button) return CDRF_DODEFAULT;
    static constexpr std::pair<UINT, TCustomDrawState> states[] = {
        {CDIS_SELECTED, cdsSelected}, {CDIS_GRAYED, cdsGrayed},   {CDIS_DISABLED, cdsDisabled},
        {CDIS_CHECKED, cdsChecked},   {CDIS_FOCUS, cdsFocused},   {CDIS_DEFAULT, cdsDefault},
        {CDIS_HOT, cdsHot},           {CDIS_MARKED, cdsMarked},   {CDIS_INDETERMINATE, cdsIndeterminate},
    };
    TCustomDrawState state = 0;
    for (const auto& [system, own] : states)
        if (paint.uItemState & system) state |= own;
    OnCustomDrawButton(this, button, state, defaultDraw);
    return defaultDraw ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT;
}

void TToolBar::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CN_COMMAND:
        // The window reports clicks by command id, which selects the button.
        if (TToolButton* button = ButtonOfCommand(LOWORD(message.WParam))) button->Click();
        return;
    case CN_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(message.LParam);
        if (header->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
            message.Result = CustomDraw(*reinterpret_cast<NMTBCUSTOMDRAW*>(message.LParam));
            return;
        }
        break;
    }
    case WM_PAINT:
        // The buttons are the bar's own drawing: nothing windowless to add.
        if (!message.WParam) {
            // A WM_PAINT carrying a DC in WParam takes the normal path below instead.
            DefaultHandler(message);
            return;
        }
        break;
    case WM_SIZE:
        TCommonControl::WndProc(message);
        // A new size can change how the buttons wrap, so the controls are placed again.
        PlaceButtons();
        return;
    case CM_DIALOGCHAR:
        // The hotkey of a button's item opens it, as in a menu bar.
        if (DropDownByHotkey(static_cast<char>(message.WParam))) {
            // Result 1 marks the character as handled.
            message.Result = 1;
            return;
        }
        break;
    case WM_MENUSELECT:
        // Where the user is in the open menu: the level and whether the
        // item opens a further one.
        selectedMenu_ = reinterpret_cast<HMENU>(message.LParam);
        // The high word holds the item's flags, among them MF_POPUP, which MenuFilter reads.
        selectedFlags_ = HIWORD(message.WParam);
        // Breaks rather than returns, so the message still reaches the default handling.
        break;
    }
    // The bar tracks the mouse over its buttons itself; the buttons only
    // hear it come and go, for their hints and whoever watches them.
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST) {
        if (message.Msg == WM_MOUSEMOVE) {
            // The windowless button under the pointer, or the bar itself, gets the enter and leave
            // tracking.
            TControl* button = ControlAtPos(MessagePoint(message.LParam), false);
            TrackMouse(button ? button : this);
        }
        // Mouse messages go to TControl's handler, not TCommonControl's.
        TControl::WndProc(message);
        return;
    }
    TCommonControl::WndProc(message);
}
