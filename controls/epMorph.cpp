#include "epMorph.h"

#include "BMPUtils.h"
#include "EffBmp.h"
#include "wavctrl.h"

TepMorphButton::TepMorphButton(TComponent* owner)
    : TEffectGControl(owner),
      timer_(new TTimer(this)),
      downGlyph_(std::make_unique<TBitmap>()),
      upGlyph_(std::make_unique<TBitmap>()),
      activeGlyph_(std::make_unique<TBitmap>())
{
    // Clicks come from MouseUp: a press and release over the button.
    controlStyle_ &= ~csClickEvents;
    SetBounds(Left(), Top(), 100, 100);
    timer_->SetEnabled(false);
    timer_->SetInterval(100);
    for (TBitmap* glyph : {upGlyph_.get(), activeGlyph_.get()}) glyph->OnChange = [this](TObject*) { faded_.reset(); };
}

TepMorphButton::~TepMorphButton() = default;

void TepMorphButton::SetGlyph(TBitmap& glyph, const TBitmap* value)
{
    glyph.Assign(value);
    Redraw();
}

void TepMorphButton::SetUpGlyph(const TBitmap* glyph)
{
    SetGlyph(*upGlyph_, glyph);
}

void TepMorphButton::SetDownGlyph(const TBitmap* glyph)
{
    SetGlyph(*downGlyph_, glyph);
}

void TepMorphButton::SetActiveGlyph(const TBitmap* glyph)
{
    SetGlyph(*activeGlyph_, glyph);
}

void TepMorphButton::SetGlyphsTransparent(bool transparent)
{
    glyphsTransparent_ = transparent;
    Redraw();
}

void TepMorphButton::SetClickSound(TepWavePlayer* sound)
{
    if (clickSound_) clickSound_->RemoveFreeNotification(this);
    clickSound_ = sound;
    if (sound) sound->FreeNotification(this);
}

void TepMorphButton::SetActiveSound(TepWavePlayer* sound)
{
    if (activeSound_) activeSound_->RemoveFreeNotification(this);
    activeSound_ = sound;
    if (sound) sound->FreeNotification(this);
}

void TepMorphButton::Notification(TComponent* component, TOperation operation)
{
    TEffectGControl::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == activeSound_) activeSound_ = nullptr;
    if (component == clickSound_) clickSound_ = nullptr;
}

void TepMorphButton::PlaySound(TepWavePlayer* sound)
{
    if (sound && sound->Wave().Present()) sound->Play();
}

void TepMorphButton::StartFade(void (TepMorphButton::*step)())
{
    timer_->SetOnTimer([this, step](TObject*) { (this->*step)(); });
    timer_->SetEnabled(true);
}

void TepMorphButton::MouseEntered()
{
    inside_ = true;
    if (!pressed_ || downGlyph_->Empty()) {
        StartFade(&TepMorphButton::FadeIn);
    } else {
        factor_ = 1;
        Redraw();
    }
    PlaySound(activeSound_);
    if (OnMouseEnter) OnMouseEnter(this);
}

void TepMorphButton::MouseLeft()
{
    inside_ = false;
    if (pressed_ && !downGlyph_->Empty()) {
        factor_ = 1;
        Redraw();
    }
    StartFade(&TepMorphButton::FadeOut);
    if (OnMouseLeave) OnMouseLeave(this);
}

void TepMorphButton::FadeIn()
{
    if (factor_ >= 1) {
        timer_->SetEnabled(false);
        factor_ = 1;
        return;
    }
    factor_ += 0.1;
    Redraw();
}

void TepMorphButton::FadeOut()
{
    if (factor_ > 0) {
        factor_ -= 0.1;
        Redraw();
        return;
    }
    timer_->SetEnabled(false);
    factor_ = 0;
}

void TepMorphButton::WndProc(TMessage& message)
{
    TEffectGControl::WndProc(message);
    if (message.Msg == CM_MOUSEENTER) MouseEntered();
    else if (message.Msg == CM_MOUSELEAVE) MouseLeft();
}

void TepMorphButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && !pressed_) {
        pressed_ = true;
        inside_ = true;
        if (!downGlyph_->Empty()) {
            timer_->SetEnabled(false);
            Redraw();
        }
    }
    TEffectGControl::MouseDown(button, shift, x, y);
}

void TepMorphButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && pressed_) {
        pressed_ = false;
        if (!downGlyph_->Empty() && !timer_->Enabled()) {
            factor_ = inside_ ? 1 : 0;
            Redraw();
        }
        if (inside_) {
            PlaySound(clickSound_);
            Click();
        }
    }
    TEffectGControl::MouseUp(button, shift, x, y);
}

void TepMorphButton::PaintEffect()
{
    if (upGlyph_->Empty() || activeGlyph_->Empty()) return;
    TCanvas& canvas = WorkBitmap().Canvas();
    if (pressed_ && inside_ && !downGlyph_->Empty()) {
        if (glyphsTransparent_) DrawTransparent(canvas, 0, 0, BottomLeftPixel(*downGlyph_), *downGlyph_);
        else canvas.Draw(0, 0, *downGlyph_);
        return;
    }
    if (!faded_) MakeFadeCopies();
    faded_->Blend(*upCopy_, *activeCopy_, factor_);
    if (!glyphsTransparent_) {
        faded_->Draw(canvas.Handle(), 0, 0);
        return;
    }
    TBitmap result;
    result.SetSize(faded_->Width(), faded_->Height());
    faded_->Draw(result.Canvas().Handle(), 0, 0);
    DrawTransparent(canvas, 0, 0, BottomLeftPixel(result), result);
}

void TepMorphButton::MakeFadeCopies()
{
    const int w = upGlyph_->Width(), h = upGlyph_->Height();
    const auto copyOf = [w, h](TBitmap& glyph) {
        TBitmap sized;
        sized.SetSize(w, h);
        sized.Canvas().Draw(0, 0, glyph);
        sized.FreeContext();
        return std::make_unique<TEffectBmp>(sized.Handle());
    };
    upCopy_ = copyOf(*upGlyph_);
    activeCopy_ = copyOf(*activeGlyph_);
    faded_ = copyOf(*upGlyph_);
}
