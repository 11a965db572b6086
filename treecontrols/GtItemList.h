#pragma once
// The lists of an item's children and of the tree's selection. Items come
// and go mostly near one end or the other: children added first or last,
// deleted from the last, a selection cleared in its order. A change, and a
// search, costs only as many entries as lie between its place and the
// nearer end.
#include <cstddef>
#include <deque>

class TGtTreeItem;

// The place of Item among Items, looked for from both ends at once; -1 when
// absent. An item is held once at most.
int IndexFromBothEnds(const std::deque<TGtTreeItem*>& items, const TGtTreeItem* item);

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
    // Entries First..Last.
    void DeleteRange(int first, int last);
    void Delete(int index) { DeleteRange(index, index); }
    // Takes out the entry holding Item; answers its old index, or -1.
    int Remove(const TGtTreeItem* item);
    void Clear() { items_.clear(); }

    // Looked for from both ends at once; -1 when absent.
    int IndexOf(const TGtTreeItem* item) const { return IndexFromBothEnds(items_, item); }

private:
    // The place an insertion may take: 0..Count.
    void CheckPlace(int index) const;

    // A deque moves the entries on the shorter side of a change.
    std::deque<TGtTreeItem*> items_;
};
