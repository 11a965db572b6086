#pragma once
// The themed main menu: owner-drawn drop-down items like the themed popup
// menu's, shown by a themed form's menu bar rather than as the window's
// own menu.
#include <functional>

#include "SkMenu.h"

class TskMainMenu : public TMainMenu, public TskMenuLook, public IskThemed {
public:
    explicit TskMainMenu(TComponent* owner);
    std::string ClassName() const override { return "TskMainMenu"; }

    bool OwnerDraw() const override { return true; }
    void SetOwnerDraw(bool) override {}

    TskUIStyle UIStyle() const override { return lookStyle_; }
    void SetUIStyle(TskUIStyle style) override;
    TskFileTheme* FileTheme() const override { return fileTheme_; }
    void SetFileTheme(TskFileTheme* theme) override;
    // The check mark of checked items without a picture of Images.
    TCustomImageList& CheckMarks() { return checkMarks_; }

    // The form frame that shows the menu: told when items change, and when
    // the choice of the system's menu font does.
    std::function<void()> OnItemsChanged;
    std::function<void()> OnFontChanged;

protected:
    bool FixedMacHeights() const override { return false; }
    void UseSystemFontChanged() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void MenuChanged() override;

private:
    void HookItems();

    TskFileTheme* fileTheme_ = nullptr;
    TImageList checkMarks_{nullptr};
};
