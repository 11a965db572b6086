/*
 * Implements a pointer list over a vector whose size is the capacity and whose first count_ slots
 * are the entries. Insert grows the storage by 256 slots when it is full. Delete, DeleteRange and
 * Remove shrink it through Shrink, and Clear releases it all. Those four announce leaving entries
 * through NotifyDelete, and only Delete and Clear free owned objects.
 */
#include "GtList.h"

#include <algorithm>
#include <string>

TGtList::~TGtList()
{
    // Qualified, so the base Clear runs: OnDelete hears of each entry and owned objects are freed.
    TGtList::Clear();
}

void TGtList::IndexError(int index)
{
    throw EGtListError("List index [" + std::to_string(index) + "] out of bounds...");
}

void TGtList::CheckIndex(int index) const
{
    if (index < 0 || index >= count_) IndexError(index);
}

void TGtList::Assign(const TPersistent* source)
{
    auto* list = dynamic_cast<const TGtList*>(source);
    if (!list) {
        TPersistent::Assign(source);
        return;
    }
    if (list == this) return;
    Clear();
    // The whole vector is copied, so the capacity follows the source.
    items_ = list->items_;
    count_ = list->count_;
}

void TGtList::SetCapacity(int capacity)
{
    if (capacity < count_ || capacity > MaxCapacity) IndexError(capacity);
    if (capacity == Capacity()) return;
    items_.resize(static_cast<size_t>(capacity));
    items_.shrink_to_fit();
}

void TGtList::SetCount(int count)
{
    if (count < 0 || count > MaxCapacity) IndexError(count);
    if (count > Capacity()) SetCapacity(count);
    // Slots past count_ may still hold pointers from erased entries, so the newly counted slots
    // are nulled.
    if (count > count_) std::fill(items_.begin() + count_, items_.begin() + count, nullptr);
    count_ = count;
}

void TGtList::Grow()
{
    SetCapacity(Capacity() + GrowStep);
}

void TGtList::Shrink()
{
    // Shrinking keeps one spare step: e.g. capacity 512 drops to 256 only once the count falls
    // below 256.
    if (count_ < Capacity() - GrowStep) SetCapacity(Capacity() - GrowStep);
}

void TGtList::NotifyDelete(void* item)
{
    if (OnDelete) OnDelete(this, item);
}

void* TGtList::Get(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)];
}

void TGtList::Put(int index, void* item)
{
    CheckIndex(index);
    void*& entry = items_[static_cast<size_t>(index)];
    // OnDelete is called directly, so an override of NotifyDelete does not hear of replacements.
    if (entry && OnDelete) OnDelete(this, entry);
    entry = item;
}

int TGtList::Add(void* item)
{
    Insert(count_, item);
    return count_ - 1;
}

void TGtList::Insert(int index, void* item)
{
    if (index < 0 || index > count_) IndexError(index);
    if (count_ == Capacity()) Grow();
    // Entries index..count_-1 shift up one slot, and Grow has made sure the slot at count_ exists.
    // E.g. with count 3 and index 1, entries 1 and 2 move to 2 and 3.
    std::copy_backward(items_.begin() + index, items_.begin() + count_, items_.begin() + count_ + 1);
    items_[static_cast<size_t>(index)] = item;
    ++count_;
}

int TGtList::IndexOf(void* item) const
{
    auto end = items_.begin() + count_;
    auto found = std::find(items_.begin(), end, item);
    return found == end ? -1 : static_cast<int>(found - items_.begin());
}

int TGtList::IndexOfFrom(int start, void* item) const
{
    // Start must name an existing entry, so on an empty list this always raises.
    CheckIndex(start);
    auto end = items_.begin() + count_;
    auto found = std::find(items_.begin() + start, end, item);
    return found == end ? -1 : static_cast<int>(found - items_.begin());
}

void TGtList::Erase(int first, int count)
{
    // This closes the gap, and slots past the new count keep their old pointers.
    std::copy(items_.begin() + first + count, items_.begin() + count_, items_.begin() + first);
    count_ -= count;
}

void TGtList::Delete(int index)
{
    CheckIndex(index);
    void* item = items_[static_cast<size_t>(index)];
    NotifyDelete(item);
    // The entry is announced before its object is freed, so OnDelete still sees a live object.
    if (AutoClearObjects) delete static_cast<TObject*>(item);
    Erase(index, 1);
    Shrink();
}

void TGtList::DeleteRange(int first, int last)
{
    CheckIndex(first);
    CheckIndex(last);
    if (last < first) IndexError(last);
    for (int i = first; i <= last; ++i) NotifyDelete(items_[static_cast<size_t>(i)]);
    Erase(first, last - first + 1);
    Shrink();
}

int TGtList::Remove(void* item)
{
    int index = IndexOf(item);
    if (index < 0) return -1;
    NotifyDelete(item);
    Erase(index, 1);
    Shrink();
    return index;
}

void TGtList::RemoveAt(int index)
{
    CheckIndex(index);
    Erase(index, 1);
}

void TGtList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex) return;
    CheckIndex(newIndex);
    // Get checks curIndex. The entry leaves unannounced and goes back at newIndex, counted in the
    // shortened list.
    void* item = Get(curIndex);
    RemoveAt(curIndex);
    Insert(newIndex, item);
}

void TGtList::MoveRange(int first, int last, int dest)
{
    if (dest == first) return;
    CheckIndex(first);
    CheckIndex(last);
    if (last < first) IndexError(last);
    CheckIndex(dest);
    if (dest >= first && dest <= last) IndexError(dest);
    auto at = [this](int index) { return items_.begin() + index; };
    // Before: the entries between move up behind the block; after: down
    // in front of it.
    if (dest < first)
        std::rotate(at(dest), at(first), at(last + 1));
    else
        std::rotate(at(first), at(last + 1), at(dest));
}

void TGtList::Clear()
{
    // All entries are announced before any is freed, and then the storage is released entirely.
    for (int i = 0; i < count_; ++i) NotifyDelete(items_[static_cast<size_t>(i)]);
    if (AutoClearObjects)
        for (int i = 0; i < count_; ++i) delete static_cast<TObject*>(items_[static_cast<size_t>(i)]);
    count_ = 0;
    items_.clear();
    items_.shrink_to_fit();
}
