// Edits with a button and a pop-up: placing, opening and closing the
// pop-up, and the button's look.
#include "ToolEdit.h"

#include <algorithm>
#include <exception>

#include "SysUtils.h"

namespace {

// The edit window's colour request, reflected back to it.
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;

}

std::string PopupValueText(const TPopupValue& value)
{
    // Doubles go through FloatToStr and strings pass through unchanged; any other alternative
    // gives an empty text.
    if (const double* number = std::get_if<double>(&value)) return FloatToStr(*number);
    if (const std::string* text = std::get_if<std::string>(&value)) return *text;
    return "";
}

// ---- TPopupWindow

TPopupWindow::TPopupWindow(TWinControl* editor) : TCustomControl(editor), editor_(editor)
{
    // csAcceptsControls lets the pop-up's content be placed inside it. It stays hidden until
    // ShowPopupAt.
    SetControlStyle(ControlStyle() | csAcceptsControls | csReplicatable);
    SetCtl3D(false);
    SetVisible(false);
}

void TPopupWindow::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // The style is replaced, not added to, making a bordered top-level pop-up instead of a child;
    // WS_EX_TOOLWINDOW keeps it off the taskbar, and CS_SAVEBITS lets the system restore what lay
    // beneath it.
    params.Style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
    params.ExStyle = WS_EX_TOOLWINDOW;
    params.WindowClass.style |= CS_SAVEBITS;
    // Owned by the edit's window, the pop-up stays above it.
    params.WndParent = editor_ ? editor_->Handle() : nullptr;
}

void TPopupWindow::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_MOUSEACTIVATE:
        // A click in the pop-up does not activate it, so the edit's window keeps activation and
        // focus.
        message.Result = MA_NOACTIVATE;
        return;
    case CM_VISIBLECHANGED:
        // Shown without activation: the edit keeps the focus.
        if (Visible() || HandleAllocated()) ShowWindow(Handle(), Visible() ? SW_SHOWNA : SW_HIDE);
        return;
    }
    TCustomControl::WndProc(message);
}

void TPopupWindow::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    // Only the left button ends the pop-up: a release inside the client area accepts and one
    // outside cancels, leaving OnCloseUp to act on it.
    if (button != mbLeft) return;
    const RECT client = ClientRect();
    FinishPopup(PtInRect(&client, POINT{x, y}) != 0);
}

void TPopupWindow::FinishPopup(bool accept)
{
    // Without an OnCloseUp handler, the release has no effect.
    if (OnCloseUp) OnCloseUp(this, accept);
}

// ---- TEditButton

TEditButton::TEditButton(TCustomComboEdit* edit) : TUxSpeedButton(edit), edit_(edit)
{
    SetControlStyle(ControlStyle() | csReplicatable);
    SetParentShowHint(true);
}

void TEditButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        // A press while the pop-up is open closes it, accepting, and marks the Click that follows
        // to be dropped, so the same press does not reopen it; otherwise the edit takes focus
        // first when it can.
        noAction_ = edit_->popup_ && edit_->popupVisible_;
        if (noAction_)
            edit_->ClosePopup(true);
        else if (edit_->TabStop() && edit_->CanFocus() && !edit_->Focused())
            edit_->SetFocus();
    }
    TUxSpeedButton::MouseDown(button, shift, x, y);
}

void TEditButton::Click()
{
    // The mark is used once: the Click that follows the closing press is dropped and the mark is
    // cleared.
    if (noAction_) {
        noAction_ = false;
        return;
    }
    TUxSpeedButton::Click();
    // The edit decides whether the click counts; ButtonClickRequest ignores it while the edit is
    // read-only.
    edit_->ButtonClickRequest();
}

void TEditButton::Paint()
{
    TUxSpeedButton::Paint();
    // While the button is pressed, the base drawing stands. When raised, a face-coloured line at x
    // 0 and a highlight line at x 1 are drawn down its left side.
    if (State() == ubDown) return;
    TCanvas& canvas = *Canvas();
    canvas.Pen().SetColor(clBtnFace);
    canvas.MoveTo(0, 0);
    canvas.LineTo(0, Height() - 1);
    canvas.Pen().SetColor(clBtnHighlight);
    canvas.MoveTo(1, 1);
    canvas.LineTo(1, Height() - 2);
}

// ---- TCustomComboEdit

TCustomComboEdit::TCustomComboEdit(TComponent* owner) : TCustomMaskEdit(owner)
{
    // This runs before container_ is made, which SetBounds checks for.
    SetBounds(Left(), Top(), Width(), 21);
    container_ = new TWinControl(this);
    container_->SetControlStyle(container_->ControlStyle() | csReplicatable);
    // The container holds the button and the button fills it; UpdateButtonBounds later places
    // both.
    container_->SetBounds(0, 0, 21, 17);
    container_->SetParent(this);
    button_ = new TEditButton(this);
    button_->SetBounds(0, 0, container_->Width(), container_->Height());
    button_->SetParent(container_);
}

TCustomComboEdit::~TCustomComboEdit()
{
    button_->OnClick = nullptr;
}

void TCustomComboEdit::CreateParams(TCreateParams& params)
{
    TCustomMaskEdit::CreateParams(params);
    static constexpr DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    // ES_MULTILINE lets EM_SETRECTNP set a format rectangle, which ReserveButtonSpace uses to keep
    // the text out from under the button. editAlignment_ indexes alignments, so the alignment
    // values must run left, right, centre from zero.
    params.Style |= ES_MULTILINE | WS_CLIPCHILDREN | alignments[editAlignment_];
    params.Style &= ~ES_AUTOVSCROLL;
}

void TCustomComboEdit::CreateWnd()
{
    TCustomMaskEdit::CreateWnd();
    // A new window starts from its style, so read-only is set again from both flags, and then the
    // button and text rectangle are placed.
    SendMessageA(Handle(), EM_SETREADONLY, readOnly_ || !directInput_, 0);
    UpdateButtonBounds();
}

void TCustomComboEdit::SetEditAlignment(TAlignment alignment)
{
    if (editAlignment_ == alignment) return;
    editAlignment_ = alignment;
    // Alignment is part of the window style, so an existing window is rebuilt.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomComboEdit::SetReadOnly(bool readOnly)
{
    if (readOnly_ == readOnly) return;
    readOnly_ = readOnly;
    // The window is read-only while either flag asks for it; readOnly_ keeps only the caller's own
    // setting.
    TCustomMaskEdit::SetReadOnly(readOnly || !directInput_);
}

void TCustomComboEdit::SetDirectInput(bool directInput)
{
    // There is no early return, because ClosePopup calls this with the current value to undo the
    // read-only state that OpenPopup forced.
    TCustomMaskEdit::SetReadOnly(!directInput || readOnly_);
    directInput_ = directInput;
}

int TCustomComboEdit::ButtonWidth() const
{
    return button_->Width();
}

void TCustomComboEdit::SetButtonWidth(int width)
{
    if (width == ButtonWidth()) return;
    // A width of 0 or 1 hides the button altogether.
    container_->SetVisible(width > 1);
    // While the control is being created, the width is taken as given. Later, a width not narrower
    // than the client area changes only visibility and the glyph.
    if (controlState_ & csCreating) {
        container_->SetWidth(width);
        button_->SetWidth(width);
    } else if (width < ClientWidth()) {
        // csFixedWidth, which the drop-down kind sets, is cleared so the button can take the new
        // width.
        button_->SetControlStyle(button_->ControlStyle() & ~csFixedWidth);
        button_->SetWidth(width);
        container_->SetWidth(width);
        // Rebuilding the window reruns CreateWnd, which places the button and reserves its room.
        if (HandleAllocated()) RecreateWnd();
    }
    // The ellipsis glyph is drawn to fit the button's width, so it is drawn again at the new one.
    UpdateGlyph();
}

void TCustomComboEdit::SetGlyph(const TBitmap* glyph)
{
    button_->SetGlyph(glyph);
    // Setting the glyph directly marks the kind as custom without calling UpdateGlyph, so the
    // given glyph is not replaced.
    glyphKind_ = gkCustom;
}

void TCustomComboEdit::SetNumGlyphs(int count)
{
    // The count given is used only for custom glyphs; the built-in kinds fix their own.
    button_->SetNumGlyphs(glyphKind_ == gkDropDown || glyphKind_ == gkEllipsis ? 1
                          : glyphKind_ == gkDefault                          ? defaultNumGlyphs_
                                                                             : count);
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind kind)
{
    if (glyphKind_ == kind) return;
    glyphKind_ = kind;
    // A stream that names a custom glyph holds the glyph itself, next.
    if (kind == gkCustom && (ComponentState() & csReading)) button_->SetGlyph(nullptr);
    UpdateGlyph();
    if (kind == gkDefault && !button_->Glyph().Empty()) {
        // The button fits one frame of the default glyph plus 6 pixels and never shrinks: a
        // 48-wide glyph with 3 frames gives 16 + 6 = 22.
        const int width = std::max(button_->Glyph().Width() / std::max(button_->NumGlyphs(), 1) + 6, ButtonWidth());
        SetButtonWidth(width);
    } else if (kind == gkDropDown) {
        // A drop-down button is as wide as a vertical scroll bar and is then marked fixed-width;
        // the next SetButtonWidth clears that mark.
        SetButtonWidth(GetSystemMetrics(SM_CXVSCROLL));
        button_->SetControlStyle(button_->ControlStyle() | csFixedWidth);
    }
}

void TCustomComboEdit::UpdateGlyph()
{
    switch (glyphKind_) {
    case gkDefault: {
        bool free = false;
        // free reports whether this method must delete the bitmap that GetDefaultGlyph returned.
        TBitmap* glyph = GetDefaultGlyph(free);
        button_->SetGlyph(glyph);
        if (free) delete glyph;
        button_->SetNumGlyphs(defaultNumGlyphs_);
        break;
    }
    case gkDropDown: {
        TBitmap arrow;
        // The system's combo-box arrow (OBM_COMBO).
        arrow.SetHandle(LoadBitmapA(nullptr, MAKEINTRESOURCEA(32738)));
        button_->SetGlyph(&arrow);
        button_->SetNumGlyphs(1);
        break;
    }
    case gkEllipsis: {
        // Three 2 x 2 dots spread over the button's width.
        TBitmap dots;
        // The dots are drawn within the button's width less 6, and at least 1 pixel.
        const int width = std::max(1, ButtonWidth() - 6);
        dots.SetMonochrome(true);
        dots.SetSize(width, 4);
        TCanvas& canvas = dots.Canvas();
        canvas.Brush().SetColor(clWhite);
        canvas.FillRect(Rect(0, 0, width, 4));
        const int gap = std::clamp((width - 6) / 2, 1, 3);
        // For a 21-wide button: width 15, gap clamp(4, 1, 3) = 3 and x0 (15 - 6 - 6) / 2 = 1, so
        // the dots start at 1, 6 and 11.
        const int x0 = (width - 6 - 2 * gap) / 2;
        canvas.Brush().SetColor(clBlack);
        for (int i = 0; i < 3; ++i) canvas.FillRect(Bounds(x0 + i * (gap + 2), 1, 2, 2));
        button_->SetGlyph(&dots);
        button_->SetNumGlyphs(1);
        break;
    }
    case gkCustom:
        // A custom glyph is left as it was set.
        break;
    }
}

void TCustomComboEdit::UpdateButtonBounds()
{
    // In the client area: inside the sunken border's two pixels, or the
    // flat border's line.
    const int w = button_->Width();
    if (BorderStyle() == bsNone)
        container_->SetBounds(Width() - w, 0, w, Height());
    else if (Ctl3D())
        container_->SetBounds(Width() - w - 4, 0, w, Height() - 4);
    else
        container_->SetBounds(Width() - w - 2, 2, w, Height() - 4);
    // The button is stretched to whatever height the container was given.
    button_->SetBounds(0, 0, w, container_->Height());
    // The text rectangle follows the button's new width.
    ReserveButtonSpace();
}

void TCustomComboEdit::ReserveButtonSpace()
{
    // Without a window there is no rectangle to set; CreateWnd reaches this again through
    // UpdateButtonBounds.
    if (!HandleAllocated()) return;
    const int buttonRoom = container_->Visible() ? container_->Width() : 0;
    // The text keeps clear of the visible button plus 2 pixels: a client width of 117 with a
    // 21-wide button gives a right edge of 94. EM_SETRECTNP sets this without redrawing.
    RECT rect{0, 0, ClientWidth() - buttonRoom - 2, ClientHeight() + 1};
    SendMessageA(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
}

int TCustomComboEdit::MinEditHeight()
{
    auto textHeight = [](HFONT font) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        return static_cast<int>(metrics.tmHeight);
    };
    const int system = textHeight(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    // The smaller of the system and control font heights, plus four borders and one pixel: a
    // 16-pixel font with 1-pixel borders gives 21.
    return std::min(system, textHeight(Font()->Handle())) + 4 * GetSystemMetrics(SM_CYBORDER) + 1;
}

void TCustomComboEdit::SetBounds(int left, int top, int width, int height)
{
    // A height being loaded from a stream is kept as it is; container_ is checked because the
    // constructor calls this before making it.
    if (!(ComponentState() & csLoading) && container_) height = std::max(height, MinEditHeight());
    TCustomMaskEdit::SetBounds(left, top, width, height);
    if (container_) UpdateButtonBounds();
}

void TCustomComboEdit::SetEditCaret()
{
    HDC dc = GetDC(Handle());
    HGDIOBJ previous = SelectObject(dc, Font()->Handle());
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(Handle(), dc);
    // The caret matches the font's height and is two pixels wide for bold text.
    CreateCaret(Handle(), nullptr, (Font()->GetStyle() & fsBold) ? 2 : 1, metrics.tmHeight);
    ShowCaret(Handle());
}

// ---- The pop-up

void TCustomComboEdit::OpenPopup(bool disableEdit)
{
    // Without a pop-up, on a read-only edit, or with the pop-up already open, nothing happens.
    if (!popup_ || ReadOnly() || popupVisible_) return;
    RECT window;
    GetWindowRect(Handle(), &window);
    const POINT p{window.left, window.top};
    // Placement uses the primary screen's size only.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int popupWidth = popup_->Width(), popupHeight = popup_->Height();
    int y = p.y + Height();
    // The pop-up goes below the edit unless that would pass the screen's bottom, and above it
    // otherwise.
    if (y + popupHeight > screenHeight) y = p.y - popupHeight;
    int x = 0;
    // Right alignment lines up the right edges and falls back to the left edge if that leaves the
    // screen; left alignment does the reverse. With a 1024-wide screen and a 100-wide edit at 900,
    // a 200-wide pop-up moves to 900 + 100 - 200 = 800.
    if (PopupAlign == epaRight) {
        x = p.x + Width() - popupWidth;
        if (x < 0) x = p.x;
    } else {
        x = p.x;
        if (x + popupWidth > screenWidth) x = p.x + Width() - popupWidth;
    }
    // Finally the pop-up is forced inside the screen's width.
    x = std::max(x, 0);
    if (x + popupWidth > screenWidth) x = screenWidth - popupWidth;

    const std::string text = Text();
    // An empty text sends a default-constructed value instead of an empty string.
    PushValueToPopup(text.empty() ? TPopupValue{} : TPopupValue{text});
    // The edit takes focus before the pop-up shows, since the pop-up never activates.
    if (CanFocus()) SetFocus();
    ShowPopupAt(POINT{x, y});
    popupVisible_ = true;
    // The base edit is made read-only without touching readOnly_, and its caret is hidden;
    // ClosePopup restores both through SetDirectInput and SetEditCaret.
    if (disableEdit) {
        TCustomMaskEdit::SetReadOnly(true);
        HideCaret(Handle());
    }
}

void TCustomComboEdit::ShowPopupAt(POINT screen)
{
    // The pop-up is moved and shown without activation and keeps its own size; SetVisible then
    // brings the control's flag into line.
    SetWindowPos(popup_->Handle(), HWND_TOP, screen.x, screen.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    popup_->SetVisible(true);
}

void TCustomComboEdit::HidePopupWindow()
{
    SetWindowPos(popup_->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    popup_->SetVisible(false);
}

void TCustomComboEdit::PushValueToPopup(const TPopupValue& value)
{
    popup_->SetValue(value);
}

TPopupValue TCustomComboEdit::PullValueFromPopup()
{
    return popup_->GetValue();
}

void TCustomComboEdit::ClosePopup(bool accept)
{
    if (!popup_ || !popupVisible_) return;
    // Any window other than the edit that holds the mouse capture is told to cancel its mode
    // first.
    if (HWND capture = GetCapture(); capture && capture != Handle()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
    // A pop-up that cannot give its value still closes; the failure is
    // reported once it has, and nothing is applied.
    TPopupValue value;
    std::exception_ptr failure;
    try {
        // The value is pulled while the pop-up is still showing.
        value = PullValueFromPopup();
    } catch (...) {
        failure = std::current_exception();
    }
    HidePopupWindow();
    try {
        if (CanFocus()) SetFocus();
        if (GetFocus() == Handle()) SetEditCaret();
    } catch (...) {
        // Losing the focus elsewhere must not keep the pop-up's value out.
    }
    // The flag is cleared before the value is applied, so the text change goes through the base
    // Change and not PopupTextChanged.
    popupVisible_ = false;
    // This restores the window's read-only state from readOnly_ and directInput_, undoing
    // OpenPopup's disableEdit.
    SetDirectInput(directInput_);
    Invalidate();
    // All closing state is restored before the failure is raised again.
    if (failure) std::rethrow_exception(failure);
    // A cancelled close, a value that CanAcceptPopupValue refuses, or an edit that cannot be
    // modified leaves the text as it was.
    if (accept && CanAcceptPopupValue(value) && EditCanModify()) {
        ApplyPopupValue(value);
        if (Focused()) SelectAll();
    }
}

void TCustomComboEdit::ApplyPopupValue(const TPopupValue& value)
{
    const std::string text = PopupValueText(value);
    // An unchanged text sets nothing and leaves Modified alone.
    if (Text() == text) return;
    TControl::SetText(text);
    SetModified(true);
    // popupVisible_ is taken again from the pop-up's own visibility after the text has changed.
    popupVisible_ = popup_ && popup_->Visible();
}

void TCustomComboEdit::ButtonClickRequest()
{
    // A read-only edit ignores both the button and its shortcut key.
    if (!ReadOnly()) DoButtonClick();
}

void TCustomComboEdit::DoButtonClick()
{
    // OnButtonClick runs first, whether or not there is a pop-up; if there is one, the click then
    // toggles it.
    if (OnButtonClick) OnButtonClick(this);
    if (!popup_) return;
    if (popupVisible_)
        ClosePopup(true);
    else
        OpenPopup(true);
}

// ---- Keys, mouse and focus

void TCustomComboEdit::KeyDown(WORD& key, TShiftState shift)
{
    TCustomMaskEdit::KeyDown(key, shift);
    // This is checked after the base handler, which may already have used the key. The click key
    // is swallowed even when there is no button to click.
    if (key && ClickKey != scNone && ShortCutFromKey(key) == ClickKey) {
        if (ButtonWidth() > 0) ButtonClickRequest();
        key = 0;
    }
}

void TCustomComboEdit::KeyPress(char& key)
{
    // With the pop-up open, Enter accepts and Escape cancels, and the key goes no further.
    if ((key == '\r' || key == '\x1b') && popup_ && popupVisible_) {
        ClosePopup(key == '\r');
        key = 0;
        return;
    }
    // A multi-line edit window keeps Enter and Escape from the form: they
    // go on to it here, so its default and cancel buttons work.
    if (key == '\r' || key == '\x1b') {
        if (TForm* form = GetParentForm(this))
            form->Perform(CM_DIALOGKEY, key == '\r' ? VK_RETURN : VK_ESCAPE, 0);
    }
    TCustomMaskEdit::KeyPress(key);
    // Otherwise Enter would put a line break into the multi-line window.
    if (key == '\r') key = 0;
}

void TCustomComboEdit::DoEnter()
{
    // When the edit is entered by a mouse click, the click places the caret; the whole text is
    // selected only with direct input.
    if (AutoSelect && !(GetKeyState(VK_LBUTTON) & 0x8000) && directInput_) SelectAll();
    // The masked edit keeps the text it is entered with, for Escape; its
    // own selecting would ignore DirectInput.
    const bool autoSelect = AutoSelect;
    AutoSelect = false;
    try {
        TCustomMaskEdit::DoEnter();
    } catch (...) {
        AutoSelect = autoSelect;
        throw;
    }
    AutoSelect = autoSelect;
}

void TCustomComboEdit::ShowTextThatFitsFromItsStart()
{
    // The multi-line window scrolls only to keep the caret in sight: a text
    // that grew past the field and shrank back would stay scrolled, its
    // first characters cut off at the left.
    if (!HandleAllocated()) return;
    // The low word of EM_POSFROMCHAR is a signed x. A value left of the format rectangle's edge
    // means the first character has scrolled out of view.
    const auto first = static_cast<short>(LOWORD(SendMessageA(Handle(), EM_POSFROMCHAR, 0, 0)));
    RECT format{};
    SendMessageA(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    if (first >= format.left) return;
    const std::string text = TControl::Text();
    HDC dc = GetDC(Handle());
    HGDIOBJ previous = SelectObject(dc, Font()->Handle());
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(Handle(), dc);
    // Room is kept for the caret after the last character.
    if (extent.cx + 2 > format.right - format.left) return;
    // Scrolling back one character more than the text holds always reaches its start: 10
    // characters scroll by -11.
    const int back = -static_cast<int>(text.size()) - 1;
    SendMessageA(Handle(), EM_LINESCROLL, static_cast<WPARAM>(back), 0);
}

void TCustomComboEdit::Change()
{
    ShowTextThatFitsFromItsStart();
    // While the pop-up is open, text changes go to PopupTextChanged instead of the base Change.
    if (popupVisible_)
        PopupTextChanged();
    else
        TCustomMaskEdit::Change();
}

void TCustomComboEdit::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_SETFOCUS:
        // focused_ follows the window's focus, and the caret is set only after the base handler
        // has dealt with the focus.
        focused_ = true;
        TCustomMaskEdit::WndProc(message);
        SetEditCaret();
        return;
    case WM_KILLFOCUS:
        focused_ = false;
        // WParam names the window receiving focus: focus moving into the pop-up keeps it open, and
        // focus going anywhere else closes it without accepting.
        if (popup_ && popupVisible_ && reinterpret_cast<HWND>(message.WParam) != popup_->Handle()) ClosePopup(false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (popup_) {
            // A click in the edit takes focus; if focus is refused the click is dropped, and
            // otherwise an open pop-up closes without accepting.
            if (CanFocus()) SetFocus();
            if (!Focused()) return;
            if (popupVisible_) ClosePopup(false);
        }
        break;
    case WM_PASTE:
    case WM_CUT:
        // Without direct input, or while read-only, paste and cut never reach the window.
        if (!directInput_ || ReadOnly()) return;
        break;
    case WM_GETDLGCODE:
        // The window is multi-line only to keep the button's room, and such
        // a window asks for every key: Tab would stay in it as a character
        // that no number takes, and the focus with it.
        TCustomMaskEdit::WndProc(message);
        // Only Tab is handed back to the dialog; every other key is still wanted.
        if (message.WParam == VK_TAB) message.Result &= ~DLGC_WANTALLKEYS;
        return;
    case CM_CANCELMODE: {
        auto* other = reinterpret_cast<TControl*>(message.LParam);
        // LParam is the control that caused the cancel. This edit, its button, its container, the
        // pop-up or anything inside the pop-up keeps the pop-up open; anything else closes it
        // without accepting.
        bool ours = other == this || other == popup_ || other == button_ || other == container_;
        for (TControl* c = other; c && !ours; c = c->Parent()) ours = c == popup_;
        if (!ours && popupVisible_) ClosePopup(false);
        break;
    }
    case CM_ENABLEDCHANGED:
        button_->SetEnabled(Enabled());
        break;
    case CM_BIDIMODECHANGED:
        if (popup_) popup_->SetBiDiMode(BiDiMode());
        break;
    case CM_FONTCHANGED:
        TCustomMaskEdit::WndProc(message);
        // The base handler applies the new font first, and then the text rectangle is set again.
        ReserveButtonSpace();
        return;
    case CM_CTL3DCHANGED:
        TCustomMaskEdit::WndProc(message);
        // A border change moves the button, so it is placed again after the base handler has run.
        UpdateButtonBounds();
        return;
    case CN_CTLCOLOREDIT:
        TCustomMaskEdit::WndProc(message);
        // After the base handler has set up the colours, a disabled edit draws its text in
        // clGrayText, unless the background is that colour too, in which case it keeps the font's
        // colour so the text stays visible.
        SetTextColor(reinterpret_cast<HDC>(message.WParam),
                     ColorToRGB(!Enabled() && Color() != clGrayText ? clGrayText : Font()->GetColor()));
        return;
    }
    TCustomMaskEdit::WndProc(message);
}
