/*
 * Runs a tree control built from a row view, two owned scroll bars and a header, all kept in step
 * through an update bracket. Property setters open a TGtUpdateScope and mark work flags. The
 * outermost EndUpdate then calls ProcessUpdate, which recounts the visible items, refills the
 * view's rows, sizes the columns, updates the bars and invalidates, in that order. The bars scroll
 * the view, and BarFollows sets a bar to the view's place without scrolling the view again. Items
 * on their way out call ItemLeaving, which hands selection, anchor, focus and item watches to
 * items that stay; HoldingDeletions lets a walk over the items postpone deletions until it ends.
 */
#include "GtTree.h"

#include "FlagScope.h"
#include "DragDrop.h"
#include "Forms.h"
#include "GtTools.h"
#include "GtTreeView.h"
#include "Streams.h"

#include <algorithm>

TCustomGtTree::TCustomGtTree(TComponent* owner) : TCustomControl(owner), delayTimer_(nullptr)
{
    SetControlStyle(csOpaque | csCaptureMouse | csClickEvents | csDoubleClicks | csReplicatable |
                    csDisplayDragImage | csReflector);
    // Several items can be selected until MultiSelect is turned off.
    selection_ = std::make_unique<TGtItemList>();
    items_.reset(CreateItems());
    SetBounds(Left(), Top(), 200, 100);
    view_ = CreateView();
    view_->SetParent(this);
    BindViewEvents();

    horzBar_ = new TGtScrollBar(this);
    horzStyles_ = std::make_unique<TGtScrollBarStyles>(horzBar_);
    vertBar_ = new TGtScrollBar(this);
    vertStyles_ = std::make_unique<TGtScrollBarStyles>(vertBar_);
    vertBar_->SetKind(sbVertical);
    vertBar_->ShowTrackHint = true;
    for (TGtScrollBar* bar : {horzBar_, vertBar_}) {
        bar->SetParent(this);
        bar->SetTabStop(false);
        bar->SetCtl3D(false);
        bar->NoScrollMessages = true;
        bar->SetVisible(false);
        // Pressing a bar hands focus to the view, so the view, not the bar, holds it.
        bar->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
            if (!view_->Focused() && view_->CanFocus()) view_->SetFocus();
        };
    }
    // The bars' thickness comes from the system's thumb metrics.
    horzBar_->SetHeight(GetSystemMetrics(SM_CYVTHUMB));
    vertBar_->SetWidth(GetSystemMetrics(SM_CXHTHUMB));
    // A bar that only follows the view tells of it and asks nothing back:
    // a range that lags behind the rows would clamp the position it was
    // given and ask for that position again and again.
    horzBar_->OnScroll = [this](TObject*, TGtScrollCode code, int& position, bool& doChange) {
        doChange = false;
        // barsFollowing_ is set only while BarFollows moves a bar to the view's place. In that
        // case only DoScroll runs, and the view is not scrolled a second time.
        if (barsFollowing_)
            DoScroll(sbHorizontal, code);
        else
            view_->HorzScroll(code, position);
    };
    vertBar_->OnScroll = [this](TObject*, TGtScrollCode code, int& position, bool& doChange) {
        doChange = false;
        if (barsFollowing_)
            DoScroll(sbVertical, code);
        else
            view_->VertScroll(code, position);
    };
    horzBar_->OnDrawPart = [this](TObject*, TCanvas& canvas, TRect r, TGtScrollBarPart part, bool enabled,
                                  bool focused, bool pressed, bool& defaultDraw) {
        // Drawing is passed to the tree's own handler, with the tree as sender.
        if (OnHorzScrollDrawPart) OnHorzScrollDrawPart(this, canvas, r, part, enabled, focused, pressed, defaultDraw);
    };
    vertBar_->OnDrawPart = [this](TObject*, TCanvas& canvas, TRect r, TGtScrollBarPart part, bool enabled,
                                  bool focused, bool pressed, bool& defaultDraw) {
        if (OnVertScrollDrawPart) OnVertScrollDrawPart(this, canvas, r, part, enabled, focused, pressed, defaultDraw);
    };
    horzBar_->OnScrollHintNeeded = [this](TObject*, int trackPosition, std::string& hint) {
        if (OnHorzScrollHintNeeded) OnHorzScrollHintNeeded(this, trackPosition, hint);
    };
    vertBar_->OnScrollHintNeeded = [this](TObject*, int trackPosition, std::string& hint) {
        if (OnVertScrollHintNeeded) OnVertScrollHintNeeded(this, trackPosition, hint);
        // When the handler leaves the hint empty and a sort section is set (-1 means none), the
        // hint becomes that column's text for the visible item at the track position.
        if (!hint.empty() || SortSection == -1) return;
        if (const TGtTreeItem* item = items_->GetVisItem(trackPosition)) hint = item->CellText(SortSection);
    };
    horzStyles_->OnChange = vertStyles_->OnChange = [this](TObject*) {
        // Style changes are ignored while a layout runs or the component loads; at other times the
        // pieces are laid out again and the bars updated.
        if (inLayout_ || (ComponentState() & csLoading)) return;
        LayoutPieces();
        UpdateScrollBars();
    };

    header_ = CreateHeader();
    header_->SetTabStop(false);
    header_->SetTracking(false);
    header_->SetParent(this);
    header_->SetAlign(alNone);
    header_->SetVisible(false);
    header_->AllowDrag = false;
    BindHeaderEvents();

    const HINSTANCE module = GetModuleHandleA(nullptr);
    // The plus and minus glyphs come from the program module's resources.
    plusBmp_.LoadFromResourceName(module, "PlusBmp");
    minusBmp_.LoadFromResourceName(module, "MinusBmp");
    delayTimer_.SetEnabled(false);
    // The timer starts disabled; ItemLeaving and the destructor stop it when changedItem_ goes.
    delayTimer_.SetOnTimer([this](TObject*) { DelayTick(); });
    imageLink_.OnChange = [this](TObject*) {
        const TGtUpdateScope update(*this);
        // An image list change may alter the automatic line height, so rows are refilled and
        // everything is repainted. The scope gathers these marks into one processing at its end.
        if (autoLineHeight_) Mark(wRefill | wRepaintAll);
        Mark(wRepaintRows);
    };
    LineHintColor = bkColor_;
    SetTabStop(true);
    // Computed last, once images, indent and font are in place.
    lineHeight_ = DefineLineHeight();
}

TCustomGtTree::~TCustomGtTree()
{
    // Called first, as teardown begins; EndUpdate, ProcessIfIdle and FocusHeir check csDestroying
    // and do nothing once it is set.
    Destroying();
    // Unregistered so the image lists no longer call back into this tree.
    if (images_) images_->UnRegisterChanges(&imageLink_);
    if (images2_) images2_->UnRegisterChanges(&imageLink_);
    changedItem_ = nullptr;
    // Stopped so that DelayTick cannot run on a tree being destroyed.
    delayTimer_.SetEnabled(false);
    // The view holds items: it lets go of them with the items.
    items_.reset();
}

void TCustomGtTree::Assign(const TPersistent* source)
{
    auto* from = dynamic_cast<const TCustomGtTree*>(source);
    if (!from) {
        // Sources that are not trees go to the base class.
        TCustomControl::Assign(source);
        return;
    }
    if (from == this) return;
    // All the copied settings are processed once, when the scope ends.
    const TGtUpdateScope update(*this);
    items_->Assign(from->items_.get());
    linesStyle_ = from->LinesStyle();
    linesColor_ = from->LinesColor();
    DeselectChildrenOnCollapse = from->DeselectChildrenOnCollapse;
    drawFocusRect_ = from->DrawFocusRect();
    barStyle_ = from->BarStyle();
    AlwaysKeepSelection = from->AlwaysKeepSelection;
    FullRowSelect = from->FullRowSelect;
    DragType = from->DragType;
    AutoLookup = from->AutoLookup;
    selectColumn_ = from->selectColumn_;
    autoExpand_ = from->autoExpand_;
    plusPicture_.Assign(&from->plusPicture_);
    minusPicture_.Assign(&from->minusPicture_);
    customPlusMinus_ = from->CustomPlusMinus();
    showCheckboxes_ = from->showCheckboxes_;
    hideHorzScrollBar_ = from->hideHorzScrollBar_;
    hideVertScrollBar_ = from->hideVertScrollBar_;
    bkColor_ = from->bkColor_;
    textColor_ = from->textColor_;
    showButtons_ = from->showButtons_;
    showLines_ = from->showLines_;
    showImages_ = from->showImages_;
    showRoot_ = from->showRoot_;
    LineHintMode = from->LineHintMode;
    // Set through the setter, which checks for header sections and lays the pieces out.
    SetShowColumns(from->showColumns_);
    borderStyle_ = from->borderStyle_;
    DoInplaceEdit = from->DoInplaceEdit;
    horizontalLines_ = from->horizontalLines_;
    verticalLines_ = from->verticalLines_;
    ScrollTracking = from->ScrollTracking;
    Tracking = from->Tracking;
    header_->SetTracking(from->header_->Tracking());
    OwnerDrawByColumn = from->OwnerDrawByColumn;
    OwnerDrawMask = from->OwnerDrawMask;
    dragTrgDrawMode_ = from->DragTrgDrawMode();
    SetTopIndex(from->topIndex_);
    autoLineHeight_ = from->autoLineHeight_;
    // Copied after autoLineHeight_, so the source's height stands as given.
    lineHeight_ = from->lineHeight_;
    // Resets the widest measurement, since the copied items and settings change it.
    Remeasure();
    Mark(wRecount | wRefill | wRepaintAll);
}

void TCustomGtTree::DefineProperties(TFiler& filer)
{
    TCustomControl::DefineProperties(filer);
    // The items add stream properties of their own next to the control's.
    items_->DefineProperties(filer);
}

TGtTreeView* TCustomGtTree::CreateView()
{
    return new TGtTreeView(this);
}

// ---- The update bracket

void TCustomGtTree::BeginUpdate()
{
    // While ProcessUpdate runs, handlers it calls may open brackets. These return at once, so no
    // nested processing starts and the count is left alone.
    if (processing_) return;
    if (header_) header_->BeginUpdate();
    ++updateCount_;
}

void TCustomGtTree::EndUpdate()
{
    if (processing_) return;
    --updateCount_;
    if (header_) header_->EndUpdate();
    // An inner bracket leaves the work to the outermost one. During loading or destruction nothing
    // is processed.
    if (updateCount_ > 0 || (ComponentState() & (csDestroying | csLoading))) return;
    // An EndUpdate without a matching BeginUpdate takes the count from 0 to -1; it is set back to
    // 0 and the work is processed.
    updateCount_ = std::max(updateCount_, 0);
    ProcessUpdate();
}

void TCustomGtTree::ProcessIfIdle()
{
    // Runs the pending work at once when no bracket is open.
    if (!IsUpdating() && !(ComponentState() & (csDestroying | csLoading))) ProcessUpdate();
}

void TCustomGtTree::ProcessUpdate()
{
    // The constructor sizes the pieces before they all exist.
    if (!header_) return;
    const TFlagScope processing(processing_);
    // Example: a height of 18 falling to 16 marks refill and full repaint; 16 rising to 18 marks
    // refill only.
    if (autoLineHeight_) {
        const int height = DefineLineHeight();
        if (height != lineHeight_) {
            // Shorter rows leave the old ones' ends behind.
            Mark(height < lineHeight_ ? wRefill | wRepaintAll : wRefill);
            lineHeight_ = height;
        }
    }
    // widest_ below 0 is the sign, set by Remeasure, that the widest text must be measured again.
    if (view_->widest_ < 0 && !showColumns_) view_->MeasureWidest();
    // A pending sort runs here, once, before the rows are refilled.
    if (sortPending_) {
        sortPending_ = false;
        DoSortBegin();
        Sort(true);
        DoSortEnd();
    }
    if (!(work_ & wUpdate)) return;
    if (work_ & wRecount) Recount();
    // Without a view window only the count is brought up to date. work_ keeps its flags, so the
    // remaining work is done on a later processing.
    const bool window = view_->HandleAllocated();
    if (window) UpdateScrollBars();
    if ((work_ & wRefill) && window) view_->FillRows(topIndex_);
    if (showColumns_) AutoSizeAllColumns();
    if (window) UpdateScrollBars();
    if (!window) return;
    // Vertical lines across columns need the whole view repainted, whatever was marked.
    if ((work_ & wRepaintAll) || (verticalLines_ && showColumns_))
        view_->Invalidate();
    else if (work_ & wRepaintRows)
        view_->InvalidateRows();
    work_ = 0;
}

void TCustomGtTree::Remeasure()
{
    // Outside an update the widest text, and the columns that size to
    // their cells, are measured at once.
    const TGtUpdateScope update(*this);
    // Mark(0) adds no work, but the scope's end reaches ProcessUpdate, which measures again
    // because widest_ is -1.
    view_->widest_ = -1;
    Mark(0);
}

void TCustomGtTree::SetLook(bool& field, bool value)
{
    // Shared by the boolean look setters: nothing happens when the value is unchanged.
    if (field == value) return;
    const TGtUpdateScope update(*this);
    field = value;
    if (!showColumns_) Remeasure();
    Mark(wRepaintRows);
}

void TCustomGtTree::Recount()
{
    int count = 0;
    items_->Iterate(true, [&](TGtTreeItem*, int, bool&, void*, TCustomGtTree*) { ++count; }, nullptr);
    visibleCount_ = count;
    // Cleared here, so a Recount called outside ProcessUpdate is not repeated there.
    work_ &= ~wRecount;
    // Fewer rows may leave the top index past them. It comes back by
    // itself, not as a scroll: the bars take it up with the rows, and
    // nothing they answer sets it again.
    if (const int top = view_->ClampTop(topIndex_); top != topIndex_) {
        topIndex_ = top;
        Mark(wRefill | wRepaintAll);
    }
}

int TCustomGtTree::DefineLineHeight()
{
    int height = 0;
    if (showImages_) {
        if (images_) height = images_->Height();
        if (images2_) height = std::max(height, images2_->Height());
    }
    height = std::max(height, itemIndent_);
    const int font = Font()->GetHeight();
    // A negative font height is the character height, which gets 4 pixels added; a positive one
    // gets 2. So -13 gives 17 and 16 gives 18.
    height = std::max(height, font < 0 ? -font + 4 : font + 2);
    if (showCheckboxes_)
        height = std::max(height, customCheckboxes_ ? std::max(checkBoxGlyph_.Height(), radioButtonGlyph_.Height())
                                                    : itemIndent_ - 2);
    // Example: 16-pixel images, indent 19 and font -11 (15) give 19; bar style makes it 21.
    // Horizontal lines add 1 only outside bar style.
    if (barStyle_) height += 2;
    if (horizontalLines_ && !barStyle_) height += 1;
    return height;
}

// ---- Properties

void TCustomGtTree::SetLineHeight(int value)
{
    // Ignored under automatic height or for negative values; 0 picks the computed height.
    if (autoLineHeight_ || value == lineHeight_ || value < 0) return;
    const TGtUpdateScope update(*this);
    lineHeight_ = value == 0 ? DefineLineHeight() : value;
    Mark(wRefill | wRepaintAll | wRecount);
}

void TCustomGtTree::SetAutoLineHeight(bool value)
{
    if (value == autoLineHeight_) return;
    const TGtUpdateScope update(*this);
    autoLineHeight_ = value;
    // Turning automatic height on computes the height at once; turning it off keeps the current
    // one.
    if (value) lineHeight_ = DefineLineHeight();
    Mark(wRefill | wRepaintAll);
}

void TCustomGtTree::SetItemIndent(int value)
{
    if (value == itemIndent_ || value < 0) return;
    const TGtUpdateScope update(*this);
    itemIndent_ = value;
    Remeasure();
    Mark(wRepaintAll);
}

void TCustomGtTree::SetShowImages(bool value)
{
    SetLook(showImages_, value);
}

void TCustomGtTree::SetShowCheckboxes(bool value)
{
    if (value == showCheckboxes_) return;
    const TGtUpdateScope update(*this);
    showCheckboxes_ = value;
    if (!showColumns_) Remeasure();
    Mark(wRepaintAll);
}

void TCustomGtTree::SetShowColumns(bool value)
{
    if (value == showColumns_) return;
    // A stream being read gives the sections later.
    if (value && header_->Sections()->Count() == 0 && !(ComponentState() & csReading)) return;
    const TGtUpdateScope update(*this);
    showColumns_ = value;
    // Without columns, the tree's width comes from the widest text again.
    if (!value) Remeasure();
    Mark(wRecount | wRefill | wRepaintAll);
    LayoutPieces();
}

void TCustomGtTree::SetMainTreeColumn(int value)
{
    // Out-of-range values fall to 0: with 3 sections, 5 becomes 0.
    if (value >= header_->Sections()->Count() || value < 0) value = 0;
    if (value == mainTreeColumn_) return;
    const TGtUpdateScope update(*this);
    mainTreeColumn_ = value;
    Mark(wRepaintRows);
}

void TCustomGtTree::SetFilteredVisibility(bool value)
{
    if (value == filteredVisibility_) return;
    const TGtUpdateScope update(*this);
    filteredVisibility_ = value;
    if (!showColumns_) Remeasure();
    Mark(wRecount | wRefill | wRepaintAll | wRepaintRows);
}

void TCustomGtTree::SetBkColor(TColor value)
{
    Store(bkColor_, value, wRecount | wRefill | wRepaintAll);
}

void TCustomGtTree::SetTextColor(TColor value)
{
    Store(textColor_, value, wRecount | wRefill | wRepaintAll);
}

void TCustomGtTree::SetHorizontalLines(bool value)
{
    Store(horizontalLines_, value, wRepaintRows);
}

void TCustomGtTree::SetVerticalLines(bool value)
{
    Store(verticalLines_, value, wRepaintAll);
}

void TCustomGtTree::SetRowSelect(bool value)
{
    const TGtUpdateScope update(*this);
    rowSelect_ = value;
    // FullRowSelect cannot stay on without row select.
    if (!value) FullRowSelect = false;
    Mark(wRefill | wRepaintAll);
}

void TCustomGtTree::SetSelectColumn(int value)
{
    // -1 is accepted; other values must name an existing section.
    if (value == selectColumn_ || value < -1 || value >= header_->Sections()->Count()) return;
    selectColumn_ = value;
    // With rowSelect_ set, nothing is redrawn.
    if (rowSelect_) return;
    // In multi-select every row may show the column, so all is repainted; otherwise only the
    // focused item is redrawn.
    if (MultiSelect()) {
        const TGtUpdateScope update(*this);
        Mark(wRepaintAll);
    } else if (TGtTreeItem* focused = ItemFocused()) {
        focused->RedrawItem();
    }
}

void TCustomGtTree::SetAutoExpand(bool value)
{
    autoExpand_ = value;
    // Auto expand and moving focus on collapse exclude each other: turning one on turns the other
    // off.
    if (value) moveFocusOnCollapse_ = false;
}

void TCustomGtTree::SetMoveFocusOnCollapse(bool value)
{
    moveFocusOnCollapse_ = value;
    if (value) autoExpand_ = false;
}

void TCustomGtTree::SetImages(TCustomImageList* images)
{
    SetImageList(images_, images);
}

void TCustomGtTree::SetImages2(TCustomImageList* images)
{
    SetImageList(images2_, images);
}

void TCustomGtTree::SetImageList(TCustomImageList*& field, TCustomImageList* images)
{
    if (images == field) return;
    const TGtUpdateScope update(*this);
    // The old list stops notifying this tree. FreeNotification on the new one lets Notification
    // clear the pointer if that list is freed.
    if (field) field->UnRegisterChanges(&imageLink_);
    field = images;
    if (field) {
        field->RegisterChanges(&imageLink_);
        field->FreeNotification(this);
    }
    if (!showColumns_) {
        view_->MeasureWidest();
        // A right-aligned tree keeps its left position at the newly measured widest width.
        if (rightAlignedTree_) SetLeftPosition(view_->widest_);
    }
    Mark(wRepaintRows);
}

void TCustomGtTree::CopyGlyph(TBitmap& glyph, const TBitmap* bitmap, bool checkBox)
{
    const TGtUpdateScope update(*this);
    if (bitmap) {
        glyph.Assign(bitmap);
    } else {
        glyph.SetSize(0, 0);
        // Removing the check box glyph turns custom check boxes off; removing the radio glyph does
        // not.
        if (checkBox) customCheckboxes_ = false;
    }
    // A glyph's size can change the automatic line height.
    if (autoLineHeight_) Mark(wRecount | wRefill);
    Mark(checkBox ? wRepaintAll : wRepaintRows);
}

void TCustomGtTree::SetShowEmptyImages(bool value)
{
    // Repaints only when empty images can be shown: images are on and a list is set.
    if (!Change(showEmptyImages_, value) || !showImages_ || !images_) return;
    const TGtUpdateScope update(*this);
    if (!showColumns_) Remeasure();
    Mark(wRepaintRows);
}

void TCustomGtTree::SetShowEmptyImages2(bool value)
{
    // The second images use images_ when images2_ is not set.
    if (!Change(showEmptyImages2_, value) || !showImages_ || !(images2_ ? images2_ : images_)) return;
    const TGtUpdateScope update(*this);
    if (!showColumns_) Remeasure();
    Mark(wRepaintRows);
}

void TCustomGtTree::SetChangeStateImage(bool value)
{
    if (Change(changeStateImage_, value)) MarkNow(wRepaintRows);
}

void TCustomGtTree::SetLinesColor(TColor value)
{
    if (Change(linesColor_, value) && showLines_) MarkNow(wRepaintAll);
}

void TCustomGtTree::SetLinesStyle(TPenStyle value)
{
    if (Change(linesStyle_, value) && showLines_) MarkNow(wRepaintAll);
}

void TCustomGtTree::SetDivLinesColor(TColor value)
{
    if (Change(divLinesColor_, value) && (horizontalLines_ || verticalLines_)) MarkNow(wRepaintAll);
}

void TCustomGtTree::SetVerticalLinesLong(bool value)
{
    if (Change(verticalLinesLong_, value) && verticalLines_) MarkNow(wRepaintAll);
}

void TCustomGtTree::SetBarStyle(bool value)
{
    if (value == barStyle_) return;
    const TGtUpdateScope update(*this);
    barStyle_ = value;
    if (value) {
        // Bar style resets the colours to the button colours; turning it off leaves them as they
        // are.
        bkColor_ = clBtnFace;
        textColor_ = clBtnText;
        linesColor_ = clBtnShadow;
    }
    if (!showColumns_) Remeasure();
    Mark(wRefill | wRepaintAll);
}

void TCustomGtTree::SetBarStyleVerticalLines(bool value)
{
    if (Change(barStyleVerticalLines_, value) && barStyle_) MarkNow(wRepaintAll);
}

void TCustomGtTree::SetFocusedSelectColor(TColor value)
{
    // The focused colours are repainted only while the selection shows, and the hide colours below
    // only while it does not.
    if (Change(focusedSelectColor_, value) && SelectionShows()) view_->Invalidate();
}

void TCustomGtTree::SetFocusedSelectTextColor(TColor value)
{
    if (Change(focusedSelectTextColor_, value) && SelectionShows()) view_->Invalidate();
}

void TCustomGtTree::SetHideSelectColor(TColor value)
{
    if (Change(hideSelectColor_, value) && !SelectionShows()) view_->Invalidate();
}

void TCustomGtTree::SetHideSelectTextColor(TColor value)
{
    if (Change(hideSelectTextColor_, value) && !SelectionShows()) view_->Invalidate();
}

void TCustomGtTree::SetHideSelection(bool value)
{
    // Hiding the selection or the focus rectangle matters only while the tree is unfocused.
    if (Change(hideSelection_, value) && !Focused() && HandleAllocated()) MarkNow(wRepaintRows);
}

void TCustomGtTree::SetTrackColor(TColor value)
{
    if (Change(trackColor_, value) && view_->tracked_) view_->tracked_->RedrawItem();
}

void TCustomGtTree::SetRowHotTrack(bool value)
{
    if (Change(rowHotTrack_, value) && Tracking && view_->tracked_) view_->tracked_->RedrawItem();
}

void TCustomGtTree::SetUnderlineTracked(bool value)
{
    if (Change(underlineTracked_, value) && Tracking && view_->tracked_) view_->tracked_->RedrawItem();
}

void TCustomGtTree::SetDrawFocusRect(bool value)
{
    if (Change(drawFocusRect_, value) && view_->focused_) view_->focused_->RedrawItem();
}

void TCustomGtTree::SetHideFocusRect(bool value)
{
    if (Change(hideFocusRect_, value) && !Focused() && HandleAllocated()) MarkNow(wRepaintRows);
}

void TCustomGtTree::RedrawDragTarget()
{
    TGtTreeItem* target = view_->dragTarget_;
    if (!target) return;
    TDragObject* drag = CurrentDragObject();
    // The drag image is hidden while the target repaints, and Update paints at once, so the image
    // comes back over the finished paint.
    if (drag) drag->HideDragImage();
    target->RedrawItem();
    if (view_->HandleAllocated()) view_->Update();
    if (drag) drag->ShowDragImage();
}

void TCustomGtTree::SetDragTrgDrawMode(TDragTargetDraw value)
{
    if (Change(dragTrgDrawMode_, value)) RedrawDragTarget();
}

namespace {

// The drag modes drawn in the accept and deny colours.
bool DrawsAcceptance(TDragTargetDraw mode)
{
    // Only these modes draw in the accept and deny colours, so only they need a redraw when the
    // colours change.
    return mode == ColorFrame || mode == ColorRect || mode == dtdUpColorLine || mode == dtdDownColorLine;
}

}

void TCustomGtTree::SetDragRectAcceptColor(TColor value)
{
    if (Change(dragRectAcceptColor_, value) && DrawsAcceptance(dragTrgDrawMode_)) RedrawDragTarget();
}

void TCustomGtTree::SetDragRectDenyColor(TColor value)
{
    if (Change(dragRectDenyColor_, value) && DrawsAcceptance(dragTrgDrawMode_)) RedrawDragTarget();
}

void TCustomGtTree::SetFlat(bool value)
{
    if (Change(flat_, value)) RedrawFrame();
}

void TCustomGtTree::SetFlatFocusedScrollbars(bool value)
{
    if (Change(flatFocusedScrollbars_, value) && Focused() && !useCustomScrollBars_) RedrawFrame();
}

void TCustomGtTree::SetActiveBorderType(TGtFlatBorderType value)
{
    if (Change(activeBorderType_, value) && (Focused() || mouseIn_ || useCustomScrollBars_)) RedrawFrame();
}

void TCustomGtTree::SetInactiveBorderType(TGtFlatBorderType value)
{
    if (Change(inactiveBorderType_, value) && ((!Focused() && !mouseIn_) || useCustomScrollBars_)) RedrawFrame();
}

void TCustomGtTree::SetCustomPlusMinus(bool value)
{
    if (value == customPlusMinus_) return;
    const TGtUpdateScope update(*this);
    customPlusMinus_ = value;
    if (!showColumns_) Remeasure();
    Mark(wRepaintAll);
}

void TCustomGtTree::SetPlusMinusTransparent(bool value)
{
    if (Change(plusMinusTransparent_, value) && showButtons_) MarkNow(wRepaintRows);
}

void TCustomGtTree::SetCustomCheckboxes(bool value)
{
    if (Change(customCheckboxes_, value) && showCheckboxes_) MarkNow(wRepaintAll);
}

void TCustomGtTree::SetRightAlignedTree(bool value)
{
    if (!Change(rightAlignedTree_, value)) return;
    // The header's section order follows the tree's alignment.
    header_->SetRightAlignedOrder(value);
    if (!showColumns_) {
        if (view_->widest_ < 0) view_->MeasureWidest();
        // The left position is mirrored: with widest 300 and left 40 it becomes 260; turning the
        // alignment off returns it to 0.
        SetLeftPosition(value ? view_->widest_ - leftPosition_ : 0);
    }
    view_->Invalidate();
}

void TCustomGtTree::SetRightAlignedText(bool value)
{
    if (!Change(rightAlignedText_, value)) return;
    header_->SetRightAlignedText(value);
    // Text alignment takes effect only in a new window.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomGtTree::SetUseCustomScrollBars(bool value)
{
    if (Change(useCustomScrollBars_, value) && HandleAllocated()) RecreateWnd();
}

void TCustomGtTree::SetHeaderHeight(int value)
{
    if (ComponentState() & csLoading) {
        // While loading, the height is only kept in loadedHeaderHeight_.
        loadedHeaderHeight_ = value;
        return;
    }
    if (value == header_->Height()) return;
    const TGtUpdateScope update(*this);
    header_->SetHeight(value);
    LayoutPieces();
    Mark(wRefill | wRepaintAll);
}

void TCustomGtTree::SetBorderStyle(TBorderStyle value)
{
    if (value == borderStyle_) return;
    borderStyle_ = value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomGtTree::SetForcedScrollBars(TScrollStyle value)
{
    if (value == forcedScrollBars_) return;
    forcedScrollBars_ = value;
    if (!HandleAllocated()) return;
    // The system's bars keep their place only in a window made for them.
    if (!useCustomScrollBars_) RecreateWnd();
    const TGtUpdateScope update(*this);
    // Mark(0) still runs processing at the scope's end, which updates the bars.
    Mark(0);
}

void TCustomGtTree::SetHeaderSections(const TGtHeaderSections* sections)
{
    const TGtUpdateScope update(*this);
    header_->Sections()->Assign(sections);
    Mark(wRepaintRows);
}

void TCustomGtTree::SetItems(const TGtTreeItems* items)
{
    items_->Assign(items);
}

void TCustomGtTree::SetHideHorzScrollBar(bool value)
{
    if (Store(hideHorzScrollBar_, value, wRecount | wRefill | wRepaintAll)) LayoutPieces();
}

void TCustomGtTree::SetHideVertScrollBar(bool value)
{
    if (Store(hideVertScrollBar_, value, wRecount | wRefill | wRepaintAll)) LayoutPieces();
}

void TCustomGtTree::SetScrollbarOpposite(bool value)
{
    if (value == scrollbarOpposite_) return;
    scrollbarOpposite_ = value;
    LayoutPieces();
}

void TCustomGtTree::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation != opRemove) return;
    // The freed lists are only forgotten; unregistering from them is not needed.
    if (component == images_) images_ = nullptr;
    if (component == images2_) images2_ = nullptr;
}

// ---- Rows

void TCustomGtTree::SetTopIndex(int index)
{
    view_->SetTopIndex(index);
}

void TCustomGtTree::SetLeftPosition(int value)
{
    view_->SetLeftPosition(value);
}

void TCustomGtTree::BarFollows(TGtScrollBar& bar, int position)
{
    // While barsFollowing_ is set, the bar's OnScroll calls DoScroll instead of scrolling the
    // view.
    const TFlagScope following(barsFollowing_);
    bar.SetPosition(position);
}

TGtTreeItem* TCustomGtTree::GetTopItem() const
{
    // The view's first row; null when the view has no rows.
    return view_->RowCount() > 0 ? view_->Row(0) : nullptr;
}

void TCustomGtTree::SetTopItem(TGtTreeItem* item)
{
    if (!item) throw EGtTreeError("GtTree item not specified");
    // Scrolls so that the item's visible index becomes the top index.
    SetTopIndex(item->VisibleIndex());
}

bool TCustomGtTree::IsInView(TGtTreeItem* item) const
{
    // True only for items that have a row among the view's current rows.
    return view_->RowOf(item) >= 0;
}

void TCustomGtTree::EnsureVisible(TGtTreeItem* item)
{
    ShowItem(item, false);
}

void TCustomGtTree::EnsureVisibleBottom(TGtTreeItem* item)
{
    ShowItem(item, true);
}

void TCustomGtTree::ShowItem(TGtTreeItem* item, bool atBottom)
{
    if (!item) return;
    const TGtUpdateScope update(*this);
    // Rows are filled first so that RowOf sees the current top index.
    view_->FillRows(topIndex_);
    if (view_->RowOf(item) < 0) {
        // A handler told of an ancestor's opening may delete the item.
        const TGtItemWatch watch(*this, item);
        item->SetFullyExpanded(true);
        Recount();
        // Example: visible index 50 with 20 rows fitting gives top 31 at the bottom, so the item
        // is the last row. An item already in view is not scrolled to.
        if (watch.Item()) SetTopIndex(item->VisibleIndex() - (atBottom ? view_->RowsThatFit() - 1 : 0));
    }
    Mark(wRepaintRows | wRepaintAll);
}

bool TCustomGtTree::ShowAndFocus(TGtTreeItem* item)
{
    const TGtItemWatch watch(*this, item);
    EnsureVisible(item);
    if (watch.Item()) SetItemFocused(item);
    // True when the item still exists after being shown, whether or not focus took.
    return watch.Item() != nullptr;
}

void TCustomGtTree::FullExpand()
{
    const TGtUpdateScope update(*this);
    // Each root child is expanded with its whole subtree.
    Root()->EachChild([](TGtTreeItem* item) { item->Expand(true); });
}

void TCustomGtTree::FullCollapse()
{
    const TGtUpdateScope update(*this);
    Root()->EachChild([](TGtTreeItem* item) { item->Collapse(true); });
}

void TCustomGtTree::SaveStringsToStream(TStream& stream) const
{
    for (int i = 0; i < allItems_.Count(); ++i) {
        const TGtTreeItem* item = allItems_.At(i);
        // Each item is indented one space per level and ends with CRLF: level 2 "Leaf" gives "
        // Leaf\r\n".
        const std::string line = std::string(static_cast<size_t>(item->Level()), ' ') + item->Text() + "\r\n";
        stream.WriteBuffer(line.data(), static_cast<int32_t>(line.size()));
    }
}

TRect TCustomGtTree::GetItemRect(int row) const
{
    TRect r = view_->RowRect(row);
    // Row rectangles are in view coordinates; the view's top turns them into the tree's.
    // GetItemAtY and GetItemAt do the reverse.
    OffsetRect(&r, 0, view_->Top());
    return r;
}

TGtTreeItem* TCustomGtTree::GetItemAtY(int y) const
{
    return view_->ItemAtY(y - view_->Top());
}

TGtTreeItem* TCustomGtTree::GetItemAt(int x, int y, TSTItemPart& part, int& column) const
{
    return view_->GetItemAt(x - view_->Left(), y - view_->Top(), part, column);
}

void TCustomGtTree::SetCursor(TCursor cursor)
{
    TControl::SetCursor(cursor);
    // Both the tree and its view show the cursor.
    view_->SetCursor(cursor);
}

// ---- The items' events

TGtTreeItem* TCustomGtTree::Successor(const TGtTreeItem* item)
{
    // Starting from the outermost leaving ancestor, the heir is its nearest staying previous
    // sibling, else its parent, else its next staying sibling. Deleting B among A, B, C gives A;
    // deleting P's first child gives P.
    const TGtTreeItem* out = item->OutermostLeaving();
    auto staying = [](TGtTreeItem* sibling, TGtTreeItem* (TGtTreeItem::*step)() const) {
        while (sibling && sibling->leaving_) sibling = (sibling->*step)();
        return sibling;
    };
    if (TGtTreeItem* before = staying(out->GetPrevSibling(), &TGtTreeItem::GetPrevSibling)) return before;
    return out->Parent() ? out->Parent() : staying(out->GetNextSibling(), &TGtTreeItem::GetNextSibling);
}

void TCustomGtTree::ItemLeaving(TGtTreeItem* item, TGtItemWatch& heir)
{
    // Looked for only when needed: among many siblings that takes a while.
    auto successor = [item] { return Successor(item); };
    // The anchor of a range, in multi-select the view's selected item,
    // moves as that does.
    for (TGtTreeItem** held : {&view_->selected_, &view_->anchor_})
        if (*held == item) *held = successor();
    if (item->Selected()) item->SetSelected(false);
    if (view_->focused_ == item) {
        item->state_ &= ~kGtStateFocused;
        view_->focused_ = nullptr;
        // The heir receives focus later through FocusHeir, once the deletion allows it.
        heir.item_ = successor();
    }
    if (changedItem_ == item) {
        changedItem_ = nullptr;
        delayTimer_.SetEnabled(false);
    }
    for (TGtItemWatch* watch = watches_; watch; watch = watch->outer_)
        if (watch->item_ == item) watch->item_ = watch->onDeletion_ == TGtItemWatch::MovesOn ? Staying(item) : nullptr;
    // Taken off the waiting list so it is not deleted a second time.
    if (!waiting_.empty()) std::erase(waiting_, item);
    view_->ForgetItem(item);
}

void TCustomGtTree::ItemLeft(TGtTreeItem* item)
{
    // The view forgets the item again once it has gone.
    view_->ForgetItem(item);
}

TGtTreeItem* TCustomGtTree::Staying(TGtTreeItem* item)
{
    // The items after its subtree, less those on their way out too, with
    // what is left below them.
    auto after = [](const TGtTreeItem* at) { return at->GetLastSubItem()->GetNext(); };
    // The item after the subtree, skipping subtrees that are also leaving; null when none stays.
    TGtTreeItem* next = after(item);
    while (next && next->leaving_) next = after(next);
    return next;
}

void TCustomGtTree::DeleteWaiting()
{
    // While a deletion is under way, an item above the one on its way out
    // would only wait again: the deletion asks once it is whole.
    if (deleting_) return;
    while (!waiting_.empty()) {
        // Deleted from the end of the list, most recent first.
        TGtTreeItem* item = waiting_.back();
        waiting_.pop_back();
        items_->Delete(item);
    }
}

void TCustomGtTree::HoldingDeletions(const std::function<void()>& walk)
{
    // A nested call runs inside the outer hold; only the outermost one deletes the waiting items.
    if (holdingDeletions_) {
        walk();
        return;
    }
    try {
        const TFlagScope hold(holdingDeletions_);
        walk();
    } catch (...) {
        // Waiting deletions are still carried out when the walk raises.
        DeleteWaiting();
        throw;
    }
    DeleteWaiting();
}

void TCustomGtTree::FocusHeir(TGtTreeItem* heir)
{
    // Focus goes to the heir only if nothing took focus meanwhile and the tree is not being
    // destroyed.
    if (heir && !view_->focused_ && !(ComponentState() & csDestroying)) SetItemFocusedEx(heir, true, false);
}

void TCustomGtTree::ItemSelectedChanged(TGtTreeItem* item, bool selected)
{
    // The selection list is kept only while selection_ exists.
    if (selection_) {
        if (selected)
            selection_->Add(item);
        else
            selection_->Remove(item);
    }
    // Deselecting the view's selected item leaves the view with none.
    if (!selected && view_->selected_ == item) view_->selected_ = nullptr;
    selectionChanged_ = true;
    // Told last: the handler may delete the item.
    item->UpdateItem();
    DoItemSelectedChange(item);
}
