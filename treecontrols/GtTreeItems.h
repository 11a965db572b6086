#pragma once
// The tree's item collection: the invisible root item, whose children are
// the top-level items, the ways of adding, inserting and deleting items,
// access by absolute and visible index, depth-first walks, a search, and
// the "Data" stream of the whole tree.
#include "GtTreeItem.h"

#include <functional>
#include <memory>

// Answers whether the walk goes on (Continue cleared stops it).
using TGtIterateProc = std::function<void(TGtTreeItem* item, int index, bool& Continue, void* data, TCustomGtTree* tree)>;
using TGtLookCompareProc = std::function<bool(TGtTreeItem* item, void* searchData)>;
using TGtItemFactory = std::function<TGtTreeItem*(TCustomGtTree* tree)>;

class TGtTreeItems : public TPersistent {
public:
    explicit TGtTreeItems(TCustomGtTree* tree);
    ~TGtTreeItems() override;
    TGtTreeItems(const TGtTreeItems&) = delete;
    TGtTreeItems& operator=(const TGtTreeItems&) = delete;
    std::string ClassName() const override { return "TGtTreeItems"; }
    // From another collection: a copy of its whole tree.
    void Assign(const TPersistent* source) override;

    TCustomGtTree* Tree() const { return tree_; }
    TGtTreeItem* Root() const { return root_.get(); }
    // The class of the items made: TGtTreeItem unless set.
    TGtItemFactory ItemClass;

    int Count() const;
    // Null outside 0..Count - 1.
    TGtTreeItem* Item(int index) const;
    TGtTreeItem* operator[](int index) const { return Item(index); }
    int GetAbsIndex(const TGtTreeItem* item) const;
    TGtTreeItem* GetVisItem(int index) const;
    int GetVisIndex(const TGtTreeItem* item) const;
    // The shown rows either side of Item in the tree's order, Item itself
    // not counted: an item out of sight stands where it would be, just
    // after its nearest shown ancestor or where its hidden subtree is
    // passed over. From null, the first or the last row; null past the ends.
    TGtTreeItem* NextShown(const TGtTreeItem* item) const;
    TGtTreeItem* PrevShown(const TGtTreeItem* item) const;
    // The first child of Parent from Index on, going by Direction, that is
    // not hidden.
    TGtTreeItem* ShownChild(const TGtTreeItem* parent, int index, int direction) const;

    virtual TGtTreeItem* CreateItem(TCustomGtTree* tree);
    virtual TGtTreeItem* AddItem(TGtTreeItem* item, const std::string& text);
    virtual TGtTreeItem* AddChild(TGtTreeItem* parent, const std::string& text);
    virtual TGtTreeItem* AddChildFirst(TGtTreeItem* parent, const std::string& text);
    virtual TGtTreeItem* AddChildObject(TGtTreeItem* parent, const std::string& text, void* data);
    virtual TGtTreeItem* AddChildObjectFirst(TGtTreeItem* parent, const std::string& text, void* data);
    virtual TGtTreeItem* AddFirst(TGtTreeItem* item, const std::string& text);
    virtual TGtTreeItem* AddObject(TGtTreeItem* item, const std::string& text, void* data);
    virtual TGtTreeItem* AddObjectFirst(TGtTreeItem* item, const std::string& text, void* data);
    virtual TGtTreeItem* Insert(TGtTreeItem* item, const std::string& text);
    virtual TGtTreeItem* InsertObject(TGtTreeItem* item, const std::string& text, void* data);
    virtual TGtTreeItem* InsertAfter(TGtTreeItem* item, const std::string& text);
    virtual TGtTreeItem* InsertAfterObject(TGtTreeItem* item, const std::string& text, void* data);
    // A new last child of Parent (the root for null).
    TGtTreeItem* AppendItem(TGtTreeItem* parent);
    // A new child at Index of Parent; an index outside 0..its child count
    // raises EGtTreeError "GtTree item index out of bounds.".
    TGtTreeItem* InsertItemAt(int index, TGtTreeItem* parent);
    // Null and the root are passed over.
    virtual void Delete(TGtTreeItem* item);
    void DeleteItem(TGtTreeItem* item) { Delete(item); }
    void Clear();
    virtual void BeginUpdate();
    virtual void EndUpdate();

    void Iterate(bool visibleOnly, const TGtIterateProc& proc, void* data) const;
    void IterateFrom(bool visibleOnly, const TGtIterateProc& proc, void* data, TGtTreeItem* start) const;
    void IterateBack(bool visibleOnly, const TGtIterateProc& proc, void* data) const;
    void IterateBackFrom(bool visibleOnly, const TGtIterateProc& proc, void* data, TGtTreeItem* start) const;
    TGtTreeItem* LookForItem(TGtTreeItem* start, int sectionIndex, bool checkStart, bool subItemsOnly,
                             bool visibleOnly, void* searchData, const TGtLookCompareProc& compare) const;

    virtual void SaveToStream(TStream& stream);
    virtual void LoadFromStream(TStream& stream);

protected:
    friend class TCustomGtTree;
    // "Data", stored when there are items.
    void DefineProperties(TFiler& filer) override;

private:
    TGtTreeItem* AddAt(TGtTreeItem* parent, int index, const std::string& text, void* data);
    // Whether the walk skips Item with its subtree, and whether it stays
    // out of its children.
    bool Skipped(const TGtTreeItem* item, bool visibleOnly) const;
    bool Closed(const TGtTreeItem* item, bool visibleOnly) const;
    // Where the rows leave off on the way down to Item: its highest
    // ancestor that is collapsed, its highest ancestor or itself that is
    // hidden, or else Item itself.
    const TGtTreeItem* ShownEnd(const TGtTreeItem* item) const;
    // The last shown row of Item's subtree, Item itself when it is closed.
    TGtTreeItem* LastShownIn(TGtTreeItem* item) const;

    TCustomGtTree* tree_;
    std::unique_ptr<TGtTreeItem> root_;
};
