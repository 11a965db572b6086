// The tree view's rows: which items are on screen and where, the widest
// text, and the repaint of rows.
#include "GtTreeView.h"

#include "FlagScope.h"
#include "Forms.h"
#include "GtTools.h"
#include "GtTree.h"
#include "GtUIUtils.h"
#include "ImageList.h"

#include <algorithm>

TGtTreeView::TGtTreeView(TCustomGtTree* tree)
    : TCustomControl(tree), tree_(tree), editTimer_(nullptr), dragScrollTimer_(nullptr), dragExpandTimer_(nullptr),
      lineHintTimer_(nullptr), lineHintHideTimer_(nullptr)
{
    lineHintTimer_.SetEnabled(false);
    lineHintTimer_.SetOnTimer([this](TObject*) {
        // The show timer runs once: it is stopped before the hint is shown.
        lineHintTimer_.SetEnabled(false);
        ShowLineHint();
    });
    lineHintHideTimer_.SetEnabled(false);
    lineHintHideTimer_.SetOnTimer([this](TObject*) { HideLineHint(); });
    dragScrollTimer_.SetEnabled(false);
    dragScrollTimer_.SetOnTimer([this](TObject*) { DragScrollTick(); });
    dragExpandTimer_.SetEnabled(false);
    dragExpandTimer_.SetOnTimer([this](TObject*) {
        dragExpandTimer_.SetEnabled(false);
        // After the delay the target is expanded only if it is still there, still collapsed, and
        // has visible children.
        if (dragTarget_ && !dragTarget_->Expanded() && dragTarget_->HasVisibleChildren()) dragTarget_->Expand(false);
    });
    editTimer_.SetEnabled(false);
    editTimer_.SetOnTimer([this](TObject*) {
        editTimer_.SetEnabled(false);
        // The armed item may have been cleared by ForgetItem meanwhile, and then no edit starts.
        if (armedItem_) EditItem(armedItem_, armedColumn_);
    });
    SetControlStyle(ControlStyle() | csOpaque | csDisplayDragImage);
    SetCtl3D(false);
    SetTabStop(true);
}

TGtTreeView::~TGtTreeView()
{
    // A running edit is cancelled before its editor is freed.
    if (editing_) EndEdit(true);
    editor_.reset();
    // The search thread is told to end and joined; its end is no longer
    // the view's business.
    StopSearchThread();
}

void TGtTreeView::ForgetItem(TGtTreeItem* item)
{
    // An edit the deletion has not ended, its own validation's, goes on
    // without the item.
    if (item == armedItem_) editTimer_.SetEnabled(false);
    if (item == lineHintItem_) HideLineHint();
    // Every pointer the view holds to the item is cleared, so none is left pointing at a deleted
    // item.
    for (TGtTreeItem** held : {&anchor_, &tracked_, &dragTarget_, &hintItem_, &editItem_, &armedItem_, &clickedItem_,
                               &lineHintItem_, &itemHint_, &pendingClick_, &capturedItem_})
        if (*held == item) *held = nullptr;
    rows_.Remove(item);
}

// ---- Rows

int TGtTreeView::RowsThatFit() const
{
    // A line height below 1 counts as 1, which avoids a division by zero.
    const int line = std::max(tree_->LineHeight(), 1);
    // A view 100 high with rows 16 high gives 100 / 16 = 6 with 4 left over, so 7 rows.
    return height_ / line + (height_ % line ? 1 : 0);
}

int TGtTreeView::RowsHeight() const
{
    return RowCount() * tree_->LineHeight();
}

TRect TGtTreeView::RowRect(int row) const
{
    if (row < 0 || row >= RowCount() || (ComponentState() & csDestroying)) return TRect{};
    const int top = row * tree_->LineHeight();
    // The bottom stops one pixel short of the next row's top; the repaint functions add that pixel
    // back.
    return TRect{0, top, width_, top + tree_->LineHeight() - 1};
}

TGtTreeItem* TGtTreeView::ItemAtY(int y) const
{
    if (y < 0) return nullptr;
    // With rows 16 high, y = 40 falls in row 2.
    const int row = y / std::max(tree_->LineHeight(), 1);
    return row < RowCount() ? Row(row) : nullptr;
}

void TGtTreeView::FillRows(int topIndex)
{
    rows_.Clear();
    const int fit = RowsThatFit();
    int index = 0;
    tree_->Items()->Iterate(
        true,
        [&](TGtTreeItem* item, int, bool& go, void*, TCustomGtTree*) {
            // index counts the items of the walk; those before topIndex are skipped, and go ends
            // the walk once the rows fill the view.
            if (index++ < topIndex) return;
            rows_.Add(item);
            go = rows_.Count() < fit;
        },
        nullptr);
}

int TGtTreeView::ClampTop(int index) const
{
    const int count = tree_->VisibleCount();
    // With 20 visible items and 7 rows that fit, last is 20 - 6 = 14. An index of 25 becomes 14,
    // -3 becomes 0, and 10 stays 10.
    const int last = std::max(0, count - std::max(RowsThatFit() - 1, 1));
    if (index < 0 || (count > 0 && index >= count)) index = index < 0 ? 0 : last;
    return std::min(index, last);
}

void TGtTreeView::SetTopIndex(int index)
{
    const TGtUpdateScope update(*tree_);
    tracked_ = nullptr;
    index = ClampTop(index);
    if (index != tree_->topIndex_) {
        tree_->topIndex_ = index;
        tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRepaintAll);
        FillRows(index);
    }
    // With no rows on screen the bottom index is 0.
    tree_->bottomIndex_ = RowCount() > 0 ? index + RowCount() - 1 : 0;
    tree_->BarFollows(*tree_->VertScrollBar(), index);
}

void TGtTreeView::SetLeftPosition(int value)
{
    // A form being read sets it before there is anything to measure.
    if (tree_->ComponentState() & csReading) {
        tree_->leftPosition_ = value;
        return;
    }
    const TGtUpdateScope update(*tree_);
    // The widest text is measured only when widest_ is unknown (-1) and there are no columns; with
    // columns, UpdateHorzBar takes it from the header.
    if (widest_ < 0 && !tree_->ShowColumns()) MeasureWidest();
    // With a widest text of 500 in a view 300 wide the range is 200, so a value of 250 becomes
    // 200.
    const int range = std::max(0, widest_ - width_);
    value = std::clamp(value, 0, range);
    if (value == tree_->leftPosition_) return;
    tree_->leftPosition_ = value;
    tree_->Header()->SetLeftPos(value);
    tree_->Mark(TCustomGtTree::wRepaintAll | TCustomGtTree::wRepaintRows);
    tree_->BarFollows(*tree_->HorzScrollBar(), value);
}

void TGtTreeView::MeasureWidest()
{
    TCustomGtTree& t = *tree_;
    const int indent = t.ItemIndent();
    auto width = [](const TCustomImageList* list) { return list ? list->Width() : 0; };
    // The images take the first list's width, a gap of a third of the indent, and the second
    // list's width, or the first list's again when there is no second.
    const int images =
        t.ShowImages() ? width(t.Images()) + indent / 3 + width(t.Images2() ? t.Images2() : t.Images()) : 0;
    // Text is measured on a screen DC with the tree's font selected; the old font goes back and
    // the DC is released after the walk.
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, t.Font()->Handle());
    int widest = 0;
    // A measuring handler may delete the item it measures: it goes once
    // the walk is over.
    t.HoldingDeletions([&] {
        t.Items()->Iterate(
            true,
            [&](TGtTreeItem* item, int, bool&, void*, TCustomGtTree*) {
                // A plain text is measured; what the tree's measure tells for
                // the others comes on top of where their text was drawn.
                const bool plain = (!t.ShowColumns() || t.OwnerDrawByColumn) && item->Text() != t.OwnerDrawMask &&
                                   (!item->UseStyles() || item->MainStyle()->Data.FirstFlag == 1);
                int need = 0;
                if (plain) {
                    SIZE size{};
                    GetTextExtentPoint32A(dc, item->Text().data(), static_cast<int>(item->Text().size()), &size);
                    need = size.cx;
                } else {
                    need = t.MeasureCell(item, -1).cx + item->TextLeft;
                }
                // With an indent of 16, a text 50 wide at level 2, lines or buttons shown, no
                // check box and no images: 50 + 5 + 3 + 16 + 32 = 106.
                need += indent / 3 + 3;
                need += (t.ShowRoot() && t.ShowLines()) || t.ShowButtons() ? indent : indent / 5;
                if (t.ShowCheckboxes() && item->ShowCheckBox()) need += indent;
                need += item->Level() * indent + images;
                widest = std::max(widest, need);
            },
            nullptr);
    });
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    widest_ = widest;
}

void TGtTreeView::InvalidateRows()
{
    if (!HandleAllocated()) return;
    // Only the band the rows cover is invalidated, without erasing; the empty space below them is
    // left alone.
    const TRect band{0, 0, width_, RowsHeight()};
    InvalidateRect(Handle(), &band, FALSE);
}

void TGtTreeView::RepaintRow(TGtTreeItem* item)
{
    // A row off screen has an empty rectangle, which would repaint nothing:
    // the system is not even asked.
    TRect r = RowRect(RowOf(item));
    r.bottom += 1;
    if (IsRectEmpty(&r) || !HandleAllocated() || (tree_->ComponentState() & csDestroying)) return;
    InvalidateRect(Handle(), &r, FALSE);
}

void TGtTreeView::RepaintRowSpan(TGtTreeItem* item, int left, int right)
{
    TRect r = RowRect(RowOf(item));
    if (IsRectEmpty(&r) || !HandleAllocated()) return;
    // Only the given horizontal span of the row is invalidated.
    r.left = left;
    r.right = right;
    r.bottom += 1;
    InvalidateRect(Handle(), &r, FALSE);
}

void TGtTreeView::Resize()
{
    TCustomControl::Resize();
    const TGtUpdateScope update(*tree_);
    // A new height changes how many rows fit, so the rows are refilled from the current top index.
    FillRows(tree_->topIndex_);
    tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRepaintAll);
}
