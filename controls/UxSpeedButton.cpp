// The speed button: a windowless push button painted off-screen, alone or
// in a group of which one stays down.
#include <algorithm>

#include "ActnList.h"
#include "Forms.h"
#include "UxCtrls.h"
#include "UxUtils.h"

TUxSpeedButton::TUxSpeedButton(TComponent* owner) : TGraphicControl(owner)
{
    // csReplicatable lets the button be painted as a copy; the 25 x 25 size matches the usual
    // toolbar square.
    SetControlStyle(csCaptureMouse | csOpaque | csDoubleClicks | csReplicatable);
    SetBounds(0, 0, 25, 25);
    SetParentFont(true);
    SetShowHint(true);
    // Any change to the glyph repaints the button.
    glyph_.OnChange = [this](TObject*) { Invalidate(); };
}

TUxSpeedButton::~TUxSpeedButton()
{
    glyph_.OnChange = nullptr;
    // The timer's callback captures this, so it is detached before the timer is destroyed along
    // with the button.
    if (repeatTimer_) repeatTimer_->SetOnTimer(nullptr);
}

// ---- Properties

void TUxSpeedButton::SetGroupIndex(int index)
{
    if (groupIndex_ == index) return;
    groupIndex_ = index;
    // The group is told even when the button is not down, which spreads its allowAllUp_ to the
    // other members.
    TellGroup();
}

void TUxSpeedButton::SetStyle(TButtonStyle style)
{
    if (style_ == style) return;
    style_ = style;
    Invalidate();
}

void TUxSpeedButton::SetDown(bool down)
{
    // A button outside a group (index 0) can never stay down.
    if (groupIndex_ == 0) down = false;
    // A down button comes back up only if AllowAllUp is set; otherwise another member going down
    // must release it through ButtonPressed.
    if (down == down_ || (down_ && !allowAllUp_)) return;
    down_ = down;
    if (down) {
        if (state_ == ubUp) Invalidate();
        state_ = ubExclusive;
    } else {
        state_ = ubUp;
    }
    Invalidate();
    // Going down tells the group, so any other member that is down releases.
    if (down) TellGroup();
}

void TUxSpeedButton::SetFlat(bool flat)
{
    if (flat_ == flat) return;
    flat_ = flat;
    Invalidate();
}

void TUxSpeedButton::SetLayout(TButtonLayout layout)
{
    if (layout_ == layout) return;
    layout_ = layout;
    Invalidate();
}

void TUxSpeedButton::SetSpacing(int spacing)
{
    if (spacing_ == spacing) return;
    spacing_ = spacing;
    Invalidate();
}

void TUxSpeedButton::SetMargin(int margin)
{
    // Margins below -1 are rejected; -1 itself is accepted.
    if (margin_ == margin || margin < -1) return;
    margin_ = margin;
    Invalidate();
}

void TUxSpeedButton::SetAllowAllUp(bool allow)
{
    if (allowAllUp_ == allow) return;
    allowAllUp_ = allow;
    TellGroup();
}

void TUxSpeedButton::SetTransparent(bool transparent)
{
    if (transparent_ == transparent) return;
    transparent_ = transparent;
    Invalidate();
}

void TUxSpeedButton::SetMarkDropDown(bool mark)
{
    if (markDropDown_ == mark) return;
    markDropDown_ = mark;
    Invalidate();
}

void TUxSpeedButton::SetDropDownMenu(TPopupMenu* menu)
{
    if (dropDownMenu_ == menu) return;
    if (dropDownMenu_) dropDownMenu_->RemoveFreeNotification(this);
    dropDownMenu_ = menu;
    if (menu) menu->FreeNotification(this);
    if (markDropDown_) Invalidate();
}

void TUxSpeedButton::SetGrayedInactive(bool grayed)
{
    if (grayedInactive_ == grayed) return;
    grayedInactive_ = grayed;
    Invalidate();
}

void TUxSpeedButton::SetAllowTimer(bool allow)
{
    allowTimer_ = allow;
    // Disallowing the repeat destroys the timer; the next press with the timer allowed creates it
    // again.
    if (!allow) repeatTimer_.reset();
}

void TUxSpeedButton::SetAlignment(TAlignment alignment)
{
    if (glyph_.Alignment == alignment) return;
    glyph_.Alignment = alignment;
    Invalidate();
}

void TUxSpeedButton::SetWordWrap(bool wordWrap)
{
    if (glyph_.WordWrap == wordWrap) return;
    glyph_.WordWrap = wordWrap;
    Invalidate();
}

void TUxSpeedButton::SetNumGlyphs(int count)
{
    // The glyph strip holds 1 to 5 images; other counts are clamped into that range.
    glyph_.SetNumGlyphs(std::clamp(count, 1, 5));
    Invalidate();
}

void TUxSpeedButton::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    // Clears the pointer when the menu is freed, which FreeNotification in SetDropDownMenu
    // arranges to report.
    if (operation == opRemove && component == dropDownMenu_) dropDownMenu_ = nullptr;
}

// ---- Groups

void TUxSpeedButton::TellGroup()
{
    if (groupIndex_ == 0 || !Parent()) return;
    // The message carries the group index and the sender; the parent delivers it to its controls,
    // each of which handles it in ButtonPressed.
    TMessage message{CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this), 0};
    Parent()->Broadcast(message);
}

void TUxSpeedButton::ButtonPressed(TMessage& message)
{
    auto* sender = reinterpret_cast<TControl*>(message.LParam);
    // Messages from other groups and from the button itself are ignored, as are all messages until
    // the parent has a window handle.
    if (static_cast<int>(message.WParam) != groupIndex_ || sender == this || !Parent() || !Parent()->HandleAllocated())
        return;
    auto* other = dynamic_cast<TUxSpeedButton*>(sender);
    if (!other) return;
    // Two members down at once: this one releases, leaving the sender the only one down.
    if (other->down_ && down_) {
        down_ = false;
        state_ = ubUp;
        Invalidate();
    }
    // allowAllUp_ is copied directly instead of through SetAllowAllUp, so no new broadcast
    // follows.
    allowAllUp_ = other->allowAllUp_;
}

// ---- Clicks

void TUxSpeedButton::Click()
{
    // The form's ModalResult is set before the click handlers run.
    if (TForm* form = GetParentForm(this); form && ModalResult != mrNone) form->SetModalResult(ModalResult);
    TGraphicControl::Click();
}

void TUxSpeedButton::SimulateClick()
{
    // Nothing happens while the button's menu is open, while it is disabled, or when it has an
    // auto-popup menu.
    if (menuTracking_ || !Enabled() || (dropDownMenu_ && dropDownMenu_->AutoPopup)) return;
    if (!down_) {
        state_ = ubDown;
        Repaint();
    }
    // The pressed look shows for 20 ms (the tick count may wrap meanwhile).
    const DWORD start = GetTickCount();
    for (DWORD now = start; now - start < 20 && now >= start; now = GetTickCount()) Sleep(1);
    if (groupIndex_ == 0) {
        // Up again even when the click raises: a key never stays drawn pressed.
        struct TRelease {
            TUxSpeedButton& button;
            ~TRelease()
            {
                button.state_ = ubUp;
                button.Repaint();
            }
        } release{*this};
        Click();
    } else {
        state_ = ubUp;
        // In a group the simulated click toggles the button, subject to SetDown's rules, before
        // Click runs.
        SetDown(!down_);
        Click();
    }
}

// ---- Mouse

void TUxSpeedButton::MouseEnter()
{
    if (OnMouseEnter) OnMouseEnter(this);
}

void TUxSpeedButton::MouseLeave()
{
    if (OnMouseLeave) OnMouseLeave(this);
}

void TUxSpeedButton::RefreshMouseInside()
{
    POINT cursor;
    GetCursorPos(&cursor);
    bool inside = false;
    if (Enabled() && Parent() && Parent()->HandleAllocated())
        inside = Parent()->ControlAtPos(Parent()->ScreenToClient(cursor), false) == this && IsAppForeground();
    if (inside == mouseInside_) return;
    mouseInside_ = inside;
    // Only flat buttons draw differently while hovered, so only they repaint.
    if (flat_) Invalidate();
    if (inside)
        MouseEnter();
    else
        MouseLeave();
}

POINT TUxSpeedButton::DropDownMenuPoint() const
{
    if (!dropDownMenu_) return POINT{};
    const TPopupAlignment alignment = dropDownMenu_->Alignment;
    // Client coordinates of the menu's anchor: below the button for dmpBottom, with the x chosen
    // by the menu's alignment; otherwise beside or below it, also by alignment.
    if (MenuPosition == dmpBottom) {
        const int x = alignment == paLeft ? -1 : alignment == paRight ? Width() + 1 : Width() / 2;
        return POINT{x, Height()};
    }
    if (alignment == paLeft) return POINT{Width(), -1};
    if (alignment == paRight) return POINT{-1, -1};
    return POINT{Width() / 2, Height()};
}

void TUxSpeedButton::PopUpMenu()
{
    const POINT at = ClientToScreen(DropDownMenuPoint());
    // CM_CANCELMODE goes to the form before the menu is shown.
    if (TForm* form = GetParentForm(this)) form->Perform(CM_CANCELMODE);
    dropDownMenu_->SetPopupComponent(this);
    // menuTracking_ stays set while Popup runs, which blocks MouseDown, SimulateClick and Click on
    // mouse up; it is cleared again if Popup throws.
    menuTracking_ = true;
    try {
        dropDownMenu_->Popup(at.x, at.y);
    } catch (...) {
        menuTracking_ = false;
        throw;
    }
    menuTracking_ = false;
    // The menu has closed: the press ends here, and the click that closed
    // the menu over this button must not press it again.
    dragging_ = false;
    state_ = down_ ? ubExclusive : ubUp;
    SetMouseCapture(false);
    Invalidate();
    MSG pending;
    HWND window = Parent() ? Parent()->Handle() : nullptr;
    // A pending left-button message at a point inside BoundsRect, both in the parent's
    // coordinates, is handed to DiscardPendingMessage.
    if (window && PeekMessageA(&pending, window, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE)) {
        const POINT point = MessagePoint(pending.lParam);
        const RECT bounds = BoundsRect();
        if (PtInRect(&bounds, point)) DiscardPendingMessage(window, pending.message);
    }
}

void TUxSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (menuTracking_) return;
    TGraphicControl::MouseDown(button, shift, x, y);
    if (!mouseInside_) {
        mouseInside_ = true;
        Invalidate();
    }
    // A right click re-checks whether the mouse is inside, since forcing mouseInside_ above may
    // not hold.
    if (button == mbRight) RefreshMouseInside();
    if (button != mbLeft || !Enabled()) return;
    if (state_ != ubDown) {
        state_ = ubDown;
        Invalidate();
    }
    dragging_ = true;
    // An auto-popup menu replaces the repeat timer; PopUpMenu returns only after the menu has
    // closed.
    if (dropDownMenu_ && dropDownMenu_->AutoPopup) {
        PopUpMenu();
        return;
    }
    if (allowTimer_) {
        if (!repeatTimer_) {
            repeatTimer_ = std::make_unique<TTimer>(nullptr);
            repeatTimer_->SetOnTimer([this](TObject*) { RepeatTick(); });
        }
        // The first repeat waits InitPause; RepeatTick then switches to RepeatInterval.
        repeatTimer_->SetInterval(InitPause);
        repeatTimer_->SetEnabled(true);
    }
}

void TUxSpeedButton::RepeatTick()
{
    repeatTimer_->SetInterval(RepeatInterval);
    // Repeats pause while the pointer is dragged off the button (MouseMove sets the state to ubUp)
    // and resume when it comes back.
    if (state_ != ubDown || !MouseCapture()) return;
    try {
        Click();
    } catch (...) {
        // A click handler that throws stops the repeat before the exception goes on.
        StopRepeat();
        throw;
    }
}

void TUxSpeedButton::StopRepeat()
{
    if (repeatTimer_) repeatTimer_->SetEnabled(false);
}

void TUxSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!dragging_) return;
    const RECT client = ClientRect();
    const bool inside = PtInRect(&client, POINT{x, y});
    // While the mouse is held, the pressed look follows the pointer in and out of the button; a
    // button already down in its group stays exclusive.
    const TUxButtonState state = down_ ? ubExclusive : inside ? ubDown : ubUp;
    if (state == state_) return;
    state_ = state;
    Invalidate();
}

void TUxSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (dragging_ && button == mbLeft) {
        dragging_ = false;
        const RECT client = ClientRect();
        const bool inside = PtInRect(&client, POINT{x, y});
        if (groupIndex_ != 0) {
            state_ = down_ ? ubExclusive : ubUp;
            // Releasing over a grouped button toggles it through SetDown; releasing outside leaves
            // it as it was.
            if (inside) SetDown(!down_);
            Invalidate();
        } else {
            state_ = ubUp;
            // An ungrouped button forgets its hover here; RefreshMouseInside below works it out
            // again from the cursor.
            mouseInside_ = false;
            Invalidate();
        }
        // The click counts only when the button is released over itself.
        if (inside && !menuTracking_) Click();
    }
    if (button == mbRight) RefreshMouseInside();
    RefreshMouseInside();
    StopRepeat();
}

// ---- Messages

TCustomImageList* TUxSpeedButton::ActionImages(int& index) const
{
    return ::ActionImages(Action(), index);
}

void TUxSpeedButton::ActionChange(TObject* sender, bool checkDefaults)
{
    TGraphicControl::ActionChange(sender, checkDefaults);
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action) return;
    // Group buttons follow the action's Checked, unless defaults are being checked and the button
    // is already down.
    if (groupIndex_ != 0 && !(checkDefaults && down_)) SetDown(action->Checked());
    // Cached state images are dropped so they are rebuilt from the new action; a glyph is taken
    // from the action's image only when the button has none.
    glyph_.DropStateImages();
    if (TBitmap picture; glyph_.Glyph().Empty() && DrawActionImage(action, picture)) SetGlyph(&picture);
    Invalidate();
}

void TUxSpeedButton::PrepareStateImage()
{
    // The cached image is prepared for the look the button is shown in at rest: disabled, flat and
    // not hovered, or up.
    const TUxButtonState state = !Enabled() ? ubDisabled : flat_ ? ubInactive : ubUp;
    int index = -1;
    TCustomImageList* images = ActionImages(index);
    if (images)
        glyph_.MakeImageListStateImage(state, *images, index);
    else
        glyph_.MakeStateImage(state);
}

void TUxSpeedButton::Loaded()
{
    TGraphicControl::Loaded();
    PrepareStateImage();
}

void TUxSpeedButton::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_BUTTONPRESSED:
        ButtonPressed(message);
        return;
    case CM_MOUSEENTER:
        if (!mouseInside_ && Enabled() && IsAppForeground()) {
            mouseInside_ = true;
            if (flat_) Invalidate();
            MouseEnter();
        }
        break;
    case CM_MOUSELEAVE:
        if (mouseInside_ && !dragging_) {
            mouseInside_ = false;
            if (flat_) Invalidate();
            MouseLeave();
        }
        break;
    case CM_ENABLEDCHANGED:
        // The state image for the new enabled state is made before the inherited handling; a
        // disabled button can never be hovered, so the hover is checked again afterwards.
        PrepareStateImage();
        TGraphicControl::WndProc(message);
        RefreshMouseInside();
        return;
    case CM_VISIBLECHANGED:
        TGraphicControl::WndProc(message);
        RefreshMouseInside();
        return;
    case CM_SYSCOLORCHANGE:
        // Cached state images hold system colours, so they are rebuilt after a colour change.
        glyph_.DropStateImages();
        Invalidate();
        break;
    case CM_DIALOGCHAR:
        if (Enabled() && Visible() && IsAccelerator(static_cast<char>(message.WParam), Caption())) {
            // An accelerator in the caption clicks the button; Result 1 tells the caller the
            // character was taken.
            Click();
            message.Result = 1;
            return;
        }
        break;
    case WM_LBUTTONDBLCLK:
        // A double click counts only on a button that stays down.
        if (!down_ || menuTracking_) {
            // On any other button, the double click is handled as a plain press.
            message.Msg = WM_LBUTTONDOWN;
        }
        break;
    }
    TGraphicControl::WndProc(message);
}

// ---- Painting

void TUxSpeedButton::DrawFrameByState(TCanvas& canvas, RECT& rect, bool down)
{
    // Each branch chooses frames for a pressed or raised look, old style (bsWin31) or new, flat or
    // not. On return the rect lies one pixel further inside, where the caller draws the content.
    const bool newLook = style_ != bsWin31;
    if (down) {
        if (newLook) {
            Frame3D(canvas, rect, clWindowFrame, clBtnHighlight, 1);
            if (!flat_) Frame3D(canvas, rect, clBtnShadow, clBtnFace, 1);
        } else if (!flat_) {
            Frame3D(canvas, rect, clWindowFrame, clWindowFrame, 1);
            canvas.Pen().SetColor(clBtnShadow);
            canvas.MoveTo(rect.left, rect.bottom - 1);
            canvas.LineTo(rect.left, rect.top);
            canvas.LineTo(rect.right, rect.top);
        } else {
            Frame3D(canvas, rect, clWindowFrame, clBtnHighlight, 1);
        }
    } else if (newLook) {
        if (flat_) {
            Frame3D(canvas, rect, clBtnHighlight, clBtnShadow, 1);
        } else {
            Frame3D(canvas, rect, clBtnHighlight, clWindowFrame, 1);
            Frame3D(canvas, rect, clBtnFace, clBtnShadow, 1);
        }
    } else if (flat_) {
        Frame3D(canvas, rect, clBtnHighlight, clWindowFrame, 1);
    } else {
        Frame3D(canvas, rect, clWindowFrame, clWindowFrame, 1);
        Frame3D(canvas, rect, clBtnHighlight, clBtnShadow, 1);
    }
    InflateRect(&rect, -1, -1);
}

void TUxSpeedButton::PaintContent(TCanvas& canvas, const RECT& client, bool mark, TUxButtonState state)
{
    RECT textRect{};
    canvas.SetFont(*Font());
    int index = -1;
    TCustomImageList* images = ActionImages(index);
    // The glyph helper draws the image (from the action's image list when there is one) and the
    // caption together, with the drop-down mark when asked.
    glyph_.DrawAll(canvas, client, DrawTextBiDiModeFlags(AlignmentDrawFlag(Alignment())), state, index, images, mark,
                   spacing_, margin_, layout_, Caption(), textRect);
}

void TUxSpeedButton::Paint()
{
    if (!Enabled()) {
        state_ = ubDisabled;
        dragging_ = false;
    } else if (state_ == ubDisabled) {
        // Coming back from disabled, a button down in its group is drawn exclusive and any other
        // button up.
        state_ = down_ && groupIndex_ ? ubExclusive : ubUp;
    }
    // A flat button the mouse is not over is drawn inactive, with no frame, except at design time.
    const TUxButtonState paintState =
        flat_ && !mouseInside_ && !(ComponentState() & csDesigning) ? ubInactive : state_;
    // Everything is drawn into image_ first and reaches the canvas in a single Draw.
    image_.SetSize(Width(), Height());
    TCanvas& canvas = image_.Canvas();
    RECT rect = ClientRect();
    canvas.Brush().SetColor(clBtnFace);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(rect);
    if (transparent_) PaintParentImage(*this, canvas);

    const bool pressed = state_ == ubDown || state_ == ubExclusive;
    if (paintState != ubInactive || state_ == ubExclusive)
        DrawFrameByState(canvas, rect, pressed);
    else
        InflateRect(&rect, -2, -2);
    if (state_ == ubExclusive && !transparent_ && (!flat_ || paintState == ubInactive)) {
        // The checkered face of a button held down in its group.
        TBitmap pattern;
        pattern.SetSize(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) pattern.Canvas().SetPixels(x, y, (x + y) % 2 ? clBtnHighlight : clBtnFace);
        canvas.Brush().SetBitmap(&pattern);
        RECT face = rect;
        InflateRect(&face, 1, 1);
        canvas.FillRect(face);
        canvas.Brush().SetBitmap(nullptr);
    }
    // Pressed content shifts one pixel down and right.
    if (pressed) OffsetRect(&rect, 1, 1);
    // With grayedInactive_, the glyph also takes the inactive look while the mouse is away; a
    // disabled glyph always stays disabled.
    const TUxButtonState glyphState = grayedInactive_ && state_ != ubDisabled ? paintState : state_;
    PaintContent(canvas, rect, markDropDown_ && dropDownMenu_, glyphState);
    Canvas()->Draw(0, 0, image_);
}
