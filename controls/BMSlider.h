#pragma once
// A slider whose ruler and thumb are pictures: the ruler picture is
// stretched to the slider's length by repeating its middle between its two
// edges, and the thumb is a child window showing one of one or two frames
// of its picture, cut to the picture's outline when transparent.
#include "CtlBase.h"
// The orientation and the options (soShowFocus, soShowPoints, soSmooth)
// are the ruler slider's.
#include "UxSlider.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

class TSliderThumb : public TCustomControl {
public:
    explicit TSliderThumb(TComponent* owner);
    std::string ClassName() const override { return "TSliderThumb"; }

    TBitmap& Picture() { return *picture_; }
    void SetPicture(const TBitmap* picture);
    // Frames in the picture, side by side: 1 or 2 (the second while pressed).
    int StateCount() const { return states_; }
    void SetStateCount(int states);
    // Cut the window to the first frame's outline.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    bool Pressed() const { return pressed_; }
    void SetPressed(bool pressed);

protected:
    void Paint() override;
    void CreateWnd() override;

private:
    // Sizes the thumb to one frame and installs its outline.
    void UpdateShape();

    std::unique_ptr<TBitmap> picture_;
    bool pressed_ = false;
    int states_ = 2;
    bool transparent_ = false;
};

class TepBMPSlider : public TEffectCControl {
public:
    // Indices of the pictures.
    enum TImageIndex { imHThumb, imHRuler, imVThumb, imVRuler };

    explicit TepBMPSlider(TComponent* owner);
    ~TepBMPSlider() override;
    std::string ClassName() const override { return "TepBMPSlider"; }

    bool UseFocusFrame = false;
    TColor FocusInnerColor = clBtnHighlight;
    TColor FocusOuterColor = clBtnShadow;
    TColor PointsColor() const { return pointsColor_; }
    void SetPointsColor(TColor color);

    // The pictures; a null graphic empties one. Only pictures the user gave
    // are streamed (their bits in "UserImages").
    TBitmap& Image(TImageIndex index) { return *images_[index]; }
    void SetImage(TImageIndex index, const TGraphic* graphic);
    TBitmap& ImageHThumb() { return Image(imHThumb); }
    TBitmap& ImageHRuler() { return Image(imHRuler); }
    TBitmap& ImageVThumb() { return Image(imVThumb); }
    TBitmap& ImageVRuler() { return Image(imVRuler); }
    uint8_t UserImages() const { return userImages_; }

    bool ThumbTransparent() const { return thumb_->Transparent(); }
    void SetThumbTransparent(bool transparent) { thumb_->SetTransparent(transparent); }
    int NumThumbStates() const { return thumb_->StateCount(); }
    void SetNumThumbStates(int states) { thumb_->SetStateCount(states); }
    TSliderThumb& Thumb() { return *thumb_; }

    // Taken only while not negative and twice the edge is shorter than the
    // ruler picture.
    int EdgeSize() const { return edgeSize_; }
    void SetEdgeSize(int edgeSize);
    TSliderOrientation Orientation() const { return orientation_; }
    void SetOrientation(TSliderOrientation orientation);
    TSliderOptions Options() const { return options_; }
    void SetOptions(TSliderOptions options);
    int Increment() const { return increment_; }
    void SetIncrement(int increment);
    // The range keeps at least one increment; the value stays where it is.
    int MinValue() const { return minValue_; }
    void SetMinValue(int value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value);
    int Value() const { return value_; }
    // Clamped to the range; OnChange when it changed.
    void SetValue(int value);

    // The thumb's travel in pixels.
    int TrackLength() const;
    int PositionFromValue(int value) const;
    int ValueFromPosition(int position) const;

    TNotifyEvent OnChange;
    // Draws the points in place of the slider's own ticks, on WorkCanvas.
    TNotifyEvent OnDrawPoints;
    TNotifyEvent OnThumbMouseDown;
    TNotifyEvent OnThumbMouseMove;
    TNotifyEvent OnThumbMouseUp;

protected:
    // "UserImages" (one byte) when not 0, and each picture the user gave.
    void DefineProperties(TFiler& filer) override;
    // Gives the thumb the streamed pictures and lays out once.
    void Loaded() override;
    void PaintEffect() override;
    virtual void ThumbMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void ThumbMouseMove(TShiftState shift, int x, int y);
    virtual void ThumbMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // Ticks every Step (or a multiple of it, so that they stay 3 pixels
    // apart), End long at both ends and Tick long between.
    virtual void DrawPoints(int step, int tick, int end);
    virtual void Change();
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void SizeChanged() override;
    void WndProc(TMessage& message) override;

private:
    enum TStep { stNone, stMin, stMax, stUp, stDown };
    void BuildRuler();
    void UpdateLayout();
    // Lays out and repaints, unless the slider is being made or loaded.
    void Relayout();
    // The thumb takes the picture at Index when it is its own.
    void ShowThumbImage(TImageIndex index);
    void MoveThumb(int position);
    void StepValue(TStep step);
    TStep HitTest(int x, int y) const;
    void RepeatStep();
    void StopRepeating();
    bool Horizontal() const { return orientation_ == soHorizontal; }
    // Wider than an int can hold when the range spans most of it.
    int64_t Range() const { return int64_t{maxValue_} - minValue_; }
    int Clamped(int64_t value) const { return static_cast<int>(std::clamp<int64_t>(value, minValue_, maxValue_)); }
    TBitmap& ThumbImage() { return *images_[Horizontal() ? imHThumb : imVThumb]; }
    TBitmap& RulerImage() const { return *images_[Horizontal() ? imHRuler : imVRuler]; }

    TColor pointsColor_ = clBlack;
    uint8_t userImages_ = 0;
    std::array<std::unique_ptr<TBitmap>, 4> images_;
    int edgeSize_ = 2;
    std::unique_ptr<TBitmap> ruler_;
    POINT rulerOrigin_{};
    TSliderThumb* thumb_;
    TRect pointsArea_{};
    TSliderOrientation orientation_ = soHorizontal;
    TSliderOptions options_ = soShowFocus | soShowPoints | soSmooth;
    int minValue_ = 0;
    int maxValue_ = 100;
    int increment_ = 10;
    int value_ = 0;
    int grabOffset_ = 0;
    bool focused_ = false;
    bool dragging_ = false;
    bool repeating_ = false;
    bool timerRunning_ = false;
    POINT lastPoint_{};
    TStep repeatDirection_ = stNone;
    bool creating_ = true;
};
