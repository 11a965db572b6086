// The tree view's rows: which items are on screen, where, and how they are
// painted.
#include "GtTreeView.h"

#include "FlagScope.h"
#include "Forms.h"
#include "GtTools.h"
#include "GtTree.h"
#include "GtUIUtils.h"
#include "ImageList.h"

#include <algorithm>

TGtTreeView::TGtTreeView(TCustomGtTree* tree)
    : TCustomControl(tree), tree_(tree), editTimer_(nullptr), dragScrollTimer_(nullptr), dragExpandTimer_(nullptr),
      lineHintTimer_(nullptr), lineHintHideTimer_(nullptr)
{
    lineHintTimer_.SetEnabled(false);
    lineHintTimer_.SetOnTimer([this](TObject*) {
        lineHintTimer_.SetEnabled(false);
        ShowLineHint();
    });
    lineHintHideTimer_.SetEnabled(false);
    lineHintHideTimer_.SetOnTimer([this](TObject*) { HideLineHint(); });
    dragScrollTimer_.SetEnabled(false);
    dragScrollTimer_.SetOnTimer([this](TObject*) { DragScrollTick(); });
    dragExpandTimer_.SetEnabled(false);
    dragExpandTimer_.SetOnTimer([this](TObject*) {
        dragExpandTimer_.SetEnabled(false);
        if (dragTarget_ && !dragTarget_->Expanded() && dragTarget_->HasVisibleChildren()) dragTarget_->Expand(false);
    });
    editTimer_.SetEnabled(false);
    editTimer_.SetOnTimer([this](TObject*) {
        editTimer_.SetEnabled(false);
        if (armedItem_) EditItem(armedItem_, armedColumn_);
    });
    SetControlStyle(ControlStyle() | csOpaque | csDisplayDragImage);
    SetCtl3D(false);
    SetTabStop(true);
}

TGtTreeView::~TGtTreeView()
{
    if (editing_) EndEdit(true);
    editor_.reset();
    // The search thread is told to end and joined; its end is no longer
    // the view's business.
    if (search_) {
        search_->OnTerminate = nullptr;
        search_->Terminate();
        if (!search_->Suspended()) search_->WaitFor();
        search_.reset();
    }
}

void TGtTreeView::ForgetItem(TGtTreeItem* item)
{
    // Any deletion ends an open edit, cancelled; the edit's own validation
    // may delete items and go on.
    if (editing_ && !tree_->inValidation_) EndEdit(true);
    if (item == armedItem_) editTimer_.SetEnabled(false);
    if (item == lineHintItem_) HideLineHint();
    for (TGtTreeItem** held : {&anchor_, &tracked_, &dragTarget_, &hintItem_, &pressedItem_, &editItem_, &armedItem_,
                               &clickedItem_, &lineHintItem_, &itemHint_, &pendingClick_, &capturedItem_})
        if (*held == item) *held = nullptr;
    rows_.Remove(item);
}

// ---- Rows

int TGtTreeView::RowsThatFit() const
{
    const int line = std::max(tree_->LineHeight(), 1);
    return height_ / line + (height_ % line ? 1 : 0);
}

int TGtTreeView::RowsHeight() const
{
    return RowCount() * tree_->LineHeight();
}

TRect TGtTreeView::RowRect(int row) const
{
    if (row < 0 || row >= RowCount() || (ComponentState() & csDestroying)) return TRect{};
    const int top = row * tree_->LineHeight();
    return TRect{0, top, width_, top + tree_->LineHeight() - 1};
}

TGtTreeItem* TGtTreeView::ItemAtY(int y) const
{
    if (y < 0) return nullptr;
    const int row = y / std::max(tree_->LineHeight(), 1);
    return row < RowCount() ? Row(row) : nullptr;
}

void TGtTreeView::FillRows(int topIndex)
{
    rows_.Clear();
    const int fit = RowsThatFit();
    int index = 0;
    tree_->Items()->Iterate(
        true,
        [&](TGtTreeItem* item, int, bool& go, void*, TCustomGtTree*) {
            if (index++ < topIndex) return;
            rows_.Add(item);
            go = rows_.Count() < fit;
        },
        nullptr);
}

void TGtTreeView::SetTopIndex(int index)
{
    const TGtUpdateScope update(*tree_);
    tracked_ = nullptr;
    const int count = tree_->VisibleCount();
    const int last = std::max(0, count - std::max(RowsThatFit() - 1, 1));
    if (index < 0 || (count > 0 && index >= count)) index = index < 0 ? 0 : last;
    index = std::min(index, last);
    if (index != tree_->topIndex_) {
        tree_->topIndex_ = index;
        tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRepaintAll);
        FillRows(index);
    }
    tree_->bottomIndex_ = RowCount() > 0 ? index + RowCount() - 1 : 0;
    tree_->VertScrollBar()->SetPosition(index);
}

void TGtTreeView::SetLeftPosition(int value)
{
    const TGtUpdateScope update(*tree_);
    const int range = std::max(0, widest_ - width_);
    value = std::clamp(value, 0, range);
    if (value == tree_->leftPosition_) return;
    tree_->leftPosition_ = value;
    tree_->Header()->SetLeftPos(value);
    tree_->Mark(TCustomGtTree::wRepaintAll | TCustomGtTree::wRepaintRows);
    tree_->HorzScrollBar()->SetPosition(value);
}

void TGtTreeView::MeasureWidest()
{
    TCustomGtTree& t = *tree_;
    const int indent = t.ItemIndent();
    auto width = [](const TCustomImageList* list) { return list ? list->Width() : 0; };
    const int images =
        t.ShowImages() ? width(t.Images()) + indent / 3 + width(t.Images2() ? t.Images2() : t.Images()) : 0;
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, t.Font()->Handle());
    int widest = 0;
    t.Items()->Iterate(
        true,
        [&](TGtTreeItem* item, int, bool&, void*, TCustomGtTree*) {
            // A plain text is measured; what the tree's measure tells for
            // the others comes on top of where their text was drawn.
            const bool plain = (!t.ShowColumns() || t.OwnerDrawByColumn) && item->Text() != t.OwnerDrawMask &&
                               (!item->UseStyles() || item->MainStyle()->Data.FirstFlag == 1);
            int need = 0;
            if (plain) {
                SIZE size{};
                GetTextExtentPoint32A(dc, item->Text().data(), static_cast<int>(item->Text().size()), &size);
                need = size.cx;
            } else {
                need = t.MeasureCell(item, -1).cx + item->TextLeft;
            }
            need += indent / 3 + 3;
            need += (t.ShowRoot() && t.ShowLines()) || t.ShowButtons() ? indent : indent / 5;
            if (t.ShowCheckboxes() && item->ShowCheckBox()) need += indent;
            need += item->Level() * indent + images;
            widest = std::max(widest, need);
        },
        nullptr);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    widest_ = widest;
}

void TGtTreeView::InvalidateRows()
{
    if (!HandleAllocated()) return;
    const TRect band{0, 0, width_, RowsHeight()};
    InvalidateRect(Handle(), &band, FALSE);
}

void TGtTreeView::RepaintRow(TGtTreeItem* item, bool onlyShown)
{
    TRect r = RowRect(RowOf(item));
    r.bottom += 1;
    if ((onlyShown && IsRectEmpty(&r)) || !HandleAllocated() || (tree_->ComponentState() & csDestroying)) return;
    InvalidateRect(Handle(), &r, FALSE);
}

void TGtTreeView::RepaintRowSpan(TGtTreeItem* item, int left, int right)
{
    TRect r = RowRect(RowOf(item));
    if (IsRectEmpty(&r) || !HandleAllocated()) return;
    r.left = left;
    r.right = right;
    r.bottom += 1;
    InvalidateRect(Handle(), &r, FALSE);
}

void TGtTreeView::Resize()
{
    TCustomControl::Resize();
    const TGtUpdateScope update(*tree_);
    FillRows(tree_->topIndex_);
    tree_->Mark(TCustomGtTree::wRefill | TCustomGtTree::wRepaintAll);
}

// ---- Painting

int TGtTreeView::MainCellLeft(const TGtTreeItem* item) const
{
    const int indent = tree_->ItemIndent();
    int left = 0;
    if (tree_->ShowColumns()) {
        if (const TGtHeaderSection* main = tree_->HeaderSections()->ItemByNumber(tree_->MainTreeColumn()))
            left = main->Left();
    }
    left -= tree_->LeftPosition();
    const bool wide = (tree_->ShowRoot() && tree_->ShowLines()) || (tree_->ShowButtons() && tree_->ShowRootButtons());
    left += wide ? indent : indent / 5;
    left += (item->Level() - 1) * indent;
    if (item->TopItem()->SuppressButtons()) left -= indent;
    return left;
}

void TGtTreeView::PaintLines(TCanvas& canvas, TGtTreeItem* item, const TRect& row, int left)
{
    const int indent = tree_->ItemIndent();
    const HDC dc = canvas.Handle();
    const COLORREF color = ColorToRGB(tree_->LinesColor());
    auto vertical = [&](int x, int top, int bottom) {
        for (int y = top; y <= bottom; ++y)
            if (tree_->LinesStyle() != psDot || ((x + y) & 1) == 0) SetPixel(dc, x, y, color);
    };
    auto horizontal = [&](int x1, int x2, int y) {
        for (int x = x1; x <= x2; ++x)
            if (tree_->LinesStyle() != psDot || ((x + y) & 1) == 0) SetPixel(dc, x, y, color);
    };
    const int middle = row.top + (row.bottom - row.top + 1) / 2;
    // The line of each ancestor with a later sibling runs through the row.
    int column = left;
    for (TGtTreeItem* up = item->Parent(); up; up = up->Parent()) {
        column -= indent;
        const bool top = !up->Parent();
        if (up->GetNextSibling() && (!top || tree_->ShowRoot())) vertical(column + indent / 2, row.top, row.bottom);
    }
    const int x = left + indent / 2;
    if (!item->Parent() && !tree_->ShowRoot()) return;
    if (item->GetPrevSibling() || item->Parent()) vertical(x, row.top, middle);
    if (!item->SuppressLines()) horizontal(x, left + indent - 1, middle);
    if (item->GetNextSibling()) vertical(x, middle, row.bottom);
}

void TGtTreeView::PaintButton(TCanvas& canvas, TGtTreeItem* item, const TRect& cell)
{
    TCustomGtTree& t = *tree_;
    TBitmap& glyph = t.CustomPlusMinus() ? *(item->Expanded() ? t.MinusPicture() : t.PlusPicture())
                                       : (item->Expanded() ? t.MinusBitmap() : t.PlusBitmap());
    if (glyph.Width() == 0) return;
    const int x = cell.left + (RectWidth(cell) - glyph.Width()) / 2;
    const int y = cell.top + (RectHeight(cell) - glyph.Height()) / 2;
    const TRect source{0, 0, glyph.Width(), glyph.Height()};
    if (t.PlusMinusTransparent()) {
        const TColor key = glyph.Canvas().Pixels(0, glyph.Height() - 1);
        glyph.FreeContext();
        DrawTransparentBitmap(canvas.Handle(), glyph.Handle(), x, y, source, key);
    } else {
        canvas.Draw(x, y, glyph);
    }
}

void TGtTreeView::ApplyStyle(TCanvas& canvas, const TGtCellStyle& style, TColor& text)
{
    style.ApplyFont(canvas.Font());
    text = static_cast<TColor>(style.Data.TextColor);
}

UINT TGtTreeView::TextFlags(UINT align) const
{
    UINT flags = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_EXTERNALLEADING | DT_END_ELLIPSIS | align;
    if (tree_->RightAlignedText()) flags |= DT_RTLREADING | (align == DT_LEFT ? DT_RIGHT : 0);
    return flags;
}

void TGtTreeView::PaintRow(TCanvas& canvas, TGtTreeItem* item, const TRect& row)
{
    TCustomGtTree& t = *tree_;
    t.DoItemPreDraw(item);
    const int indent = t.ItemIndent();
    const bool shows = Focused() || !t.HideSelection();
    TColor back = t.BkColor();
    TColor text = t.TextColor();
    bool filled = false;
    if (!item->ParentColors() && item->UseBkColor()) {
        back = item->RowBkColor();
        filled = true;
    }
    if (item->Selected() && t.RowSelect() && !t.BarStyle()) {
        back = shows ? t.FocusedSelectColor() : t.HideSelectColor();
        text = shows ? t.FocusedSelectTextColor() : t.HideSelectTextColor();
        filled = true;
    }
    if (item == dragTarget_ && t.RowSelect() && (t.DragTrgDrawMode() == ColorRect || t.DragTrgDrawMode() == SelColorRect)) {
        const bool own = t.DragTrgDrawMode() == ColorRect;
        back = own ? (dragAccepted_ ? t.DragRectAcceptColor() : t.DragRectDenyColor()) : clHighlight;
        text = own ? clBtnText : clHighlightText;
        filled = true;
    }
    if (filled) {
        canvas.Brush().SetColor(back);
        canvas.FillRect(row);
    }

    // The main cell.
    TRect cell = row;
    // The main section decides owner drawing whether or not columns show.
    const TGtHeaderSection* main = t.HeaderSections()->ItemByNumber(t.MainTreeColumn());
    if (t.ShowColumns() && main) {
        cell.left = main->Left() - t.LeftPosition();
        cell.right = main->Right() - t.LeftPosition() - (t.VerticalLines() ? 1 : 0);
        // The main column as the select column shows the selection across.
        if (item->Selected() && !t.RowSelect() && !t.BarStyle() && t.SelectColumn() == t.MainTreeColumn()) {
            canvas.Brush().SetColor(shows ? t.FocusedSelectColor() : t.HideSelectColor());
            canvas.FillRect(TRect{cell.left, row.top, cell.right, row.bottom + 1});
        }
    }
    int left = MainCellLeft(item);
    if (t.ShowLines() && !item->SuppressLines()) PaintLines(canvas, item, row, left);
    const bool button = t.ShowButtons() && (item->HasVisibleChildren() || item->ForceButtons()) &&
                        !item->SuppressButtons() && (item->Parent() || t.ShowRootButtons());
    if (button) PaintButton(canvas, item, TRect{left, row.top, left + indent, row.bottom + 1});
    left += indent;
    if (t.ShowCheckboxes() && item->ShowCheckBox()) {
        left += 2;
        TBitmap* strip = item->CheckBoxType() == ectRadioButton ? t.RadioButtonGlyph() : t.CheckBoxGlyph();
        if (t.CustomCheckboxes() && strip->Width() >= 6) {
            // Six cells: unchecked, checked and grayed, each enabled, then
            // disabled.
            const int cellWidth = strip->Width() / 6;
            int cellIndex = item->CheckBoxState() == cbChecked ? 2 : 0;
            if (item->CheckBoxState() == cbGrayed && item->CheckBoxType() == ect3SCheckBox) cellIndex = 4;
            if (!item->CheckBoxEnabled()) ++cellIndex;
            const int top = row.top + (RectHeight(row) + 1 - strip->Height()) / 2;
            const TRect source{cellIndex * cellWidth, 0, (cellIndex + 1) * cellWidth, strip->Height()};
            // The bitmap may be in no DC while it is drawn.
            const TColor key = strip->Canvas().Pixels(0, strip->Height() - 1);
            strip->FreeContext();
            DrawTransparentBitmap(canvas.Handle(), strip->Handle(), left, top, source, key);
            left += cellWidth;
        } else {
            const int size = indent - 4;
            TRect box{left, row.top + (RectHeight(row) - size) / 2, left + size, 0};
            box.bottom = box.top + size;
            UINT state = item->CheckBoxType() == ectRadioButton ? DFCS_BUTTONRADIO
                         : item->CheckBoxType() == ect3SCheckBox ? DFCS_BUTTON3STATE
                                                                  : DFCS_BUTTONCHECK;
            if (item->CheckBoxState() != cbUnchecked) state |= DFCS_CHECKED;
            if (!item->CheckBoxEnabled()) state |= DFCS_INACTIVE;
            DrawFrameControl(canvas.Handle(), &box, DFC_BUTTON, state);
            left += indent - 2;
        }
    }
    item->ImageDrawn = item->ImageDrawn2 = false;
    if (t.ShowImages() && t.Images()) {
        // The second picture first, from Images2 or Images, then the main
        // one.
        auto picture = [&](TCustomImageList& list, bool second, bool showEmpty, bool& drawn) {
            const int index = t.PictureIndex(item, second);
            if (index >= 0 && index < list.Count()) {
                const TDrawingStyle was = list.DrawingStyle;
                if (t.ChangeStateImage())
                    list.DrawingStyle = item->Selected() ? dsSelected : item->Focused() ? dsFocus : dsNormal;
                list.Draw(canvas, left, row.top + (RectHeight(row) + 1 - list.Height()) / 2, index);
                list.DrawingStyle = was;
                left += list.Width();
                drawn = true;
            } else if (showEmpty) {
                left += list.Width();
                drawn = true;
            }
        };
        picture(t.Images2() ? *t.Images2() : *t.Images(), true, t.ShowEmptyImages2(), item->ImageDrawn2);
        if (item->ImageDrawn2) left += indent / 3;
        picture(*t.Images(), false, t.ShowEmptyImages(), item->ImageDrawn);
    }
    const TGtCellStyle* mainStyle = item->UseStyles() ? item->MainStyle() : nullptr;
    const bool ownerDrawn = (t.OwnerDrawByColumn ? main && main->Style() == ElhsOwnerDraw
                                                 : item->Text() == t.OwnerDrawMask) ||
                            (mainStyle && mainStyle->Data.Kind == 1);
    const TRect rest{left, row.top, cell.right, row.bottom + 1};
    if (mainStyle && mainStyle->Data.Kind == 2 && mainStyle->Picture) {
        // A picture in place of the text.
        TBitmap& picture = *mainStyle->Picture;
        canvas.Draw(left, row.top + (RectHeight(row) + 1 - picture.Height()) / 2, picture);
        item->TextLeft = left + t.LeftPosition();
        item->TextRight = cell.right + t.LeftPosition();
    } else if (ownerDrawn) {
        item->TextLeft = left + indent / 3 + t.LeftPosition();
        item->TextRight = cell.right + t.LeftPosition();
        t.DoItemDraw(item, canvas, rest, t.MainTreeColumn());
    } else {
        left += indent / 3;
        TFont& font = canvas.Font();
        font.Assign(t.Font());
        TFontStyles style = 0;
        if (!item->ParentStyle()) {
            if (item->Bold()) style |= fsBold;
            if (item->Italic()) style |= fsItalic;
            if (item->Underlined()) style |= fsUnderline;
            if (item->StrikeOut()) style |= fsStrikeOut;
            font.SetStyle(style);
        }
        if (!item->ParentColors()) text = item->Color();
        if (mainStyle && !mainStyle->Data.OwnFontAndColors && !filled) {
            ApplyStyle(canvas, *mainStyle, text);
            if (!mainStyle->TransparentBackground) {
                canvas.Brush().SetColor(static_cast<TColor>(mainStyle->Data.CellBkColor));
                canvas.FillRect(rest);
            }
        }
        if (t.Tracking && item == tracked_) {
            if (t.UnderlineTracked()) font.SetStyle(font.GetStyle() | fsUnderline | fsBold);
            if (!item->Selected()) text = t.TrackColor();
        }
        // Without row selection the selection shows in the select column,
        // the main one when there is none.
        const bool selectedText = item->Selected() && !t.BarStyle() &&
                                  (t.RowSelect() || !t.ShowColumns() || t.SelectColumn() == -1 ||
                                   t.SelectColumn() == t.MainTreeColumn());
        if (selectedText) text = shows ? t.FocusedSelectTextColor() : t.HideSelectTextColor();
        font.SetColor(text);
        const int width = canvas.TextWidth(item->Text());
        TRect box{left - 1, row.top, std::min<int>(cell.right, left + width + 3), row.bottom + 1};
        if (box.right > box.left) {
            if (selectedText && !t.RowSelect()) {
                canvas.Brush().SetColor(shows ? t.FocusedSelectColor() : t.HideSelectColor());
                canvas.FillRect(box);
            }
            canvas.Brush().SetStyle(bsClear);
            TRect textBox = box;
            const bool ownFlags = mainStyle && !mainStyle->Data.OwnFontAndColors;
            canvas.TextRect(textBox, item->Text(), ownFlags ? mainStyle->DrawFlags() : TextFlags(DT_LEFT));
            canvas.Brush().SetStyle(bsSolid);
            item->TextLeft = box.left + t.LeftPosition() - 1;
            item->TextRight = box.right + t.LeftPosition() + 1;
        } else {
            item->TextLeft = item->TextRight = left + t.LeftPosition();
        }
    }

    // The other columns.
    if (t.ShowColumns()) {
        const TGtHeaderSections& sections = *t.HeaderSections();
        for (int i = 0; i < sections.Count(); ++i) {
            const TGtHeaderSection* section = sections.ItemByPosition(i);
            if (!section->Visible() || section->Number() == t.MainTreeColumn()) continue;
            TRect box{section->Left() - t.LeftPosition(), row.top, section->Right() - t.LeftPosition(), row.bottom + 1};
            if (t.VerticalLines()) --box.right;
            const TGtCellStyle* style = ColumnStyle(item, *section);
            if ((t.OwnerDrawByColumn && section->Style() == ElhsOwnerDraw) ||
                (!t.OwnerDrawByColumn && item->Text() == t.OwnerDrawMask) || (style && style->Data.Kind == 1)) {
                t.DoItemDraw(item, canvas, Inflated(box, -1), section->Number());
                continue;
            }
            TColor cellColor = text;
            if (item->Selected() && !t.BarStyle() && !t.RowSelect() && t.SelectColumn() == section->Number()) {
                canvas.Brush().SetColor(shows ? t.FocusedSelectColor() : t.HideSelectColor());
                canvas.FillRect(box);
                cellColor = shows ? t.FocusedSelectTextColor() : t.HideSelectTextColor();
            } else if (style && !style->Data.OwnFontAndColors && !filled) {
                ApplyStyle(canvas, *style, cellColor);
                if (!style->TransparentBackground) {
                    canvas.Brush().SetColor(static_cast<TColor>(style->Data.CellBkColor));
                    canvas.FillRect(box);
                }
            }
            if (style && style->Control()) {
                style->PaintControl(canvas.Handle(), box);
                continue;
            }
            if (style && style->Data.Kind == 2 && style->Picture) {
                TBitmap& picture = *style->Picture;
                const int saved = SaveDC(canvas.Handle());
                IntersectClipRect(canvas.Handle(), box.left, box.top, box.right, box.bottom);
                canvas.Draw(box.left + (RectWidth(box) - picture.Width()) / 2,
                            box.top + (RectHeight(box) - picture.Height()) / 2, picture);
                RestoreDC(canvas.Handle(), saved);
                continue;
            }
            std::string cellText = item->CellText(section->Number());
            if (section->Password()) cellText = "******";
            // Right-to-left text swaps left and right alignment.
            TGtSAlignment alignment = section->Alignment();
            if (t.RightAlignedText() && alignment != hsaCenter) alignment = alignment == hsaLeft ? hsaRight : hsaLeft;
            const UINT align = alignment == hsaRight ? DT_RIGHT : alignment == hsaCenter ? DT_CENTER : DT_LEFT;
            TRect textBox{box.left + indent / 5, box.top, box.right - indent / 5, box.bottom};
            if (t.Tracking && t.UnderlineTracked() && t.RowHotTrack() && item == tracked_)
                canvas.Font().SetStyle(canvas.Font().GetStyle() | fsUnderline);
            canvas.Font().SetColor(cellColor);
            canvas.Brush().SetStyle(bsClear);
            const bool ownFlags = style && !style->Data.OwnFontAndColors;
            canvas.TextRect(textBox, cellText, ownFlags ? style->DrawFlags() : TextFlags(align));
            canvas.Brush().SetStyle(bsSolid);
        }
    }

    if (item->StrikeLine) {
        const int y = row.top + RectHeight(row) / 2 + 1;
        FillSolidRect(canvas.Handle(), item->TextLeft - t.LeftPosition() - 2, y,
                      row.right + t.LeftPosition() - (item->TextLeft - t.LeftPosition() - 2), 1,
                      item->Selected() ? clHighlightText : item->StrikeLineColor);
    }

    // The focus rectangle.
    TRect focus = row;
    const TGtHeaderSection* selectColumn =
        t.ShowColumns() && !t.RowSelect() ? t.HeaderSections()->ItemByNumber(t.SelectColumn()) : nullptr;
    if (selectColumn) {
        focus.left = selectColumn->Left() - t.LeftPosition();
        focus.right = selectColumn->Right() - t.LeftPosition() - (t.VerticalLines() ? 1 : 0);
    } else if (!t.RowSelect()) {
        focus.left = item->TextLeft + 1 - t.LeftPosition();
        focus.right = item->TextRight - 1 - t.LeftPosition();
    } else if (t.ShowColumns()) {
        focus.right = t.Header()->SectionsWidth() - t.LeftPosition();
    }
    focus.bottom += 1;
    if (item == dragTarget_) {
        const TColor mark = t.DragTrgDrawMode() == dtdUpSelColorLine || t.DragTrgDrawMode() == dtdDownSelColorLine
                                ? clHighlight
                                : (dragAccepted_ ? t.DragRectAcceptColor() : t.DragRectDenyColor());
        const HDC dc = canvas.Handle();
        const int width = row.right - row.left + 1;
        switch (t.DragTrgDrawMode()) {
        case ColorFrame:
            canvas.Brush().SetColor(mark);
            canvas.FrameRect(TRect{row.left, row.top, row.right + 1, row.bottom + 1});
            break;
        case dtdUpColorLine:
        case dtdUpSelColorLine:
            FillSolidRect(dc, row.left, row.top, width, 1, mark);
            break;
        case dtdDownColorLine:
        case dtdDownSelColorLine:
            FillSolidRect(dc, row.left, row.bottom, width, 1, mark);
            FillSolidRect(dc, row.left, row.bottom - 3, 1, 3, mark);
            FillSolidRect(dc, row.right, row.bottom - 3, 1, 3, mark);
            break;
        default:
            break;
        }
    }
    bool drawFocus = Focused() || !t.HideFocusRect();
    t.DoAfterItemDraw(canvas, item, row, drawFocus);
    if (item->Focused() && drawFocus && t.DrawFocusRect()) {
        canvas.Brush().SetColor(t.BkColor());
        canvas.Font().SetColor(t.TextColor());
        SetTextColor(canvas.Handle(), ColorToRGB(t.TextColor()));
        SetBkColor(canvas.Handle(), ColorToRGB(t.BkColor()));
        DrawFocusRect(canvas.Handle(), &focus);
    }
}

void TGtTreeView::Paint()
{
    const TFlagScope painting(painting_);
    TCanvas& canvas = *Canvas();
    TRect clip;
    if (GetClipBox(canvas.Handle(), &clip) == NULLREGION) clip = ClientRect();
    canvas.Brush().SetColor(tree_->BkColor());
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(clip);
    if (tree_->ShowColumns()) tree_->Header()->SetLeftPos(tree_->LeftPosition());
    const int lineHeight = tree_->LineHeight();
    for (int i = 0; i < RowCount(); ++i) {
        TRect row = RowRect(i);
        row.bottom = row.top + lineHeight - 1 - (tree_->HorizontalLines() ? 1 : 0);
        TRect meet;
        if (!IntersectRect(&meet, &row, &clip) && row.top < clip.bottom) continue;
        if (row.top >= clip.bottom) break;
        PaintRow(canvas, Row(i), row);
        if (tree_->BarStyle()) {
            TRect edge = row;
            DrawEdge(canvas.Handle(), &edge, Row(i)->Selected() ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        }
    }
    // Bars stand apart without lines, unless asked for.
    if (tree_->BarStyle() && !tree_->BarStyleVerticalLines()) return;
    const HDC dc = canvas.Handle();
    const int right = tree_->ShowColumns() ? tree_->Header()->SectionsWidth() - tree_->LeftPosition() : width_;
    if (tree_->HorizontalLines() && !tree_->BarStyle())
        for (int i = 0; i < RowCount(); ++i)
            if (Row(i)->Divider) FillSolidRect(dc, 0, RowRect(i).bottom, right, 1, tree_->DivLinesColor());
    if (tree_->VerticalLines() && tree_->ShowColumns()) {
        const int bottom = tree_->VerticalLinesLong() || RowCount() == 0 ? height_ : RowsHeight();
        const TGtHeaderSections& sections = *tree_->HeaderSections();
        for (int i = 0; i < sections.Count(); ++i) {
            const TGtHeaderSection* section = sections.ItemByPosition(i);
            if (!section->Visible() || section->Width() == 0) continue;
            FillSolidRect(dc, section->Right() - 1 - tree_->LeftPosition(), 0, 1, bottom, tree_->DivLinesColor());
        }
    }
}
