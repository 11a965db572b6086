/*
 * Lays out and orders a windowed control's children, and keeps its keyboard focus order. controls_
 * holds every child in stacking order, with windowless children ahead of windowed ones; tabList_
 * holds only windowed children, in tab order. InsertControl and RemoveControl keep both lists and
 * parent_ in step, and call Realign when an aligned child comes or goes. Realign first moves
 * anchored children from the places they remembered, then packs aligned children against the
 * client edges. While loading, Realign only sets csAlignmentNeeded; the outermost container to
 * finish loading then remembers anchor places and aligns its whole tree, top down.
 */
#include "WinControls.h"

#include "Exceptions.h"
#include "FlagScope.h"
#include "Forms.h"

#include <algorithm>

// ---- Children

TControl* TWinControl::Controls(int index) const
{
    // An index outside 0..ControlCount()-1 throws EListError naming that index; with three
    // children, both 3 and -1 throw.
    if (index < 0 || index >= ControlCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return controls_[index];
}

// Keeps controls_ split into windowless children first and windowed ones after; hit testing and
// painting rely on that split, and the control must already be in the list. A windowed control
// goes to the end, or to the start of the windowed group; a windowless one goes to the end of the
// windowless group, or to the very start.
void TWinControl::MoveControl(TControl* control, bool toFront)
{
    // Erasing first lets firstWindowed be found among the other children, and it stays a valid
    // iterator for the insert.
    controls_.erase(std::find(controls_.begin(), controls_.end(), control));
    auto firstWindowed = std::find_if(controls_.begin(), controls_.end(), [](TControl* c) { return AsWinControl(c); });
    TWinControl* windowed = AsWinControl(control);
    if (windowed)
        controls_.insert(toFront ? controls_.end() : firstWindowed, control);
    else
        controls_.insert(toFront ? firstWindowed : controls_.begin(), control);
    // Only a windowed control that has a window changes the native stacking order; the flags leave
    // its position, size and activation alone.
    if (windowed && windowed->handle_)
        SetWindowPos(windowed->handle_, toFront ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// push_back followed by MoveControl(true) puts the child at the front of its own group. parent_ is
// set before RememberAnchorPlace and TakeParentSettings run, and the child's window is made only
// if this control already has one.
void TWinControl::InsertControl(TControl* control)
{
    controls_.push_back(control);
    MoveControl(control, true);
    TWinControl* windowed = AsWinControl(control);
    if (windowed) tabList_.push_back(windowed);
    control->parent_ = this;
    control->RememberAnchorPlace();
    control->TakeParentSettings();
    if (windowed && handle_) windowed->HandleNeeded();
    if (control->align_ != alNone) Realign();
    control->Invalidate();
}

// The form is told while the child is still in the tree. The capture and hover pointers to it are
// cleared, so neither keeps naming a control that is no longer here.
void TWinControl::RemoveControl(TControl* control)
{
    if (TForm* form = GetParentForm(this)) form->ControlRemoved(control);
    control->Invalidate();
    if (captureControl_ == control) control->SetMouseCapture(false);
    if (mouseControl_ == control) mouseControl_ = nullptr;
    controls_.erase(std::find(controls_.begin(), controls_.end(), control));
    TWinControl* windowed = AsWinControl(control);
    if (windowed) tabList_.erase(std::find(tabList_.begin(), tabList_.end(), windowed));
    control->parent_ = nullptr;
    if (windowed) windowed->DestroyHandle();
    if (control->align_ != alNone) Realign();
}

// Children are asked in controls_ order, windowless ones first; the first to set a nonzero Result
// ends the broadcast.
void TWinControl::Broadcast(TMessage& message)
{
    for (TControl* control : controls_) {
        control->WindowProc(message);
        if (message.Result) return;
    }
}

// point is in this control's client coordinates. The walk runs from the top of the stacking order,
// so where children overlap the topmost visible one wins.
TControl* TWinControl::ControlAtPos(POINT point, bool allowDisabled, bool allowWinControls)
{
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* control = *it;
        if (!allowWinControls && AsWinControl(control)) continue;
        RECT bounds = control->BoundsRect();
        if (control->visible_ && (control->enabled_ || allowDisabled) && PtInRect(&bounds, point)) return control;
    }
    return nullptr;
}

// ---- Bounds and alignment

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    // Constrain may change width and height first. With a window, the bounds come back through
    // WM_WINDOWPOSCHANGED and UpdateBounds; without one, they apply at once.
    Constrain(width, height);
    if (handle_)
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    else
        ApplyBounds(left, top, width, height);
}

void TWinControl::UpdateBounds()
{
    // A minimised window reports a parking place, not its bounds.
    if (IsIconic(handle_)) return;
    RECT bounds;
    GetWindowRect(handle_, &bounds);
    // GetWindowRect gives screen coordinates. A child window's two corners are mapped into its
    // parent's client coordinates; a top-level window keeps screen coordinates.
    if (GetWindowLongPtrA(handle_, GWL_STYLE) & WS_CHILD)
        MapWindowPoints(HWND_DESKTOP, GetParent(handle_), reinterpret_cast<POINT*>(&bounds), 2);
    ApplyBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

RECT TWinControl::ClientRect()
{
    if (!handle_) return TControl::ClientRect();
    RECT client;
    GetClientRect(handle_, &client);
    return client;
}

POINT TWinControl::ClientOrigin()
{
    // Without a window, a top-level control's own left and top serve as its screen position.
    if (!handle_) return parent_ ? TControl::ClientOrigin() : POINT{left_, top_};
    POINT origin{0, 0};
    ::ClientToScreen(handle_, &origin);
    return origin;
}

void TWinControl::SizeChanged()
{
    Realign();
}

void TWinControl::Realign()
{
    // What a builder sets is complete only when loading ends: Loaded aligns.
    if (ComponentState() & csLoading) {
        controlState_ |= csAlignmentNeeded;
        return;
    }
    // A call made while this control is already anchoring or aligning returns at once.
    if (aligning_) return;
    controlState_ &= ~csAlignmentNeeded;
    TFlagScope aligning(aligning_);
    AnchorChildren();
    RECT rect = ClientRect();
    AlignControls(nullptr, rect);
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    // A container in one still loading is aligned with it, top down, once
    // every size is final.
    for (TWinControl* parent = parent_; parent; parent = parent->parent_)
        if (parent->ComponentState() & csLoading) return;
    // Only the outermost container to finish loading gets here. It remembers anchor places for its
    // whole subtree before any alignment moves them.
    KeepAnchorPlaces();
    AlignLoaded();
}

void TWinControl::KeepAnchorPlaces()
{
    // The children stay where loading put them: their anchors count from
    // there, in the parent's size as loading left it.
    for (TControl* control : controls_) {
        control->RememberAnchorPlace();
        if (TWinControl* windowed = AsWinControl(control)) windowed->KeepAnchorPlaces();
    }
}

void TWinControl::AlignLoaded()
{
    // A container whose size the alignment above changed is aligned already.
    if (controlState_ & csAlignmentNeeded) Realign();
    // Parents align before their children. A parent's alignment can resize a child, which then
    // realigns itself through SizeChanged and clears its flag.
    for (TControl* control : controls_)
        if (TWinControl* windowed = AsWinControl(control)) windowed->AlignLoaded();
}

void TWinControl::AnchorChildren()
{
    RECT client = ClientRect();
    for (TControl* control : controls_) {
        TAnchors anchors = control->anchors_;
        // Aligned children, and those with the default left and top anchors, keep their place.
        if (control->align_ != alNone || anchors == (akLeft | akTop)) continue;
        RECT bounds = control->anchorBounds_;
        // Offsets come from the remembered place and parent size, not from the current bounds, so
        // repeated realigns do not add up. For a parent remembered 200 wide and now 260, dx is 60:
        // left plus right anchors widen the child by 60, and a right anchor alone moves it 60 to
        // the right.
        int dx = client.right - control->anchorParentSize_.cx;
        int dy = client.bottom - control->anchorParentSize_.cy;
        if (anchors & akRight) {
            if (anchors & akLeft)
                bounds.right += dx;
            else
                OffsetRect(&bounds, dx, 0);
        }
        if (anchors & akBottom) {
            if (anchors & akTop)
                bounds.bottom += dy;
            else
                OffsetRect(&bounds, 0, dy);
        }
        control->SetBoundsRect(bounds);
    }
}

// Edges are filled in the order top, bottom, left, right, client. Top and bottom controls span the
// full width, left and right ones get the height left between them, and client controls fill the
// rest. The first parameter is not used.
void TWinControl::AlignControls(TControl*, RECT& rect)
{
    // Within one alignment the controls keep their order from the edge they
    // stick to: the nearest first.
    auto distance = [](TControl* c, TAlign align) {
        switch (align) {
        case alTop:
            return c->top_;
        // Negating the far edge makes the control nearest the bottom edge sort first; the same
        // holds for the right edge.
        case alBottom:
            return -(c->top_ + c->height_);
        case alLeft:
            return c->left_;
        case alRight:
            return -(c->left_ + c->width_);
        default:
            return 0;
        }
    };
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> aligned;
        for (TControl* control : controls_)
            if (control->align_ == align && control->visible_) aligned.push_back(control);
        std::stable_sort(aligned.begin(), aligned.end(),
                         [&](TControl* a, TControl* b) { return distance(a, align) < distance(b, align); });
        // A control may size itself while it is placed (a tool bar fits its
        // buttons): the next one goes beside the size it took.
        for (TControl* control : aligned) {
            // Once the rectangle is used up, the sizes become 0 rather than negative.
            int width = std::max(0, static_cast<int>(rect.right - rect.left));
            int height = std::max(0, static_cast<int>(rect.bottom - rect.top));
            int w = std::min(control->width_, width);
            int h = std::min(control->height_, height);
            switch (align) {
            // In a 300 by 200 client, a 40 high top control gets 0,0,300,40 and a 30 high bottom
            // control gets 0,170,300,30. That leaves 300 by 130 for the left, right and client
            // controls.
            case alTop:
                control->SetBounds(rect.left, rect.top, width, h);
                // The edge moves by the height the control actually took, capped at the space
                // left.
                rect.top += std::min(control->height_, height);
                break;
            case alBottom:
                control->SetBounds(rect.left, rect.bottom - h, width, h);
                // A control that took a different height is placed again so that it still meets
                // the bottom edge.
                if (control->height_ != h) {
                    h = std::min(control->height_, height);
                    control->SetBounds(rect.left, rect.bottom - h, width, h);
                }
                rect.bottom -= h;
                break;
            case alLeft:
                control->SetBounds(rect.left, rect.top, w, height);
                rect.left += std::min(control->width_, width);
                break;
            case alRight:
                control->SetBounds(rect.right - w, rect.top, w, height);
                if (control->width_ != w) {
                    w = std::min(control->width_, width);
                    control->SetBounds(rect.right - w, rect.top, w, height);
                }
                rect.right -= w;
                break;
            default:
                // Each client-aligned control gets the same remaining rectangle, so several of
                // them overlap.
                control->SetBounds(rect.left, rect.top, width, height);
            }
        }
    }
}

// ---- Focus and tab order

void TWinControl::SetTabStop(bool tabStop)
{
    tabStop_ = tabStop;
    // Without a window, CreateParams applies WS_TABSTOP when the window is made.
    if (!handle_) return;
    LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
    SetWindowLongPtrA(handle_, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
}

int TWinControl::TabOrder() const
{
    if (!parent_) return -1;
    auto& list = parent_->tabList_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int order)
{
    if (!parent_) return;
    auto& list = parent_->tabList_;
    list.erase(std::find(list.begin(), list.end(), this));
    // The clamp is applied after removal. With three other windowed siblings, 10 becomes 3 (the
    // end), and a negative order becomes 0.
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
}

bool TWinControl::CanFocus()
{
    // Every ancestor must be visible and enabled as well; whether any window exists is not
    // checked.
    for (TWinControl* control = this; control; control = control->parent_)
        if (!control->visible_ || !control->enabled_) return false;
    return true;
}

bool TWinControl::Focused() const
{
    // handle_ is tested directly so that asking does not create a window.
    return handle_ && GetFocus() == handle_;
}

// Handle() makes the window first if it does not exist yet.
void TWinControl::SetFocus()
{
    ::SetFocus(Handle());
}

// Depth first: each child is followed by its own tab list before the next child.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list)
{
    for (TWinControl* control : tabList_) {
        list.push_back(control);
        control->GetTabOrderList(list);
    }
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop)
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    int count = static_cast<int>(list.size());
    int at = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
    // When current is not listed, at sits just outside the list, so the first step lands on the
    // first entry going forward or the last going back. An empty list skips the loop, which avoids
    // a modulo by zero.
    if (at == count) at = forward ? -1 : count;
    for (int step = 1; step <= count; ++step) {
        // The double modulo wraps both ways. With four entries and at 3, a forward step 1 gives
        // index 0; with at 0, a backward step 1 gives 3.
        TWinControl* candidate = list[((at + (forward ? step : -step)) % count + count) % count];
        // Coming back round to current means no other control qualified, and the focus stays where
        // it is.
        if (candidate == current) return;
        if ((!checkTabStop || candidate->tabStop_) && candidate->CanFocus()) {
            candidate->SetFocus();
            return;
        }
    }
}
