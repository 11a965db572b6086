#include "GtFlatList.h"

#include "GtItemList.h"
#include "GtList.h"
#include "GtTreeItem.h"

#include <algorithm>
#include <deque>
#include <iterator>

namespace {

// A run is cut once it is twice this long, and two neighbouring runs that
// together are no longer become one.
constexpr size_t RunLength = 512;

}

struct TGtItemRun {
    explicit TGtItemRun(const TGtFlatList* owner) : list(owner) {}
    const TGtFlatList* list;
    size_t number = 0;
    // Items added first go in at a run's front, most others at its end:
    // neither moves the entries already there.
    std::deque<TGtTreeItem*> items;
};

TGtFlatList::TGtFlatList() = default;
TGtFlatList::~TGtFlatList() = default;

size_t TGtFlatList::RunAt(int place) const
{
    // Places are mostly asked for in turn: the run of the last answer
    // first.
    if (lastRun_ < runs_.size() && place >= starts_[lastRun_] &&
        place < starts_[lastRun_] + static_cast<int>(runs_[lastRun_]->items.size()))
        return lastRun_;
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), place);
    lastRun_ = after == starts_.begin() ? 0 : static_cast<size_t>(after - starts_.begin() - 1);
    return lastRun_;
}

TGtTreeItem* TGtFlatList::At(int index) const
{
    const int place = Stored(index);
    const size_t run = RunAt(place);
    return runs_[run]->items[static_cast<size_t>(place - starts_[run])];
}

void TGtFlatList::Put(int index, TGtTreeItem* item)
{
    const int place = Stored(index);
    const size_t run = RunAt(place);
    runs_[run]->items[static_cast<size_t>(place - starts_[run])] = item;
    item->run_ = runs_[run].get();
}

int TGtFlatList::IndexOf(const TGtTreeItem* item) const
{
    const TGtItemRun* run = item ? item->run_ : nullptr;
    if (!run || run->list != this) return -1;
    const int place = Find(*run, item);
    if (place < 0) return -1;
    near_ = place;
    // An item whose entry has left knows no run: the place lies outside
    // the block of those entries.
    return place < goneFirst_ ? place : place - goneCount_;
}

int TGtFlatList::Find(const TGtItemRun& run, const TGtTreeItem* item) const
{
    // Items are mostly looked for next to the last one, or just beside
    // those that left: items added one after another, or deleted so. Else
    // the run is searched, from both ends as most changes come at a run's
    // ends.
    const int start = starts_[run.number];
    const int size = static_cast<int>(run.items.size());
    for (const int place : {near_, goneFirst_ - 1, goneFirst_ + goneCount_})
        if (place >= start && place < start + size && run.items[static_cast<size_t>(place - start)] == item)
            return place;
    const int at = IndexFromBothEnds(run.items, item);
    return at < 0 ? -1 : start + at;
}

void TGtFlatList::InsertBlock(int index, std::span<TGtTreeItem* const> items)
{
    if (index < 0 || index > Count()) TGtList::IndexError(index);
    if (items.empty()) return;
    // An item taken in may lie where one that left was: the old entry must
    // be gone before the place is looked for.
    Close();
    if (runs_.empty()) {
        runs_.push_back(std::make_unique<TGtItemRun>(this));
        starts_.push_back(0);
    }
    const size_t r = RunAt(index);
    TGtItemRun& run = *runs_[r];
    run.items.insert(run.items.begin() + (index - starts_[r]), items.begin(), items.end());
    for (TGtTreeItem* item : items) item->run_ = &run;
    const int added = static_cast<int>(items.size());
    stored_ += added;
    near_ = index + added - 1;
    if (run.items.size() > 2 * RunLength) {
        Split(r);
        return;
    }
    for (size_t i = r + 1; i < starts_.size(); ++i) starts_[i] += added;
}

void TGtFlatList::Split(size_t run)
{
    std::deque<TGtTreeItem*>& items = runs_[run]->items;
    const size_t size = items.size();
    const size_t pieces = size / RunLength;
    std::vector<std::unique_ptr<TGtItemRun>> cut;
    for (size_t i = 1; i < pieces; ++i) {
        auto piece = std::make_unique<TGtItemRun>(this);
        piece->items.assign(items.begin() + static_cast<std::ptrdiff_t>(i * size / pieces),
                            items.begin() + static_cast<std::ptrdiff_t>((i + 1) * size / pieces));
        for (TGtTreeItem* item : piece->items) item->run_ = piece.get();
        cut.push_back(std::move(piece));
    }
    items.resize(size / pieces);
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(run) + 1, std::make_move_iterator(cut.begin()),
                 std::make_move_iterator(cut.end()));
    Renumber(run);
}

void TGtFlatList::DeleteRange(int first, int last)
{
    if (first < 0 || first >= Count()) TGtList::IndexError(first);
    if (last < first || last >= Count()) TGtList::IndexError(last);
    const bool joins = goneCount_ > 0 && (last + 1 == goneFirst_ || first == goneFirst_);
    // Giving up the entries that left before mends the runs, which tells
    // each entry still in them its run: those leaving now learn they have
    // none after that.
    if (!joins) Close();
    for (int i = first; i <= last; ++i) At(i)->run_ = nullptr;
    if (!joins || last + 1 == goneFirst_) goneFirst_ = first;
    goneCount_ += last - first + 1;
    // A list left empty keeps nothing.
    if (Count() == 0) Close();
}

void TGtFlatList::Close()
{
    if (goneCount_ == 0) return;
    const int end = goneFirst_ + goneCount_;
    const size_t first = RunAt(goneFirst_);
    const size_t last = RunAt(end - 1);
    auto entry = [this](size_t run, int place) { return runs_[run]->items.begin() + (place - starts_[run]); };
    std::deque<TGtTreeItem*>& head = runs_[first]->items;
    if (first == last) {
        head.erase(entry(first, goneFirst_), entry(first, end));
    } else {
        head.erase(entry(first, goneFirst_), head.end());
        runs_[last]->items.erase(runs_[last]->items.begin(), entry(last, end));
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                    runs_.begin() + static_cast<std::ptrdiff_t>(last));
    }
    stored_ -= goneCount_;
    goneFirst_ = 0;
    goneCount_ = 0;
    Mend(first);
}

void TGtFlatList::Mend(size_t first)
{
    // Runs First and the one after it lost entries: an empty one goes, and
    // what is left joins a neighbour when both are short.
    for (size_t j = std::min(first + 2, runs_.size()); j-- > first;)
        if (runs_[j]->items.empty()) runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(j));
    for (size_t j = std::min(first + 3, runs_.size()); j-- > std::max<size_t>(first, 1);) {
        std::deque<TGtTreeItem*>& into = runs_[j - 1]->items;
        const std::deque<TGtTreeItem*>& joining = runs_[j]->items;
        if (into.size() + joining.size() > RunLength) continue;
        for (TGtTreeItem* item : joining) item->run_ = runs_[j - 1].get();
        into.insert(into.end(), joining.begin(), joining.end());
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(j));
    }
    Renumber(first > 0 ? first - 1 : 0);
}

void TGtFlatList::Renumber(size_t first)
{
    starts_.resize(runs_.size());
    for (size_t i = first; i < runs_.size(); ++i) {
        runs_[i]->number = i;
        starts_[i] = i > 0 ? starts_[i - 1] + static_cast<int>(runs_[i - 1]->items.size()) : 0;
    }
}
