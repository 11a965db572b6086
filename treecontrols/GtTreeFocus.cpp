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
    if (!AllowFocused || (item && !item->Selectable) || item == view_->focused_) return false;
    bool allow = forced;
    DoChanging(item, allow);
    if (!forced && !allow) {
        if (view_->focused_) view_->focused_->RedrawItem();
        return false;
    }
    const TGtUpdateScope update(*this);
    TGtTreeItem* old = view_->focused_;
    if (old) {
        old->state_ &= ~kGtStateFocused;
        old->RedrawItem();
        view_->focused_ = nullptr;
        if (autoExpand_ && item)
            for (TGtTreeItem* up = old; up && !item->IsUnder(up); up = up->Parent()) up->Collapse(false);
    }
    // Without multi-select the focused item is the selected one.
    if (!selection_) {
        if (view_->selected_ && view_->selected_ != item) {
            TGtTreeItem* was = view_->selected_;
            was->state_ &= ~kGtStateSelected;
            view_->selected_ = nullptr;
            selectionChanged_ = true;
            DoItemSelectedChange(was);
            was->RedrawItem();
        }
        if (item && !item->Selected()) {
            item->state_ |= kGtStateSelected;
            view_->selected_ = item;
            selectionChanged_ = true;
            DoItemSelectedChange(item);
        }
    }
    view_->focused_ = item;
    if (item) {
        item->state_ |= kGtStateFocused;
        item->RedrawItem();
        if (autoExpand_) item->Expand(false);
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
    if (selection_)
        view_->selected_ = item;
    else
        SetItemFocused(item);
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
// Hidden) and collapsed subtrees (with Closed).
template <class Visit>
void EachItem(TGtTreeItem* parent, bool skipHidden, bool skipClosed, const Visit& visit)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TGtTreeItem* item = parent->Children(i);
        if (skipHidden && item->Hidden()) continue;
        visit(item);
        if (!skipClosed || item->Expanded()) EachItem(item, skipHidden, skipClosed, visit);
    }
}

}

void TCustomGtTree::SelectEach(bool invert, bool skipHidden, bool skipCollapsed)
{
    if (!selection_) return;
    const TGtUpdateScope update(*this);
    EachItem(Root(), skipHidden, skipCollapsed,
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
    // A copy: deselecting takes items out of the list.
    std::vector<TGtTreeItem*> selected;
    for (int i = 0; i < selection_->Count(); ++i) selected.push_back(selection_->At(i));
    for (TGtTreeItem* item : selected)
        if (includeHidden || !filteredVisibility_ || !item->Hidden()) item->SetSelected(false);
}

void TCustomGtTree::SelectRange2(TGtTreeItem* from, TGtTreeItem* to, bool selectDisabled)
{
    SelectRangeEx2(from, to, true, selectDisabled);
}

void TCustomGtTree::SelectRangeEx2(TGtTreeItem* from, TGtTreeItem* to, bool includeHidden, bool selectDisabled)
{
    if (!selection_ || (from && from == to)) return;
    const TGtUpdateScope update(*this);
    const bool skipHidden = !includeHidden && filteredVisibility_;
    int first = from ? from->AbsoluteIndex() : 0;
    int last = to ? to->AbsoluteIndex() : 0;
    if (first > last) std::swap(first, last);
    for (int i = std::max(first, 0); i <= last; ++i) {
        TGtTreeItem* item = items_->Item(i);
        if (!item) break;
        if (skipHidden && item->Hidden()) {
            i += item->SubtreeSize() - 1;
            continue;
        }
        if (selectDisabled || item->Enabled()) item->SetSelected(true);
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
