#pragma once
// The tree's lists of items: the flat list of every item in pre-order, an
// item's children and the selection. Items come and go mostly near one end
// or the other: items added first, the old items of a tree loaded again,
// a selection cleared in its order. A change, and a search, costs only as
// many entries as lie between its place and the nearer end.
#include <cstddef>
#include <deque>
#include <vector>

class TGtTreeItem;

// Indexes out of range raise EGtListError "List index [<index>] out of
// bounds...", as the family's other list does.
class TGtItemList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Unchecked.
    TGtTreeItem* At(int index) const { return items_[static_cast<size_t>(index)]; }
    void Put(int index, TGtTreeItem* item) { items_[static_cast<size_t>(index)] = item; }

    void Add(TGtTreeItem* item) { items_.push_back(item); }
    // Index may be Count, which appends.
    void Insert(int index, TGtTreeItem* item);
    // The items in their order, from Index on.
    void InsertBlock(int index, const std::vector<TGtTreeItem*>& items);
    // Entries First..Last.
    void DeleteRange(int first, int last);
    void Delete(int index) { DeleteRange(index, index); }
    // Takes out the entry holding Item; answers its old index, or -1.
    int Remove(const TGtTreeItem* item);
    void Clear() { items_.clear(); }

    // Looked for from both ends at once; -1 when absent. An item is held
    // once at most.
    int IndexOf(const TGtTreeItem* item) const;

private:
    // The place an insertion may take: 0..Count.
    void CheckPlace(int index) const;

    // A deque moves the entries on the shorter side of a change.
    std::deque<TGtTreeItem*> items_;
};
