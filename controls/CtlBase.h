#pragma once
// Bases of the effect controls: each paints into an off-screen bitmap that
// reaches the screen in one copy, so it never flickers, and a transparent
// one shows its parent through itself.
#include "Graphics.h"
#include "WinControls.h"

#include <memory>

// The painting both bases share.
class TEffectPainter {
public:
    bool Transparent() const { return transparent_; }
    // The canvas the content is drawn on while the control paints, for
    // handlers that draw part of it; null at any other time.
    TCanvas* WorkCanvas() { return work_ ? &work_->Canvas() : nullptr; }

protected:
    // Paints Control through a work bitmap onto Canvas: the parent's image
    // behind it when transparent, its colour otherwise, then PaintEffect.
    void PaintThroughWorkBitmap(TControl& control, TCanvas& canvas);
    // The work bitmap, which is there only while painting.
    TBitmap& WorkBitmap() { return *work_; }
    // Draws the control's content into the work bitmap.
    virtual void PaintEffect() {}
    virtual void EffectHook() {}

    bool transparent_ = false;

private:
    TBitmap* work_ = nullptr;
    // Kept from paint to paint: fresh pixel memory costs more than all the
    // drawing of a small control.
    std::unique_ptr<TBitmap> store_;
};

// A windowless effect control.
class TEffectGControl : public TGraphicControl, public TEffectPainter {
public:
    explicit TEffectGControl(TComponent* owner);
    std::string ClassName() const override { return "TEffectGControl"; }

    // Transparent controls let the parent erase behind them.
    void SetTransparent(bool transparent);
    // Paints again now, without the parent erasing the area first.
    void Redraw();

protected:
    // A windowless control moved is painted again by its parent, over what
    // now lies behind it.
    void Paint() override;
};

// A windowed effect control; its background is never erased, and a
// transparent one moved paints again over what now lies behind it.
class TEffectCControl : public TCustomControl, public TEffectPainter {
public:
    explicit TEffectCControl(TComponent* owner);
    std::string ClassName() const override { return "TEffectCControl"; }

    void SetTransparent(bool transparent);

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
};
