/*
 * Implements the checked changes of the item deque and the two-ended search behind IndexOf; bad
 * indexes raise through TGtList::IndexError.
 */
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

int IndexFromBothEnds(const std::deque<TGtTreeItem*>& items, const TGtTreeItem* item)
{
    auto front = items.begin();
    auto back = items.end();
    while (front != back) {
        if (*front == item) return static_cast<int>(front - items.begin());
        if (*--back == item) return static_cast<int>(back - items.begin());
        // This stops once the back step lands on the front entry. E.g. with 3 entries and the item
        // absent, the checks are 0 and 2, then 1, then the loop breaks.
        if (front == back) break;
        ++front;
    }
    return -1;
}
