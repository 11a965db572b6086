/*
 * Implements the themed main menu. Each time the items are loaded or changed, every item is hooked
 * to the shared menu look for measuring and drawing, and OnItemsChanged lets the form frame
 * rebuild its bar. A change of style or file theme reapplies the look's colours and sizes.
 */
#include "SkMainMenu.h"

#include "Forms.h"

TskMainMenu::TskMainMenu(TComponent* owner) : TMainMenu(owner)
{
    LoadCheckMark(checkMarks_);
    SetUIStyle(FormStyleOfOwner(owner));
    // Shown by a themed form's menu bar, never as the window's own menu.
    if (auto* form = dynamic_cast<TForm*>(owner)) form->SetMenu(nullptr);
}

void TskMainMenu::UseSystemFontChanged()
{
    if (OnFontChanged) OnFontChanged();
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
    // Hooks are set again here and on each MenuChanged, so items added since the last hook are
    // drawn by the look as well.
    HookItems();
    if (OnItemsChanged) OnItemsChanged();
}

void TskMainMenu::Notification(TComponent* component, TOperation operation)
{
    TMainMenu::Notification(component, operation);
    // When the watched file theme is freed, the menu falls back to the built-in Ocean look.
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
