// Dragging items: the drag starts once the pointer moved 5 pixels with the
// button held over a selection; the view marks the item under a drag as
// its target, scrolls at its edges and expands a target that waits.
#include "GtTreeView.h"

#include "GtTree.h"

#include <algorithm>

TCursor TGtTreeDragObject::GetDragCursor(bool accepted, int x, int y)
{
    if (auto* tree = dynamic_cast<TCustomGtTree*>(Control); tree && accepted) return tree->DragCursor;
    return TDragControlObject::GetDragCursor(accepted, x, y);
}

void TGtTreeDragObject::Finished(TObject* target, int x, int y, bool accepted)
{
    TDragControlObject::Finished(target, x, y, accepted);
    delete this;
}

void TGtTreeView::DoStartDrag(TDragObject*& dragObject)
{
    TCustomGtTree& t = *tree_;
    DragCursor = t.DragCursor;
    SetDragTarget(nullptr, 0, 0);
    if (t.OnStartDrag) t.OnStartDrag(&t, dragObject);
    if (!dragObject) dragObject = new TGtTreeDragObject(&t);
}

void TGtTreeView::SetDragTarget(TGtTreeItem* item, int x, int y)
{
    if (item == dragTarget_) return;
    TGtTreeItem* old = dragTarget_;
    dragTarget_ = item;
    if (old) old->RedrawItem(true);
    dragExpandTimer_.SetEnabled(false);
    if (!item) return;
    TCustomGtTree& t = *tree_;
    if (t.OnDragTargetChange) t.OnDragTargetChange(&t, item, RowRect(RowOf(item)), x, y);
    if (t.ExpandOnDragOver) {
        if (t.DragExpandDelay > 0) {
            dragExpandTimer_.SetInterval(static_cast<uint32_t>(t.DragExpandDelay));
            dragExpandTimer_.SetEnabled(true);
        } else {
            item->Expand(false);
        }
    }
    item->RedrawItem(true);
}

void TGtTreeView::DragScrollTick()
{
    dragScrollTimer_.SetInterval(100);
    POINT at;
    GetCursorPos(&at);
    at = ScreenToClient(at);
    const int half = tree_->LineHeight() / 2;
    const bool inZone = dragScrollBy_ < 0 ? at.y < half : at.y > height_ - half;
    if (!inZone) {
        dragScrollTimer_.SetEnabled(false);
        return;
    }
    tree_->SetTopIndex(tree_->TopIndex() + dragScrollBy_);
}

void TGtTreeView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    TCustomGtTree& t = *tree_;
    // The tree's handler hears of the tree, not of its parts.
    TObject* from = source;
    if (auto* object = dynamic_cast<TGtTreeDragObject*>(source)) from = object->Control;
    if (from == this) from = &t;
    accept = false;
    if (t.OnDragOver) t.OnDragOver(&t, from, x + left_, y + top_, state, accept);
    HideLineHint();
    if (state == dsDragLeave || !t.DragAllowed) {
        DragEnded();
        return;
    }
    const int half = t.LineHeight() / 2;
    const bool hiddenAbove = t.TopIndex() > 0;
    const bool hiddenBelow = t.TopIndex() + RowCount() < t.VisibleCount() || RowsHeight() > height_;
    dragScrollBy_ = y < half && hiddenAbove ? -1 : y > height_ - half && hiddenBelow ? 1 : 0;
    if (dragScrollBy_ != 0 && !dragScrollTimer_.Enabled()) {
        dragScrollTimer_.SetInterval(300);
        dragScrollTimer_.SetEnabled(true);
    }
    TGtTreeItem* item = ItemAtY(y);
    if (item && !item->Enabled()) item = nullptr;
    dragAccepted_ = accept;
    SetDragTarget(item, x, y);
}

void TGtTreeView::DragDrop(TObject* source, int x, int y)
{
    TCustomGtTree& t = *tree_;
    TObject* from = source;
    if (auto* object = dynamic_cast<TGtTreeDragObject*>(source)) from = object->Control;
    if (from == this) from = &t;
    if (t.OnDragDrop) t.OnDragDrop(&t, from, x + left_, y + top_);
    DragEnded();
}

void TGtTreeView::DragCanceled()
{
    DragEnded();
}

void TGtTreeView::DoEndDrag(TObject* target, int x, int y)
{
    dragStarted_ = false;
    DragEnded();
    TCustomGtTree& t = *tree_;
    if (t.OnEndDrag) t.OnEndDrag(&t, target == this ? &t : target, x, y);
}

void TGtTreeView::DragEnded()
{
    dragScrollTimer_.SetEnabled(false);
    dragExpandTimer_.SetEnabled(false);
    SetDragTarget(nullptr, 0, 0);
}
