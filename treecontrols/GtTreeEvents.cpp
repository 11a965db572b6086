// The tree's events: each fired through a dispatcher of its own, which a
// class of the user's may take over, and the view's events fired again as
// the tree's.
#include "GtTree.h"

#include "FlagScope.h"
#include "GtTreeView.h"

// ---- The view's events

void TCustomGtTree::BindViewEvents()
{
    // The lambdas capture this, so the tree must stay alive for as long as the view can fire them.
    // Each one drops the view's sender, and the DoView method it calls names the tree as the
    // sender instead, so a user's handler never sees the inner view.
    TGtTreeView& v = *view_;
    v.OnClick = [this](TObject*) { DoViewClick(); };
    v.OnDblClick = [this](TObject*) { DoViewDblClick(); };
    v.OnEnter = [this](TObject*) { DoViewEnter(); };
    v.OnExit = [this](TObject*) { DoViewExit(); };
    // The key travels by reference through DoViewKeyDown to OnKeyDown, so a handler that changes
    // or clears it changes what the view goes on to process.
    v.OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { DoViewKeyDown(key, shift); };
    v.OnKeyUp = [this](TObject*, WORD& key, TShiftState shift) { DoViewKeyUp(key, shift); };
    v.OnKeyPress = [this](TObject*, char& key) { DoViewKeyPress(key); };
    v.OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        DoViewMouseDown(button, shift, x, y);
    };
    v.OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) { DoViewMouseMove(shift, x, y); };
    v.OnMouseUp = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        DoViewMouseUp(button, shift, x, y);
    };
}

// Maps an object to the one the tree's handlers should see. A TGtTreeDragObject is unwrapped to
// its Control, and the inner view is replaced by the tree itself. Anything else, null included, is
// passed through as it is.
TObject* TCustomGtTree::ForTree(TObject* object)
{
    if (auto* drag = dynamic_cast<TGtTreeDragObject*>(object)) object = drag->Control;
    return object == view_ ? this : object;
}

void TCustomGtTree::DoViewClick()
{
    if (OnClick) OnClick(this);
}

void TCustomGtTree::DoViewDblClick()
{
    if (OnDblClick) OnDblClick(this);
}

void TCustomGtTree::DoViewDragDrop(TObject* source, int x, int y)
{
    // The view reports points in its own client space, and adding its Left and Top moves them into
    // the tree's space. For example, with the view at Left 2 and Top 20, the point (10, 5) reaches
    // the handler as (12, 25).
    if (OnDragDrop) OnDragDrop(this, ForTree(source), x + view_->Left(), y + view_->Top());
}

void TCustomGtTree::DoViewDragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    // Accept is cleared first, so a drop is refused when no OnDragOver handler is set. A handler
    // starts from false and must set accept to true itself.
    accept = false;
    if (OnDragOver) OnDragOver(this, ForTree(source), x + view_->Left(), y + view_->Top(), state, accept);
}

void TCustomGtTree::DoViewEndDrag(TObject* target, int x, int y)
{
    // The target goes through ForTree as well, so a drag that ended on the tree's own view reports
    // the tree as its target.
    if (OnEndDrag) OnEndDrag(this, ForTree(target), x + view_->Left(), y + view_->Top());
}

void TCustomGtTree::DoViewEnter()
{
    if (OnEnter) OnEnter(this);
}

void TCustomGtTree::DoViewExit()
{
    if (OnExit) OnExit(this);
}

void TCustomGtTree::DoViewKeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TCustomGtTree::DoViewKeyPress(char& key)
{
    if (OnKeyPress) OnKeyPress(this, key);
}

void TCustomGtTree::DoViewKeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

// Mouse points are moved into the tree's space by the view's Left and Top, the same way as for the
// drag events.
void TCustomGtTree::DoViewMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown) OnMouseDown(this, button, shift, x + view_->Left(), y + view_->Top());
}

void TCustomGtTree::DoViewMouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove) OnMouseMove(this, shift, x + view_->Left(), y + view_->Top());
}

void TCustomGtTree::DoViewMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp) OnMouseUp(this, button, shift, x + view_->Left(), y + view_->Top());
}

// The OnStartDrag handler may supply its own drag object. If it leaves the pointer null, a
// TGtTreeDragObject for the tree is made, and ForTree later maps that object back to the tree.
void TCustomGtTree::DoViewStartDrag(TDragObject*& dragObject)
{
    if (OnStartDrag) OnStartDrag(this, dragObject);
    if (!dragObject) dragObject = new TGtTreeDragObject(this);
}

// ---- Items

void TCustomGtTree::DoItemFocused()
{
    // While the tree is being destroyed, no focus event is fired.
    if (!(ComponentState() & csDestroying) && OnItemFocused) OnItemFocused(this);
}

void TCustomGtTree::DoChanging(TGtTreeItem* item, bool& allowChange)
{
    // Without a handler the change is always allowed. With a handler, allowChange keeps the
    // caller's value unless the handler changes it. SetItemFocusedEx starts it at forced, so an
    // unforced focus change is refused unless the handler sets it to true.
    if (OnChanging)
        OnChanging(this, item, allowChange);
    else
        allowChange = true;
}

void TCustomGtTree::DoItemChange(TGtTreeItem* item, TItemChangeMode mode)
{
    if (OnItemChange) OnItemChange(this, item, mode);
}

void TCustomGtTree::DoItemExpanding(TGtTreeItem* item, bool& canProcess)
{
    // CanProcess keeps the caller's value when no handler is set. DoItemCollapsing below works the
    // same way.
    if (OnItemExpanding) OnItemExpanding(this, item, canProcess);
}

void TCustomGtTree::DoItemCollapsing(TGtTreeItem* item, bool& canProcess)
{
    if (OnItemCollapsing) OnItemCollapsing(this, item, canProcess);
}

void TCustomGtTree::DoItemExpand(TGtTreeItem* item)
{
    if (OnItemExpand) OnItemExpand(this, item);
}

void TCustomGtTree::DoItemCollapse(TGtTreeItem* item)
{
    if (OnItemCollapse) OnItemCollapse(this, item);
}

void TCustomGtTree::DoItemChecked(TGtTreeItem* item)
{
    if (OnItemChecked) OnItemChecked(this, item);
}

void TCustomGtTree::DoItemDelete(TGtTreeItem* item)
{
    // Not while the tree itself goes: the handler's owner may be gone.
    if (!(ComponentState() & csDestroying) && OnItemDeletion) OnItemDeletion(this, item);
}

void TCustomGtTree::DoCompareItems(TGtTreeItem* item1, TGtTreeItem* item2, int& res)
{
    // Res is left untouched without a handler. CompareItems starts it at 0, so without a handler
    // every pair of items compares as equal.
    if (OnCompareItems) OnCompareItems(this, item1, item2, res);
}

void TCustomGtTree::DoItemSelectedChange(TGtTreeItem* item)
{
    // The csDestroying guard works as it does in DoItemFocused: no selection events are fired
    // while the tree is going.
    if (!(ComponentState() & csDestroying) && OnItemSelectedChange) OnItemSelectedChange(this, item);
}

void TCustomGtTree::DoAfterSelectionChange()
{
    if (OnAfterSelectionChange) OnAfterSelectionChange(this);
}

void TCustomGtTree::DoSortBegin()
{
    if (OnSortBegin) OnSortBegin(this);
}

void TCustomGtTree::DoSortEnd()
{
    if (OnSortEnd) OnSortEnd(this);
}

void TCustomGtTree::DoItemSave(TGtTreeItem* item, TStream& stream)
{
    // The handler takes the stream before the item, the reverse of this method's own order.
    // DoItemLoad does the same.
    if (OnItemSave) OnItemSave(this, stream, item);
}

void TCustomGtTree::DoItemLoad(TGtTreeItem* item, TStream& stream)
{
    if (OnItemLoad) OnItemLoad(this, stream, item);
}

void TCustomGtTree::DoHotTrack(TGtTreeItem* oldItem, TGtTreeItem* newItem)
{
    if (OnHotTrack) OnHotTrack(this, oldItem, newItem);
}

void TCustomGtTree::DoScroll(TScrollBarKind kind, TGtScrollCode code)
{
    if (OnScroll) OnScroll(this, kind, code);
}

void TCustomGtTree::DoShowHint(TGtTreeItem* item, std::string& text, THintWindow* hintWindow, POINT mousePos,
                               bool& doShowHint)
{
    // The text and doShowHint are passed by reference. ShowLineHint passes its own text and its
    // own show flag here, so the handler can reword the hint or cancel it.
    if (OnShowLineHint) OnShowLineHint(this, item, text, hintWindow, mousePos, doShowHint);
}

// ---- Painting

int TCustomGtTree::DoGetPicture(TGtTreeItem* item)
{
    // The picture starts as the item's own ImageIndex, and the handler may replace it through the
    // reference. The value returned is whatever the index holds after the handler has run.
    int index = item->ImageIndex();
    if (OnItemPicDraw) OnItemPicDraw(this, item, index);
    return index;
}

int TCustomGtTree::DoGetPicture2(TGtTreeItem* item)
{
    int index = item->ImageIndex2();
    if (OnItemPicDraw2) OnItemPicDraw2(this, item, index);
    return index;
}

void TCustomGtTree::DoItemPreDraw(TGtTreeItem* item)
{
    if (OnItemPreDraw) OnItemPreDraw(this, item);
}

void TCustomGtTree::DoItemDraw(TGtTreeItem* item, TCanvas& surface, TRect r, int sectionIndex)
{
    if (OnItemDraw) OnItemDraw(this, item, surface, r, sectionIndex);
}

void TCustomGtTree::DoAfterItemDraw(TCanvas& canvas, TGtTreeItem* item, TRect itemRect, bool& drawFocusRect)
{
    if (OnItemPostDraw) OnItemPostDraw(this, canvas, item, itemRect, drawFocusRect);
}

void TCustomGtTree::DoMeasureItemPart(TGtTreeItem* item, int sectionIndex, SIZE& size)
{
    if (OnMeasureItemPart) OnMeasureItemPart(this, item, sectionIndex, size);
}

// ---- In-place editing

void TCustomGtTree::DoTryEdit(TGtTreeItem* item, TGtHeaderSection* section, TFieldTypes& cellType, bool& canEdit)
{
    // The csDestroying guard means no edit is offered while the tree is being destroyed, and
    // canEdit then keeps the caller's value.
    if (!(ComponentState() & csDestroying) && OnTryEdit) OnTryEdit(this, item, section, cellType, canEdit);
}

void TCustomGtTree::DoEditRequest(TGtTreeItem* item, TGtHeaderSection* section)
{
    if (OnEditRequest) OnEditRequest(this, item, section);
}

void TCustomGtTree::DoTuneUpInplaceEdit(TGtTreeItem* item, int sectionIndex, TCustomEdit* editor)
{
    if (OnTuneUpInplaceEdit) OnTuneUpInplaceEdit(this, item, sectionIndex, editor);
}

void TCustomGtTree::DoComboEditShow(TGtTreeItem* item, TGtHeaderSection* section, TComboBox* combobox)
{
    if (OnComboEditShow) OnComboEditShow(this, item, section, combobox);
}

void TCustomGtTree::DoValidate(TGtTreeItem* item, TGtHeaderSection* section, std::string& text, bool& accept)
{
    // Items deleted meanwhile do not end the edit being validated.
    const TFlagScope validating(inValidation_);
    // The handler may rewrite the text and set accept, and both go back to the caller through
    // their references.
    if (OnValidateInplaceEdit) OnValidateInplaceEdit(this, item, section, text, accept);
}

void TCustomGtTree::DoValidateCombo(TGtTreeItem* item, TGtHeaderSection* section, TComboBox* combo, bool& accept)
{
    // The same validation scope as in DoValidate is held here, for the combo's validation.
    const TFlagScope validating(inValidation_);
    if (OnValidateCombo) OnValidateCombo(this, item, section, combo, accept);
}

// ---- The header

void TCustomGtTree::DoColumnClick(int sectionIndex)
{
    // HeaderSectionClick calls this after any sorting it does, with the section's number.
    if (OnHeaderColumnClick) OnHeaderColumnClick(this, sectionIndex);
}

void TCustomGtTree::DoColumnResize(int sectionIndex)
{
    if (OnHeaderColumnResize) OnHeaderColumnResize(this, sectionIndex);
}

void TCustomGtTree::DoColumnMove(TGtHeaderSection* section, int oldPos, int newPos)
{
    if (OnHeaderColumnMove) OnHeaderColumnMove(this, section, oldPos, newPos);
}

void TCustomGtTree::DoHeaderDraw(TGtHeaderSection* section, TRect r, bool pressed)
{
    // Unlike the other events, this one names header_ as the sender rather than the tree.
    if (OnHeaderColumnDraw) OnHeaderColumnDraw(header_, section, r, pressed);
}

void TCustomGtTree::DoMeasureSection(TGtHeaderSection* section, int& size)
{
    // Size is passed by reference, so the handler may override the measured width of the section.
    if (OnHeaderSectionMeasure) OnHeaderSectionMeasure(this, section, size);
}

void TCustomGtTree::DoHeaderLookup(TGtHeaderSection* section, std::string& text)
{
    if (OnHeaderLookup) OnHeaderLookup(this, section, text);
}

void TCustomGtTree::DoHeaderLookupDone(TGtHeaderSection* section, const std::string& text, bool accepted)
{
    if (OnHeaderLookupDone) OnHeaderLookupDone(this, section, text, accepted);
}

void TCustomGtTree::DoHeaderSectionExpand(TGtHeaderSection* section)
{
    if (OnHeaderSectionExpand) OnHeaderSectionExpand(this, section);
}

void TCustomGtTree::DoHeaderSectionCollapse(TGtHeaderSection* section)
{
    if (OnHeaderSectionCollapse) OnHeaderSectionCollapse(this, section);
}
