#pragma once
// The themed popup menu: every item drawn and measured by the menu in the
// colours of its theme, with a side bar, a framed selection, thin
// separators, a check mark, item pictures and shortcut texts.
#include "SkMenu.h"

class TskPopupMenu : public TPopupMenu, public TskMenuLook, public IskThemed {
public:
    explicit TskPopupMenu(TComponent* owner);
    std::string ClassName() const override { return "TskPopupMenu"; }

    // Always owner-drawn.
    bool OwnerDraw() const override { return true; }
    void SetOwnerDraw(bool) override {}

    TskUIStyle UIStyle() const override { return lookStyle_; }
    // Sets the theme properties from the style.
    void SetUIStyle(TskUIStyle style) override;
    TskFileTheme* FileTheme() const override { return fileTheme_; }
    void SetFileTheme(TskFileTheme* theme) override;

    void Popup(int x, int y) override;

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Items inserted later get the menu's drawing.
    void MenuChanged() override;

private:
    void HookItems();

    TskFileTheme* fileTheme_ = nullptr;
};
