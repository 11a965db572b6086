#pragma once
// The pointer stack of the tree family: its storage grows by a quarter
// (small stacks by a few entries) and halves as the stack empties.
#include "Exceptions.h"
#include "Persistent.h"

#include <vector>

TVM_DECLARE_EXCEPTION(EGtStackError, Exception);

class TGtStack : public TObject {
public:
    static constexpr int MaxCapacity = 134217727;

    std::string ClassName() const override { return "TGtStack"; }

    int Count() const { return count_; }
    int Capacity() const { return static_cast<int>(items_.size()); }
    // Less than Count or more than MaxCapacity raises EGtStackError
    // "Invalid GtStack capacity.".
    void SetCapacity(int capacity);

    void Push(void* item);
    // The top entry; an empty stack raises EGtStackError "GtStack is empty.".
    void* Pop();

protected:
    virtual void Grow();

private:
    std::vector<void*> items_;
    int count_ = 0;
};
