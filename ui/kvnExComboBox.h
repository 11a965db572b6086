#pragma once
// A combo-box-like picker whose drop-down is a window of two trees side by
// side: classes on the left, the contents of the class under the pointer on
// the right. Hovering shows and highlights, a click or Enter chooses, and
// content rows may carry a delete button. It keeps row data for its owner
// and knows nothing of what the rows stand for.
#include <functional>
#include <memory>

#include "ExtCtrls.h"
#include "Forms.h"
#include "GtTree.h"
#include "ImageList.h"

using TkvnExComboBoxItemFocusedChangeEvent =
    std::function<void(TObject* sender, TGtTreeItem* oldItem, TGtTreeItem* newItem)>;
using TkvnExComboBoxItemSelectedChangeEvent =
    std::function<void(TObject* sender, TGtTreeItem* classItem, TGtTreeItem* contentItem)>;
using TkvnExComboBoxItemDeletedEvent =
    std::function<void(TObject* sender, TGtTreeItem* classItem, TGtTreeItem* contentItem)>;

class TkvnExComboBox;

// The drop-down: a borderless pop-up form owned by the combo box.
class TkvnExDropWindow : public TForm {
public:
    explicit TkvnExDropWindow(TkvnExComboBox* comboBox);
    std::string ClassName() const override { return "TkvnExDropWindow"; }

    TGtTree* ClassTree() const { return classTree_; }
    TGtTree* ContentTree() const { return contentTree_; }
    TGtTreeItem* ChosenClass() const { return chosenClass_; }
    TGtTreeItem* ChosenContent() const { return chosenContent_; }
    void SetChosenClass(TGtTreeItem* item) { chosenClass_ = item; }
    void SetChosenContent(TGtTreeItem* item) { chosenContent_ = item; }
    bool Closing() const { return closing_; }
    void SetClosing(bool closing) { closing_ = closing; }
    bool DeleteButtonsVisible() const { return deleteButtons_; }
    void SetDeleteButtonsVisible(bool visible) { deleteButtons_ = visible; }
    void SetColors(TColor selected, TColor tracked);
    void SetArrowImages(const TBitmap* focused, const TBitmap* selected);
    void SetDeleteImages(const TBitmap* focused, const TBitmap* selected);
    // Where a row's delete button lies in the content tree.
    TRect DeleteZone(TGtTreeItem* item);
    // Gives the tree the focus, unless the window is closing.
    void FocusTree(TGtTree* tree);

protected:
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;

private:
    TGtTree* MakeTree(TWinControl* parent, bool multiLine);
    void ClassTreeMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void ClassTreeHotTrack(TObject* sender, TGtTreeItem* oldItem, TGtTreeItem* newItem);
    void ClassTreeKeyUp(TObject* sender, WORD& key, TShiftState shift);
    void ContentTreeMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void ContentTreeHotTrack(TObject* sender, TGtTreeItem* oldItem, TGtTreeItem* newItem);
    void ContentTreeMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void ContentTreeKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void ClassItemDraw(TObject* sender, TGtTreeItem* item, TCanvas& canvas, TRect r, int section);
    void ContentItemDraw(TObject* sender, TGtTreeItem* item, TCanvas& canvas, TRect r, int section);
    void ItemPostDraw(TGtTree* tree, TCanvas& canvas, TGtTreeItem* item, TRect row);
    // Tracking a row selects and focuses it, highlighted by whether it is
    // the chosen one.
    void Track(TGtTree* tree, TGtTreeItem* item, TGtTreeItem* chosen);
    // The x where a picture at the right end of Tree's rows starts.
    int RightPictureLeft(TGtTree* tree, int pictureWidth);
    TRect RowRect(TGtTree* tree, TGtTreeItem* item);

    TkvnExComboBox* comboBox_;
    bool closing_ = false;
    TColor selectedColor_;
    TColor trackedColor_;
    TGtTreeItem* chosenClass_ = nullptr;
    TGtTreeItem* chosenContent_ = nullptr;
    TGtTree* classTree_ = nullptr;
    TSplitter* splitter_ = nullptr;
    TGtTree* contentTree_ = nullptr;
    TBitmap focusedArrow_, selectedArrow_;
    TBitmap focusedDelete_, selectedDelete_;
    // The delete picture the row under the pointer shows.
    TBitmap currentDelete_;
    bool deleteButtons_ = false;
};

class TkvnExComboBox : public TCustomPanel {
public:
    explicit TkvnExComboBox(TComponent* owner);
    std::string ClassName() const override { return "TkvnExComboBox"; }

    bool IsClassMultiLines() const { return classMultiLines_; }
    void SetIsClassMultiLines(bool value);
    bool IsContentMultiLines() const { return contentMultiLines_; }
    void SetIsContentMultiLines(bool value);
    bool DroppedDown() const { return droppedDown_; }
    // True always drops down (again), False always closes.
    void SetDroppedDown(bool value);
    TkvnExDropWindow* DropWindow() const { return dropWindow_; }
    int DropWindowWidth() const { return dropWindowWidth_; }
    void SetDropWindowWidth(int width) { dropWindowWidth_ = width; }
    int DropWindowHeight() const { return dropWindowHeight_; }
    void SetDropWindowHeight(int height) { dropWindowHeight_ = height; }
    TColor SelectedColor() const { return selectedColor_; }
    void SetSelectedColor(TColor color);
    TColor TrackedColor() const { return trackedColor_; }
    void SetTrackedColor(TColor color);
    // The chosen rows as the owner sets them; the drop window's follow.
    TGtTreeItem* ClassSelected() const { return classSelected_; }
    void SetClassSelected(TGtTreeItem* item);
    TGtTreeItem* ContentSelected() const { return contentSelected_; }
    void SetContentSelected(TGtTreeItem* item);
    // The owner's own value.
    void* SelectedData = nullptr;

    TGtTreeItem* AddClassItem(const std::string& caption, int imageIndex, void* data);
    TGtTreeItem* AddContentItem(const std::string& caption, int imageIndex, void* data);
    void ClearClassItems();
    void ClearContentItems();
    void ClearFocusedItems();
    // A null argument keeps the image that was there.
    void SetClassImages(TCustomImageList* images);
    void SetContentImages(TCustomImageList* images);
    void SetArrowImages(const TBitmap* focused, const TBitmap* selected);
    void SetDeleteImages(const TBitmap* focused, const TBitmap* selected);
    void SetDeleteButtonsVisible(bool visible);
    void DropDown();
    void CloseUp();
    // Closes an open drop window, else drops it down; the click of the
    // press that closed it already leaves it closed.
    void ToggleDropDown();

    TkvnExComboBoxItemFocusedChangeEvent OnClassItemFocusedChange;
    TkvnExComboBoxItemFocusedChangeEvent OnContentItemFocusedChange;
    TkvnExComboBoxItemSelectedChangeEvent OnItemSelected;
    TkvnExComboBoxItemDeletedEvent OnItemDeleted;

protected:
    void Resize() override;
    void WndProc(TMessage& message) override;

private:
    friend class TkvnExDropWindow;
    void SetSectionStyle(TGtTree* tree, bool multiLine);
    // The left button is down with the pointer on this control.
    bool PressedOnItself();
    bool Contains(HWND window);

    bool classMultiLines_ = false;
    bool contentMultiLines_ = false;
    bool droppedDown_ = false;
    // The drop window went as a press on this control took the activation:
    // the click that ends that press must not open it again.
    bool closedByOwnPress_ = false;
    TkvnExDropWindow* dropWindow_ = nullptr;
    int dropWindowWidth_;
    int dropWindowHeight_ = 224;
    TColor selectedColor_ = static_cast<TColor>(12549397);
    TColor trackedColor_ = static_cast<TColor>(12632256);
    TGtTreeItem* classSelected_ = nullptr;
    TGtTreeItem* contentSelected_ = nullptr;
};
