// The bitmap ruler slider: layout, values and positions, painting and input.
#include "UxSlider.h"

#include <algorithm>
#include <cmath>

#include "Filer.h"
#include "FlagScope.h"
#include "Forms.h"
#include "Streams.h"
#include "SysUtils.h"
#include "UxStartUp.h"
#include "UxUtils.h"

namespace {

// Resource names of the default pictures, in TSliderImage order: SetImage loads entry i when image
// i is given no bitmap.
const char* const DefaultImageNames[] = {"W95_HTB", "W95_HRL", "W95_VTB", "W95_VRL"};
// Names of the binary blocks that DefineProperties streams for each image, in the same
// TSliderImage order as DefaultImageNames.
const char* const ImagePropertyNames[] = {"ImageHThumb", "ImageHRuler", "ImageVThumb", "ImageVRuler"};
// Timer id that repeats paging while the mouse is held beside the thumb; WndProc routes WM_TIMER
// with this id to TrackStep.
constexpr UINT_PTR TrackTimer = 1;
constexpr UINT TrackDelay = 400;

int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}

TUxCustomSlider::TUxCustomSlider(TComponent* owner) : TCustomControl(owner)
{
    // csAcceptsControls lets child controls be placed on the slider; AlignControls then keeps them
    // inside the bevel.
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque);
    SetBounds(Left(), Top(), 150, 40);
    SetTabStop(true);
    SetParentColor(true);
    // creating_ is still true here, so the OnChange hooks that SetImage installs do not lay out a
    // half-built control while the four default pictures load.
    for (int i = 0; i < 4; ++i) SetImage(static_cast<TSliderImage>(i), nullptr);
    creating_ = false;
    // With creating_ now cleared, the single layout pass builds the ruler and places the thumb
    // from the default range and value.
    Relayout();
}

TUxCustomSlider::~TUxCustomSlider()
{
    // Events and image hooks are cleared first, so that nothing raised while the members are torn
    // down calls back into this object.
    OnChange = OnChanged = OnDrawPoints = nullptr;
    for (auto& image : images_)
        if (image) image->OnChange = nullptr;
}

// ---- Images

TBitmap* TUxCustomSlider::Image(TSliderImage index)
{
    return images_[index].get();
}

void TUxCustomSlider::SetImage(TSliderImage index, const TBitmap* bitmap)
{
    // Each image bitmap is created on first use and lives as long as the control; its OnChange
    // hook re-lays out the slider whenever the picture changes, except during construction.
    auto& image = images_[index];
    if (!image) {
        image = std::make_unique<TBitmap>();
        image->OnChange = [this](TObject*) {
            if (!creating_) Relayout();
        };
    }
    // Bit for this index in userImages_ and readImages_, e.g. siVThumb (2) gives 0b100.
    const uint8_t bit = static_cast<uint8_t>(1u << index);
    if (bitmap) {
        image->Assign(bitmap);
        userImages_ |= bit;
    } else {
        // A null bitmap restores the built-in picture from the executable's resources and marks
        // the image as not the user's, so DefineProperties no longer streams it.
        image->LoadFromResourceName(GetModuleHandleA(nullptr), DefaultImageNames[index]);
        userImages_ &= static_cast<uint8_t>(~bit);
        // Outside loading, a default picture also drops the opaque option for its kind (thumb or
        // ruler); while loading, the streamed options are left as read.
        if (!(ComponentState() & (csLoading | csReading)))
            options_ &= index == siHThumb || index == siVThumb ? ~soThumbOpaque : ~soRulerOpaque;
        Invalidate();
    }
}

void TUxCustomSlider::DefineProperties(TFiler& filer)
{
    // The inherited properties are declared to readers only.
    if (dynamic_cast<TReader*>(&filer)) TCustomControl::DefineProperties(filer);
    // Against an ancestor (an inherited form), UserImages is written only when it differs from the
    // ancestor's mask; without one it is written only when some image is the user's.
    const auto* ancestor = dynamic_cast<const TUxCustomSlider*>(filer.Ancestor());
    const bool stored = ancestor ? ancestor->userImages_ != userImages_ : userImages_ != 0;
    filer.DefineBinaryProperty(
        "UserImages", [this](TStream& stream) { stream.ReadBuffer(&userImages_, 1); },
        [this](TStream& stream) { stream.WriteBuffer(&userImages_, 1); }, stored);
    // One block per image, written only when its user bit is set; reading a block records it in
    // readImages_, which Loaded then checks.
    for (int i = 0; i < 4; ++i) {
        const auto bit = static_cast<uint8_t>(1u << i);
        filer.DefineBinaryProperty(
            ImagePropertyNames[i],
            [this, i, bit](TStream& stream) {
                images_[i]->ReadData(stream);
                readImages_ |= bit;
            },
            [this, i](TStream& stream) { images_[i]->WriteData(stream); }, (userImages_ & bit) != 0);
    }
}

void TUxCustomSlider::Loaded()
{
    // What was streamed wins over the defaults the constructor loaded; an
    // image the set names but the stream did not hold is still the default,
    // no user's.
    for (int i = 0; i < 4; ++i) {
        const auto bit = static_cast<uint8_t>(1u << i);
        if (!(readImages_ & bit)) {
            userImages_ &= static_cast<uint8_t>(~bit);
            continue;
        }
        // Going through a copy keeps the source and target of SetImage distinct, and SetImage with
        // a bitmap sets the user bit again.
        TBitmap copy;
        copy.Assign(images_[i].get());
        SetImage(static_cast<TSliderImage>(i), &copy);
    }
    // Cleared so that a later load starts with no images recorded as read.
    readImages_ = 0;
    TCustomControl::Loaded();
    // The layout runs after the inherited Loaded, once every streamed property and image is in
    // place.
    Relayout();
}

TBitmap& TUxCustomSlider::ThumbImage()
{
    return *images_[orientation_ == soHorizontal ? siHThumb : siVThumb];
}

TBitmap& TUxCustomSlider::RulerImage()
{
    return *images_[orientation_ == soHorizontal ? siHRuler : siVRuler];
}

// ---- Properties

void TUxCustomSlider::SetEdgeSize(int size)
{
    // Length of the ruler picture along the slider: its width when horizontal, its height when
    // vertical.
    const int length = orientation_ == soHorizontal ? RulerImage().Width() : RulerImage().Height();
    // The two edges must leave at least one pixel of middle to repeat: a ruler picture 20 pixels
    // long accepts sizes 0 to 9.
    if (size == edgeSize_ || size < 0 || 2 * size >= length) return;
    edgeSize_ = size;
    Relayout();
}

void TUxCustomSlider::SetNumThumbStates(int count)
{
    // The thumb picture holds one cell, or two side by side (normal, then pressed or disabled);
    // ThumbWidth divides the picture's width by this count.
    count = std::clamp(count, 1, 2);
    if (count == numThumbStates_) return;
    numThumbStates_ = count;
    Relayout();
}

void TUxCustomSlider::SetOrientation(TSliderOrientation orientation)
{
    if (orientation == orientation_) return;
    orientation_ = orientation;
    Relayout();
    // Width and height swap, so the default 150 x 40 horizontal slider becomes 40 x 150; bounds
    // read while loading are kept as they are.
    if (!(ComponentState() & csLoading)) SetBounds(Left(), Top(), Height(), Width());
}

void TUxCustomSlider::SetOptions(TSliderOptions options)
{
    if (options == options_) return;
    options_ = options;
    Invalidate();
}

void TUxCustomSlider::SetBevelStyle(TBevelCut style)
{
    if (style == bevelStyle_) return;
    bevelStyle_ = style;
    Relayout();
    Update();
}

void TUxCustomSlider::SetMinValue(int value)
{
    if (value != minValue_) AssignRange(value, maxValue_);
}

void TUxCustomSlider::SetMaxValue(int value)
{
    if (value != maxValue_) AssignRange(minValue_, value);
}

void TUxCustomSlider::AssignRange(int minValue, int maxValue)
{
    // While reading, Min and Max arrive one at a time and may pass through an inverted range
    // (MinValue 200 read while MaxValue is still 100), so the check and the increment shrink wait
    // until reading is done.
    const bool reading = ComponentState() & (csLoading | csReading);
    if (minValue >= maxValue && !reading) return;
    minValue_ = minValue;
    maxValue_ = maxValue;
    // The increment shrinks to fit the range: with range 0..5 and increment 10, the increment
    // becomes 5.
    if (!reading && maxValue < minValue + increment_) increment_ = maxValue - minValue;
    if (options_ & soShowPoints) Invalidate();
    // Re-applying the current value clamps it into the new range and moves the thumb; OnChange
    // fires only if clamping changed it.
    SetValue(value_);
    RangeUpdated();
}

void TUxCustomSlider::SetIncrement(int increment)
{
    const bool reading = ComponentState() & (csLoading | csReading);
    // Outside reading, an increment must lie in 1..Max-Min; while reading, a non-positive one is
    // dropped silently on the next line.
    if (!reading && (increment <= 0 || increment > maxValue_ - minValue_))
        throw Exception(Format(SValueMustBeBetween, 1, maxValue_ - minValue_));
    if (increment <= 0 || increment == increment_) return;
    increment_ = increment;
    SetValue(value_);
    Invalidate();
}

void TUxCustomSlider::SetValue(int value)
{
    // An inverted range, possible only mid-read, leaves the value unclamped.
    value = maxValue_ >= minValue_ ? std::clamp(value, minValue_, maxValue_) : value;
    const bool changed = value != value_;
    value_ = value;
    // The thumb is repositioned even when the value is unchanged, which is how Relayout and range
    // changes move it to match a new geometry.
    MoveThumb(PositionFromValue(value));
    if (changed) Change();
}

void TUxCustomSlider::Change()
{
    // Change fires on every value change, including each step of a drag; Changed fires once a key,
    // click or drag has finished.
    if (OnChange) OnChange(this);
}

void TUxCustomSlider::Changed()
{
    if (OnChanged) OnChanged(this);
}

// ---- Geometry

RECT TUxCustomSlider::GetWorkRect()
{
    RECT rect = ClientRect();
    // The bevel takes bevelWidth_ pixels on every side; all layout measures from this inner
    // rectangle.
    if (bevelStyle_ != bvNone) InflateRect(&rect, -bevelWidth_, -bevelWidth_);
    return rect;
}

void TUxCustomSlider::AlignControls(TControl* control, RECT& rect)
{
    // Child controls are aligned inside the bevel, just as the ruler and thumb are.
    if (bevelStyle_ != bvNone) InflateRect(&rect, -bevelWidth_, -bevelWidth_);
    TCustomControl::AlignControls(control, rect);
}

int TUxCustomSlider::ThumbWidth()
{
    return ThumbImage().Width() / numThumbStates_;
}

int TUxCustomSlider::ThumbHeight()
{
    return ThumbImage().Height();
}

int TUxCustomSlider::RulerLength()
{
    // The span over which the thumb's leading edge can travel: ruler length less the thumb's size
    // along it. It can be zero or negative when the control is very small.
    return orientation_ == soHorizontal ? ruler_.Width() - ThumbWidth() : ruler_.Height() - ThumbHeight();
}

int TUxCustomSlider::Start()
{
    // Layout keeps a 6-pixel margin inside the work rect; the ruler starts here and so does the
    // thumb at the minimum value.
    return GetWorkRect().left + 6;
}

void TUxCustomSlider::BuildRuler()
{
    TBitmap& source = RulerImage();
    const RECT work = GetWorkRect();
    const bool horizontal = orientation_ == soHorizontal;
    // The ruler fills the work rect less the 6-pixel margins at both ends; a 150-wide control
    // without bevel gets a 138-pixel ruler.
    const int n = std::max(0, horizontal ? static_cast<int>(work.right - work.left - 12)
                                         : static_cast<int>(work.bottom - work.top - 12));
    ruler_.SetPixelFormat(pf24bit);
    if (horizontal)
        ruler_.SetSize(n, source.Height());
    else
        ruler_.SetSize(source.Width(), n);
    if (n == 0) return;
    const int m = horizontal ? source.Width() : source.Height();
    const int e = edgeSize_;
    // g is the length of the picture's middle, the part that is tiled; e pixels at each end are
    // copied once.
    const int g = m - 2 * e;
    HDC target = ruler_.Canvas().Handle();
    HDC from = source.Canvas().Handle();
    // A piece along the ruler: source [From, From + Length) to target At.
    auto copy = [&](int at, int fromPos, int length) {
        if (horizontal)
            BitBlt(target, at, 0, length, source.Height(), from, fromPos, 0, SRCCOPY);
        else
            BitBlt(target, 0, at, source.Width(), length, from, 0, fromPos, SRCCOPY);
    };
    if (g <= 0) {
        // No middle to repeat: the picture is stretched instead.
        ruler_.Canvas().StretchDraw(Rect(0, 0, ruler_.Width(), ruler_.Height()), source);
        return;
    }
    // Tiling example with source length m=20 and e=2 (g=16) for n=105: a=101, k=6, r=5. The first
    // copy fills [0,18), the loop places middles at 18..98, and the last copy puts source [13,20)
    // at [98,105), ending with the picture's far edge.
    const int a = n - 2 * e;
    const int k = a > 0 ? a / g : 0;
    const int r = a > 0 ? a % g : 0;
    copy(0, 0, m - e);
    for (int i = 1; i < k; ++i) copy(e + i * g, e, g);
    if (k > 0) copy(e + k * g, e + g - r, e + r);
}

void TUxCustomSlider::Relayout()
{
    if (creating_) return;
    // value_ is kept aside because rebuilding the ruler changes RulerLength, and the thumb must be
    // placed again for the same value.
    const int value = value_;
    BuildRuler();
    const RECT w = GetWorkRect();
    const int s = Start();
    const int tw = ThumbWidth(), th = ThumbHeight();
    const int rw = ruler_.Width(), rh = ruler_.Height();
    // Across the slider, the thicker of thumb and ruler sits 6 pixels in from the work rect, and
    // the thinner is centred on it: thumb 20 high and ruler 8 high puts the ruler at top + 6 + 6.
    if (orientation_ == soHorizontal) {
        if (th > rh) {
            thumbRect_ = Bounds(s, w.top + 6, tw, th);
            rulerOrigin_ = Point(s, w.top + 6 + (th - rh) / 2);
        } else {
            thumbRect_ = Bounds(s, w.top + 6 + (rh - th) / 2, tw, th);
            rulerOrigin_ = Point(s, w.top + 6);
        }
        // The tick area starts one pixel past the thicker of thumb and ruler and spans the ruler's
        // length.
        pointsRect_ = Rect(rulerOrigin_.x, w.top + 7 + std::max(th, rh), rulerOrigin_.x + rw, w.bottom - w.top - 1);
    } else {
        if (tw > rw) {
            thumbRect_ = Bounds(s, w.top + 6, tw, th);
            rulerOrigin_ = Point(s + (tw - rw) / 2, w.top + 6);
        } else {
            thumbRect_ = Bounds(s + (rw - tw) / 2, w.top + 6, tw, th);
            rulerOrigin_ = Point(s, w.top + 6);
        }
        pointsRect_ = Rect(w.left + 7 + std::max(tw, rw), rulerOrigin_.y, w.right - w.left - 1, rulerOrigin_.y + rh);
    }
    // thumbRect_ was just reset to the start position; SetValue moves it to where the kept value
    // belongs.
    SetValue(value);
    Invalidate();
}

void TUxCustomSlider::SizeChanged()
{
    TCustomControl::SizeChanged();
    Relayout();
}

int TUxCustomSlider::PositionFromValue(int value)
{
    const int s = Start();
    const int range = maxValue_ - minValue_;
    // An empty range puts every value at the start.
    int p = s + (range != 0 ? RoundEven(static_cast<double>(RulerLength()) * (value - minValue_) / range) : 0);
    if (orientation_ == soVertical) {
        const RECT w = GetWorkRect();
        // Vertical sliders run bottom to top: the position is mirrored within the work rect, so
        // the minimum value puts the thumb at the bottom.
        p = w.top + w.bottom - p - ThumbHeight();
    }
    return std::max(p, s);
}

int TUxCustomSlider::ValueFromPosition(int position)
{
    // Undoes the vertical mirroring of PositionFromValue, though against ClientHeight rather than
    // the work rect.
    if (orientation_ == soVertical) position = ClientHeight() - position - ThumbHeight();
    const int length = RulerLength();
    // A ruler of no length has room for the first value only.
    int d = length > 0 ? RoundEven(static_cast<double>(position - Start()) * (maxValue_ - minValue_) / length) : 0;
    // Without soSmooth the offset snaps to a multiple of the increment: offset 37 with increment
    // 10 rounds 3.7 to 4, giving 40.
    if (!(options_ & soSmooth) && increment_ > 0) d = RoundEven(static_cast<double>(d) / increment_) * increment_;
    // d is an offset from MinValue; the result is kept within Min..Max.
    return std::min(std::max(d, 0) + minValue_, maxValue_);
}

void TUxCustomSlider::MoveThumb(int position)
{
    const int s = Start(), length = std::max(RulerLength(), 0);
    int p = std::clamp(position, s, s + length);
    // The round trip through a value snaps the thumb to the position of a reachable value, so a
    // drag moves in increment-sized jumps unless soSmooth is set.
    p = std::min(PositionFromValue(ValueFromPosition(p)), s + length);
    // Both the old and the new thumb rectangles are invalidated, so the thumb is erased where it
    // was and drawn where it is.
    if (HandleAllocated()) InvalidateRect(Handle(), &thumbRect_, !(ControlStyle() & csOpaque));
    if (orientation_ == soHorizontal)
        OffsetRect(&thumbRect_, p - thumbRect_.left, 0);
    else
        OffsetRect(&thumbRect_, 0, p - thumbRect_.top);
    if (HandleAllocated()) InvalidateRect(Handle(), &thumbRect_, !(ControlStyle() & csOpaque));
    // Only a drag takes its value from the position; elsewhere SetValue has already stored value_
    // before calling here.
    if (sliding_) {
        const int value = ValueFromPosition(p);
        if (value != value_) {
            value_ = value;
            Change();
        }
    }
}

// ---- Painting

void TUxCustomSlider::DrawThumb(TCanvas& canvas, int position)
{
    TBitmap& thumb = ThumbImage();
    const int tw = ThumbWidth();
    // The second cell of a two-state thumb shows while it is pressed or while the control is
    // disabled.
    const bool second = numThumbStates_ > 1 && (thumbPressed_ || !Enabled());
    const RECT cell = Bounds(second ? tw : 0, 0, tw, thumb.Height());
    const int x = orientation_ == soHorizontal ? position : thumbRect_.left;
    const int y = orientation_ == soHorizontal ? thumbRect_.top : position;
    PaintBitmapRectTransparent(canvas, x, y, thumb, cell, options_ & soThumbOpaque ? clNone : clDefault);
}

void TUxCustomSlider::DrawPoints(TCanvas& canvas, int step, int extremeHeight, int height)
{
    const int range = maxValue_ - minValue_;
    const int length = RulerLength();
    if (range <= 0 || length <= 0) return;
    // A step of zero or less draws only the two end ticks.
    if (step <= 0) step = range;
    int e = 1, count = 0;
    // The step is widened by whole multiples until ticks are at least 4 pixels apart or only one
    // gap remains. Range 100, step 1, length 100: e=1 gives 101 ticks 1 pixel apart; e=4 gives 26
    // ticks 4 apart, and the loop stops.
    for (;; ++e) {
        count = RoundEven(static_cast<double>(range) / (static_cast<double>(step) * e)) + 1;
        const int spacing = count > 1 ? length / (count - 1) : length;
        if (spacing >= 4 || spacing >= length) break;
    }
    canvas.Pen().SetColor(clWindowText);
    int value = minValue_;
    for (int i = 1; i <= count; ++i) {
        // The last tick always lands on MaxValue, even when the range is not a multiple of the
        // step.
        if (i == count) value = maxValue_;
        // End ticks get extremeHeight, the others height; Paint passes 5 and 3.
        const int tick = value == minValue_ || value == maxValue_ ? extremeHeight : height;
        const int at = PositionFromValue(value);
        if (orientation_ == soHorizontal) {
            // Each tick is centred on the thumb as it would sit at that value.
            const int x = at + ThumbWidth() / 2;
            canvas.MoveTo(x, pointsRect_.top);
            canvas.LineTo(x, pointsRect_.top + tick);
        } else {
            const int y = at + ThumbHeight() / 2;
            canvas.MoveTo(pointsRect_.left, y);
            canvas.LineTo(pointsRect_.left + tick, y);
        }
        value += step * e;
    }
}

void TUxCustomSlider::PaintWindow(HDC dc)
{
    // Set while the buffer is being drawn, so the inherited painting runs directly instead of
    // buffering a second time.
    if (paintingToBuffer_) return TCustomControl::PaintWindow(dc);
    // Everything, OnDrawPoints's drawing included, goes into the buffer,
    // which reaches the window in one copy.
    const RECT client = ClientRect();
    // The buffer is resized to the client area on every paint, so a resized control never shows
    // stale pixels.
    buffer_.SetSize(client.right, client.bottom);
    HDC buffer = buffer_.Canvas().Handle();
    {
        TFlagScope painting(paintingToBuffer_);
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(buffer));
        TCustomControl::PaintWindow(buffer);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
}

void TUxCustomSlider::Paint()
{
    const RECT client = ClientRect();
    TCanvas& canvas = *Canvas();
    RECT rest = client;
    if (bevelStyle_ != bvNone) {
        const bool lowered = bevelStyle_ == bvLowered;
        Frame3D(canvas, rest, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow, 1);
    }
    // An opaque slider fills its own background inside the bevel, since WndProc swallows
    // WM_ERASEBKGND.
    if (ControlStyle() & csOpaque) {
        canvas.Brush().SetColor(Color());
        canvas.Brush().SetStyle(bsSolid);
        canvas.FillRect(rest);
    }
    if (ruler_.Width() > 0 && ruler_.Height() > 0)
        PaintBitmapTransparent(canvas, rulerOrigin_.x, rulerOrigin_.y, ruler_, options_ & soRulerOpaque ? clNone : clDefault);
    // The focus rectangle sits 2 pixels inside the work rect and is not drawn at design time.
    if ((options_ & soShowFocus) && focused_ && !(ComponentState() & csDesigning)) {
        RECT focus = GetWorkRect();
        InflateRect(&focus, -2, -2);
        canvas.DrawFocusRect(focus);
    }
    if (options_ & soShowPoints) {
        // An OnDrawPoints handler replaces the built-in ticks altogether.
        if (OnDrawPoints)
            OnDrawPoints(this);
        else
            DrawPoints(canvas, increment_, 5, 3);
    }
    const bool copy = ControlState() & csPaintCopy;
    int position = orientation_ == soHorizontal ? thumbRect_.left : thumbRect_.top;
    // When painting a copy (csPaintCopy), the thumb position is derived from value_ with the same
    // clamp and snap as MoveThumb, instead of from thumbRect_.
    if (copy) {
        const int s = Start(), length = std::max(RulerLength(), 0);
        position = std::min(PositionFromValue(ValueFromPosition(std::clamp(PositionFromValue(value_), s, s + length))),
                            s + length);
    }
    DrawThumb(canvas, position);
}

// ---- Keys

void TUxCustomSlider::Step(TTrackDirection direction)
{
    // An increment of zero or less steps by 1.
    const int increment = increment_ > 0 ? increment_ : 1;
    // The value is first rounded to the nearest multiple of the increment and then moved one
    // increment: value 37, increment 10 gives 4 steps, so down leads to 30 and up to 50.
    const int steps = RoundEven(static_cast<double>(value_) / increment);
    int value = direction == tdDown ? steps * increment - increment : increment + steps * increment;
    // Stepping past either end lands exactly on that end.
    value = value >= maxValue_ ? maxValue_ : std::max(minValue_, value);
    if (value != value_) SetValue(value);
}

void TUxCustomSlider::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // Arrows with Shift, Ctrl or Alt are left to the form.
    if (shift & (ssShift | ssCtrl | ssAlt)) return;
    const bool horizontal = orientation_ == soHorizontal;
    TTrackDirection direction = tdNone;
    int target = value_;
    switch (key) {
    case VK_HOME: target = minValue_; break;
    case VK_END: target = maxValue_; break;
    // Only arrows along the orientation move the value; the others fall through to the check below
    // and are not consumed.
    case VK_LEFT: if (horizontal) direction = tdDown; break;
    case VK_RIGHT: if (horizontal) direction = tdUp; break;
    case VK_DOWN: if (!horizontal) direction = tdDown; break;
    case VK_UP: if (!horizontal) direction = tdUp; break;
    default: return;
    }
    if (!IsEditable() || (direction == tdNone && key != VK_HOME && key != VK_END)) return;
    // Zeroing the key marks it handled. Changed then fires for every handled key, even when the
    // value was already at the limit.
    key = 0;
    if (direction != tdNone)
        Step(direction);
    else
        SetValue(target);
    Changed();
}

// ---- Mouse

TUxCustomSlider::TTrackDirection TUxCustomSlider::DirectionOf(POINT point)
{
    // Right of the thumb, or above it, is up; left of it, or below, down.
    // A point the thumb covers lies in neither direction: held there, the
    // thumb has reached the pointer from either side.
    if (orientation_ == soHorizontal)
        return point.x >= thumbRect_.right ? tdUp : point.x < thumbRect_.left ? tdDown : tdNone;
    return point.y < thumbRect_.top ? tdUp : point.y >= thumbRect_.bottom ? tdDown : tdNone;
}

void TUxCustomSlider::TrackStep()
{
    // A step is taken only while the pointer is still on the side being tracked, so paging stops
    // once the thumb reaches the pointer.
    if (DirectionOf(trackPoint_) == trackDirection_) Step(trackDirection_);
    // The first step happens at once on mouse down; after that, WM_TIMER calls back here every
    // TrackDelay ms until StopTracking kills the timer.
    if (!timerRunning_ && HandleAllocated()) {
        SetTimer(Handle(), TrackTimer, TrackDelay, nullptr);
        timerRunning_ = true;
    }
}

void TUxCustomSlider::StopTracking()
{
    // The guard makes sure Changed fires once, even though both MouseUp and a capture change can
    // end tracking.
    if (!tracking_) return;
    tracking_ = false;
    if (timerRunning_ && HandleAllocated()) KillTimer(Handle(), TrackTimer);
    timerRunning_ = false;
    SetMouseCapture(false);
    Changed();
}

void TUxCustomSlider::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    // A double click does not start a drag or page the thumb.
    if (button != mbLeft || (shift & ssDouble)) return;
    if (CanFocus()) SetFocus();
    const POINT point{x, y};
    if (PtInRect(&thumbRect_, point)) {
        ThumbMouseDown(button, shift, x, y);
        return;
    }
    RECT ruler = Bounds(rulerOrigin_.x, rulerOrigin_.y, ruler_.Width(), ruler_.Height());
    // Clicks within 3 pixels either side of the ruler, across its length, still count as hits on
    // the ruler.
    if (orientation_ == soHorizontal)
        InflateRect(&ruler, 0, 3);
    else
        InflateRect(&ruler, 3, 0);
    // Beside the thumb, the thumb is already where the pointer is.
    const TTrackDirection direction = DirectionOf(point);
    if (!PtInRect(&ruler, point) || !IsEditable() || direction == tdNone) return;
    // Capture keeps mouse-up and move messages coming to the slider while paging, even if the
    // pointer leaves it.
    SetMouseCapture(true);
    tracking_ = true;
    trackPoint_ = point;
    trackDirection_ = direction;
    TrackStep();
}

void TUxCustomSlider::ThumbMouseDown(TMouseButton button, TShiftState, int x, int y)
{
    if (CanFocus()) SetFocus();
    if (button != mbLeft || !IsEditable()) return;
    sliding_ = thumbPressed_ = true;
    // hitOffset_ keeps the point where the thumb was grabbed under the pointer while it is
    // dragged.
    hitOffset_ = orientation_ == soHorizontal ? x - thumbRect_.left : y - thumbRect_.top;
    // Repaints the thumb so that its pressed cell shows at once.
    if (HandleAllocated()) InvalidateRect(Handle(), &thumbRect_, FALSE);
}

void TUxCustomSlider::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    // Tracking follows the pointer, so TrackStep stops once the thumb arrives under its new
    // position.
    if (tracking_) trackPoint_ = POINT{x, y};
    // Drag moves count only while the left button is still down.
    if (sliding_ && (shift & ssLeft)) ThumbMouseMove(shift, x, y);
}

void TUxCustomSlider::ThumbMouseMove(TShiftState, int x, int y)
{
    if (IsEditable()) MoveThumb((orientation_ == soHorizontal ? x : y) - hitOffset_);
}

void TUxCustomSlider::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    StopTracking();
    if (sliding_) ThumbMouseUp(button, shift, x, y);
}

void TUxCustomSlider::ThumbMouseUp(TMouseButton button, TShiftState, int, int)
{
    if (button != mbLeft) return;
    sliding_ = thumbPressed_ = false;
    // Invalidate and Update together repaint the thumb in its normal cell at once, before Changed
    // runs.
    Invalidate();
    Update();
    if (IsEditable()) Changed();
}

// ---- Messages

void TUxCustomSlider::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // Claiming the arrow keys keeps dialog navigation from taking them away from KeyDown.
        message.Result = DLGC_WANTARROWS;
        return;
    case WM_TIMER:
        if (message.WParam == TrackTimer) {
            TrackStep();
            return;
        }
        break;
    case WM_ERASEBKGND:
        // The background is never erased separately; Paint covers it inside the buffer, which
        // keeps the slider from flickering.
        message.Result = 1;
        return;
    case WM_SETCURSOR:
        // The hand cursor shows over the thumb only, and not at design time.
        if (LOWORD(message.LParam) == HTCLIENT && !(ComponentState() & csDesigning)) {
            POINT cursor;
            GetCursorPos(&cursor);
            if (const POINT at = ScreenToClient(cursor); PtInRect(&thumbRect_, at)) {
                ::SetCursor(Screen->Cursors(crHandCursor));
                message.Result = TRUE;
                return;
            }
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // focused_ drives the focus rectangle in Paint; without soShowFocus there is nothing to
        // repaint.
        focused_ = message.Msg == WM_SETFOCUS;
        if (options_ & soShowFocus) Invalidate();
        break;
    case WM_CAPTURECHANGED:
        // Another window taking the capture ends paging; the slider's own window capturing again
        // does not.
        if (tracking_ && reinterpret_cast<HWND>(message.LParam) != Handle()) StopTracking();
        break;
    case CM_ENABLEDCHANGED:
        // The thumb's second cell depends on Enabled, so the thumb is repainted.
        Invalidate();
        break;
    }
    TCustomControl::WndProc(message);
}
