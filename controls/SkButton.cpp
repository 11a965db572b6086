/*
 * Themed push buttons drawn from skin bitmaps. TskCustomButton paints into an off-screen 24-bit
 * bitmap: first a background, then one of three frames of the theme's button strip, then the focus
 * mark and the caption, and copies the result to the screen in one draw. TskButton adds a built-in
 * or file theme, an optional glyph beside the caption, default and cancel keys, accelerators and a
 * repeat timer. Its pressed_ and mouseOver_ flags are set by mouse, keyboard and control messages
 * and decide which frame Paint picks.
 */
#include "SkButton.h"

#include <algorithm>

#include "ActnList.h"
#include "ComCtrls.h"
#include "GdiHandle.h"
#include "SkPublic.h"
#include "SysUtils.h"
#include "UxCtrls.h"

namespace {

// Every themed button answers it: dialog characters reach buttons without
// Alt while such a button has the focus.
constexpr UINT SkButtonQuery = WM_APP + 3000;

}

// ---- TskCustomButton

TskCustomButton::TskCustomButton(TComponent* owner) : TCustomControl(owner)
{
    // Buttons hold no child controls and get no separate double-click handling.
    SetControlStyle(ControlStyle() & ~(csAcceptsControls | csDoubleClicks));
    SetTabStop(true);
}

TskCustomButton::~TskCustomButton() = default;

void TskCustomButton::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    AdjustToBitmap();
}

void TskCustomButton::AdjustToBitmap()
{
    if (!autoSize_) return;
    TBitmap bitmap;
    LoadThemeBitmap(FaceStyle(), skItem::Button, &bitmap);
    // Without a theme bitmap a 74 x 21 strip is assumed; the strip holds three frames side by
    // side, so the button becomes a third as wide, 24 x 21 by default.
    const int w = bitmap.Empty() ? 74 : bitmap.Width(), h = bitmap.Empty() ? 21 : bitmap.Height();
    SetBounds(Left(), Top(), w / 3, h);
}

void TskCustomButton::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    bitmapTransparent_ = transparent;
    Invalidate();
}

void TskCustomButton::GetFace(int frame, TBitmap& face)
{
    TskUIStyle effective;
    // A file theme supplies the frame when UsingFileTheme says so; otherwise the built-in style it
    // resolved into Effective does.
    if (UsingFileTheme(FaceTheme(), FaceStyle(), effective))
        FaceTheme()->GetBitmapInto(skFile::Button, face, frame, 3);
    else
        GetThemeBitmap(effective, skItem::Button, &face, frame, 3);
}

void TskCustomButton::Paint()
{
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0) return;
    TBitmap face;
    try {
        // Frame 1 for disabled or idle, 2 under the mouse, 3 pressed; disabled wins over pressed.
        // A failing theme leaves a blank 74 x 21 face instead of aborting the paint.
        GetFace(!Enabled() ? 1 : pressed_ ? 3 : mouseOver_ ? 2 : 1, face);
    } catch (const Exception&) {
        face.SetSize(74, 21);
    }
    face.SetTransparent(bitmapTransparent_);

    TBitmap buffer;
    buffer.SetPixelFormat(pf24bit);
    buffer.SetSize(w, h);
    TCanvas& canvas = buffer.Canvas();
    // On a tab sheet, the sheet itself is painted with the viewport shifted by the button's
    // position, so its background lines up under the button.
    if (auto* sheet = dynamic_cast<TTabSheet*>(Parent()); transparent_ && sheet) {
        // A page shows the page control behind it, not its own colour.
        TSavedDC saved(canvas.Handle());
        OffsetViewportOrgEx(canvas.Handle(), -Left(), -Top(), nullptr);
        PaintParentBackground(canvas, *sheet);
    } else if (transparent_) {
        PaintParentBackground(canvas, *this);
    } else {
        canvas.Brush().SetColor(Color());
        canvas.FillRect(Rect(0, 0, w, h));
    }
    DrawFace(canvas, face);
    if (Focused() && TabStop()) DrawFocus(canvas);
    // A blank or whitespace-only caption is not drawn.
    if (!Trim(Caption()).empty()) DrawCaption(canvas);
    Canvas()->Draw(0, 0, buffer);
}

void TskCustomButton::DrawFace(TCanvas& canvas, TBitmap& face)
{
    DrawSkinBitmap(face, canvas, Rect(0, 0, Width(), Height()), bitmapTransparent_);
}

void TskCustomButton::DrawFocus(TCanvas& canvas)
{
    canvas.Brush().SetStyle(bsSolid);
    canvas.DrawFocusRect(Rect(FocusedRectMargin, FocusedRectMargin, Width() - FocusedRectMargin, Height() - FocusedRectMargin));
}

void TskCustomButton::DrawCaption(TCanvas& canvas)
{
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().Assign(Font());
    // TskButton::DrawFocus sets boldOnce_ for some styles, and Paint calls it before DrawCaption.
    // The flag is cleared after one caption, so each focused paint must set it again.
    if (boldOnce_) canvas.Font().SetStyle(canvas.Font().GetStyle() | fsBold);
    boldOnce_ = false;
    const std::string caption = Caption();
    TRect measured = Rect(0, 0, Width(), Height());
    // DT_CALCRECT only measures: Measured takes the wrapped text's size, which is used to centre
    // Place in the button.
    canvas.TextRect(measured, caption, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_CENTER);
    TRect place = Bounds((Width() - RectWidth(measured)) / 2, (Height() - RectHeight(measured)) / 2, RectWidth(measured),
                         RectHeight(measured));
    if (pressed_) OffsetRect(&place, 1, 1);
    const UINT format = DT_WORDBREAK | DT_EXPANDTABS | DT_CENTER;
    // Disabled text is embossed: a white copy one pixel off, then the text in gray over it.
    if (!Enabled()) {
        TRect shadow = place;
        OffsetRect(&shadow, 1, 1);
        canvas.Font().SetColor(clWhite);
        canvas.TextRect(shadow, caption, format);
        canvas.Font().SetColor(clGray);
    }
    canvas.TextRect(place, caption, format);
}

void TskCustomButton::WndProc(TMessage& message)
{
    switch (message.Msg) {
    // Paint covers every pixel from its buffer, so erasing first would only flicker.
    case WM_ERASEBKGND:
        message.Result = 1;
        return;
    // Answering 1 marks the focused window as a themed button for CM_DIALOGCHAR.
    case SkButtonQuery:
        message.Result = 1;
        return;
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
        Invalidate();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Repaints after the base has handled the focus change, so Focused() already gives the new
        // state.
        TCustomControl::WndProc(message);
        Invalidate();
        return;
    }
    TCustomControl::WndProc(message);
}

// ---- TskButton

TskButton::TskButton(TComponent* owner) : TskCustomButton(owner), style_(FormStyleOfOwner(owner))
{
    SetBounds(Left(), Top(), 80, 27);
    ApplyTheme();
}

void TskButton::SetUIStyle(TskUIStyle style)
{
    style_ = style;
    ApplyTheme();
    AdjustToBitmap();
    Invalidate();
}

void TskButton::SetFileTheme(TskFileTheme* theme)
{
    // The free notification lets Notification clear fileTheme_ if the theme is destroyed first.
    if (fileTheme_) fileTheme_->RemoveFreeNotification(this);
    fileTheme_ = theme;
    if (fileTheme_) fileTheme_->FreeNotification(this);
    SetUIStyle(style_);
}

void TskButton::Notification(TComponent* component, TOperation operation)
{
    TskCustomButton::Notification(component, operation);
    if (operation == opRemove && component == fileTheme_) {
        fileTheme_ = nullptr;
        SetUIStyle(Ocean);
    }
}

void TskButton::ActionChange(TObject* sender, bool checkDefaults)
{
    TskCustomButton::ActionChange(sender, checkDefaults);
    // An action's image becomes the glyph only when no glyph is set yet.
    if (TBitmap picture; glyph_.Empty() && DrawActionImage(dynamic_cast<TBasicAction*>(sender), picture))
        glyph_.Assign(&picture);
    Invalidate();
}

void TskButton::ApplyTheme()
{
    TskUIStyle effective;
    if (UsingFileTheme(fileTheme_, style_, effective)) {
        SetTransparent(fileTheme_->GetBool(skFile::ButtonTransparent));
        Font()->SetColor(fileTheme_->ColorOr(skFile::ButtonFont, clBlack));
    } else {
        SetTransparent(GetThemeBool(effective, skItem::ButtonTransparent));
        Font()->SetColor(clBlack);
    }
}

void TskButton::SetDefault(bool value)
{
    default_ = value;
    activeDefault_ = value;
    // Sends the form a CM_FOCUSCHANGED naming its active control, the message whose handling below
    // sets activeDefault_.
    if (TForm* form = Parent() ? GetParentForm(this) : nullptr)
        form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TskButton::GlyphLayout(TCanvas& canvas, POINT& glyph, POINT& text, int& glyphWidth)
{
    const int W = Width(), H = Height();
    const int tw = canvas.TextWidth(Caption()), th = canvas.TextHeight(Caption());
    const int gh = glyph_.Height();
    // A glyph twice as wide as high holds an enabled and a disabled image, so one image is square:
    // a 32 x 16 glyph counts as 16 wide.
    glyphWidth = glyph_.Width() == 2 * gh ? gh : glyph_.Width();
    const int gw = glyphWidth;
    switch (Layout) {
    case blGlyphLeft:
        // Glyph and text are centred as one block with Spacing between them: width 80, glyph 16,
        // text 40 and Spacing 4 put the glyph at 10 and the text at 30.
        glyph = {(W - gw - tw - Spacing) / 2, (H - gh) / 2};
        text = {glyph.x + gw + Spacing, (H - th) / 2};
        break;
    case blGlyphRight:
        glyph = {(W + tw + Spacing - gw) / 2, (H - gh) / 2};
        text = {glyph.x - tw - Spacing, (H - th) / 2};
        break;
    case blGlyphTop:
        glyph = {(W - gw) / 2, (H - th - gh - Spacing) / 2};
        text = {(W - tw) / 2, glyph.y + gh + Spacing};
        break;
    case blGlyphBottom:
        glyph = {(W - gw) / 2, (H + th + Spacing - gh) / 2};
        text = {(W - tw) / 2, glyph.y - th - Spacing};
        break;
    }
    if (pressed_) {
        glyph.x += 1, glyph.y += 1;
        text.x += 1, text.y += 1;
    }
}

void TskButton::DrawFace(TCanvas& canvas, TBitmap& face)
{
    TskCustomButton::DrawFace(canvas, face);
    if (glyph_.Empty()) return;
    canvas.Font().Assign(Font());
    POINT glyph, text;
    int gw = 0;
    GlyphLayout(canvas, glyph, text, gw);
    const bool twoImages = glyph_.Width() == 2 * glyph_.Height();
    // Each list image is one glyph image wide, so a two-image glyph splits into its halves; the
    // top-left pixel gives the transparent colour.
    TImageList list(nullptr, gw, glyph_.Height());
    list.AddMasked(glyph_, glyph_.Canvas().Pixels(0, 0));
    const bool enabled = Enabled();
    // A glyph with its own disabled image draws that image; a single image is drawn in the list's
    // disabled rendering instead.
    if (twoImages)
        list.Draw(canvas, glyph.x, glyph.y, enabled ? 0 : 1, true);
    else
        list.Draw(canvas, glyph.x, glyph.y, 0, enabled);
}

void TskButton::DrawCaption(TCanvas& canvas)
{
    if (glyph_.Empty()) {
        TskCustomButton::DrawCaption(canvas);
        return;
    }
    canvas.Font().Assign(Font());
    if (boldOnce_) canvas.Font().SetStyle(canvas.Font().GetStyle() | fsBold);
    boldOnce_ = false;
    POINT glyph, text;
    int gw = 0;
    GlyphLayout(canvas, glyph, text, gw);
    canvas.Brush().SetStyle(bsClear);
    // Single line from the layout's text point, clipped at the button's right and bottom edges.
    TRect place = Rect(text.x, text.y, Width(), Height());
    if (!Enabled()) {
        TRect shadow = place;
        OffsetRect(&shadow, 1, 1);
        canvas.Font().SetColor(clWhite);
        canvas.TextRect(shadow, Caption(), DT_SINGLELINE);
        canvas.Font().SetColor(clGray);
    }
    canvas.TextRect(place, Caption(), DT_SINGLELINE);
}

void TskButton::DrawFocus(TCanvas& canvas)
{
    // These styles show focus by a bold caption instead of a focus rectangle.
    if (style_ == MacOS || style_ == Glass)
        boldOnce_ = true;
    else
        TskCustomButton::DrawFocus(canvas);
}

void TskButton::StopRepeat()
{
    repeat_.reset();
}

void TskButton::Release()
{
    pressed_ = false;
    mouseOver_ = false;
    StopRepeat();
    Invalidate();
}

void TskButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        pressed_ = true;
        if (!repeat_) {
            repeat_ = std::make_unique<TTimer>(nullptr);
            // The timer is made once and kept until StopRepeat; a negative interval is taken as 0.
            repeat_->SetInterval(static_cast<uint32_t>(std::max(0, MouseContinuouslyDownInterval)));
            repeat_->SetOnTimer([this](TObject*) {
                if (OnMouseContinuouslyDown) OnMouseContinuouslyDown(this);
            });
        }
        if (TabStop() && CanFocus()) {
            try {
                SetFocus();
            } catch (const Exception&) {
                // A button that cannot take the focus is still pressed.
            }
        }
        Invalidate();
    }
    TskCustomButton::MouseDown(button, shift, x, y);
}

void TskButton::MouseMove(TShiftState shift, int x, int y)
{
    TskCustomButton::MouseMove(shift, x, y);
    // Leaving the client area while pressed or hovered drops both states; x equal to Width still
    // counts as inside.
    if ((x < 0 || x > Width() || y < 0 || y > Height()) && (pressed_ || mouseOver_)) {
        pressed_ = false;
        mouseOver_ = false;
        Invalidate();
    }
}

void TskButton::Click()
{
    if (pressed_) {
        // The repeat timer stops before the click is handled.
        StopRepeat();
        pressed_ = false;
        Invalidate();
    }
    // The button's ModalResult reaches the parent form before the base Click runs.
    if (Parent())
        if (TForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
    TskCustomButton::Click();
}

void TskButton::KeyDown(WORD& key, TShiftState shift)
{
    TskCustomButton::KeyDown(key, shift);
    // Space or Enter presses the button only while it has the focus; KeyUp of either key then
    // clicks it.
    if ((key == VK_SPACE || key == VK_RETURN) && Focused() && Enabled()) {
        pressed_ = true;
        Invalidate();
    }
}

void TskButton::KeyUp(WORD& key, TShiftState shift)
{
    TskCustomButton::KeyUp(key, shift);
    // Clicks only while pressed_ is still set, so a key released after the press was dropped does
    // nothing.
    if ((key == VK_SPACE || key == VK_RETURN) && Focused() && pressed_ && Enabled()) {
        pressed_ = false;
        Invalidate();
        Click();
    }
}

void TskButton::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_MOUSEENTER:
        // In the designer, hover is not tracked.
        if (!(ComponentState() & csDesigning)) {
            mouseOver_ = true;
            Invalidate();
            if (OnMouseEnter) OnMouseEnter(this);
        }
        break;
    case CM_MOUSELEAVE:
        // Leaving the button or entering cancel mode releases it and stops the repeat timer.
        Release();
        if (OnMouseExit) OnMouseExit(this);
        break;
    case CM_CANCELMODE:
        Release();
        break;
    case CM_DIALOGCHAR: {
        HWND focused = GetFocus();
        const bool alt = KeyboardShiftState() & ssAlt;
        // The accelerator works with Alt, or without Alt when the focused window answers
        // SkButtonQuery with 1. A disabled or hidden button, or one whose parent is disabled,
        // ignores it.
        if (IsAccelerator(static_cast<char>(message.WParam), Caption()) &&
            (alt || (focused && SendMessageA(focused, SkButtonQuery, 0, 0) == 1)) && Enabled() && Visible() &&
            Parent() && Parent()->Enabled()) {
            Click();
            message.Result = 1;
        } else {
            message.Result = 0;
        }
        return;
    }
    case CM_DIALOGKEY:
        // Enter clicks the active default button and Escape a Cancel button, but not while Shift,
        // Ctrl or Alt is held.
        if (((message.WParam == VK_RETURN && activeDefault_) || (message.WParam == VK_ESCAPE && Cancel)) &&
            !(KeyboardShiftState() & (ssShift | ssCtrl | ssAlt)) && CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
        break;
    case CM_FOCUSCHANGED: {
        auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
        // When a TskButton takes the focus, only that button acts as default; focus on any other
        // control gives each button back its Default setting.
        if (dynamic_cast<TskButton*>(focused))
            activeDefault_ = focused == this;
        else
            activeDefault_ = default_;
        break;
    }
    case WM_CREATE:
        // A newly created window starts from its Default setting.
        activeDefault_ = default_;
        break;
    }
    TskCustomButton::WndProc(message);
}
