/*
 * Keeps a popup menu owner-drawn in its theme's look: the style starts from the owning form, a
 * change of theme re-applies the current style, and the items are hooked to the shared check-mark
 * list before each popup, after loading and whenever the menu changes.
 */
#include "SkPopupMenu.h"

#include <memory>

namespace {

// The check mark every themed popup menu shares.
TCustomImageList& CheckedImageList()
{
    // Built once on first use and kept to the end of the program, owned by no form.
    static const std::unique_ptr<TImageList> list = [] {
        auto made = std::make_unique<TImageList>(nullptr);
        LoadCheckMark(*made);
        return made;
    }();
    return *list;
}

}

TskPopupMenu::TskPopupMenu(TComponent* owner) : TPopupMenu(owner)
{
    SetUIStyle(FormStyleOfOwner(owner));
}

void TskPopupMenu::SetUIStyle(TskUIStyle style)
{
    ApplyLook(style, fileTheme_);
}

void TskPopupMenu::SetFileTheme(TskFileTheme* theme)
{
    if (fileTheme_) fileTheme_->RemoveFreeNotification(this);
    fileTheme_ = theme;
    if (fileTheme_) fileTheme_->FreeNotification(this);
    SetUIStyle(lookStyle_);
}

void TskPopupMenu::Popup(int x, int y)
{
    HookItems();
    TPopupMenu::Popup(x, y);
}

void TskPopupMenu::Loaded()
{
    TPopupMenu::Loaded();
    HookItems();
}

void TskPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TPopupMenu::Notification(component, operation);
    // Registered through FreeNotification, this drops a theme being freed and falls back to Ocean.
    if (operation == opRemove && component == fileTheme_) {
        fileTheme_ = nullptr;
        SetUIStyle(Ocean);
    }
}

void TskPopupMenu::MenuChanged()
{
    TPopupMenu::MenuChanged();
    HookItems();
}

void TskPopupMenu::HookItems()
{
    HookLook(*this, CheckedImageList());
}
