/*
 * Paints windowed controls and the windowless children they host. PaintHandler leaves a plain
 * window to its default procedure. Otherwise it draws the window through PaintWindow and then its
 * windowless children through PaintControls; each child is drawn by PaintChild in a DC shifted to
 * the child's origin and clipped to its size. DrawParentImage lets a control draw its parent, and
 * the windowless siblings beneath it, into its own DC while the parent carries csPaintCopy. Border
 * painting, background erasing and palette changes are handled here, and TCustomControl sends
 * PaintWindow on to Paint through a canvas.
 */
#include "WinControls.h"

#include "GdiHandle.h"

#include <algorithm>

namespace {

// State flags a control has added for the life of a scope.
class TStateScope {
public:
    // The whole state is saved here and restored by the destructor, so the added flags vanish even
    // if painting throws, while flags that were set before stay set.
    TStateScope(TControl& control, TControlState added) : control_(control), state_(control.ControlState())
    {
        control.SetControlState(state_ | added);
    }
    ~TStateScope() { control_.SetControlState(state_); }
    TStateScope(const TStateScope&) = delete;
    TStateScope& operator=(const TStateScope&) = delete;

private:
    TControl& control_;
    TControlState state_;
};

class TPaintScope {
public:
    // BeginPaint and EndPaint stay paired for one WM_PAINT that arrived without a DC.
    explicit TPaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    ~TPaintScope() { EndPaint(window_, &paint_); }
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;
    HDC DC() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

}

// ---- Painting

void TWinControl::Invalidate()
{
    // Opaque controls are repainted without being erased first.
    if (handle_) InvalidateRect(handle_, nullptr, !(controlStyle_ & csOpaque));
}

void TWinControl::Update()
{
    if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint()
{
    Invalidate();
    Update();
}

void TWinControl::PaintHandler(TMessage& message)
{
    auto dc = reinterpret_cast<HDC>(message.WParam);
    bool windowless = std::any_of(controls_.begin(), controls_.end(), [](TControl* c) { return !AsWinControl(c); });
    // The default procedure paints alone only when no DC was passed, no windowless child has to be
    // drawn over it, and the control does not paint itself.
    if (!dc && !windowless && !(controlState_ & csCustomPaint)) {
        DefaultHandler(message);
        return;
    }
    // A DC in WParam comes with WM_PRINTCLIENT or from PaintChild or PaintWindow, so BeginPaint is
    // skipped.
    if (dc) {
        PaintWindow(dc);
        PaintControls(dc, nullptr);
        return;
    }
    TPaintScope paint(handle_);
    PaintWindow(paint.DC());
    PaintControls(paint.DC(), nullptr);
}

void TWinControl::PaintWindow(HDC dc)
{
    // A window of the layer's own class has nothing to paint but its
    // background; a system class paints into the DC it is given.
    if (defWndProc_ == DefWindowProcA) return;
    TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    DefaultHandler(paint);
}

void TWinControl::PaintControls(HDC dc, TControl* first)
{
    auto it = first ? std::find(controls_.begin(), controls_.end(), first) : controls_.begin();
    for (; it != controls_.end(); ++it) {
        TControl* control = *it;
        // Windowed children paint in their own windows. Hidden children and those outside the DC's
        // clip region are skipped, and this control's csPaintCopy passes on to the rest.
        if (AsWinControl(control) || !control->visible_) continue;
        RECT bounds = control->BoundsRect();
        if (RectVisible(dc, &bounds)) PaintChild(dc, *control, POINT{bounds.left, bounds.top}, controlState_ & csPaintCopy);
    }
}

void TWinControl::PaintChild(HDC dc, TControl& child, POINT offset, TControlState extra)
{
    TSavedDC saved(dc);
    // The child paints in its own coordinates, with the origin at its top-left and the clip at its
    // width and height.
    OffsetViewportOrgEx(dc, offset.x, offset.y, nullptr);
    IntersectClipRect(dc, 0, 0, child.width_, child.height_);
    TStateScope state(child, extra);
    child.Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc));
}

void TControl::DrawParentImage(HDC dc, bool erase)
{
    if (!parent_) return;
    const RECT bounds = BoundsRect();
    {
        TSavedDC saved(dc);
        // A control at 10,20 sees the parent's point 10,20 at its own 0,0.
        OffsetViewportOrgEx(dc, -bounds.left, -bounds.top, nullptr);
        const RECT client = parent_->ClientRect();
        IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
        TStateScope copy(*parent_, csPaintCopy);
        // A parent that fails to paint leaves a plain ground behind the
        // control; the control's own painting goes on.
        try {
            if (erase) parent_->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc));
            parent_->PaintWindow(dc);
        } catch (const std::exception&) {
        }
    }
    // Windowless children lie below every windowed one.
    for (TControl* sibling : parent_->controls_) {
        // The walk stops at this control or at the first windowed sibling, so only windowless
        // siblings beneath are drawn, each offset relative to this control.
        if (sibling == this || AsWinControl(sibling)) break;
        RECT area = sibling->BoundsRect(), overlap;
        if (sibling->visible_ && IntersectRect(&overlap, &area, &bounds))
            parent_->PaintChild(dc, *sibling, POINT{area.left - bounds.left, area.top - bounds.top}, csPaintCopy);
    }
}

void TWinControl::PaintBorder()
{
    RECT window;
    GetWindowRect(handle_, &window);
    POINT origin{0, 0};
    ::ClientToScreen(handle_, &origin);
    RECT client;
    GetClientRect(handle_, &client);
    // This puts the client rectangle in window coordinates. The frame then grows it by
    // borderWidth_, and excluding the client leaves only the ring to fill. With border 2 and the
    // client at 3,3,103,53, the ring spans 1,1 to 105,55.
    OffsetRect(&client, origin.x - window.left, origin.y - window.top);
    RECT frame = client;
    InflateRect(&frame, borderWidth_, borderWidth_);
    HDC dc = GetWindowDC(handle_);
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
    FillRect(dc, &frame, brush);
    DeleteObject(brush);
    ReleaseDC(handle_, dc);
}

void TWinControl::EraseBackground(HDC dc)
{
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
    RECT client = ClientRect();
    FillRect(dc, &client, brush);
    DeleteObject(brush);
}

bool TWinControl::PaletteChanged(bool foreground)
{
    bool realized = TControl::PaletteChanged(foreground);
    // The child is called before ||, so every child is told even after one has realized a palette;
    // the result is true if any did.
    for (TControl* control : controls_) realized = control->PaletteChanged(foreground) || realized;
    return realized;
}

// ---- TCustomControl

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner)
{
    // csCustomPaint makes PaintHandler go through PaintWindow even when there are no windowless
    // children.
    controlState_ |= csCustomPaint;
}

void TCustomControl::PaintWindow(HDC dc)
{
    // The window canvas draws into dc only while Paint runs.
    TCanvasDCScope scope(*WindowCanvas(), dc);
    Paint();
}
