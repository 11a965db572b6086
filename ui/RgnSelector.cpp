/*
 * Implements a selection rectangle drawn over a stretched picture, with free helper functions for
 * handle geometry, hit testing, resizing and clamping that the control's mouse handlers call. A
 * left press in edit mode hit-tests the selection, records the start point and whether the drag
 * moves or resizes, and confines the pointer to the control. Each move recomputes only trackRect_,
 * which Paint draws as an XOR outline. The release computes the final rectangle, frees the pointer
 * and commits it through SetSelection, which clamps it to the control. Painting goes through an
 * off-screen bitmap that is copied to the screen in one blit.
 */
#include "RgnSelector.h"

#include <algorithm>

#include "Canvas.h"
#include "Forms.h"

std::array<TRect, 8> RgnHandleRects(const TRect& selection)
{
    const int left = selection.left, top = selection.top, right = selection.right;
    const int w = RectWidth(selection), h = RectHeight(selection);
    // The -2 centres the middle squares on each edge, and the right and bottom squares start 4
    // pixels in. For a selection (10,20)-(110,70): w = 100 and h = 50, so middleX = 58, middleY =
    // 43 and bottom = 66, and handle 2 starts at (106,20).
    const int middleX = left + w / 2 - 2, middleY = top + h / 2 - 2, bottom = top + h - 4;
    // The order here fixes the handle numbers that RgnHitTest returns, that RgnResizedRect
    // switches on and that MouseMove's cursor table indexes.
    const TPoint corners[8] = {{left, top},      {middleX, top},    {right - 4, top},    {left, middleY},
                               {right - 4, middleY}, {left, bottom}, {middleX, bottom}, {right - 4, bottom}};
    std::array<TRect, 8> rects;
    for (size_t i = 0; i < rects.size(); ++i)
        rects[i] = Bounds(corners[i].x, corners[i].y, kRgnHandleSize, kRgnHandleSize);
    return rects;
}

int RgnHitTest(const TRect& selection, TPoint point)
{
    const std::array<TRect, 8> handles = RgnHandleRects(selection);
    const auto onHandle = [&](const TRect& handle) { return PtInRect(&handle, point) != FALSE; };
    // A point counts as inside only when it lies in the selection and on none of the handles, so a
    // handle square that overlaps the inside takes priority over a move.
    if (PtInRect(&selection, point) && std::none_of(handles.begin(), handles.end(), onHandle)) return kRgnHitInside;
    const auto hit = std::find_if(handles.begin(), handles.end(), onHandle);
    // Otherwise the first handle that contains the point gives its index 0-7. A point on no handle
    // and outside the selection gives kRgnHitNothing.
    return hit == handles.end() ? kRgnHitNothing : static_cast<int>(hit - handles.begin());
}

TRect RgnResizedRect(const TRect& selection, int handle, TPoint down, TPoint now)
{
    TRect r = selection;
    // Edges move by the pointer's displacement since the press. For example, handle 4 pressed at x
    // = 100 and now at x = 130 moves the right edge 30 pixels right, wherever it started.
    const int dx = now.x - down.x, dy = now.y - down.y;
    // A handle outside 0-7 leaves the rectangle as it was.
    switch (handle) {
    case 0:
        // Handle 0 places the corner at the pointer itself rather than adding the displacement.
        r.left = now.x;
        r.top = now.y;
        break;
    case 1: r.top += dy; break;
    case 2:
        r.top += dy;
        r.right += dx;
        break;
    case 3: r.left += dx; break;
    case 4: r.right += dx; break;
    case 5:
        r.left += dx;
        r.bottom += dy;
        break;
    case 6: r.bottom += dy; break;
    case 7:
        r.right += dx;
        r.bottom += dy;
        break;
    }
    return r;
}

TRect KeepRectInside(TRect rect, int width, int height)
{
    // Swapping first lets an edge dragged past its opposite edge turn the rectangle over instead
    // of giving a negative size.
    if (rect.right < rect.left) std::swap(rect.left, rect.right);
    if (rect.bottom < rect.top) std::swap(rect.top, rect.bottom);
    // With no picture size to keep to, only the normalised rectangle comes back.
    if (width <= 0 || height <= 0) return rect;
    rect.left = std::clamp<LONG>(rect.left, 0, width - 1);
    rect.top = std::clamp<LONG>(rect.top, 0, height - 1);
    // Clamping right and bottom above left and top keeps at least one pixel. In a 200x100 picture,
    // (50,50)-(50,50) becomes (50,50)-(51,51), and (-5,10)-(300,20) becomes (0,10)-(200,20).
    rect.right = std::clamp<LONG>(rect.right, rect.left + 1, width);
    rect.bottom = std::clamp<LONG>(rect.bottom, rect.top + 1, height);
    return rect;
}

TRect MoveRectInside(const TRect& rect, int dx, int dy, int width, int height)
{
    // The offset is capped by the room on each side. A rect spanning x 10-60 in width 100 with dx
    // = 70 gets min(70, 40) = 40, then max(40, -10) = 40, so the right edge stops at 100 and the
    // size is kept.
    dx = std::max<int>(std::min<int>(dx, width - rect.right), -rect.left);
    dy = std::max<int>(std::min<int>(dy, height - rect.bottom), -rect.top);
    TRect moved = rect;
    OffsetRect(&moved, dx, dy);
    return moved;
}

// ---- The control ----

TRgnSelector::TRgnSelector(TComponent* owner) : TGraphicControl(owner)
{
    // csOpaque lets the framework skip painting what lies behind the control; in edit mode Paint
    // fills the whole client area itself.
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(0, 0, 100, 100);
    // Any change the picture reports repaints the control.
    bgPicture_.OnChange = [this](TObject*) { Invalidate(); };
}

TRgnSelector::~TRgnSelector()
{
    // The handler captures this, so it is cleared while the control still exists.
    bgPicture_.OnChange = nullptr;
    // A drag cut short by the control's end leaves the pointer free.
    if (Dragging()) ClipCursor(nullptr);
}

void TRgnSelector::SetSelectionEdges(int x, int y, int w, int h)
{
    // Clamping happens before the comparison, so a request that clamps to the current rectangle
    // causes no repaint.
    const TRect wanted = KeepRectInside(Bounds(x, y, w, h), Width(), Height());
    if (EqualRect(&wanted, &selection_)) return;
    selection_ = wanted;
    Invalidate();
}

void TRgnSelector::SetSelectionX(int x)
{
    // Each single-field setter passes the other three current values on, so all of them go through
    // the same clamping.
    SetSelectionEdges(x, SelectionY(), SelectionW(), SelectionH());
}

void TRgnSelector::SetSelectionY(int y)
{
    SetSelectionEdges(SelectionX(), y, SelectionW(), SelectionH());
}

void TRgnSelector::SetSelectionW(int w)
{
    SetSelectionEdges(SelectionX(), SelectionY(), w, SelectionH());
}

void TRgnSelector::SetSelectionH(int h)
{
    SetSelectionEdges(SelectionX(), SelectionY(), SelectionW(), h);
}

void TRgnSelector::SetSelection(const TRect& selection)
{
    SetSelectionEdges(selection.left, selection.top, RectWidth(selection), RectHeight(selection));
}

void TRgnSelector::SetEditMode(bool editMode)
{
    if (editMode_ == editMode) return;
    editMode_ = editMode;
    Invalidate();
}

void TRgnSelector::SizeChanged()
{
    // A smaller picture takes the selection in with it.
    SetSelection(selection_);
}

// ---- Painting ----

void TRgnSelector::Paint()
{
    if (!editMode_) return;
    // The buffer follows the control's size on each paint. Everything is drawn into it and copied
    // out by the final BitBlt, so the screen never shows a half-drawn frame.
    buffer_.SetSize(Width(), Height());
    TCanvas& canvas = buffer_.Canvas();
    TCanvasLock lock(canvas);
    canvas.Brush().SetColor(Color());
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(Rect(0, 0, Width(), Height()));
    TGraphic* picture = bgPicture_.Graphic();
    // Without a picture only the background colour is shown; the selection and the outline are
    // drawn only over a picture.
    if (picture && !picture->Empty()) {
        canvas.StretchDraw(Rect(0, 0, Width(), Height()), *picture);
        DrawSelection(canvas);
        // The outline appears only once the drag has changed the rectangle. It is XOR-drawn 2
        // pixels wide, and the pen is then set back to copy mode and width 1.
        if (Dragging() && !EqualRect(&trackRect_, &selection_)) {
            canvas.Pen().SetMode(pmXor);
            canvas.Pen().SetColor(clWhite);
            canvas.Pen().SetStyle(psSolid);
            canvas.Pen().SetWidth(2);
            canvas.Brush().SetStyle(bsClear);
            canvas.Rectangle(trackRect_);
            canvas.Pen().SetMode(pmCopy);
            canvas.Pen().SetWidth(1);
        }
    }
    BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), canvas.Handle(), 0, 0, SRCCOPY);
}

void TRgnSelector::DrawSelection(TCanvas& canvas)
{
    // The dotted border is drawn in XOR with white, so it inverts whatever lies under it and stays
    // visible on any picture.
    canvas.Pen().SetMode(pmXor);
    canvas.Brush().SetStyle(bsClear);
    canvas.Pen().SetColor(clWhite);
    canvas.Pen().SetStyle(psDot);
    canvas.Pen().SetWidth(1);
    canvas.Rectangle(selection_);
    // The handles are drawn in copy mode as solid white squares with a black border, on top of the
    // border just drawn.
    canvas.Pen().SetMode(pmCopy);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetColor(clBlack);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clWhite);
    for (const TRect& handle : RgnHandleRects(selection_)) canvas.Rectangle(handle);
    canvas.Pen().SetColor(TColor(255));
}

// ---- The pointer ----

void TRgnSelector::WndProc(TMessage& message)
{
    // The base class handles the message first; enter and leave are then passed on to the events,
    // which carry only the sender.
    TGraphicControl::WndProc(message);
    if (message.Msg == CM_MOUSEENTER && OnMouseEnter) OnMouseEnter(this);
    if (message.Msg == CM_MOUSELEAVE && OnMouseLeave) OnMouseLeave(this);
}

void TRgnSelector::FireEdit(const TRgnEditEvent& event, const TRect& rect)
{
    // Handlers get the rectangle as position and size rather than as edges.
    if (event) event(this, rect.left, rect.top, RectWidth(rect), RectHeight(rect));
}

TRect TRgnSelector::DraggedRect(TPoint point) const
{
    // A move keeps the size and stops at the control's edges. A resize returns the unclamped
    // RgnResizedRect result, which the cursor clip bounds during the drag and SetSelection clamps
    // on release.
    if (moving_)
        return MoveRectInside(selection_, point.x - downPoint_.x, point.y - downPoint_.y, Width(), Height());
    return RgnResizedRect(selection_, handleIndex_, downPoint_, point);
}

void TRgnSelector::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Only a left press in edit mode can start a drag. Any other press, or one on no part of the
    // selection, goes to the base class and to OnMouseDown.
    const int hit = editMode_ && button == mbLeft ? RgnHitTest(selection_, Point(x, y)) : kRgnHitNothing;
    if (hit == kRgnHitNothing) {
        TGraphicControl::MouseDown(button, shift, x, y);
        if (OnMouseDown) OnMouseDown(this);
        return;
    }
    downPoint_ = Point(x, y);
    // The outline starts equal to the selection, so Paint shows none until the pointer moves it.
    trackRect_ = selection_;
    moving_ = hit == kRgnHitInside;
    resizing_ = !moving_;
    // handleIndex_ is read only for resizing; a move stores 0.
    handleIndex_ = resizing_ ? hit : 0;
    const TPoint topLeft = ClientToScreen(Point(0, 0));
    // The pointer is confined to the control's screen rectangle until EndDrag or the destructor
    // releases it, which keeps drag points within the picture.
    const RECT confinement = Bounds(topLeft.x, topLeft.y, Width(), Height());
    ClipCursor(&confinement);
}

void TRgnSelector::MouseMove(TShiftState shift, int x, int y)
{
    if (!editMode_) {
        TGraphicControl::MouseMove(shift, x, y);
        if (OnMouseMove) OnMouseMove(this);
        return;
    }
    if (Dragging()) {
        // trackRect_ and the repaint change only when the outline actually moves, but OnEditing
        // fires on every move.
        const TRect track = DraggedRect(Point(x, y));
        if (!EqualRect(&track, &trackRect_)) {
            trackRect_ = track;
            Invalidate();
        }
        FireEdit(OnEditing, trackRect_);
        return;
    }
    // Indexed by handle number: opposite corners 0 and 7 share one diagonal cursor, as do 2 and 5,
    // and the edge handles get straight arrows.
    static constexpr TCursor kHandleCursors[8] = {crSizeNWSE, crSizeNS, crSizeNESW, crSizeWE,
                                                  crSizeWE,   crSizeNESW, crSizeNS, crSizeNWSE};
    const int hit = RgnHitTest(selection_, Point(x, y));
    if (hit == kRgnHitInside) SetCursor(crSizeAll);
    else if (hit != kRgnHitNothing) SetCursor(kHandleCursors[hit]);
    else {
        // Only a move over no part of the selection reaches the base class and OnMouseMove.
        SetCursor(crDefault);
        TGraphicControl::MouseMove(shift, x, y);
        if (OnMouseMove) OnMouseMove(this);
    }
    // Outside a drag, OnEditing reports the pointer position with width and height -1, even over
    // no part of the selection.
    if (OnEditing) OnEditing(this, x, y, -1, -1);
}

void TRgnSelector::EndDrag()
{
    // Both flags clear together, so Dragging() turns false.
    ClipCursor(nullptr);
    moving_ = resizing_ = false;
}

void TRgnSelector::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    const bool editing = editMode_ && button == mbLeft;
    // The resize cursor set while hovering is dropped on any left release in edit mode.
    if (editing) SetCursor(crDefault);
    if (!editing || !Dragging()) {
        TGraphicControl::MouseUp(button, shift, x, y);
        if (OnMouseUp) OnMouseUp(this);
        return;
    }
    // The final rectangle comes from the release point, not from the last move.
    const TRect dragged = DraggedRect(Point(x, y));
    EndDrag();
    // SetSelection normalises and clamps, so a handle dragged past the opposite edge yields a
    // flipped rectangle inside the control.
    SetSelection(dragged);
    // Syncing the outline to the committed selection means Paint draws no outline after the drag.
    trackRect_ = selection_;
    Invalidate();
    FireEdit(OnEdited, selection_);
}
