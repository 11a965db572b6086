// Painting the tree view's rows: lines, buttons, check boxes, images, cell
// texts and styles, owner-drawn cells, the selection, the focus and the
// marks of a drag's target.
#include "GtTreeView.h"

#include "FlagScope.h"
#include "GtTools.h"
#include "GtTree.h"
#include "GtUIUtils.h"
#include "ImageList.h"

#include <algorithm>
#include <optional>

// The colours of a row so far: its own, or those of the selection or of
// the drag target across the whole row, which then decide the cells'.
struct TGtRowColors {
    // The row's background colour; PaintRow starts from the tree's BkColor, or from the item's
    // RowBkColor when the item has its own colours and UseBkColor is set.
    TColor Back;
    TColor Text;
    // Set only by SelectionColors and DragColors. When it is true, PaintMainCell and
    // PaintColumnCell ignore the colours of a cell's style and keep the row's.
    bool Decided = false;
};

namespace {

// The drag-target modes that colour the target's cells.
bool DrawsTargetRect(TDragTargetDraw mode)
{
    // These two modes tint the target's cells through DragColors: ColorRect with the accept or
    // deny colour, SelColorRect with the highlight colours. The frame and line modes are drawn by
    // PaintRow after the cells.
    return mode == ColorRect || mode == SelColorRect;
}

void Fill(TCanvas& canvas, const TRect& r, TColor color)
{
    FillSolidRect(canvas.Handle(), r.left, r.top, RectWidth(r), RectHeight(r), color);
}

// Whether the line in a nested item's column goes on below it: a later
// sibling shows, and one of the later siblings draws its line.
bool LineGoesOn(const TGtTreeItem* item, bool filtered)
{
    // The item must have a parent. PaintLines calls this only for ancestors that have one and, for
    // the item itself, only after returning for top-level items.
    const TGtTreeItem* parent = item->Parent();
    bool shown = false;
    bool drawn = false;
    // The loop stops once both are found, and they may come from different siblings. Example with
    // filtering on: a hidden later sibling that draws lines and a shown one that suppresses them
    // give true. Without filtering, any later sibling counts as shown.
    for (int i = item->Index() + 1; i < parent->Count() && !(shown && drawn); ++i) {
        const TGtTreeItem* sibling = parent->Children(i);
        shown = shown || !filtered || !sibling->Hidden();
        drawn = drawn || !sibling->SuppressLines();
    }
    return shown && drawn;
}

}

// The span is in view coordinates, shifted by LeftPosition, and its top and bottom are zero for
// callers to fill in. With vertical lines, one pixel is taken off the right edge for the divider.
// Without columns, or when the main section is missing, the span covers the widest text or the
// view: widest_=300, left=50 and width_=200 give -50..250.
TRect TGtTreeView::MainCellSpan() const
{
    const TCustomGtTree& t = *tree_;
    const int left = t.LeftPosition();
    const int divider = t.VerticalLines() && !t.BarStyle() ? 1 : 0;
    if (t.ShowColumns())
        if (const TGtHeaderSection* main = t.HeaderSections()->ItemByNumber(t.MainTreeColumn()))
            return TRect{main->Left() - left, 0, main->Right() - left - divider, 0};
    return TRect{-left, 0, std::max(widest_, left + width_) - left, 0};
}

// Gives the x where the item's button column starts. Example: span left -10, indent 16, wide
// layout, level 3: -10+16+32=38. If the top item suppresses buttons the result is 22. Without the
// wide layout only indent/5 (3) is added at first.
int TGtTreeView::MainCellLeft(const TGtTreeItem* item) const
{
    const TCustomGtTree& t = *tree_;
    const int indent = t.ItemIndent();
    int left = MainCellSpan().left;
    const bool wide = (t.ShowRoot() && t.ShowLines()) || (t.ShowButtons() && t.ShowRootButtons());
    left += wide ? indent : indent / 5;
    left += (item->Level() - 1) * indent;
    // A top item that suppresses buttons pulls its whole subtree one indent to the left.
    if (item->TopItem()->SuppressButtons()) left -= indent;
    return left;
}

// For right-aligned trees, mirrors the horizontal range across the main cell's span, mapping x to
// span.left+span.right-x. Example: span 0..200 and r 10..26 give 174..190. Vertical edges pass
// through unchanged.
TRect TGtTreeView::Placed(const TRect& r) const
{
    if (!tree_->RightAlignedTree()) return r;
    const TRect span = MainCellSpan();
    const int sum = span.left + span.right;
    return TRect{sum - r.right, r.top, sum - r.left, r.bottom};
}

TGtRowColors TGtTreeView::SelectionColors() const
{
    const TCustomGtTree& t = *tree_;
    // The focused selection colours are also used unfocused when HideSelection is off.
    if (Focused() || !t.HideSelection()) return {t.FocusedSelectColor(), t.FocusedSelectTextColor(), true};
    return {t.HideSelectColor(), t.HideSelectTextColor(), true};
}

TGtRowColors TGtTreeView::DragColors() const
{
    const TCustomGtTree& t = *tree_;
    // ColorRect uses the accept or deny colour with button text; the only other caller mode,
    // SelColorRect, gets the highlight colours.
    if (t.DragTrgDrawMode() == ColorRect)
        return {dragAccepted_ ? t.DragRectAcceptColor() : t.DragRectDenyColor(), clBtnText, true};
    return {clHighlight, clHighlightText, true};
}

// The left argument is the item's button column from MainCellLeft. Every line runs through the
// middle of an indent column and is set pixel by pixel, mirrored through Placed for right-aligned
// trees.
void TGtTreeView::PaintLines(TCanvas& canvas, TGtTreeItem* item, const TRect& row, int left)
{
    const TCustomGtTree& t = *tree_;
    const int indent = t.ItemIndent();
    const HDC dc = canvas.Handle();
    const COLORREF color = ColorToRGB(t.LinesColor());
    // Dots go pixel by pixel, on the pixels whose x and y add up to an even
    // number, so that the dots of neighbouring rows line up.
    auto dot = [&](int x, int y) {
        if (t.LinesStyle() != psDot || ((x + y) & 1) == 0) SetPixel(dc, x, y, color);
    };
    auto vertical = [&](int x, int top, int bottom) {
        x = Placed(TRect{x, 0, x + 1, 0}).left;
        for (int y = top; y <= bottom; ++y) dot(x, y);
    };
    auto horizontal = [&](int x1, int x2, int y) {
        const TRect span = Placed(TRect{x1, 0, x2 + 1, 0});
        for (int x = span.left; x < span.right; ++x) dot(x, y);
    };
    const int top = row.top;
    const int bottom = row.bottom - 1;
    // Example: a row of 18 pixels from 0 has bottom 17 and middle 0+18/2=9.
    const int middle = top + (bottom - top + 1) / 2;
    // The line of each ancestor that goes on runs through the row.
    int column = left;
    // Each ancestor's column lies one indent further left than its child's.
    for (const TGtTreeItem* up = item->Parent(); up; up = up->Parent()) {
        column -= indent;
        // A top-level ancestor continues its line only with ShowRoot and a next sibling; hidden
        // roots are not weighed here, unlike nested items.
        const bool goesOn = up->Parent() ? LineGoesOn(up, t.FilteredVisibility())
                                         : t.ShowRoot() && up->GetNextSibling();
        if (goesOn) vertical(column + indent / 2, top, bottom);
    }
    const int x = left + indent / 2;
    // A root item gets its stub and the halves joining it to the previous and next roots, and
    // nothing at all without ShowRoot.
    if (!item->Parent()) {
        if (!t.ShowRoot()) return;
        horizontal(x, left + indent - 1, middle);
        if (item->GetPrevSibling()) vertical(x, top, middle);
        if (item->GetNextSibling()) vertical(x, middle, bottom);
        return;
    }
    // The upper half is drawn for every nested item, as it always joins the parent or an earlier
    // sibling. The lower half is drawn only while later siblings carry the line.
    vertical(x, top, middle);
    horizontal(x, left + indent - 1, middle);
    if (LineGoesOn(item, t.FilteredVisibility())) vertical(x, middle, bottom);
}

void TGtTreeView::PaintButton(TCanvas& canvas, TGtTreeItem* item, const TRect& cell)
{
    TCustomGtTree& t = *tree_;
    // Custom pictures are reached by pointer, the built-in bitmaps by reference. The expanded
    // state picks minus, the collapsed state plus.
    TBitmap& glyph = t.CustomPlusMinus() ? *(item->Expanded() ? t.MinusPicture() : t.PlusPicture())
                                         : (item->Expanded() ? t.MinusBitmap() : t.PlusBitmap());
    // A glyph of zero width means no button is drawn.
    if (glyph.Width() == 0) return;
    const int x = cell.left + (RectWidth(cell) - glyph.Width()) / 2;
    const int y = cell.top + (RectHeight(cell) - glyph.Height()) / 2;
    const TRect source{0, 0, glyph.Width(), glyph.Height()};
    if (t.PlusMinusTransparent()) {
        // The transparent colour is the glyph's bottom-left pixel, read before its context is
        // freed, as in PaintCheckBox.
        const TColor key = glyph.Canvas().Pixels(0, glyph.Height() - 1);
        glyph.FreeContext();
        DrawTransparentBitmap(canvas.Handle(), glyph.Handle(), x, y, source, key);
    } else {
        canvas.Draw(x, y, glyph);
    }
}

UINT TGtTreeView::TextFlags(UINT align) const
{
    // The alignment comes last. DT_LEFT adds no bit, so a right-to-left tree turns left alignment
    // into DT_RIGHT and leaves centre and right alignment as they are.
    UINT flags = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_EXTERNALLEADING | DT_END_ELLIPSIS | align;
    if (tree_->RightAlignedText()) flags |= DT_RTLREADING | (align == DT_LEFT ? DT_RIGHT : 0);
    return flags;
}

// Returns the x after the box. The 2-pixel gap added first belongs to the box's space.
int TGtTreeView::PaintCheckBox(TCanvas& canvas, TGtTreeItem* item, const TRect& row, int left)
{
    TCustomGtTree& t = *tree_;
    const int indent = t.ItemIndent();
    left += 2;
    TBitmap* strip = item->CheckBoxType() == ectRadioButton ? t.RadioButtonGlyph() : t.CheckBoxGlyph();
    // A custom strip needs at least one pixel per cell; a narrower one falls back to the system
    // box.
    if (t.CustomCheckboxes() && strip->Width() >= 6) {
        // Six cells: unchecked, checked and grayed, each enabled, then
        // disabled.
        const int cellWidth = strip->Width() / 6;
        // Cell examples: checked and enabled 2, checked and disabled 3, grayed three-state and
        // disabled 5. A grayed box that is not three-state uses the unchecked cell 0. A 96-pixel
        // strip gives cells 16 wide.
        int cellIndex = item->CheckBoxState() == cbChecked ? 2 : 0;
        if (item->CheckBoxState() == cbGrayed && item->CheckBoxType() == ect3SCheckBox) cellIndex = 4;
        if (!item->CheckBoxEnabled()) ++cellIndex;
        const int top = row.top + (RectHeight(row) - strip->Height()) / 2;
        const TRect at = Placed(TRect{left, top, left + cellWidth, top + strip->Height()});
        const TRect source{cellIndex * cellWidth, 0, (cellIndex + 1) * cellWidth, strip->Height()};
        // The bitmap may be in no DC while it is drawn.
        const TColor key = strip->Canvas().Pixels(0, strip->Height() - 1);
        strip->FreeContext();
        DrawTransparentBitmap(canvas.Handle(), strip->Handle(), at.left, at.top, source, key);
        return left + cellWidth;
    }
    // The system box is indent-4 square and centred in the row. The return of left+indent-2 undoes
    // the initial +2, so the box takes one indent: with indent 16 the box is 12 pixels and the
    // next x is 16 past the original left.
    const int size = indent - 4;
    const int top = row.top + (RectHeight(row) - size) / 2;
    TRect box = Placed(TRect{left, top, left + size, top + size});
    // The system draws any checked three-state box grayed: only the grayed
    // state is drawn as one, a checked one as a plain box.
    const bool grayed = item->CheckBoxType() == ect3SCheckBox && item->CheckBoxState() == cbGrayed;
    UINT state = item->CheckBoxType() == ectRadioButton ? DFCS_BUTTONRADIO
                 : grayed                                ? DFCS_BUTTON3STATE
                                                         : DFCS_BUTTONCHECK;
    if (item->CheckBoxState() != cbUnchecked) state |= DFCS_CHECKED;
    if (!item->CheckBoxEnabled()) state |= DFCS_INACTIVE;
    DrawFrameControl(canvas.Handle(), &box, DFC_BUTTON, state);
    return left + indent - 2;
}

// Returns the x after the pictures. The ImageDrawn flags are reset on every paint, so they tell
// later code only what this paint placed.
int TGtTreeView::PaintImages(TCanvas& canvas, TGtTreeItem* item, const TRect& row, int left)
{
    TCustomGtTree& t = *tree_;
    item->ImageDrawn = item->ImageDrawn2 = false;
    if (!t.ShowImages()) return left;
    auto picture = [&](TCustomImageList* list, bool second, bool showEmpty, bool& drawn) {
        if (!list) return;
        // An index outside the list draws nothing. It leaves a gap of the list's width only when
        // empty images are to be shown.
        const int index = t.PictureIndex(item, second);
        if (index >= 0 && index < list->Count()) {
            // The list's drawing style is changed per item and restored, so other users of the
            // list see it unchanged.
            const TDrawingStyle was = list->DrawingStyle;
            if (t.ChangeStateImage())
                list->DrawingStyle = item->Selected() ? dsSelected : item->Focused() ? dsFocus : dsNormal;
            const int top = row.top + (RectHeight(row) - list->Height()) / 2;
            list->Draw(canvas, Placed(TRect{left, top, left + list->Width(), top}).left, top, index);
            list->DrawingStyle = was;
        } else if (!showEmpty) {
            return;
        }
        left += list->Width();
        drawn = true;
    };
    // The second picture first, from Images2 or Images, then the main one.
    picture(t.Images2() ? t.Images2() : t.Images(), true, t.ShowEmptyImages2(), item->ImageDrawn2);
    // A third of an indent separates the second picture from the main one.
    if (item->ImageDrawn2) left += t.ItemIndent() / 3;
    picture(t.Images(), false, t.ShowEmptyImages(), item->ImageDrawn);
    return left;
}

// Paints in order: background, lines, button, check box and pictures, then owner drawing, a style
// picture or the text. Every exit restores the DC saved before clipping.
void TGtTreeView::PaintMainCell(TCanvas& canvas, TGtTreeItem* item, const TRect& row, const TGtRowColors& colors)
{
    TCustomGtTree& t = *tree_;
    const int indent = t.ItemIndent();
    const int shift = t.LeftPosition();
    const TRect span = MainCellSpan();
    const TRect cell{span.left, row.top, span.right, row.bottom};
    const TGtCellStyle* style = item->UseStyles() ? item->MainStyle() : nullptr;
    // A style of its own decides the colours the row left undecided.
    const bool ownStyle = style && !style->Data.OwnFontAndColors;
    const bool styleColors = ownStyle && !colors.Decided;
    // The main cell's background shows the selection only under RowSelect or when the main column
    // is the select column; the text below uses a wider rule.
    const bool mainSelects = t.RowSelect() || (t.ShowColumns() && t.SelectColumn() == t.MainTreeColumn());
    TColor back = colors.Back;
    bool filled = false;
    if (styleColors) {
        back = static_cast<TColor>(style->Data.CellBkColor);
        filled = !style->TransparentBackground;
    }
    if (item->Selected() && !t.BarStyle() && mainSelects) {
        back = SelectionColors().Back;
        filled = true;
    }
    if (item == dragTarget_ && DrawsTargetRect(t.DragTrgDrawMode()) && mainSelects) {
        back = DragColors().Back;
        filled = true;
    }
    const int saved = SaveDC(canvas.Handle());
    // Clipping to the cell keeps lines, pictures and text out of neighbouring columns.
    IntersectClipRect(canvas.Handle(), cell.left, cell.top, cell.right, cell.bottom);
    if (filled) Fill(canvas, cell, back);

    int left = MainCellLeft(item);
    if (t.ShowLines() && !item->SuppressLines()) PaintLines(canvas, item, row, left);
    const bool button = t.ShowButtons() && (item->HasVisibleChildren() || item->ForceButtons()) &&
                        !item->SuppressButtons() && (item->Parent() || t.ShowRootButtons());
    if (button) PaintButton(canvas, item, Placed(TRect{left, row.top, left + indent, row.bottom}));
    // The button column is skipped whether or not a button was drawn.
    left += indent;
    if (t.ShowCheckboxes() && item->ShowCheckBox()) left = PaintCheckBox(canvas, item, row, left);
    left = PaintImages(canvas, item, row, left);

    // Where the text would go, recorded for hit testing and hints.
    auto record = [&](int from, int to) {
        const TRect r = Placed(TRect{from, 0, to, 0});
        // TextLeft and TextRight are kept unscrolled by adding LeftPosition back; PaintRow
        // subtracts it again.
        item->TextLeft = r.left + shift;
        item->TextRight = r.right + shift;
    };
    const TGtHeaderSection* main = t.HeaderSections()->ItemByNumber(t.MainTreeColumn());
    // Owner drawing is decided by the main section's style when OwnerDrawByColumn is set, else by
    // the text matching OwnerDrawMask. A style of Kind 1 owner-draws either way.
    const bool ownerDrawn = (t.OwnerDrawByColumn ? main && main->Style() == ElhsOwnerDraw
                                                 : item->Text() == t.OwnerDrawMask) ||
                            (style && style->Data.Kind == 1);
    if (ownerDrawn) {
        record(left + indent / 3, cell.right);
        t.DoItemDraw(item, canvas, Placed(TRect{left, row.top, cell.right, row.bottom}), t.MainTreeColumn());
        RestoreDC(canvas.Handle(), saved);
        return;
    }
    left += indent / 3;
    // Kind 1 has already returned, so only Kind 2 with a picture draws anything here. Any other
    // kind records an empty text span.
    if (style && style->Data.Kind != 0) {
        // A picture in place of the text.
        TBitmap* picture = style->Data.Kind == 2 ? style->Picture : nullptr;
        if (picture) {
            const int top = row.top + (RectHeight(row) - picture->Height()) / 2;
            canvas.Draw(Placed(TRect{left, top, left + picture->Width(), top}).left, top, *picture);
            record(left, cell.right);
        } else {
            record(left, left);
        }
        RestoreDC(canvas.Handle(), saved);
        return;
    }

    TFont& font = canvas.Font();
    // The canvas font is shared by every cell, so it is reset from the tree's font each time.
    font.Assign(t.Font());
    if (ownStyle) {
        style->ApplyFont(font);
    } else if (!item->ParentStyle()) {
        TFontStyles styles = 0;
        if (item->Bold()) styles |= fsBold;
        if (item->Italic()) styles |= fsItalic;
        if (item->Underlined()) styles |= fsUnderline;
        if (item->StrikeOut()) styles |= fsStrikeOut;
        font.SetStyle(styles);
    }
    // Later steps override earlier ones: the style's colour if the row left it undecided, then the
    // item's own colour, then the tracking colour, then selection or drag marking.
    TColor text = styleColors ? static_cast<TColor>(style->Data.TextColor) : colors.Text;
    std::optional<TColor> boxBack;
    if (styleColors && !style->TransparentBackground) boxBack = static_cast<TColor>(style->Data.TextBkColor);
    if (!item->ParentColors()) {
        text = item->Color();
        if (item->UseBkColor()) boxBack = item->BkColor();
    }
    if (t.Tracking && item == tracked_) {
        if (t.UnderlineTracked()) font.SetStyle(font.GetStyle() | fsUnderline | fsBold);
        text = t.TrackColor();
    }
    // Without row selection the selection shows in the select column, the
    // main one when there is none.
    const bool selectedText = item->Selected() && !t.BarStyle() &&
                              (t.RowSelect() || !t.ShowColumns() || t.SelectColumn() == -1 ||
                               t.SelectColumn() == t.MainTreeColumn());
    const bool target = item == dragTarget_ && DrawsTargetRect(t.DragTrgDrawMode());
    if (selectedText || target) {
        const TGtRowColors marked = target ? DragColors() : SelectionColors();
        boxBack = marked.Back;
        text = marked.Text;
    }
    font.SetColor(text);
    const int width = canvas.TextWidth(item->Text());
    // The text box is the text width plus 3, cut at the cell's right edge. Example: cell right 100
    // and left 102 give right 100, not above 101, so nothing is drawn.
    const int right = std::min<int>(cell.right, left + width + 3);
    if (right <= left - 1) {
        record(left, left);
        RestoreDC(canvas.Handle(), saved);
        return;
    }
    // The box starts one pixel before the text.
    const TRect box = Placed(TRect{left - 1, row.top, right, row.bottom});
    if (boxBack) Fill(canvas, box, *boxBack);
    // A clear brush keeps TextRect from painting its own background over the box fill.
    canvas.Brush().SetStyle(bsClear);
    TRect textBox = box;
    canvas.TextRect(textBox, item->Text(), ownStyle ? style->DrawFlags() : TextFlags(DT_LEFT));
    canvas.Brush().SetStyle(bsSolid);
    // The recorded span reaches one pixel beyond the box on each side.
    item->TextLeft = box.left + shift - 1;
    item->TextRight = box.right + shift + 1;
    RestoreDC(canvas.Handle(), saved);
}

void TGtTreeView::PaintColumnCell(TCanvas& canvas, TGtTreeItem* item, const TGtHeaderSection& section,
                                  const TRect& row, const TGtRowColors& colors)
{
    TCustomGtTree& t = *tree_;
    const int indent = t.ItemIndent();
    // The cell is the section shifted by the scroll position, less the divider pixel when vertical
    // lines show outside bar style.
    const TRect box{section.Left() - t.LeftPosition(), row.top,
                    section.Right() - t.LeftPosition() - (t.VerticalLines() && !t.BarStyle() ? 1 : 0), row.bottom};
    const TGtCellStyle* style = ColumnStyle(item, section);
    if ((t.OwnerDrawByColumn && section.Style() == ElhsOwnerDraw) ||
        (!t.OwnerDrawByColumn && item->Text() == t.OwnerDrawMask) || (style && style->Data.Kind == 1)) {
        // Owner-drawn cells get the box shrunk by a pixel on each side and no background fill.
        t.DoItemDraw(item, canvas, Inflated(box, -1), section.Number());
        return;
    }
    const bool ownStyle = style && !style->Data.OwnFontAndColors;
    const bool selects = t.RowSelect() || t.SelectColumn() == section.Number();
    TFont& font = canvas.Font();
    font.Assign(t.Font());
    TColor back = colors.Back;
    TColor text = colors.Text;
    bool filled = false;
    if (ownStyle) style->ApplyFont(font);
    if (ownStyle && !colors.Decided) {
        back = static_cast<TColor>(style->Data.CellBkColor);
        text = static_cast<TColor>(style->Data.TextColor);
        filled = !style->TransparentBackground;
    }
    const bool target = item == dragTarget_ && DrawsTargetRect(t.DragTrgDrawMode());
    // A drag target marks only the selecting cells, and its colours win over the selection's.
    if ((item->Selected() && !t.BarStyle() && selects) || (target && selects)) {
        const TGtRowColors marked = target ? DragColors() : SelectionColors();
        back = marked.Back;
        text = marked.Text;
        filled = true;
    }
    if (filled) Fill(canvas, box, back);
    // A style's control is painted over the filled background and takes the place of the text.
    if (style && style->Control()) {
        style->PaintControl(canvas.Handle(), box);
        return;
    }
    // A Kind 2 style without a picture leaves the cell with just its background.
    if (style && style->Data.Kind == 2) {
        if (TBitmap* picture = style->Picture) {
            const int saved = SaveDC(canvas.Handle());
            IntersectClipRect(canvas.Handle(), box.left, box.top, box.right, box.bottom);
            canvas.Draw(box.left + (RectWidth(box) - picture->Width()) / 2,
                        box.top + (RectHeight(box) - picture->Height()) / 2, *picture);
            RestoreDC(canvas.Handle(), saved);
        }
        return;
    }
    // A password column shows the same fixed mask whatever the text's length.
    const std::string cellText = section.Password() ? "******" : item->CellText(section.Number());
    // Right-to-left text swaps left and right alignment.
    TGtSAlignment alignment = section.Alignment();
    // Example: left becomes right and right becomes left; centre stays.
    if (t.RightAlignedText() && alignment != hsaCenter) alignment = alignment == hsaLeft ? hsaRight : hsaLeft;
    const UINT align = alignment == hsaRight ? DT_RIGHT : alignment == hsaCenter ? DT_CENTER : DT_LEFT;
    // The text is inset by indent/5 on each side, 3 pixels for an indent of 16.
    TRect textBox{box.left + indent / 5, box.top, box.right - indent / 5, box.bottom};
    // Unlike the main cell, column cells underline the tracked item only with RowHotTrack, and
    // they do not change its colour.
    if (t.Tracking && t.UnderlineTracked() && t.RowHotTrack() && item == tracked_)
        font.SetStyle(font.GetStyle() | fsUnderline);
    font.SetColor(text);
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRect(textBox, cellText, ownStyle ? style->DrawFlags() : TextFlags(align));
    canvas.Brush().SetStyle(bsSolid);
}

void TGtTreeView::PaintRow(TCanvas& canvas, TGtTreeItem* item, const TRect& row)
{
    TCustomGtTree& t = *tree_;
    // The pre-draw handler runs before any colour is read, so it can still change the item.
    t.DoItemPreDraw(item);
    TGtRowColors colors{t.BkColor(), t.TextColor()};
    bool filled = false;
    // The item's row colour fills the row but stays undecided, so cell styles may still override
    // it.
    if (!item->ParentColors() && item->UseBkColor()) {
        colors.Back = item->RowBkColor();
        filled = true;
    }
    // Under BarStyle the selection is not coloured here; PaintView shows it as a sunken edge.
    if (item->Selected() && t.RowSelect() && !t.BarStyle()) colors = SelectionColors();
    if (item == dragTarget_ && t.RowSelect() && DrawsTargetRect(t.DragTrgDrawMode())) colors = DragColors();
    filled = filled || colors.Decided;
    if (filled) Fill(canvas, row, colors.Back);

    if (t.ShowColumns()) {
        const TGtHeaderSections& sections = *t.HeaderSections();
        // Sections are visited in display order and hidden ones skipped; the main column goes to
        // PaintMainCell.
        for (int i = 0; i < sections.Count(); ++i) {
            const TGtHeaderSection* section = sections.ItemByPosition(i);
            if (!section->Visible()) continue;
            if (section->Number() == t.MainTreeColumn())
                PaintMainCell(canvas, item, row, colors);
            else
                PaintColumnCell(canvas, item, *section, row, colors);
        }
    } else {
        PaintMainCell(canvas, item, row, colors);
    }

    const int shift = t.LeftPosition();
    // The strike line runs from 2 pixels before the text to the row's end, one pixel thick just
    // below the middle. It is drawn in highlight text colour on selected items.
    if (item->StrikeLine) {
        const int from = item->TextLeft - shift - 2;
        FillSolidRect(canvas.Handle(), from, row.top + RectHeight(row) / 2 + 1, row.right - from, 1,
                      item->Selected() ? clHighlightText : item->StrikeLineColor);
    }

    // The focus rectangle: the row, the select column or the text.
    TRect focus = row;
    const int divider = t.VerticalLines() && !t.BarStyle() ? 1 : 0;
    const TGtHeaderSection* selectColumn =
        t.ShowColumns() ? t.HeaderSections()->ItemByNumber(t.SelectColumn()) : nullptr;
    if (t.RowSelect()) {
        // Under RowSelect with columns the focus stops at the sections' total width, less the
        // divider and bar pixels; without columns it covers the row.
        if (t.ShowColumns()) focus.right = t.Header()->SectionsWidth() - shift - divider - (t.BarStyle() ? 1 : 0);
    } else if (selectColumn) {
        focus.left = selectColumn->Left() - shift;
        focus.right = selectColumn->Right() - shift - (t.VerticalLines() ? 1 : 0);
    } else {
        // Converts the recorded text span back to view coordinates and shrinks it by the pixel
        // PaintMainCell added on each side.
        focus.left = item->TextLeft + 1 - shift;
        focus.right = item->TextRight - 1 - shift;
    }
    bool drawFocus = Focused() || !t.HideFocusRect();
    t.DoAfterItemDraw(canvas, item, row, drawFocus);
    if (item->Focused() && drawFocus && t.DrawFocusRect()) {
        // The tree's text and background colours are set so that the dotted focus pattern uses
        // them.
        SetTextColor(canvas.Handle(), ColorToRGB(t.TextColor()));
        SetBkColor(canvas.Handle(), ColorToRGB(t.BkColor()));
        DrawFocusRect(canvas.Handle(), &focus);
    }

    if (item != dragTarget_) return;
    const TDragTargetDraw mode = t.DragTrgDrawMode();
    // The two SelColorLine modes mark in highlight; every other mode uses the accept or deny
    // colour.
    const TColor mark = mode == dtdUpSelColorLine || mode == dtdDownSelColorLine
                            ? clHighlight
                            : (dragAccepted_ ? t.DragRectAcceptColor() : t.DragRectDenyColor());
    const HDC dc = canvas.Handle();
    switch (mode) {
    case ColorFrame: {
        canvas.Brush().SetColor(mark);
        // With columns, the frame spans the view's width rather than the row's.
        const TRect frame{row.left, row.top, t.ShowColumns() ? width_ : row.right, row.bottom};
        canvas.FrameRect(frame);
        break;
    }
    case dtdUpColorLine:
    case dtdUpSelColorLine:
        FillSolidRect(dc, row.left, row.top, RectWidth(row), 1, mark);
        break;
    case dtdDownColorLine:
    case dtdDownSelColorLine:
        // The lower line gets 3-pixel ticks at both ends rising from it.
        FillSolidRect(dc, row.left, row.bottom - 1, RectWidth(row), 1, mark);
        FillSolidRect(dc, row.left, row.bottom - 4, 1, 3, mark);
        FillSolidRect(dc, row.right - 1, row.bottom - 4, 1, 3, mark);
        break;
    // ColorRect and SelColorRect were already shown in the cells' colours.
    default:
        break;
    }
}

void TGtTreeView::Paint()
{
    // A drawing handler may delete the item it draws: it goes once the
    // rows it stands among are painted.
    tree_->HoldingDeletions([this] { PaintView(); });
}

void TGtTreeView::PaintView()
{
    // painting_ is set for the whole paint and reset when the scope ends, even on an exception.
    const TFlagScope painting(painting_);
    TCustomGtTree& t = *tree_;
    TCanvas& canvas = *Canvas();
    TRect clip;
    // An empty clip region means the whole client area.
    if (GetClipBox(canvas.Handle(), &clip) == NULLREGION) clip = ClientRect();
    // The clip area is cleared first, so space below the last row shows the tree's background.
    Fill(canvas, clip, t.BkColor());
    // Sections may have gone since the main column was chosen.
    if (t.mainTreeColumn_ >= t.HeaderSections()->Count()) t.mainTreeColumn_ = 0;
    // Keeps the header scrolled in step with the rows.
    if (t.ShowColumns()) t.Header()->SetLeftPos(t.LeftPosition());
    const int line = t.LineHeight();
    const bool bar = t.BarStyle();
    const int shift = t.LeftPosition();
    // The rows span the columns, or the widest text and at least the view.
    const int right = (t.ShowColumns() ? t.Header()->SectionsWidth() : std::max(widest_, shift + width_)) - shift;
    // Row i sits at i*line. Painting stops at the first row below the clip, and rows above it are
    // skipped.
    for (int i = 0; i < RowCount(); ++i) {
        const int top = i * line;
        if (top >= clip.bottom) break;
        TRect row{-shift, top, right, top + line - (t.HorizontalLines() && !bar ? 1 : 0)};
        if (row.bottom <= clip.top) continue;
        // Bars are inset by a pixel, and their edge is drawn after the row across the view's
        // width.
        if (bar) row = Inflated(row, -1);
        PaintRow(canvas, Row(i), row);
        if (bar) {
            TRect edge{1, top + 1, width_ - 1, top + line - 1};
            DrawEdge(canvas.Handle(), &edge, Row(i)->Selected() ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        }
    }
    // Bars stand apart without lines, unless asked for.
    if (bar && !t.BarStyleVerticalLines()) return;
    const HDC dc = canvas.Handle();
    const int linesRight = t.ShowColumns() ? t.Header()->SectionsWidth() - shift : width_;
    if (t.HorizontalLines() && !bar)
        for (int i = 0; i < RowCount(); ++i)
            if (Row(i)->Divider) FillSolidRect(dc, 0, (i + 1) * line - 1, linesRight, 1, t.DivLinesColor());
    if (t.VerticalLines() && t.ShowColumns()) {
        // Vertical lines reach the view's bottom when VerticalLinesLong is set or there are no
        // rows; otherwise they stop under the last row.
        const int bottom = t.VerticalLinesLong() || RowCount() == 0 ? height_ : RowsHeight();
        const TGtHeaderSections& sections = *t.HeaderSections();
        for (int i = 0; i < sections.Count(); ++i) {
            const TGtHeaderSection* section = sections.ItemByPosition(i);
            if (!section->Visible() || section->Width() == 0) continue;
            // Each line takes its section's last pixel, the one the cells leave unpainted for the
            // divider.
            FillSolidRect(dc, section->Right() - 1 - shift, 0, 1, bottom, t.DivLinesColor());
        }
    }
}
