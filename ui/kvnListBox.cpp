/*
 * Implements the task list declared in kvnListBox.h. Each row's object is a heap TkvnListBoxItem
 * that the list box owns: AddTaskRow creates it, and DeleteTaskRow or the destructor frees it. The
 * OnDrawItem handler set in the constructor sends every row paint to DrawTaskRow. DrawTaskRow
 * draws the card, thumbnail and text, then calls DrawCheckPicture, which paints the check state
 * just left of the row rectangle.
 */
#include "kvnListBox.h"

#include "Forms.h"

namespace {

constexpr TColor kCardBorder = TColor(0xC1C1C1);
// Every row is this tall. The text boxes in DrawTaskRow are laid out for it: input runs from top+6
// to bottom-25 and output from top+26 to bottom-3.
constexpr int kRowHeight = 50;

void DrawRowText(TCanvas& canvas, TRect rect, const std::string& text)
{
    // DT_SINGLELINE keeps each value on one clipped line. DT_NOPREFIX shows an '&' in a file name
    // as itself rather than as an underline.
    canvas.TextRect(rect, text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

}

// ---- TkvnListBoxItem ----

TkvnListBoxItem::TkvnListBoxItem()
{
    thumbnail_.SetPixelFormat(pf24bit);
    // The thumbnail is fixed at 40 x 40, so DrawTaskRow can put it at left+5 and start the text at
    // left+50.
    thumbnail_.SetSize(kThumbnailSize, kThumbnailSize);
}

void TkvnListBoxItem::SetThumbnail(TGraphic* graphic)
{
    TCanvas& canvas = thumbnail_.Canvas();
    const TRect all = Rect(0, 0, kThumbnailSize, kThumbnailSize);
    if (graphic) {
        // The graphic is scaled to fill the whole square whatever its aspect ratio, so a 320 x 240
        // picture is squeezed to 40 x 40.
        canvas.StretchDraw(all, *graphic);
        return;
    }
    canvas.Brush().SetColor(clWhite);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(all);
}

// ---- TkvnListBox ----

TkvnListBox::TkvnListBox(TComponent* owner) : TCheckListBox(owner)
{
    SetItemHeight(kRowHeight);
    SetStyle(lbOwnerDrawFixed);
    // The handler captures this, so it is only valid while the list box lives.
    OnDrawItem = [this](TWinControl*, int index, TRect rect, TOwnerDrawState state) {
        DrawTaskRow(index, rect, state);
    };
}

TkvnListBox::~TkvnListBox()
{
    // Rows without an entry give null here, and deleting null does nothing.
    for (int i = 0; i < Items()->GetCount(); ++i) delete GetEntry(i);
}

TkvnListBoxItem* TkvnListBox::GetEntry(int index) const
{
    if (index < 0 || index >= Items()->GetCount()) return nullptr;
    return static_cast<TkvnListBoxItem*>(Items()->GetObject(index));
}

TStringList* TkvnListBox::GetLines(int index) const
{
    TkvnListBoxItem* entry = GetEntry(index);
    // Points into the entry, so it is valid only until that row is deleted.
    return entry ? &entry->Lines() : nullptr;
}

TkvnTavelomaticTaskItem* TkvnListBox::GetTaskItem(int index) const
{
    TkvnListBoxItem* entry = GetEntry(index);
    return entry ? &entry->TaskItem() : nullptr;
}

int TkvnListBox::AddTaskRow(const TStrings& lines, TGraphic* graphic, const TkvnTavelomaticTaskItem& task)
{
    if (lines.GetCount() == 0) return -1;
    // The unique_ptr frees the entry if filling it throws. The list takes ownership at AddObject.
    auto entry = std::make_unique<TkvnListBoxItem>();
    for (int i = 0; i < lines.GetCount(); ++i) entry->AddLine(lines.Get(i));
    entry->SetThumbnail(graphic);
    entry->SetTaskItem(task);
    // The count before the append is the new row's index, so three rows give index 3.
    const int index = Items()->GetCount();
    Items()->AddObject(lines.Get(0), entry.release());
    return index;
}

void TkvnListBox::DeleteTaskRow(int index)
{
    if (index < 0 || index >= Items()->GetCount()) return;
    // A row without an entry goes too, or clearing the list would never end.
    TkvnListBoxItem* entry = GetEntry(index);
    // The row leaves the list before its entry is freed, so GetEntry can never return the freed
    // object.
    Items()->Delete(index);
    delete entry;
}

void TkvnListBox::ClearRows()
{
    while (Items()->GetCount() > 0) {
        DeleteTaskRow(0);
        // Messages pumped here can change the list, so the loop reads the count again on each
        // pass.
        Application->ProcessMessages();
    }
}

void TkvnListBox::MoveRow(int from, int to)
{
    Items()->Move(from, to);
    // MoveRow itself does no range checks; MoveRowUp and MoveRowDown check first. The selection
    // then follows the moved row.
    SetItemIndex(to);
}

void TkvnListBox::MoveRowUp(int index)
{
    // Only rows 1 to count-1 can move up; with 5 rows that is 1 to 4.
    if (index <= 0 || index > Items()->GetCount() - 1) return;
    MoveRow(index, index - 1);
}

void TkvnListBox::MoveRowDown(int index)
{
    // Only rows 0 to count-2 can move down, so the last row stays where it is.
    if (index < 0 || index >= Items()->GetCount() - 1) return;
    MoveRow(index, index + 1);
}

void TkvnListBox::WndProc(TMessage& message)
{
    TCheckListBox::WndProc(message);
    // The cards reach the client's right edge, which the scroll bar moves as
    // it comes or goes; the system redraws only the rows it thinks changed.
    if (message.Msg == WM_SIZE) Invalidate();
}

void TkvnListBox::DrawTaskRow(int index, TRect rect, TOwnerDrawState state)
{
    TCanvas& canvas = *Canvas();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(rect);
    canvas.Pen().SetColor(kCardBorder);
    // The two rounded rectangles, at different insets and corner radii, give the card its double
    // border.
    canvas.RoundRect(rect.left + 1, rect.top + 2, rect.right - 2, rect.bottom - 2, 10, 10);
    canvas.RoundRect(rect.left + 1, rect.top + 2, rect.right - 3, rect.bottom - 3, 8, 8);
    canvas.Font().Assign(Font());
    canvas.Font().SetColor(clBlack);
    // A selected card has its inner rectangle redrawn filled with SelectedColor. The focus
    // rectangle is drawn only when the row is also focused.
    if (state & ODS_SELECTED) {
        canvas.Brush().SetColor(SelectedColor);
        canvas.RoundRect(rect.left + 1, rect.top + 2, rect.right - 3, rect.bottom - 3, 8, 8);
        if (state & ODS_FOCUS) canvas.DrawFocusRect(rect);
    }
    // A row put in without an entry shows its empty card.
    TkvnListBoxItem* entry = GetEntry(index);
    if (entry) canvas.Draw(rect.left + 5, rect.top + 5, entry->Thumbnail());
    if (entry && entry->Lines().GetCount() > 0) {
        // A transparent background keeps the text from painting white boxes over the selected
        // fill.
        SetBkMode(canvas.Handle(), TRANSPARENT);
        canvas.Font().SetColor(Font()->GetColor());
        canvas.Font().SetStyle(fsBold);
        // The bold labels sit in the 45-pixel column from left+50 to left+95, and the values run
        // from there to the right edge.
        DrawRowText(canvas, Rect(rect.left + 50, rect.top + 6, rect.left + 95, rect.bottom - 25), "Input: ");
        DrawRowText(canvas, Rect(rect.left + 50, rect.top + 26, rect.left + 95, rect.bottom - 3), "Output: ");
        canvas.Font().SetStyle(0);
        DrawRowText(canvas, Rect(rect.left + 95, rect.top + 6, rect.right - 3, rect.bottom - 25), entry->Lines().Get(0));
        // A row with only one line shows an empty output value.
        const std::string output = entry->Lines().GetCount() > 1 ? entry->Lines().Get(1) : std::string();
        DrawRowText(canvas, Rect(rect.left + 95, rect.top + 26, rect.right - 3, rect.bottom - 3), output);
    }
    DrawCheckPicture(index, rect);
}

void TkvnListBox::DrawCheckPicture(int index, const TRect& rect)
{
    auto* checked = dynamic_cast<TBitmap*>(checkedPicture_.Graphic());
    auto* unchecked = dynamic_cast<TBitmap*>(unCheckedPicture_.Graphic());
    // Both pictures must be non-empty bitmaps; otherwise nothing is drawn there.
    if (!checked || !unchecked || checked->Empty() || unchecked->Empty()) return;
    for (TBitmap* picture : {checked, unchecked}) {
        picture->SetTransparentColor(clWhite);
        picture->SetTransparent(true);
    }
    TCanvas& canvas = *Canvas();
    canvas.Brush().SetColor(clWhite);
    // Clears the 20-pixel strip left of the card, then centres the picture in it. With ItemHeight
    // 50 and a 16-pixel picture, it is drawn at top+17.
    canvas.FillRect(Rect(rect.left - 20, rect.top, rect.left, rect.top + kRowHeight));
    TBitmap* picture = Checked(index) ? checked : unchecked;
    canvas.Draw(rect.left - 16, rect.top + (ItemHeight() - picture->Height()) / 2, *picture);
}
