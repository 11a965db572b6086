/*
 * Keeps the themed edit's flat border colour in step with its built-in style or skin file, and
 * redraws that frame after each message that repaints the edit or moves focus. Both setters end in
 * SetUIStyle, which resolves the colour and draws. When the file theme is freed, the edit drops
 * its pointer and falls back to Ocean.
 */
#include "SkEdit.h"

#include "SkPublic.h"

TskEdit::TskEdit(TComponent* owner) : TCustomEdit(owner), style_(FormStyleOfOwner(owner))
{
    SetControlStyle(ControlStyle() | csOpaque);
    SetBorderStyle(bsNone);
    TWinControl::SetBorderWidth(2);
    SetUIStyle(style_);
}

void TskEdit::SetUIStyle(TskUIStyle style)
{
    style_ = style;
    TskUIStyle effective;
    // When the file theme applies, its ControlBorder entry is used, with Ocean's built-in colour
    // when the file has none; otherwise the colour comes from the effective built-in style that
    // UsingFileTheme reports.
    borderColor_ = UsingFileTheme(fileTheme_, style, effective)
                       ? fileTheme_->ColorOr(skFile::ControlBorder, GetThemeColor(Ocean, skItem::ControlBorder))
                       : GetThemeColor(effective, skItem::ControlBorder);
    DrawBorder();
}

void TskEdit::SetFileTheme(TskFileTheme* theme)
{
    if (fileTheme_) fileTheme_->RemoveFreeNotification(this);
    fileTheme_ = theme;
    if (fileTheme_) fileTheme_->FreeNotification(this);
    SetUIStyle(style_);
}

void TskEdit::SetBorderColor(TColor color)
{
    borderColor_ = color;
    DrawBorder();
}

void TskEdit::Notification(TComponent* component, TOperation operation)
{
    TCustomEdit::Notification(component, operation);
    if (operation == opRemove && component == fileTheme_) {
        fileTheme_ = nullptr;
        SetUIStyle(Ocean);
    }
}

void TskEdit::DrawBorder()
{
    // Before the window exists or while it is hidden, only the colour is stored.
    if (HandleAllocated() && IsWindowVisible(Handle())) DrawEditBorder(*this, borderColor_, Color(), true);
}

void TskEdit::WndProc(TMessage& message)
{
    // The base handler paints first, so the border is drawn over whatever the system painted.
    TCustomEdit::WndProc(message);
    switch (message.Msg) {
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        DrawBorder();
        break;
    }
}
