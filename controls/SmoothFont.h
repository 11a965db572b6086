#pragma once
// Anti-aliased text with effects. Text is rendered as a grey-level coverage
// mask at a multiple of its size and averaged down; the mask may be outlined,
// sprayed, mirrored and blurred, and a colour, gradient, noise pattern or
// texture is blended through it onto a canvas, after an optional soft
// shadow. Also the base of the controls that draw through it.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Controls.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "Picture.h"

class TFastIniFile;

TVM_DECLARE_EXCEPTION(EInvalidLine, Exception);
TVM_DECLARE_EXCEPTION(EInvalidForeBmp, Exception);

// Render scale 4, 3, 2 and 1.
enum TSmoothQuality { aqHigh, aqNormal, aqLow, aqNone };
enum TGradualStyle { gsLeftToRight, gsRightToLeft, gsTopToBottom, gsBottomToTop, gsCenterToLR, gsCenterToTB };
enum TTextureMode { tmTiled, tmStretched, tmCenter, tmNormal };

// The ranges of the effect values; setters and the INI reader keep values
// inside them.
constexpr int MaxPercent = 100;  // blur strength, alpha, spray range: 0..100
constexpr int MaxOffset = 20;    // shadow offsets: -20..20
constexpr int MaxAngle = 360;    // rotation in degrees: -360..360

// ---- Effect settings --------------------------------------------------------

// Settings that report every change to a handler.
class TNotifyClass : public TPersistent {
public:
    explicit TNotifyClass(TNotifyEvent onChange = nullptr, TObject* owner = nullptr)
        : OnChange(std::move(onChange)), Owner(owner)
    {
    }
    std::string ClassName() const override { return "TNotifyClass"; }

    TNotifyEvent OnChange;
    TObject* Owner;

    virtual void Changed();
    void Change() { Changed(); }

protected:
    // Stores Value and reports the change when it differs.
    template <typename T>
    void Update(T& field, const T& value)
    {
        if (field == value) return;
        field = value;
        Changed();
    }
};

// Settings that only count while Enabled; switching them on or off is
// always reported.
class TEnabledClass : public TNotifyClass {
public:
    using TNotifyClass::TNotifyClass;
    std::string ClassName() const override { return "TEnabledClass"; }

    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    void Changed() override;

protected:
    bool enabled_ = false;
};

class TSmoothShadow : public TEnabledClass {
public:
    using TEnabledClass::TEnabledClass;
    std::string ClassName() const override { return "TSmoothShadow"; }
    void Assign(const TPersistent* source) override;

    int Blur() const { return blur_; }
    void SetBlur(int blur);
    int Alpha() const { return alpha_; }
    void SetAlpha(int alpha);
    TColor Color() const { return color_; }
    void SetColor(TColor color) { Update(color_, color); }
    int OffsetX() const { return offsetX_; }
    void SetOffsetX(int offset);
    int OffsetY() const { return offsetY_; }
    void SetOffsetY(int offset);

private:
    friend class TSmoothEffect;
    int blur_ = 80;
    int alpha_ = 70;
    TColor color_ = 0x444444;
    int offsetX_ = 2;
    int offsetY_ = 2;
};

class TSmoothGradual : public TEnabledClass {
public:
    using TEnabledClass::TEnabledClass;
    std::string ClassName() const override { return "TSmoothGradual"; }
    void Assign(const TPersistent* source) override;

    TGradualStyle Style() const { return style_; }
    void SetStyle(TGradualStyle style) { Update(style_, style); }
    TColor StartColor() const { return startColor_; }
    void SetStartColor(TColor color) { Update(startColor_, color); }
    TColor EndColor() const { return endColor_; }
    void SetEndColor(TColor color) { Update(endColor_, color); }

private:
    friend class TSmoothEffect;
    TGradualStyle style_ = gsLeftToRight;
    TColor startColor_ = 0xFFFFFF;
    TColor endColor_ = 0;
};

class TSmoothTexture : public TEnabledClass {
public:
    TSmoothTexture(TNotifyEvent onChange = nullptr, TObject* owner = nullptr);
    std::string ClassName() const override { return "TSmoothTexture"; }
    void Assign(const TPersistent* source) override;

    TTextureMode Mode() const { return mode_; }
    void SetMode(TTextureMode mode) { Update(mode_, mode); }
    TPicture* Picture() const { return picture_.get(); }
    void SetPicture(const TPicture* picture) { picture_->Assign(picture); }

private:
    friend class TSmoothEffect;
    TTextureMode mode_ = tmTiled;
    std::unique_ptr<TPicture> picture_;
};

// Everything the engine does to a text besides drawing it.
class TSmoothEffect : public TNotifyClass {
public:
    explicit TSmoothEffect(TNotifyEvent onChange = nullptr, TObject* owner = nullptr);
    std::string ClassName() const override { return "TSmoothEffect"; }
    void Assign(const TPersistent* source) override;

    TSmoothShadow* Shadow() const { return shadow_.get(); }
    void SetShadow(const TSmoothShadow* shadow);
    TSmoothGradual* Gradual() const { return gradual_.get(); }
    void SetGradual(const TSmoothGradual* gradual);
    TSmoothTexture* Texture() const { return texture_.get(); }
    void SetTexture(const TSmoothTexture* texture);

    int Alpha() const { return alpha_; }
    void SetAlpha(int alpha);
    int Blur() const { return blur_; }
    void SetBlur(int blur);
    int Angle() const { return angle_; }
    void SetAngle(int angle);
    uint8_t Noise() const { return noise_; }
    void SetNoise(uint8_t noise) { Update(noise_, noise); }
    int Spray() const { return spray_; }
    void SetSpray(int spray);
    bool Outline() const { return outline_; }
    void SetOutline(bool outline) { Update(outline_, outline); }
    bool HorzMirror() const { return horzMirror_; }
    void SetHorzMirror(bool mirror) { Update(horzMirror_, mirror); }
    bool VertMirror() const { return vertMirror_; }
    void SetVertMirror(bool mirror) { Update(vertMirror_, mirror); }

    // The settings as INI keys of Section. Loading keeps the current value
    // for a missing key, brings every value into its range and reports no
    // change.
    virtual void LoadFromIni(TFastIniFile& ini, const std::string& section);
    virtual void SaveToIni(TFastIniFile& ini, const std::string& section) const;

private:
    std::unique_ptr<TSmoothShadow> shadow_;
    std::unique_ptr<TSmoothGradual> gradual_;
    std::unique_ptr<TSmoothTexture> texture_;
    int alpha_ = 100;
    int blur_ = 0;
    int angle_ = 0;
    uint8_t noise_ = 0;
    int spray_ = 0;
    bool outline_ = false;
    bool horzMirror_ = false;
    bool vertMirror_ = false;
};

// ---- Mask and blending ------------------------------------------------------

// One byte of ink coverage a pixel, 0 none to 255 full, lines from the top.
class TSmoothMask : public TPersistent {
public:
    TSmoothMask() = default;
    std::string ClassName() const override { return "TSmoothMask"; }
    void Assign(const TPersistent* source) override;

    TSmoothQuality Quality() const { return quality_; }
    void SetQuality(TSmoothQuality quality) { quality_ = quality; }
    // The supersampling factor of the quality.
    int Scale() const;
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Bytes from one line to the next: the width rounded up to 4.
    int RowSize() const { return rowSize_; }
    // Raises EInvalidLine "Invalid line!" outside 0..Height - 1.
    uint8_t* Line(int y);
    const uint8_t* Line(int y) const;
    // A blank mask of that size.
    void SetSize(int width, int height);

    // The size Text takes in Font at this quality; a rotated font gives its
    // bounding box and, in Origin, where the text starts inside it.
    SIZE MeasureText(const LOGFONTA& font, const std::string& text, POINT* origin = nullptr) const;
    // The mask becomes Text's coverage, at (0, 0).
    void RenderText(const LOGFONTA& font, const std::string& text);

    void ApplyOutline();
    // A 5 x 5 box filter moved Amount percent of the way.
    void ApplyBlur(int amount);
    void ApplySpray(int range);
    void MirrorHorizontal();
    void MirrorVertical();

private:
    void AverageDown(const uint8_t* work, int workRowSize);

    TSmoothQuality quality_ = aqNormal;
    std::vector<uint8_t> data_;
    int width_ = 0;
    int height_ = 0;
    int rowSize_ = 0;
};

// The pictures a mask blends onto a canvas: the foreground fill pattern and
// the work area copied from and back to the canvas.
class TSmoothBlend : public TPersistent {
public:
    TSmoothBlend();
    std::string ClassName() const override { return "TSmoothBlend"; }
    void Assign(const TPersistent* source) override;

    TBitmap& Foreground() { return foreground_; }

    // The foreground as a fill pattern of the mask's size.
    void BuildGradient(const TSmoothGradual& gradual, int width, int height);
    void BuildNoise(TColor color, int noise, int width, int height);
    void AddNoise(int amount);
    void BuildTexture(const TSmoothTexture& texture, TColor color, int width, int height);

    // Mask's ink blended onto Canvas at (X, Y), Alpha percent of the way to
    // Color or to the foreground. Over a clear brush the canvas shows
    // through; over a solid one the brush's colour does.
    void BlendColor(TCanvas& canvas, int x, int y, const TSmoothMask& mask, int alpha, TColor color);
    // Raises EInvalidForeBmp "Invalid foreground bitmap!" unless the
    // foreground is a 24-bit picture of the mask's size.
    void BlendForeground(TCanvas& canvas, int x, int y, const TSmoothMask& mask, int alpha);

private:
    void PrepareForeground(int width, int height);

    TBitmap foreground_;
    TBitmap work_;
};

// Picture drawn on Canvas over Width x Height by Mode: tiled from the top
// left, stretched (an icon first drawn on a bitmap of IconBack), centred or
// at the top left.
void DrawPictureByMode(TCanvas& canvas, int width, int height, TGraphic& picture, TTextureMode mode, TColor iconBack);

// ---- Engines ------------------------------------------------------------------

// Measures text as the mask renders it, in the canvas's font.
class TSmoothFont : public TObject {
public:
    explicit TSmoothFont(TCanvas* canvas);
    std::string ClassName() const override { return "TSmoothFont"; }

    // Nothing is drawn or measured while the canvas is null.
    TCanvas* Canvas() const { return canvas_; }
    void SetCanvas(TCanvas* canvas) { canvas_ = canvas; }
    TSmoothMask& Mask() { return mask_; }
    TSmoothBlend& Blend() { return blend_; }

    virtual SIZE TextExtent(const std::string& text);
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }

protected:
    // The canvas font's description, turned by Angle degrees.
    LOGFONTA CanvasFont(int angle);

    TCanvas* canvas_;
    TSmoothMask mask_;
    TSmoothBlend blend_;
};

class TSmoothFontEx : public TSmoothFont {
public:
    explicit TSmoothFontEx(TCanvas* canvas);
    std::string ClassName() const override { return "TSmoothFontEx"; }

    TSmoothEffect& Effect() { return effect_; }

    // The text's size with the rotation and the shadow's offsets.
    SIZE TextExtent(const std::string& text) override;
    // Draws Text with its effects, its box's top left corner at (X, Y).
    void TextOut(int x, int y, const std::string& text);

private:
    // The fill through the mask at the text's origin.
    void FillText(int x, int y);

    TSmoothEffect effect_;
};

// ---- Control base -----------------------------------------------------------

class TSmoothGraphicControl;

// Properties of the control grouped under one published name.
class TPackParam : public TPersistent {
public:
    explicit TPackParam(TControl* control) : control_(control) {}
    std::string ClassName() const override { return "TPackParam"; }

protected:
    TControl* control_;
};

class TDrag : public TPackParam {
public:
    using TPackParam::TPackParam;
    std::string ClassName() const override { return "TDrag"; }
    void Assign(const TPersistent* source) override;

    TCursor DragCursor() const { return control_->DragCursor; }
    void SetDragCursor(TCursor cursor) { control_->DragCursor = cursor; }
    TDragMode DragMode() const { return control_->DragMode; }
    void SetDragMode(TDragMode mode) { control_->DragMode = mode; }
    TDragKind DragKind() const { return control_->DragKind; }
    void SetDragKind(TDragKind kind) { control_->DragKind = kind; }
};

class TParentEffect : public TPackParam {
public:
    using TPackParam::TPackParam;
    std::string ClassName() const override { return "TParentEffect"; }
    void Assign(const TPersistent* source) override;

    bool ParentColor() const { return control_->ParentColor(); }
    void SetParentColor(bool value) { control_->SetParentColor(value); }
    bool ParentFont() const { return control_->ParentFont(); }
    void SetParentFont(bool value) { control_->SetParentFont(value); }
    bool ParentShowHint() const { return control_->ParentShowHint(); }
    void SetParentShowHint(bool value) { control_->SetParentShowHint(value); }
};

// A windowless control that renders through its own engine and renders
// again on every change once it has been loaded or painted.
class TSmoothGraphicControl : public TGraphicControl {
public:
    explicit TSmoothGraphicControl(TComponent* owner);
    ~TSmoothGraphicControl() override;
    std::string ClassName() const override { return "TSmoothGraphicControl"; }

    TDrag* Drag() const { return drag_.get(); }
    TParentEffect* ParentEffect() const { return parentEffect_.get(); }
    TSmoothFontEx& Engine() { return *engine_; }

    bool AutoSize() const { return autoSize_; }
    virtual void SetAutoSize(bool autoSize);
    // Whether changes re-render at once (on by default).
    bool AutomaticUpdate = true;
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    // The refresh request of every setting: Reset, once the control is
    // loaded or painted and nothing holds updates back.
    void Changed();

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void Loaded() override;
    void Paint() override;
    void WndProc(TMessage& message) override;
    void Resize() override;

    virtual void PaintControl() {}
    virtual void AfterLoad() { Changed(); }
    virtual void Reset() { Invalidate(); }

    bool autoSize_ = true;

private:
    std::unique_ptr<TDrag> drag_;
    std::unique_ptr<TParentEffect> parentEffect_;
    std::unique_ptr<TSmoothFontEx> engine_;
    bool loaded_ = false;
    bool painting_ = false;
    int updateCount_ = 0;
    int lastHeight_ = 0;
    int lastWidth_ = 0;
};
