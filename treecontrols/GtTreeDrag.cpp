// Dragging items: the drag starts once the pointer moved 5 pixels with the
// button held over a selection; the view marks the item under a drag as
// its target, scrolls at its edges and expands a target that waits.
#include "GtTreeView.h"

#include "GtTree.h"
#include "ImageList.h"

#include <algorithm>

TCursor TGtTreeDragObject::GetDragCursor(bool accepted, int x, int y)
{
    // An accepted drag over a tree shows that tree's DragCursor; otherwise the base class chooses
    // the cursor.
    if (auto* tree = dynamic_cast<TCustomGtTree*>(Control); tree && accepted) return tree->DragCursor;
    return TDragControlObject::GetDragCursor(accepted, x, y);
}

void TGtTreeDragObject::Finished(TObject* target, int x, int y, bool accepted)
{
    TDragControlObject::Finished(target, x, y, accepted);
    // The object deletes itself once the base class has finished, so it must have been made with
    // new and nothing may use it after Finished returns.
    delete this;
}

TCustomImageList* TCustomGtTree::GetDragImages()
{
    TCustomImageList* images = view_->dragImages_.get();
    // An empty list is reported as no list.
    return images && images->Count() > 0 ? images : nullptr;
}

void TGtTreeView::DoStartDrag(TDragObject*& dragObject)
{
    TCustomGtTree& t = *tree_;
    DragCursor = t.DragCursor;
    // Any target left from an earlier drag is cleared before the picture is built.
    SetDragTarget(nullptr, 0, 0);
    BuildDragImage();
    t.DoViewStartDrag(dragObject);
}

void TGtTreeView::BuildDragImage()
{
    dragImages_.reset();
    TCustomGtTree& t = *tree_;
    // dimNever builds no picture, and dimOne builds one only when exactly one row is selected.
    if (t.DragImageMode == dimNever) return;
    int first = -1;
    int last = -1;
    int selected = 0;
    // Only rows now laid out in the view count; first and last bound the band of selected rows,
    // which may hold unselected rows between them.
    for (int i = 0; i < RowCount(); ++i) {
        if (!Row(i)->Selected()) continue;
        if (first < 0) first = i;
        last = i;
        ++selected;
    }
    if (selected == 0 || (t.DragImageMode == dimOne && selected != 1)) return;
    const int line = t.LineHeight();
    const TGtHeaderSection* main = t.ShowColumns() ? t.HeaderSections()->ItemByNumber(t.MainTreeColumn()) : nullptr;
    const int mainLeft = main ? main->Left() : 0;
    // Without columns, the picture spans whichever is larger: the widest row, or the visible width
    // past the scroll.
    const int width = main ? main->Width() : std::max(widest_, t.LeftPosition() + width_);
    // The band's height: rows 3 to 5 with a line of 18 give 3 * 18 = 54.
    const int height = (last - first + 1) * line;
    if (width <= 0 || height <= 0) return;
    TBitmap picture;
    picture.SetSize(width, height);
    TCanvas& canvas = picture.Canvas();
    canvas.Brush().SetColor(t.BkColor());
    // Filled with the tree's colour, which becomes the transparent colour below.
    canvas.FillRect(TRect{0, 0, width, height});
    const int bandTop = RowRect(first).top;
    // A drawing handler may delete the item it draws, as painting allows:
    // it goes once the picture is drawn.
    t.HoldingDeletions([&] {
        // RowCount is read again on each pass as well as last.
        for (int i = first; i <= last && i < RowCount(); ++i) {
            TGtTreeItem* item = Row(i);
            if (!item->Selected()) continue;
            // Each row is placed by its offset from the band's first row, so unselected rows in
            // between leave blank strips.
            const TRect row{0, (i - first) * line, width, (i - first + 1) * line};
            const bool ownerDrawn = t.OwnerDrawByColumn ? main && main->Style() == ElhsOwnerDraw
                                                        : item->Text() == t.OwnerDrawMask;
            if (ownerDrawn) {
                t.DoItemDraw(item, canvas, row, t.MainTreeColumn());
                continue;
            }
            // Indented by level as the row is, past the button's column.
            int left = MainCellLeft(item) + t.LeftPosition() - mainLeft + t.ItemIndent();
            if (t.ShowImages() && t.Images()) {
                TCustomImageList& images = *t.Images();
                const int index = t.PictureIndex(item, false);
                if (index >= 0 && index < images.Count()) {
                    // The list's drawing style is dsFocus for this picture only, and the old style
                    // is put back afterwards.
                    const TDrawingStyle was = images.DrawingStyle;
                    images.DrawingStyle = dsFocus;
                    // Centred in the row: a line of 18 and images 16 high give a top offset of 1.
                    images.Draw(canvas, left, row.top + (line - images.Height()) / 2, index);
                    images.DrawingStyle = was;
                    // left moves on only when a picture was drawn.
                    left += images.Width();
                }
            }
            left += t.ItemIndent() / 3;
            canvas.Font().Assign(t.Font());
            canvas.Font().SetColor(t.TextColor());
            // The text is drawn with no background so the fill shows through, and the brush is
            // then set back to solid.
            canvas.Brush().SetStyle(bsClear);
            TRect text{left, row.top, width, row.bottom};
            canvas.TextRect(text, item->Text(),
                            DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER |
                                (t.RightAlignedText() ? DT_RIGHT | DT_RTLREADING : DT_LEFT));
            canvas.Brush().SetStyle(bsSolid);
        }
    });
    // The tree's colour is the image's transparent one.
    dragImages_ = std::make_unique<TImageList>(nullptr);
    dragImages_->SetSize(width, height);
    dragImages_->AddMasked(picture, t.BkColor());
    // The hot spot is the press point moved into the picture's coordinates: shifted by the scroll
    // and the main column's left edge, and by the band's top.
    dragImages_->SetDragImage(0, pressAt_.x + t.LeftPosition() - mainLeft, pressAt_.y - bandTop);
}

void TGtTreeView::SetDragTarget(TGtTreeItem* item, int x, int y)
{
    // Setting the same target again does nothing, so repeated drag-over events do not restart the
    // expand timer.
    if (item == dragTarget_) return;
    // The rows repaint under the drag's picture, kept out of their way.
    TDragObject* drag = CurrentDragObject();
    if (drag) drag->HideDragImage();
    TGtTreeItem* old = dragTarget_;
    dragTarget_ = item;
    if (old) old->RedrawItem();
    // Any expand still pending for the old target is stopped.
    dragExpandTimer_.SetEnabled(false);
    TCustomGtTree& t = *tree_;
    // The handler may delete the new target: there is none then.
    const TGtItemWatch watch(t, item);
    // The owner is told only while a drag is over the view; DragEnded clears dragOver_ before it
    // clears the target, so that clearing is not announced.
    if (dragOver_ && t.OnDragTargetChange) t.OnDragTargetChange(&t, item, RowRect(RowOf(item)), x, y);
    item = watch.Item();
    if (item && t.ExpandOnDragOver) {
        // With a delay the timer expands the target later; with no delay it expands at once.
        if (t.DragExpandDelay > 0) {
            dragExpandTimer_.SetInterval(static_cast<uint32_t>(t.DragExpandDelay));
            dragExpandTimer_.SetEnabled(true);
        } else {
            item->Expand(false);
        }
    }
    // The new target is redrawn only if it still exists.
    if (watch.Item()) watch.Item()->RedrawItem();
    if (HandleAllocated()) Update();
    // The picture is shown again once the rows have repainted.
    if (drag) drag->ShowDragImage();
}

void TGtTreeView::DragScrollTick()
{
    // After the first 300 ms wait, scrolling repeats every 100 ms.
    dragScrollTimer_.SetInterval(100);
    POINT at;
    GetCursorPos(&at);
    at = ScreenToClient(at);
    const int half = tree_->LineHeight() / 2;
    // Scrolling stops once the pointer leaves the half-line zone at the edge it started from.
    const bool inZone = dragScrollBy_ < 0 ? at.y < half : at.y > height_ - half;
    if (!inZone) {
        dragScrollTimer_.SetEnabled(false);
        return;
    }
    // One row per tick, up or down by dragScrollBy_.
    tree_->SetTopIndex(tree_->TopIndex() + dragScrollBy_);
}

void TGtTreeView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    TCustomGtTree& t = *tree_;
    t.DoViewDragOver(source, x, y, state, accept);
    HideLineHint();
    // Leaving the view, or a tree that does not allow dragging, ends the drag state.
    if (state == dsDragLeave || !t.DragAllowed) {
        DragEnded();
        return;
    }
    dragOver_ = true;
    const int half = t.LineHeight() / 2;
    const bool hiddenAbove = t.TopIndex() > 0;
    // Rows are hidden below when the visible rows end before the visible count, or when the rows
    // are taller than the view.
    const bool hiddenBelow = t.TopIndex() + RowCount() < t.VisibleCount() || RowsHeight() > height_;
    // The top and bottom half-lines are the scroll zones, so a line of 18 gives zones 9 pixels
    // deep; scrolling is asked for only toward rows that are hidden that way.
    dragScrollBy_ = y < half && hiddenAbove ? -1 : y > height_ - half && hiddenBelow ? 1 : 0;
    // A timer that is already running is left alone, so its pace is not reset on every move.
    if (dragScrollBy_ != 0 && !dragScrollTimer_.Enabled()) {
        dragScrollTimer_.SetInterval(300);
        dragScrollTimer_.SetEnabled(true);
    }
    TGtTreeItem* item = ItemAtY(y);
    // A disabled item cannot be a target.
    if (item && !item->Enabled()) item = nullptr;
    // The answer from the tree's DoViewDragOver is stored before the target changes.
    dragAccepted_ = accept;
    SetDragTarget(item, x, y);
}

void TGtTreeView::DragDrop(TObject* source, int x, int y)
{
    tree_->DoViewDragDrop(source, x, y);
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
    // The drag picture is released only when the drag ends.
    dragImages_.reset();
    tree_->DoViewEndDrag(target, x, y);
}

void TGtTreeView::DragEnded()
{
    // The target goes unannounced.
    dragOver_ = false;
    dragScrollTimer_.SetEnabled(false);
    dragExpandTimer_.SetEnabled(false);
    SetDragTarget(nullptr, 0, 0);
}
