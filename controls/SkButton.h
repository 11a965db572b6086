#pragma once
// The themed push button: its face one of three frames of the theme's
// button bitmap by state, stretched by its middle, with a glyph beside the
// caption; it repeats while held, and Enter and Escape click the default
// and cancel buttons.
#include <memory>

#include "Buttons.h"
#include "SkMgr.h"
#include "Timers.h"

class TskCustomButton : public TCustomControl {
public:
    explicit TskCustomButton(TComponent* owner);
    ~TskCustomButton() override;
    std::string ClassName() const override { return "TskCustomButton"; }

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    bool Pressed() const { return pressed_; }
    bool MouseOver() const { return mouseOver_; }

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    virtual void AdjustToBitmap();
    virtual void ApplyTheme() {}
    virtual void DrawFace(TCanvas& canvas, TBitmap& face);
    virtual void DrawCaption(TCanvas& canvas);
    virtual void DrawFocus(TCanvas& canvas);
    // Frame K of 3 of the theme's button bitmap.
    void GetFace(int frame, TBitmap& face);
    virtual TskUIStyle FaceStyle() const { return Ocean; }
    virtual TskFileTheme* FaceTheme() const { return nullptr; }

    bool pressed_ = false;
    bool mouseOver_ = false;
    bool boldOnce_ = false;
    bool bitmapTransparent_ = false;
    int FocusedRectMargin = 2;

private:
    bool autoSize_ = false;
    bool transparent_ = false;
};

class TskButton : public TskCustomButton, public IskThemed {
public:
    explicit TskButton(TComponent* owner);
    std::string ClassName() const override { return "TskButton"; }

    TskUIStyle UIStyle() const override { return style_; }
    void SetUIStyle(TskUIStyle style) override;
    TskFileTheme* FileTheme() const override { return fileTheme_; }
    void SetFileTheme(TskFileTheme* theme) override;

    bool Cancel = false;
    bool Default() const { return default_; }
    void SetDefault(bool value);
    TModalResult ModalResult = mrNone;
    TBitmap& Glyph() { return glyph_; }
    TButtonLayout Layout = blGlyphLeft;
    int Spacing = 4;
    int MouseContinuouslyDownInterval = 100;
    int ResHandle() const { return 0; }
    using TskCustomButton::FocusedRectMargin;

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;
    TNotifyEvent OnMouseContinuouslyDown;

    void Click() override;

protected:
    void ApplyTheme() override;
    void DrawFace(TCanvas& canvas, TBitmap& face) override;
    void DrawCaption(TCanvas& canvas) override;
    void DrawFocus(TCanvas& canvas) override;
    TskUIStyle FaceStyle() const override { return style_; }
    TskFileTheme* FaceTheme() const override { return fileTheme_; }
    void WndProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    // The action's caption and state, and its image as the glyph while
    // there is none.
    void ActionChange(TObject* sender, bool checkDefaults) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;

private:
    void StopRepeat();
    void Release();
    // Where the glyph and the text go by Layout.
    void GlyphLayout(TCanvas& canvas, POINT& glyph, POINT& text, int& glyphWidth);

    TskUIStyle style_;
    TskFileTheme* fileTheme_ = nullptr;
    bool default_ = false;
    bool activeDefault_ = false;
    TBitmap glyph_;
    std::unique_ptr<TTimer> repeat_;
};
