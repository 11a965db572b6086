/*
 * Paints both effect bases through one shared off-screen bitmap and keeps their opaque flag and
 * erasing in step with their transparency. PaintThroughWorkBitmap fills the bitmap with the
 * parent's image or the control's colour. It exposes the bitmap through work_ for PaintEffect and
 * then EffectHook, and copies it to the screen in one draw.
 */
#include "CtlBase.h"

#include "GrUtils.h"

#include <memory>

void TEffectPainter::PaintThroughWorkBitmap(TControl& control, TCanvas& canvas)
{
    if (!store_) store_ = std::make_unique<TBitmap>();
    TBitmap& work = *store_;
    work.SetSize(control.Width() + 1, control.Height() + 1);
    // Each paint starts from a fresh DC and fresh tools, as on a new bitmap.
    work.FreeContext();
    TCanvas& target = work.Canvas();
    target.SetFont(*control.Font());
    target.SetPen(TPen());
    target.SetBrush(TBrush());
    target.SetCopyMode(cmSrcCopy);
    const TRect all = Rect(0, 0, work.Width(), work.Height());
    if (transparent_ && control.Parent()) {
        target.Brush().SetColor(control.Parent()->Color());
        target.FillRect(all);
        PaintParentBackground(control, target);
    } else {
        target.Brush().SetColor(control.Color());
        target.FillRect(all);
    }
    work_ = &work;
    // Clears work_ on every way out, a throwing PaintEffect included, so WorkCanvas is null
    // outside painting.
    struct TClear {
        TBitmap*& work;
        ~TClear() { work = nullptr; }
    } clear{work_};
    PaintEffect();
    EffectHook();
    canvas.Draw(0, 0, work);
}

TEffectGControl::TEffectGControl(TComponent* owner) : TGraphicControl(owner)
{
    controlStyle_ |= csOpaque;
}

void TEffectGControl::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    if (transparent) controlStyle_ &= ~csOpaque;
    else controlStyle_ |= csOpaque;
    Repaint();
}

void TEffectGControl::Redraw()
{
    // An opaque control already repaints without erasing; otherwise the flag is raised only for
    // this one repaint, so the parent does not erase behind it.
    if (controlStyle_ & csOpaque) {
        Repaint();
        return;
    }
    controlStyle_ |= csOpaque;
    Repaint();
    controlStyle_ &= ~csOpaque;
}

void TEffectGControl::Paint()
{
    PaintThroughWorkBitmap(*this, *Canvas());
}

TEffectCControl::TEffectCControl(TComponent* owner) : TCustomControl(owner)
{
    controlStyle_ |= csOpaque;
}

void TEffectCControl::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    Repaint();
}

void TEffectCControl::Paint()
{
    PaintThroughWorkBitmap(*this, *Canvas());
}

void TEffectCControl::WndProc(TMessage& message)
{
    // Reports the erase as done, so the area is never filled before the work bitmap covers it.
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    TCustomControl::WndProc(message);
    // The move is told before the control takes its new bounds: painting
    // now would show what lay behind its old place.
    if (message.Msg == WM_MOVE && transparent_) Invalidate();
}
