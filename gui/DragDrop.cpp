/*
 * Runs one mouse drag at a time from a single module-wide session. BeginDrag creates the session
 * and gives mouse capture to a hidden window. Once the pointer moves past a threshold,
 * CaptureMessage passes each move to DragTo. DragTo finds the control under the pointer, sends it
 * CM_DRAG enter, move and leave messages, records whether it accepts, and updates the cursor and
 * the image-list drag image. A button release, Escape, loss of capture or CancelDrag ends the drag
 * through DragDone, which sends a drop, or a leave and a cancel, and then calls the drag object's
 * Finished. DragDone detaches the session first, so messages that arrive while the drag is ending
 * see no drag.
 */
#include "DragDrop.h"

#include <commctrl.h>

#include <cstdlib>
#include <memory>

#include "Forms.h"
#include "ImageList.h"
#include "UtilWindow.h"
#include "WinControls.h"

namespace {

// State of the drag in progress; it lives in session from BeginDrag until DragDone or
// DragControlDestroyed.
struct TDragSession {
    TControl* control;
    TDragObject* object;
    // The object was made here and goes with the drag.
    bool ownObject;
    // Screen point where BeginDrag was called; moves are measured against it until the drag
    // becomes active.
    POINT start;
    // Pixels the pointer must move on either axis. With 5 and a start at (100,100), a move to
    // (104,103) is ignored, while a move to (105,100) activates the drag.
    int threshold;
    // Past the threshold: targets are asked.
    bool active = false;
    // The control now under the pointer, or null over nothing the program owns; accepted is its
    // most recent answer.
    TControl* target = nullptr;
    bool accepted = false;
    // True only after ImageList_BeginDrag and ImageList_DragEnter succeeded, and
    // EndImageAndCapture must undo it.
    bool imageShown = false;
    // Window from AllocateHWnd that holds the capture and receives every mouse message of the
    // drag.
    HWND window = nullptr;
};

// Null when no drag is running; BeginDrag refuses to start a second one.
std::unique_ptr<TDragSession> session;

// Finds the windowed control owning the window under the point, then prefers a windowless child of
// it at that spot.
TControl* TargetAt(POINT screen)
{
    TWinControl* windowed = TWinControl::ContainingControl(WindowFromPoint(screen));
    if (!windowed) return nullptr;
    TControl* windowless = windowed->ControlAtPos(windowed->ScreenToClient(screen), false);
    return windowless ? windowless : windowed;
}

// Tells the target; its handlers may paint, so the image is out of the way.
bool SendDrag(TControl* target, TDragMessage message, POINT pos)
{
    TDragRec rec{pos, session->object, nullptr, target};
    // When the session made the drag object itself, handlers see the source control as Source;
    // otherwise they see the object that OnStartDrag gave.
    rec.Source = session->ownObject ? static_cast<TObject*>(session->control) : session->object;
    session->object->HideDragImage();
    // The result is the handler's Result, which DragMessage sets to the accept answer for enter,
    // leave and move.
    bool accepted = target->Perform(CM_DRAG, message, reinterpret_cast<LPARAM>(&rec)) != 0;
    // A handler may have ended the drag, so the session is checked again before the image is
    // touched.
    if (session) session->object->ShowDragImage();
    return accepted;
}

// The image shows only over a target that displays it.
bool ImageWanted()
{
    return session->target && (session->target->ControlStyle() & csDisplayDragImage);
}

void ShowImage(POINT pos)
{
    // With no image list, or an empty one, imageShown stays false and the drag shows only the
    // cursor.
    TCustomImageList* images = session->object->GetDragImages();
    if (!images || images->Count() == 0) return;
    POINT hot = images->DragHotspot();
    if (!ImageList_BeginDrag(images->Handle(), images->DragIndex(), hot.x, hot.y)) return;
    session->imageShown = ImageList_DragEnter(nullptr, pos.x, pos.y);
}

void EndImageAndCapture(TDragSession& done)
{
    // DragDone and DragControlDestroyed call this after emptying session, so any message the
    // destroyed window still receives finds no drag in CaptureMessage.
    if (done.imageShown) {
        ImageList_DragLeave(nullptr);
        ImageList_EndDrag();
        done.imageShown = false;
    }
    DeallocateHWnd(done.window);
    done.window = nullptr;
}

void DragTo(POINT pos)
{
    TControl* target = TargetAt(pos);
    session->object->DragPos = pos;
    // On a change of target, the old one gets a leave and the new one an enter. accepted is reset,
    // so moving onto empty space shows the no-drop cursor.
    if (target != session->target) {
        TControl* left = session->target;
        session->target = target;
        session->accepted = false;
        if (left) SendDrag(left, dmDragLeave, pos);
        // The leave handler may have ended the drag.
        if (session && target) session->accepted = SendDrag(target, dmDragEnter, pos);
    } else if (target) {
        session->accepted = SendDrag(target, dmDragMove, pos);
    }
    // Any handler above may have ended the drag.
    if (!session) return;
    session->object->DragTarget = session->target;
    // DragHandle is the target's own window, or its parent's window for a windowless target, and
    // null over nothing.
    TWinControl* windowed = session->target ? AsWinControl(session->target) : nullptr;
    if (!windowed && session->target) windowed = session->target->Parent();
    session->object->DragHandle = windowed ? windowed->Handle() : nullptr;
    ::SetCursor(Screen->Cursors(session->object->GetDragCursor(session->accepted, pos.x, pos.y)));
    // The image is hidden over targets that do not display it, but its position follows the
    // pointer either way.
    if (!session->imageShown) return;
    ImageList_DragShowNolock(ImageWanted());
    ImageList_DragMove(pos.x, pos.y);
}

void DragDone(bool drop)
{
    // Everything below may end in messages that come back here: the drag
    // is already over for them.
    std::unique_ptr<TDragSession> done = std::move(session);
    EndImageAndCapture(*done);
    POINT pos;
    GetCursorPos(&pos);
    // A drop counts only after the threshold was passed, with a target whose last answer was yes.
    // Releasing without moving leaves active false, so it is treated as a cancel.
    const bool accepted = drop && done->active && done->accepted && done->target;
    if (done->target) {
        // Sent with the session back in place, so that SendDrag finds it.
        session = std::move(done);
        if (accepted) {
            SendDrag(session->target, dmDragDrop, pos);
        } else {
            SendDrag(session->target, dmDragLeave, pos);
            SendDrag(session->target, dmDragCancel, pos);
        }
        // If a handler ended the drag in a nested DragDone, session is empty by now and done
        // becomes null.
        done = std::move(session);
    }
    if (!done) return;
    // An accepted drop reports the target and the point in the target's client coordinates;
    // otherwise the target is null and the point stays in screen coordinates.
    TControl* target = accepted ? done->target : nullptr;
    POINT at = target ? target->ScreenToClient(pos) : pos;
    done->object->Dropped = accepted;
    // The pointer takes again the shape the screen or the window under it gives.
    Screen->SetCursor(Screen->Cursor());
    done->object->Finished(target, at.x, at.y, accepted);
    // Deleted only after Finished has run; an object that OnStartDrag supplied stays its caller's.
    if (done->ownObject) delete done->object;
}

void CaptureMessage(TMessage& message)
{
    // Messages arriving after the drag ended are answered with 0.
    if (!session) {
        message.Result = 0;
        return;
    }
    switch (message.Msg) {
    case WM_MOUSEMOVE: {
        POINT pos = MessagePoint(message.LParam);
        // The message gives the point in the capture window's client coordinates; the drag works
        // in screen coordinates.
        ClientToScreen(session->window, &pos);
        if (!session->active && std::abs(pos.x - session->start.x) < session->threshold &&
            std::abs(pos.y - session->start.y) < session->threshold)
            return;
        if (!session->active) {
            session->active = true;
            ShowImage(pos);
        }
        DragTo(pos);
        return;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        DragDone(true);
        return;
    case WM_CAPTURECHANGED:
        // lParam is the window gaining capture: losing capture to any other window cancels the
        // drag.
        if (reinterpret_cast<HWND>(message.LParam) != session->window) DragDone(false);
        return;
    }
    message.Result = DefWindowProcA(session->window, message.Msg, message.WParam, message.LParam);
}

}

// ---- TDragObject ----

TCursor TDragObject::GetDragCursor(bool accepted, int, int)
{
    return accepted ? crDrag : crNoDrop;
}

void TDragObject::Finished(TObject*, int, int, bool) {}

void TDragObject::HideDragImage()
{
    // Acts only for the object of the current drag, and only while its image is shown.
    if (session && session->object == this && session->imageShown) ImageList_DragShowNolock(FALSE);
}

void TDragObject::ShowDragImage()
{
    if (session && session->object == this && session->imageShown && ImageWanted()) ImageList_DragShowNolock(TRUE);
}

// ---- TDragControlObject ----

TCursor TDragControlObject::GetDragCursor(bool accepted, int x, int y)
{
    // An accepted position shows the control's own DragCursor; a refused one falls back to
    // crNoDrop.
    return accepted ? Control->DragCursor : TDragObject::GetDragCursor(accepted, x, y);
}

void TDragControlObject::Finished(TObject* target, int x, int y, bool)
{
    // The drop flag is not passed on: a null target already tells the control that nothing took
    // the drop.
    Control->DoEndDrag(target, x, y);
}

// ---- The drag going on ----

TDragObject* CurrentDragObject()
{
    return session ? session->object : nullptr;
}

void CancelDrag()
{
    if (session) DragDone(false);
}

bool IsDragKeyMsg(const MSG& msg)
{
    // Returns true so that the caller treats the Escape keystroke as used up by the cancel.
    if (!session || msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE) return false;
    DragDone(false);
    return true;
}

void DragControlDestroyed(TControl* control)
{
    if (!session) return;
    // Cleared so that DragDone sends nothing to a control that is being destroyed.
    if (session->target == control) session->target = nullptr;
    if (session->control != control) return;
    // A drag whose source dies ends quietly: no drop, cancel or Finished, only the image, the
    // capture window and an owned object are released.
    std::unique_ptr<TDragSession> done = std::move(session);
    EndImageAndCapture(*done);
    if (done->ownObject) delete done->object;
}

// ---- TControl's dragging ----

void TControl::BeginDrag(bool immediate, int threshold)
{
    if (session) return;
    TDragObject* object = nullptr;
    // OnStartDrag may supply its own object; when it does not, the session creates a
    // TDragControlObject and owns it.
    DoStartDrag(object);
    const bool own = !object;
    if (own) object = new TDragControlObject(this);
    // The release goes to the drag, not to the control: no click follows.
    controlState_ &= ~(csLButtonDown | csClicked);
    // A negative threshold takes DefaultDragThreshold. With 0, no move is ever inside the
    // threshold, so the first move activates the drag.
    session = std::make_unique<TDragSession>(TDragSession{this, object, own, {}, threshold < 0 ? DefaultDragThreshold : threshold});
    GetCursorPos(&session->start);
    object->DragPos = session->start;
    session->window = AllocateHWnd(CaptureMessage);
    SetCapture(session->window);
    // A non-immediate drag waits for CaptureMessage to see the threshold passed; an immediate one
    // shows the image and asks the target at once.
    if (!immediate) return;
    session->active = true;
    ShowImage(session->start);
    DragTo(session->start);
}

bool TControl::Dragging() const
{
    return session && session->control == this;
}

void TControl::EndDrag(bool drop)
{
    if (Dragging()) DragDone(drop);
}

void TControl::DoStartDrag(TDragObject*& dragObject)
{
    if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    // Accepts by default only when an OnDragOver handler exists; the handler can still refuse.
    accept = static_cast<bool>(OnDragOver);
    if (OnDragOver) OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, int x, int y)
{
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TControl::DragMessage(TMessage& message)
{
    // lParam points at the TDragRec that SendDrag built on its stack, valid only during this call.
    const auto& rec = *reinterpret_cast<const TDragRec*>(message.LParam);
    POINT at = ScreenToClient(rec.Pos);
    message.Result = 0;
    switch (static_cast<TDragMessage>(message.WParam)) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
        // Indexed by the message itself, so dmDragEnter, dmDragLeave and dmDragMove must be 0, 1
        // and 2 in that order.
        static constexpr TDragState states[] = {dsDragEnter, dsDragLeave, dsDragMove};
        bool accept = false;
        DragOver(rec.Source, at.x, at.y, states[message.WParam], accept);
        message.Result = accept;
        break;
    }
    case dmDragDrop:
        DragDrop(rec.Source, at.x, at.y);
        break;
    case dmDragCancel:
        DragCanceled();
        break;
    }
}
