#pragma once
// The themed group box: a frame line in the theme's border colour with the
// caption in its top edge, handing its theme on to its children.
#include "SkImagePanel.h"
#include "SkMgr.h"

class TskCustomGroupBox : public TskCustomPanel, public IskThemed {
public:
    explicit TskCustomGroupBox(TComponent* owner);
    std::string ClassName() const override { return "TskCustomGroupBox"; }

    TskUIStyle UIStyle() const override { return style_; }
    void SetUIStyle(TskUIStyle style) override;
    TskFileTheme* FileTheme() const override { return fileTheme_; }
    void SetFileTheme(TskFileTheme* theme) override;
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor color);

protected:
    void PaintPanel(TCanvas& canvas) override;
    void AlignControls(TControl* control, RECT& rect) override;
    void Notification(TComponent* component, TOperation operation) override;
    void WndProc(TMessage& message) override;

private:
    void ApplyTheme();

    TskUIStyle style_;
    TskFileTheme* fileTheme_ = nullptr;
    TColor borderColor_ = clBlack;
};

class TskGroupBox : public TskCustomGroupBox {
public:
    explicit TskGroupBox(TComponent* owner) : TskCustomGroupBox(owner) {}
    std::string ClassName() const override { return "TskGroupBox"; }
};
