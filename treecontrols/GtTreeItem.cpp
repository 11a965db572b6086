#include "GtTreeItem.h"

#include "DateTimes.h"
#include "FlagScope.h"
#include "GtStrUtils.h"
#include "GtTools.h"
#include "GtTree.h"
#include "GtTreeView.h"
#include "Streams.h"
#include "SysUtils.h"

#include <algorithm>
#include <cmath>

// ---- Cell styles

TGtCellStyle::~TGtCellStyle() = default;

void TGtCellStyle::Assign(const TGtCellStyle* source)
{
    if (!source) return;
    const int32_t user = Data.UserValue;
    Data = source->Data;
    Data.UserValue = user;
    TransparentBackground = source->TransparentBackground;
    Picture = source->Picture;
    CellType = source->CellType;
}

void TGtCellStyle::ApplyFont(TFont& font) const
{
    // No font is drawn larger; a stream may say anything.
    constexpr int LargestSize = 1000;
    if (!Data.FontName.empty()) font.SetName(Data.FontName);
    if (Data.FontSize) font.SetSize(std::clamp(Data.FontSize, -LargestSize, LargestSize));
    font.SetStyle(Data.FontStyles);
}

void TGtCellStyle::PaintControl(HDC dc, const TRect& cell) const
{
    if (!control_ || !control_->HandleAllocated()) return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    OffsetViewportOrgEx(dc, cell.left, cell.top, nullptr);
    SendMessageA(control_->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc),
                 PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    RestoreDC(dc, saved);
}

unsigned TGtCellStyle::DrawFlags() const
{
    return static_cast<unsigned>(Data.TextFlags) & ~static_cast<unsigned>(DT_CALCRECT | DT_MODIFYSTRING);
}

void TGtCellStyle::Update()
{
    if (owner_) owner_->RedrawItem();
}

void TGtCellStyle::SetControl(TWinControl* control)
{
    control_.reset(control);
    Update();
}

// ---- Watching an item through a handler

TGtItemWatch::TGtItemWatch(TCustomGtTree& tree, TGtTreeItem* item, TOnDeletion onDeletion)
    : tree_(tree), item_(item), onDeletion_(onDeletion), outer_(tree.watches_)
{
    tree.watches_ = this;
}

TGtItemWatch::~TGtItemWatch()
{
    // Watches stand on the stack: the innermost goes first.
    tree_.watches_ = outer_;
}

// ---- The item

TGtTreeItem::TGtTreeItem(TCustomGtTree* tree)
    : tree_(tree)
{
    mainStyle_.Data.OwnFontAndColors = true;
    columnText_.OnChange = [this](TObject*) {
        if (!parent_) return;
        const TGtHeaderSections& sections = *tree_->HeaderSections();
        if (tree_->SortsOnAdd() && tree_->SortSection >= -1 && tree_->SortSection < sections.Count())
            ResortParent(true);
        if (tree_->ShowColumns() && !tree_->IsUpdating()) tree_->Remeasure();
        UpdateItem();
    };
}

TGtTreeItem::~TGtTreeItem()
{
    if (Selected() && tree_->selection_) tree_->selection_->Remove(this);
    // Whatever is left below goes with the item, unannounced.
    if (children_)
        for (int i = 0; i < children_->Count(); ++i) delete children_->At(i);
}

TGtTreeItem* TGtTreeItem::Parent() const
{
    // Only the root has no parent of its own.
    return parent_ && parent_->parent_ ? parent_ : nullptr;
}

TGtItemList& TGtTreeItem::Kids()
{
    if (!children_) children_ = std::make_unique<TGtItemList>();
    return *children_;
}

TGtTreeItem* TGtTreeItem::Children(int index) const
{
    if (!children_ || index < 0 || index >= children_->Count()) return nullptr;
    return children_->At(index);
}

int TGtTreeItem::Index() const
{
    return parent_ ? index_ - parent_->childBase_ : -1;
}

TGtTreeItem* TGtTreeItem::GetNextSibling() const
{
    return parent_ ? parent_->Children(Index() + 1) : nullptr;
}

TGtTreeItem* TGtTreeItem::GetPrevSibling() const
{
    const int index = Index();
    return parent_ && index > 0 ? parent_->Children(index - 1) : nullptr;
}

TGtTreeItem* TGtTreeItem::GetNext() const
{
    if (Count() > 0) return GetFirstChild();
    for (const TGtTreeItem* item = this; item && item->parent_; item = item->parent_)
        if (TGtTreeItem* next = item->GetNextSibling()) return next;
    return nullptr;
}

TGtTreeItem* TGtTreeItem::GetPrev() const
{
    if (TGtTreeItem* previous = GetPrevSibling()) return previous->GetLastSubItem();
    return Parent();
}

TGtTreeItem* TGtTreeItem::GetLastSubItem() const
{
    const TGtTreeItem* item = this;
    while (item->Count() > 0) item = item->GetLastChild();
    return const_cast<TGtTreeItem*>(item);
}

TGtTreeItem* TGtTreeItem::TopItem() const
{
    const TGtTreeItem* item = this;
    while (item->Parent()) item = item->Parent();
    return const_cast<TGtTreeItem*>(item);
}

int TGtTreeItem::Level() const
{
    int level = 0;
    for (const TGtTreeItem* item = Parent(); item; item = item->Parent()) ++level;
    return level;
}

int TGtTreeItem::AbsoluteIndex() const
{
    return tree_->Items()->GetAbsIndex(this);
}

int TGtTreeItem::VisibleIndex() const
{
    return tree_->Items()->GetVisIndex(this);
}

bool TGtTreeItem::IsUnder(const TGtTreeItem* item) const
{
    if (!item) return false;
    for (const TGtTreeItem* at = this; at; at = at->parent_)
        if (at == item) return true;
    return false;
}

bool TGtTreeItem::HasVisibleChildren() const
{
    if (!tree_->FilteredVisibility()) return Count() > 0;
    for (int i = 0; i < Count(); ++i)
        if (!Children(i)->hidden_) return true;
    return false;
}

int TGtTreeItem::SubtreeSize() const
{
    int size = 1;
    for (int i = 0; i < Count(); ++i) size += Children(i)->SubtreeSize();
    return size;
}

void TGtTreeItem::PreOrder(std::vector<TGtTreeItem*>& out)
{
    out.push_back(this);
    for (int i = 0; i < Count(); ++i) Children(i)->PreOrder(out);
}

void TGtTreeItem::LinkChild(TGtTreeItem* child, int index)
{
    TGtFlatList& all = tree_->allItems_;
    int at = 0;
    if (Count() == 0)
        at = parent_ ? all.IndexOf(this) + 1 : 0;
    else if (index >= Count())
        at = all.IndexOf(GetLastSubItem()) + 1;
    else
        at = all.IndexOf(Children(index));
    if (child->Count() == 0) {
        all.Insert(at, child);
    } else {
        std::vector<TGtTreeItem*> block;
        child->PreOrder(block);
        all.InsertBlock(at, block);
    }
    const int place = std::min(index, Count());
    Kids().Insert(place, child);
    ChildInserted(place);
    child->parent_ = this;
    child->owner_ = owner_;
}

void TGtTreeItem::Unlink()
{
    TGtFlatList& all = tree_->allItems_;
    const int at = all.IndexOf(this);
    if (at >= 0) all.DeleteRange(at, Count() > 0 ? all.IndexOf(GetLastSubItem()) : at);
    if (parent_) {
        const int place = Index();
        parent_->children_->Delete(place);
        if (parent_->children_->Count() == 0) {
            parent_->children_.reset();
            parent_->childBase_ = 0;
        } else {
            parent_->ChildRemoved(place);
        }
    }
    parent_ = nullptr;
    index_ = -1;
}

void TGtTreeItem::Renumber()
{
    for (int i = 0; i < Count(); ++i) Children(i)->index_ = childBase_ + i;
}

void TGtTreeItem::ChildInserted(int place)
{
    // The children in front move one place back from a base one lower;
    // or those behind one place on.
    if (place < Count() / 2) {
        --childBase_;
        for (int i = 0; i < place; ++i) --Children(i)->index_;
    } else {
        for (int i = place + 1; i < Count(); ++i) ++Children(i)->index_;
    }
    Children(place)->index_ = childBase_ + place;
}

void TGtTreeItem::ChildRemoved(int place)
{
    // The children in front keep their places from a base one higher; or
    // those behind move one place up.
    if (place < Count() / 2) {
        ++childBase_;
        for (int i = 0; i < place; ++i) ++Children(i)->index_;
    } else {
        for (int i = place; i < Count(); ++i) --Children(i)->index_;
    }
}

void TGtTreeItem::Delete()
{
    tree_->Items()->Delete(this);
}

void TGtTreeItem::DeleteChild(TGtTreeItem* child)
{
    // The handlers told of a child's going may ask for it again: it goes
    // once. They may ask for an item above it too, which waits until the
    // child is gone, and a handler of a walk that holds deletions (a sort,
    // a stream, a paint or a measure) waits for its end.
    if (!child || child->parent_ != this || child->leaving_) return;
    TCustomGtTree& tree = *tree_;
    if (tree.holdingDeletions_ || (tree.deleting_ && !leaving_ && child->HoldsLeaving())) {
        tree.waiting_.push_back(child);
        return;
    }
    const TGtUpdateScope update(tree);
    // An open edit ends first, while the tree is whole: its validation may
    // delete the child itself.
    {
        const TGtItemWatch watch(tree, child);
        tree.EndEditForDeletion(child);
        if (!watch.Item()) return;
    }
    // The item the focus goes to: it moves there once the child is gone,
    // and the handlers told of that may delete the heir, this item too.
    TGtItemWatch heir(tree, nullptr);
    {
        const TFlagScope deleting(tree.deleting_);
        const TFlagScope leaving(child->leaving_);
        child->Clear();
        if (child->hidden_) --tree.hiddenCount_;
        tree.ItemLeaving(child, heir);
        tree.DoItemDelete(child);
        tree.ItemLeft(child);
    }
    child->Unlink();
    delete child;
    tree.Mark(TCustomGtTree::wRefill | TCustomGtTree::wRepaintRows);
    tree.FocusHeir(heir.Item());
    tree.DeleteWaiting();
}

void TGtTreeItem::Clear()
{
    if (Count() == 0) return;
    TCustomGtTree& tree = *tree_;
    const TGtUpdateScope update(tree);
    // The focus handed on from a child deleted may reach this item, and its
    // handler delete it. A child that waits to go keeps its place, and the
    // walk goes on before it.
    const TGtItemWatch self(tree, this);
    for (int i = Count() - 1; i >= 0; i = std::min(i, Count()) - 1) {
        DeleteChild(Children(i));
        if (!self.Item()) return;
    }
}

bool TGtTreeItem::HoldsLeaving() const
{
    for (int i = 0; i < Count(); ++i)
        if (Children(i)->leaving_ || Children(i)->HoldsLeaving()) return true;
    return false;
}

TGtTreeItem* TGtTreeItem::OutermostLeaving() const
{
    const TGtTreeItem* outermost = nullptr;
    for (const TGtTreeItem* item = this; item; item = item->parent_)
        if (item->leaving_) outermost = item;
    return const_cast<TGtTreeItem*>(outermost);
}

void TGtTreeItem::EachChild(const std::function<void(TGtTreeItem*)>& act)
{
    // A handler may delete this item too: the walk ends with it.
    const TGtItemWatch self(*tree_, this);
    for (int i = 0; self.Item() && i < Count();) {
        TGtTreeItem* child = Children(i);
        const TGtItemWatch watch(*tree_, child);
        act(child);
        // A child deleted leaves its place to the next one.
        if (watch.Item()) ++i;
    }
}

void TGtTreeItem::MoveTo(TGtTreeItem* newParent)
{
    TGtTreeItem* parent = newParent ? newParent : tree_->Root();
    MoveToIns(newParent, parent == parent_ ? parent->Count() - 1 : parent->Count());
}

void TGtTreeItem::MoveToIns(TGtTreeItem* newParent, int index)
{
    TGtTreeItem* parent = newParent ? newParent : tree_->Root();
    if (parent == this) return;
    if (parent->IsUnder(this)) throw EGtTreeError("Can't move Item to one of its subitems.");
    const TGtUpdateScope update(*tree_);
    Unlink();
    // The index counts among the children left once the item has gone.
    parent->LinkChild(this, std::clamp(index, 0, parent->Count()));
    ResortParent(false);
    tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount | TCustomGtTree::wRepaintAll);
}

void TGtTreeItem::MoveToItem(TGtTreeItem* item, int mode)
{
    if (!item) {
        if (mode == 0) throw EGtTreeError("GtTree item not specified");
        MoveToIns(nullptr, mode == 2 ? tree_->Root()->Count() : 0);
        return;
    }
    TGtTreeItem* parent = item->Parent();
    switch (mode) {
    case 0:
        MoveToIns(parent, item->parent_->Count());
        break;
    case 1:
        MoveToIns(parent, 0);
        break;
    case 2:
        MoveToIns(item, item->Count());
        break;
    case 3:
        MoveToIns(item, 0);
        break;
    default: {
        // Before the item: its index once this one has left its place.
        int index = item->Index();
        if (parent_ == item->parent_ && Index() < index) --index;
        MoveToIns(parent, index);
        break;
    }
    }
}

// ---- Expansion

void TGtTreeItem::Expand(bool recursive)
{
    TCustomGtTree& tree = *tree_;
    const bool root = this == tree.Root();
    // The handlers told of the opening may delete this item: the opening
    // ends there.
    const TGtItemWatch self(tree, this);
    bool can = true;
    if (!root) tree.DoItemExpanding(this, can);
    if (!can || !self.Item()) return;
    const TGtUpdateScope update(tree);
    state_ |= kGtStateExpanded;
    if (!root) tree.DoItemExpand(this);
    if (recursive && self.Item()) EachChild([](TGtTreeItem* child) { child->Expand(true); });
    if (!self.Item()) return;
    if (!tree.ShowColumns() && FullyExpanded()) tree.Remeasure();
    tree.Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount | TCustomGtTree::wRepaintRows);
}

void TGtTreeItem::Collapse(bool recursive)
{
    TCustomGtTree& tree = *tree_;
    const bool root = this == tree.Root();
    // The handlers told of the closing, or of the focus coming here, may
    // delete this item: the closing ends there.
    const TGtItemWatch self(tree, this);
    bool can = true;
    if (!root) tree.DoItemCollapsing(this, can);
    if (!can || !self.Item()) return;
    const TGtUpdateScope update(tree);
    state_ &= ~kGtStateExpanded;
    TGtTreeItem* focused = tree.ItemFocused();
    if (focused && focused != this && focused->IsUnder(this) && tree.MoveFocusOnCollapse()) {
        const bool deselect = tree.SelectedCount() == 1;
        const TGtItemWatch was(tree, focused);
        tree.SetItemFocused(this);
        if (deselect && was.Item()) was.Item()->SetSelected(false);
    }
    if (self.Item() && !root) tree.DoItemCollapse(this);
    if (recursive && self.Item()) EachChild([](TGtTreeItem* child) { child->Collapse(true); });
    if (tree.DeselectChildrenOnCollapse && self.Item()) {
        const int first = AbsoluteIndex() + 1;
        tree.TellRun(first, first + SubtreeSize() - 2, false, [](TGtTreeItem* item) { item->SetSelected(false); });
    }
    if (!self.Item()) return;
    tree.Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount | TCustomGtTree::wRepaintAll);
}

void TGtTreeItem::SetExpanded(bool value)
{
    if (value == Expanded()) return;
    if (value)
        Expand(false);
    else
        Collapse(false);
}

bool TGtTreeItem::FullyExpanded() const
{
    for (const TGtTreeItem* item = Parent(); item; item = item->Parent())
        if (!item->Expanded()) return false;
    return true;
}

void TGtTreeItem::SetFullyExpanded(bool value)
{
    if (!value) return;
    // A handler told of an ancestor's opening may delete it, and this item
    // with it.
    const TGtItemWatch self(*tree_, this);
    for (TGtTreeItem* item = Parent(); item; item = item->Parent()) {
        if (!item->Expanded()) item->Expand(false);
        if (!self.Item()) return;
    }
}

bool TGtTreeItem::FullyVisible() const
{
    for (const TGtTreeItem* item = this; item; item = item->Parent())
        if (item->hidden_) return false;
    return true;
}

void TGtTreeItem::SetFullyVisible(bool value)
{
    if (!value) return;
    if (TGtTreeItem* parent = Parent()) parent->SetFullyVisible(true);
    SetHidden(false);
}

void TGtTreeItem::SetHidden(bool value)
{
    if (value == hidden_) return;
    const TGtUpdateScope update(*tree_);
    hidden_ = value;
    tree_->hiddenCount_ += value ? 1 : -1;
    if (tree_->FilteredVisibility())
        tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount | TCustomGtTree::wRepaintAll);
    if (tree_->ShowColumns()) tree_->Remeasure();
}

int TGtTreeItem::ExpandedHeight() const
{
    if (!Expanded()) return 0;
    int height = 0;
    for (int i = 0; i < Count(); ++i) {
        const TGtTreeItem* child = Children(i);
        if (child->hidden_) continue;
        height += tree_->LineHeight() + child->ExpandedHeight();
    }
    return height;
}

// ---- Properties

void TGtTreeItem::UpdateItem()
{
    if (!tree_->FilteredVisibility() || !hidden_) RedrawItem();
    if (tree_->IsUpdating())
        tree_->Mark(0);
    else if (tree_->View()->HandleAllocated())
        tree_->View()->Update();
}

void TGtTreeItem::RedrawItem()
{
    tree_->View()->RepaintRow(this);
}

void TGtTreeItem::RedrawItemPart(int left, int right)
{
    tree_->View()->RepaintRowSpan(this, left - tree_->LeftPosition(), right - tree_->LeftPosition());
}

void TGtTreeItem::ResortParent(bool anySection)
{
    if (!parent_ || !tree_->SortsOnAdd() || tree_->sortSuppression_ > 0) return;
    if (!anySection && tree_->SortSection != tree_->MainTreeColumn() && tree_->SortSection != -1) return;
    if (tree_->IsUpdating()) {
        tree_->sortPending_ = true;
        return;
    }
    tree_->DoSortBegin();
    parent_->Sort(false);
    tree_->DoSortEnd();
}

void TGtTreeItem::SetText(const std::string& text)
{
    if (text == text_) return;
    text_ = text;
    if (!tree_->ShowColumns() && FullyExpanded()) tree_->Remeasure();
    ResortParent(false);
    if (tree_->ShowColumns() && !tree_->IsUpdating()) tree_->Remeasure();
    UpdateItem();
    // Told last: the handler may delete the item.
    tree_->DoItemChange(this, icmText);
}

void TGtTreeItem::SetStateBit(uint16_t bit, bool value)
{
    const uint16_t old = state_;
    state_ = value ? state_ | bit : state_ & ~bit;
    if ((bit == kGtStateBold || bit == kGtStateItalic) && !tree_->ShowColumns() && FullyExpanded())
        tree_->Remeasure();
    if (state_ == old) return;
    UpdateItem();
    // Told last: the handler may delete the item.
    tree_->DoItemChange(this, icmState);
}

void TGtTreeItem::SetFocused(bool value)
{
    if (value)
        tree_->SetItemFocused(this);
    else if (tree_->ItemFocused() == this)
        tree_->SetItemFocused(nullptr);
}

void TGtTreeItem::SetSelected(bool value)
{
    // The selection would keep an item on its way out, freed once it goes.
    if (value && OutermostLeaving()) return;
    if (!tree_->MultiSelect() || value == Selected()) {
        UpdateItem();
        return;
    }
    if (value)
        state_ |= kGtStateSelected;
    else
        state_ &= ~kGtStateSelected;
    // The tree updates the item before the change is told.
    tree_->ItemSelectedChanged(this, value);
}

void TGtTreeItem::SetRowBkColor(TColor value)
{
    if (value == rowBkColor_) return;
    rowBkColor_ = value;
    if (!parentColors_ && useBkColor_) RedrawItem();
}

void TGtTreeItem::SetImage(int which, int value)
{
    if (images_[which] == value) return;
    images_[which] = value;
    // An empty place is kept for the image anyway.
    const bool kept = which < 2 ? tree_->ShowEmptyImages() : tree_->ShowEmptyImages2();
    if (tree_->ShowImages() && tree_->ShowColumns() && !kept) tree_->Remeasure();
    UpdateItem();
}

void TGtTreeItem::SetForceButtons(bool value)
{
    if (value == forceButtons_) return;
    forceButtons_ = value;
    if (tree_->ShowButtons() && tree_->ShowColumns()) tree_->Remeasure();
    UpdateItem();
}

void TGtTreeItem::SetSuppressButtons(bool value)
{
    if (value == suppressButtons_) return;
    suppressButtons_ = value;
    if (tree_->ShowButtons() && tree_->ShowColumns()) tree_->Remeasure();
    UpdateItem();
}

void TGtTreeItem::SetSuppressLines(bool value)
{
    if (value == suppressLines_) return;
    suppressLines_ = value;
    if (!tree_->ShowLines()) return;
    // The lines of the rows around it change too.
    tree_->MarkNow(TCustomGtTree::wRepaintRows);
    if (tree_->ShowColumns()) tree_->Remeasure();
    RedrawItem();
}

void TGtTreeItem::RepaintCheckBox()
{
    if (showCheckBox_ && tree_->ShowCheckboxes()) RedrawItem();
    if (tree_->IsUpdating())
        tree_->Mark(0);
    else if (tree_->View()->HandleAllocated())
        tree_->View()->Update();
}

void TGtTreeItem::SetCheckBoxState(TCheckBoxState value)
{
    if (value == checkBoxState_) return;
    checkBoxState_ = value;
    RepaintCheckBox();
}

void TGtTreeItem::SetChecked(bool value)
{
    if (value == Checked()) return;
    SetCheckBoxState(value ? cbChecked : cbUnchecked);
    if (value && checkBoxType_ == ectRadioButton && parent_) {
        for (int i = 0; i < parent_->Count(); ++i) {
            TGtTreeItem* sibling = parent_->Children(i);
            if (sibling != this && sibling->checkBoxType_ == ectRadioButton) sibling->SetChecked(false);
        }
    }
}

void TGtTreeItem::SetShowCheckBox(bool value)
{
    if (value == showCheckBox_) return;
    showCheckBox_ = value;
    if (tree_->ShowCheckboxes()) {
        if (tree_->ShowColumns()) tree_->Remeasure();
        UpdateItem();
    }
}

void TGtTreeItem::SetCheckBoxType(TGtCheckBoxType value)
{
    if (value == checkBoxType_) return;
    checkBoxType_ = value;
    RepaintCheckBox();
}

void TGtTreeItem::SetCheckBoxEnabled(bool value)
{
    if (value == checkBoxEnabled_) return;
    checkBoxEnabled_ = value;
    RepaintCheckBox();
}

// ---- Styles

void TGtTreeItem::SetUseStyles(bool value)
{
    if (value == useStyles_) return;
    useStyles_ = value;
    if (!value) styles_.clear();
    UpdateItem();
}

TGtCellStyle* TGtTreeItem::AddStyle()
{
    // The tree's font at first, and then whatever the main style holds.
    auto style = std::make_unique<TGtCellStyle>(this);
    style->Data.OwnFontAndColors = true;
    const TFont& font = *tree_->Font();
    style->Data.FontSize = font.GetSize();
    style->Data.FontStyles = static_cast<uint8_t>(font.GetStyle());
    style->Data.FontName = font.GetName();
    style->Assign(&mainStyle_);
    styles_.push_back(std::move(style));
    return styles_.back().get();
}

void TGtTreeItem::RemoveStyle(TGtCellStyle* style)
{
    std::erase_if(styles_, [style](const std::unique_ptr<TGtCellStyle>& s) { return s.get() == style; });
}

TGtCellStyle* TGtTreeItem::Styles(int index) const
{
    return index >= 0 && index < StylesCount() ? styles_[static_cast<size_t>(index)].get() : nullptr;
}

// ---- Copying

void TGtTreeItem::Assign(const TPersistent* source)
{
    auto* from = dynamic_cast<const TGtTreeItem*>(source);
    if (!from) {
        TPersistent::Assign(source);
        return;
    }
    if (from == this) return;
    if (IsUnder(from) || from->IsUnder(this)) {
        // Copying would change the subtree being copied, or free it: a copy
        // of the source, made apart, is what is taken.
        TGtTree apart(nullptr);
        apart.Root()->Assign(from);
        Assign(apart.Root());
        return;
    }
    const TGtUpdateScope update(*tree_);
    text_ = from->text_;
    columnText_.Assign(&from->columnText_);
    ListReference = from->ListReference;
    color_ = from->color_;
    bkColor_ = from->bkColor_;
    rowBkColor_ = from->rowBkColor_;
    state_ = (state_ & (kGtStateFocused | kGtStateSelected)) |
             (from->state_ & ~(kGtStateFocused | kGtStateSelected));
    parentStyle_ = from->parentStyle_;
    parentColors_ = from->parentColors_;
    std::copy(std::begin(from->images_), std::end(from->images_), images_);
    checkBoxEnabled_ = from->checkBoxEnabled_;
    checkBoxState_ = from->checkBoxState_;
    showCheckBox_ = from->showCheckBox_;
    checkBoxType_ = from->checkBoxType_;
    enabled_ = from->enabled_;
    if (hidden_ != from->hidden_) SetHidden(from->hidden_);
    forceButtons_ = from->forceButtons_;
    useStyles_ = from->useStyles_;
    DataObject = from->DataObject;
    useBkColor_ = from->useBkColor_;
    DataInterface = from->DataInterface;
    Data = from->Data;
    mainStyle_.Assign(&from->mainStyle_);
    styles_.clear();
    for (const auto& style : from->styles_) AddStyle()->Assign(style.get());
    // The handlers told of the children's going may delete this item, or
    // the source, whose children then are no more to copy.
    const TGtItemWatch self(*tree_, this);
    const TGtItemWatch original(*from->tree_, const_cast<TGtTreeItem*>(from));
    Clear();
    if (!self.Item()) return;
    for (int i = 0; original.Item() && i < from->Count(); ++i)
        owner_->AppendItem(this)->Assign(from->Children(i));
    tree_->Remeasure();
    tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRecount | TCustomGtTree::wRepaintAll);
}
