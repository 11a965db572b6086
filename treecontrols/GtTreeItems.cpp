#include "GtTreeItems.h"

#include "Filer.h"
#include "GtStack.h"
#include "GtTools.h"
#include "GtTree.h"
#include "Streams.h"

#include <algorithm>

TGtTreeItems::TGtTreeItems(TCustomGtTree* tree) : tree_(tree), root_(std::make_unique<TGtTreeItem>(tree))
{
    root_->owner_ = this;
    root_->state_ |= kGtStateExpanded;
}

TGtTreeItems::~TGtTreeItems()
{
    // The tree is going: nothing is repainted.
    tree_->BeginUpdate();
    root_->Clear();
}

int TGtTreeItems::Count() const
{
    return tree_->allItems_.Count();
}

TGtTreeItem* TGtTreeItems::Item(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return tree_->allItems_.At(index);
}

int TGtTreeItems::GetAbsIndex(const TGtTreeItem* item) const
{
    return item ? tree_->allItems_.IndexOf(item) : -1;
}

bool TGtTreeItems::Skipped(const TGtTreeItem* item, bool visibleOnly) const
{
    return visibleOnly && tree_->FilteredVisibility() && item->Hidden();
}

bool TGtTreeItems::Closed(const TGtTreeItem* item, bool visibleOnly) const
{
    return visibleOnly && !item->Expanded();
}

namespace {

// Pre-order from the children of Item on; Visit answers false to stop.
template <class Skip, class Closed, class Visit>
bool Walk(const TGtTreeItem* item, const Skip& skip, const Closed& closed, const Visit& visit)
{
    for (int i = 0; i < item->Count(); ++i) {
        TGtTreeItem* child = item->Children(i);
        if (skip(child)) continue;
        if (!visit(child)) return false;
        if (!closed(child) && !Walk(child, skip, closed, visit)) return false;
    }
    return true;
}

}

TGtTreeItem* TGtTreeItems::GetVisItem(int index) const
{
    if (index < 0 || index >= tree_->VisibleCount()) return nullptr;
    TGtTreeItem* found = nullptr;
    int at = 0;
    Walk(
        root_.get(), [&](const TGtTreeItem* i) { return Skipped(i, true); },
        [&](const TGtTreeItem* i) { return Closed(i, true); },
        [&](TGtTreeItem* item) {
            if (at++ < index) return true;
            found = item;
            return false;
        });
    return found;
}

int TGtTreeItems::GetVisIndex(const TGtTreeItem* item) const
{
    if (!item) return -1;
    int at = 0;
    int found = -1;
    Walk(
        root_.get(), [&](const TGtTreeItem* i) { return Skipped(i, true); },
        [&](const TGtTreeItem* i) { return Closed(i, true); },
        [&](TGtTreeItem* visited) {
            if (visited == item) {
                found = at;
                return false;
            }
            ++at;
            return true;
        });
    return found;
}

const TGtTreeItem* TGtTreeItems::ShownEnd(const TGtTreeItem* item) const
{
    const TGtTreeItem* end = item;
    for (const TGtTreeItem* at = item; at != root_.get(); at = at->Up())
        if (Skipped(at, true) || (at != item && Closed(at, true))) end = at;
    return end;
}

TGtTreeItem* TGtTreeItems::ShownChild(const TGtTreeItem* parent, int index, int direction) const
{
    for (; index >= 0 && index < parent->Count(); index += direction)
        if (TGtTreeItem* child = parent->Children(index); !Skipped(child, true)) return child;
    return nullptr;
}

TGtTreeItem* TGtTreeItems::LastShownIn(TGtTreeItem* item) const
{
    while (!Closed(item, true))
        if (TGtTreeItem* last = ShownChild(item, item->Count() - 1, -1))
            item = last;
        else
            break;
    return item;
}

// Both walk from one row to the next, never from the first row: a step
// costs the rows it passes, not the tree.
TGtTreeItem* TGtTreeItems::NextShown(const TGtTreeItem* item) const
{
    const TGtTreeItem* at = item ? ShownEnd(item) : root_.get();
    // Only a shown, open item leads into its children.
    if (!Skipped(at, true) && !Closed(at, true))
        if (TGtTreeItem* child = ShownChild(at, 0, 1)) return child;
    for (; at != root_.get(); at = at->Up())
        if (TGtTreeItem* next = ShownChild(at->Up(), at->Index() + 1, 1)) return next;
    return nullptr;
}

TGtTreeItem* TGtTreeItems::PrevShown(const TGtTreeItem* item) const
{
    const TGtTreeItem* at = item ? ShownEnd(item) : nullptr;
    // The collapsed ancestor an item lies under is the row just before it.
    if (at && at != item && !Skipped(at, true)) return const_cast<TGtTreeItem*>(at);
    TGtTreeItem* parent = at ? at->Up() : root_.get();
    if (TGtTreeItem* previous = ShownChild(parent, at ? at->Index() - 1 : parent->Count() - 1, -1))
        return LastShownIn(previous);
    return parent == root_.get() ? nullptr : parent;
}

TGtTreeItem* TGtTreeItems::CreateItem(TCustomGtTree* tree)
{
    return ItemClass ? ItemClass(tree) : new TGtTreeItem(tree);
}

TGtTreeItem* TGtTreeItems::AppendItem(TGtTreeItem* parent)
{
    TGtTreeItem* under = parent ? parent : root_.get();
    const TGtUpdateScope update(*tree_);
    TGtTreeItem* item = CreateItem(tree_);
    item->owner_ = this;
    under->LinkChild(item, under->Count());
    if (under->Expanded() && under->FullyExpanded()) tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount);
    tree_->Mark(TCustomGtTree::wRepaintRows);
    return item;
}

TGtTreeItem* TGtTreeItems::InsertItemAt(int index, TGtTreeItem* parent)
{
    TGtTreeItem* under = parent ? parent : root_.get();
    if (index < 0 || index > under->Count()) throw EGtTreeError("GtTree item index out of bounds.");
    const TGtUpdateScope update(*tree_);
    TGtTreeItem* item = CreateItem(tree_);
    item->owner_ = this;
    under->LinkChild(item, index);
    if (under->Expanded() && under->FullyExpanded())
        tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount | TCustomGtTree::wRepaintAll);
    tree_->Mark(TCustomGtTree::wRepaintRows);
    return item;
}

TGtTreeItem* TGtTreeItems::AddAt(TGtTreeItem* parent, int index, const std::string& text, void* data)
{
    const TGtUpdateScope update(*tree_);
    TGtTreeItem* item = index < 0 ? AppendItem(parent) : InsertItemAt(index, parent);
    item->Data = data;
    item->SetText(text);
    return item;
}

TGtTreeItem* TGtTreeItems::AddItem(TGtTreeItem* item, const std::string& text)
{
    return AddAt(item ? item->Parent() : nullptr, -1, text, nullptr);
}

TGtTreeItem* TGtTreeItems::AddChild(TGtTreeItem* parent, const std::string& text)
{
    return AddAt(parent, -1, text, nullptr);
}

TGtTreeItem* TGtTreeItems::AddChildFirst(TGtTreeItem* parent, const std::string& text)
{
    return AddAt(parent, 0, text, nullptr);
}

TGtTreeItem* TGtTreeItems::AddChildObject(TGtTreeItem* parent, const std::string& text, void* data)
{
    return AddAt(parent, -1, text, data);
}

TGtTreeItem* TGtTreeItems::AddChildObjectFirst(TGtTreeItem* parent, const std::string& text, void* data)
{
    return AddAt(parent, 0, text, data);
}

TGtTreeItem* TGtTreeItems::AddFirst(TGtTreeItem* item, const std::string& text)
{
    return AddAt(item ? item->Parent() : nullptr, 0, text, nullptr);
}

TGtTreeItem* TGtTreeItems::AddObject(TGtTreeItem* item, const std::string& text, void* data)
{
    return AddAt(item ? item->Parent() : nullptr, -1, text, data);
}

TGtTreeItem* TGtTreeItems::AddObjectFirst(TGtTreeItem* item, const std::string& text, void* data)
{
    return AddAt(item ? item->Parent() : nullptr, 0, text, data);
}

TGtTreeItem* TGtTreeItems::Insert(TGtTreeItem* item, const std::string& text)
{
    return InsertObject(item, text, nullptr);
}

TGtTreeItem* TGtTreeItems::InsertObject(TGtTreeItem* item, const std::string& text, void* data)
{
    return item ? AddAt(item->Parent(), item->Index(), text, data) : AddAt(nullptr, 0, text, data);
}

TGtTreeItem* TGtTreeItems::InsertAfter(TGtTreeItem* item, const std::string& text)
{
    return InsertAfterObject(item, text, nullptr);
}

TGtTreeItem* TGtTreeItems::InsertAfterObject(TGtTreeItem* item, const std::string& text, void* data)
{
    return item ? AddAt(item->Parent(), item->Index() + 1, text, data) : AddAt(nullptr, 0, text, data);
}

void TGtTreeItems::Delete(TGtTreeItem* item)
{
    if (!item || item == root_.get() || !item->Up()) return;
    const TGtUpdateScope update(*tree_);
    TGtTreeItem* parent = item->Up();
    // Asked first: the focus handed on from the item may reach the parent,
    // and its handler delete it.
    const bool shown = parent->Expanded() && parent->FullyExpanded();
    parent->DeleteChild(item);
    if (shown) tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount | TCustomGtTree::wRepaintAll);
}

void TGtTreeItems::Clear()
{
    const TGtUpdateScope update(*tree_);
    const bool had = Count() > 0;
    root_->Clear();
    tree_->Remeasure();
    if (had) tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount | TCustomGtTree::wRepaintAll);
}

void TGtTreeItems::BeginUpdate()
{
    tree_->BeginUpdate();
}

void TGtTreeItems::EndUpdate()
{
    tree_->EndUpdate();
}

void TGtTreeItems::Iterate(bool visibleOnly, const TGtIterateProc& proc, void* data) const
{
    int index = 0;
    Walk(
        root_.get(), [&](const TGtTreeItem* i) { return Skipped(i, visibleOnly); },
        [&](const TGtTreeItem* i) { return Closed(i, visibleOnly); },
        [&](TGtTreeItem* item) {
            bool go = true;
            proc(item, index++, go, data, tree_);
            return go;
        });
}

void TGtTreeItems::IterateFrom(bool visibleOnly, const TGtIterateProc& proc, void* data, TGtTreeItem* start) const
{
    if (!start) {
        Iterate(visibleOnly, proc, data);
        return;
    }
    // The path from the top down to the start item: the walk goes on from
    // each step of it to the step's next siblings.
    TGtStack path;
    for (TGtTreeItem* item = start; item && item != root_.get(); item = item->Up()) path.Push(item);
    int index = 0;
    bool go = true;
    auto skip = [&](const TGtTreeItem* i) { return Skipped(i, visibleOnly); };
    auto closed = [&](const TGtTreeItem* i) { return Closed(i, visibleOnly); };
    auto visit = [&](TGtTreeItem* item) {
        proc(item, index++, go, data, tree_);
        return go;
    };
    // Down the path: the start item's ancestors are not reported; a closed
    // or skipped one ends the descent there.
    std::vector<TGtTreeItem*> steps;
    bool reached = true;
    while (path.Count() > 0) {
        auto* step = static_cast<TGtTreeItem*>(path.Pop());
        steps.push_back(step);
        if (step == start) break;
        if (skip(step) || closed(step)) {
            reached = false;
            break;
        }
    }
    TGtTreeItem* last = steps.back();
    if (reached && !skip(last)) {
        if (!visit(last)) return;
        if (!closed(last) && !Walk(last, skip, closed, visit)) return;
    }
    // Then the following siblings of each step, from the deepest up.
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
        TGtTreeItem* parent = (*s)->Up();
        for (int i = (*s)->Index() + 1; i < parent->Count(); ++i) {
            TGtTreeItem* sibling = parent->Children(i);
            if (skip(sibling)) continue;
            if (!visit(sibling)) return;
            if (!closed(sibling) && !Walk(sibling, skip, closed, visit)) return;
        }
    }
}

namespace {

// Reverse pre-order over the children of Item: each child's subtree, last
// first, before the child.
template <class Skip, class Closed, class Visit>
bool WalkBack(const TGtTreeItem* item, const Skip& skip, const Closed& closed, const Visit& visit)
{
    for (int i = item->Count() - 1; i >= 0; --i) {
        TGtTreeItem* child = item->Children(i);
        if (skip(child)) continue;
        if (!closed(child) && !WalkBack(child, skip, closed, visit)) return false;
        if (!visit(child)) return false;
    }
    return true;
}

}

void TGtTreeItems::IterateBack(bool visibleOnly, const TGtIterateProc& proc, void* data) const
{
    int index = visibleOnly ? tree_->VisibleCount() : Count();
    WalkBack(
        root_.get(), [&](const TGtTreeItem* i) { return Skipped(i, visibleOnly); },
        [&](const TGtTreeItem* i) { return Closed(i, visibleOnly); },
        [&](TGtTreeItem* item) {
            bool go = true;
            proc(item, --index, go, data, tree_);
            return go;
        });
}

void TGtTreeItems::IterateBackFrom(bool visibleOnly, const TGtIterateProc& proc, void* data,
                                   TGtTreeItem* start) const
{
    if (!start) {
        IterateBack(visibleOnly, proc, data);
        return;
    }
    int index = visibleOnly ? tree_->VisibleCount() : Count();
    auto skip = [&](const TGtTreeItem* i) { return Skipped(i, visibleOnly); };
    auto closed = [&](const TGtTreeItem* i) { return Closed(i, visibleOnly); };
    bool go = true;
    auto visit = [&](TGtTreeItem* item) {
        proc(item, --index, go, data, tree_);
        return go;
    };
    if (!visit(start)) return;
    // Back from the start: its previous siblings' subtrees, then its parent,
    // up to the top.
    for (TGtTreeItem* item = start; item && item != root_.get(); item = item->Up()) {
        TGtTreeItem* parent = item->Up();
        for (int i = item->Index() - 1; i >= 0; --i) {
            TGtTreeItem* sibling = parent->Children(i);
            if (skip(sibling)) continue;
            if (!closed(sibling) && !WalkBack(sibling, skip, closed, visit)) return;
            if (!visit(sibling)) return;
        }
        if (parent != root_.get() && !visit(parent)) return;
    }
}

TGtTreeItem* TGtTreeItems::LookForItem(TGtTreeItem* start, int, bool checkStart, bool subItemsOnly,
                                       bool visibleOnly, void* searchData,
                                       const TGtLookCompareProc& compare) const
{
    TGtTreeItem* found = nullptr;
    IterateFrom(
        visibleOnly,
        [&](TGtTreeItem* item, int, bool& go, void* data, TCustomGtTree*) {
            if (item == start && !checkStart) return;
            if (subItemsOnly && start && !item->IsUnder(start)) {
                go = false;
                return;
            }
            if (compare(item, data)) {
                found = item;
                go = false;
            }
        },
        searchData, start);
    return found;
}

void TGtTreeItems::Assign(const TPersistent* source)
{
    auto* from = dynamic_cast<const TGtTreeItems*>(source);
    if (!from) {
        TPersistent::Assign(source);
        return;
    }
    if (from == this) return;
    const TGtUpdateScope update(*tree_);
    root_->Assign(from->root_.get());
    tree_->Remeasure();
    tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount | TCustomGtTree::wRepaintAll);
}

void TGtTreeItems::DefineProperties(TFiler& filer)
{
    filer.DefineBinaryProperty(
        "Data", [this](TStream& stream) { LoadFromStream(stream); },
        [this](TStream& stream) { SaveToStream(stream); }, Count() > 0);
}

void TGtTreeItems::SaveToStream(TStream& stream)
{
    // The focus comes back once the items are written, unless a handler
    // told of them deleted its item meanwhile. An item on its way out, or
    // under one, takes it no more: it goes where the deletion would have
    // handed it on.
    const TGtItemWatch focused(*tree_, tree_->ItemFocused());
    const auto focusAgain = [&] {
        TGtTreeItem* item = focused.Item();
        tree_->SetItemFocusedEx(item && tree_->OnItsWayOut(item) ? tree_->Successor(item) : item, true, false);
    };
    tree_->SetItemFocusedEx(nullptr, true, false);
    try {
        tree_->HoldingDeletions([&] { root_->WriteData(stream); });
    } catch (...) {
        focusAgain();
        throw;
    }
    focusAgain();
}

void TGtTreeItems::LoadFromStream(TStream& stream)
{
    const TGtUpdateScope update(*tree_);
    // The items read go after the ones there were, which leave only once
    // the whole stream has been read: a damaged stream leaves the tree as
    // it was.
    const int kept = root_->Count();
    const TGtItemData root = root_->StreamData();
    const TGtCellStyleData rootStyle = root_->MainStyle()->Data;
    root_->columnText_.Clear();
    // The first item read: the ones before it are the ones there were,
    // whatever the handlers told of the load delete once it is over.
    TGtItemWatch firstRead(*tree_, nullptr, TGtItemWatch::MovesOn);
    try {
        tree_->HoldingDeletions([&] {
            const auto noteFirstRead = [&] {
                if (root_->Count() > kept) firstRead.Watch(root_->Children(kept));
            };
            try {
                root_->ReadData(stream);
            } catch (...) {
                noteFirstRead();
                throw;
            }
            noteFirstRead();
        });
    } catch (...) {
        // The items read go from the last. One whose deletion waits, for a
        // walk that holds deletions or a deletion under way below it, keeps
        // its place, and the others go before it.
        for (int i = root_->Count() - 1; firstRead.Item() && i >= firstRead.Item()->Index();
             i = std::min(i, root_->Count()) - 1)
            root_->DeleteChild(root_->Children(i));
        root_->columnText_.Clear();
        root_->TakeStreamData(root);
        root_->MainStyle()->Data = rootStyle;
        root_->state_ |= kGtStateExpanded;
        throw;
    }
    // The items there were go without handing their focus on to the new
    // ones, which a load leaves unfocused.
    TGtTreeItem* focused = tree_->ItemFocused();
    if (focused && (!firstRead.Item() || focused->TopItem()->Index() < firstRead.Item()->Index()))
        tree_->SetItemFocusedEx(nullptr, true, false);
    // One that waits to go keeps its place, and the others go after it.
    for (int i = 0; i < root_->Count() && root_->Children(i) != firstRead.Item();) {
        const TGtItemWatch there(*tree_, root_->Children(i));
        root_->DeleteChild(there.Item());
        if (there.Item()) ++i;
    }
    root_->state_ |= kGtStateExpanded;
    tree_->Remeasure();
    tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount | TCustomGtTree::wRepaintAll);
}
