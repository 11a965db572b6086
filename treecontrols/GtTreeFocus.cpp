// Which item is focused and which are selected, how items compare and
// sort, and the sorting the header's columns ask for.
#include "GtTree.h"

#include "GtTools.h"
#include "GtTreeView.h"
#include "SysUtils.h"

#include <cmath>

TGtTreeItem* TCustomGtTree::ItemFocused() const
{
    return view_->focused_;
}

bool TCustomGtTree::SetItemFocusedEx(TGtTreeItem* item, bool forced, bool delayed)
{
    // The focus would keep an item on its way out, freed once it goes.
    if (!AllowFocused || (item && (!item->Selectable || OnItsWayOut(item))) || item == view_->focused_)
        return false;
    // Each handler told of the change may delete the item. Once it is gone,
    // the focus has moved on from it, and this change is over.
    const TGtItemWatch watch(*this, item);
    bool allow = forced;
    DoChanging(item, allow);
    if (item && !watch.Item()) return false;
    if (!forced && !allow) {
        if (view_->focused_) view_->focused_->RedrawItem();
        return false;
    }
    const TGtUpdateScope update(*this);
    // The focus and, without multi-select, the selection that follows it
    // are whole before any handler is told of them.
    const TGtItemWatch old(*this, view_->focused_);
    if (old.Item()) {
        old.Item()->state_ &= ~kGtStateFocused;
        old.Item()->RedrawItem();
    }
    TGtTreeItem* deselected = nullptr;
    if (!selection_ && view_->selected_ && view_->selected_ != item) {
        deselected = view_->selected_;
        deselected->state_ &= ~kGtStateSelected;
        deselected->RedrawItem();
        view_->selected_ = nullptr;
    }
    const bool selects = !selection_ && item && !item->Selected();
    view_->focused_ = item;
    if (item) {
        item->state_ |= kGtStateFocused;
        if (selects) {
            item->state_ |= kGtStateSelected;
            view_->selected_ = item;
        }
        item->RedrawItem();
    }
    if (deselected || selects) selectionChanged_ = true;
    if (deselected) DoItemSelectedChange(deselected);
    if (selects && watch.Item()) DoItemSelectedChange(item);
    if (autoExpand_ && watch.Item()) {
        // A handler told of a closing may delete the items above it: the
        // closing goes no further up.
        for (TGtTreeItem* up = old.Item(); up && watch.Item() && !item->IsUnder(up);) {
            const TGtItemWatch parent(*this, up->Parent());
            up->Collapse(false);
            up = parent.Item();
        }
        if (watch.Item()) item->Expand(false);
    }
    if (item && !watch.Item()) return true;
    if (item) {
        const int row = view_->RowOf(item);
        if (!(ComponentState() & csDestroying) && row >= 0 && row == view_->RowCount() - 1 &&
            view_->ClientHeight() < view_->RowsHeight() && view_->RowCount() > 1)
            SetTopIndex(topIndex_ + 1);
    }
    delayTimer_.SetEnabled(false);
    if (ChangeDelay > 0 && delayed) {
        changedItem_ = item;
        delayTimer_.SetInterval(static_cast<uint32_t>(ChangeDelay));
        delayTimer_.SetEnabled(true);
    } else {
        changedItem_ = nullptr;
        DoItemFocused();
    }
    return true;
}

void TCustomGtTree::DelayTick()
{
    delayTimer_.SetEnabled(false);
    TGtTreeItem* waited = changedItem_;
    changedItem_ = nullptr;
    if (waited && waited == view_->focused_) DoItemFocused();
}

TGtTreeItem* TCustomGtTree::Selected() const
{
    return view_->selected_;
}

void TCustomGtTree::SetSelected(TGtTreeItem* item)
{
    if (!selection_)
        SetItemFocused(item);
    else if (!item || !OnItsWayOut(item))
        view_->selected_ = item;
}

int TCustomGtTree::SelectedCount() const
{
    if (selection_) return selection_->Count();
    return view_->focused_ ? 1 : 0;
}

void TCustomGtTree::SetMultiSelect(bool value)
{
    if (value == MultiSelect()) return;
    const TGtUpdateScope update(*this);
    if (value) {
        selection_ = std::make_unique<TGtItemList>();
        if (view_->selected_) selection_->Add(view_->selected_);
        return;
    }
    DeselectAllEx(true);
    selection_.reset();
    if (TGtTreeItem* focused = view_->focused_) {
        focused->state_ |= kGtStateSelected;
        view_->selected_ = focused;
        focused->RedrawItem();
    }
}

TGtTreeItem* TCustomGtTree::GetNextSelected(TGtTreeItem* previous) const
{
    if (!selection_) return previous ? nullptr : view_->focused_;
    const int count = selection_->Count();
    int at = -1;
    if (previous) {
        // A walk through the selection asks for the entry after the one
        // answered last.
        at = nextSelected_ < count && selection_->At(nextSelected_) == previous ? nextSelected_
                                                                                : selection_->IndexOf(previous);
        if (at < 0) return nullptr;
    }
    if (at + 1 >= count) return nullptr;
    nextSelected_ = at + 1;
    return selection_->At(nextSelected_);
}

void TCustomGtTree::AllSelected(TGtList& list) const
{
    list.Clear();
    if (selection_) {
        for (int i = 0; i < selection_->Count(); ++i) list.Add(selection_->At(i));
    } else if (view_->focused_) {
        list.Add(view_->focused_);
    }
}

namespace {

// Each item of the tree in pre-order, passing over hidden items (with
// Hidden) and collapsed subtrees (with Closed). An item that a handler
// Visit calls deletes goes with its subtree.
template <class Visit>
void EachItem(TCustomGtTree& tree, TGtTreeItem* parent, bool skipHidden, bool skipClosed, const Visit& visit)
{
    parent->EachChild([&](TGtTreeItem* item) {
        if (skipHidden && item->Hidden()) return;
        const TGtItemWatch watch(tree, item);
        visit(item);
        if (watch.Item() && (!skipClosed || item->Expanded())) EachItem(tree, item, skipHidden, skipClosed, visit);
    });
}

}

void TCustomGtTree::SelectEach(bool invert, bool skipHidden, bool skipCollapsed)
{
    if (!selection_) return;
    const TGtUpdateScope update(*this);
    EachItem(*this, Root(), skipHidden, skipCollapsed,
             [invert](TGtTreeItem* item) { item->SetSelected(!invert || !item->Selected()); });
}

void TCustomGtTree::SelectAll()
{
    SelectEach(false, filteredVisibility_, filteredVisibility_);
}

void TCustomGtTree::InvertSelection()
{
    SelectEach(true, filteredVisibility_, filteredVisibility_);
}

void TCustomGtTree::SelectAllEx(bool includeHidden)
{
    SelectEach(false, !includeHidden && filteredVisibility_, !includeHidden);
}

void TCustomGtTree::InvertSelectionEx(bool includeHidden)
{
    SelectEach(true, !includeHidden && filteredVisibility_, !includeHidden);
}

void TCustomGtTree::DeselectAllEx(bool includeHidden)
{
    if (!selection_) return;
    const TGtUpdateScope update(*this);
    // The list itself, from its end: each item deselected leaves it, and a
    // handler told of one may delete others with it, anywhere in it. What
    // is left before the place reached is still to do, or kept hidden.
    for (int i = selection_->Count() - 1; i >= 0; i = std::min(i, selection_->Count()) - 1) {
        TGtTreeItem* item = selection_->At(i);
        if (includeHidden || !filteredVisibility_ || !item->Hidden()) item->SetSelected(false);
    }
}

void TCustomGtTree::SelectRange2(TGtTreeItem* from, TGtTreeItem* to, bool selectDisabled)
{
    SelectRangeEx2(from, to, true, selectDisabled);
}

void TCustomGtTree::SelectRangeEx2(TGtTreeItem* from, TGtTreeItem* to, bool includeHidden, bool selectDisabled)
{
    if (!selection_ || (from && from == to)) return;
    const TGtUpdateScope update(*this);
    int first = from ? from->AbsoluteIndex() : 0;
    int last = to ? to->AbsoluteIndex() : 0;
    if (first > last) std::swap(first, last);
    TellRun(first, last, !includeHidden && filteredVisibility_, [selectDisabled](TGtTreeItem* item) {
        if (selectDisabled || item->Enabled()) item->SetSelected(true);
    });
}

void TCustomGtTree::TellRun(int first, int last, bool skipHidden, const std::function<void(TGtTreeItem*)>& tell)
{
    first = std::max(first, 0);
    if (first > last) return;
    // The run is held by its items, not by their places, which the items a
    // handler deletes move: the next item to tell and the first one after
    // the run, each followed by the item after it when it goes.
    TGtItemWatch next(*this, items_->Item(first), TGtItemWatch::MovesOn);
    const TGtItemWatch end(*this, items_->Item(last + 1), TGtItemWatch::MovesOn);
    while (next.Item() && next.Item() != end.Item()) {
        TGtTreeItem* item = next.Item();
        if (skipHidden && item->Hidden()) {
            if (end.Item() && end.Item()->IsUnder(item)) return;
            next.Watch(item->GetLastSubItem()->GetNext());
            continue;
        }
        next.Watch(item->GetNext());
        tell(item);
    }
}

// ---- Sorting

namespace {

int Sign(double value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

int CompareKeys(const TGtSortKey& a, const TGtSortKey& b, TSortTypes type)
{
    if (a.Type == TGtSortKey::None || b.Type == TGtSortKey::None)
        return (a.Type == TGtSortKey::None ? 0 : 1) - (b.Type == TGtSortKey::None ? 0 : 1);
    if (a.Type != b.Type) return 0;
    switch (type) {
    case stText:
    case stCustom:
        return Sign(AnsiCompareText(a.Str, b.Str));
    case stNumber:
    case stBoolean:
    case stCurrency: {
        const int64_t x = type == stBoolean ? a.Int != 0 : a.Int;
        const int64_t y = type == stBoolean ? b.Int != 0 : b.Int;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case stDate:
        return Sign(std::trunc(a.Real) - std::trunc(b.Real));
    case stTime:
        return Sign((a.Real - std::trunc(a.Real)) - (b.Real - std::trunc(b.Real)));
    case stFloating:
    case stDateTime:
        return Sign(a.Real - b.Real);
    }
    return 0;
}

}

int TCustomGtTree::CompareItems(TGtTreeItem* item1, TGtTreeItem* item2, int sectionIndex, TSortTypes sortType,
                                TGtSSortMode sectionSortMode)
{
    const bool descending = sectionSortMode == hsmDescend || (sectionSortMode == hsmNone && SortDir == sdDescend);
    int result = 0;
    if (sectionIndex == -1) {
        DoCompareItems(item1, item2, result);
        return SortDir == sdDescend ? -result : result;
    }
    if (sortType == stCustom)
        DoCompareItems(item1, item2, result);
    else
        result = CompareKeys(item1->SortKey(), item2->SortKey(), sortType);
    return descending ? -result : result;
}

void TCustomGtTree::Sort(bool recursive)
{
    DoSortBegin();
    ++sortSuppression_;
    try {
        Root()->Sort(recursive);
    } catch (...) {
        --sortSuppression_;
        throw;
    }
    --sortSuppression_;
    DoSortEnd();
}

void TCustomGtTree::HeaderSectionClick(TGtHeaderSection* section)
{
    if (SortMode == smClick || SortMode == smAddClick) {
        const TGtUpdateScope update(*this);
        SortSection = section->Number();
        if (section->SortMode() == hsmNone) section->SetSortMode(SortDir == sdAscend ? hsmDescend : hsmAscend);
        section->SetSortMode(section->SortMode() == hsmAscend ? hsmDescend : hsmAscend);
        SortType = SortTypeOfField(section->FieldType());
        Sort(true);
        Mark(wRepaintRows | wRecount);
    }
    DoColumnClick(section->Number());
}
