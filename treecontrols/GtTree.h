#pragma once
// The tree and grid control: a view that paints and takes input, a header
// for columns, two scroll bars that draw themselves and the item
// collection. Every change only marks work that the end of the outermost
// update carries out once: a recount, a refill of the rows on screen, the
// scroll bars and the repaint.
#include "Forms.h"
#include "Graphics.h"
#include "GtHeader.h"
#include "GtList.h"
#include "GtScrollBar.h"
#include "GtTools.h"
#include "GtTreeItems.h"
#include "GtUIUtils.h"
#include "Hints.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "WinControls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TGtTreeView;

enum TSortModes { smNone, smAdd, smClick, smAddClick };
enum TSortDirs { sdAscend, sdDescend };
enum TSTSelModes { smSimple, smUsual };
enum THintModes { shmNone, shmLong, shmAll };
enum TGtDragType { dtOLE, dtNative, dtBoth };
enum TDragImgMode { dimNever, dimOne, dimAll };
enum TDragTargetDraw {
    ColorFrame, ColorRect, SelColorRect, dtdNone, dtdUpColorLine, dtdDownColorLine, dtdUpSelColorLine,
    dtdDownSelColorLine
};


using TGtItemEvent = std::function<void(TObject* sender, TGtTreeItem* item)>;
using TGtCanProcessEvent = std::function<void(TObject* sender, TGtTreeItem* item, bool& canProcess)>;
using TGtItemChangeEvent = std::function<void(TObject* sender, TGtTreeItem* item, TItemChangeMode mode)>;
using TGtCompareItemsEvent = std::function<void(TObject* sender, TGtTreeItem* item1, TGtTreeItem* item2, int& res)>;
using TGtItemDrawEvent =
    std::function<void(TObject* sender, TGtTreeItem* item, TCanvas& surface, TRect r, int sectionIndex)>;
using TGtItemPostDrawEvent =
    std::function<void(TObject* sender, TCanvas& canvas, TGtTreeItem* item, TRect itemRect, bool& drawFocusRect)>;
using TGtImageIndexEvent = std::function<void(TObject* sender, TGtTreeItem* item, int& imageIndex)>;
using TGtHotTrackEvent = std::function<void(TObject* sender, TGtTreeItem* oldItem, TGtTreeItem* newItem)>;
using TGtItemStreamEvent = std::function<void(TObject* sender, TStream& stream, TGtTreeItem* item)>;
using TGtCellStyleStreamEvent = std::function<void(TObject* sender, TStream& stream, TGtCellStyle* style)>;
using TGtColumnEvent = std::function<void(TObject* sender, int sectionIndex)>;
using TGtTreeScrollEvent = std::function<void(TObject* sender, TScrollBarKind kind, TGtScrollCode code)>;
using TGtChangingEvent = std::function<void(TObject* sender, TGtTreeItem* item, bool& allowChange)>;

class TCustomGtTree : public TCustomControl {
public:
    explicit TCustomGtTree(TComponent* owner);
    ~TCustomGtTree() override;
    std::string ClassName() const override { return "TCustomGtTree"; }

    // From another tree: its items and its look.
    void Assign(const TPersistent* source) override;

    TGtTreeItems* Items() const { return items_.get(); }
    // A copy of the given items.
    void SetItems(const TGtTreeItems* items);
    TGtTreeItem* Root() const { return items_->Root(); }
    TGtHeader* Header() const { return header_; }
    TGtTreeView* View() const { return view_; }

    // ---- The update bracket
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return updateCount_ > 0; }

    // The tree or its view has the focus.
    bool Focused() const override;
    // Draws the border again at once; Focused tells whether the view has
    // the focus now.
    void RedrawFrame();
    void RedrawFrame(bool focused)
    {
        viewFocused_ = focused;
        RedrawFrame();
    }

    // ---- Rows in the control's coordinates
    TRect GetItemRect(int row) const;
    TGtTreeItem* GetItemAtY(int y) const;
    TGtTreeItem* GetItemAt(int x, int y, TSTItemPart& part, int& column) const;
    // The cursor is the view's, which shows it over the rows.
    void SetCursor(TCursor cursor);

    // ---- Columns
    // The width and height a cell of the item needs; Section -1 is the
    // main column.
    virtual SIZE MeasureCell(TGtTreeItem* item, int sectionIndex);
    // The image of the item's first or second list: its state image when
    // it is focused, selected, cut or open, and the handler's choice for
    // an index of -1.
    int PictureIndex(TGtTreeItem* item, bool second);
    // An auto-sizing section takes the larger of its own need and its
    // widest visible cell.
    void AutoSizeColumn(int sectionIndex);
    void AutoSizeAllColumns();

    // ---- Focus and selection
    TGtTreeItem* ItemFocused() const;
    void SetItemFocused(TGtTreeItem* item) { SetItemFocusedEx(item, false, false); }
    // Answers whether the focus moved.
    bool SetItemFocusedEx(TGtTreeItem* item, bool forced, bool delayed);
    TGtTreeItem* Selected() const;
    void SetSelected(TGtTreeItem* item);
    int SelectedCount() const;
    bool MultiSelect() const { return selection_ != nullptr; }
    void SetMultiSelect(bool value);
    TGtTreeItem* GetNextSelected(TGtTreeItem* previous) const;
    void AllSelected(TGtList& list) const;
    // Every item; under FilteredVisibility only the shown ones.
    void SelectAll();
    void InvertSelection();
    // Every item, or only the shown ones (collapsed subtrees left out).
    void SelectAllEx(bool includeHidden);
    void InvertSelectionEx(bool includeHidden);
    void DeselectAll() { DeselectAllEx(false); }
    void DeselectAllEx(bool includeHidden);
    void SelectRange(TGtTreeItem* from, TGtTreeItem* to) { SelectRange2(from, to, true); }
    void SelectRange2(TGtTreeItem* from, TGtTreeItem* to, bool selectDisabled);
    void SelectRangeEx(TGtTreeItem* from, TGtTreeItem* to, bool includeHidden)
    {
        SelectRangeEx2(from, to, includeHidden, true);
    }
    void SelectRangeEx2(TGtTreeItem* from, TGtTreeItem* to, bool includeHidden, bool selectDisabled);

    // ---- Sorting
    virtual int CompareItems(TGtTreeItem* item1, TGtTreeItem* item2, int sectionIndex, TSortTypes sortType,
                             TGtSSortMode sectionSortMode);
    void Sort(bool recursive);
    TSortModes SortMode = smNone;
    int SortSection = 0;
    TSortDirs SortDir = sdAscend;
    TSortTypes SortType = stCustom;

    // ---- Rows
    void FullExpand();
    void FullCollapse();
    void EnsureVisible(TGtTreeItem* item);
    void EnsureVisibleBottom(TGtTreeItem* item);
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int index);
    int LeftPosition() const { return leftPosition_; }
    void SetLeftPosition(int value);
    TGtTreeItem* GetTopItem() const;
    void SetTopItem(TGtTreeItem* item);
    bool IsInView(TGtTreeItem* item) const;
    int VisibleCount() const { return visibleCount_; }
    // One line per item: a space per level, the text, CR LF.
    void SaveStringsToStream(TStream& stream) const;
    // Only with DoInplaceEdit: an open edit is cancelled first.
    void EditItem(TGtTreeItem* item, int sectionIndex);

    // ---- Properties (a change marks its work)
    int LineHeight() const { return lineHeight_; }
    void SetLineHeight(int value);
    bool AutoLineHeight() const { return autoLineHeight_; }
    void SetAutoLineHeight(bool value);
    int ItemIndent() const { return itemIndent_; }
    void SetItemIndent(int value);
    bool ShowLines() const { return showLines_; }
    void SetShowLines(bool value) { SetLook(showLines_, value); }
    bool ShowRoot() const { return showRoot_; }
    void SetShowRoot(bool value) { SetLook(showRoot_, value); }
    bool ShowButtons() const { return showButtons_; }
    void SetShowButtons(bool value) { SetLook(showButtons_, value); }
    bool ShowRootButtons() const { return showRootButtons_; }
    void SetShowRootButtons(bool value) { SetLook(showRootButtons_, value); }
    bool ShowImages() const { return showImages_; }
    void SetShowImages(bool value);
    bool ShowCheckboxes() const { return showCheckboxes_; }
    void SetShowCheckboxes(bool value);
    bool ShowColumns() const { return showColumns_; }
    virtual void SetShowColumns(bool value);
    int MainTreeColumn() const { return mainTreeColumn_; }
    void SetMainTreeColumn(int value);
    bool FilteredVisibility() const { return filteredVisibility_; }
    void SetFilteredVisibility(bool value);
    TColor BkColor() const { return bkColor_; }
    void SetBkColor(TColor value);
    TColor TextColor() const { return textColor_; }
    void SetTextColor(TColor value);
    bool HorizontalLines() const { return horizontalLines_; }
    void SetHorizontalLines(bool value);
    bool VerticalLines() const { return verticalLines_; }
    void SetVerticalLines(bool value);
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool value);
    int SelectColumn() const { return selectColumn_; }
    void SetSelectColumn(int value);
    bool AutoExpand() const { return autoExpand_; }
    void SetAutoExpand(bool value);
    bool MoveFocusOnCollapse() const { return moveFocusOnCollapse_; }
    void SetMoveFocusOnCollapse(bool value);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* images);
    TCustomImageList* Images2() const { return images2_; }
    void SetImages2(TCustomImageList* images);
    bool UseCustomScrollBars() const { return useCustomScrollBars_; }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    TScrollStyle ForcedScrollBars() const { return forcedScrollBars_; }
    void SetForcedScrollBars(TScrollStyle value);
    bool HideHorzScrollBar() const { return hideHorzScrollBar_; }
    void SetHideHorzScrollBar(bool value);
    bool HideVertScrollBar() const { return hideVertScrollBar_; }
    void SetHideVertScrollBar(bool value);
    bool ScrollbarOpposite() const { return scrollbarOpposite_; }
    void SetScrollbarOpposite(bool value);
    bool RightAlignedText() const { return rightAlignedText_; }
    TGtScrollBarStyles* HorzScrollBarStyles() const { return horzStyles_.get(); }
    TGtScrollBarStyles* VertScrollBarStyles() const { return vertStyles_.get(); }
    TGtScrollBar* HorzScrollBar() const { return horzBar_; }
    TGtScrollBar* VertScrollBar() const { return vertBar_; }
    TGtHeaderSections* HeaderSections() const { return header_->Sections(); }
    // A copy of the given sections in the header.
    void SetHeaderSections(const TGtHeaderSections* sections);
    TBitmap& PlusBitmap() { return plusBmp_; }
    TBitmap& MinusBitmap() { return minusBmp_; }
    // The buttons drawn with CustomPlusMinus, and the check box and radio
    // button glyphs of CustomCheckboxes: strips of six equal cells,
    // unchecked, unchecked disabled, checked, checked disabled, grayed and
    // grayed disabled. The setters copy the bitmap.
    TBitmap* PlusPicture() { return &plusPicture_; }
    void SetPlusPicture(const TBitmap* bitmap) { CopyGlyph(plusPicture_, bitmap, false); }
    TBitmap* MinusPicture() { return &minusPicture_; }
    void SetMinusPicture(const TBitmap* bitmap) { CopyGlyph(minusPicture_, bitmap, false); }
    TBitmap* CheckBoxGlyph() { return &checkBoxGlyph_; }
    void SetCheckBoxGlyph(const TBitmap* bitmap) { CopyGlyph(checkBoxGlyph_, bitmap, true); }
    TBitmap* RadioButtonGlyph() { return &radioButtonGlyph_; }
    void SetRadioButtonGlyph(const TBitmap* bitmap) { CopyGlyph(radioButtonGlyph_, bitmap, true); }

    // Settings whose change repaints what they show in, or lays out, or
    // makes the window again.
    bool ShowEmptyImages() const { return showEmptyImages_; }
    void SetShowEmptyImages(bool value);
    bool ShowEmptyImages2() const { return showEmptyImages2_; }
    void SetShowEmptyImages2(bool value);
    bool ChangeStateImage() const { return changeStateImage_; }
    void SetChangeStateImage(bool value);
    TColor LinesColor() const { return linesColor_; }
    void SetLinesColor(TColor value);
    TPenStyle LinesStyle() const { return linesStyle_; }
    void SetLinesStyle(TPenStyle value);
    TColor DivLinesColor() const { return divLinesColor_; }
    void SetDivLinesColor(TColor value);
    bool VerticalLinesLong() const { return verticalLinesLong_; }
    void SetVerticalLinesLong(bool value);
    bool BarStyle() const { return barStyle_; }
    void SetBarStyle(bool value);
    TColor FocusedSelectColor() const { return focusedSelectColor_; }
    void SetFocusedSelectColor(TColor value);
    TColor FocusedSelectTextColor() const { return focusedSelectTextColor_; }
    void SetFocusedSelectTextColor(TColor value);
    TColor HideSelectColor() const { return hideSelectColor_; }
    void SetHideSelectColor(TColor value);
    TColor HideSelectTextColor() const { return hideSelectTextColor_; }
    void SetHideSelectTextColor(TColor value);
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value);
    TColor TrackColor() const { return trackColor_; }
    void SetTrackColor(TColor value);
    bool RowHotTrack() const { return rowHotTrack_; }
    void SetRowHotTrack(bool value);
    bool UnderlineTracked() const { return underlineTracked_; }
    void SetUnderlineTracked(bool value);
    bool DrawFocusRect() const { return drawFocusRect_; }
    void SetDrawFocusRect(bool value);
    bool HideFocusRect() const { return hideFocusRect_; }
    void SetHideFocusRect(bool value);
    TDragTargetDraw DragTrgDrawMode() const { return dragTrgDrawMode_; }
    void SetDragTrgDrawMode(TDragTargetDraw value);
    TColor DragRectAcceptColor() const { return dragRectAcceptColor_; }
    void SetDragRectAcceptColor(TColor value);
    TColor DragRectDenyColor() const { return dragRectDenyColor_; }
    void SetDragRectDenyColor(TColor value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    bool FlatFocusedScrollbars() const { return flatFocusedScrollbars_; }
    void SetFlatFocusedScrollbars(bool value);
    TGtFlatBorderType ActiveBorderType() const { return activeBorderType_; }
    void SetActiveBorderType(TGtFlatBorderType value);
    TGtFlatBorderType InactiveBorderType() const { return inactiveBorderType_; }
    void SetInactiveBorderType(TGtFlatBorderType value);
    bool CustomPlusMinus() const { return customPlusMinus_; }
    void SetCustomPlusMinus(bool value);
    bool PlusMinusTransparent() const { return plusMinusTransparent_; }
    void SetPlusMinusTransparent(bool value);
    bool CustomCheckboxes() const { return customCheckboxes_; }
    void SetCustomCheckboxes(bool value);
    bool RightAlignedTree() const { return rightAlignedTree_; }
    void SetRightAlignedTree(bool value);
    void SetRightAlignedText(bool value);
    void SetUseCustomScrollBars(bool value);
    bool BarStyleVerticalLines() const { return barStyleVerticalLines_; }
    void SetBarStyleVerticalLines(bool value);
    // The header's own settings, through the tree.
    int HeaderHeight() const { return header_->Height(); }
    void SetHeaderHeight(int value);
    bool HeaderHotTrack() const { return header_->Tracking(); }
    void SetHeaderHotTrack(bool value) { header_->SetTracking(value); }
    bool LockHeaderHeight() const { return header_->LockHeight(); }
    void SetLockHeaderHeight(bool value) { header_->SetLockHeight(value); }
    bool HeaderFlat() const { return header_->Flat(); }
    void SetHeaderFlat(bool value) { header_->SetFlat(value); }
    bool HeaderInvertSortArrows() const { return header_->InvertSortArrows(); }
    void SetHeaderInvertSortArrows(bool value) { header_->SetInvertSortArrows(value); }
    bool StickyHeaderSections() const { return header_->StickySections(); }
    void SetStickyHeaderSections(bool value) { header_->SetStickySections(value); }
    bool DraggableSections() const { return header_->AllowDrag; }
    void SetDraggableSections(bool value) { header_->AllowDrag = value; }
    bool MoveColumnOnDrag() const { return header_->MoveOnDrag; }
    void SetMoveColumnOnDrag(bool value) { header_->MoveOnDrag = value; }
    TCustomImageList* HeaderImages() const { return header_->Images(); }
    void SetHeaderImages(TCustomImageList* images) { header_->SetImages(images); }
    TColor HeaderFilterColor() const { return header_->FilterColor(); }
    void SetHeaderFilterColor(TColor value) { header_->SetFilterColor(value); }
    TColor HeaderActiveFilterColor() const { return header_->ActiveFilterColor(); }
    void SetHeaderActiveFilterColor(TColor value) { header_->SetActiveFilterColor(value); }
    virtual TColor GetHeaderColor() const { return header_->Color(); }
    virtual void SetHeaderColor(TColor value) { header_->SetColor(value); }

    bool OwnerDrawByColumn = true;
    std::string OwnerDrawMask = "~~@~~";
    bool Tracking = true;
    TSTSelModes SelectionMode = smUsual;
    bool FullRowSelect = true;
    bool AllowFocused = true;
    bool AlwaysKeepFocus = false;
    bool AlwaysKeepSelection = true;
    bool AlwaysKeepTrack = false;
    bool RightClickSelect = true;
    bool DeselectChildrenOnCollapse = false;
    bool ExpandOnDblClick = true;
    bool AutoLookup = false;
    bool IncrementalSearch = false;
    int ChangeDelay = 500;
    bool AutoResizeColumns = true;
    bool ScrollTracking = false;
    bool DoInplaceEdit = true;
    bool DragAllowed = false;
    bool ExpandOnDragOver = false;
    TGtDragType DragType = dtNative;
    TDragImgMode DragImageMode = dimNever;
    int DragExpandDelay = 500;
    THintModes LineHintMode = shmLong;
    TColor LineHintColor = clWindow;
    int LineHintTimeout = 3000;
    bool HideHintOnMove = true;
    bool HideHintOnTimer = false;
    bool UseSystemHintColors = false;
    char PathSeparator = '\\';

    // ---- Events
    TNotifyEvent OnItemFocused;
    TGtChangingEvent OnChanging;
    TNotifyEvent OnAfterSelectionChange;
    TGtItemEvent OnItemSelectedChange;
    TGtItemEvent OnItemPreDraw;
    TGtItemDrawEvent OnItemDraw;
    TGtItemPostDrawEvent OnItemPostDraw;
    TGtImageIndexEvent OnItemPicDraw;
    TGtImageIndexEvent OnItemPicDraw2;
    TGtItemChangeEvent OnItemChange;
    TGtCanProcessEvent OnItemExpanding;
    TGtCanProcessEvent OnItemCollapsing;
    TGtItemEvent OnItemExpand;
    TGtItemEvent OnItemCollapse;
    TGtItemEvent OnItemChecked;
    TGtItemEvent OnItemDeletion;
    TGtCompareItemsEvent OnCompareItems;
    TNotifyEvent OnSortBegin;
    TNotifyEvent OnSortEnd;
    TGtHotTrackEvent OnHotTrack;
    TGtTreeScrollEvent OnScroll;
    TGtScrollDrawPartEvent OnHorzScrollDrawPart;
    TGtScrollDrawPartEvent OnVertScrollDrawPart;
    TGtScrollHintNeededEvent OnHorzScrollHintNeeded;
    // Without a hint of the handler's, the vertical bar's track hint is the
    // sort column's text of the row at the track position.
    TGtScrollHintNeededEvent OnVertScrollHintNeeded;
    // Not published: what an owner-drawn cell measures.
    std::function<void(TObject* sender, TGtTreeItem* item, int sectionIndex, SIZE& size)> OnMeasureItemPart;
    // In-place editing.
    std::function<void(TObject* sender, TGtTreeItem* item, TGtHeaderSection* section, TFieldTypes& cellType,
                       bool& canEdit)>
        OnTryEdit;
    std::function<void(TObject* sender, TGtTreeItem* item, TGtHeaderSection* section)> OnEditRequest;
    std::function<void(TObject* sender, TGtTreeItem* item, int sectionIndex, TCustomEdit* editor)> OnTuneUpInplaceEdit;
    std::function<void(TObject* sender, TGtTreeItem* item, TGtHeaderSection* section, TComboBox* combobox)>
        OnComboEditShow;
    std::function<void(TObject* sender, TGtTreeItem* item, TGtHeaderSection* section, TComboBox* combo, bool& accept)>
        OnValidateCombo;
    std::function<void(TObject* sender, TGtTreeItem* item, TGtHeaderSection* section, std::string& text,
                       bool& accept)>
        OnValidateInplaceEdit;
    // The sender is the editor.
    TKeyEvent OnEditKeyDown;
    std::function<void(TObject* sender, TGtTreeItem* item, std::string& text, THintWindow* hintWindow,
                       POINT mousePos, bool& doShowHint)>
        OnShowLineHint;
    std::function<void(TObject* sender, TGtTreeItem* item, TRect itemRect, int x, int y)> OnDragTargetChange;
    TGtColumnEvent OnHeaderColumnClick;
    TGtColumnEvent OnHeaderColumnResize;
    TGtColumnEvent OnHeaderSectionFilterCall;
    TGtColumnEvent OnHeaderSectionAutoSize;
    TNotifyEvent OnHeaderResize;
    std::function<void(TObject* sender, TGtHeaderSection* section, int oldPos, int newPos)> OnHeaderColumnMove;
    TGtHeaderLookupEvent OnHeaderLookup;
    TGtHeaderLookupDoneEvent OnHeaderLookupDone;
    std::function<void(TObject* sender, TGtHeaderSection* section)> OnHeaderSectionExpand;
    std::function<void(TObject* sender, TGtHeaderSection* section)> OnHeaderSectionCollapse;
    std::function<void(TObject* sender, TGtHeaderSection* section, int& size)> OnHeaderSectionMeasure;
    TGtSectionRedrawEvent OnHeaderColumnDraw;
    TMouseEvent OnHeaderMouseDown;
    TGtItemStreamEvent OnItemSave;
    TGtItemStreamEvent OnItemLoad;
    TGtCellStyleStreamEvent OnCellStyleSave;
    TGtCellStyleStreamEvent OnCellStyleLoad;

    // ---- Dispatchers: each fires its event, or does what the tree does
    // without one.
    // The view's own events, fired again as the control's: positions move
    // into its coordinates, and the view, or a drag of the tree, stands as
    // the tree.
    virtual void DoViewClick();
    virtual void DoViewDblClick();
    virtual void DoViewDragDrop(TObject* source, int x, int y);
    // Accept starts False.
    virtual void DoViewDragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DoViewEndDrag(TObject* target, int x, int y);
    virtual void DoViewEnter();
    virtual void DoViewExit();
    virtual void DoViewKeyDown(WORD& key, TShiftState shift);
    virtual void DoViewKeyPress(char& key);
    virtual void DoViewKeyUp(WORD& key, TShiftState shift);
    virtual void DoViewMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DoViewMouseMove(TShiftState shift, int x, int y);
    virtual void DoViewMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // A drag of the tree's own when the handler gives none.
    virtual void DoViewStartDrag(TDragObject*& dragObject);

    virtual void DoItemFocused();
    // AllowChange answers True without a handler.
    virtual void DoChanging(TGtTreeItem* item, bool& allowChange);
    virtual void DoItemChange(TGtTreeItem* item, TItemChangeMode mode);
    virtual void DoItemExpanding(TGtTreeItem* item, bool& canProcess);
    virtual void DoItemCollapsing(TGtTreeItem* item, bool& canProcess);
    virtual void DoItemExpand(TGtTreeItem* item);
    virtual void DoItemCollapse(TGtTreeItem* item);
    virtual void DoItemChecked(TGtTreeItem* item);
    virtual void DoItemDelete(TGtTreeItem* item);
    // Res stays 0 without a handler.
    virtual void DoCompareItems(TGtTreeItem* item1, TGtTreeItem* item2, int& res);
    virtual void DoItemSelectedChange(TGtTreeItem* item);
    virtual void DoAfterSelectionChange();
    virtual void DoSortBegin();
    virtual void DoSortEnd();
    virtual void DoItemSave(TGtTreeItem* item, TStream& stream);
    virtual void DoItemLoad(TGtTreeItem* item, TStream& stream);
    virtual void DoHotTrack(TGtTreeItem* oldItem, TGtTreeItem* newItem);
    virtual void DoScroll(TScrollBarKind kind, TGtScrollCode code);
    virtual void DoShowHint(TGtTreeItem* item, std::string& text, THintWindow* hintWindow, POINT mousePos,
                            bool& doShowHint);
    // The image an item without one of its own shows: the handler starts
    // from the item's ImageIndex or ImageIndex2.
    virtual int DoGetPicture(TGtTreeItem* item);
    virtual int DoGetPicture2(TGtTreeItem* item);
    virtual void DoItemPreDraw(TGtTreeItem* item);
    virtual void DoItemDraw(TGtTreeItem* item, TCanvas& surface, TRect r, int sectionIndex);
    virtual void DoAfterItemDraw(TCanvas& canvas, TGtTreeItem* item, TRect itemRect, bool& drawFocusRect);
    // The width an owner-drawn cell needs; Size stays as given without a
    // handler.
    virtual void DoMeasureItemPart(TGtTreeItem* item, int sectionIndex, SIZE& size);
    virtual void DoTryEdit(TGtTreeItem* item, TGtHeaderSection* section, TFieldTypes& cellType, bool& canEdit);
    virtual void DoEditRequest(TGtTreeItem* item, TGtHeaderSection* section);
    virtual void DoTuneUpInplaceEdit(TGtTreeItem* item, int sectionIndex, TCustomEdit* editor);
    virtual void DoComboEditShow(TGtTreeItem* item, TGtHeaderSection* section, TComboBox* combobox);
    // While these two run, deleting items does not end the edit.
    virtual void DoValidate(TGtTreeItem* item, TGtHeaderSection* section, std::string& text, bool& accept);
    virtual void DoValidateCombo(TGtTreeItem* item, TGtHeaderSection* section, TComboBox* combo, bool& accept);
    virtual void DoColumnClick(int sectionIndex);
    virtual void DoColumnResize(int sectionIndex);
    virtual void DoColumnMove(TGtHeaderSection* section, int oldPos, int newPos);
    virtual void DoHeaderDraw(TGtHeaderSection* section, TRect r, bool pressed);
    virtual void DoMeasureSection(TGtHeaderSection* section, int& size);
    virtual void DoHeaderLookup(TGtHeaderSection* section, std::string& text);
    virtual void DoHeaderLookupDone(TGtHeaderSection* section, const std::string& text, bool accepted);
    virtual void DoHeaderSectionExpand(TGtHeaderSection* section);
    virtual void DoHeaderSectionCollapse(TGtHeaderSection* section);

protected:
    // The header's section changes, moves and new sections.
    virtual void HeaderSectionChange(TGtHeaderSection* section, TSectionChangeMode change);
    virtual void HeaderSectionMove(TGtHeaderSection* section, int oldPos, int newPos);
    virtual void HeaderSectionCreate(TGtHeaderSection* section);
    virtual TGtTreeItems* CreateItems() { return new TGtTreeItems(this); }
    virtual TGtHeader* CreateHeader() { return new TGtHeader(this); }
    virtual TGtTreeView* CreateView();
    virtual int DefineLineHeight();
    void Loaded() override;
    // The picture of the dragged rows, while a drag of them lasts.
    TCustomImageList* GetDragImages() override;
    void Notification(TComponent* component, TOperation operation) override;
    // The items' "Data".
    void DefineProperties(TFiler& filer) override;
    void WndProc(TMessage& message) override;
    void CreateWnd() override;
    void CreateParams(TCreateParams& params) override;
    void Resize() override;
    void Paint() override;

private:
    friend class TGtTreeItem;
    friend class TGtTreeItems;
    friend class TGtTreeView;
    friend class TGtItemWatch;

    // Work the end of the outermost update carries out.
    enum TWork : unsigned {
        wRefill = 1, wRepaintAll = 2, wRecount = 4, wRepaintRows = 8, wUpdate = 16
    };
    void Mark(unsigned work) { work_ |= work | wUpdate; }
    void Remeasure();
    // A look setting: re-measure without columns, repaint the rows.
    void SetLook(bool& field, bool value);
    // Stores a changed value and marks the work: answers whether it
    // changed.
    template <class T>
    bool Store(T& field, T value, unsigned work)
    {
        if (field == value) return false;
        const TGtUpdateScope update(*this);
        field = value;
        Mark(work);
        return true;
    }
    // Stores a changed value: answers whether it changed.
    template <class T>
    static bool Change(T& field, T value)
    {
        if (field == value) return false;
        field = value;
        return true;
    }
    // Marks the work and carries it out unless inside an update.
    void MarkNow(unsigned work)
    {
        const TGtUpdateScope update(*this);
        Mark(work);
    }
    // The selection shows in its focused colours.
    bool SelectionShows() const { return Focused() || !hideSelection_; }
    // A change of the drag target's look shows at once, the drag image
    // out of its way.
    void RedrawDragTarget();
    void SetImageList(TCustomImageList*& field, TCustomImageList* images);
    void BindViewEvents();
    // The object a handler of the tree hears of: the tree for its view or
    // a drag of it.
    TObject* ForTree(TObject* object);
    // A null glyph of the check boxes also turns CustomCheckboxes off.
    void CopyGlyph(TBitmap& glyph, const TBitmap* bitmap, bool checkBox);
    void BindHeaderEvents();
    // The header's lookup text: with AutoLookup the first visible item
    // after the focused one whose cell begins with it is focused.
    void HeaderLookup(TGtHeaderSection* section, const std::string& text);
    bool inAutoSizeAll_ = false;
    // Scrolls the item, made visible, to the first row or the last.
    void ShowItem(TGtTreeItem* item, bool atBottom);
    void ProcessUpdate();
    // Outside any update, the marked work is done now.
    void ProcessIfIdle();
    void Recount();
    void UpdateScrollBars();
    bool UpdateHorzBar();
    bool UpdateVertBar();
    // Onto the tree's bar, and the system's bar of the window without bars
    // of the tree's own.
    void SetBarInfo(TGtScrollBar& bar, int which, SCROLLINFO& info);
    // The bar's position follows the view's.
    void BarFollows(TGtScrollBar& bar, int position);
    void LayoutPieces();
    void FocusMoved();
    void DelayTick();
    // The item is being deleted: the selection moves on from it, and
    // nothing may keep it. The item the focus goes to once it is gone comes
    // into Heir when it held the focus.
    void ItemLeaving(TGtTreeItem* item, TGtItemWatch& heir);
    // The item's own deletion handler has run: the view lets go of what
    // that handler gave it of the item, which it may have brought back
    // among the rows, under the mouse or into a drag's way.
    void ItemLeft(TGtTreeItem* item);
    // Where the selection and the focus of an item on its way out, or under
    // one, go: the previous sibling of the outermost item going, else the
    // next one at the top level, or the parent below it, passing over
    // siblings on their way out too.
    static TGtTreeItem* Successor(const TGtTreeItem* item);
    // An item on its way out, or under one: nothing may keep it, freed once
    // it goes.
    static bool OnItsWayOut(const TGtTreeItem* item) { return item->OutermostLeaving(); }
    // The first item after one leaving that is not on its way out.
    static TGtTreeItem* Staying(TGtTreeItem* item);
    // The heir of the focus that went with an item deleted takes it, unless
    // a handler has focused another item meanwhile.
    void FocusHeir(TGtTreeItem* heir);
    // An open edit ends, cancelled, before the item goes; the item, or one
    // below it, is not validated.
    void EndEditForDeletion(TGtTreeItem* item);
    // The items whose deletion waited for the items below them to go, or
    // for a walk to end: deleted once no deletion is under way.
    void DeleteWaiting();
    // Runs Walk with the deletions its handlers ask for held until it is
    // over: a sort, a stream, a paint or a measure walks lists that a
    // deletion would change under it.
    void HoldingDeletions(const std::function<void()>& walk);
    // Tells each item of the flat list from First to Last, passing over
    // hidden subtrees with SkipHidden. The handlers told may delete any
    // items: those of the run still there are told, each once, and no other.
    void TellRun(int first, int last, bool skipHidden, const std::function<void(TGtTreeItem*)>& tell);
    // Scrolls to the item and focuses it: answers whether it is still
    // there, which the handlers told of both may end.
    bool ShowAndFocus(TGtTreeItem* item);
    void ItemSelectedChanged(TGtTreeItem* item, bool selected);
    // Selects, or inverts the selection of, each item reached, passing over
    // hidden items and collapsed subtrees as asked.
    void SelectEach(bool invert, bool skipHidden, bool skipCollapsed);
    // The sort the header's columns ask for, from the section's settings.
    void SortBySection(int section);
    bool SortsOnAdd() const { return SortMode == smAdd || SortMode == smAddClick; }
    void HeaderSectionClick(TGtHeaderSection* section);

    std::unique_ptr<TGtTreeItems> items_;
    TGtTreeView* view_ = nullptr;
    TGtHeader* header_ = nullptr;
    TGtScrollBar* horzBar_ = nullptr;
    TGtScrollBar* vertBar_ = nullptr;
    std::unique_ptr<TGtScrollBarStyles> horzStyles_;
    std::unique_ptr<TGtScrollBarStyles> vertStyles_;
    TBitmap plusBmp_;
    TBitmap minusBmp_;
    TBitmap plusPicture_;
    TBitmap minusPicture_;
    TBitmap checkBoxGlyph_;
    TBitmap radioButtonGlyph_;
    TGtFlatList allItems_;
    std::unique_ptr<TGtItemList> selection_;
    // Where GetNextSelected found its last answer.
    mutable int nextSelected_ = 0;
    TTimer delayTimer_;
    TGtTreeItem* changedItem_ = nullptr;
    // The innermost of the watches standing over items told to handlers.
    TGtItemWatch* watches_ = nullptr;
    // An item is being deleted; the items asked for meanwhile above one on
    // its way out wait for it to go.
    bool deleting_ = false;
    bool holdingDeletions_ = false;
    std::vector<TGtTreeItem*> waiting_;
    TChangeLink imageLink_;

    int updateCount_ = 0;
    unsigned work_ = 0;
    bool sortPending_ = false;
    bool processing_ = false;
    bool inLayout_ = false;
    bool barsFollowing_ = false;
    int sortSuppression_ = 0;
    int topIndex_ = 0;
    int bottomIndex_ = 0;
    int leftPosition_ = 0;
    int visibleCount_ = 0;
    int hiddenCount_ = 0;
    bool horzShown_ = false;
    bool vertShown_ = false;
    int headerHeightAtLayout_ = 0;
    // Read while loading, applied once loaded.
    int loadedHeaderHeight_ = -1;
    bool mouseIn_ = false;
    bool viewFocused_ = false;
    bool inValidation_ = false;
    // Some item's selection changed since a click or key began.
    bool selectionChanged_ = false;

    int lineHeight_ = 17;
    bool autoLineHeight_ = true;
    int itemIndent_ = 17;
    bool showLines_ = true;
    bool showRoot_ = false;
    bool showButtons_ = true;
    bool showRootButtons_ = true;
    bool showImages_ = true;
    bool showCheckboxes_ = false;
    bool showColumns_ = false;
    int mainTreeColumn_ = 0;
    bool filteredVisibility_ = false;
    TColor bkColor_ = clWindow;
    TColor textColor_ = clWindowText;
    bool horizontalLines_ = false;
    bool verticalLines_ = false;
    bool rowSelect_ = true;
    int selectColumn_ = -1;
    bool autoExpand_ = false;
    bool moveFocusOnCollapse_ = false;
    TCustomImageList* images_ = nullptr;
    TCustomImageList* images2_ = nullptr;
    bool useCustomScrollBars_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    TScrollStyle forcedScrollBars_ = ssNone;
    bool hideHorzScrollBar_ = false;
    bool hideVertScrollBar_ = false;
    bool scrollbarOpposite_ = false;
    bool rightAlignedText_ = false;
    bool showEmptyImages_ = false;
    bool showEmptyImages2_ = false;
    bool changeStateImage_ = false;
    TColor linesColor_ = clBtnFace;
    TPenStyle linesStyle_ = psDot;
    TColor divLinesColor_ = clBtnFace;
    bool verticalLinesLong_ = true;
    bool barStyle_ = false;
    TColor focusedSelectColor_ = clHighlight;
    TColor focusedSelectTextColor_ = clHighlightText;
    TColor hideSelectColor_ = clBtnFace;
    TColor hideSelectTextColor_ = clBtnShadow;
    bool hideSelection_ = false;
    TColor trackColor_ = clHighlight;
    bool rowHotTrack_ = false;
    bool underlineTracked_ = true;
    bool drawFocusRect_ = true;
    bool hideFocusRect_ = false;
    TDragTargetDraw dragTrgDrawMode_ = SelColorRect;
    TColor dragRectAcceptColor_ = static_cast<TColor>(0x8000);
    TColor dragRectDenyColor_ = static_cast<TColor>(0xFF);
    bool flat_ = false;
    bool flatFocusedScrollbars_ = true;
    TGtFlatBorderType activeBorderType_ = fbtSunken;
    TGtFlatBorderType inactiveBorderType_ = fbtSunkenOuter;
    bool customPlusMinus_ = false;
    bool plusMinusTransparent_ = false;
    bool customCheckboxes_ = false;
    bool rightAlignedTree_ = false;
    bool barStyleVerticalLines_ = false;
};

class TGtTree : public TCustomGtTree {
public:
    using TCustomGtTree::TCustomGtTree;
    std::string ClassName() const override { return "TGtTree"; }
};
