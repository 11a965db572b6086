#include "SkForm.h"

#include <algorithm>

#include "ShortCuts.h"
#include "SkPublic.h"
#include "UxCtrls.h"

namespace {

// The form that owns the frame, refused when it has a frame already.
TForm* OnlyFrameOf(TComponent* owner)
{
    auto* form = dynamic_cast<TForm*>(owner);
    if (!form) throw EInvalidOperation("A themed form frame belongs to a form");
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (dynamic_cast<TskForm*>(form->Components(i)))
            throw Exception("Sorry, You can create only one TskForm component in one form!");
    return form;
}

void FillColor(HDC dc, const RECT& rect, TColor color)
{
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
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
    OnCustomDraw = [this](TToolBar*, const TRect& rect, bool& defaultDraw) { DrawBackground(rect, defaultDraw); };
    OnCustomDrawButton = [this](TToolBar*, TToolButton* button, TCustomDrawState state, bool& defaultDraw) {
        DrawButton(button, state, defaultDraw);
    };
    Font()->Assign(frame->Font());
}

void TskMenuBar::RebuildButtons()
{
    while (ButtonCount() > 0) Buttons(ButtonCount() - 1)->Free();
    for (int i = 0; i < menu_->Items()->Count(); ++i) {
        auto* button = new TToolButton(this);
        button->SetAutoSize(true);
        button->SetGrouped(true);
        button->SetMenuItem(menu_->Items()->Items(i));
        button->SetParent(this);
    }
    Invalidate();
}

bool TskMenuBar::DropDownByHotkey(char key)
{
    for (int i = 0; i < ButtonCount(); ++i) {
        TToolButton* button = Buttons(i);
        if (button->Enabled() && button->MenuItem() && IsAccelerator(key, button->MenuItem()->Caption())) {
            button->Click();
            return true;
        }
    }
    return false;
}

void TskMenuBar::DrawBackground(const TRect& rect, bool& defaultDraw)
{
    TCanvas& canvas = *Canvas();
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
    defaultDraw = false;
    TCanvas& canvas = *Canvas();
    const TRect rect = button->BoundsRect();
    TskFileTheme* theme = menu_->FileTheme();
    TskUIStyle effective;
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
    canvas.Font().SetColor(button->Enabled() ? text : clGray);
    canvas.Brush().SetStyle(bsClear);
    TRect place = rect;
    OffsetRect(&place, 0, 2);
    canvas.TextRect(place, button->Caption(), DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void TskMenuBar::WndProc(TMessage& message)
{
    // The drop-down menus of the buttons measure and draw through the menu.
    if ((message.Msg == WM_MEASUREITEM || message.Msg == WM_DRAWITEM) && menu_->HandleMenuMessage(message)) return;
    TToolBar::WndProc(message);
}

// ---- Form frame

TskForm::TskForm(TComponent* owner) : TCustomPanel(OnlyFrameOf(owner)), form_(static_cast<TForm*>(owner))
{
    // The frame the form has before it loses its caption.
    HWND window = form_->Handle();
    RECT outer, inner;
    GetWindowRect(window, &outer);
    GetClientRect(window, &inner);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&inner), 2);
    bottomFrame_ = outer.bottom - inner.bottom;
    leftFrame_ = inner.left - outer.left;
    if (bottomFrame_ < 0 || bottomFrame_ > 12) bottomFrame_ = 4;
    if (leftFrame_ < 0 || leftFrame_ > 12) leftFrame_ = 4;

    form_->TWinControl::SetBorderWidth(0);
    titleBar_ = new TskTitleBar(this);
    titleBar_->SetParent(this);
    titleBar_->SetAlign(alNone);
    MenuBarColor = MenuBarToColor = Color();
    SetBevelOuter(bvNone);
    TCustomPanel::SetBorderWidth(0);
    SetAlign(alClient);
    SetParent(form_);
    titleBar_->SetCaption(form_->Caption());
    SetCaption(" ");

    form_->Scaled = false;
    previousBorderStyle_ = form_->BorderStyle();
    if (previousBorderStyle_ == bsNone || previousBorderStyle_ == bsSingle || previousBorderStyle_ == bsToolWindow)
        form_->SetBorderStyle(bsDialog);
    form_->AutoScroll = false;
    previousProc_ = form_->WindowProc;
    form_->WindowProc = [this](TMessage& message) { FormWindowProc(message); };
    events_ = std::make_unique<TApplicationEvents>(nullptr);
    events_->OnMessage = [this](MSG& msg, bool& handled) { handled = HandleAppMessage(msg); };
    TakeCaption();
    SetUIStyle(Ocean);
}

TskForm::~TskForm()
{
    destroying_ = true;
    events_.reset();
    if (form_->ComponentState() & csDestroying) return;
    form_->WindowProc = previousProc_;
    if (form_->HandleAllocated()) {
        HWND window = form_->Handle();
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
    if (!(style & WS_CAPTION)) return;
    SetWindowLongPtrA(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
    RecomputeFrame();
}

void TskForm::RecomputeFrame()
{
    if (form_->HandleAllocated())
        SetWindowPos(form_->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

int TskForm::LeftBorder() const
{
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
    borderWidth_ = std::max(0, width);
    Realign();
    Invalidate();
}

void TskForm::ApplyStyle()
{
    TskUIStyle effective;
    if (UsingFileTheme(fileTheme_, style_, effective)) {
        SetColor(fileTheme_->ColorOr(skFile::FormColor, GetThemeColor(Ocean, skItem::FormColor)));
        MenuBarColor = fileTheme_->ColorOr(skFile::MenuBarStart, Color());
        MenuBarToColor = fileTheme_->ColorOr(skFile::MenuBarEnd, MenuBarColor);
        auto width = [&](int item) { return fileTheme_->GetBitmap(item) ? fileTheme_->GetBitmap(item)->Width() : 0; };
        fileLeft_ = width(skFile::LeftBorder);
        fileRight_ = width(skFile::RightBorder);
        TBitmap* bottom = fileTheme_->GetBitmap(skFile::BottomBorder1);
        fileBottom_ = bottom ? bottom->Height() : 0;
        borderColor_ = Color();
        borderWidth_ = std::max(fileLeft_, 1);
    } else {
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
    if (UIStyleAutoUpdateSub) {
        ApplyThemeToChildren(*this, style_, fileTheme_);
        if (formPanel_) ApplyThemeToChildren(*formPanel_, style_, fileTheme_);
    }
    TSizeConstraints limits = form_->Constraints();
    limits.MinHeight = MenuBarHeight + titleBar_->Height() + fileBottom_ + 3;
    form_->SetConstraints(limits);
    RecomputeFrame();
    UpdateRegion();
    Realign();
    Invalidate();
}

void TskForm::SetMenu(TskMainMenu* menu)
{
    if (menu == menu_) return;
    if (menu_) {
        menu_->OnItemsChanged = nullptr;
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
        menuBar_ = new TskMenuBar(this, menu_);
        menuBar_->SetAlign(alTop);
        menuBar_->SetHeight(MenuBarHeight);
        menuBar_->SetParent(this);
        menuBar_->RebuildButtons();
        menu_->OnItemsChanged = [this] {
            if (menuBar_) menuBar_->RebuildButtons();
        };
        menu_->SetFileTheme(fileTheme_);
        menu_->SetUIStyle(style_);
    }
    Realign();
}

void TskForm::SetFormPanel(TWinControl* panel)
{
    if (panel == this) {
        Application->MessageBox("Sorry, you can't select the Form assign to FormPanel property", "Error",
                                MB_OK | MB_ICONERROR);
        return;
    }
    if (formPanel_) formPanel_->RemoveFreeNotification(this);
    formPanel_ = panel;
    if (!formPanel_) return;
    formPanel_->FreeNotification(this);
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
        if (menuBar_ && !(ComponentState() & csDestroying)) menuBar_->Free();
        menuBar_ = nullptr;
    } else if (component == menuBar_) {
        menuBar_ = nullptr;
    } else if (component == formPanel_) {
        formPanel_ = nullptr;
    } else if (component == fileTheme_) {
        fileTheme_ = nullptr;
        ApplyThemeToChildren(*this, Ocean, nullptr);
        SetUIStyle(Ocean);
    }
}

void TskForm::AlignControls(TControl* control, RECT& rect)
{
    const int width = rect.right - rect.left;
    int top = rect.top;
    if (titleBar_->Visible()) {
        titleBar_->SetBounds(rect.left, top, width, titleBar_->Height());
        top += titleBar_->Height();
    }
    const int side = fileLeft_ ? 0 : borderWidth_;
    RECT rest{rect.left + side, top, rect.right - side, rect.bottom - (fileBottom_ ? fileBottom_ : borderWidth_)};
    TCustomPanel::AlignControls(control, rest);
}

void TskForm::Paint()
{
    TCanvas& canvas = *Canvas();
    const TRect client = ClientRect();
    const char* pattern = style_ == MacOS ? "MACOS_FORM_BACKGROUND" : style_ == Silver ? "PROTEIN_FORM_BACKGROUND" : "";
    TBitmap background;
    LoadSkinResource(pattern, background);
    if (!background.Empty()) {
        canvas.Brush().SetBitmap(&background);
        canvas.FillRect(client);
        canvas.Brush().SetBitmap(nullptr);
    } else {
        FillRectColor(canvas, client, Color());
    }
    // The frame over the edges, in the window's coordinates.
    RECT window;
    GetWindowRect(form_->Handle(), &window);
    HDC dc = canvas.Handle();
    POINT previous;
    const POINT screen = ClientOrigin();
    SetViewportOrgEx(dc, window.left - screen.x, window.top - screen.y, &previous);
    PaintFrame(dc);
    SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
}

void TskForm::PaintFrame(HDC dc)
{
    RECT window;
    GetWindowRect(form_->Handle(), &window);
    const int w = window.right - window.left, h = window.bottom - window.top;
    TskUIStyle effective;
    if (UsingFileTheme(fileTheme_, style_, effective)) {
        TCanvas canvas;
        TCanvasDCScope scope(canvas, dc);
        const int top = titleBar_->Visible() ? titleBar_->Height() : 0;
        if (TBitmap* left = fileTheme_->GetBitmap(skFile::LeftBorder))
            canvas.StretchDraw(Rect(0, top, left->Width(), h - fileBottom_), *left);
        if (TBitmap* right = fileTheme_->GetBitmap(skFile::RightBorder))
            canvas.StretchDraw(Rect(w - right->Width(), top, w, h - fileBottom_), *right);
        TBitmap* parts[] = {fileTheme_->GetBitmap(skFile::BottomBorder1), fileTheme_->GetBitmap(skFile::BottomBorder1 + 1),
                            fileTheme_->GetBitmap(skFile::BottomBorder1 + 2)};
        if (parts[0] && parts[1] && parts[2]) {
            canvas.Draw(0, h - fileBottom_, *parts[0]);
            canvas.StretchDraw(Rect(parts[0]->Width(), h - fileBottom_, w - parts[2]->Width(), h), *parts[1]);
            canvas.Draw(w - parts[2]->Width(), h - fileBottom_, *parts[2]);
        } else if (parts[0] && !fileTheme_->GetBool(skFile::BottomThreeSections)) {
            DrawThreePartBitmap(*parts[0], canvas, Rect(0, h - fileBottom_, w, h), titleBar_->TransparentColor(), true);
        }
        return;
    }
    const int b = borderWidth_;
    FillColor(dc, Rect(0, 0, b, h), borderColor_);
    FillColor(dc, Rect(w - b, 0, w, h), borderColor_);
    FillColor(dc, Rect(0, h - b, w, h), borderColor_);
    FillColor(dc, Rect(0, 0, w, b), borderColor_);
    if (b == 1 && titleBar_->RoundCorner == 11) {
        HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(borderColor_));
        HGDIOBJ old = SelectObject(dc, pen);
        Arc(dc, 0, 0, 22, 22, 11, 0, 0, 11);
        Arc(dc, w - 22, 0, w, 22, w, 11, w - 11, 0);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

void TskForm::UpdateRegion()
{
    if (!form_->HandleAllocated() || (ComponentState() & csDesigning)) return;
    HWND window = form_->Handle();
    RECT bounds;
    GetWindowRect(window, &bounds);
    const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    TskUIStyle effective;
    if (UsingFileTheme(fileTheme_, style_, effective)) {
        HRGN region = CreateRectRgn(0, 0, w, h);
        if (fileTheme_->GetBool(skFile::TitleNeedsRegion)) {
            // The title rows between the limits lose their transparent pixels.
            TBitmap& title = titleBar_->FrameCopy();
            const TColor key = titleBar_->TransparentColor();
            const int first = std::max(0, fileTheme_->GetInt(skFile::TitleRegionMinY));
            const int last = std::min(title.Height() - 1, fileTheme_->GetInt(skFile::TitleRegionMinY + 1));
            for (int y = first; y <= last; ++y)
                for (int x = 0; x < std::min(w, title.Width()); ++x)
                    if (title.Canvas().Pixels(x, y) == key) {
                        HRGN dot = CreateRectRgn(x, y, x + 1, y + 1);
                        CombineRgn(region, region, dot, RGN_DIFF);
                        DeleteObject(dot);
                    }
        }
        SetWindowRgn(window, region, TRUE);
        return;
    }
    const int corner = titleBar_->RoundCorner;
    if (corner <= 0) {
        SetWindowRgn(window, nullptr, TRUE);
        return;
    }
    HRGN region = CreateRoundRectRgn(0, 0, w + 1, h / 2 + corner + 1, corner, corner);
    const int bottom = std::max(0, titleBar_->RoundCornerBottom);
    HRGN lower = bottom ? CreateRoundRectRgn(0, h / 2 - bottom, w + 1, h + 1, bottom, bottom) : CreateRectRgn(0, h / 2, w, h);
    CombineRgn(region, region, lower, RGN_OR);
    DeleteObject(lower);
    SetWindowRgn(window, region, TRUE);
}

bool TskForm::HandleAppMessage(MSG& msg)
{
    if (destroying_ || !form_->HandleAllocated() || GetAncestor(msg.hwnd, GA_ROOT) != form_->Handle()) return false;
    switch (msg.message) {
    case WM_SYSKEYDOWN:
        if (msg.wParam == VK_SPACE) {
            RECT window;
            GetWindowRect(form_->Handle(), &window);
            titleBar_->SystemMenu().Popup(window.left, window.top + titleBar_->Height());
            return true;
        }
        return false;
    case WM_SYSCHAR:
        return menuBar_ && menuBar_->DropDownByHotkey(static_cast<char>(msg.wParam));
    case WM_KEYDOWN:
        return menu_ && form_->Active() && menu_->IsShortCut(ShortCutFromKey(static_cast<WORD>(msg.wParam)));
    }
    return false;
}

void TskForm::FormWindowProc(TMessage& message)
{
    if (destroying_) {
        previousProc_(message);
        return;
    }
    HWND window = form_->Handle();
    switch (message.Msg) {
    case WM_NCCALCSIZE: {
        if (!message.WParam) {
            message.Result = 0;
            return;
        }
        auto& params = *reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam);
        RECT& r = params.rgrc[0];
        const int x = r.left, y = r.top, cx = r.right - r.left, cy = r.bottom - r.top;
        const int fb = std::max(4, bottomFrame_), fl = std::max(4, leftFrame_);
        r.top = y - fb + 4;
        if (fileLeft_) {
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
        params.rgrc[1] = r;
        message.Result = WVR_VALIDRECTS;
        return;
    }
    case SkLeftBorderMessage:
        message.Result = LeftBorder();
        return;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
        if (IsIconic(window)) break;
        if (message.Msg == WM_NCACTIVATE) titleBar_->SetFormActive(message.WParam != 0);
        if (HDC dc = GetWindowDC(window)) {
            PaintFrame(dc);
            ReleaseDC(window, dc);
        }
        message.Result = message.Msg == WM_NCACTIVATE ? 1 : 0;
        return;
    case WM_GETMINMAXINFO: {
        previousProc_(message);
        TRect area;
        GetWorkAreaRect(area);
        auto& limits = *reinterpret_cast<MINMAXINFO*>(message.LParam);
        limits.ptMaxPosition = {area.left - 2, area.top - 2};
        limits.ptMaxSize = {RectWidth(area) + 4, RectHeight(area) + 1};
        return;
    }
    }
    previousProc_(message);
    switch (message.Msg) {
    case WM_ACTIVATE:
        titleBar_->SetFormActive(LOWORD(message.WParam) != WA_INACTIVE);
        Invalidate();
        break;
    case WM_SIZE:
        titleBar_->UpdateButtonPictures();
        UpdateRegion();
        Invalidate();
        break;
    case WM_SETTEXT:
        titleBar_->SetCaption(form_->Caption());
        break;
    case CM_BORDERCHANGED:
        TakeCaption();
        break;
    }
}

void TskForm::WndProc(TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    TCustomPanel::WndProc(message);
}
