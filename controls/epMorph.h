#pragma once
// A picture button that cross-fades from its up picture to its active
// picture while the pointer is over it and back when it leaves, shows its
// down picture while pressed, and may play a sound on hover and on click.
#include "CtlBase.h"
#include "Timers.h"

#include <memory>

class TEffectBmp;
class TepWavePlayer;

class TepMorphButton : public TEffectGControl {
public:
    explicit TepMorphButton(TComponent* owner);
    ~TepMorphButton() override;
    std::string ClassName() const override { return "TepMorphButton"; }

    TBitmap& UpGlyph() { return *upGlyph_; }
    TBitmap& DownGlyph() { return *downGlyph_; }
    TBitmap& ActiveGlyph() { return *activeGlyph_; }
    void SetUpGlyph(const TBitmap* glyph);
    void SetDownGlyph(const TBitmap* glyph);
    void SetActiveGlyph(const TBitmap* glyph);
    // The pictures are drawn keyed by their bottom-left pixel.
    bool GlyphsTransparent() const { return glyphsTransparent_; }
    void SetGlyphsTransparent(bool transparent);
    // Milliseconds per fade step.
    uint32_t Interval() const { return timer_->Interval(); }
    void SetInterval(uint32_t interval) { timer_->SetInterval(interval); }
    TepWavePlayer* ClickSound() const { return clickSound_; }
    void SetClickSound(TepWavePlayer* sound);
    TepWavePlayer* ActiveSound() const { return activeSound_; }
    void SetActiveSound(TepWavePlayer* sound);

    // 0 shows the up picture, 1 the active one.
    double FadeFactor() const { return factor_; }
    bool Pressed() const { return pressed_; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void PaintEffect() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void WndProc(TMessage& message) override;

private:
    void MouseEntered();
    void MouseLeft();
    void FadeIn();
    void FadeOut();
    void StartFade(void (TepMorphButton::*step)());
    void SetGlyph(TBitmap& glyph, const TBitmap* value);
    void PlaySound(TepWavePlayer* sound);
    // The up and active pictures at the up picture's size, made again at
    // the first paint after either changed, and the fade between them.
    void MakeFadeCopies();

    double factor_ = 0;
    TTimer* timer_;
    std::unique_ptr<TBitmap> downGlyph_, upGlyph_, activeGlyph_;
    bool inside_ = false;
    bool pressed_ = false;
    TepWavePlayer* clickSound_ = nullptr;
    TepWavePlayer* activeSound_ = nullptr;
    bool glyphsTransparent_ = false;
    std::unique_ptr<TEffectBmp> upCopy_, activeCopy_, faded_;
};
