/*
 * Implements a picture slider: a ruler image fitted to the control's length by tiling its middle
 * between two fixed edges, and a child thumb control. The thumb is dragged along the ruler,
 * stepped by clicks beside it with a repeat timer, or moved with the keys. Value and thumb
 * position convert both ways through TrackLength, the ruler's length less the thumb's, and without
 * soSmooth positions snap to multiples of the increment. UpdateLayout rebuilds ruler, thumb place
 * and tick area on changes of size, orientation, edge or pictures, but not while constructing or
 * loading. A bit mask records which pictures the user supplied, and only those are stored in the
 * form stream.
 */
#include "BMSlider.h"

#include "BMPUtils.h"
#include "Filer.h"
#include "GrUtils.h"
#include "Streams.h"

#include <algorithm>
#include <cmath>

namespace {

// Timer id for click-and-hold repeating; only WM_TIMER messages with this id step the value.
constexpr UINT_PTR kRepeatTimer = 1;
// The timer is set once, so the first repeat and every later one come at this interval.
constexpr UINT kRepeatDelay = 400;
// The ruler and the thumb keep this far from the slider's edges.
constexpr int kMargin = 6;
// The pictures' names in a form's stream, by index.
constexpr const char* kImageNames[] = {"ImageHThumb", "ImageHRuler", "ImageVThumb", "ImageVRuler"};

}  // namespace

// ---- Thumb

TSliderThumb::TSliderThumb(TComponent* owner) : TCustomControl(owner), picture_(std::make_unique<TBitmap>()) {}

void TSliderThumb::SetPicture(const TBitmap* picture)
{
    picture_->Assign(picture);
    UpdateShape();
}

void TSliderThumb::SetStateCount(int states)
{
    // A thumb strip holds one picture, or a normal and a pressed frame side by side; other counts
    // are clamped to 1 or 2.
    states = std::clamp(states, 1, 2);
    if (states == states_) return;
    states_ = states;
    UpdateShape();
}

void TSliderThumb::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    UpdateShape();
}

void TSliderThumb::SetPressed(bool pressed)
{
    if (pressed == pressed_) return;
    pressed_ = pressed;
    Invalidate();
}

void TSliderThumb::Paint()
{
    // The pressed frame is drawn only when the strip has two states; otherwise frame 1 is always
    // drawn.
    DrawFrameFromStrip(*Canvas(), 0, 0, states_, states_ == 2 && pressed_ ? 2 : 1, *picture_);
}

void TSliderThumb::CreateWnd()
{
    TCustomControl::CreateWnd();
    // The window region needs a handle, so the shape is made again once one exists.
    UpdateShape();
}

void TSliderThumb::UpdateShape()
{
    if (picture_->Empty()) return;
    // The thumb is one frame wide: a 40-pixel strip with two states gives a 20-pixel thumb.
    const int width = picture_->Width() / states_, height = picture_->Height();
    SetBounds(Left(), Top(), width, height);
    // Without a handle only the size is set; CreateWnd finishes the shape later.
    if (!HandleAllocated()) return;
    HRGN region = nullptr;
    if (transparent_) {
        TBitmap frame;
        frame.SetSize(width, height);
        // Only the first frame shapes the window, in the pressed state too.
        frame.Canvas().CopyRect(Rect(0, 0, width, height), picture_->Canvas(), Rect(0, 0, width, height));
        const std::vector<uint8_t> data = BuildRegionData(frame);
        // An empty result leaves the region null, which gives the window its full rectangle again.
        if (!data.empty())
            region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
    }
    // The window owns the region from here on, and frees the one it had.
    SetWindowRgn(Handle(), region, TRUE);
}

// ---- Slider

TepBMPSlider::TepBMPSlider(TComponent* owner) : TEffectCControl(owner), ruler_(std::make_unique<TBitmap>())
{
    controlStyle_ = csCaptureMouse | csClickEvents | csOpaque;
    for (auto& image : images_) image = std::make_unique<TBitmap>();
    SetBounds(Left(), Top(), 140, 40);
    SetTabStop(true);
    // The thumb is owned by and parented to the slider, and its mouse events go to the slider's
    // Thumb handlers below.
    thumb_ = new TSliderThumb(this);
    thumb_->SetParent(this);
    thumb_->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        ThumbMouseDown(button, shift, x, y);
    };
    thumb_->OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) { ThumbMouseMove(shift, x, y); };
    thumb_->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        ThumbMouseUp(button, shift, x, y);
    };
    // Until here Relayout did nothing; the first real layout comes now that the thumb exists.
    creating_ = false;
    UpdateLayout();
}

TepBMPSlider::~TepBMPSlider() = default;

void TepBMPSlider::SetPointsColor(TColor color)
{
    pointsColor_ = color;
    Invalidate();
}

void TepBMPSlider::SetImage(TImageIndex index, const TGraphic* graphic)
{
    // Null empties the picture.
    images_[index]->Assign(graphic);
    // Bit Index records a supplied picture, which decides in DefineProperties whether that picture
    // is stored.
    if (graphic) userImages_ |= 1u << index;
    else userImages_ &= ~(1u << index);
    ShowThumbImage(index);
    Relayout();
}

void TepBMPSlider::ShowThumbImage(TImageIndex index)
{
    // Only the thumb picture of the current orientation reaches the thumb; the other waits in
    // images_.
    if (index == (Horizontal() ? imHThumb : imVThumb)) thumb_->SetPicture(images_[index].get());
}

void TepBMPSlider::DefineProperties(TFiler& filer)
{
    // What the bases define is read, never written.
    if (dynamic_cast<TReader*>(&filer)) TEffectCControl::DefineProperties(filer);
    // One byte of the mask is read and written, and it is stored only when some bit is set.
    filer.DefineBinaryProperty(
        "UserImages", [this](TStream& stream) { stream.ReadBuffer(&userImages_, 1); },
        [this](TStream& stream) { stream.WriteBuffer(&userImages_, 1); }, userImages_ != 0);
    for (int i = imHThumb; i <= imVRuler; ++i) {
        TBitmap& image = *images_[i];
        // A picture is stored only when its bit is set; pictures never supplied stay out of the
        // stream.
        filer.DefineBinaryProperty(
            kImageNames[i], [&image](TStream& stream) { image.ReadData(stream); },
            [&image](TStream& stream) { image.WriteData(stream); }, (userImages_ & (1u << i)) != 0);
    }
}

void TepBMPSlider::Loaded()
{
    TEffectCControl::Loaded();
    // Supplied thumb pictures reach the thumb only now, and the layout held back during csLoading
    // is built once.
    for (int i = imHThumb; i <= imVRuler; ++i)
        if (userImages_ & (1u << i)) ShowThumbImage(static_cast<TImageIndex>(i));
    Relayout();
}

void TepBMPSlider::Relayout()
{
    // Both the constructor and Loaded call UpdateLayout themselves, so nothing is lost by skipping
    // here.
    if (creating_ || (ComponentState() & csLoading)) return;
    UpdateLayout();
    Invalidate();
}

void TepBMPSlider::SetEdgeSize(int edgeSize)
{
    const int length = Horizontal() ? RulerImage().Width() : RulerImage().Height();
    // The edge is taken from both ends of the ruler picture, so twice its size must stay below the
    // picture's length: a 30-pixel picture allows 0 to 14. The doubling is done in 64 bits.
    if (edgeSize < 0 || 2 * int64_t{edgeSize} >= length || edgeSize == edgeSize_) return;
    edgeSize_ = edgeSize;
    Relayout();
}

void TepBMPSlider::SetOrientation(TSliderOrientation orientation)
{
    if (orientation == orientation_) return;
    orientation_ = orientation;
    thumb_->SetPicture(&ThumbImage());
    Relayout();
}

void TepBMPSlider::SetOptions(TSliderOptions options)
{
    options_ = options;
    Invalidate();
}

void TepBMPSlider::SetIncrement(int increment)
{
    if (increment <= 0 || increment == increment_) return;
    increment_ = increment;
    // Re-applying the current value lets the thumb snap to the new step.
    SetValue(value_);
    Invalidate();
}

void TepBMPSlider::SetMinValue(int value)
{
    // The minimum must stay more than one increment below the maximum, or the call is ignored:
    // with maximum 100 and increment 10, 89 is taken and 90 is not.
    if (value >= int64_t{maxValue_} - increment_) return;
    minValue_ = value;
    if (options_ & soShowPoints) Invalidate();
}

void TepBMPSlider::SetMaxValue(int value)
{
    // The same rule, seen from the maximum's side.
    if (value <= int64_t{minValue_} + increment_) return;
    maxValue_ = value;
    if (options_ & soShowPoints) Invalidate();
}

void TepBMPSlider::SetValue(int value)
{
    // The thumb is always moved, but OnChange fires only when the value really changes.
    value = std::clamp(value, minValue_, maxValue_);
    const bool changed = value != value_;
    value_ = value;
    MoveThumb(PositionFromValue(value));
    if (changed) Change();
}

void TepBMPSlider::Change()
{
    if (OnChange) OnChange(this);
}

// ---- Geometry

int TepBMPSlider::TrackLength() const
{
    // How far the thumb's leading edge can travel along the ruler.
    return Horizontal() ? ruler_->Width() - thumb_->Width() : ruler_->Height() - thumb_->Height();
}

int TepBMPSlider::PositionFromValue(int value) const
{
    const int length = TrackLength();
    const int64_t range = Range();
    // A linear map: minValue_ gives 0 and minValue_ + Range() gives the whole track; track 100,
    // minimum 0, range 50 and value 25 give 50.
    const double x = range != 0 ? static_cast<double>(length) * static_cast<double>(int64_t{value} - minValue_) / static_cast<double>(range) : 0;
    if (Horizontal()) return static_cast<int>(std::lround(x)) + kMargin;
    // Vertical values grow upward: the minimum puts the thumb's top at ClientHeight - thumb height
    // - margin, at the bottom.
    return const_cast<TepBMPSlider*>(this)->ClientHeight() - static_cast<int>(std::lround(x)) - thumb_->Height() -
           kMargin;
}

int TepBMPSlider::ValueFromPosition(int position) const
{
    // A vertical position is first turned into a distance from the bottom, the inverse of
    // PositionFromValue.
    if (!Horizontal()) position = const_cast<TepBMPSlider*>(this)->ClientHeight() - position - thumb_->Height();
    const int length = TrackLength();
    // A thumb as long as its track has nowhere to go: the minimum.
    if (length <= 0) return minValue_;
    const double x = static_cast<double>(position - kMargin) * static_cast<double>(Range()) / length;
    const int64_t rounded = std::llround(x);
    // Without soSmooth the rounded offset is cut to a multiple of the increment before the minimum
    // is added: increment 5 and offset 13 give 10.
    return static_cast<int>(((options_ & soSmooth) ? rounded : increment_ * (rounded / increment_)) + minValue_);
}

void TepBMPSlider::MoveThumb(int position)
{
    // A negative track counts as none, so the thumb stays at the margin.
    const int length = std::max(TrackLength(), 0);
    position = std::clamp(position, kMargin, length + kMargin);
    // The round trip through the value moves the position onto the value's step.
    if (!(options_ & soSmooth)) position = PositionFromValue(ValueFromPosition(position));
    if (Horizontal()) thumb_->SetLeft(position);
    else thumb_->SetTop(position);
    // Only a drag sets the value here; SetValue sets value_ itself and calls Change.
    if (!dragging_) return;
    const int value = ValueFromPosition(position);
    if (value == value_) return;
    value_ = value;
    Change();
}

void TepBMPSlider::BuildRuler()
{
    TBitmap& source = RulerImage();
    const int edge = edgeSize_;
    const bool horizontal = Horizontal();
    // The ruler spans the slider's length less one margin at each end, and keeps the picture's
    // thickness across.
    const int length = std::max((horizontal ? Width() : Height()) - 2 * kMargin, 0);
    const int across = horizontal ? source.Height() : source.Width();
    if (horizontal) ruler_->SetSize(length, across);
    else ruler_->SetSize(across, length);
    // The ruler is sized even when nothing is copied, so the layout can still use its size.
    if (source.Empty() || length == 0) return;
    TCanvas& target = ruler_->Canvas();
    TCanvas& from = source.Canvas();
    const int sourceLength = horizontal ? source.Width() : source.Height();
    // Copies Count pixels along the ruler from the source's At to the ruler's To.
    auto copy = [&](int at, int count, int to) {
        const TRect s = horizontal ? Bounds(at, 0, count, across) : Bounds(0, at, across, count);
        const TRect d = horizontal ? Bounds(to, 0, count, across) : Bounds(0, to, across, count);
        target.CopyRect(d, from, s);
    };
    // The middle is the picture less both edges; it is tiled between them.
    const int middle = sourceLength - 2 * edge;
    if (middle <= 0) {
        // No middle to repeat: the whole picture stretched over the ruler.
        const TRect all = Rect(0, 0, ruler_->Width(), ruler_->Height());
        target.CopyRect(all, from, Rect(0, 0, source.Width(), source.Height()));
        return;
    }
    const int inner = length - 2 * edge, pieces = inner / middle, rest = inner % middle;
    if (inner < 0) return;
    // The first copy is the picture less its far edge: the near edge and one middle piece.
    copy(0, sourceLength - edge, 0);
    for (int i = 1; i < pieces; ++i) copy(edge, middle, edge + i * middle);
    // The last copy takes the final Rest pixels of the middle plus the far edge, so that edge ends
    // at the ruler's end. For example, a 30-pixel picture with edge 5 on a 100-pixel ruler gives
    // middle 20, inner 90, 4 pieces and rest 10. The copies land at 0 (25 pixels), at 25, 45 and
    // 65 (20 each), and at 85 (15).
    if (pieces >= 1) copy(edge + middle - rest, edge + rest, edge + pieces * middle);
}

void TepBMPSlider::UpdateLayout()
{
    // The value is kept and re-applied at the end, so the thumb lands on it in the new geometry.
    const int kept = value_;
    BuildRuler();
    const int thumbW = thumb_->Width(), thumbH = thumb_->Height();
    const int rulerW = ruler_->Width(), rulerH = ruler_->Height();
    if (Horizontal()) {
        // The thinner of ruler and thumb is centred across the thicker one. The tick area lies
        // beyond both, from the ruler's start to its end.
        if (rulerH < thumbH) {
            thumb_->SetBounds(kMargin, kMargin, thumbW, thumbH);
            rulerOrigin_ = POINT{kMargin, kMargin + (thumbH - rulerH) / 2};
            pointsArea_ = Rect(kMargin, thumbH + kMargin + 1, rulerW + kMargin, Height() - 1);
        } else {
            thumb_->SetBounds(kMargin, kMargin + (rulerH - thumbH) / 2, thumbW, thumbH);
            rulerOrigin_ = POINT{kMargin, kMargin};
            pointsArea_ = Rect(kMargin, rulerH + kMargin + 1, rulerW + kMargin, Height() - 1);
        }
    } else if (rulerW < thumbW) {
        thumb_->SetBounds(kMargin, kMargin, thumbW, thumbH);
        rulerOrigin_ = POINT{kMargin + (thumbW - rulerW) / 2, kMargin};
        pointsArea_ = Rect(thumbW + kMargin + 1, kMargin, Width() - 1, rulerH + kMargin);
    } else {
        thumb_->SetBounds(kMargin + (rulerW - thumbW) / 2, kMargin, thumbW, thumbH);
        rulerOrigin_ = POINT{kMargin, kMargin};
        pointsArea_ = Rect(rulerW + kMargin + 1, kMargin, Width() - 1, rulerH + kMargin);
    }
    SetValue(kept);
}

// ---- Painting

void TepBMPSlider::PaintEffect()
{
    TCanvas& canvas = WorkBitmap().Canvas();
    // Everything is drawn on the work bitmap, with the ruler keyed on its own bottom-left pixel.
    if (!ruler_->Empty()) DrawTransparent(canvas, rulerOrigin_.x, rulerOrigin_.y, BottomLeftPixel(*ruler_), *ruler_);
    // No focus mark at design time.
    if ((options_ & soShowFocus) && focused_ && !(ComponentState() & csDesigning)) {
        const TRect client = ClientRect();
        if (UseFocusFrame) DrawFrame3D(canvas, client, FocusInnerColor, 1, FocusOuterColor);
        else canvas.DrawFocusRect(client);
    }
    if (options_ & soShowPoints) {
        // An OnDrawPoints handler replaces the built-in ticks entirely. Those come at every
        // increment, 3 pixels long, and 4 at the ends.
        if (OnDrawPoints) OnDrawPoints(this);
        else DrawPoints(increment_, 3, 4);
    }
}

void TepBMPSlider::DrawPoints(int step, int tick, int end)
{
    const int length = TrackLength();
    const int64_t range = Range();
    if (step <= 0 || range <= 0) return;
    // The first multiple of Step whose ticks stand at least 3 pixels apart;
    // with no track at all only the minimum's tick. The gap grows with the
    // multiple, so halving the span of multiples finds it.
    int64_t low = 1, high = range / step + 1;
    while (length > 0 && low < high) {
        const int64_t k = low + (high - low) / 2, count = range / (step * k);
        // For example, track 100, range 100 and step 1: multiple 4 gives 25 ticks with a gap of 2,
        // and multiple 5 gives 20 ticks with a gap of 3, so every 5th value gets a tick.
        const int64_t gap = count >= 1 ? (length - count - 1) / count : length;
        // Gap equals length when no tick fits the multiple, i.e. step * k exceeds the range; that
        // counts as wide enough.
        if (gap >= 3 || gap == length) high = k;
        else low = k + 1;
    }
    const int64_t every = step * (length > 0 ? low : high);
    TCanvas& canvas = WorkBitmap().Canvas();
    canvas.Pen().SetColor(pointsColor_);
    canvas.Pen().SetWidth(1);
    // Ticks start at the minimum; the maximum gets its long tick only when it falls on a multiple
    // of Every.
    for (int64_t v = minValue_; v <= maxValue_; v += every) {
        const int size = v == minValue_ || v == maxValue_ ? end : tick;
        const int at = PositionFromValue(static_cast<int>(v));
        if (Horizontal()) {
            // Each tick stands at the middle of the thumb for that value, centred across the tick
            // area.
            const int x = at + thumb_->Width() / 2;
            const int top = (pointsArea_.top + pointsArea_.bottom - size) / 2;
            canvas.MoveTo(x, top);
            canvas.LineTo(x, top + size);
        } else {
            const int y = at + thumb_->Height() / 2;
            const int left = (pointsArea_.left + pointsArea_.right - size) / 2;
            canvas.MoveTo(left, y);
            canvas.LineTo(left + size, y);
        }
    }
}

// ---- Input

void TepBMPSlider::StepValue(TStep step)
{
    switch (step) {
    case stMin: SetValue(minValue_); break;
    case stMax: SetValue(maxValue_); break;
    // Steps go to the next multiple of the increment rather than adding it: with increment 10, 37
    // steps up to 40, and 40 steps down to 30.
    case stUp: SetValue(Clamped(int64_t{increment_} * (value_ / increment_ + 1))); break;
    case stDown: SetValue(Clamped(int64_t{increment_} * (value_ / increment_ - 1))); break;
    case stNone: break;
    }
}

// Horizontally, left of the thumb steps down and right of it up; vertically, above steps up, since
// the minimum sits at the bottom. On the thumb nothing steps.
TepBMPSlider::TStep TepBMPSlider::HitTest(int x, int y) const
{
    if (Horizontal()) {
        if (x < thumb_->Left()) return stDown;
        if (x > thumb_->Left() + thumb_->Width()) return stUp;
        return stNone;
    }
    if (y < thumb_->Top()) return stUp;
    if (y > thumb_->Top() + thumb_->Height()) return stDown;
    return stNone;
}

void TepBMPSlider::RepeatStep()
{
    // Steps only while the pointer still lies on the side where the press began; the timer keeps
    // firing until release.
    if (HitTest(lastPoint_.x, lastPoint_.y) != repeatDirection_) return;
    StepValue(repeatDirection_);
    // The first step comes with the press itself; the timer is started once and drives the later
    // ones.
    if (!timerRunning_) timerRunning_ = SetTimer(Handle(), kRepeatTimer, kRepeatDelay, nullptr) != 0;
}

void TepBMPSlider::StopRepeating()
{
    // Clears all repeat state and releases the capture taken in MouseDown.
    if (timerRunning_) KillTimer(Handle(), kRepeatTimer);
    timerRunning_ = repeating_ = false;
    repeatDirection_ = stNone;
    SetMouseCapture(false);
}

void TepBMPSlider::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TEffectCControl::MouseDown(button, shift, x, y);
    // Double clicks, other buttons and a disabled slider do not step.
    if (button != mbLeft || (shift & ssDouble) || !Enabled()) return;
    if (CanFocus()) SetFocus();
    SetMouseCapture(true);
    // MouseMove updates this point, and each timer tick tests it again.
    lastPoint_ = POINT{x, y};
    repeatDirection_ = HitTest(x, y);
    repeating_ = true;
    RepeatStep();
}

void TepBMPSlider::MouseMove(TShiftState shift, int x, int y)
{
    TEffectCControl::MouseMove(shift, x, y);
    if (repeating_) lastPoint_ = POINT{x, y};
}

void TepBMPSlider::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // Repeating stops before the base handles the release.
    StopRepeating();
    TEffectCControl::MouseUp(button, shift, x, y);
}

void TepBMPSlider::KeyDown(WORD& key, TShiftState shift)
{
    TEffectCControl::KeyDown(key, shift);
    // Keys with a modifier are left to the base.
    if (shift & (ssShift | ssCtrl | ssAlt)) return;
    TStep step = stNone;
    switch (key) {
    case VK_HOME: step = stMin; break;
    case VK_END: step = stMax; break;
    // An arrow across the orientation does nothing and is not swallowed.
    case VK_LEFT: step = Horizontal() ? stDown : stNone; break;
    case VK_RIGHT: step = Horizontal() ? stUp : stNone; break;
    case VK_UP: step = Horizontal() ? stNone : stUp; break;
    case VK_DOWN: step = Horizontal() ? stNone : stDown; break;
    default: break;
    }
    if (step == stNone) return;
    StepValue(step);
    // A handled key is cleared so it goes no further.
    key = 0;
}

void TepBMPSlider::ThumbMouseDown(TMouseButton button, TShiftState, int x, int y)
{
    if (!Enabled()) return;
    if (CanFocus()) SetFocus();
    if (button == mbLeft) {
        // The grab offset is the press point inside the thumb, so dragging keeps that point under
        // the pointer.
        grabOffset_ = Horizontal() ? x : y;
        dragging_ = true;
        thumb_->SetPressed(true);
    }
    // Fires for every button, after a left-button drag has begun.
    if (OnThumbMouseDown) OnThumbMouseDown(this);
}

void TepBMPSlider::ThumbMouseMove(TShiftState shift, int x, int y)
{
    if (!Enabled()) return;
    if ((shift & ssLeft) && dragging_)
        MoveThumb(Horizontal() ? x + thumb_->Left() - grabOffset_ : y + thumb_->Top() - grabOffset_);
    if (OnThumbMouseMove) OnThumbMouseMove(this);
}

void TepBMPSlider::ThumbMouseUp(TMouseButton, TShiftState, int, int)
{
    if (!Enabled()) return;
    // Any released button ends the drag.
    dragging_ = false;
    thumb_->SetPressed(false);
    if (OnThumbMouseUp) OnThumbMouseUp(this);
}

void TepBMPSlider::SizeChanged()
{
    TEffectCControl::SizeChanged();
    Relayout();
}

void TepBMPSlider::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // Makes the dialog manager pass arrow keys to the slider instead of moving focus.
        message.Result = DLGC_WANTARROWS;
        return;
    case WM_TIMER:
        // Timer messages with other ids are swallowed too, not passed to the base.
        if (message.WParam == kRepeatTimer) RepeatStep();
        return;
    case WM_ERASEBKGND:
        // A transparent slider erases nothing; either way the message is marked handled, so the
        // base erases nothing.
        if (!transparent_) {
            HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
            const RECT client = ClientRect();
            ::FillRect(reinterpret_cast<HDC>(message.WParam), &client, brush);
            DeleteObject(brush);
        }
        message.Result = 1;
        return;
    case CM_FOCUSCHANGED:
        // Focus follows the control named in the message; only soShowFocus repaints slider and
        // thumb.
        focused_ = reinterpret_cast<TControl*>(message.LParam) == this;
        if (options_ & soShowFocus) {
            Invalidate();
            thumb_->Invalidate();
        }
        break;
    case CM_ENABLEDCHANGED:
        // A disabled slider's thumb takes no input either.
        thumb_->SetEnabled(Enabled());
        // A drag or repeat cut off by disabling ends here, because ThumbMouseUp returns early once
        // the slider is disabled.
        if (!Enabled() && (dragging_ || repeating_)) {
            dragging_ = false;
            thumb_->SetPressed(false);
            StopRepeating();
        }
        break;
    }
    TEffectCControl::WndProc(message);
}
