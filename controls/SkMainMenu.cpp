#include "SkMainMenu.h"

TskMainMenu::TskMainMenu(TComponent* owner) : TMainMenu(owner)
{
    LoadCheckMark(checkMarks_);
    SetUIStyle(FormStyleOfOwner(owner));
}

void TskMainMenu::SetUIStyle(TskUIStyle style)
{
    ApplyLook(style, fileTheme_);
}

void TskMainMenu::SetFileTheme(TskFileTheme* theme)
{
    if (fileTheme_) fileTheme_->RemoveFreeNotification(this);
    fileTheme_ = theme;
    if (fileTheme_) fileTheme_->FreeNotification(this);
    SetUIStyle(lookStyle_);
}

void TskMainMenu::Loaded()
{
    TMainMenu::Loaded();
    HookItems();
    if (OnItemsChanged) OnItemsChanged();
}

void TskMainMenu::Notification(TComponent* component, TOperation operation)
{
    TMainMenu::Notification(component, operation);
    if (operation == opRemove && component == fileTheme_) {
        fileTheme_ = nullptr;
        SetUIStyle(Ocean);
    }
}

void TskMainMenu::MenuChanged()
{
    TMainMenu::MenuChanged();
    HookItems();
    if (OnItemsChanged) OnItemsChanged();
}

void TskMainMenu::HookItems()
{
    HookLook(*this, checkMarks_);
}
