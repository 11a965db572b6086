// Controls that cells carry in their styles: the mouse over such a cell is
// the control's, in the cell's coordinates, and the control pressed last
// hears of the release wherever it happens.
#include "GtTreeView.h"

#include "GtTree.h"
#include "Menus.h"

namespace {

WPARAM MouseKeys(TShiftState shift)
{
    WPARAM keys = 0;
    if (shift & ssShift) keys |= MK_SHIFT;
    if (shift & ssCtrl) keys |= MK_CONTROL;
    if (shift & ssLeft) keys |= MK_LBUTTON;
    if (shift & ssRight) keys |= MK_RBUTTON;
    if (shift & ssMiddle) keys |= MK_MBUTTON;
    return keys;
}

// The messages of a button: down, up and double click.
struct TButtonMessages {
    UINT Down, Up, DoubleClick;
};

TButtonMessages MessagesOf(TMouseButton button)
{
    switch (button) {
    case mbRight: return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
    case mbMiddle: return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
    default: return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    }
}

}

const TGtCellStyle* TGtTreeView::ColumnStyle(const TGtTreeItem* item, const TGtHeaderSection& section) const
{
    if (!item->UseStyles()) return nullptr;
    return section.UseMainStyle() ? item->MainStyle() : item->CellStyle(section.Number());
}

TWinControl* TGtTreeView::CellControl(TGtTreeItem* item, int column) const
{
    const TGtHeaderSection* section = item ? tree_->HeaderSections()->ItemByNumber(column) : nullptr;
    const TGtCellStyle* style = section ? ColumnStyle(item, *section) : nullptr;
    return style ? style->Control() : nullptr;
}

bool TGtTreeView::SendCellControl(UINT message, TShiftState shift, int x, int y, TGtTreeItem*& item, int& column)
{
    TSTItemPart part = ipInside;
    item = GetItemAt(x, y, part, column);
    TWinControl* control = item && part == ipColumn ? CellControl(item, column) : nullptr;
    if (!control) return false;
    const TGtHeaderSection* section = tree_->HeaderSections()->ItemByNumber(column);
    const POINT at{x + tree_->LeftPosition() - section->Left(), y - RowRect(RowOf(item)).top};
    // The control's handler may delete the row, and the control with it.
    const TGtItemWatch watch(*tree_, item);
    control->Perform(message, MouseKeys(shift), MAKELPARAM(at.x, at.y));
    item = watch.Item();
    return true;
}

bool TGtTreeView::CellControlPress(TMouseButton button, TShiftState shift, int x, int y)
{
    TGtTreeItem* item = nullptr;
    int column = 0;
    if (!SendCellControl(MessagesOf(button).Down, shift, x, y, item, column)) return false;
    capturedItem_ = item;
    capturedColumn_ = column;
    return true;
}

bool TGtTreeView::CellControlRelease(TMouseButton button, TShiftState shift, int x, int y)
{
    TGtTreeItem* item = nullptr;
    int column = 0;
    if (!SendCellControl(MessagesOf(button).Up, shift, x, y, item, column)) {
        ReleaseCellControl(button);
        return false;
    }
    capturedItem_ = nullptr;
    // The control's own menu pops up for it, and the view's release is
    // left out; not for a control its row has taken away with it.
    TWinControl* control = CellControl(item, column);
    TPopupMenu* menu = control ? control->PopupMenu() : nullptr;
    if (button != mbRight || !menu || !menu->AutoPopup) return false;
    const POINT screen = ClientToScreen(POINT{x, y});
    menu->SetPopupComponent(control);
    menu->Popup(screen.x, screen.y);
    return true;
}

void TGtTreeView::ReleaseCellControl(TMouseButton button)
{
    TWinControl* control = CellControl(capturedItem_, capturedColumn_);
    capturedItem_ = nullptr;
    // A point outside every cell.
    if (control) control->Perform(MessagesOf(button).Up, 0, MAKELPARAM(-1, -1));
}

bool TGtTreeView::CellControlMove(TShiftState shift, int x, int y)
{
    TGtTreeItem* item = nullptr;
    int column = 0;
    return SendCellControl(WM_MOUSEMOVE, shift, x, y, item, column);
}

bool TGtTreeView::CellControlDoubleClick(TMouseButton button, TShiftState shift, int x, int y)
{
    TGtTreeItem* item = nullptr;
    int column = 0;
    return SendCellControl(MessagesOf(button).DoubleClick, shift, x, y, item, column);
}
