// Sorting an item's children by the keys made from the sort column's text.
#include "GtTreeItem.h"

#include "DateTimes.h"
#include "GtStrUtils.h"
#include "GtTools.h"
#include "GtTree.h"
#include "SysUtils.h"

#include <algorithm>
#include <cmath>

// Unlisted field types sort as custom, which PrepareKey keys by text just as it keys plain text.
TSortTypes SortTypeOfField(TFieldTypes type)
{
    switch (type) {
    case sftText: return stText;
    case sftNumber: return stNumber;
    case sftFloating: return stFloating;
    case sftDateTime: return stDateTime;
    case sftDate: return stDate;
    case sftTime: return stTime;
    case sftBool: return stBoolean;
    case sftCurrency: return stCurrency;
    default: return stCustom;
    }
}

// Releases the sort keys of a list's items when it goes.
class TGtReleaseKeys {
public:
    explicit TGtReleaseKeys(const TGtItemList& items) : items_(items) {}
    ~TGtReleaseKeys()
    {
        // Each item gives up the single reference that its PrepareKey took.
        for (int i = 0; i < items_.Count(); ++i) items_.At(i)->ReleaseKey();
    }
    TGtReleaseKeys(const TGtReleaseKeys&) = delete;
    TGtReleaseKeys& operator=(const TGtReleaseKeys&) = delete;

private:
    const TGtItemList& items_;
};

std::string TGtTreeItem::CellText(int column) const
{
    const int main = tree_->MainTreeColumn();
    // The main column's text is text_; columnText_ holds the other columns without it, so columns
    // after the main one move down one place. With main 1, column 0 reads index 0 and column 2
    // reads index 1; an index out of range gives an empty string.
    if (column == main) return text_;
    const int index = column > main ? column - 1 : column;
    return index >= 0 && index < columnText_.GetCount() ? columnText_.Get(index) : std::string();
}

const TGtCellStyle* TGtTreeItem::CellStyle(int column) const
{
    // Without styles there is no style at all; the main column, a negative column and a column
    // with no style of its own all get mainStyle_.
    if (!useStyles_) return nullptr;
    const int main = tree_->MainTreeColumn();
    if (column == main || column < 0) return &mainStyle_;
    const TGtCellStyle* style = Styles(column > main ? column - 1 : column);
    return style ? style : &mainStyle_;
}

void TGtTreeItem::PrepareKey(int column, TSortTypes type)
{
    // References counts the preparations. Only the first one builds the key, and each later call
    // only adds a reference that ReleaseKey takes back. A negative column builds nothing and takes
    // no reference.
    if (column < 0 || sortKey_.References++ > 0) return;
    const std::string text = CellText(column);
    TGtSortKey& key = sortKey_;
    // The type starts as None, so text that fails to parse leaves a key of type None.
    key.Type = TGtSortKey::None;
    switch (type) {
    case stText:
    case stCustom:
        key.Str = text;
        key.Type = TGtSortKey::Text;
        break;
    case stNumber: {
        int value = 0;
        if (TryStrToInt(text, value)) {
            key.Int = value;
            key.Type = TGtSortKey::Integer;
        }
        break;
    }
    case stFloating:
        if (TryStrToFloat(text, key.Real)) key.Type = TGtSortKey::Double;
        break;
    case stDateTime:
    case stDate:
    case stTime: {
        TDateTime value = 0;
        const bool ok = type == stDate   ? TryStrToDate(text, value)
                        : type == stTime ? TryStrToTime(text, value)
                                         : TryStrToDateTime(text, value);
        if (ok) {
            key.Real = value;
            key.Type = TGtSortKey::Double;
        }
        break;
    }
    case stBoolean:
        key.Int = static_cast<int64_t>(text.size());
        key.Type = TGtSortKey::Boolean;
        break;
    case stCurrency:
        key.Int = ParseCurrencyText(text);
        key.Type = TGtSortKey::Currency;
        break;
    }
}

void TGtTreeItem::ReleaseKey()
{
    // A key is cleared when its last reference goes, or at once when it holds none.
    if (sortKey_.References > 0 && --sortKey_.References > 0) return;
    sortKey_ = TGtSortKey{};
}

void TGtTreeItem::SortChildren(bool recursive, int column, TSortTypes type, int sortMode)
{
    // A single child is visited only when the sort is recursive, and then only for the sake of its
    // subtree.
    if (Count() == 0 || (!recursive && Count() < 2)) return;
    TGtItemList& kids = *children_;
    std::vector<TGtTreeItem*> order;
    order.reserve(static_cast<size_t>(kids.Count()));
    // The children are sorted in a copy, so a failed sort leaves their list as it was.
    for (int i = 0; i < kids.Count(); ++i) order.push_back(kids.At(i));
    for (TGtTreeItem* item : order) item->PrepareKey(column, type);
    {
        // The keys go however the sort ends, a raising compare handler too:
        // a key left behind would pass for one the next sort prepared. The
        // children's list is untouched until the sort is done.
        const TGtReleaseKeys keys(kids);
        // Equal keys keep their order.
        std::stable_sort(order.begin(), order.end(), [&](TGtTreeItem* a, TGtTreeItem* b) {
            // CompareItems below 0 puts a before b.
            return tree_->CompareItems(a, b, column, type, static_cast<TGtSSortMode>(sortMode)) < 0;
        });
    }
    // The sorted order is written back by position, and Renumber brings the items' indexes in line
    // with it.
    for (size_t i = 0; i < order.size(); ++i) kids.Put(static_cast<int>(i), order[i]);
    Renumber();
    if (!recursive) return;
    for (TGtTreeItem* item : order)
        if (item->Count() > 1 || (item->Count() > 0 && recursive)) item->SortChildren(true, column, type, sortMode);
}

void TGtTreeItem::Sort(bool recursive)
{
    if (Count() == 0 || (!recursive && Count() < 2)) return;
    const TGtUpdateScope update(*tree_);
    int column = -1;
    TSortTypes type = tree_->SortType;
    TGtSSortMode mode = hsmNone;
    if (tree_->ShowColumns()) {
        const int main = tree_->MainTreeColumn();
        // The sort section is used when it is set and is not the main column; otherwise the main
        // column is used.
        column = tree_->SortSection != main && tree_->SortSection != -1 ? tree_->SortSection : main;
        if (const TGtHeaderSection* section = tree_->HeaderSections()->ItemByNumber(column)) {
            // The section's field type replaces the tree's SortType, and the section also supplies
            // the mode.
            type = SortTypeOfField(section->FieldType());
            mode = section->SortMode();
        }
    }
    // A compare handler that deletes an item would change the lists being
    // sorted under the sort.
    tree_->HoldingDeletions([&] {
        SortChildren(recursive, column, type, mode);
        // The children's subtrees stand together in the flat list, after
        // this item: they are written back in their new order.
        TGtFlatList& all = tree_->allItems_;
        // The root's subtree fills the flat list from 0; any other item's subtree starts just
        // after the item. For an item at 4 whose children sort to B then A, where A has one child
        // A1: B goes to 5, A to 6 and A1 to 7.
        const int at = this == tree_->Root() ? 0 : all.IndexOf(this) + 1;
        std::vector<TGtTreeItem*> order;
        for (int i = 0; i < Count(); ++i) Children(i)->PreOrder(order);
        for (size_t i = 0; i < order.size(); ++i) all.Put(at + static_cast<int>(i), order[i]);
        tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRepaintAll);
    });
}
