/*
 * Handles mouse, focus and hint messages for the header, plus the in-place lookup combo box.
 * WndProc routes a left press to MouseDownMessage. That press either starts a column resize
 * (StartResize) or marks a pressed section. While the press is held, moves start and continue a
 * drag (StartDrag, DragTo) or continue the resize (ResizeTo). The release, or a focus loss, goes
 * through ReleaseAt to EndResize, EndDrag or a click. The members pressed_, pressedSection_,
 * resizeSection_, dragSection_, dropTarget_, hotSection_ and the lookup fields carry this state
 * between messages; each end step clears the state it owns.
 */
#include "GtHeader.h"

#include "Forms.h"
#include "GtTools.h"
#include "GtUIUtils.h"
#include "Hints.h"
#include "Menus.h"

#include <algorithm>
#include <climits>
#include <cmath>

// The lookup's combo box: Enter and Escape end it, and so does leaving it.
class TCustomGtHeader::TLookupBox : public TComboBox {
public:
    explicit TLookupBox(TCustomGtHeader& header) : TComboBox(nullptr), header_(header)
    {
        // Text edits are passed to the header, which lets its event rewrite the text.
        OnChange = [this](TObject*) { header_.LookupTextChanged(); };
    }
    std::string ClassName() const override { return "TGtHeaderLookupBox"; }

    bool PreProcessMessage(MSG& msg) override
    {
        // Enter accepts the lookup and Escape cancels it. Both are consumed here, on key down,
        // before the combo box sees them.
        const bool ending = msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE;
        if (ending && msg.message == WM_KEYDOWN) {
            header_.CloseLookup(msg.wParam == VK_RETURN);
            return true;
        }
        // The characters Enter and Escape produce are also swallowed, so they never reach the box
        // as typed input.
        if (msg.message == WM_CHAR && (msg.wParam == '\r' || msg.wParam == 27)) return true;
        return TComboBox::PreProcessMessage(msg);
    }

protected:
    void WndProc(TMessage& message) override
    {
        // Losing focus closes the lookup unaccepted. After Enter has already closed it, this call
        // returns at once, because CloseLookup clears lookupActive_ first.
        if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == CBN_KILLFOCUS) header_.CloseLookup(false);
        TComboBox::WndProc(message);
    }

private:
    TCustomGtHeader& header_;
};

// Repaints both the section losing and the section gaining the hot look, so only one section shows
// it.
void TCustomGtHeader::SetHotSection(TGtHeaderSection* section)
{
    if (section == hotSection_) return;
    TGtHeaderSection* old = hotSection_;
    hotSection_ = section;
    RepaintSection(old);
    RepaintSection(section);
}

void TCustomGtHeader::StartResize(TGtHeaderSection* section, int x)
{
    SetHotSection(nullptr);
    Screen->SetCursor(crHSplit);
    SetCapture(Handle());
    resizeSection_ = section;
    // The line starts at the section's right edge in client coordinates, i.e. shifted by the
    // scroll offset. grabDelta_ keeps the pointer's distance from that edge, so the edge does not
    // jump. With Right 300, leftPos_ 50 and a press at x 247, lineX_ is 250 and grabDelta_ is -3.
    lineX_ = section->Right() - leftPos_;
    grabDelta_ = x - lineX_;
    if (!ResizeOnDrag) {
        // Without live resizing, a DC is kept for the whole resize to draw the inverted guide
        // line. EndResize releases it.
        resizeDC_ = GetDCEx(Handle(), nullptr, DCX_CACHE | DCX_PARENTCLIP | DCX_LOCKWINDOWUPDATE);
        DrawResizeLine();
    }
    DoSectionResizing(section, trsBegin, section->Width());
}

void TCustomGtHeader::DrawResizeLine()
{
    if (!resizeDC_) return;
    const int height = Parent() ? Parent()->ClientHeight() : ClientHeight();
    // DSTINVERT makes drawing the same line twice erase it, so lineShown_ tracks whether it is
    // currently visible. The line spans the parent's height so it reaches below the header.
    PatBlt(resizeDC_, lineX_, 0, 1, height, DSTINVERT);
    lineShown_ = !lineShown_;
}

void TCustomGtHeader::ResizeTo(int x)
{
    TGtHeaderSection* section = resizeSection_;
    const int left = section->Left();
    // The new right edge in header coordinates, computed in 64 bits so the sum cannot wrap.
    // Continuing the example, x 260 gives 260 + 50 + 3 = 313.
    const int64_t at = static_cast<int64_t>(x) + leftPos_ - grabDelta_;
    if (at < left) return;
    if (stickySections_) {
        // With sticky sections, the edge must leave room for the visible fixed-width sections
        // after this one. A header width of 500 with 80 fixed pixels after it stops the edge below
        // 420.
        int64_t fixedAfter = 0;
        for (int i = section->Position() + 1; i < Sections()->Count(); ++i)
            if (TGtHeaderSection* s = Sections()->At(i); s->Visible() && !s->Resizable()) fixedAfter += s->Width();
        if (at >= HeaderWidth() - fixedAfter) return;
    }
    const int width = ClampToInt(at - left);
    // Widths outside the section's limits are ignored, so the section or line stays at its last
    // allowed place.
    if (width < section->MinWidth() || width > section->MaxWidth()) return;
    if (ResizeOnDrag) {
        section->SetWidth(width);
        InvalidateFrom(section->Number());
        Update();
    } else {
        // The old line is erased before the new one is drawn, so only one line is ever visible.
        if (lineShown_) DrawResizeLine();
        lineX_ = left + width - leftPos_;
        DrawResizeLine();
    }
    DoSectionResizing(section, trsMove, width);
}

void TCustomGtHeader::EndResize()
{
    TGtHeaderSection* section = resizeSection_;
    // Cleared before anything else so later mouse messages no longer treat the resize as running.
    resizeSection_ = nullptr;
    Screen->SetCursor(crDefault);
    if (GetCapture() == Handle()) ReleaseCapture();
    if (!ResizeOnDrag) {
        if (lineShown_) DrawResizeLine();
        if (resizeDC_) ReleaseDC(Handle(), resizeDC_);
        resizeDC_ = nullptr;
        // The width comes from the guide line's position converted back to header coordinates.
        // This is the only place the width changes when not resizing live.
        if (section) section->SetWidth(lineX_ - section->Left() + leftPos_);
    }
    if (section) {
        DoSectionResizing(section, trsEnd, section->Width());
        DoSectionResize(section);
    }
    Invalidate();
    Update();
}

void TCustomGtHeader::StartDrag(int x)
{
    pressed_ = false;
    dragSection_ = pressedSection_;
    MakeDragImage();
    SetCapture(Handle());
    // dragOrigin_ is the section's rectangle in client coordinates. dragRect_ is that rectangle
    // shifted by how far the pointer has moved since the press.
    dragOrigin_ = GetSectionRect(dragSection_->Number());
    OffsetRect(&dragOrigin_, -leftPos_, 0);
    dragRect_ = dragOrigin_;
    OffsetRect(&dragRect_, x - pressPoint_.x, 0);
}

void TCustomGtHeader::DragTo(int x)
{
    TGtHeaderSection* dragged = dragSection_;
    dropTarget_ = GetSectionAt(x);
    // Live moving only reorders once the pointer has passed far enough into the target for the
    // dragged width to fit. With the target's right edge at 400 and a dragged width of 100, a move
    // to the right happens once x passes 300. No section under the pointer moves the dragged one
    // to the end.
    if (MoveOnDrag && dropTarget_ != dragged) {
        const int at = dragged->Position();
        if (!dropTarget_) {
            Sections()->MoveSection(dragged, Sections()->Count() - 1);
        } else {
            const int target = dropTarget_->Position();
            const int width = dragged->Width();
            if ((at < target && x > dropTarget_->Right() - leftPos_ - width) ||
                (at > target && x < dropTarget_->Left() - leftPos_ + width))
                Sections()->MoveSection(dragged, target);
        }
    }
    if (!HandleAllocated()) return;
    // The old image area is invalidated and painted at once, before the image is drawn at its new
    // place.
    InvalidateRect(Handle(), &dragRect_, FALSE);
    UpdateWindow(Handle());
    dragRect_ = dragOrigin_;
    OffsetRect(&dragRect_, x - pressPoint_.x, 0);
    if (!dragImage_) return;
    const HDC dc = GetDC(Handle());
    dragImage_->FreeContext();
    const TRect source{0, 0, dragImage_->Width(), dragImage_->Height()};
    if (IsWinNT) {
        // On NT the image is drawn transparently, keyed on the header colour; otherwise it is
        // copied as is.
        DrawTransparentBitmap(dc, dragImage_->Handle(), dragRect_.left, dragRect_.top, source, Color());
    } else {
        const HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ previous = SelectObject(memory, dragImage_->Handle());
        BitBlt(dc, dragRect_.left, dragRect_.top, source.right, source.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
    }
    ReleaseDC(Handle(), dc);
}

void TCustomGtHeader::EndDrag(int x)
{
    TGtHeaderSection* dragged = dragSection_;
    TGtHeaderSection* target = GetSectionAt(x);
    // The drop always places the section, whether or not MoveOnDrag already moved it. No section
    // under the pointer means the last position.
    if (target != dragged) Sections()->MoveSection(dragged, target ? target->Position() : Sections()->Count() - 1);
    TGtHeaderSection* pressed = pressedSection_;
    pressedSection_ = nullptr;
    RepaintSection(pressed);
    dragSection_ = nullptr;
    dropTarget_ = nullptr;
    Invalidate();
    dragImage_.reset();
    if (GetCapture() == Handle()) ReleaseCapture();
}

void TCustomGtHeader::ReleaseAt(int x)
{
    if (resizeSection_) {
        EndResize();
    } else if (dragSection_) {
        EndDrag(x);
    } else {
        pressed_ = false;
        TGtHeaderSection* pressed = pressedSection_;
        pressedSection_ = nullptr;
        RepaintSection(pressed);
        // It counts as a click only when the release is over the same section as the press.
        if (pressed && GetSectionAt(pressPoint_.x) == GetSectionAt(x)) DoSectionClick(pressed);
    }
}

void TCustomGtHeader::MouseDownMessage(TMessage& message)
{
    const POINT at = MessagePoint(message.LParam);
    // While the lookup is open, a press only closes it unaccepted and does nothing else.
    if (lookupActive_) {
        CloseLookup(false);
        return;
    }
    if (ControlStyle() & csNoStdEvents) return;
    TGtHeaderSection* resized = nullptr;
    // A press on a resizable section's edge starts a resize instead of a press.
    if (InResizeArea(at.x, resized) && resized->Resizable()) {
        StartResize(resized, at.x);
        return;
    }
    pressPoint_ = at;
    pressed_ = true;
    // The previously pressed section is repainted before being replaced, so it loses its pressed
    // look.
    RepaintSection(pressedSection_);
    pressedSection_ = GetSectionAt(at.x);
    TGtHeaderSection* section = pressedSection_;
    switch (ZoneAt(section, at.x, at.y)) {
    case zExpand:
        // Expand, filter and lookup zones act at once. They clear the press so the release is
        // neither a click nor a drag.
        pressed_ = false;
        pressedSection_ = nullptr;
        section->SetExpanded(!section->Expanded());
        if (section->Expanded())
            DoSectionExpandEvent(section);
        else
            DoSectionCollapseEvent(section);
        return;
    case zFilter:
        pressed_ = false;
        pressedSection_ = nullptr;
        DoFilterCall(section);
        return;
    case zLookup:
        pressed_ = false;
        pressedSection_ = nullptr;
        OpenLookup(section);
        return;
    case zNone:
        break;
    }
    // Sections that do not allow clicks are not kept as pressed, so they can neither be clicked
    // nor dragged.
    if (section && section->AllowClick())
        RepaintSection(section);
    else
        pressedSection_ = nullptr;
}

void TCustomGtHeader::MouseMoveMessage(TMessage& message)
{
    const POINT at = MessagePoint(message.LParam);
    // A drag starts once the pointer is at least 5 pixels from the press point; a move of (3, 4)
    // already reaches it.
    if (pressed_ && AllowDrag && pressedSection_ && !dragSection_ &&
        std::hypot(at.x - pressPoint_.x, at.y - pressPoint_.y) >= 5)
        StartDrag(at.x);
    if (dragSection_) DragTo(at.x);
    const bool standard = !(ControlStyle() & csNoStdEvents);
    if (tracking_ && !resizeSection_ && !dragSection_ && !IsDesigning() && standard)
        SetHotSection(GetSectionAt(at.x));
    if (!pressed_ && !resizeSection_ && !dragSection_) {
        TGtHeaderSection* section = nullptr;
        // The split cursor shows over a resizable edge. Elsewhere it is put back to the control's
        // own cursor, but only if the split cursor is the one showing.
        if (InResizeArea(at.x, section) && section->Resizable() && !IsDesigning())
            Screen->SetCursor(crHSplit);
        else if (Screen->Cursor() == crHSplit)
            Screen->SetCursor(Cursor());
        // The hint shows through CM_HINTSHOW, which gives it the section's.
        TGtHeaderSection* under = GetSectionAt(at.x);
        // The hint is activated only on entering a section other than the one whose hint
        // CM_HINTSHOW last gave, so it is not restarted on every move.
        if (ShowHint() && under != hintSection_ && under && !under->Hint().empty())
            Application->Hints().ActivateHint(ClientToScreen(at));
    }
    if (resizeSection_) ResizeTo(at.x);
}

void TCustomGtHeader::MouseUpMessage(TMessage& message)
{
    if (ControlStyle() & csNoStdEvents) return;
    ReleaseAt(MessagePoint(message.LParam).x);
}

void TCustomGtHeader::RightButtonDown(TMessage& message)
{
    const POINT at = MessagePoint(message.LParam);
    TGtHeaderSection* section = GetSectionAt(at.x);
    // A section's own auto-popup menu takes precedence over the header's.
    TPopupMenu* menu = section && section->PopupMenu() && section->PopupMenu()->AutoPopup ? section->PopupMenu()
                                                                                             : nullptr;
    if (!menu && PopupMenu() && PopupMenu()->AutoPopup) menu = PopupMenu();
    if (menu) {
        const POINT screen = ClientToScreen(at);
        menu->SetPopupComponent(this);
        menu->Popup(screen.x, screen.y);
    }
    // Marks the press as handled; WndProc returns without default handling.
    message.Result = 1;
}

void TCustomGtHeader::WndProc(TMessage& message)
{
    if (PaintsOffScreen(*this, message, 1)) return;
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
        MouseDownMessage(message);
        break;
    case WM_LBUTTONDBLCLK: {
        TGtHeaderSection* section = nullptr;
        // A double click on a resizable section's edge asks for an automatic width.
        if (InResizeArea(MessagePoint(message.LParam).x, section) && section->Resizable()) DoSectionAutoSize(section);
        break;
    }
    case WM_MOUSEMOVE:
        MouseMoveMessage(message);
        break;
    case WM_LBUTTONUP:
        MouseUpMessage(message);
        break;
    case WM_RBUTTONDOWN:
        // During a resize, right button presses and releases are eaten without default handling.
        if (resizeSection_) {
            message.Result = 0;
            return;
        }
        RightButtonDown(message);
        return;
    case WM_RBUTTONUP:
        if (resizeSection_) {
            message.Result = 0;
            return;
        }
        break;
    // Returning here keeps default handling from opening a second menu after the one
    // RightButtonDown showed.
    case WM_CONTEXTMENU:
        // The menus opened on the press already.
        return;
    case WM_KILLFOCUS:
        // Losing focus mid-gesture ends it as a release at the cursor's current place, so capture,
        // the guide line and state are not left behind.
        if (pressed_ || resizeSection_ || dragSection_) {
            POINT cursor;
            GetCursorPos(&cursor);
            ReleaseAt(ScreenToClient(cursor).x);
        }
        break;
    case CM_MOUSELEAVE: {
        dropTarget_ = nullptr;
        // Leaving clears the pressed look and the hot section. pressedSection_ is kept, so
        // CM_MOUSEENTER can show it pressed again when the pointer returns.
        pressed_ = false;
        TGtHeaderSection* hot = hotSection_;
        hotSection_ = nullptr;
        RepaintSection(pressedSection_);
        RepaintSection(hot);
        if (!resizeSection_ && Screen->Cursor() == crHSplit) Screen->SetCursor(Cursor());
        hintSection_ = nullptr;
        break;
    }
    case CM_MOUSEENTER:
        if (pressedSection_ && !dragSection_) {
            pressed_ = true;
            RepaintSection(pressedSection_);
        }
        break;
    case CM_DRAG: {
        const auto kind = static_cast<TDragMessage>(message.WParam);
        // The drop target's highlight is removed once a drag leaves, drops or is cancelled.
        if (kind == dmDragLeave || kind == dmDragDrop || kind == dmDragCancel) {
            TGtHeaderSection* target = dropTarget_;
            dropTarget_ = nullptr;
            RepaintSection(target);
            Update();
        }
        if (kind == dmDragCancel) dragSection_ = nullptr;
        break;
    }
    case CM_HINTSHOW: {
        auto& info = *reinterpret_cast<THintInfo*>(message.LParam);
        TGtHeaderSection* section = GetSectionAt(info.CursorPos.x);
        if (section && !section->Hint().empty()) {
            // Gives the hint of the section under the cursor and remembers that section for
            // MouseMoveMessage.
            info.HintStr = section->Hint();
            hintSection_ = section;
        }
        break;
    }
    case CM_SYSCOLORCHANGE:
        Invalidate();
        break;
    case CM_FONTCHANGED:
        UpdateHeight();
        Invalidate();
        break;
    }
    TCustomControl::WndProc(message);
}

// ---- Lookup

void TCustomGtHeader::OpenLookup(TGtHeaderSection* section)
{
    // The box is a child of the header's parent and placed in the parent's coordinates, so it
    // needs a parent.
    if (!Parent()) return;
    if (!lookupBox_) {
        lookupBox_ = new TLookupBox(*this);
        lookupBox_->SetVisible(false);
    }
    TComboBox& box = *lookupBox_;
    // lookupChanging_ keeps the setup's text and item changes from reaching LookupTextChanged.
    lookupChanging_ = true;
    box.SetParent(Parent());
    box.SetText("");
    box.Items()->Assign(section->LookupHistory());
    lookupChanging_ = false;
    box.Font()->Assign(Font());
    // The box's font is 3 pixels smaller than the header's, taken as an absolute height.
    box.Font()->SetHeight(std::abs(Font()->GetHeight()) - 3);
    TRect r = GetSectionRect(section->Number());
    OffsetRect(&r, Left() - leftPos_, Top());
    // Covers the section's rectangle, but never shorter than the box's own height.
    box.SetBounds(r.left, r.top, RectWidth(r), std::max(box.Height(), RectHeight(r) - 2));
    // The focused window is saved so CloseLookup can give focus back.
    focusBeforeLookup_ = GetFocus();
    lookupSection_ = section;
    lookupActive_ = true;
    box.Show();
    box.SetFocus();
}

void TCustomGtHeader::LookupTextChanged()
{
    if (lookupChanging_ || !lookupActive_) return;
    const std::string text = lookupBox_->Text();
    std::string changed = text;
    DoSectionLookupEvent(lookupSection_, changed);
    // Text is only written back when the event changed it. The guard keeps that write from calling
    // this method again.
    if (changed == text) return;
    lookupChanging_ = true;
    lookupBox_->SetText(changed);
    lookupChanging_ = false;
}

void TCustomGtHeader::CloseLookup(bool accepted)
{
    if (!lookupActive_) return;
    // Cleared first, so the focus loss caused by hiding the box finds the lookup already closed.
    lookupActive_ = false;
    TGtHeaderSection* section = lookupSection_;
    lookupSection_ = nullptr;
    const std::string text = lookupBox_->Text();
    DoSectionLookupDoneEvent(section, text, accepted);
    if (accepted && section) {
        TStringList& history = *section->LookupHistory();
        // An accepted text moves to the front of the history without duplicates: accepting "a" in
        // [b, a] gives [a, b].
        if (int index = history.IndexOf(text); index >= 0) history.Delete(index);
        history.Insert(0, text);
    }
    lookupBox_->Hide();
    // Focus only goes back to the saved window if it still exists.
    if (focusBeforeLookup_ && IsWindow(focusBeforeLookup_)) ::SetFocus(focusBeforeLookup_);
    focusBeforeLookup_ = nullptr;
}

