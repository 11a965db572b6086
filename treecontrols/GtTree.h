#pragma once
// The tree and grid control: a view that paints and takes input, a header
// for columns, two scroll bars that draw themselves and the item
// collection. Every change only marks work that the end of the outermost
// update carries out once: a recount, a refill of the rows on screen, the
// scroll bars and the repaint.
#include "Forms.h"
#include "Graphics.h"
#include "GtHeader.h"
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
    void SelectAll() { SelectAllEx(false); }
    void InvertSelection() { InvertSelectionEx(false); }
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

    bool ShowEmptyImages = false;
    bool ShowEmptyImages2 = false;
    bool ChangeStateImage = false;
    TColor LinesColor = clBtnFace;
    TPenStyle LinesStyle = psDot;
    TColor DivLinesColor = clBtnFace;
    bool VerticalLinesLong = true;
    bool BarStyle = false;
    bool OwnerDrawByColumn = true;
    std::string OwnerDrawMask = "~~@~~";
    TColor FocusedSelectColor = clHighlight;
    TColor FocusedSelectTextColor = clHighlightText;
    TColor HideSelectColor = clBtnFace;
    TColor HideSelectTextColor = clBtnShadow;
    bool HideSelection = false;
    TColor TrackColor = clHighlight;
    bool RowHotTrack = false;
    bool UnderlineTracked = true;
    bool Tracking = true;
    bool DrawFocusRect = true;
    bool HideFocusRect = false;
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
    TDragTargetDraw DragTrgDrawMode = SelColorRect;
    TColor DragRectAcceptColor = static_cast<TColor>(0x8000);
    TColor DragRectDenyColor = static_cast<TColor>(0xFF);
    THintModes LineHintMode = shmLong;
    TColor LineHintColor = clWindow;
    int LineHintTimeout = 3000;
    bool HideHintOnMove = true;
    bool HideHintOnTimer = false;
    bool UseSystemHintColors = false;
    char PathSeparator = '\\';
    bool Flat = false;
    bool FlatFocusedScrollbars = true;
    TGtFlatBorderType ActiveBorderType = fbtSunken;
    TGtFlatBorderType InactiveBorderType = fbtSunkenOuter;
    bool CustomPlusMinus = false;
    bool PlusMinusTransparent = false;
    bool CustomCheckboxes = false;
    bool RightAlignedTree = false;

    // ---- Events
    TNotifyEvent OnItemFocused;
    TGtChangingEvent OnChanging;
    TNotifyEvent OnAfterSelectionChange;
    TGtItemEvent OnItemSelectedChange;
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

    // ---- Dispatchers
    virtual void DoItemFocused();
    virtual void DoChanging(TGtTreeItem* item, bool& allowChange);
    virtual void DoItemChange(TGtTreeItem* item, TItemChangeMode mode);
    virtual void DoItemExpanding(TGtTreeItem* item, bool& canProcess);
    virtual void DoItemCollapsing(TGtTreeItem* item, bool& canProcess);
    virtual void DoItemExpand(TGtTreeItem* item);
    virtual void DoItemCollapse(TGtTreeItem* item);
    virtual void DoItemChecked(TGtTreeItem* item);
    virtual void DoItemDelete(TGtTreeItem* item);
    virtual void DoCompareItems(TGtTreeItem* item1, TGtTreeItem* item2, int& res);
    virtual void DoItemSelectedChange(TGtTreeItem* item);
    virtual void DoAfterSelectionChange();
    virtual void DoSortBegin();
    virtual void DoSortEnd();
    virtual void DoItemSave(TGtTreeItem* item, TStream& stream);
    virtual void DoItemLoad(TGtTreeItem* item, TStream& stream);
    virtual void DoColumnClick(int sectionIndex);
    virtual void DoColumnResize(int sectionIndex);
    virtual void DoScroll(TScrollBarKind kind, TGtScrollCode code);
    // The view's own events, fired again as the control's, positions moved
    // into its coordinates.
    virtual void DoViewMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DoViewMouseMove(TShiftState shift, int x, int y);
    virtual void DoViewMouseUp(TMouseButton button, TShiftState shift, int x, int y);

protected:
    virtual TGtTreeItems* CreateItems() { return new TGtTreeItems(this); }
    virtual TGtHeader* CreateHeader() { return new TGtHeader(this); }
    virtual TGtTreeView* CreateView();
    virtual int DefineLineHeight();
    void Loaded() override;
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
    void SetImageList(TCustomImageList*& field, TCustomImageList* images);
    void BindViewEvents();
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
    void LayoutPieces();
    void FocusMoved();
    void DelayTick();
    // The item is being deleted: selection and focus move on from it, and
    // nothing may keep it.
    void ItemLeaving(TGtTreeItem* item);
    void ItemSelectedChanged(TGtTreeItem* item, bool selected);
    // The sort the header's columns ask for, from the section's settings.
    void SortBySection(int section);
    bool SortsOnAdd() const { return SortMode == smAdd || SortMode == smAddClick; }
    void HeaderSectionClick(TGtHeaderSection* section);
    TGtTreeItem* AtAbsolute(int index) const;
    int LastDescendantIndex(int index) const;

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
    TGtList allItems_;
    std::unique_ptr<TGtList> selection_;
    TTimer delayTimer_;
    TGtTreeItem* changedItem_ = nullptr;
    TChangeLink imageLink_;

    int updateCount_ = 0;
    unsigned work_ = 0;
    bool sortPending_ = false;
    bool processing_ = false;
    bool inLayout_ = false;
    int sortSuppression_ = 0;
    int topIndex_ = 0;
    int bottomIndex_ = 0;
    int leftPosition_ = 0;
    int visibleCount_ = 0;
    int hiddenCount_ = 0;
    bool horzShown_ = false;
    bool vertShown_ = false;
    int headerHeightAtLayout_ = 0;
    bool mouseIn_ = false;
    bool viewFocused_ = false;
    bool inValidation_ = false;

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
};

class TGtTree : public TCustomGtTree {
public:
    using TCustomGtTree::TCustomGtTree;
    std::string ClassName() const override { return "TGtTree"; }
};
