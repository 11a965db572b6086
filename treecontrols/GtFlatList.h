#pragma once
// The tree's flat list: every item in depth-first pre-order. A branch may
// hold a hundred thousand items, and items come and go anywhere in it, so
// the list is kept in runs of a few hundred entries and each item knows the
// run that holds it: finding an item's place, and a change anywhere, cost
// one run and the runs' starting places, never the whole list. Entries that
// leave next to those that left just before them, as a deleted subtree's
// items do one by one, join them: the runs give them all up at once, when
// the list next takes items in.
#include <memory>
#include <span>
#include <vector>

class TGtTreeItem;
struct TGtItemRun;

// Indexes out of range raise EGtListError "List index [<index>] out of
// bounds...", as the family's other lists do.
class TGtFlatList {
public:
    TGtFlatList();
    ~TGtFlatList();
    TGtFlatList(const TGtFlatList&) = delete;
    TGtFlatList& operator=(const TGtFlatList&) = delete;

    int Count() const { return stored_ - goneCount_; }
    // Unchecked.
    TGtTreeItem* At(int index) const;
    void Put(int index, TGtTreeItem* item);

    // Index may be Count, which appends.
    void Insert(int index, TGtTreeItem* item) { InsertBlock(index, {&item, 1}); }
    // The items in their order, from Index on.
    void InsertBlock(int index, std::span<TGtTreeItem* const> items);
    // Entries First..Last; their items must still live.
    void DeleteRange(int first, int last);

    // -1 when absent.
    int IndexOf(const TGtTreeItem* item) const;

private:
    // Where an index of the list lies among the stored entries, which
    // still hold those that have left.
    int Stored(int index) const { return index < goneFirst_ ? index : index + goneCount_; }
    // The run holding the stored entry at Place; the last one for the
    // place after the last entry.
    size_t RunAt(int place) const;
    // The stored place of Item in its run; -1 when absent.
    int Find(const TGtItemRun& run, const TGtTreeItem* item) const;
    // The runs' numbers and starting places, from run First on.
    void Renumber(size_t first);
    // Cuts a run grown too long into runs of a usual length.
    void Split(size_t run);
    // Gives up the entries that have left.
    void Close();
    // After runs First and First + 1 lost entries.
    void Mend(size_t first);

    std::vector<std::unique_ptr<TGtItemRun>> runs_;
    // Each run's first entry among the stored ones.
    std::vector<int> starts_;
    int stored_ = 0;
    // The entries that have left and are still stored: a block of them.
    int goneFirst_ = 0;
    int goneCount_ = 0;
    // The stored place of the entry last taken in or looked for, and the
    // run of the place last asked for.
    mutable int near_ = 0;
    mutable size_t lastRun_ = 0;
};
