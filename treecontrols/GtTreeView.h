#pragma once
// The tree's client window: the rows on screen, their layout and painting,
// and the mouse, keys, wheel, scroll requests and incremental search that
// act on them.
#include "DragDrop.h"
#include "GtHintWnd.h"
#include "GtList.h"
#include "GtScrollBar.h"
#include "GtTreeItem.h"
#include "Threads.h"
#include "Timers.h"
#include "WinControls.h"

#include <memory>
#include <mutex>
#include <string>

class TCustomGtTree;
class TCustomImageList;
class TGtHeaderSection;
class TApplicationEvents;
class TGtSearchTimeout;
struct TGtRowColors;

// The drag of a tree's items: it stands for the tree, whose drag cursor it
// shows, and frees itself when the drag ends.
class TGtTreeDragObject : public TDragControlObject {
public:
    using TDragControlObject::TDragControlObject;
    std::string ClassName() const override { return "TGtTreeDragObject"; }
    TCursor GetDragCursor(bool accepted, int x, int y) override;
    void Finished(TObject* target, int x, int y, bool accepted) override;
};

class TGtTreeView : public TCustomControl {
public:
    explicit TGtTreeView(TCustomGtTree* tree);
    ~TGtTreeView() override;
    std::string ClassName() const override { return "TGtTreeView"; }

    TCustomGtTree* Tree() const { return tree_; }
    int RowCount() const { return rows_.Count(); }
    TGtTreeItem* Row(int index) const { return static_cast<TGtTreeItem*>(rows_.Get(index)); }
    int RowOf(const TGtTreeItem* item) const { return rows_.IndexOf(const_cast<TGtTreeItem*>(item)); }
    // The row's rectangle; empty outside the rows on screen.
    TRect RowRect(int row) const;
    TGtTreeItem* ItemAtY(int y) const;
    // Rows of the line height that fit the view, the last one cut.
    int RowsThatFit() const;
    int RowsHeight() const;
    // The item, part and column at a point of the view.
    TGtTreeItem* GetItemAt(int x, int y, TSTItemPart& part, int& column) const;
    int Widest() const { return widest_; }
    const std::string& SearchText() const { return searchText_; }
    TGtTreeItem* Tracked() const { return tracked_; }

    void FillRows(int topIndex);
    // The top index that Index comes to: 0 for one below 0, the last page
    // for one past the rows.
    int ClampTop(int index) const;
    void SetTopIndex(int index);
    void SetLeftPosition(int value);
    void MeasureWidest();
    void InvalidateRows();
    void RepaintRow(TGtTreeItem* item);
    void RepaintRowSpan(TGtTreeItem* item, int left, int right);
    void HorzScroll(TGtScrollCode code, int position);
    void VertScroll(TGtScrollCode code, int position);

    // ---- In-place editing
    // Edits the cell of the item in Column (-1: the main one); null raises
    // EGtTreeError "GtTree item not specified".
    void EditItem(TGtTreeItem* item, int column);
    // Ends an edit, taking its value unless cancelled; answers True.
    bool EndEdit(bool cancel);
    bool Editing() const { return editing_; }
    TWinControl* Editor() const { return editor_.get(); }
    TGtTreeItem* EditedItem() const { return editItem_; }

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Resize() override;
    void DoStartDrag(TDragObject*& dragObject) override;
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;
    void DragCanceled() override;
    void DoEndDrag(TObject* target, int x, int y) override;

private:
    friend class TCustomGtTree;
    friend class TGtSearchTimeout;

    void ForgetItem(TGtTreeItem* item);
    // ---- Painting (Row: the row's rectangle in the view, right and bottom
    // outside it)
    void PaintView();
    void PaintRow(TCanvas& canvas, TGtTreeItem* item, const TRect& row);
    void PaintMainCell(TCanvas& canvas, TGtTreeItem* item, const TRect& row, const TGtRowColors& colors);
    void PaintColumnCell(TCanvas& canvas, TGtTreeItem* item, const TGtHeaderSection& section, const TRect& row,
                         const TGtRowColors& colors);
    // Each answers the left edge after what it drew.
    int PaintCheckBox(TCanvas& canvas, TGtTreeItem* item, const TRect& row, int left);
    int PaintImages(TCanvas& canvas, TGtTreeItem* item, const TRect& row, int left);
    // A cell text's drawing flags: single line, vertically centred, cut
    // with an ellipsis; right to left with RightAlignedText.
    UINT TextFlags(UINT align) const;
    TGtRowColors SelectionColors() const;
    TGtRowColors DragColors() const;
    void PaintLines(TCanvas& canvas, TGtTreeItem* item, const TRect& row, int left);
    void PaintButton(TCanvas& canvas, TGtTreeItem* item, const TRect& cell);
    // The main cell's left and right edges in the view.
    TRect MainCellSpan() const;
    // Where an item's row is laid out from the main cell's left edge: its
    // lines, button, check box, images and text start there.
    int MainCellLeft(const TGtTreeItem* item) const;
    // A part of the main cell laid out from the left, where it is drawn:
    // mirrored in the cell with RightAlignedTree.
    TRect Placed(const TRect& r) const;
    // Focuses Item as a key or click does, with the selection rules of the
    // shift state.
    void MoveFocus(TGtTreeItem* item, TShiftState shift, bool delayed);
    // A click or key begins, and ends telling of the selection when it
    // changed.
    void WatchSelection();
    void TellSelection();
    TGtTreeItem* Step(TGtTreeItem* from, int rows) const;
    // Scrolls by whole rows until the opened item's subtree fits below it,
    // or the item reaches the top.
    void ShowSubtree(TGtTreeItem* item);
    // Opens the item and shows its subtree, unless a handler told of the
    // opening deletes it.
    void OpenSubtree(TGtTreeItem* item, bool recursive);
    // Closes an open item, opens a closed one.
    void ToggleExpanded(TGtTreeItem* item);
    void SetTracked(TGtTreeItem* item);
    void Search(char key);
    void SearchEnded();
    // Tells the search thread to end and waits for it, unheard.
    void StopSearchThread();
    void ToggleSelection(TGtTreeItem* item);
    // Clicks and keys focus, select and anchor only such an item, one that
    // stays; keys move the focus only to one that is enabled too.
    bool TakesFocus(const TGtTreeItem* item) const;
    bool KeysReach(const TGtTreeItem* item) const { return item->Enabled() && TakesFocus(item); }
    // Puts the editor of the kind over the cell; null when the kind has
    // none.
    TWinControl* MakeEditor(TFieldTypes kind, const std::string& text);
    // The editor's key: Enter and Escape end the edit.
    bool EditorKey(WORD key);
    void ArmEdit(TGtTreeItem* item, int column);
    // ---- Controls that cells carry
    const TGtCellStyle* ColumnStyle(const TGtTreeItem* item, const TGtHeaderSection& section) const;
    TWinControl* CellControl(TGtTreeItem* item, int column) const;
    // The mouse message, in the cell's coordinates, to the control of the
    // cell at a point of the view: answers whether that cell carries one.
    // Item is the cell's, null once a handler of the control deletes it.
    bool SendCellControl(UINT message, TShiftState shift, int x, int y, TGtTreeItem*& item, int& column);
    // Each answers whether a cell's control took the mouse from the view.
    bool CellControlPress(TMouseButton button, TShiftState shift, int x, int y);
    bool CellControlRelease(TMouseButton button, TShiftState shift, int x, int y);
    bool CellControlMove(TShiftState shift, int x, int y);
    bool CellControlDoubleClick(TMouseButton button, TShiftState shift, int x, int y);
    // The control pressed last hears of a release outside its cell.
    void ReleaseCellControl(TMouseButton button);

    void SetDragTarget(TGtTreeItem* item, int x, int y);
    // The picture of the selected rows on screen that follows the pointer,
    // by the tree's DragImageMode.
    void BuildDragImage();
    void DragScrollTick();
    // The drag is over the view no more: timers stop, the target goes.
    void DragEnded();
    // Line hints: a row's whole text over a row that cuts it off.
    void LineHintMove(int x, int y);
    void ShowLineHint();
    void MakeLineHint();
    void HideLineHint();
    // Any message of the program that should take a line hint away.
    void LineHintMessage(const MSG& msg);
    // The item under the mouse lends its own hint to the view's.
    void ItemHintMove(int x, int y);

    TCustomGtTree* tree_;
    TGtList rows_;
    int widest_ = -1;
    TGtTreeItem* focused_ = nullptr;
    TGtTreeItem* selected_ = nullptr;
    TGtTreeItem* anchor_ = nullptr;
    TGtTreeItem* tracked_ = nullptr;
    TGtTreeItem* dragTarget_ = nullptr;
    TGtTreeItem* hintItem_ = nullptr;
    TGtTreeItem* editItem_ = nullptr;
    bool painting_ = false;

    std::unique_ptr<TWinControl> editor_;
    bool editing_ = false;
    bool endingEdit_ = false;
    TFieldTypes editKind_ = sftText;
    int editColumn_ = -1;
    bool savedHideSelection_ = false;
    TTimer editTimer_;
    TGtTreeItem* armedItem_ = nullptr;
    int armedColumn_ = -1;
    // The item of the last plain click: a second click on it edits.
    TGtTreeItem* clickedItem_ = nullptr;
    POINT pressAt_{};
    // The press was a plain one on the text of the item clicked before.
    bool secondClick_ = false;
    // A plain press on a selected item of several, completed at release.
    TGtTreeItem* pendingClick_ = nullptr;
    // The cell whose control took the last press.
    TGtTreeItem* capturedItem_ = nullptr;
    int capturedColumn_ = 0;
    bool scrollEnds_ = false;

    bool buttonDown_ = false;
    bool dragStarted_ = false;
    bool dragAccepted_ = false;
    int dragScrollBy_ = 0;
    // A drag is over the view: no item hints meanwhile.
    bool dragOver_ = false;
    std::unique_ptr<TCustomImageList> dragImages_;
    TTimer dragScrollTimer_;
    TTimer dragExpandTimer_;

    TTimer lineHintTimer_;
    TTimer lineHintHideTimer_;
    std::unique_ptr<TGtHintWindow> lineHint_;
    POINT lineHintAt_{};
    TGtTreeItem* lineHintItem_ = nullptr;
    TGtTreeItem* itemHint_ = nullptr;
    std::unique_ptr<TApplicationEvents> hintWatch_;

    std::string searchText_;
    std::unique_ptr<TGtSearchTimeout> search_;
};

// Clears the search text between 500 and 1000 ms after the last key: it
// sleeps 500 ms, and ends unless a key came meanwhile.
class TGtSearchTimeout : public TThread {
public:
    explicit TGtSearchTimeout(TGtTreeView& view) : view_(view) {}
    ~TGtSearchTimeout() override;
    std::string ClassName() const override { return "TSearchTextTimeoutThread"; }
    // Another key: the timeout starts again. False once the thread is
    // ending, too late for that.
    bool KeepAlive();
    // The time ran out: the thread is on its way out.
    bool Ending();

protected:
    void Execute() override;

private:
    TGtTreeView& view_;
    std::mutex lock_;
    bool keepAlive_ = false;
    bool ending_ = false;
};
