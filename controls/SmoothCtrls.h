#pragma once
// Labels drawn through the anti-aliased text engine: the plain label, and
// the link label that fades to a second look under the pointer and opens
// its link when clicked.
#include <memory>
#include <string>

#include "SmoothFont.h"
#include "StdCtrls.h"
#include "Timers.h"

class TSmoothLabel;

enum TBackGroundMode { bmTiled, bmStretched, bmCenter, bmNormal };

// How a label lays out its text and what it draws behind it.
class TCustomParam : public TNotifyClass {
public:
    TCustomParam(TSmoothLabel* label, TNotifyEvent onChange);
    std::string ClassName() const override { return "TCustomParam"; }

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment) { Update(alignment_, alignment); }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent) { Update(transparent_, transparent); }
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout layout) { Update(layout_, layout); }
    TPicture* BackGround() const { return backGround_.get(); }
    void SetBackGround(const TPicture* picture) { backGround_->Assign(picture); }
    TBackGroundMode BackGroundMode() const { return backGroundMode_; }
    void SetBackGroundMode(TBackGroundMode mode) { Update(backGroundMode_, mode); }

protected:
    TSmoothLabel* label_;
    TAlignment alignment_ = taLeftJustify;
    bool transparent_ = false;
    TTextLayout layout_ = tlTop;
    std::unique_ptr<TPicture> backGround_;
    TBackGroundMode backGroundMode_ = bmCenter;
};

// The label's look: layout, the engine's quality and effect, and its
// background.
class TSmoothFontEffect : public TCustomParam {
public:
    using TCustomParam::TCustomParam;
    std::string ClassName() const override { return "TSmoothFontEffect"; }

    TSmoothQuality Quality() const;
    void SetQuality(TSmoothQuality quality);
    TSmoothEffect* FontEffect() const;
    void SetFontEffect(const TSmoothEffect* effect) { FontEffect()->Assign(effect); }
    // The label's Color; streamed only while the label's ParentColor is off.
    TColor BackColor() const;
    void SetBackColor(TColor color);
};

// A label whose caption the engine draws: opaque labels render into their
// memory bitmap and copy it when painted, transparent ones draw straight
// over their parent.
class TSmoothLabel : public TSmoothGraphicControl {
public:
    explicit TSmoothLabel(TComponent* owner);
    ~TSmoothLabel() override;
    std::string ClassName() const override { return "TSmoothLabel"; }

    int Border() const { return border_; }
    void SetBorder(int border);
    TSmoothFontEffect* Effect() const { return effect_.get(); }
    TBitmap& MemoryBitmap() { return memoryBitmap_; }

    // Renders the label's picture into the memory bitmap now.
    void RedrawLabel();

protected:
    void PaintControl() override;
    void Reset() override;

    // The caption in Font, placed by Effect's alignment and layout, sizing
    // the label first when it sizes itself: into Target (which takes the
    // client size) over Background's background, or with no Target straight
    // onto the label's canvas. With FixedAtBorder an auto-sized label keeps
    // its text at the border.
    void RenderCaption(TBitmap* target, const TFont& font, const TCustomParam& background, TColor backColor,
                       bool fixedAtBorder);

private:
    // Where a text of Size goes in the client area by Effect's alignment and layout.
    TPoint PlaceText(SIZE size);
    void DrawDirect();

    int border_ = 0;
    std::unique_ptr<TSmoothFontEffect> effect_;
    TBitmap memoryBitmap_;
};

// The look of a link label under the pointer, and its link.
class THotLink : public TCustomParam {
public:
    THotLink(TSmoothLabel* label, TNotifyEvent onChange);
    std::string ClassName() const override { return "THotLink"; }

    bool Fade() const { return fade_; }
    void SetFade(bool fade) { Update(fade_, fade); }
    bool UnderLine() const { return underLine_; }
    void SetUnderLine(bool underLine) { Update(underLine_, underLine); }
    // Milliseconds of a whole fade; 0 switches at the first tick.
    uint32_t FadeDelay() const { return fadeDelay_; }
    void SetFadeDelay(uint32_t delay) { Update(fadeDelay_, delay); }
    std::string URL;
    TSmoothEffect* FontEffect() const { return fontEffect_.get(); }
    void SetFontEffect(const TSmoothEffect* effect) { fontEffect_->Assign(effect); }
    TColor Color() const { return color_; }
    void SetColor(TColor color) { Update(color_, color); }
    TColor BackColor() const { return backColor_; }
    void SetBackColor(TColor color) { Update(backColor_, color); }

private:
    bool fade_ = true;
    bool underLine_ = false;
    uint32_t fadeDelay_ = 600;
    std::unique_ptr<TSmoothEffect> fontEffect_;
    TColor color_ = 0xFF0000;
    TColor backColor_ = clBtnFace;
};

class TSmoothLinkLabel : public TSmoothLabel {
public:
    explicit TSmoothLinkLabel(TComponent* owner);
    ~TSmoothLinkLabel() override;
    std::string ClassName() const override { return "TSmoothLinkLabel"; }

    THotLink* HotLink() const { return hotLink_.get(); }
    void SetEnabled(bool enabled) override;
    void Click() override;

    // The mix between the normal (0) and the hot look (255) shown now.
    int Level() const { return level_; }
    TTimer& FadeTimer() { return *fadeTimer_; }

protected:
    void PaintControl() override;
    void AfterLoad() override;
    void WndProc(TMessage& message) override;

private:
    enum TFadeDirection { fdNone, fdIn, fdOut };
    void RenderHot();
    void SetDirection(TFadeDirection direction);
    void FadeTick();
    void SetLevel(int level);

    std::unique_ptr<THotLink> hotLink_;
    TBitmap hotBitmap_;
    TBitmap mixedBitmap_;
    std::unique_ptr<TTimer> fadeTimer_;
    TFadeDirection direction_ = fdNone;
    int level_ = 0;
    bool pointerInside_ = false;
    double fadeValue_ = 0;
};
