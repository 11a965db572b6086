/*
 * Turns a picture into a window region: the shaper's own bitmap and an image-list link both report
 * changes to ShapeChanged, which applies the shape again while active. During streaming SetActive
 * only records the flag and Loaded replays it once the target exists. ApplyShape builds the region
 * from the linked image when there is one, else from the bitmap, moves it past a form's frame when
 * required, and gives it to the window, which owns it from then on.
 */
#include "cDIBFormShaper.h"

#include "Forms.h"

TDIBFormShaper::TDIBFormShaper(TComponent* owner)
    : TComponent(owner), bitmap_(std::make_unique<TBitmap>()), indexShape_(std::make_unique<TDIBImageLink>(this))
{
    // Each change of either picture source leads to ShapeChanged.
    bitmap_->OnChange = [this](TObject*) { ShapeChanged(); };
    indexShape_->OnChange = [this](TDIBImageLink*, int, int) { ShapeChanged(); };
}

TDIBFormShaper::~TDIBFormShaper()
{
    // The link goes before the bitmap, and both before TComponent's destructor runs.
    indexShape_.reset();
    bitmap_.reset();
}

TWinControl* TDIBFormShaper::ControlToShape() const
{
    if (controlToShape_) return controlToShape_;
    if (auto* owner = dynamic_cast<TWinControl*>(Owner())) return owner;
    for (TComponent* c = Owner(); c; c = c->Owner())
        if (auto* form = dynamic_cast<TForm*>(c)) return form;
    return nullptr;
}

void TDIBFormShaper::SetActive(bool active)
{
    // Streamed before the control to shape: Loaded applies it.
    if (ComponentState() & csLoading) {
        active_ = active;
        return;
    }
    TWinControl* target = ControlToShape();
    // Without a target nothing happens and active_ keeps its value.
    if (!target) return;
    if (active) {
        ApplyShape();
        return;
    }
    // A null region gives the window back its plain rectangle.
    SetWindowRgn(target->Handle(), nullptr, TRUE);
    active_ = false;
}

void TDIBFormShaper::SetBitmap(const TBitmap* bitmap)
{
    // The bitmap's change tells ShapeChanged.
    bitmap_->Assign(bitmap);
}

void TDIBFormShaper::SetClientAreaOnly(bool clientAreaOnly)
{
    if (!dynamic_cast<TForm*>(ControlToShape())) return;
    clientAreaOnly_ = clientAreaOnly;
    ShapeChanged();
}

void TDIBFormShaper::SetControlToShape(TWinControl* control)
{
    if (controlToShape_) controlToShape_->RemoveFreeNotification(this);
    // The old target loses its shape before the switch; while loading, the recorded active_ is
    // left for Loaded.
    if (!(ComponentState() & csLoading) && active_) SetActive(false);
    controlToShape_ = control;
    // Only a form can keep ClientAreaOnly, so any other control, or none, clears it.
    if (!dynamic_cast<TForm*>(control)) clientAreaOnly_ = false;
    if (control) control->FreeNotification(this);
}

void TDIBFormShaper::SetOffsetX(int offset)
{
    offsetX_ = offset;
    ShapeChanged();
}

void TDIBFormShaper::SetOffsetY(int offset)
{
    offsetY_ = offset;
    ShapeChanged();
}

void TDIBFormShaper::SetTransparentColor(TColor color)
{
    if (color == transparentColor_) return;
    transparentColor_ = color;
    ShapeChanged();
}

void TDIBFormShaper::SetTransparentMode(TTransparentMode mode)
{
    if (mode == transparentMode_) return;
    transparentMode_ = mode;
    ShapeChanged();
}

void TDIBFormShaper::Loaded()
{
    TComponent::Loaded();
    if (!active_) return;
    // Cleared so SetActive(true), now outside loading, reaches ApplyShape, which sets it again.
    active_ = false;
    SetActive(true);
}

void TDIBFormShaper::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (component != this && !(ComponentState() & csDestroying) && operation == opRemove &&
        component == controlToShape_) {
        // The window goes with its region: nothing to give back.
        controlToShape_ = nullptr;
        active_ = false;
    }
}

void TDIBFormShaper::ShapeChanged()
{
    if (active_) ApplyShape();
}

bool TDIBFormShaper::HasPicture() const
{
    return (bitmap_->Width() > 0 && bitmap_->Height() > 0) || indexShape_->Valid();
}

void TDIBFormShaper::ApplyShape()
{
    // Set even when nothing can be applied yet, so a later ShapeChanged tries again.
    active_ = true;
    if (ComponentState() & csLoading) return;
    TWinControl* target = ControlToShape();
    if (!target || !HasPicture()) return;
    // The frame's size is the window's: make it first.
    HWND window = target->Handle();
    TRegionHandle region(BuildShapeRegion());
    auto* form = dynamic_cast<TForm*>(target);
    const bool designing = (ComponentState() & csDesigning) != 0;
    if (region && form &&
        ((clientAreaOnly_ && form->BorderStyle() != bsNone) || (designing && form->BorderStyle() == bsNone))) {
        // Form 816 wide with client 800 gives a frame of 8; height 639 with client 600 moves the
        // region down 639 - 600 - 8 = 31, the caption plus top border.
        const int frame = (form->Width() - form->ClientWidth()) / 2;
        OffsetRgn(region.Get(), frame, form->Height() - form->ClientHeight() - frame);
    }
    // The window owns the region from here on.
    SetWindowRgn(window, region.Release(), TRUE);
}

HRGN TDIBFormShaper::BuildShapeRegion()
{
    TRegionHandle region;
    if (TMemoryDIB* image = indexShape_->Image()) {
        TColor key = transparentColor_;
        // tmAuto reads the bottom-left pixel; otherwise the image's own key wins when it is
        // transparent, else the shaper's colour.
        if (transparentMode_ == tmAuto) key = PixelToColor(image->GetPixel(0, image->Height() - 1));
        else if (image->Transparent()) key = image->TransparentColor();
        region.Reset(image->BuildRegionFromColor(key));
    } else {
        const int width = bitmap_->Width(), height = bitmap_->Height();
        if (width <= 0 || height <= 0) return nullptr;
        const TColor key = transparentMode_ == tmFixed ? transparentColor_ : bitmap_->Canvas().Pixels(0, height - 1);
        TWinDIB dib(width, height);
        // The bitmap is copied into a DIB section and GdiFlush completes that GDI work before its
        // pixels are scanned.
        BitBlt(dib.Handle(), 0, 0, width, height, bitmap_->Canvas().Handle(), 0, 0, SRCCOPY);
        GdiFlush();
        region.Reset(dib.BuildRegionFromColor(key));
    }
    if (region) OffsetRgn(region.Get(), offsetX_, offsetY_);
    // Release hands the region, or null, to the caller.
    return static_cast<HRGN>(region.Release());
}
