// The tree view under the mouse and the keyboard: hit testing, expansion,
// focus and selection by clicks and keys, the wheel, scroll requests and
// incremental search.
#include "GtTreeView.h"

#include "GtTools.h"
#include "GtTree.h"
#include "GtUIUtils.h"
#include "ImageList.h"

#include <algorithm>
#include <cctype>

// ---- Hit testing

TGtTreeItem* TGtTreeView::GetItemAt(int x, int y, TSTItemPart& part, int& column) const
{
    part = ipInside;
    column = tree_->MainTreeColumn();
    TGtTreeItem* item = ItemAtY(y);
    if (!item) return nullptr;
    const TCustomGtTree& t = *tree_;
    if (t.ShowColumns()) {
        TGtHeaderSection* section = t.Header()->GetSectionAt(x);
        if (section && section->Number() != t.MainTreeColumn()) {
            part = ipColumn;
            column = section->Number();
            return item;
        }
    }
    const int indent = t.ItemIndent();
    // The walk goes left from the text as the row was laid out: a mirrored
    // row is looked at in its mirror.
    int at = x + t.LeftPosition();
    int textLeft = item->TextLeft;
    int textRight = item->TextRight;
    if (t.RightAlignedTree()) {
        const TRect span = MainCellSpan();
        const int sum = span.left + span.right + 2 * t.LeftPosition();
        at = sum - 1 - at;
        textLeft = sum - item->TextRight;
        textRight = sum - item->TextLeft;
    }
    if (at >= textLeft - indent / 3 && at <= textRight) {
        part = ipLabel;
        return item;
    }
    int edge = textLeft - indent / 3;
    auto within = [&](int width) {
        const bool hit = at < edge && at >= edge - width;
        edge -= width;
        return hit;
    };
    if (item->ImageDrawn && t.Images() && within(t.Images()->Width())) {
        part = ipMainImage;
        return item;
    }
    if (item->ImageDrawn2) {
        // The gap the painter leaves after the second picture.
        edge -= indent / 3;
        const TCustomImageList* second = t.Images2() ? t.Images2() : t.Images();
        if (second && within(second->Width())) {
            part = t.Images2() ? ipImage2 : ipMainImage;
            return item;
        }
    }
    if (t.ShowCheckboxes() && item->ShowCheckBox()) {
        edge -= 2;
        // The custom glyphs are strips of six cells, radio buttons too.
        TCustomGtTree& tree = const_cast<TCustomGtTree&>(t);
        TBitmap* strip = item->CheckBoxType() == ectRadioButton ? tree.RadioButtonGlyph() : tree.CheckBoxGlyph();
        if (within(t.CustomCheckboxes() && strip->Width() >= 6 ? strip->Width() / 6 : indent - 2)) {
            part = ipCheckBox;
            return item;
        }
    }
    if (t.ShowButtons() && (item->HasVisibleChildren() || item->ForceButtons()) && within(indent))
        part = item->SuppressButtons() ? ipInside : ipButton;
    return item;
}

// ---- Focus and selection

bool TGtTreeView::TakesFocus(const TGtTreeItem* item) const
{
    // One on its way out, which a click or key may reach while a deletion
    // handler pumps messages, would be kept as the anchor once freed.
    return tree_->AllowFocused && item->Selectable && !TCustomGtTree::OnItsWayOut(item);
}

void TGtTreeView::ToggleSelection(TGtTreeItem* item)
{
    if (!TakesFocus(item)) return;
    if (tree_->MultiSelect()) {
        // The last selected item stays so when the tree keeps a selection.
        if (item->Selected() && tree_->AlwaysKeepSelection && tree_->SelectedCount() <= 1) return;
        if (item->Selected() && anchor_ == item) anchor_ = nullptr;
    }
    // Without multi-select this only updates the item.
    item->SetSelected(!item->Selected());
}

void TGtTreeView::ShowSubtree(TGtTreeItem* item)
{
    TCustomGtTree& t = *tree_;
    if (!item->Expanded() || !item->FullyExpanded() || !item->FullyVisible()) return;
    if (t.IsUpdating()) {
        t.Recount();
        FillRows(t.topIndex_);
    }
    const int row = RowOf(item);
    if (row < 0) return;
    const int line = std::max(t.LineHeight(), 1);
    const int64_t needed = static_cast<int64_t>(row + 1) * line + item->ExpandedHeight();
    if (needed <= height_) return;
    // Whole rows, and no further than the item at the top.
    const int64_t rows = (needed - height_ + line - 1) / line;
    t.SetTopIndex(t.TopIndex() + static_cast<int>(std::min<int64_t>(rows, row)));
}

void TGtTreeView::OpenSubtree(TGtTreeItem* item, bool recursive)
{
    const TGtItemWatch watch(*tree_, item);
    item->Expand(recursive);
    if (watch.Item()) ShowSubtree(item);
}

void TGtTreeView::ToggleExpanded(TGtTreeItem* item)
{
    if (item->Expanded())
        item->Collapse(false);
    else
        OpenSubtree(item, false);
}

void TGtTreeView::MoveFocus(TGtTreeItem* item, TShiftState shift, bool delayed)
{
    if (!item) return;
    TCustomGtTree& t = *tree_;
    const bool takes = TakesFocus(item);
    // Each step tells handlers, which may delete the item: the move ends
    // there, the item given up.
    const TGtItemWatch watch(t, item);
    if (!t.MultiSelect()) {
        t.SetItemFocusedEx(item, false, delayed);
        if (watch.Item() && takes) anchor_ = item;
        return;
    }
    const TGtUpdateScope update(t);
    if (shift & ssShift) {
        if (!anchor_) anchor_ = t.ItemFocused();
        t.DeselectAll();
        if (!watch.Item()) return;
        // An anchor deleted meanwhile has moved on as the selection does.
        // Without one, the range is the item, and it anchors the next.
        if (anchor_) {
            t.SelectRange(anchor_, item);
        } else if (takes) {
            item->SetSelected(true);
            if (watch.Item()) anchor_ = item;
        }
        if (!watch.Item()) return;
        t.SetItemFocusedEx(item, false, delayed);
    } else if ((shift & ssCtrl) || t.SelectionMode == smSimple) {
        // The other items keep their selection; this one's toggles.
        t.SetItemFocusedEx(item, false, delayed);
        if (watch.Item()) ToggleSelection(item);
    } else {
        // The selection is cleared, and an item that cannot take the focus
        // takes nothing of it.
        t.DeselectAll();
        if (!takes) return;
        if (watch.Item()) t.SetItemFocusedEx(item, false, delayed);
        if (watch.Item()) item->SetSelected(true);
        if (watch.Item()) anchor_ = item;
    }
}

void TGtTreeView::WatchSelection()
{
    tree_->selectionChanged_ = false;
}

void TGtTreeView::TellSelection()
{
    if (!tree_->selectionChanged_) return;
    tree_->selectionChanged_ = false;
    tree_->DoAfterSelectionChange();
}

TGtTreeItem* TGtTreeView::Step(TGtTreeItem* from, int rows) const
{
    // The enabled, selectable item Rows shown rows away, or the last one
    // that is on the way. An item out of sight in a collapsed branch steps
    // from its nearest shown ancestor: back onto it, or on past it.
    const TGtTreeItems& items = *tree_->Items();
    TGtTreeItem* found = nullptr;
    for (int moved = 0; moved < std::abs(rows);) {
        from = rows > 0 ? items.NextShown(from) : items.PrevShown(from);
        if (!from) break;
        if (!KeysReach(from)) continue;
        found = from;
        ++moved;
    }
    return found;
}

void TGtTreeView::SetTracked(TGtTreeItem* item)
{
    if (item == tracked_) return;
    TGtTreeItem* old = tracked_;
    tracked_ = item;
    if (old) old->RedrawItem();
    if (item) item->RedrawItem();
    tree_->DoHotTrack(old, item);
}

// ---- Mouse

void TGtTreeView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The press of a double click: the double click has done what it does.
    if (shift & ssDouble) return;
    WatchSelection();
    TSTItemPart part = ipInside;
    int column = 0;
    TGtTreeItem* item = GetItemAt(x, y, part, column);
    if (item && !item->Enabled()) return;
    if (button == mbRight && part == ipButton) part = ipLabel;
    HideLineHint();
    // An open edit ends here, by the press or by the focus it loses, and
    // the handlers told of its value may delete the item pressed on: the
    // press then selects, opens and edits nothing.
    const TGtItemWatch pressed(*tree_, item);
    if (button == mbRight && editing_) EndEdit(false);
    if ((button == mbLeft || button == mbRight) && CanFocus() && !Focused()) SetFocus();
    const bool gone = item && !pressed.Item();
    if (gone) item = nullptr;
    if (button == mbLeft) {
        buttonDown_ = true;
        dragStarted_ = false;
        pressAt_ = POINT{x, y};
        secondClick_ = item && part == ipLabel && item == clickedItem_ && !(shift & (ssShift | ssCtrl | ssAlt));
    }
    if (gone) {
        TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    if (part == ipColumn && CellControlPress(button, shift, x, y)) {
        TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    const TGtHeaderSection* section = part == ipColumn ? tree_->HeaderSections()->ItemByNumber(column) : nullptr;
    if (item && part == ipButton) {
        ToggleExpanded(item);
    } else if (section && !section->ClickSelect()) {
        // A column that does not select on a click takes nothing of it.
        return;
    } else if (button == mbLeft || (button == mbRight && tree_->RightClickSelect)) {
        if (item && (part != ipInside || tree_->FullRowSelect)) {
            const TShiftState keys = shift & (ssShift | ssCtrl);
            if (item->Selected() && tree_->MultiSelect() && (button == mbRight || !keys)) {
                // A press on the selection keeps it, for a drag of it; the
                // release of a plain click completes it, unless a handler
                // told of the focus deletes the item.
                const TGtItemWatch watch(*tree_, item);
                tree_->SetItemFocused(item);
                if (button == mbLeft && watch.Item()) pendingClick_ = item;
            } else if (button == mbRight && item->Selected()) {
                tree_->SetItemFocused(item);
            } else {
                MoveFocus(item, keys, false);
            }
        } else if (!item && !tree_->AlwaysKeepFocus) {
            tree_->SetItemFocused(nullptr);
        }
        TellSelection();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TGtTreeView::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (CellControlRelease(button, shift, x, y)) return;
    TSTItemPart part = ipInside;
    int column = 0;
    // The handlers told of the click may delete the item: what is left of
    // the release then finds none.
    const TGtItemWatch hit(*tree_, GetItemAt(x, y, part, column));
    TGtTreeItem* item = hit.Item();
    if (button == mbLeft) {
        buttonDown_ = false;
        editTimer_.SetEnabled(false);
        HideLineHint();
        const bool still = x == pressAt_.x && y == pressAt_.y;
        // A slow second click on the text edits it once the time of a
        // double click has passed: the timer starts at its release.
        TCustomGtTree& t = *tree_;
        const TGtHeaderSection* main = t.ShowColumns() ? t.HeaderSections()->ItemByNumber(t.MainTreeColumn()) : nullptr;
        // The mouse-up handler may have deleted the item clicked: the row
        // under the pointer may then hold nothing.
        if (secondClick_ && item && still && !dragStarted_ && item == clickedItem_ && t.DoInplaceEdit &&
            item->AllowEdit && (!t.ShowColumns() || (main && main->Editable())))
            ArmEdit(item, t.ShowColumns() ? t.MainTreeColumn() : -1);
        secondClick_ = false;
        if (!item)
            clickedItem_ = nullptr;
        else if (still && part != ipInside && part != ipButton)
            clickedItem_ = item;
        if (pendingClick_ && !dragStarted_ && pendingClick_ == item) {
            WatchSelection();
            MoveFocus(item, shift & (ssShift | ssCtrl), false);
            TellSelection();
        }
        pendingClick_ = nullptr;
    }
    // A release of any button over the box checks it.
    item = hit.Item();
    if (!item || !item->Enabled()) return;
    if (part == ipCheckBox && item->CheckBoxEnabled()) {
        if (item->CheckBoxType() == ect3SCheckBox) {
            static const TCheckBoxState next[] = {cbGrayed, cbUnchecked, cbChecked};
            item->SetCheckBoxState(next[item->CheckBoxState()]);
        } else if (item->CheckBoxType() == ectRadioButton) {
            item->SetChecked(true);
        } else {
            item->SetChecked(!item->Checked());
        }
        // A check's handler that deletes the item leaves no change of it
        // to tell.
        tree_->DoItemChecked(item);
        if (hit.Item()) tree_->DoItemChange(item, icmCheckState);
    }
}

void TGtTreeView::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (Dragging() || CellControlMove(shift, x, y)) return;
    TCustomGtTree& t = *tree_;
    const bool selection = t.MultiSelect() ? t.SelectedCount() > 0 : t.Selected() != nullptr;
    const int dx = x - pressAt_.x;
    const int dy = y - pressAt_.y;
    if (buttonDown_ && (shift & ssLeft) && t.DragAllowed && selection && !dragStarted_ && dx * dx + dy * dy >= 25) {
        editTimer_.SetEnabled(false);
        secondClick_ = false;
        dragStarted_ = true;
        if (t.DragType != dtOLE) BeginDrag(true);
        return;
    }
    ItemHintMove(x, y);
    LineHintMove(x, y);
    if (tree_->Tracking && Focused()) SetTracked(ItemAtY(y));
}

// ---- Keys

void TGtTreeView::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    WatchSelection();
    TCustomGtTree& t = *tree_;
    // The handlers told of a key's work may delete the focused item.
    const TGtItemWatch subject(t, t.ItemFocused());
    TGtTreeItem* focused = subject.Item();
    if ((shift & ssCtrl) && (shift & ssShift)) shift &= ~ssCtrl;
    const TShiftState moving = shift & (ssShift | ssCtrl);
    const bool right = t.RightAlignedTree();
    const int page = std::max(RowsThatFit() - 1, 1);
    auto expandable = [](TGtTreeItem* item) { return item->HasVisibleChildren() || item->ForceButtons(); };
    // Shift with the main keyboard's 8 opens the whole subtree, as the
    // numeric pad's multiply does.
    if (key == '8' && (shift & ssShift)) {
        if (focused && expandable(focused)) focused->Expand(true);
        return;
    }
    switch (key) {
    case VK_UP:
        // Without a focused item, Up as Down goes to the first one.
        MoveFocus(Step(focused, focused ? -1 : 1), moving, true);
        break;
    case VK_DOWN:
        MoveFocus(Step(focused, 1), moving, true);
        break;
    case VK_PRIOR:
        MoveFocus(Step(focused, -page), moving, true);
        break;
    case VK_NEXT:
        MoveFocus(Step(focused, page), moving, true);
        break;
    case VK_HOME:
        MoveFocus(Step(nullptr, 1), moving, true);
        break;
    case VK_END:
        MoveFocus(Step(nullptr, -1), moving, true);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (!focused) break;
        if ((key == VK_RIGHT) != right) {
            if (!focused->Expanded() && expandable(focused)) {
                OpenSubtree(focused, false);
                break;
            }
            TGtTreeItem* child = t.Items()->ShownChild(focused, 0, 1);
            while (child && !KeysReach(child)) child = t.Items()->ShownChild(focused, child->Index() + 1, 1);
            MoveFocus(child, moving, true);
        } else if (focused->Expanded() && focused->Count() > 0) {
            focused->Collapse(false);
        } else {
            // To the nearest ancestor the keys reach; from a top-level item
            // there is none, and nothing happens.
            TGtTreeItem* up = focused->Parent();
            while (up && !KeysReach(up)) up = up->Parent();
            MoveFocus(up, moving, true);
        }
        break;
    case VK_BACK:
        if (focused && focused->Parent() && focused->Parent()->Enabled()) MoveFocus(focused->Parent(), 0, true);
        break;
    case VK_SPACE:
        if (focused && t.MultiSelect()) {
            const TGtUpdateScope update(t);
            const bool plain = !moving && t.SelectionMode == smUsual;
            if (plain) t.DeselectAll();
            if (!subject.Item()) break;
            if (plain || t.SelectionMode == smSimple) anchor_ = focused;
            ToggleSelection(focused);
        }
        break;
    case VK_MULTIPLY:
        if (focused) OpenSubtree(focused, true);
        break;
    case VK_ADD:
        if (focused && expandable(focused)) OpenSubtree(focused, false);
        break;
    case VK_SUBTRACT:
        if (focused) focused->Collapse(false);
        break;
    case VK_DIVIDE:
        if (focused) focused->Collapse(true);
        break;
    default:
        return;
    }
    // A step that found nowhere to go leaves an item out of sight in a
    // collapsed branch where it is.
    const bool stepping = key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT;
    TGtTreeItem* now = t.ItemFocused();
    if (now && RowOf(now) < 0 && !(stepping && now == subject.Item() && now->VisibleIndex() < 0)) {
        if (key == VK_DOWN || key == VK_NEXT || key == VK_END)
            t.EnsureVisibleBottom(now);
        else
            t.EnsureVisible(now);
    }
    TellSelection();
}

void TGtTreeView::KeyPress(char& key)
{
    if (tree_->IncrementalSearch) Search(key);
    TCustomControl::KeyPress(key);
}

void TGtTreeView::Search(char key)
{
    // A search whose time ran out is over, even while the news of its end
    // waits for this thread.
    if (search_ && search_->Ending()) {
        StopSearchThread();
        searchText_.clear();
    }
    if (key == 27) {
        searchText_.clear();
        if (tree_->MultiSelect()) tree_->DeselectAll();
        return;
    }
    if (key == 8) {
        if (!searchText_.empty()) searchText_.pop_back();
    } else if (static_cast<unsigned char>(key) <= 32) {
        return;
    } else {
        searchText_ += key;
    }
    if (searchText_.empty()) return;
    auto upper = [](std::string s) {
        CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
        return s;
    };
    const std::string wanted = upper(searchText_);
    TGtTreeItem* found = nullptr;
    tree_->Items()->Iterate(
        true,
        [&](TGtTreeItem* item, int, bool& go, void*, TCustomGtTree*) {
            if (upper(item->Text().substr(0, wanted.size())) != wanted) return;
            found = item;
            go = false;
        },
        nullptr);
    if (found && tree_->ShowAndFocus(found) && tree_->MultiSelect()) found->SetSelected(false);
    if (search_ && search_->KeepAlive()) return;
    StopSearchThread();
    search_ = std::make_unique<TGtSearchTimeout>(*this);
    search_->OnTerminate = [this](TObject*) { SearchEnded(); };
    search_->Start();
}

void TGtTreeView::SearchEnded()
{
    searchText_.clear();
}

void TGtTreeView::StopSearchThread()
{
    if (!search_) return;
    // Its end no longer concerns the view.
    search_->OnTerminate = nullptr;
    search_->Terminate();
    if (!search_->Suspended()) search_->WaitFor();
    search_.reset();
}

TGtSearchTimeout::~TGtSearchTimeout()
{
    Terminate();
    if (!Suspended()) WaitFor();
}

bool TGtSearchTimeout::Ending()
{
    const std::lock_guard<std::mutex> hold(lock_);
    return ending_;
}

bool TGtSearchTimeout::KeepAlive()
{
    const std::lock_guard<std::mutex> hold(lock_);
    if (ending_) return false;
    keepAlive_ = true;
    return true;
}

void TGtSearchTimeout::Execute()
{
    for (;;) {
        // 500 ms, in steps that let a terminating view go at once.
        for (int slept = 0; slept < 500 && !Terminated(); slept += 25) Sleep(25);
        const std::lock_guard<std::mutex> hold(lock_);
        if (Terminated() || !keepAlive_) {
            ending_ = true;
            return;
        }
        keepAlive_ = false;
    }
}

// ---- Wheel and scroll requests

void TGtTreeView::HorzScroll(TGtScrollCode code, int position)
{
    if (editing_) EndEdit(false);
    TCustomGtTree& t = *tree_;
    const int left = t.LeftPosition();
    // The custom second buttons move by lines, as the arrows do.
    switch (code) {
    case escLineUp:
    case escSndLineUp: SetLeftPosition(left - 4); break;
    case escLineDown:
    case escSndLineDown: SetLeftPosition(left + 4); break;
    case escPageUp: SetLeftPosition(left - width_ / 2); break;
    case escPageDown: SetLeftPosition(left + width_ / 2); break;
    case escPosition: SetLeftPosition(position); break;
    case escTrack:
        if (t.ScrollTracking) SetLeftPosition(position);
        break;
    case escTop: SetLeftPosition(0); break;
    case escBottom: SetLeftPosition(widest_); break;
    default: break;
    }
    t.DoScroll(sbHorizontal, code);
}

void TGtTreeView::VertScroll(TGtScrollCode code, int position)
{
    // With an editor open the first request only lets go of the bar; the
    // next one ends the edit and scrolls.
    if (editing_ && !scrollEnds_) {
        scrollEnds_ = true;
        tree_->VertScrollBar()->EndTracking();
        return;
    }
    scrollEnds_ = false;
    if (editing_) EndEdit(false);
    TCustomGtTree& t = *tree_;
    const int top = t.TopIndex();
    const int page = std::max(RowsThatFit() - 1, 1);
    switch (code) {
    case escLineUp:
    case escSndLineUp: SetTopIndex(top - 1); break;
    case escLineDown:
    case escSndLineDown: SetTopIndex(top + 1); break;
    case escPageUp: SetTopIndex(top - page); break;
    case escPageDown: SetTopIndex(top + page); break;
    case escPosition: SetTopIndex(position); break;
    case escTrack:
        if (t.ScrollTracking) SetTopIndex(position);
        break;
    case escTop: SetTopIndex(0); break;
    case escBottom: SetTopIndex(t.VisibleCount() - 1); break;
    default: break;
    }
    t.DoScroll(sbVertical, code);
}

void TGtTreeView::WndProc(TMessage& message)
{
    if (PaintsOffScreen(*this, message, 1)) return;
    switch (message.Msg) {
    case WM_GETDLGCODE:
        TCustomControl::WndProc(message);
        message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL: {
        UINT lines = 3;
        SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        const int delta = GET_WHEEL_DELTA_WPARAM(message.WParam);
        // A page a notch when the system scrolls by pages; otherwise the
        // lines of every whole or partial notch, however large the delta.
        const int rows = lines == WHEEL_PAGESCROLL
                             ? delta / WHEEL_DELTA * std::max(RowsThatFit() - 1, 1)
                             : delta * static_cast<int>(std::max<UINT>(lines, 1)) / WHEEL_DELTA;
        tree_->SetTopIndex(tree_->TopIndex() - rows);
        message.Result = 1;
        return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (message.Msg == WM_KILLFOCUS) {
            buttonDown_ = false;
            itemHint_ = nullptr;
            HideLineHint();
        }
        if (tree_->HideSelection()) Invalidate();
        if (tree_->Flat() || tree_->UseCustomScrollBars()) tree_->RedrawFrame(message.Msg == WM_SETFOCUS);
        break;
    case WM_KEYDOWN:
        if (tree_->HideHintOnMove) HideLineHint();
        break;
    case WM_SYSCOLORCHANGE:
        Invalidate();
        break;
    case CM_MOUSELEAVE:
        if (editor_ && editor_->Visible()) break;
        ReleaseCellControl(mbLeft);
        if (!tree_->AlwaysKeepTrack) SetTracked(nullptr);
        itemHint_ = nullptr;
        HideLineHint();
        break;
    case CM_HINTSHOW: {
        auto& info = *reinterpret_cast<THintInfo*>(message.LParam);
        TGtTreeItem* item = ItemAtY(info.CursorPos.y);
        if (item && !item->Hint.empty()) {
            info.HintStr = item->Hint;
            itemHint_ = item;
        }
        break;
    }
    case WM_LBUTTONDBLCLK: {
        editTimer_.SetEnabled(false);
        clickedItem_ = nullptr;
        TSTItemPart part = ipInside;
        int column = 0;
        const POINT at = MessagePoint(message.LParam);
        TGtTreeItem* item = GetItemAt(at.x, at.y, part, column);
        pendingClick_ = nullptr;
        secondClick_ = false;
        dragStarted_ = true;
        const bool enabled = item && item->Enabled();
        const bool onText = part == ipLabel || (tree_->FullRowSelect && part != ipCheckBox);
        const TGtHeaderSection* section = tree_->HeaderSections()->ItemByNumber(column);
        const TShiftState shift = MouseShiftState(message.WParam);
        // A cell of another column is edited, unless a control it carries
        // takes the double click; elsewhere the item opens or closes, and
        // the handlers told of that may delete it.
        if (part == ipColumn) {
            if (!CellControlDoubleClick(mbLeft, shift, at.x, at.y) && enabled && tree_->DoInplaceEdit && section &&
                section->Editable())
                EditItem(item, column);
        } else if (enabled && tree_->ExpandOnDblClick && onText) {
            ToggleExpanded(item);
        }
        break;
    }
    case WM_RBUTTONDBLCLK: {
        const POINT at = MessagePoint(message.LParam);
        if (CellControlDoubleClick(mbRight, MouseShiftState(message.WParam), at.x, at.y)) return;
        break;
    }
    }
    TCustomControl::WndProc(message);
}
