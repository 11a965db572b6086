#pragma once
// The themed edit box: a flat frame in the theme's border colour drawn
// round the system's edit.
#include "SkMgr.h"
#include "StdCtrls.h"

class TskEdit : public TCustomEdit, public IskThemed {
public:
    explicit TskEdit(TComponent* owner);
    std::string ClassName() const override { return "TskEdit"; }

    TskUIStyle UIStyle() const override { return style_; }
    void SetUIStyle(TskUIStyle style) override;
    TskFileTheme* FileTheme() const override { return fileTheme_; }
    void SetFileTheme(TskFileTheme* theme) override;
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor color);

protected:
    void WndProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void DrawBorder();

    TskUIStyle style_;
    TskFileTheme* fileTheme_ = nullptr;
    TColor borderColor_ = clBlack;
};
