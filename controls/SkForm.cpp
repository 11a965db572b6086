/*
 * Replaces a form's system caption and frame with a themed panel that fills the form and hosts a
 * title bar and an optional menu bar built from a TskMainMenu. The form's window procedure is
 * subclassed to size the non-client area, paint the frame and follow activation, sizing and
 * caption changes, while an application message hook handles Alt+Space, Alt hotkeys and menu
 * shortcuts. Colours and border sizes come from either a built-in style or a file theme.
 * ApplyStyle pushes them to the title bar, menu, menu bar and children, then recomputes the frame,
 * window region and layout. The destructor gives the form back its procedure and caption unless
 * the form is itself being destroyed.
 */
#include "SkForm.h"

#include <algorithm>

#include "GdiHandle.h"
#include "ShortCuts.h"
#include "SkPublic.h"
#include "cDIB.h"

namespace {

// The form that owns the frame, refused when it has a frame already.
TForm* OnlyFrameOf(TComponent* owner)
{
    auto* form = dynamic_cast<TForm*>(owner);
    if (!form) throw EInvalidOperation("A themed form frame belongs to a form");
    // This runs before the panel's base constructor, so the new frame is not yet among the owner's
    // components and only an earlier TskForm is found.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (dynamic_cast<TskForm*>(form->Components(i)))
            throw Exception("Sorry, You can create only one TskForm component in one form!");
    return form;
}

}

// ---- Menu bar

TskMenuBar::TskMenuBar(TskForm* frame, TskMainMenu* menu) : TToolBar(frame), frame_(frame), menu_(menu)
{
    SetFlat(true);
    SetShowCaptions(true);
    SetList(true);
    SetWrapable(true);
    // Its height is the frame's MenuBarHeight: a bar that sizes itself
    // while it is being moved goes back to where it was.
    SetColor(frame->MenuBarColor);
    // The bar paints its own background and every button through these two handlers.
    OnCustomDraw = [this](TToolBar*, const TRect& rect, bool& defaultDraw) { DrawBackground(rect, defaultDraw); };
    OnCustomDrawButton = [this](TToolBar*, TToolButton* button, TCustomDrawState state, bool& defaultDraw) {
        DrawButton(button, state, defaultDraw);
    };
    FollowMenuFont();
}

void TskMenuBar::RebuildButtons()
{
    while (ButtonCount() > 0) Buttons(ButtonCount() - 1)->Free();
    // After every old button has been freed from the last one down, one grouped, auto-sized button
    // is made per top-level item in menu order. RefreshButtons relies on button i showing item i.
    for (int i = 0; i < menu_->Items()->Count(); ++i) {
        auto* button = new TToolButton(this);
        button->SetAutoSize(true);
        button->SetGrouped(true);
        button->SetMenuItem(menu_->Items()->Items(i));
        button->SetParent(this);
    }
    Invalidate();
}

void TskMenuBar::RefreshButtons()
{
    const int count = menu_->Items()->Count();
    // A rebuild is needed only when items were added, removed or reordered. When the identities
    // match, each button just takes its item's current caption and enabled state.
    bool same = ButtonCount() == count;
    for (int i = 0; same && i < count; ++i) same = Buttons(i)->MenuItem() == menu_->Items()->Items(i);
    if (!same) {
        RebuildButtons();
        return;
    }
    for (int i = 0; i < count; ++i) {
        TMenuItem* item = menu_->Items()->Items(i);
        Buttons(i)->SetCaption(item->Caption());
        Buttons(i)->SetEnabled(item->Enabled());
    }
}

void TskMenuBar::FollowMenuFont()
{
    // Either the system's menu font or the menu's own name, size and charset.
    if (menu_->UseSystemFont()) {
        SetMenuSystemFont(*Font());
    } else {
        Font()->SetName(menu_->FontName);
        Font()->SetSize(menu_->FontSize);
        Font()->SetCharset(menu_->FontCharset);
    }
}

void TskMenuBar::DrawBackground(const TRect& rect, bool& defaultDraw)
{
    TCanvas& canvas = *Canvas();
    // The MacOS style stretches a resource bitmap over the bar and paints nothing if the bitmap
    // does not load. Other styles use a gradient when the two bar colours differ and a flat fill
    // otherwise.
    if (menu_->UIStyle() == MacOS) {
        TBitmap bar;
        LoadSkinResource("MACOS_MENU_BAR", bar);
        if (!bar.Empty()) canvas.StretchDraw(rect, bar);
    } else if (frame_->MenuBarColor != frame_->MenuBarToColor) {
        DrawVerticalGradient(canvas, rect, frame_->MenuBarColor, frame_->MenuBarToColor);
    } else {
        FillRectColor(canvas, rect, frame_->MenuBarColor);
    }
    defaultDraw = true;
}

void TskMenuBar::DrawButton(TToolButton* button, TCustomDrawState state, bool& defaultDraw)
{
    // Each button is drawn entirely here.
    defaultDraw = false;
    TCanvas& canvas = *Canvas();
    const TRect rect = button->BoundsRect();
    TskFileTheme* theme = menu_->FileTheme();
    TskUIStyle effective;
    // With a file theme, each colour is the file's entry, falling back to Ocean's built-in colour.
    // Without one, it is the effective built-in style's colour.
    const bool fromFile = UsingFileTheme(theme, menu_->UIStyle(), effective);
    auto color = [&](int fileItem, int builtIn) {
        return fromFile ? theme->ColorOr(fileItem, GetThemeColor(Ocean, builtIn)) : GetThemeColor(effective, builtIn);
    };
    const bool marked = state & (cdsHot | cdsSelected);
    button->Tag = marked ? 888 : 0;
    TColor text = color(skFile::TopMenuFont, skItem::MenuFont);
    if (marked) {
        if (menu_->UIStyle() == MacOS) {
            DrawMacSelectedItem(canvas, rect);
            text = menu_->SelectedFontColor;
        } else {
            FillRectColor(canvas, rect, color(skFile::TopSelectedMenu, skItem::MenuSelectedColor));
            FrameRectColor(canvas, rect, color(skFile::TopSelectedMenuBorder, skItem::MenuSelectedBorder));
            text = color(skFile::TopSelectedMenuFont, skItem::MenuSelectedFont);
        }
    }
    canvas.Font().Assign(Font());
    // Disabled buttons are always drawn in grey, marked or not.
    canvas.Font().SetColor(button->Enabled() ? text : clGray);
    canvas.Brush().SetStyle(bsClear);
    TRect place = rect;
    // The caption is centred in the button and moved down two pixels.
    OffsetRect(&place, 0, 2);
    canvas.TextRect(place, button->Caption(), DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void TskMenuBar::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_MENUCHAR:
        // The drop-down menus of the buttons measure, draw and find their
        // hotkeys (by the menu's AutoHotkeys) through the menu.
        if (menu_->HandleMenuMessage(message)) return;
        break;
    case CM_DIALOGCHAR:
        // A letter typed in the form opens no menu unless a button is
        // marked: the bar is being worked with then.
        if (!(message.LParam & (KF_ALTDOWN << 16)) && !MarkedButton()) return;
        break;
    }
    // All other messages, and those the menu does not handle, go to the toolbar.
    TToolBar::WndProc(message);
}

// ---- Form frame

TskForm::TskForm(TComponent* owner) : TCustomPanel(OnlyFrameOf(owner)), form_(static_cast<TForm*>(owner))
{
    // The frame the form has before it loses its caption.
    HWND window = form_->Handle();
    // An MDI child asks the main form for the frame sizes through these custom messages. Any other
    // form measures them as the gap between its window rectangle and its client rectangle in
    // screen coordinates.
    if (IsMDIChild()) {
        TForm* main = Application->MainForm();
        HWND frame = main ? main->Handle() : nullptr;
        bottomFrame_ = static_cast<int>(SendMessageA(frame, SkMDIBottomFrameMessage, 0, 0));
        leftFrame_ = static_cast<int>(SendMessageA(frame, SkMDILeftFrameMessage, 0, 0));
    } else {
        RECT outer, inner;
        GetWindowRect(window, &outer);
        GetClientRect(window, &inner);
        // Maps the client rectangle into screen coordinates so it can be compared with the window
        // rectangle. For example, an outer bottom of 600 and an inner bottom of 596 give
        // bottomFrame_ 4.
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&inner), 2);
        bottomFrame_ = outer.bottom - inner.bottom;
        leftFrame_ = inner.left - outer.left;
    }
    // A measured or reported size outside 0 to 12, such as a missing main form's zero handle
    // answer gone wrong, is replaced by 4.
    if (bottomFrame_ < 0 || bottomFrame_ > 12) bottomFrame_ = 4;
    if (leftFrame_ < 0 || leftFrame_ > 12) leftFrame_ = 4;

    form_->TWinControl::SetBorderWidth(0);
    titleBar_ = new TskTitleBar(this);
    titleBar_->SetParent(this);
    titleBar_->SetAlign(alNone);
    // Both menu bar colours start as the panel's colour, which means a flat fill until a style
    // sets them.
    MenuBarColor = MenuBarToColor = Color();
    SetBevelOuter(bvNone);
    TCustomPanel::SetBorderWidth(0);
    SetAlign(alClient);
    SetParent(form_);
    titleBar_->SetCaption(form_->Caption());
    SetCaption(" ");

    form_->Scaled = false;
    previousBorderStyle_ = form_->BorderStyle();
    // The border style the form had is kept for the MDI hit-test rule. None, single and
    // tool-window borders become a dialog border.
    if (previousBorderStyle_ == bsNone || previousBorderStyle_ == bsSingle || previousBorderStyle_ == bsToolWindow)
        form_->SetBorderStyle(bsDialog);
    form_->AutoScroll = false;
    // The form's procedure is replaced. Every message not fully handled here still reaches
    // previousProc_, and the destructor restores it.
    previousProc_ = form_->WindowProc;
    form_->WindowProc = [this](TMessage& message) { FormWindowProc(message); };
    // The hook is owned by the frame and is released first when the frame goes.
    events_ = std::make_unique<TApplicationEvents>(nullptr);
    events_->OnMessage = [this](MSG& msg, bool& handled) { handled = HandleAppMessage(msg); };
    // Removes the system caption, whose place the title bar takes.
    TakeCaption();
    SetUIStyle(Ocean);
}

TskForm::~TskForm()
{
    // From here on, FormWindowProc only forwards messages and HandleAppMessage ignores everything.
    destroying_ = true;
    events_.reset();
    // While the form is being destroyed, its window is going too, so nothing is restored.
    if (form_->ComponentState() & csDestroying) return;
    form_->WindowProc = previousProc_;
    if (form_->HandleAllocated()) {
        HWND window = form_->Handle();
        // Gives back the caption and the unshaped window, then has the system recompute the frame
        // for the new style.
        SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) | WS_CAPTION);
        SetWindowRgn(window, nullptr, TRUE);
        RecomputeFrame();
    }
}

void TskForm::TakeCaption()
{
    if (!form_->HandleAllocated()) return;
    HWND window = form_->Handle();
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    // Returns when the caption is already gone. Changing the style sends WM_STYLECHANGED, which
    // calls this again, and this check ends that round.
    if (!(style & WS_CAPTION)) return;
    SetWindowLongPtrA(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
    RecomputeFrame();
}

void TskForm::RecomputeFrame()
{
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, without moving, sizing, reordering or
    // activating the window.
    if (form_->HandleAllocated())
        SetWindowPos(form_->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

int TskForm::LeftBorder() const
{
    // A file theme's left border is reported as at least 4 pixels wide, so a width of 2 gives 4.
    // Without one, the measured bottom frame less one is used, so 4 gives 3.
    return fileLeft_ ? std::max(fileLeft_, 4) : bottomFrame_ - 1;
}

void TskForm::SetUIStyle(TskUIStyle style)
{
    style_ = style;
    ApplyStyle();
}

void TskForm::SetFileTheme(TskFileTheme* theme)
{
    if (fileTheme_) fileTheme_->RemoveFreeNotification(this);
    fileTheme_ = theme;
    if (fileTheme_) fileTheme_->FreeNotification(this);
    ApplyStyle();
}

void TskForm::SetBorderColor(TColor color)
{
    borderColor_ = color;
    Invalidate();
}

void TskForm::SetBorderWidth(int width)
{
    // Negative widths become 0. AlignControls and the non-client size both depend on this value,
    // hence the realign.
    borderWidth_ = std::max(0, width);
    Realign();
    Invalidate();
}

void TskForm::ApplyStyle()
{
    TskUIStyle effective;
    // Missing file colours fall back in a chain: the bar's start colour falls back to the form
    // colour, and its end colour falls back to the start, which gives a flat bar. Missing border
    // bitmaps give a size of 0.
    if (UsingFileTheme(fileTheme_, style_, effective)) {
        SetColor(fileTheme_->ColorOr(skFile::FormColor, GetThemeColor(Ocean, skItem::FormColor)));
        MenuBarColor = fileTheme_->ColorOr(skFile::MenuBarStart, Color());
        MenuBarToColor = fileTheme_->ColorOr(skFile::MenuBarEnd, MenuBarColor);
        auto width = [&](int item) { return fileTheme_->GetBitmap(item) ? fileTheme_->GetBitmap(item)->Width() : 0; };
        fileLeft_ = width(skFile::LeftBorder);
        fileRight_ = width(skFile::RightBorder);
        TBitmap* bottom = fileTheme_->GetBitmap(skFile::BottomBorder1);
        fileBottom_ = bottom ? bottom->Height() : 0;
    } else {
        // Built-in styles zero the file border sizes, so the non-client size and layout use
        // borderWidth_ instead. This overwrites any border colour or width set through the
        // setters.
        fileLeft_ = fileRight_ = fileBottom_ = 0;
        borderColor_ = GetThemeColor(effective, skItem::FormBorderColor);
        borderWidth_ = GetThemeInt(effective, skItem::FormBorderWidth);
        SetColor(GetThemeColor(effective, skItem::FormColor));
        MenuBarColor = MenuBarToColor = Color();
    }
    titleBar_->SetFileTheme(fileTheme_);
    titleBar_->SetUIStyle(style_);
    if (menu_) {
        menu_->SetFileTheme(fileTheme_);
        menu_->SetUIStyle(style_);
    }
    if (menuBar_) {
        menuBar_->SetColor(MenuBarColor);
        menuBar_->Invalidate();
    }
    // Controls on the frame and on the form panel are restyled only when UIStyleAutoUpdateSub is
    // set.
    if (UIStyleAutoUpdateSub) {
        ApplyThemeToChildren(*this, style_, fileTheme_);
        if (formPanel_) ApplyThemeToChildren(*formPanel_, style_, fileTheme_);
    }
    TSizeConstraints limits = form_->Constraints();
    // Room for the menu bar, the title bar and the file's bottom border, plus 3, counted even when
    // there is no menu. For example, 20 + 24 + 0 + 3 gives 47.
    limits.MinHeight = MenuBarHeight + titleBar_->Height() + fileBottom_ + 3;
    form_->SetConstraints(limits);
    // The frame is recomputed first because the border sizes may have changed. Then the region is
    // reshaped, the controls are realigned and the panel is repainted.
    RecomputeFrame();
    UpdateRegion();
    Realign();
    Invalidate();
}

void TskForm::SetMenu(TskMainMenu* menu)
{
    // Setting the same menu again changes nothing.
    if (menu == menu_) return;
    if (menu_) {
        // The old menu's callbacks are cleared so it no longer calls into this frame, and its bar
        // is freed, because a bar is built for one menu only.
        menu_->OnItemsChanged = nullptr;
        menu_->OnFontChanged = nullptr;
        menu_->RemoveFreeNotification(this);
    }
    if (menuBar_) {
        menuBar_->Free();
        menuBar_ = nullptr;
    }
    menu_ = menu;
    if (menu_) {
        // Never the window's own menu: the bar shows it.
        if (form_->Menu() == menu_) form_->SetMenu(nullptr);
        menu_->FreeNotification(this);
        // The new bar sits at the top at MenuBarHeight, gets one button per item, and is rebuilt
        // or refreshed through the menu's callbacks from then on.
        menuBar_ = new TskMenuBar(this, menu_);
        menuBar_->SetAlign(alTop);
        menuBar_->SetHeight(MenuBarHeight);
        menuBar_->SetParent(this);
        menuBar_->RebuildButtons();
        menu_->OnItemsChanged = [this] {
            // The callbacks check menuBar_ because the bar can be freed before the menu is.
            if (menuBar_) menuBar_->RefreshButtons();
        };
        menu_->OnFontChanged = [this] {
            if (menuBar_) menuBar_->FollowMenuFont();
        };
        menu_->SetFileTheme(fileTheme_);
        menu_->SetUIStyle(style_);
    }
    Realign();
}

void TskForm::SetFormPanel(TWinControl* panel)
{
    // The frame itself cannot be its own form panel; this is refused with a message box and
    // nothing changes.
    if (panel == this) {
        Application->MessageBox("Sorry, you can't select the Form assign to FormPanel property", "Error",
                                MB_OK | MB_ICONERROR);
        return;
    }
    if (formPanel_) formPanel_->RemoveFreeNotification(this);
    formPanel_ = panel;
    if (!formPanel_) return;
    formPanel_->FreeNotification(this);
    // A plain panel loses its bevels, border and caption so that only its children show inside the
    // frame.
    if (auto* plain = dynamic_cast<TPanel*>(panel)) {
        plain->SetBevelOuter(bvNone);
        plain->SetBevelInner(bvNone);
        plain->SetBorderWidth(0);
        plain->SetCaption("");
    }
    formPanel_->SetAlign(alClient);
}

void TskForm::Notification(TComponent* component, TOperation operation)
{
    TCustomPanel::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == menu_) {
        menu_ = nullptr;
        // While the frame is being destroyed, the bar is not freed here.
        if (menuBar_ && !(ComponentState() & csDestroying)) menuBar_->Free();
        menuBar_ = nullptr;
    } else if (component == menuBar_) {
        menuBar_ = nullptr;
    } else if (component == formPanel_) {
        formPanel_ = nullptr;
    } else if (component == fileTheme_) {
        fileTheme_ = nullptr;
        // A theme that goes with the form leaves nothing to restyle.
        if ((ComponentState() | form_->ComponentState()) & csDestroying) return;
        // The children are reset to Ocean with no theme, and then the frame itself is reset.
        ApplyThemeToChildren(*this, Ocean, nullptr);
        SetUIStyle(Ocean);
    }
}

void TskForm::AlignControls(TControl* control, RECT& rect)
{
    const int width = rect.right - rect.left;
    int top = rect.top;
    // The title bar spans the full width at its own height, and everything else is laid out below
    // it.
    if (titleBar_->Visible()) {
        titleBar_->SetBounds(rect.left, top, width, titleBar_->Height());
        top += titleBar_->Height();
    }
    // The controls stay off what the frame paints over the client area.
    TskUIStyle effective;
    const bool fromFile = UsingFileTheme(fileTheme_, style_, effective);
    // Margins are the file's border bitmap sizes, or borderWidth_ on each side for built-in
    // styles.
    int left = fromFile ? fileLeft_ : borderWidth_, right = fromFile ? fileRight_ : borderWidth_;
    int bottom = fromFile ? fileBottom_ : borderWidth_;
    // The part of each margin already covered by the system's non-client area is subtracted. For
    // example, a file left border of 6 with the client starting at window x 4 leaves 2 pixels
    // inside the client. A window 800 wide with a right border of 6 and a client ending at 797
    // leaves 797 - 794 = 3.
    if (form_->HandleAllocated()) {
        const SIZE size = WindowSize();
        const TRect client = FormClientInWindow();
        left = std::max<int>(0, left - client.left);
        right = std::max<int>(0, client.right - (size.cx - right));
        bottom = std::max<int>(0, client.bottom - (size.cy - bottom));
    }
    // The menu bar, the form panel and other aligned controls are placed inside what is left.
    RECT rest{rect.left + left, top, rect.right - right, rect.bottom - bottom};
    TCustomPanel::AlignControls(control, rest);
}

void TskForm::Paint()
{
    TCanvas& canvas = *Canvas();
    const TRect client = ClientRect();
    const char* pattern = style_ == MacOS ? "MACOS_FORM_BACKGROUND" : style_ == Silver ? "SILVER_FORM_BACKGROUND" : "";
    TBitmap background;
    LoadSkinResource(pattern, background);
    // When no pattern bitmap loads, the panel's colour fills the client instead.
    if (!background.Empty()) {
        canvas.Brush().SetBitmap(&background);
        canvas.FillRect(client);
        canvas.Brush().SetBitmap(nullptr);
    } else {
        FillRectColor(canvas, client, Color());
    }
    // The frame over the edges, in the window's coordinates.
    HDC dc = canvas.Handle();
    // Shifting the viewport by the panel's client origin in window coordinates lets PaintFrame
    // draw in window coordinates on the panel's canvas, so the borders line up with those drawn on
    // the window DC.
    const POINT origin = InWindow(ClientOrigin());
    POINT previous;
    SetViewportOrgEx(dc, -origin.x, -origin.y, &previous);
    PaintFrame(dc);
    SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
}

POINT TskForm::InWindow(POINT screen)
{
    RECT window;
    GetWindowRect(form_->Handle(), &window);
    // Turns a screen point into coordinates relative to the form window's top-left corner.
    return {screen.x - window.left, screen.y - window.top};
}

TRect TskForm::InWindow(TControl& control)
{
    const POINT origin = InWindow(control.ClientOrigin());
    return Bounds(origin.x, origin.y, control.Width(), control.Height());
}

TRect TskForm::FormClientInWindow()
{
    // For example, a window at screen position (100, 100) with its client origin at (104, 130)
    // gives a client rectangle starting at (4, 30).
    const POINT origin = InWindow(form_->ClientOrigin());
    const TRect client = form_->ClientRect();
    return Bounds(origin.x, origin.y, RectWidth(client), RectHeight(client));
}

SIZE TskForm::WindowSize()
{
    RECT window;
    GetWindowRect(form_->Handle(), &window);
    return {window.right - window.left, window.bottom - window.top};
}

void TskForm::PaintBottomBorder(int width)
{
    // The bitmap is always resized to the current width, even when it ends up empty.
    bottomBorder_.SetPixelFormat(pf24bit);
    bottomBorder_.SetSize(width, fileBottom_);
    if (width <= 0 || fileBottom_ <= 0) return;
    TCanvas& canvas = bottomBorder_.Canvas();
    FillRectColor(canvas, Rect(0, 0, width, fileBottom_), Color());
    // fileBottom_ is the height of BottomBorder1, taken in ApplyStyle.
    TBitmap* first = fileTheme_->GetBitmap(skFile::BottomBorder1);
    // A single bitmap is spread in three parts across the width. With three sections, the middle
    // one is stretched between the first and last, which are then drawn at the two ends over it.
    if (!fileTheme_->GetBool(skFile::BottomThreeSections)) {
        DrawThreePartBitmap(*first, canvas, Rect(0, 0, width, fileBottom_), clNone, false);
        return;
    }
    TBitmap* middle = fileTheme_->GetBitmap(skFile::BottomBorder1 + 1);
    TBitmap* last = fileTheme_->GetBitmap(skFile::BottomBorder1 + 2);
    const int lastWidth = last ? last->Width() : 0;
    if (middle) canvas.StretchDraw(Rect(first->Width(), 0, width - lastWidth, fileBottom_), *middle);
    canvas.Draw(0, 0, *first);
    if (last) canvas.Draw(width - lastWidth, 0, *last);
}

void TskForm::PaintFrame(HDC dc)
{
    // Everything here is drawn in window coordinates on the given DC, whether it is the window DC
    // or the panel's shifted canvas.
    const SIZE size = WindowSize();
    const int w = size.cx, h = size.cy;
    TCanvas canvas;
    TCanvasDCScope scope(canvas, dc);
    TskUIStyle effective;
    const bool fromFile = UsingFileTheme(fileTheme_, style_, effective);
    {
        // What the frame leaves between its borders and the client area:
        // the form's colour, the menu bar's beside the menu bar.
        TSavedDC saved(dc);
        // The background fill skips the form's client area. Beside the menu bar, the full-width
        // rows take the bar's colours, so the frame matches the bar.
        const TRect client = FormClientInWindow();
        ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
        FillRectColor(canvas, Rect(0, 0, w, h), Color());
        if (menuBar_ && menuBar_->Visible()) {
            const TRect bar = InWindow(*menuBar_);
            const TRect rows = Rect(0, bar.top, w, bar.bottom);
            if (MenuBarColor != MenuBarToColor)
                DrawVerticalGradient(canvas, rows, MenuBarColor, MenuBarToColor);
            else
                FillRectColor(canvas, rows, MenuBarColor);
        }
    }
    int top = 0;
    if (titleBar_->Visible()) {
        // The title's sections beside and above the bar.
        titleBar_->UpdateFrameCopy();
        TSavedDC saved(dc);
        const TRect bar = InWindow(*titleBar_);
        ExcludeClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
        const POINT offset = titleBar_->FrameCopyOffset();
        titleBar_->DrawFrameCopy(canvas, bar.left - offset.x, bar.top - offset.y);
        top = bar.bottom;
    }
    // A file theme's side borders are stretched from below the title bar to the top of the bottom
    // border. The bottom border is drawn with the title's transparent colour as its key only when
    // the theme asks for a bottom region.
    if (fromFile) {
        const int bottom = h - fileBottom_;
        if (TBitmap* left = fileTheme_->GetBitmap(skFile::LeftBorder))
            canvas.StretchDraw(Rect(0, top, left->Width(), bottom), *left);
        if (TBitmap* right = fileTheme_->GetBitmap(skFile::RightBorder))
            canvas.StretchDraw(Rect(w - right->Width(), top, w, bottom), *right);
        if (fileBottom_ > 0) {
            PaintBottomBorder(w);
            bottomBorder_.SetTransparentColor(titleBar_->TransparentColor());
            bottomBorder_.SetTransparent(fileTheme_->GetBool(skFile::BottomNeedsRegion));
            canvas.Draw(0, bottom, bottomBorder_);
            // Transparency is switched off again so that UpdateRegion's copy of this bitmap keeps
            // its key pixels.
            bottomBorder_.SetTransparent(false);
        }
        return;
    }
    // Built-in styles draw four strips, each borderWidth_ wide, in borderColor_.
    const int b = borderWidth_;
    FillRectColor(canvas, Rect(0, 0, b, h), borderColor_);
    FillRectColor(canvas, Rect(w - b, 0, w, h), borderColor_);
    FillRectColor(canvas, Rect(0, h - b, w, h), borderColor_);
    FillRectColor(canvas, Rect(0, 0, w, b), borderColor_);
    // With a one-pixel border and a corner of 11, the arcs trace the two top corners inside a
    // 22-pixel ellipse box, following the rounded region that UpdateRegion makes.
    if (b == 1 && titleBar_->RoundCorner == 11) {
        canvas.Pen().SetColor(borderColor_);
        canvas.Arc(0, 0, 22, 22, 11, 0, 0, 11);
        canvas.Arc(w - 22, 0, w, 22, w, 11, w - 11, 0);
    }
}

void TskForm::UpdateRegion()
{
    // Without a window, or at design time, the region is left as it is.
    if (!form_->HandleAllocated() || (ComponentState() & csDesigning)) return;
    HWND window = form_->Handle();
    const SIZE size = WindowSize();
    const int w = size.cx, h = size.cy;
    TskUIStyle effective;
    if (UsingFileTheme(fileTheme_, style_, effective)) {
        // A maximised or minimised MDI child lies inside its frame, whole.
        const bool shaped = !IsMDIChild() || !(IsIconic(window) || IsZoomed(window));
        const bool title = shaped && fileTheme_->GetBool(skFile::TitleNeedsRegion);
        const bool bottom = shaped && fileTheme_->GetBool(skFile::BottomNeedsRegion) && fileBottom_ > 0;
        // When neither the title nor the bottom needs a region, the window is unshaped.
        if (!title && !bottom) {
            SetWindowRgn(window, nullptr, TRUE);
            return;
        }
        // The window's picture in its transparent colour's rows only; every
        // other pixel keeps the window.
        const TColor key = titleBar_->TransparentColor();
        TWinDIB mask(w, h);
        // The mask starts in the complement of the key, so no pixel matches the key until rows are
        // copied in. For example, a key of 0xFF00FF gives a fill of 0x00FF00.
        FillRectColor(mask.Canvas(), Rect(0, 0, w, h), ColorToRGB(key) ^ 0xFFFFFF);
        auto copyRows = [&](TBitmap& picture, POINT at, int first, int last) {
            // The rows are rows of the picture, clipped to those inside the window and the
            // picture. For example, a picture at y -3 with a first row of 0 starts at row 3.
            first = std::max<int>(first, -at.y);
            last = std::min(last, picture.Height() - 1);
            if (first <= last)
                mask.Canvas().CopyRect(Rect(at.x, at.y + first, at.x + picture.Width(), at.y + last + 1),
                                       picture.Canvas(), Rect(0, first, picture.Width(), last + 1));
        };
        if (title) {
            titleBar_->UpdateFrameCopy();
            const TRect bar = InWindow(*titleBar_);
            const POINT offset = titleBar_->FrameCopyOffset();
            const POINT at{bar.left - offset.x, bar.top - offset.y};
            // The limits are rows of the window.
            copyRows(titleBar_->FrameCopy(), at, fileTheme_->GetInt(skFile::TitleRegionMinY) - at.y,
                     fileTheme_->GetInt(skFile::TitleRegionMaxY) - at.y);
        }
        if (bottom) {
            PaintBottomBorder(w);
            // The bottom limits are rows of the bottom border bitmap itself.
            copyRows(bottomBorder_, POINT{0, h - fileBottom_}, fileTheme_->GetInt(skFile::BottomRegionMinY),
                     fileTheme_->GetInt(skFile::BottomRegionMaxY));
        }
        // The region is built from the key colour of the finished mask.
        SetWindowRgn(window, mask.BuildRegionFromColor(key), TRUE);
        return;
    }
    // Negative corner sizes count as 0, and if both are 0 the window is unshaped.
    const int corner = std::max(0, titleBar_->RoundCorner), bottomCorner = std::max(0, titleBar_->RoundCornerBottom);
    if (!corner && !bottomCorner) {
        SetWindowRgn(window, nullptr, TRUE);
        return;
    }
    // Each half rounds its own corners; the other half squares off the rest.
    HRGN region = CreateRoundRectRgn(0, 0, w + 1, h / 2 + corner + 1, corner, corner);
    HRGN lower = CreateRoundRectRgn(0, h / 2 - bottomCorner, w + 1, h + 1, bottomCorner, bottomCorner);
    CombineRgn(region, region, lower, RGN_OR);
    // After SetWindowRgn the system owns the combined region, so only the lower part is deleted
    // here.
    DeleteObject(lower);
    SetWindowRgn(window, region, TRUE);
}

bool TskForm::HandleAppMessage(MSG& msg)
{
    // The form's own messages and its controls': an MDI child is no root window.
    HWND window = form_->HandleAllocated() ? form_->Handle() : nullptr;
    // Only messages for the form window or its descendants are handled. IsChild is used because an
    // MDI child is no root window.
    if (destroying_ || !window || (msg.hwnd != window && !IsChild(window, msg.hwnd))) return false;
    switch (msg.message) {
    case WM_SYSKEYDOWN:
        // Alt+Space opens the title bar's system menu at the window's left edge just below the
        // title, and the message is consumed.
        if (msg.wParam == VK_SPACE) {
            RECT bounds;
            GetWindowRect(window, &bounds);
            titleBar_->SystemMenu().Popup(bounds.left, bounds.top + titleBar_->Height());
            return true;
        }
        return false;
    case WM_SYSCHAR:
        // An Alt+letter is consumed only when the bar drops down the button with that hotkey.
        return menuBar_ && menuBar_->DropDownByHotkey(static_cast<char>(msg.wParam));
    case WM_KEYDOWN:
        // A key press is consumed only when it is one of the menu's shortcuts and the form is
        // active.
        return menu_ && form_->Active() && menu_->IsShortCut(ShortCutFromKey(static_cast<WORD>(msg.wParam)));
    }
    return false;
}

void TskForm::FormWindowProc(TMessage& message)
{
    // Once the frame is being destroyed, every message goes to the form's own procedure.
    if (destroying_) {
        previousProc_(message);
        return;
    }
    HWND window = form_->Handle();
    switch (message.Msg) {
    case WM_NCCALCSIZE: {
        // A maximised MDI child's frame lies outside its MDI client: the
        // system's frame keeps its client area on the client's.
        if (IsMDIChild() && IsZoomed(window)) break;
        // With wParam zero the client area is the whole proposed rectangle.
        if (!message.WParam) {
            message.Result = 0;
            return;
        }
        auto& params = *reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam);
        RECT& r = params.rgrc[0];
        const int x = r.left, y = r.top, cx = r.right - r.left, cy = r.bottom - r.top;
        // Each frame size counts as at least 4. In the built-in case with fl and fb of 4, top and
        // left stay at the window edge and right reaches x + cx, so the painted border lies inside
        // the client area, and AlignControls keeps controls off it.
        const int fb = std::max(4, bottomFrame_), fl = std::max(4, leftFrame_);
        r.top = y - fb + 4;
        if (fileLeft_) {
            // With a file theme, for example, a left bitmap 6 wide and fl 4 give a left edge of x
            // + 3.
            r.left = x + std::max(fileLeft_, 4) - fl + 1;
            r.right = x + cx + fl - std::max(fileRight_, 4) - 1;
        } else {
            r.left = x - fl + 4;
            r.right = x + cx + fl - 4;
        }
        if (fileBottom_)
            r.bottom = y + cy + fb - std::max(fileBottom_, 4) - 1;
        else
            r.bottom = borderWidth_ == 3 ? y + cy + fb - 4 : y + cy + fb - borderWidth_ - 2;
        // Never beyond the window: what lies outside it would not show.
        r.top = std::max<LONG>(r.top, y);
        r.left = std::max<LONG>(r.left, x);
        r.right = std::clamp<LONG>(r.right, r.left, x + cx);
        r.bottom = std::clamp<LONG>(r.bottom, r.top, y + cy);
        // The new client rectangle is also given as the valid destination, and WVR_VALIDRECTS
        // tells the system to use the rectangles in rgrc.
        params.rgrc[1] = r;
        message.Result = WVR_VALIDRECTS;
        return;
    }
    case SkLeftBorderMessage:
        // Answers the custom message with the left border width that LeftBorder computes.
        message.Result = LeftBorder();
        return;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
        // A minimised window keeps the system's frame. Otherwise the frame is painted here on the
        // window DC and the system's own painting is skipped.
        if (IsIconic(window)) break;
        if (message.Msg == WM_NCACTIVATE) titleBar_->SetFormActive(message.WParam != 0);
        if (HDC dc = GetWindowDC(window)) {
            PaintFrame(dc);
            ReleaseDC(window, dc);
        }
        // Returning 1 from WM_NCACTIVATE lets the activation change go ahead.
        message.Result = message.Msg == WM_NCACTIVATE ? 1 : 0;
        return;
    case WM_GETMINMAXINFO: {
        // An MDI child is maximised over its MDI client by the system.
        if (IsMDIChild()) break;
        // The default limits are set first. Then the maximised window is placed 2 pixels beyond
        // the work area's top-left. For example, a work area of 1920×1040 gives a position of (-2,
        // -2) and a size of 1924×1041.
        previousProc_(message);
        TRect area;
        GetWorkAreaRect(area);
        auto& limits = *reinterpret_cast<MINMAXINFO*>(message.LParam);
        limits.ptMaxPosition = {area.left - 2, area.top - 2};
        limits.ptMaxSize = {RectWidth(area) + 4, RectHeight(area) + 1};
        return;
    }
    }
    // The messages below are followed after the form's own procedure has handled them.
    previousProc_(message);
    switch (message.Msg) {
    case WM_ACTIVATE:
        // The title bar shows the active state, and the panel repaints.
        titleBar_->SetFormActive(LOWORD(message.WParam) != WA_INACTIVE);
        Invalidate();
        break;
    case WM_MDIACTIVATE:
        // lParam names the child being activated, so this form is active only when it is that
        // child.
        titleBar_->SetFormActive(reinterpret_cast<HWND>(message.LParam) == window);
        break;
    case WM_DESTROY:
        if (IsMDIChild()) LeaveMDIClient();
        break;
    case WM_SIZE:
        // A maximised MDI child hides the title bar. Every size change redraws the button pictures
        // and reshapes the window region.
        if (IsMDIChild()) FollowMDISize(message.WParam);
        titleBar_->UpdateButtonPictures();
        UpdateRegion();
        Invalidate();
        break;
    case WM_NCHITTEST:
        // A child that had a single border is not sized by its MDI frame.
        if (IsMDIChild() && previousBorderStyle_ == bsSingle && message.Result >= HTLEFT &&
            message.Result <= HTBOTTOMRIGHT)
            message.Result = HTBORDER;
        break;
    case WM_SETTEXT:
        titleBar_->SetCaption(form_->Caption());
        break;
    case WM_SHOWWINDOW:
        // The menu is the bar's: never the window's own.
        if (form_->Menu()) form_->SetMenu(nullptr);
        break;
    case WM_STYLECHANGED:
    case CM_BORDERCHANGED:
        // A style or border change can give the window its caption back, so it is removed again.
        TakeCaption();
        break;
    }
}

void TskForm::FollowMDISize(WPARAM kind)
{
    // Only a bar that was visible is hidden, and only a bar hidden here is shown again, so a bar
    // hidden elsewhere stays hidden.
    if (kind == SIZE_MAXIMIZED && titleBar_->Visible()) {
        barHiddenWhileMaximised_ = true;
        titleBar_->SetVisible(false);
    } else if (kind == SIZE_RESTORED && barHiddenWhileMaximised_) {
        barHiddenWhileMaximised_ = false;
        titleBar_->SetVisible(true);
    }
}

void TskForm::LeaveMDIClient()
{
    HWND window = form_->Handle();
    HWND client = GetParent(window);
    // A maximised child is restored in its MDI client before it goes. Then the MDI menu is
    // refreshed and the menu bar of the client's parent frame is redrawn.
    if (IsZoomed(window)) SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
    SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
    DrawMenuBar(GetParent(client));
}

void TskForm::WndProc(TMessage& message)
{
    // Erasing is skipped because Paint fills the whole client area.
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    TCustomPanel::WndProc(message);
}
