// Editing one cell of an item in place: a standard control chosen by the
// cell's field type over the cell, its value written back on acceptance.
#include "GtTreeView.h"

#include "ComCtrls.h"
#include "DateTimes.h"
#include "FlagScope.h"
#include "GtTools.h"
#include "GtTree.h"
#include "Menus.h"

#include <algorithm>

namespace {

TDateTime Today()
{
    // The local date and time now, used when the cell's text does not parse.
    SYSTEMTIME now;
    GetLocalTime(&now);
    return EncodeDate(now.wYear, now.wMonth, now.wDay) +
           EncodeTime(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

TFieldTypes KindOfStyle(const TGtCellStyle* style)
{
    // Cell types above sftCurrency are treated as sftCurrency.
    return static_cast<TFieldTypes>(std::min<int>(style->CellType, sftCurrency));
}

}

void TCustomGtTree::EditItem(TGtTreeItem* item, int sectionIndex)
{
    // Nothing happens unless in-place editing is on.
    if (!DoInplaceEdit) return;
    try {
        // A running edit is cancelled first.
        if (view_->Editing()) view_->EndEdit(true);
    } catch (...) {
        // A failing cancel does not keep the new edit from starting.
    }
    view_->EditItem(item, sectionIndex);
}

void TCustomGtTree::EndEditForDeletion(TGtTreeItem* item)
{
    // The edit's own validation may delete items and go on.
    TGtTreeView& v = *view_;
    // There is nothing to end without an edit, or while the edit's own validation is running.
    if (!v.Editing() || inValidation_) return;
    // An edit of the item, or of one below it, loses its item first, so the cancel writes nothing
    // into an item that is being deleted.
    if (v.editItem_ && v.editItem_->IsUnder(item)) v.editItem_ = nullptr;
    v.EndEdit(true);
}

void TGtTreeView::ArmEdit(TGtTreeItem* item, int column)
{
    armedItem_ = item;
    armedColumn_ = column;
    // The armed item and column wait for the edit timer, set to the system's double-click time.
    editTimer_.SetInterval(GetDoubleClickTime());
    editTimer_.SetEnabled(true);
}

void TGtTreeView::EditItem(TGtTreeItem* item, int column)
{
    // A null item throws EGtTreeError.
    if (!item) throw EGtTreeError("GtTree item not specified");
    TCustomGtTree& t = *tree_;
    // Any armed edit that is still waiting is dropped.
    editTimer_.SetEnabled(false);
    // An edit would keep an item on its way out, freed once it goes.
    if (TCustomGtTree::OnItsWayOut(item)) return;
    // The handlers told on the way may delete the item: no edit is left to
    // begin then.
    const TGtItemWatch watch(t, item);
    // An item with no row is scrolled into view first.
    if (RowOf(item) < 0) t.EnsureVisible(item);
    if (editor_) {
        // An earlier editor is ended, cancelling it, and freed.
        if (editor_->Visible()) EndEdit(true);
        editor_.reset();
    }
    if (!watch.Item()) return;
    const int main = t.MainTreeColumn();
    // With columns shown, -1 means the main column.
    if (t.ShowColumns() && column == -1) column = main;
    TGtHeaderSection* section = t.ShowColumns() ? t.HeaderSections()->ItemByNumber(column) : nullptr;
    editItem_ = item;
    editColumn_ = column;
    // A cell in a hidden column is not edited.
    if (section && !section->Visible()) {
        editItem_ = nullptr;
        return;
    }
    const bool mainCell = !section || column == main || column == -1;
    TFieldTypes kind = section ? section->FieldType() : sftText;
    // A cell style's type overrides the section's field type.
    if (const TGtCellStyle* style = item->CellStyle(mainCell ? -1 : column)) kind = KindOfStyle(style);
    bool can = true;
    // The owner may refuse the edit through can.
    t.DoTryEdit(item, section, kind, can);
    if (!can || !watch.Item()) {
        editItem_ = nullptr;
        return;
    }
    editKind_ = kind;
    const int row = RowOf(item);
    TRect cell = RowRect(row);
    std::string text;
    if (mainCell) {
        text = item->Text();
        // The tree scrolls left when the text starts left of the view, so the editor's left edge
        // can be seen.
        if (item->TextLeft - t.LeftPosition() < 0) t.SetLeftPosition(item->TextLeft);
        cell.left = item->TextLeft - t.LeftPosition();
        // Without columns, the main cell reaches the client area's right edge.
        cell.right = section ? section->Right() - t.LeftPosition() : ClientWidth() - 1;
    } else {
        text = item->CellText(column);
        if (section->Left() - t.LeftPosition() < 0) t.SetLeftPosition(section->Left());
        cell.left = section->Left() - t.LeftPosition();
        // A column's editor is cut off at the client area's right edge.
        cell.right = std::min(section->Right() - t.LeftPosition(), ClientWidth() - 1);
    }
    TWinControl* editor = MakeEditor(kind, text);
    if (!editor) {
        // Custom, picture and BLOB kinds go to the owner's DoEditRequest; any other kind with no
        // editor just ends.
        if (kind == sftCustom || kind == sftPicture || kind == sftBLOB) t.DoEditRequest(item, section);
        editItem_ = nullptr;
        return;
    }
    const int height = RectHeight(cell) + 1;
    if (auto* edit = dynamic_cast<TEdit*>(editor)) {
        // An edit box is the font's height plus 2, but no taller than the cell: a font of 13 in an
        // 18-pixel row gives 15.
        const int font = std::abs(Font()->GetHeight()) + 2;
        edit->SetBounds(cell.left, cell.top, RectWidth(cell), std::min(font, height));
        if (section) t.DoTuneUpInplaceEdit(item, column, edit);
    } else if (dynamic_cast<TDateTimePicker*>(editor)) {
        // A date/time picker is 4 pixels taller than the cell.
        editor->SetBounds(cell.left, cell.top, RectWidth(cell), height + 4);
    } else {
        editor->SetBounds(cell.left, cell.top, RectWidth(cell), height);
    }
    // The list's or the edit box's handler deleted the item.
    if (!watch.Item()) {
        editor_.reset();
        return;
    }
    // The selection stays visible while editing; EndEdit puts the saved setting back.
    savedHideSelection_ = t.HideSelection();
    t.SetHideSelection(false);
    editor->Show();
    editor->SetFocus();
    editing_ = true;
}

TWinControl* TGtTreeView::MakeEditor(TFieldTypes kind, const std::string& text)
{
    // Every editor is created with no owner; editor_ takes ownership of it below.
    TWinControl* editor = nullptr;
    switch (kind) {
    case sftText:
    case sftNumber:
    case sftFloating:
    case sftDateTime:
    case sftCurrency: {
        auto* edit = new TEdit(nullptr);
        edit->SetBorderStyle(bsSingle);
        edit->SetCtl3D(false);
        edit->SetParent(this);
        edit->Font()->Assign(Font());
        edit->SetText(text);
        // Marked unmodified and fully selected, so typing replaces the whole text.
        edit->SetModified(false);
        edit->SelectAll();
        editor = edit;
        break;
    }
    case sftDate:
    case sftTime: {
        auto* picker = new TDateTimePicker(nullptr);
        picker->SetParent(this);
        picker->SetKind(kind == sftDate ? dtkDate : dtkTime);
        TDateTime value = 0;
        // Text that does not parse as a date or time starts the picker at the current local time.
        const bool ok = kind == sftDate ? TryStrToDate(text, value) : TryStrToTime(text, value);
        picker->SetDateTime(ok ? value : Today());
        editor = picker;
        break;
    }
    case sftEnum: {
        auto* combo = new TComboBox(nullptr);
        combo->SetCtl3D(false);
        combo->SetStyle(csDropDownList);
        combo->SetParent(this);
        combo->Font()->Assign(Font());
        const int height = combo->Font()->GetHeight();
        // One pixel smaller in magnitude, whatever the sign: -13 becomes -12 and 13 becomes 12.
        combo->Font()->SetHeight(height < 0 ? height + 1 : height - 1);
        // The owner fills the list before the text is set, so the text can pick one of its
        // entries.
        tree_->DoComboEditShow(editItem_, tree_->HeaderSections()->ItemByNumber(editColumn_), combo);
        combo->SetText(text);
        editor = combo;
        break;
    }
    case sftBool: {
        auto* box = new TCheckBox(nullptr);
        box->SetParent(this);
        // Any non-empty text checks the box; EndEdit writes "1" or an empty text back.
        box->SetChecked(!text.empty());
        editor = box;
        break;
    }
    default:
        return nullptr;
    }
    // editor_ owns the control from here on; the early return above creates nothing.
    editor_.reset(editor);
    // Its own empty menu, and the keys and focus that end the edit.
    auto* menu = new TPopupMenu(editor);
    menu->AutoPopup = false;
    editor->SetPopupMenu(menu);
    const TWndMethod inner = editor->WindowProc;
    // The wrapper sees every message before the control: Enter and Escape key presses that
    // EditorKey takes are swallowed, and losing the focus ends the edit and accepts it.
    editor->WindowProc = [this, inner](TMessage& message) {
        const bool keyDown = message.Msg == WM_KEYDOWN || message.Msg == CN_KEYDOWN;
        if (keyDown && EditorKey(static_cast<WORD>(message.WParam))) {
            message.Result = 1;
            return;
        }
        // Carriage return and Escape characters never reach the control.
        if (message.Msg == WM_CHAR && (message.WParam == '\r' || message.WParam == 27)) return;
        inner(message);
        if (message.Msg == WM_KILLFOCUS) EndEdit(false);
    };
    return editor;
}

bool TGtTreeView::EditorKey(WORD key)
{
    WORD pressed = key;
    const TShiftState shift = KeyboardShiftState() & (ssShift | ssAlt | ssCtrl);
    if (tree_->OnEditKeyDown) tree_->OnEditKeyDown(editor_.get(), pressed, shift);
    // The handler may have taken the key, or changed it.
    if (shift || (pressed != VK_RETURN && pressed != VK_ESCAPE)) return false;
    // A plain Enter accepts and a plain Escape cancels; with any modifier held, the key goes on to
    // the control.
    EndEdit(pressed == VK_ESCAPE);
    return true;
}

bool TGtTreeView::EndEdit(bool cancel)
{
    // Ending hides the editor and takes the focus back, which ends it again:
    // that second end does nothing.
    if (endingEdit_) return true;
    const TFlagScope ending(endingEdit_);
    TCustomGtTree& t = *tree_;
    // The hide-selection setting saved when the edit began is put back.
    if (editing_) t.SetHideSelection(savedHideSelection_);
    TGtTreeItem* item = editItem_;
    if (editor_ && editor_->Visible() && item) {
        TGtHeaderSection* section = nullptr;
        if (t.ShowColumns() && editColumn_ != t.MainTreeColumn())
            section = t.HeaderSections()->ItemByNumber(editColumn_);
        std::string text;
        bool accept = !cancel;
        bool writes = true;
        if (auto* edit = dynamic_cast<TEdit*>(editor_.get())) {
            text = edit->Text();
        } else if (auto* picker = dynamic_cast<TDateTimePicker*>(editor_.get())) {
            text = editKind_ == sftDate ? DateToStr(picker->DateTime()) : TimeToStr(picker->DateTime());
        } else if (auto* box = dynamic_cast<TCheckBox*>(editor_.get())) {
            // A checked box gives "1", an unchecked one an empty text.
            text = box->Checked() ? "1" : "";
        } else if (auto* combo = dynamic_cast<TComboBox*>(editor_.get())) {
            // A combo's owner validates and handles its value itself; DoValidate still runs below
            // with an empty text, and nothing is written here.
            t.DoValidateCombo(item, section, combo, accept);
            writes = false;
        }
        // A handler may delete the item meanwhile: it is validated no
        // further.
        item = editItem_;
        if (item) t.DoValidate(item, section, text, accept);
        item = editItem_;
        if (accept && writes && item) {
            const int main = t.MainTreeColumn();
            if (editColumn_ == main || editColumn_ == -1 || !t.ShowColumns()) {
                item->SetText(text);
            } else {
                TStringList& columns = *item->ColumnText();
                // ColumnText leaves out the main column: with main column 0, column 3 is entry 2,
                // while columns left of the main one keep their number; the list is padded with
                // empty texts up to that entry.
                const int index = editColumn_ > main ? editColumn_ - 1 : editColumn_;
                while (columns.GetCount() <= index) columns.Add("");
                columns.Put(index, text);
            }
            // The text's change is told: its handler may delete the item.
            item = editItem_;
        }
        // The editor is hidden, not freed; the next EditItem frees it.
        editor_->Hide();
        if (item && !(ComponentState() & csDestroying)) {
            item->RedrawItem();
            // Inside an update only Mark(0) is called; otherwise the view repaints now if it has a
            // window.
            if (t.IsUpdating())
                t.Mark(0);
            else if (HandleAllocated())
                Update();
        }
    } else {
        // With no visible editor, or no item left, the editor is freed.
        editor_.reset();
    }
    editItem_ = nullptr;
    editing_ = false;
    try {
        // The focus goes back to the view unless the view is being destroyed or cannot take the
        // focus.
        if (!(ComponentState() & csDestroying) && CanFocus()) SetFocus();
    } catch (...) {
        // The view may not take the focus now: the edit is over all the same.
    }
    return true;
}
