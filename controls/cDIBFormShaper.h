#pragma once
// Gives a window an irregular outline: every pixel of a picture that is not
// its key colour belongs to the window, every other one is cut away. The
// picture is the shaper's own Bitmap, or an image of a DIB image list.
#include "Components.h"
#include "Graphics.h"
#include "cDIBImageList.h"

#include <memory>

class TWinControl;

class TDIBFormShaper : public TComponent {
public:
    explicit TDIBFormShaper(TComponent* owner);
    ~TDIBFormShaper() override;
    std::string ClassName() const override { return "TDIBFormShaper"; }

    // While loading only recorded; applied by Loaded. Off gives the window
    // its rectangle back.
    bool Active() const { return active_; }
    virtual void SetActive(bool active);
    TBitmap& Bitmap() { return *bitmap_; }
    virtual void SetBitmap(const TBitmap* bitmap);
    // The picture covers only the client area of a bordered form.
    bool ClientAreaOnly() const { return clientAreaOnly_; }
    // Ignored unless the target is a form.
    void SetClientAreaOnly(bool clientAreaOnly);
    // The stored control; else the owner when it is a window; else the first
    // form up the owner chain; null when none.
    TWinControl* ControlToShape() const;
    virtual void SetControlToShape(TWinControl* control);
    TCustomDIBImageList* DIBImageList() const { return indexShape_->DIBImageList(); }
    void SetDIBImageList(TCustomDIBImageList* list) { indexShape_->SetDIBImageList(list); }
    TDIBImageLink& IndexShape() { return *indexShape_; }
    int OffsetX() const { return offsetX_; }
    int OffsetY() const { return offsetY_; }
    void SetOffsetX(int offset);
    void SetOffsetY(int offset);
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode mode);

    // The region the picture gives, in its own pixels moved by the offsets;
    // null when every pixel is the key colour. The caller owns it.
    HRGN BuildShapeRegion();

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Applies the shape again while active.
    virtual void ShapeChanged();

private:
    void ApplyShape();
    bool HasPicture() const;

    bool active_ = false;
    std::unique_ptr<TBitmap> bitmap_;
    TWinControl* controlToShape_ = nullptr;
    bool clientAreaOnly_ = false;
    std::unique_ptr<TDIBImageLink> indexShape_;
    TColor transparentColor_ = clBlack;
    TTransparentMode transparentMode_ = tmAuto;
    int offsetX_ = 0;
    int offsetY_ = 0;
};
