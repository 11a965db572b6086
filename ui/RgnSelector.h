#pragma once
// A picture with a selection on it: the user moves the selection by its
// inside and sizes it by eight handles. While a drag is under way only an
// outline follows the pointer; the selection changes when the button is
// released, and it never leaves the picture.
#include <array>
#include <functional>

#include "Controls.h"
#include "Graphics.h"
#include "Picture.h"

using TRgnEditEvent = std::function<void(TObject* sender, int x, int y, int w, int h)>;

// The side of a handle's square.
constexpr int kRgnHandleSize = 5;
// What a point of the control hits: a handle 0-7 (clockwise from the top
// left corner, as numbered by RgnHandleRects), the inside, or nothing.
constexpr int kRgnHitInside = 8;
constexpr int kRgnHitNothing = -1;

// The handle squares of Selection: 0 top left, 1 top middle, 2 top right,
// 3 left middle, 4 right middle, 5 bottom left, 6 bottom middle, 7 bottom
// right, each inside the selection's corner or edge.
std::array<TRect, 8> RgnHandleRects(const TRect& selection);
// The inside first (the selection without its handles), then the handles
// in their order.
int RgnHitTest(const TRect& selection, TPoint point);
// Selection as dragging Handle from Down to Now makes it: handle 0 puts the
// top left corner at Now, the others move their edges by the pointer's
// displacement. Not normalised.
TRect RgnResizedRect(const TRect& selection, int handle, TPoint down, TPoint now);
// Rect normalised and kept inside a picture of Width x Height, at least one
// pixel wide and high; a rectangle beyond an edge is cut at it.
TRect KeepRectInside(TRect rect, int width, int height);
// Rect moved by (Dx, Dy) as far as it stays inside Width x Height, its size
// kept.
TRect MoveRectInside(const TRect& rect, int dx, int dy, int width, int height);

class TRgnSelector : public TGraphicControl {
public:
    explicit TRgnSelector(TComponent* owner);
    ~TRgnSelector() override;
    std::string ClassName() const override { return "TRgnSelector"; }

    // Stretched over the whole control; a copy of what is assigned.
    TPicture* BgPicture() { return &bgPicture_; }
    void SetBgPicture(const TPicture* picture) { bgPicture_.Assign(picture); }

    // In the control's client coordinates, kept inside it.
    int SelectionX() const { return selection_.left; }
    int SelectionY() const { return selection_.top; }
    int SelectionW() const { return RectWidth(selection_); }
    int SelectionH() const { return RectHeight(selection_); }
    void SetSelectionX(int x);
    void SetSelectionY(int y);
    void SetSelectionW(int w);
    void SetSelectionH(int h);
    TRect Selection() const { return selection_; }
    void SetSelection(const TRect& selection);

    // Off, the control shows nothing and passes the mouse on.
    bool EditMode() const { return editMode_; }
    void SetEditMode(bool editMode);

    // The outline of a drag under way.
    bool Dragging() const { return moving_ || resizing_; }
    TRect TrackRect() const { return trackRect_; }

    // The control's own mouse events, with the sender only; presses and
    // releases that start or end no drag, and moves over no part of the
    // selection.
    TNotifyEvent OnMouseDown;
    TNotifyEvent OnMouseMove;
    TNotifyEvent OnMouseUp;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    // The outline while dragging; over no drag, the pointer with W = H = -1.
    TRgnEditEvent OnEditing;
    // The new selection after a drag.
    TRgnEditEvent OnEdited;

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void SizeChanged() override;

private:
    void DrawSelection(TCanvas& canvas);
    // Where the drag would leave the selection with the pointer at Point.
    TRect DraggedRect(TPoint point) const;
    void SetSelectionEdges(int x, int y, int w, int h);
    void FireEdit(const TRgnEditEvent& event, const TRect& rect);
    void EndDrag();

    TPicture bgPicture_;
    TRect selection_{0, 0, 0, 0};
    TRect trackRect_{0, 0, 0, 0};
    TPoint downPoint_{0, 0};
    bool moving_ = false;
    bool resizing_ = false;
    int handleIndex_ = 0;
    bool editMode_ = false;
    TBitmap buffer_;
};
