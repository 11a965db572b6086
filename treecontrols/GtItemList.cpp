#include "GtItemList.h"

#include "GtList.h"

void TGtItemList::CheckPlace(int index) const
{
    if (index < 0 || index > Count()) TGtList::IndexError(index);
}

void TGtItemList::Insert(int index, TGtTreeItem* item)
{
    CheckPlace(index);
    items_.insert(items_.begin() + index, item);
}

void TGtItemList::InsertBlock(int index, const std::vector<TGtTreeItem*>& items)
{
    CheckPlace(index);
    items_.insert(items_.begin() + index, items.begin(), items.end());
}

void TGtItemList::DeleteRange(int first, int last)
{
    if (first < 0 || first >= Count()) TGtList::IndexError(first);
    if (last < first || last >= Count()) TGtList::IndexError(last);
    items_.erase(items_.begin() + first, items_.begin() + last + 1);
}

int TGtItemList::Remove(const TGtTreeItem* item)
{
    const int index = IndexOf(item);
    if (index >= 0) items_.erase(items_.begin() + index);
    return index;
}

int TGtItemList::IndexOf(const TGtTreeItem* item) const
{
    auto front = items_.begin();
    auto back = items_.end();
    while (front != back) {
        if (*front == item) return static_cast<int>(front - items_.begin());
        if (*--back == item) return static_cast<int>(back - items_.begin());
        if (front == back) break;
        ++front;
    }
    return -1;
}
