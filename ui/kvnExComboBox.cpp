/*
 * A panel that opens a borderless pop-up holding two owner-drawn trees side by side: a class list
 * on the left and a content list on the right. The combo box owns the drop window and forwards
 * colours, images and items to it, and the chosen class and content rows are kept in both objects.
 * Hovering tracks and highlights rows, and keys move between the trees. A release or Enter in the
 * content tree records the chosen pair, closes the list and fires OnItemSelected, while a press on
 * a row's delete picture fires OnItemDeleted instead. closedByOwnPress_, shared by both classes,
 * stops a press on the combo box that just closed the list from reopening it.
 */
#include "kvnExComboBox.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <windowsx.h>

#include "FormBuilder.h"
#include "GtTreeView.h"
#include "StringLists.h"

namespace {

constexpr TColor kTreeBack = static_cast<TColor>(0xFFFFFE);
constexpr TColor kTrackFocusColor = static_cast<TColor>(12632256);
// The class tree's width; RightPictureLeft also uses it as the least width when placing pictures
// at a row's right end.
constexpr int kClassTreeWidth = 200;
// Widths of the icon strip at the left of class rows and of content rows, where ItemPostDraw
// recolours highlight pixels.
constexpr int kClassStrip = 64;
constexpr int kContentStrip = 36;

uint32_t DibPixel(TColor colour)
{
    const COLORREF rgb = ColorToRGB(colour);
    // GDI colours hold red in the low byte, while a 32-bit DIB pixel read as an integer holds red
    // in bits 16-23. Red 0x12, green 0x34 and blue 0x56 give 0x123456.
    return uint32_t{GetRValue(rgb)} << 16 | uint32_t{GetGValue(rgb)} << 8 | GetBValue(rgb);
}

// Every pixel of Area on the device context that shows From shows To
// instead, except inside Keep.
void ReplaceShownColour(HDC dc, const TRect& area, TColor from, TColor to, const TRect& keep = TRect{})
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    BITMAPINFO info{};
    // A negative height makes the section top-down, so row 0 is the area's top line and pixels[y *
    // width + x] matches screen position (x, y) in the area.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, dib);
    // The area is copied out, edited in memory and copied back: one blit each way instead of a GDI
    // call per pixel.
    BitBlt(memory, 0, 0, width, height, dc, area.left, area.top, SRCCOPY);
    // Pending GDI drawing into the section must finish before its bits are read.
    GdiFlush();
    const uint32_t source = DibPixel(from), target = DibPixel(to);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const POINT at{area.left + x, area.top + y};
            uint32_t& pixel = pixels[y * width + x];
            // Only the three colour bytes are compared. Keep is tested in device coordinates, and
            // the default empty rectangle contains no point, so then nothing is held back.
            if ((pixel & 0xFFFFFF) == source && !PtInRect(&keep, at)) pixel = target;
        }
    BitBlt(dc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
    // The old bitmap goes back into the memory DC before the DC and the section are deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(dib);
}

// A copy of Source keyed by its bottom-left pixel.
void CopyPicture(TBitmap& target, const TBitmap* source)
{
    // A null source leaves the target as it was.
    if (!source) return;
    target.Assign(source);
    if (target.Empty()) return;
    // An empty copy gets no transparent colour.
    target.SetTransparentColor(target.Canvas().Pixels(0, target.Height() - 1));
    target.SetTransparent(true);
}

}

// ---- The drop window ----

TkvnExDropWindow::TkvnExDropWindow(TkvnExComboBox* comboBox)
    : TForm(comboBox), comboBox_(comboBox), selectedColor_(comboBox->SelectedColor()),
      trackedColor_(comboBox->TrackedColor())
{
    // The window starts hidden and borderless; the combo box positions and shows it in DropDown.
    SetBorderStyle(bsNone);
    SetVisible(false);
    classTree_ = MakeTree(this, comboBox->IsClassMultiLines());
    classTree_->SetName("ClassTree");
    classTree_->SetAlign(alLeft);
    classTree_->SetWidth(kClassTreeWidth);
    classTree_->SetLineHeight(48);
    classTree_->SetScrollbarOpposite(true);
    // Each tree's events are routed to the matching member. Both trees share ItemPostDraw, which
    // tells them apart by the tree passed in.
    classTree_->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ClassTreeMouseMove(s, sh, x, y); };
    classTree_->OnHotTrack = [this](TObject* s, TGtTreeItem* o, TGtTreeItem* n) { ClassTreeHotTrack(s, o, n); };
    classTree_->OnItemDraw = [this](TObject* s, TGtTreeItem* item, TCanvas& c, TRect r, int section) {
        ClassItemDraw(s, item, c, r, section);
    };
    classTree_->OnItemPostDraw = [this](TObject*, TCanvas& c, TGtTreeItem* item, TRect row, bool&) {
        ItemPostDraw(classTree_, c, item, row);
    };
    classTree_->OnKeyUp = [this](TObject* s, WORD& key, TShiftState sh) { ClassTreeKeyUp(s, key, sh); };

    // A disabled splitter sits between the fixed-width class tree on the left and the content tree
    // that fills the rest, so the user cannot resize the split.
    splitter_ = Place<TSplitter>(this, this, "Splitter", Bounds(kClassTreeWidth, 0, 3, 100));
    splitter_->SetAlign(alLeft);
    splitter_->SetBeveled(true);
    splitter_->SetEnabled(false);

    contentTree_ = MakeTree(this, comboBox->IsContentMultiLines());
    contentTree_->SetName("ContentTree");
    contentTree_->SetAlign(alClient);
    contentTree_->SetLineHeight(32);
    contentTree_->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ContentTreeMouseMove(s, sh, x, y); };
    contentTree_->OnHotTrack = [this](TObject* s, TGtTreeItem* o, TGtTreeItem* n) { ContentTreeHotTrack(s, o, n); };
    contentTree_->OnItemDraw = [this](TObject* s, TGtTreeItem* item, TCanvas& c, TRect r, int section) {
        ContentItemDraw(s, item, c, r, section);
    };
    contentTree_->OnItemPostDraw = [this](TObject*, TCanvas& c, TGtTreeItem* item, TRect row, bool&) {
        ItemPostDraw(contentTree_, c, item, row);
    };
    contentTree_->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ContentTreeMouseUp(s, b, sh, x, y);
    };
    contentTree_->OnKeyDown = [this](TObject* s, WORD& key, TShiftState sh) { ContentTreeKeyDown(s, key, sh); };
}

TGtTree* TkvnExDropWindow::MakeTree(TWinControl* parent, bool multiLine)
{
    // The tree is owned by the drop window but parented to Parent.
    auto* tree = new TGtTree(this);
    tree->SetParent(parent);
    tree->SetAutoLineHeight(false);
    tree->SetForcedScrollBars(ssVertical);
    tree->SetHideHorzScrollBar(true);
    tree->SetBorderStyle(bsNone);
    tree->SetVerticalLines(false);
    tree->SetHorizontalLines(false);
    tree->SetShowRoot(false);
    tree->SetShowRootButtons(false);
    tree->SetShowLines(false);
    tree->SetCursor(crHandPoint);
    tree->SetMultiSelect(false);
    tree->SetTrackColor(static_cast<TColor>(0));
    tree->SetUnderlineTracked(false);
    tree->SetFocusedSelectColor(kTrackFocusColor);
    tree->SetFocusedSelectTextColor(static_cast<TColor>(0));
    tree->SetDrawFocusRect(false);
    tree->AllowFocused = true;
    tree->AlwaysKeepTrack = false;
    tree->SetBkColor(kTreeBack);
    tree->SetShowHint(false);
    tree->LineHintMode = shmNone;
    tree->DoInplaceEdit = false;
    // A single header section, owner-drawn when rows hold several lines; SetSectionStyle on the
    // combo box can change it later.
    tree->HeaderSections()->AddSection()->SetStyle(multiLine ? ElhsOwnerDraw : ElhsText);
    return tree;
}

void TkvnExDropWindow::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    // The style is replaced, not added to: a popup with a thin border. The tool-window flag keeps
    // it off the taskbar, and CS_SAVEBITS lets the system restore what it covered when it hides.
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle |= WS_EX_TOOLWINDOW;
    params.WindowClass.style |= CS_SAVEBITS;
    // Above the window of the combo box, not only above the main window.
    if (TForm* form = GetParentForm(comboBox_); form && form->HandleAllocated()) params.WndParent = form->Handle();
}

void TkvnExDropWindow::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_MOUSEACTIVATE:
        // Clicks in the list do not activate it, and the base class never sees this message.
        message.Result = MA_NOACTIVATE;
        return;
    case WM_ACTIVATE:
        // Losing activation closes the list. Whether that happened through a press on the combo
        // box itself is stored, so that ToggleDropDown does not reopen the list for the same
        // press.
        if (LOWORD(message.WParam) == WA_INACTIVE) {
            comboBox_->CloseUp();
            Hide();
            comboBox_->closedByOwnPress_ = comboBox_->PressedOnItself();
        } else if (TForm* form = GetParentForm(comboBox_)) {
            // The window the picker lies on keeps its active caption.
            SendMessageA(form->Handle(), WM_NCACTIVATE, TRUE, 0);
            // For an MDI child, the main form's caption is kept active too.
            if (form->FormStyle() == fsMDIChild && Application->MainForm())
                SendMessageA(Application->MainForm()->Handle(), WM_NCACTIVATE, TRUE, 0);
        }
        break;
    case CM_DIALOGKEY:
        // Escape closes the list as any drop-down closes, and the keys go
        // back to the picker.
        if (message.WParam == VK_ESCAPE) {
            comboBox_->CloseUp();
            if (comboBox_->CanFocus()) comboBox_->SetFocus();
            // Marks the key as handled so it goes no further.
            message.Result = 1;
            return;
        }
        break;
    }
    TForm::WndProc(message);
}

void TkvnExDropWindow::SetColors(TColor selected, TColor tracked)
{
    selectedColor_ = selected;
    trackedColor_ = tracked;
}

void TkvnExDropWindow::SetArrowImages(const TBitmap* focused, const TBitmap* selected)
{
    CopyPicture(focusedArrow_, focused);
    CopyPicture(selectedArrow_, selected);
}

void TkvnExDropWindow::SetDeleteImages(const TBitmap* focused, const TBitmap* selected)
{
    CopyPicture(focusedDelete_, focused);
    CopyPicture(selectedDelete_, selected);
    // currentDelete_, the picture actually drawn, starts as the focused one only when both images
    // are present.
    if (!focusedDelete_.Empty() && !selectedDelete_.Empty()) CopyPicture(currentDelete_, &focusedDelete_);
}

void TkvnExDropWindow::FocusTree(TGtTree* tree)
{
    // No focus moves while closing_ is set, so a hover after CloseUp cannot pull focus back into
    // the hidden list.
    if (!closing_ && tree->CanFocus() && !tree->Focused()) tree->SetFocus();
}

int TkvnExDropWindow::RightPictureLeft(TGtTree* tree, int pictureWidth)
{
    const int bar = tree->VertScrollBar() ? tree->VertScrollBar()->Width() : 0;
    // For example, with tree width 180, a 17-pixel scroll bar and a 16-pixel picture: max(180,
    // 200) - 17 - 16 - 2 = 165.
    return std::max(tree->Width(), kClassTreeWidth) - bar - pictureWidth - 2;
}

TRect TkvnExDropWindow::RowRect(TGtTree* tree, TGtTreeItem* item)
{
    // GetItemRect counts rows from the top visible one: visible index 12 with top index 10 gives
    // the third shown row, index 2.
    return tree->GetItemRect(item->VisibleIndex() - tree->TopIndex());
}

TRect TkvnExDropWindow::DeleteZone(TGtTreeItem* item)
{
    const TRect row = RowRect(contentTree_, item);
    // The picture's left edge as ItemPostDraw places it, plus the view's left offset.
    const int left = RightPictureLeft(contentTree_, selectedDelete_.Width()) + contentTree_->View()->Left();
    // Vertically centred in a row whose bottom line is included: top 64 and bottom 95 make a
    // height of 32, so a 16-pixel picture starts at 72.
    const int top = row.top + (row.bottom + 1 - row.top - selectedDelete_.Height()) / 2;
    return TRect{left, top, left + selectedDelete_.Width(), top + selectedDelete_.Height()};
}

// ---- Tracking and keys ----

void TkvnExDropWindow::Track(TGtTree* tree, TGtTreeItem* item, TGtTreeItem* chosen)
{
    // The chosen row highlights in selectedColor_ and any other row in trackedColor_; selecting
    // and focusing the row makes the highlight follow the pointer.
    tree->SetFocusedSelectColor(item == chosen ? selectedColor_ : trackedColor_);
    tree->SetSelected(item);
    tree->SetItemFocused(item);
    item->RedrawItem();
}

void TkvnExDropWindow::ClassTreeMouseMove(TObject*, TShiftState, int, int)
{
    FocusTree(classTree_);
}

void TkvnExDropWindow::ClassTreeHotTrack(TObject*, TGtTreeItem* oldItem, TGtTreeItem* newItem)
{
    // With no new row the old one is tracked again, so a row stays highlighted.
    TGtTreeItem* row = newItem ? newItem : oldItem;
    if (!row) return;
    Track(classTree_, row, chosenClass_);
    if (comboBox_->OnClassItemFocusedChange) comboBox_->OnClassItemFocusedChange(classTree_, oldItem, row);
}

void TkvnExDropWindow::ClassTreeKeyUp(TObject*, WORD& key, TShiftState)
{
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        // Paging and arrow keys report the focused row as both the old and the new one.
        if (comboBox_->OnClassItemFocusedChange)
            comboBox_->OnClassItemFocusedChange(classTree_, classTree_->ItemFocused(), classTree_->ItemFocused());
        break;
    case VK_RIGHT:
        FocusTree(contentTree_);
        // Moving right gives the content tree focus and, if nothing there is selected, a focused
        // row: its current one, or else its first.
        if (!contentTree_->Selected()) {
            TGtTreeItem* item = contentTree_->ItemFocused();
            if (!item) item = contentTree_->Items()->Item(0);
            if (item) contentTree_->SetItemFocused(item);
        }
        break;
    }
}

void TkvnExDropWindow::ContentTreeMouseMove(TObject*, TShiftState, int x, int y)
{
    FocusTree(contentTree_);
    // Without delete buttons, only focus follows the pointer.
    if (!deleteButtons_) return;
    TGtTreeItem* item = contentTree_->GetItemAtY(y);
    if (!item) return;
    const TRect zone = DeleteZone(item);
    const POINT at{x, y};
    // The row under the pointer shows the selected delete picture while the pointer is inside its
    // zone, and the focused one otherwise.
    CopyPicture(currentDelete_, PtInRect(&zone, at) ? &selectedDelete_ : &focusedDelete_);
    item->RedrawItem();
}

void TkvnExDropWindow::ContentTreeHotTrack(TObject*, TGtTreeItem* oldItem, TGtTreeItem* newItem)
{
    // Unlike the class tree, a null new row tracks nothing.
    if (!newItem) return;
    Track(contentTree_, newItem, chosenContent_);
    if (comboBox_->OnContentItemFocusedChange) comboBox_->OnContentItemFocusedChange(contentTree_, oldItem, newItem);
}

void TkvnExDropWindow::ContentTreeMouseUp(TObject*, TMouseButton, TShiftState, int x, int y)
{
    if (deleteButtons_) {
        TGtTreeItem* item = contentTree_->GetItemAtY(y);
        if (!item) return;
        const TRect zone = DeleteZone(item);
        if (PtInRect(&zone, POINT{x, y})) {
            // The row whose button was pressed, whichever row is selected.
            if (comboBox_->OnItemDeleted) comboBox_->OnItemDeleted(contentTree_, classTree_->Selected(), item);
            return;
        }
    }
    // A plain release chooses only when both trees have a selected row.
    TGtTreeItem* classItem = classTree_->Selected();
    TGtTreeItem* contentItem = contentTree_->Selected();
    if (!classItem || !contentItem) return;
    chosenClass_ = classItem;
    chosenContent_ = contentItem;
    // The list closes before OnItemSelected fires.
    comboBox_->CloseUp();
    if (comboBox_->OnItemSelected) comboBox_->OnItemSelected(contentTree_, classItem, contentItem);
}

void TkvnExDropWindow::ContentTreeKeyDown(TObject* sender, WORD& key, TShiftState shift)
{
    // Enter takes the release path, and Left returns focus to the class tree.
    if (key == VK_RETURN)
        ContentTreeMouseUp(sender, mbLeft, shift, 0, 0);
    else if (key == VK_LEFT)
        FocusTree(classTree_);
}

// ---- Drawing ----

void TkvnExDropWindow::ClassItemDraw(TObject*, TGtTreeItem* item, TCanvas& canvas, TRect r, int)
{
    // The chosen row keeps its selectedColor_ background even when it is not hovered.
    if (item == chosenClass_) {
        canvas.Brush().SetColor(selectedColor_);
        canvas.FillRect(r);
    }
    canvas.Font().Assign(classTree_->Font());
    canvas.Font().SetStyle(fsBold);
    // A transparent background leaves the fill under the text visible.
    SetBkMode(canvas.Handle(), TRANSPARENT);
    canvas.TextOut(r.left + 3, r.top + 17, item->Text());
}

void TkvnExDropWindow::ContentItemDraw(TObject*, TGtTreeItem* item, TCanvas& canvas, TRect r, int)
{
    // Commas alone part the lines; quoted ones do not: "Big, clear" stays one.
    TStringList lines;
    // With StrictDelimiter, spaces do not split: Title,Two words gives "Title" and "Two words".
    lines.StrictDelimiter = true;
    lines.SetCommaText(item->Text());
    if (item == chosenContent_) {
        canvas.Brush().SetColor(selectedColor_);
        canvas.FillRect(r);
    }
    canvas.Font().SetName("Arial");
    canvas.Font().SetSize(8);
    canvas.Font().SetStyle(fsBold);
    SetBkMode(canvas.Handle(), TRANSPARENT);
    // The first part is bold at the row's top and the second, if any, is plain 12 pixels lower;
    // further parts are not drawn.
    if (lines.GetCount() > 0) canvas.TextOut(r.left + 4, r.top + 3, lines.Get(0));
    if (lines.GetCount() > 1) {
        canvas.Font().SetStyle(0);
        canvas.TextOut(r.left + 4, r.top + 15, lines.Get(1));
    }
}

void TkvnExDropWindow::ItemPostDraw(TGtTree* tree, TCanvas& canvas, TGtTreeItem* item, TRect row)
{
    // Runs after a row is drawn and recolours pixels already drawn rather than drawing the row
    // again.
    const bool classes = tree == classTree_;
    const int strip = classes ? kClassStrip : kContentStrip;
    const bool chosen = item == (classes ? chosenClass_ : chosenContent_);
    const HDC dc = canvas.Handle();
    const TRect icon{row.left + 1, row.top + 1, row.left + strip, row.bottom};
    // Rows include their bottom line, hence the +1: top 64 and bottom 95 make 32.
    const int rowHeight = row.bottom + 1 - row.top;
    if (item->Selected()) {
        // The icon never shows the highlight behind it.
        ReplaceShownColour(dc, icon, chosen ? selectedColor_ : trackedColor_, kTreeBack);
        // Class rows get an arrow, the chosen or the focused one, centred vertically at the right;
        // its position uses selectedArrow_'s size for both.
        if (classes && !selectedArrow_.Empty()) {
            TBitmap& arrow = chosen ? selectedArrow_ : focusedArrow_;
            canvas.Draw(RightPictureLeft(tree, selectedArrow_.Width()), row.top + (rowHeight - selectedArrow_.Height()) / 2,
                        arrow);
        } else if (!classes && deleteButtons_ && !currentDelete_.Empty()) {
            // Content rows clear the space from the delete picture's left edge to the row's end to
            // the tree background before drawing the current delete picture.
            const int left = RightPictureLeft(tree, selectedDelete_.Width());
            canvas.Brush().SetColor(kTreeBack);
            canvas.FillRect(TRect{left, row.top, row.right, row.bottom + 1});
            canvas.Draw(left, row.top + (rowHeight - selectedDelete_.Height()) / 2, currentDelete_);
        }
    } else if (chosen) {
        // A chosen row that is not selected turns background pixels to selectedColor_ across the
        // whole row, except in the icon strip, which keeps its own colours.
        const TRect keep{icon.left, icon.top, icon.right, row.bottom - 1};
        ReplaceShownColour(dc, TRect{row.left, row.top, row.right, row.bottom + 1}, kTreeBack, selectedColor_, keep);
    }
}

// ---- The combo box ----

TkvnExComboBox::TkvnExComboBox(TComponent* owner) : TCustomPanel(owner)
{
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    SetBorderStyle(bsSingle);
    // The list is 28 pixels wider than the control, and Resize keeps it that way.
    dropWindowWidth_ = Width() + 28;
    // The drop window is created at once with this control as owner, so the setters below always
    // have it to reach.
    dropWindow_ = new TkvnExDropWindow(this);
}

void TkvnExComboBox::SetSectionStyle(TGtTree* tree, bool multiLine)
{
    // Changes only the first header section, the one MakeTree added.
    tree->HeaderSections()->Item(0)->SetStyle(multiLine ? ElhsOwnerDraw : ElhsText);
}

void TkvnExComboBox::SetIsClassMultiLines(bool value)
{
    classMultiLines_ = value;
    // The flag and the tree's header style are kept in step.
    SetSectionStyle(dropWindow_->ClassTree(), value);
}

void TkvnExComboBox::SetIsContentMultiLines(bool value)
{
    contentMultiLines_ = value;
    SetSectionStyle(dropWindow_->ContentTree(), value);
}

void TkvnExComboBox::SetDroppedDown(bool value)
{
    if (value)
        DropDown();
    else
        CloseUp();
}

void TkvnExComboBox::SetSelectedColor(TColor color)
{
    selectedColor_ = color;
    dropWindow_->SetColors(selectedColor_, trackedColor_);
}

void TkvnExComboBox::SetTrackedColor(TColor color)
{
    trackedColor_ = color;
    dropWindow_->SetColors(selectedColor_, trackedColor_);
}

void TkvnExComboBox::SetClassSelected(TGtTreeItem* item)
{
    classSelected_ = item;
    // The choice is stored here and in the drop window, which draws it.
    dropWindow_->SetChosenClass(item);
}

void TkvnExComboBox::SetContentSelected(TGtTreeItem* item)
{
    contentSelected_ = item;
    dropWindow_->SetChosenContent(item);
}

TGtTreeItem* TkvnExComboBox::AddClassItem(const std::string& caption, int imageIndex, void* data)
{
    TGtTreeItem* item = dropWindow_->ClassTree()->Items()->AddObject(nullptr, caption, data);
    // The same picture whether or not the row is selected.
    item->SetImageIndex(imageIndex);
    item->SetStateImageIndex(imageIndex);
    item->SetParentStyle(false);
    return item;
}

TGtTreeItem* TkvnExComboBox::AddContentItem(const std::string& caption, int imageIndex, void* data)
{
    TGtTreeItem* item = dropWindow_->ContentTree()->Items()->AddObject(nullptr, caption, data);
    item->SetImageIndex(imageIndex);
    item->SetStateImageIndex(imageIndex);
    item->SetParentStyle(false);
    return item;
}

void TkvnExComboBox::ClearClassItems()
{
    // The choice is cleared in both objects before the rows go.
    SetClassSelected(nullptr);
    dropWindow_->ClassTree()->Items()->Clear();
}

void TkvnExComboBox::ClearContentItems()
{
    SetContentSelected(nullptr);
    dropWindow_->ContentTree()->Items()->Clear();
}

void TkvnExComboBox::ClearFocusedItems()
{
    dropWindow_->ClassTree()->SetItemFocused(nullptr);
    dropWindow_->ContentTree()->SetItemFocused(nullptr);
}

void TkvnExComboBox::SetClassImages(TCustomImageList* images)
{
    // A null list leaves the current images in place.
    if (images) dropWindow_->ClassTree()->SetImages(images);
}

void TkvnExComboBox::SetContentImages(TCustomImageList* images)
{
    if (images) dropWindow_->ContentTree()->SetImages(images);
}

void TkvnExComboBox::SetArrowImages(const TBitmap* focused, const TBitmap* selected)
{
    dropWindow_->SetArrowImages(focused, selected);
}

void TkvnExComboBox::SetDeleteImages(const TBitmap* focused, const TBitmap* selected)
{
    dropWindow_->SetDeleteImages(focused, selected);
}

void TkvnExComboBox::SetDeleteButtonsVisible(bool visible)
{
    dropWindow_->SetDeleteButtonsVisible(visible);
    // The content tree repaints at once, so the delete pictures appear or vanish straight away.
    dropWindow_->ContentTree()->Invalidate();
}

void TkvnExComboBox::DropDown()
{
    // A new opening forgets any earlier closing press and lets the trees take focus again.
    closedByOwnPress_ = false;
    dropWindow_->SetClosing(false);
    dropWindow_->SetColor(Color());
    dropWindow_->Font()->Assign(Font());
    // The control's own bottom-left corner, outside its border.
    POINT at{Left(), Top() + Height()};
    // Converted through the parent because Left and Top are in its client coordinates.
    if (Parent()) at = Parent()->ClientToScreen(at);
    // If the list would run off the right edge, it is aligned to the control's right edge instead.
    // On a 1024-wide screen with at.x 900 and a control 200 wide, the list is 228 wide, so at.x
    // becomes 900 + 200 - 228 = 872.
    if (Screen->Width() < at.x + dropWindowWidth_) at.x += Width() - dropWindowWidth_;
    // If it would run off the bottom, it opens above the control instead.
    if (Screen->Height() < at.y + dropWindowHeight_) at.y -= dropWindowHeight_ + Height();
    dropWindow_->SetBounds(at.x, at.y, dropWindowWidth_, dropWindowHeight_);
    dropWindow_->Show();
    Repaint();
    // Focus goes to the list after it is shown, and both trees start highlighting with the tracked
    // colour.
    dropWindow_->SetFocus();
    dropWindow_->ClassTree()->SetFocusedSelectColor(trackedColor_);
    dropWindow_->ContentTree()->SetFocusedSelectColor(trackedColor_);
    droppedDown_ = true;
}

void TkvnExComboBox::CloseUp()
{
    // closing_ is set before hiding, so hover events arriving meanwhile move no focus.
    dropWindow_->SetClosing(true);
    dropWindow_->Hide();
    droppedDown_ = false;
}

void TkvnExComboBox::ToggleDropDown()
{
    if (droppedDown_)
        CloseUp();
    else if (!std::exchange(closedByOwnPress_, false))
        DropDown();
    Repaint();
}

bool TkvnExComboBox::Contains(HWND window)
{
    // True for this control's own window or any window inside it, and false before the handle
    // exists.
    return HandleAllocated() && window && (window == Handle() || IsChild(Handle(), window));
}

bool TkvnExComboBox::PressedOnItself()
{
    // With swapped buttons the primary button is the right one.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    POINT at{};
    // The high bit means the button is down now, and the window under the pointer must be this
    // control or a child of it.
    return (GetAsyncKeyState(button) & 0x8000) && GetCursorPos(&at) && Contains(WindowFromPoint(at));
}

void TkvnExComboBox::Resize()
{
    // Keeps the list 28 pixels wider than the control after each resize.
    dropWindowWidth_ = Width() + 28;
    TCustomPanel::Resize();
}

void TkvnExComboBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // Any button press focuses the control first.
        if (CanFocus()) SetFocus();
        const POINT at{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
        const RECT client = ClientRect();
        // A left press in the client area toggles the list and is not passed to the base class;
        // other presses close an open list and go on.
        if (message.Msg == WM_LBUTTONDOWN && PtInRect(&client, at)) {
            ToggleDropDown();
            return;
        }
        if (droppedDown_) CloseUp();
        break;
    }
    case WM_KILLFOCUS: {
        const HWND to = reinterpret_cast<HWND>(message.WParam);
        const HWND drop = dropWindow_->HandleAllocated() ? dropWindow_->Handle() : nullptr;
        // WParam names the window taking focus, and focus moving into the list or its children
        // keeps it open.
        if (droppedDown_ && to != drop && !(drop && IsChild(drop, to))) CloseUp();
        break;
    }
    case CM_FOCUSCHANGED: {
        // A press that closed the list and ended away from this control
        // made no click: the focus going elsewhere forgets it.
        auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
        if (!focused || !focused->HandleAllocated() || !Contains(focused->Handle())) closedByOwnPress_ = false;
        break;
    }
    }
    TCustomPanel::WndProc(message);
}
