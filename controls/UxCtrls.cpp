// The shadow label: its caption drawn twice, the shadow first.
#include "UxCtrls.h"

#include "FlagScope.h"
#include "UxUtils.h"

bool IsAccelerator(char key, const std::string& caption)
{
    // The loop stops before the last character, so a trailing "&" names no key, and only the first
    // single "&" decides. For "Save &&Exit &All" the "&&" is stepped over by the increment below,
    // and "a" then matches "A".
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        // CharUpperA, given a character in the low word of its pointer argument, answers the
        // upper-case character the same way, so the two results compare as characters.
        if (caption[i + 1] != '&') return CharUpperA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<BYTE>(key)))) ==
                                          CharUpperA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<BYTE>(caption[i + 1]))));
        ++i;
    }
    return false;
}

TAlignment BiDiAlignment(const TControl& control, TAlignment alignment)
{
    if (!control.UseRightToLeftAlignment() || alignment == taCenter) return alignment;
    return alignment == taLeftJustify ? taRightJustify : taLeftJustify;
}

int DrawTextWithShadow(HDC dc, const std::string& text, RECT& rect, UINT format, int shadowSize, COLORREF shadowColor,
                       TShadowPosition position)
{
    RECT shadow = rect;
    const int s = shadowSize;
    const bool left = position == spLeftTop || position == spLeftBottom;
    const bool top = position == spLeftTop || position == spRightTop;
    // The shadow moves ShadowSize towards the chosen corner: spLeftBottom with size 2 moves it by
    // (-2, +2).
    OffsetRect(&shadow, left ? -s : s, top ? -s : s);
    // SetTextColor answers the DC's previous colour, which is put back before the second call so
    // the text itself keeps the caller's colour.
    const COLORREF textColor = SetTextColor(dc, shadowColor);
    const int height = DrawTextA(dc, text.data(), static_cast<int>(text.size()), &shadow, format);
    SetTextColor(dc, textColor);
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rect, format);
    UnionRect(&rect, &rect, &shadow);
    // With a height of 13 and a size of 1 this answers 14; zero or a negative height is passed
    // through as it is.
    return height > 0 ? height + s : height;
}

TUxCustomLabel::TUxCustomLabel(TComponent* owner) : TGraphicControl(owner)
{
    // With csOpaque set the label starts out non-transparent.
    SetControlStyle(ControlStyle() | csOpaque | csReplicatable);
    SetBounds(0, 0, 65, 17);
}

// The free notification lets Notification clear focusControl_ when the control is destroyed. The
// old control's notification is removed first. A repaint is needed only when ShowFocus draws the
// focus rectangle.
void TUxCustomLabel::SetFocusControl(TWinControl* control)
{
    if (focusControl_ == control) return;
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = control;
    if (control) control->FreeNotification(this);
    if (showFocus_) Invalidate();
}

void TUxCustomLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TUxCustomLabel::SetAlignment(TAlignment alignment)
{
    if (alignment_ == alignment) return;
    alignment_ = alignment;
    Invalidate();
}

// FitToText does nothing while AutoSize is off, so turning it off keeps the current size.
void TUxCustomLabel::SetAutoSize(bool autoSize)
{
    if (autoSize_ == autoSize) return;
    autoSize_ = autoSize;
    FitToText();
}

void TUxCustomLabel::SetLayout(TTextLayout layout)
{
    if (layout_ == layout) return;
    layout_ = layout;
    Invalidate();
}

void TUxCustomLabel::SetShadowColor(TColor color)
{
    if (shadowColor_ == color) return;
    shadowColor_ = color;
    Invalidate();
}

// The shadow offset widens the drawn rectangle through the union in DrawTextWithShadow, so the
// fitted size changes with it.
void TUxCustomLabel::SetShadowSize(uint8_t size)
{
    if (shadowSize_ == size) return;
    shadowSize_ = size;
    FitToText();
    Invalidate();
}

void TUxCustomLabel::SetShadowPos(TShadowPosition position)
{
    if (shadowPos_ == position) return;
    shadowPos_ = position;
    Invalidate();
}

void TUxCustomLabel::SetWordWrap(bool wordWrap)
{
    if (wordWrap_ == wordWrap) return;
    wordWrap_ = wordWrap;
    FitToText();
}

void TUxCustomLabel::SetShowAccelChar(bool show)
{
    if (showAccelChar_ == show) return;
    showAccelChar_ = show;
    Invalidate();
}

void TUxCustomLabel::SetShowFocus(bool show)
{
    if (showFocus_ == show) return;
    showFocus_ = show;
    Invalidate();
}

void TUxCustomLabel::SetTransparent(bool transparent)
{
    if (Transparent() == transparent) return;
    SetControlStyle(transparent ? ControlStyle() & ~csOpaque : ControlStyle() | csOpaque);
    Invalidate();
}

UINT TUxCustomLabel::TextFlags() const
{
    // No vertical flag is given; Paint places the text vertically by measuring it first.
    return (wordWrap_ ? DT_WORDBREAK : 0) | AlignmentDrawFlag(alignment_) | DT_EXPANDTABS;
}

void TUxCustomLabel::DrawLabelText(RECT& rect, UINT flags)
{
    std::string text = GetLabelText();
    // Measuring empty text, or a lone "&" that prefix processing draws as nothing, gives no
    // height; the added space keeps one line's height.
    if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += ' ';
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    flags = DrawTextBiDiModeFlags(flags);
    TCanvas& canvas = *Canvas();
    canvas.SetFont(*Font());
    canvas.Font().SetColor(GetDefaultFontColor());
    TColor shadowColor = shadowColor_;
    int shadowSize = shadowSize_;
    TShadowPosition position = shadowPos_;
    // A disabled label draws grey text over a highlight shadow.
    if (!Enabled()) {
        canvas.Font().SetColor(clGrayText);
        shadowColor = clBtnHighlight;
        // The engraved look: a disabled label always casts its highlight.
        if (shadowSize == 0) {
            shadowSize = 1;
            position = spRightBottom;
        }
    }
    // DrawTextWithShadow uses raw GDI, so the font, text colour and transparent background are set
    // on the DC itself.
    HDC dc = canvas.Handle();
    SelectObject(dc, canvas.Font().Handle());
    SetTextColor(dc, ColorToRGB(canvas.Font().GetColor()));
    SetBkMode(dc, TRANSPARENT);
    DrawTextWithShadow(dc, text, rect, flags, shadowSize, ColorToRGB(shadowColor), position);
}

void TUxCustomLabel::Paint()
{
    TCanvas& canvas = *Canvas();
    const RECT client = ClientRect();
    if (!Transparent()) {
        canvas.Brush().SetColor(Color());
        canvas.Brush().SetStyle(bsSolid);
        canvas.FillRect(client);
    }
    canvas.Brush().SetStyle(bsClear);
    // The one-pixel inset on each side matches the InflateRect in FitToText.
    RECT rect{client.left + 1, client.top, client.right - 1, client.bottom};
    const UINT flags = TextFlags();
    // With Height 40 and measured text 14 high from the top, shift is 26: tlCenter moves the text
    // down 13 and tlBottom moves it down 26.
    if (layout_ != tlTop) {
        RECT measured = rect;
        DrawLabelText(measured, flags | DT_CALCRECT);
        const int shift = Height() - measured.bottom;
        OffsetRect(&measured, 0, layout_ == tlBottom ? shift : shift / 2);
        rect.top = measured.top;
        rect.bottom = measured.bottom;
    }
    DrawLabelText(rect, flags);
    // focused_ is set by CM_FOCUSCHANGED, and no focus rectangle is drawn at design time.
    if (showFocus_ && focused_ && !(ComponentState() & csDesigning)) {
        InflateRect(&rect, 1, 0);
        canvas.Brush().SetColor(Color());
        canvas.Brush().SetStyle(bsSolid);
        canvas.DrawFocusRect(rect);
    }
}

void TUxCustomLabel::FitToText()
{
    // fitting_ refuses a nested call while a fit is running.
    if (!autoSize_ || fitting_) return;
    TFlagScope guard(fitting_);
    HDC screen = GetDC(nullptr);
    RECT rect{};
    {
        // The canvas draws on the screen DC only inside this block, and the DC is released after
        // it.
        TCanvasDCScope scope(*Canvas(), screen);
        const RECT client = ClientRect();
        rect = RECT{client.left + 1, client.top, client.right - 1, client.bottom};
        DrawLabelText(rect, (wordWrap_ ? DT_WORDBREAK : 0) | DT_EXPANDTABS | DT_CALCRECT);
    }
    ReleaseDC(nullptr, screen);
    InflateRect(&rect, 1, 0);
    const int width = rect.right - rect.left;
    // A right-justified label, after the right-to-left swap, keeps its right edge. With Left 100,
    // Width 80 and a new width of 50, Left becomes 130.
    const int left = BiDiAlignment(*this, alignment_) == taRightJustify ? Left() + Width() - width : Left();
    SetBounds(left, Top(), width, rect.bottom - rect.top);
}

void TUxCustomLabel::MouseEnter()
{
    if (OnMouseEnter) OnMouseEnter(this);
}

void TUxCustomLabel::MouseLeave()
{
    if (OnMouseLeave) OnMouseLeave(this);
}

void TUxCustomLabel::RefreshMouseInside()
{
    POINT cursor;
    GetCursorPos(&cursor);
    bool inside = false;
    // The pointer counts as inside only when the label is enabled, its parent has a window, it is
    // the parent's control under the cursor, and the application is in the foreground.
    if (Enabled() && Parent() && Parent()->HandleAllocated()) {
        POINT local = Parent()->ScreenToClient(cursor);
        inside = Parent()->ControlAtPos(local, false) == this && IsAppForeground();
    }
    // MouseEnter or MouseLeave fires only when the answer changes.
    if (inside == mouseInside_) return;
    mouseInside_ = inside;
    if (inside)
        MouseEnter();
    else
        MouseLeave();
}

void TUxCustomLabel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // While the left button is held, dragging_ holds back CM_MOUSELEAVE; MouseUp clears it and
    // then settles the state.
    if (button == mbLeft && Enabled()) dragging_ = true;
    if (button == mbRight) RefreshMouseInside();
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TUxCustomLabel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) dragging_ = false;
    TGraphicControl::MouseUp(button, shift, x, y);
    RefreshMouseInside();
}

void TUxCustomLabel::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_TEXTCHANGED:
        Invalidate();
        FitToText();
        break;
    case CM_FONTCHANGED:
        FitToText();
        break;
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
        // The base handler runs first so that Enabled and Visible already hold their new values
        // when the pointer is checked.
        TGraphicControl::WndProc(message);
        RefreshMouseInside();
        return;
    case CM_MOUSEENTER:
        if (!mouseInside_ && Enabled() && IsAppForeground()) {
            mouseInside_ = true;
            MouseEnter();
        }
        break;
    case CM_MOUSELEAVE:
        if (mouseInside_ && Enabled() && !dragging_) {
            mouseInside_ = false;
            MouseLeave();
        }
        break;
    case CM_FOCUSCHANGED: {
        // LParam carries the control that now has the focus; the label counts as focused only when
        // that control is its FocusControl.
        const bool focused = focusControl_ && reinterpret_cast<TControl*>(message.LParam) == focusControl_;
        if (focused != focused_) {
            focused_ = focused;
            if (showFocus_) Invalidate();
        }
        break;
    }
    case CM_DIALOGCHAR:
        // An accelerator hit moves the focus to FocusControl, if it can take it, and sets Result
        // to 1. The base handler is then skipped.
        if (showAccelChar_ && Enabled() && focusControl_ && IsAccelerator(static_cast<char>(message.WParam), Caption())) {
            if (focusControl_->CanFocus()) focusControl_->SetFocus();
            message.Result = 1;
            return;
        }
        break;
    }
    TGraphicControl::WndProc(message);
}
