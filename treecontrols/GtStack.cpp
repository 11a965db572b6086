/*
 * Keeps untyped pointers in a vector whose size is the capacity. Push grows it through the
 * overridable Grow when it is full, and Pop halves it once fewer than half the slots are in use.
 */
#include "GtStack.h"

void TGtStack::SetCapacity(int capacity)
{
    if (capacity < count_ || capacity > MaxCapacity) throw EGtStackError("Invalid GtStack capacity.");
    if (capacity == Capacity()) return;
    items_.resize(static_cast<size_t>(capacity));
    items_.shrink_to_fit();
}

void TGtStack::Grow()
{
    int capacity = Capacity();
    if (capacity > 64)
        SetCapacity(capacity + capacity / 4);
    else if (capacity < 9)
        SetCapacity(capacity + 4);
    else
        SetCapacity(capacity + 16);
}

void TGtStack::Push(void* item)
{
    if (count_ == Capacity()) Grow();
    items_[static_cast<size_t>(count_++)] = item;
}

void* TGtStack::Pop()
{
    if (count_ == 0) throw EGtStackError("GtStack is empty.");
    void* item = items_[static_cast<size_t>(--count_)];
    // Capacity 8 popped down to 3 entries becomes 4; with 4 entries it stays 8.
    if (count_ < Capacity() / 2) SetCapacity(Capacity() / 2);
    return item;
}
