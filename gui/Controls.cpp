/*
 * Implements the base control. It covers bounds with size constraints and anchors, the parent
 * link, settings inherited from the parent (colour, font, 3D look, bidi mode), mouse capture,
 * painting and message dispatch. A control without a window of its own draws into its parent's
 * window, so invalidation, capture and painting all go through DrawingWindow. Messages enter
 * through Perform, which calls the replaceable WindowProc, normally WndProc. WndProc turns mouse
 * messages into MouseDown, MouseUp, Click and DblClick calls and parent-change messages into
 * setting updates, then ends at DefaultHandler. Two static pointers track the control under the
 * mouse and the one holding capture.
 */
#include "Controls.h"

#include "ActnList.h"
#include "DragDrop.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Menus.h"

#include <windowsx.h>

#include <algorithm>

TControl* TControl::mouseControl_ = nullptr;
TControl* TControl::captureControl_ = nullptr;

// Mouse messages carry Shift, Ctrl and button flags but not Alt, so Alt is read from the key
// state; a negative GetKeyState means the key is down.
TShiftState MouseShiftState(WPARAM keys)
{
    TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= ssShift;
    if (keys & MK_CONTROL) shift |= ssCtrl;
    if (keys & MK_LBUTTON) shift |= ssLeft;
    if (keys & MK_RBUTTON) shift |= ssRight;
    if (keys & MK_MBUTTON) shift |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    return shift;
}

TShiftState KeyboardShiftState()
{
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    return shift;
}

TControl::TControl(TComponent* owner)
    : TComponent(owner), WindowProc([this](TMessage& message) { WndProc(message); }), font_(std::make_unique<TFont>())
{
    font_->OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl()
{
    // Clears the static pointers that refer to this control, so no later mouse handling reaches
    // it.
    DragControlDestroyed(this);
    if (mouseControl_ == this) mouseControl_ = nullptr;
    if (captureControl_ == this) SetMouseCapture(false);
    if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_) return;
    // A parent change is a removal from the old parent followed by an insertion into the new one.
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

HWND TControl::DrawingWindow() const
{
    // A control without its own window draws in its parent's. With no parent there is no window,
    // and painting and capture do nothing.
    return parent_ ? parent_->handle_ : nullptr;
}

// ---- Bounds, alignment and coordinates

void TControl::SetBounds(int left, int top, int width, int height)
{
    Constrain(width, height);
    // The old area is invalidated before the change and the new one after, so both get repainted.
    Invalidate();
    ApplyBounds(left, top, width, height);
    Invalidate();
}

void TControl::ApplyBounds(int left, int top, int width, int height)
{
    bool sized = width != width_ || height != height_;
    // Unchanged bounds do nothing, and a pure move skips SizeChanged and Resize.
    if (!sized && left == left_ && top == top_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // While the parent is laying out its aligned controls it sets these bounds itself, so it is
    // not asked to realign again.
    if (parent_ && !parent_->aligning_) {
        RememberAnchorPlace();
        if (align_ != alNone) parent_->Realign();
        parent_->ControlBoundsChanged(this);
    }
    if (!sized) return;
    SizeChanged();
    Resize();
}

void TControl::Constrain(int& width, int& height) const
{
    // Maximums apply only when positive, and minimums come last, so a minimum wins: MaxWidth 100
    // with MinWidth 120 turns 150 into 120.
    if (constraints_.MaxWidth > 0) width = std::min(width, constraints_.MaxWidth);
    if (constraints_.MaxHeight > 0) height = std::min(height, constraints_.MaxHeight);
    width = std::max(width, constraints_.MinWidth);
    height = std::max(height, constraints_.MinHeight);
}

void TControl::SetConstraints(const TSizeConstraints& constraints)
{
    constraints_ = constraints;
    // Reapplies the current bounds so the new limits take effect at once.
    SetBounds(left_, top_, width_, height_);
}

void TControl::RememberAnchorPlace()
{
    anchorBounds_ = BoundsRect();
    RECT client = parent_->ClientRect();
    // A client rect starts at 0, 0, so its right and bottom are the parent's client width and
    // height.
    anchorParentSize_ = SIZE{client.right, client.bottom};
}

RECT TControl::ClientRect()
{
    return RECT{0, 0, width_, height_};
}

void TControl::SetClientSize(int width, int height)
{
    RECT client = ClientRect();
    // Keeps the non-client part: a control 100 wide with a 96-wide client, asked for a width of
    // 200, becomes 204 wide.
    SetBounds(left_, top_, width_ - client.right + width, height_ - client.bottom + height);
}

POINT TControl::ClientOrigin()
{
    // Origins add up through the parent chain to screen coordinates.
    if (!parent_) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    POINT origin = parent_->ClientOrigin();
    return POINT{origin.x + left_, origin.y + top_};
}

void TControl::SetPopupMenu(TPopupMenu* menu)
{
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = menu;
    // The free notification lets Notification clear popupMenu_ when the menu is freed.
    if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
    // A freed action drops the link.
    if (operation == opRemove && component == Action()) actionLink_.reset();
}

TBasicAction* TControl::Action() const
{
    return actionLink_ ? actionLink_->Action() : nullptr;
}

void TControl::SetAction(TBasicAction* action)
{
    if (action == Action()) return;
    if (TBasicAction* old = Action()) old->RemoveFreeNotification(this);
    if (!action) {
        actionLink_.reset();
        return;
    }
    // The link is made once and kept across later actions.
    if (!actionLink_) {
        actionLink_ = std::make_unique<TActionLink>(this);
        actionLink_->OnChange = [this](TObject* sender) { ActionChange(sender, false); };
    }
    actionLink_->SetAction(action);
    action->FreeNotification(this);
    ActionChange(action, false);
}

void TControl::ActionChange(TObject* sender, bool checkDefaults)
{
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action) return;
    // With checkDefaults, a property is taken from the action only while it still has its default:
    // an empty caption or hint, or a control that is still enabled or visible.
    if (!checkDefaults || Caption().empty()) SetCaption(action->Caption());
    if (!checkDefaults || enabled_) SetEnabled(action->Enabled());
    if (!checkDefaults || Hint.empty()) Hint = action->Hint();
    if (!checkDefaults || visible_) SetVisible(action->Visible());
}

POINT TControl::ClientToScreen(POINT point)
{
    POINT origin = ClientOrigin();
    return POINT{point.x + origin.x, point.y + origin.y};
}

POINT TControl::ScreenToClient(POINT point)
{
    POINT origin = ClientOrigin();
    return POINT{point.x - origin.x, point.y - origin.y};
}

void TControl::SetAlign(TAlign align)
{
    if (align == align_) return;
    align_ = align;
    if (parent_) parent_->Realign();
}

void TControl::SetAnchors(TAnchors anchors)
{
    // Only stored; the next bounds change records the anchor place.
    anchors_ = anchors;
}

void TControl::BringToFront()
{
    if (parent_) parent_->MoveControl(this, true);
    Invalidate();
}

void TControl::SendToBack()
{
    if (parent_) parent_->MoveControl(this, false);
    Invalidate();
}

// ---- State

void TControl::SetVisible(bool visible)
{
    // Invalidate does nothing for an invisible control, so the area is invalidated before hiding
    // and after showing.
    if (!visible) Invalidate();
    visible_ = visible;
    Perform(CM_VISIBLECHANGED, visible);
    if (visible) Invalidate();
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor color)
{
    // Setting a colour stops the control following its parent's colour, even when the value is the
    // same.
    parentColor_ = false;
    if (color == color_) return;
    color_ = color;
    Perform(CM_COLORCHANGED);
}

TControl* TControl::ParentControl() const
{
    return parent_;
}

void TControl::TellChildren(UINT msg)
{
    // Only windowed controls have children to tell.
    if (auto* windowed = AsWinControl(this))
        for (TControl* control : windowed->controls_) control->Perform(msg);
}

void TControl::TakeParentSettings()
{
    if (parentColor_) TakeParentColor();
    if (parentFont_) TakeParentFont();
    TakeParentSetting(&TControl::ctl3D_);
    TakeParentSetting(&TControl::biDiMode_);
}

bool TControl::ShowHint() const
{
    // Follows the parent only when set to follow and a parent exists; otherwise it uses its own
    // value.
    return parentShowHint_ && parent_ ? parent_->ShowHint() : showHint_;
}

void TControl::SetShowHint(bool show)
{
    showHint_ = show;
    parentShowHint_ = false;
}

void TControl::SetParentShowHint(bool parentShowHint)
{
    // When it stops following the parent, the inherited value is kept as its own.
    if (!parentShowHint) showHint_ = ShowHint();
    parentShowHint_ = parentShowHint;
}

void TControl::SetCtl3D(bool ctl3D)
{
    SetOwnSetting(ctl3D_, ctl3D);
}

void TControl::SetParentCtl3D(bool parentCtl3D)
{
    FollowParentSetting(&TControl::ctl3D_, parentCtl3D);
}

void TControl::SetBiDiMode(TBiDiMode mode)
{
    SetOwnSetting(biDiMode_, mode);
}

void TControl::SetParentBiDiMode(bool parentBiDiMode)
{
    FollowParentSetting(&TControl::biDiMode_, parentBiDiMode);
}

bool TControl::UseRightToLeftReading() const
{
    // Right-to-left handling applies only where the system reports Middle Eastern language
    // support.
    return biDiMode_.Value != bdLeftToRight && GetSystemMetrics(SM_MIDEASTENABLED);
}

bool TControl::UseRightToLeftAlignment() const
{
    return biDiMode_.Value == bdRightToLeft && GetSystemMetrics(SM_MIDEASTENABLED);
}

UINT TControl::DrawTextBiDiModeFlags(UINT flags) const
{
    if (UseRightToLeftAlignment()) {
        // Mirrors the horizontal alignment: left (no flag) becomes right, right becomes left by
        // clearing DT_RIGHT, and centred stays centred.
        if ((flags & (DT_CENTER | DT_RIGHT)) == 0)
            flags |= DT_RIGHT;
        else if (flags & DT_RIGHT)
            flags &= ~DT_RIGHT;
    }
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    return flags;
}

void TControl::SetParentColor(bool parentColor)
{
    parentColor_ = parentColor;
    if (parentColor) TakeParentColor();
}

void TControl::TakeParentColor()
{
    if (!parent_ || parent_->color_ == color_) return;
    color_ = parent_->color_;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentFont(bool parentFont)
{
    parentFont_ = parentFont;
    if (parentFont) TakeParentFont();
}

void TControl::TakeParentFont()
{
    if (!parent_) return;
    // Flags the assignment so that FontChanged keeps parentFont_ set.
    takingParentFont_ = true;
    font_->Assign(parent_->font_.get());
    takingParentFont_ = false;
}

void TControl::FontChanged()
{
    // Any other change to the font stops the control following its parent's font.
    if (!takingParentFont_) parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

std::string TControl::GetText()
{
    return text_;
}

void TControl::SetText(const std::string& text)
{
    if (text == GetText()) return;
    SetTextValue(text);
    Perform(CM_TEXTCHANGED);
}

void TControl::SetCursor(TCursor cursor)
{
    if (cursor == cursor_) return;
    cursor_ = cursor;
    Perform(CM_CURSORCHANGED);
}

bool TControl::MouseCapture() const
{
    // All three must hold: this control claimed capture, its drawing window holds capture, and
    // that window exists, so a null window matching a null capture does not count.
    return captureControl_ == this && GetCapture() == DrawingWindow() && GetCapture();
}

void TControl::SetMouseCapture(bool capture)
{
    if (capture) {
        HWND window = DrawingWindow();
        // With no drawing window nothing can capture, and captureControl_ stays as it was.
        if (!window) return;
        captureControl_ = this;
        SetCapture(window);
    } else if (captureControl_ == this) {
        captureControl_ = nullptr;
        ReleaseCapture();
    }
}

// ---- Painting

void TControl::Invalidate()
{
    HWND window = DrawingWindow();
    if (!window || !visible_) return;
    RECT bounds = BoundsRect();
    // The bounds are in the parent's client coordinates; a control not marked csOpaque has the
    // background under it erased.
    InvalidateRect(window, &bounds, !(controlStyle_ & csOpaque));
}

void TControl::Update()
{
    if (parent_) parent_->Update();
}

void TControl::Repaint()
{
    HWND window = DrawingWindow();
    if (!window || !visible_) return;
    // A control that is not opaque needs the parent's background, so it goes through a normal
    // paint.
    if (!(controlStyle_ & csOpaque)) {
        Invalidate();
        Update();
        return;
    }
    // An opaque control covers what lies below it: only it and the controls
    // above it need painting.
    HDC dc = GetDC(window);
    // Clipped to this control's bounds, the parent paints straight into a device context, starting
    // from this control.
    IntersectClipRect(dc, left_, top_, left_ + width_, top_ + height_);
    parent_->PaintControls(dc, this);
    ReleaseDC(window, dc);
}

bool TControl::PaletteChanged(bool foreground)
{
    HPALETTE palette = GetPalette();
    HWND window = DrawingWindow();
    if (!palette || !window) return false;
    HDC dc = GetDC(window);
    // Realized as a background palette unless foreground is asked; the previous palette is
    // selected back before the device context is released.
    HPALETTE previous = SelectPalette(dc, palette, !foreground);
    if (RealizePalette(dc)) Invalidate();
    SelectPalette(dc, previous, TRUE);
    ReleaseDC(window, dc);
    // True means the control has a palette and a window, whether or not realizing changed
    // anything.
    return true;
}

// ---- Messages

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    // Goes through WindowProc, so a replaced procedure also sees messages sent with Perform.
    WindowProc(message);
    return message.Result;
}

void TControl::DefaultHandler(TMessage& message)
{
    message.Result = 0;
}

void TControl::WndProc(TMessage& message)
{
    // Without a designer, the mouse reaches a control being designed only
    // where the control asks for it.
    if ((ComponentState() & csDesigning) && message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MBUTTONDBLCLK &&
        !Perform(CM_DESIGNHITTEST, message.WParam, message.LParam))
        return;
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (TForm* form = GetParentForm(this)) form->SendCancelMode(this);
        MouseButtonMessage(message, mbLeft, true, message.Msg == WM_LBUTTONDBLCLK);
        // The window's own handling of the press would take the mouse from
        // the drag it began.
        if (Dragging()) return;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        MouseButtonMessage(message, mbRight, true, message.Msg == WM_RBUTTONDBLCLK);
        if (Dragging()) return;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        MouseButtonMessage(message, mbMiddle, true, message.Msg == WM_MBUTTONDBLCLK);
        if (Dragging()) return;
        break;
    case WM_LBUTTONUP:
        MouseButtonMessage(message, mbLeft, false, false);
        break;
    case WM_RBUTTONUP:
        MouseButtonMessage(message, mbRight, false, false);
        break;
    case WM_CONTEXTMENU:
        if (ContextMenuMessage(message)) {
            message.Result = 1;
            return;
        }
        break;
    case CM_MOUSEWHEEL:
        // The low word carries the key flags and the high word the signed wheel delta.
        message.Result = DoMouseWheel(MouseShiftState(LOWORD(message.WParam)),
                                      static_cast<short>(HIWORD(message.WParam)), MessagePoint(message.LParam));
        return;
    case WM_MBUTTONUP:
        MouseButtonMessage(message, mbMiddle, false, false);
        break;
    case WM_MOUSEMOVE: {
        POINT point = MessagePoint(message.LParam);
        MouseMove(MouseShiftState(message.WParam), point.x, point.y);
        break;
    }
    case CM_DRAG:
        DragMessage(message);
        return;
    case CM_PARENTCOLORCHANGED:
        // A parent change reaches an inherited setting only while the control follows the parent
        // for it.
        if (parentColor_) TakeParentColor();
        break;
    case CM_PARENTFONTCHANGED:
        if (parentFont_) TakeParentFont();
        break;
    case CM_PARENTCTL3DCHANGED:
        TakeParentSetting(&TControl::ctl3D_);
        break;
    case CM_PARENTBIDIMODECHANGED:
        TakeParentSetting(&TControl::biDiMode_);
        break;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
        Invalidate();
        break;
    }
    // Every message not returned early ends at DefaultHandler, which sets Result to 0 here.
    DefaultHandler(message);
}

void TControl::MouseButtonMessage(TMessage& message, TMouseButton button, bool down, bool doubleClick)
{
    POINT point = MessagePoint(message.LParam);
    int x = point.x;
    int y = point.y;
    TShiftState shift = MouseShiftState(message.WParam);
    if (down) {
        // Controls with csCaptureMouse keep the mouse until the button is released, even off the
        // control.
        if (controlStyle_ & csCaptureMouse) SetMouseCapture(true);
        if (button == mbLeft) {
            controlState_ |= csLButtonDown;
            // csClicked records that this press may become a click on release.
            if (controlStyle_ & csClickEvents) controlState_ |= csClicked;
        }
        if (doubleClick) {
            shift |= ssDouble;
            // A system window that reports double clicks itself (a list
            // box's LBN_DBLCLK) would have them told twice.
            if (button == mbLeft && (controlStyle_ & csDoubleClicks)) DblClick();
        }
        // An automatic drag starts on a single left press, never on a double click.
        if (button == mbLeft && DragMode == dmAutomatic && !doubleClick) BeginDrag(false);
        MouseDown(button, shift, x, y);
        return;
    }
    if (controlStyle_ & csCaptureMouse) SetMouseCapture(false);
    if (button == mbLeft) {
        bool clicked = controlState_ & csClicked;
        controlState_ &= ~(csLButtonDown | csClicked);
        RECT client = ClientRect();
        // A click needs the press to have been recorded and the release to land inside the client
        // area, so pressing and then moving off gives none.
        if (clicked && PtInRect(&client, POINT{x, y})) Click();
    }
    // MouseUp comes after Click.
    MouseUp(button, shift, x, y);
}

bool TControl::ContextMenuMessage(const TMessage& message)
{
    // From the keyboard the point is (-1, -1): a menu opens at the control.
    POINT screen = MessagePoint(message.LParam);
    bool fromKeyboard = screen.x == -1 && screen.y == -1;
    bool handled = false;
    // A keyboard point stays (-1, -1) for the handler; a mouse point is converted to client
    // coordinates.
    DoContextPopup(fromKeyboard ? screen : ScreenToClient(screen), handled);
    if (handled) return true;
    // Without a menu, or with AutoPopup off, the message is left unhandled and goes on to
    // DefaultHandler.
    if (!popupMenu_ || !popupMenu_->AutoPopup) return false;
    // A menu opened from the keyboard appears at the control's top-left corner on screen.
    if (fromKeyboard) screen = ClientToScreen(POINT{0, 0});
    popupMenu_->SetPopupComponent(this);
    popupMenu_->Popup(screen.x, screen.y);
    return true;
}

void TControl::DoContextPopup(POINT mousePos, bool& handled)
{
    if (OnContextPopup) OnContextPopup(this, mousePos, handled);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos)
{
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    // A handled event or a zero delta stops here; a negative delta counts as a turn down.
    if (handled || wheelDelta == 0) return handled;
    return wheelDelta < 0 ? DoMouseWheelDown(shift, mousePos) : DoMouseWheelUp(shift, mousePos);
}

bool TControl::DoMouseWheelDown(TShiftState shift, POINT mousePos)
{
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, POINT mousePos)
{
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
    return handled;
}

void TControl::Click()
{
    // OnClick takes precedence; the action runs only when no handler is set.
    if (OnClick)
        OnClick(this);
    else if (actionLink_)
        actionLink_->Execute();
}

void TControl::DblClick()
{
    if (OnDblClick) OnDblClick(this);
}

void TControl::Resize()
{
    if (OnResize) OnResize(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

// ---- TGraphicControl

void TGraphicControl::WndProc(TMessage& message)
{
    // A paint message carrying a device context in WParam binds the canvas to it while Paint runs;
    // without one, it goes to the base handler.
    if (message.Msg == WM_PAINT && message.WParam) {
        TCanvasDCScope scope(canvas_, reinterpret_cast<HDC>(message.WParam));
        Paint();
        return;
    }
    TControl::WndProc(message);
}
