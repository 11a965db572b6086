#pragma once
// The growable pointer list of the tree family: it grows and shrinks its
// storage in steps of 256 entries, tells OnDelete of entries that leave it,
// and frees the objects its entries point to when asked to own them.
#include "Exceptions.h"
#include "Persistent.h"

#include <cstdint>
#include <functional>
#include <vector>

TVM_DECLARE_EXCEPTION(EGtListError, Exception);

class TGtList;
using TGtListDeleteEvent = std::function<void(TGtList* sender, void* item)>;

// Index and size errors raise EGtListError "List index [<index>] out of
// bounds...".
class TGtList : public TPersistent {
public:
    static constexpr int MaxCapacity = 134217727;
    static constexpr int GrowStep = 256;

    TGtList() = default;
    // Clears the list: OnDelete hears of every entry first.
    ~TGtList() override;
    TGtList(const TGtList&) = delete;
    TGtList& operator=(const TGtList&) = delete;

    std::string ClassName() const override { return "TGtList"; }
    // From another TGtList: its capacity and entries, after a Clear.
    void Assign(const TPersistent* source) override;

    // With it set, Delete and Clear free what the entries point to: every
    // entry must then be a TObject.
    bool AutoClearObjects = false;
    TGtListDeleteEvent OnDelete;

    int Count() const { return count_; }
    int Capacity() const { return static_cast<int>(items_.size()); }
    void SetCapacity(int capacity);
    // New entries are null; a smaller count drops entries unannounced.
    void SetCount(int count);

    virtual void* Get(int index) const;
    void* GetUnchecked(int index) const { return items_[static_cast<size_t>(index)]; }
    void* operator[](int index) const { return Get(index); }
    // The last entry; null for an empty list.
    void* Last() const { return count_ > 0 ? items_[static_cast<size_t>(count_ - 1)] : nullptr; }
    // OnDelete hears of the entry replaced (when not null); its object
    // stays.
    virtual void Put(int index, void* item);

    int Add(void* item);
    // Index may be Count, which appends.
    void Insert(int index, void* item);
    int IndexOf(void* item) const;
    // The first index from Start on that holds Item, or -1.
    int IndexOfFrom(int start, void* item) const;

    virtual void Delete(int index);
    // Entries First..Last leave in order, each announced; their objects stay.
    virtual void DeleteRange(int first, int last);
    // Announces and takes out the first entry holding Item; answers its old
    // index, or -1. The object stays.
    int Remove(void* item);
    // Takes the entry out unannounced; storage is not given back.
    void RemoveAt(int index);
    void Move(int curIndex, int newIndex);
    // The block First..Last goes just before the entry now at Dest.
    void MoveRange(int first, int last, int dest);
    // Announces every entry, then frees the objects when owning them.
    virtual void Clear();

    // Raises the list's error for the index.
    [[noreturn]] static void IndexError(int index);

protected:
    virtual void Grow();
    virtual void NotifyDelete(void* item);

private:
    void CheckIndex(int index) const;
    // Gives 256 entries of storage back once the count has fallen below
    // them.
    void Shrink();
    void Erase(int first, int count);

    std::vector<void*> items_;
    int count_ = 0;
};
