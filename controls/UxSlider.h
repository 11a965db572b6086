#pragma once
// A slider drawn from bitmaps: a ruler stretched to the control's length
// by repeating its middle, a thumb that slides along it and tick marks
// beside it; painted off-screen so it never flickers.
#include <cstdint>
#include <memory>
#include <string>

#include "ExtCtrls.h"
#include "Graphics.h"
#include "WinControls.h"

class TFiler;

enum TSliderOrientation { soHorizontal, soVertical };
using TSliderOptions = unsigned;
constexpr TSliderOptions soShowFocus = 1 << 0;
constexpr TSliderOptions soShowPoints = 1 << 1;
constexpr TSliderOptions soSmooth = 1 << 2;
constexpr TSliderOptions soRulerOpaque = 1 << 3;
constexpr TSliderOptions soThumbOpaque = 1 << 4;

// The slider's pictures by index.
enum TSliderImage { siHThumb, siHRuler, siVThumb, siVRuler };

class TUxCustomSlider : public TCustomControl {
public:
    explicit TUxCustomSlider(TComponent* owner);
    ~TUxCustomSlider() override;
    std::string ClassName() const override { return "TUxCustomSlider"; }

    // Null gives the image back its default picture.
    TBitmap* Image(TSliderImage index);
    void SetImage(TSliderImage index, const TBitmap* bitmap);
    // Which images the user set (bit per index), streamed as the one-byte
    // binary property "UserImages"; only those images are streamed, each as
    // a block named like its property ("ImageHThumb").
    uint8_t UserImages() const { return userImages_; }
    void DefineProperties(TFiler& filer) override;

    int EdgeSize() const { return edgeSize_; }
    void SetEdgeSize(int size);
    int NumThumbStates() const { return numThumbStates_; }
    void SetNumThumbStates(int count);
    TSliderOrientation Orientation() const { return orientation_; }
    void SetOrientation(TSliderOrientation orientation);
    TSliderOptions Options() const { return options_; }
    void SetOptions(TSliderOptions options);
    TBevelCut BevelStyle() const { return bevelStyle_; }
    void SetBevelStyle(TBevelCut style);
    int MinValue() const { return minValue_; }
    void SetMinValue(int value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value);
    // Raises Exception "Value must be between 1 and <range>" outside that.
    int Increment() const { return increment_; }
    void SetIncrement(int increment);
    int Value() const { return value_; }
    void SetValue(int value);
    // Ignored (outside reading) unless Min < Max.
    void AssignRange(int minValue, int maxValue);

    RECT ThumbRect() const { return thumbRect_; }
    POINT RulerOrigin() const { return rulerOrigin_; }
    RECT PointsRect() const { return pointsRect_; }
    TBitmap& Ruler() { return ruler_; }
    // The thumb's leading edge for a value, and the value at an edge.
    int PositionFromValue(int value);
    int ValueFromPosition(int position);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanged;
    TNotifyEvent OnDrawPoints;

protected:
    virtual bool IsEditable() { return true; }
    virtual RECT GetWorkRect();
    virtual int GetCurrentValue() { return value_; }
    virtual void Relayout();
    virtual void RangeUpdated() {}
    virtual void ThumbMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void ThumbMouseMove(TShiftState shift, int x, int y);
    virtual void ThumbMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DrawPoints(TCanvas& canvas, int step, int extremeHeight, int height);
    virtual void Change();
    virtual void Changed();

    void Loaded() override;
    void PaintWindow(HDC dc) override;
    void Paint() override;
    void WndProc(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void AlignControls(TControl* control, RECT& rect) override;
    void SizeChanged() override;

private:
    enum TTrackDirection : uint8_t { tdNone = 0, tdUp = 3, tdDown = 4 };
    TBitmap& ThumbImage();
    TBitmap& RulerImage();
    int ThumbWidth();
    int ThumbHeight();
    int RulerLength();
    int Start();
    void BuildRuler();
    void MoveThumb(int position);
    void Step(TTrackDirection direction);
    void TrackStep();
    TTrackDirection DirectionOf(POINT point);
    void StopTracking();
    void DrawThumb(TCanvas& canvas, int position);

    uint8_t userImages_ = 0;
    // The images a stream being read held.
    uint8_t readImages_ = 0;
    std::unique_ptr<TBitmap> images_[4];
    int edgeSize_ = 2;
    TBitmap ruler_;
    POINT rulerOrigin_{};
    RECT thumbRect_{};
    bool thumbPressed_ = false;
    int numThumbStates_ = 2;
    RECT pointsRect_{};
    TSliderOrientation orientation_ = soHorizontal;
    TSliderOptions options_ = soShowFocus | soShowPoints | soSmooth;
    TBevelCut bevelStyle_ = bvNone;
    int bevelWidth_ = 1;
    int minValue_ = 0;
    int maxValue_ = 100;
    int increment_ = 10;
    int value_ = 0;
    int hitOffset_ = 0;
    bool focused_ = false;
    bool sliding_ = false;
    bool tracking_ = false;
    bool timerRunning_ = false;
    POINT trackPoint_{};
    TTrackDirection trackDirection_ = tdNone;
    bool creating_ = true;
    TBitmap buffer_;
    bool paintingToBuffer_ = false;
};

class TUxSlider : public TUxCustomSlider {
public:
    using TUxCustomSlider::TUxCustomSlider;
    std::string ClassName() const override { return "TUxSlider"; }
};
