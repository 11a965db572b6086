/*
 * Draws a themed group box: a one-pixel frame line in the border colour, broken along the top edge
 * by the trimmed caption, over the panel's background or a solid fill. The style starts as
 * FormStyleOfOwner's answer for the owner. Each change of style or file theme recolours the border
 * and font and passes the same theme to the children through ApplyThemeToChildren. The file theme
 * is watched with a free notification, so freeing it drops the box and its children back to Ocean.
 * Child controls are aligned inside a 3-pixel margin and below the caption's height.
 */
#include "SkGroupBox.h"

#include <cstdlib>

#include "SkPublic.h"
#include "SysUtils.h"

TskCustomGroupBox::TskCustomGroupBox(TComponent* owner) : TskCustomPanel(owner), style_(FormStyleOfOwner(owner))
{
    // A single space trims to empty, so the frame line is drawn unbroken until a real caption is
    // set.
    SetCaption(" ");
    SetBounds(Left(), Top(), 185, 105);
    SetParentColor(true);
    // Runs last, so the border and font colours are set before the first paint.
    ApplyTheme();
}

void TskCustomGroupBox::SetUIStyle(TskUIStyle style)
{
    style_ = style;
    ApplyTheme();
}

void TskCustomGroupBox::SetFileTheme(TskFileTheme* theme)
{
    // Unregisters from the old theme before switching, so freeing it later no longer reaches
    // Notification here; SetUIStyle then reapplies the current style with the new theme.
    if (fileTheme_) fileTheme_->RemoveFreeNotification(this);
    fileTheme_ = theme;
    if (fileTheme_) fileTheme_->FreeNotification(this);
    SetUIStyle(style_);
}

void TskCustomGroupBox::SetBorderColor(TColor color)
{
    borderColor_ = color;
    Invalidate();
}

void TskCustomGroupBox::ApplyTheme()
{
    ApplyThemeToChildren(*this, style_, fileTheme_);
    TskUIStyle effective;
    // UsingFileTheme decides whether the file's colours are used, and otherwise gives the built-in
    // style to read; a colour the file lacks falls back to the Ocean style's.
    if (UsingFileTheme(fileTheme_, style_, effective)) {
        borderColor_ = fileTheme_->ColorOr(skFile::ControlBorder, GetThemeColor(Ocean, skItem::ControlBorder));
        Font()->SetColor(fileTheme_->ColorOr(skFile::ControlFont, GetThemeColor(Ocean, skItem::GroupBoxFont)));
    } else {
        borderColor_ = GetThemeColor(effective, skItem::ControlBorder);
        Font()->SetColor(GetThemeColor(effective, skItem::GroupBoxFont));
    }
    Invalidate();
}

void TskCustomGroupBox::Notification(TComponent* component, TOperation operation)
{
    TskCustomPanel::Notification(component, operation);
    // The pointer is cleared before anything can read the freed theme, then the box and its
    // children revert to Ocean.
    if (operation == opRemove && component == fileTheme_) {
        fileTheme_ = nullptr;
        ApplyThemeToChildren(*this, Ocean, nullptr);
        SetUIStyle(Ocean);
    }
}

void TskCustomGroupBox::AlignControls(TControl* control, RECT& rect)
{
    // Children keep 3 pixels from the left, right and bottom edges and start below the caption: a
    // font height of -11 gives a top inset of 11 + 5 = 16.
    rect.left += 3;
    rect.right -= 3;
    rect.bottom -= 3;
    rect.top += std::abs(Font()->GetHeight()) + 5;
    TskCustomPanel::AlignControls(control, rect);
}

void TskCustomGroupBox::PaintPanel(TCanvas& canvas)
{
    const TRect client = Rect(0, 0, Width(), Height());
    // The caption goes into the frame line, not where the panel puts it.
    if (Transparent()) {
        PaintBackground(canvas);
    } else {
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(Color());
        canvas.FillRect(client);
    }
    canvas.Font().Assign(Font());
    const std::string caption = Trim(Caption());
    const int captionWidth = caption.empty() ? 0 : canvas.TextWidth(caption);
    // The frame line runs through the middle of the caption's text: with a font height of -11, y
    // is 0 + 5 + 1 = 6.
    const int y = client.top + std::abs(Font()->GetHeight()) / 2 + 1;
    const bool rightToLeft = UseRightToLeftAlignment();
    canvas.Pen().SetColor(borderColor_);
    const int l = client.left, r = client.right, b = client.bottom;
    if (!rightToLeft) {
        // The line starts just past the corner, goes round the box and stops after the caption,
        // leaving a gap from l + 2 to l + 6 + captionWidth for the text drawn at x 5; with no
        // caption both ends meet at l + 2.
        const TPoint line[] = {{l + 2, y}, {l, y}, {l, b - 1}, {r - 1, b - 1}, {r - 1, y},
                               {caption.empty() ? l + 2 : l + 6 + captionWidth, y}};
        canvas.Polyline(line);
    } else {
        // Mirror image for right to left: the gap runs from r - captionWidth - 7 to r - 3, around
        // the text drawn at Width() - captionWidth - 6.
        const TPoint line[] = {{r - 3, y}, {r - 1, y}, {r - 1, b - 1}, {l + 1, b - 1}, {l + 1, y},
                               {caption.empty() ? r - 3 : r - captionWidth - 7, y}};
        canvas.Polyline(line);
    }
    if (caption.empty()) return;
    canvas.Brush().SetStyle(bsClear);
    // A disabled box greys only its caption; the frame keeps the border colour.
    if (!Enabled()) canvas.Font().SetColor(clGray);
    canvas.TextOut(rightToLeft ? Width() - captionWidth - 6 : 5, 0, caption);
}

void TskCustomGroupBox::WndProc(TMessage& message)
{
    // The base handles each message first; a font change then realigns the children, because
    // AlignControls' top inset depends on the font height.
    TskCustomPanel::WndProc(message);
    switch (message.Msg) {
    case CM_FONTCHANGED:
        Realign();
        Invalidate();
        break;
    case CM_TEXTCHANGED:
        Invalidate();
        break;
    }
}
