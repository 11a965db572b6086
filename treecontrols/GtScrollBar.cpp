/*
 * Computes and paints a self-drawn scroll bar and turns mouse, key and scroll-info messages into
 * position changes. TGtScrollGeometry is a snapshot of the bar's fields, built by Geometry() for
 * each question asked; it maps between positions and pixel offsets, sizes the buttons and thumb,
 * and hit-tests points. The bar stores the thumb's pixel start in thumbOffset_, normally
 * recomputed from the position by UpdateThumbOffset. During a thumb drag, MoveMouse owns that
 * offset and the position is derived from it. A press runs in order: PressButton sets tracking_
 * and captures the mouse, RepeatTick or MoveMouse act while it lasts, and ReleaseButton ends it
 * and snaps the thumb back to the position.
 */
#include "GtScrollBar.h"

#include "Exceptions.h"
#include "Forms.h"
#include "GtTools.h"
#include "GtUIUtils.h"

#include <algorithm>
#include <climits>

// Adds half the divisor before dividing the magnitudes, then restores the sign. For example, 7*1/2
// gives (7+1)/2 = 4, and -7*1/2 gives -4.
int64_t GtMulDiv(int64_t a, int64_t b, int64_t c)
{
    if (c == 0) return -1;
    const int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
    const uint64_t divisor = c < 0 ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
    const auto quotient = static_cast<int64_t>((magnitude + divisor / 2) / divisor);
    return negative ? -quotient : quotient;
}

// ---- Geometry

namespace {

// Counts the positions from min to max inclusive in 64 bits, so INT_MIN..INT_MAX gives 2^32
// without overflow.
int64_t RangeOf(int min, int max)
{
    return static_cast<int64_t>(max) - min + 1;
}

}

int TGtScrollGeometry::Button() const
{
    const int buttons = LeftButtons() + RightButtons();
    // For example, Length 30 with ButtonSize 17 and two buttons needs 34 pixels, so each button
    // gets 30/2 = 15.
    if (buttons > 0 && Length < ButtonSize * buttons) return Length / buttons;
    return ButtonSize;
}

int TGtScrollGeometry::AutoThumbSize() const
{
    // The pixels left for the thumb once the buttons are placed, never below 0.
    const int free = std::max(Length - Button() * (LeftButtons() + RightButtons()), 0);
    const int64_t range = RangeOf(Min, Max);
    int64_t size = free;
    // A page of 0 takes the system's thumb size, provided there are at least two positions.
    if (Page == 0) {
        if (range >= 2) size = SystemThumbSize;
    } else if (range >= 2 && range - 1 >= Page) {
        size = GtMulDiv(std::min<int64_t>(Page, range), free, range);
    }
    size = std::max<int64_t>(size, MinThumbSize);
    // A thumb raised by MinThumbSize beyond the free space is dropped (0), which PaintTrack draws
    // as a bare track.
    return size > free ? 0 : static_cast<int>(size);
}

int TGtScrollGeometry::Thumb() const
{
    // Fixed mode ignores the page and MinThumbSize.
    return ThumbMode == etmAuto ? AutoThumbSize() : FixedThumbSize;
}

int64_t TGtScrollGeometry::Steps() const
{
    // A page of 0 shows one position, as a page of 1 does: the last
    // position puts the thumb at the track's end and no further.
    const int64_t range = RangeOf(Min, Max);
    // For example, Min 0, Max 99 and Page 10 give 100 - 10 = 90 steps, so positions 0..90 move the
    // thumb.
    return range - std::clamp<int64_t>(Page, 1, range);
}

int TGtScrollGeometry::ThumbOffset() const
{
    const int button = Button();
    const int buttons = LeftButtons() + RightButtons();
    const int thumb = Thumb();
    const int first = LeftButtons() * button;
    // Without room to move the thumb, or with an inverted range, the thumb sits right after the
    // start buttons.
    if (thumb + button * buttons >= Length || Max < Min) return first;
    // The positions the thumb's start stands for: a position beyond the
    // last page or before the start keeps the thumb inside the track, and
    // a page of the whole range leaves nothing to divide by.
    const int64_t steps = Steps();
    const int64_t step = std::clamp<int64_t>(static_cast<int64_t>(Position) - Min, 0, steps);
    if (steps == 0) return first;
    // Example: Length 121, buttons 17, thumb 9 leave a track of 121 - 34 - 9 = 78 pixels. Position
    // 45 of 90 steps gives 17 + MulDiv(78, 45, 90) = 56.
    return first + static_cast<int>(GtMulDiv(Length - buttons * button - thumb, step, steps));
}

// Inverts ThumbOffset with the same rounding. Offset 56 in the example above gives moved 39, and
// MulDiv(39, 90, 78) = 45.
int TGtScrollGeometry::PositionAt(int offset) const
{
    const int button = Button();
    const int64_t track = Length - (LeftButtons() + RightButtons()) * button - Thumb();
    const int64_t steps = Steps();
    // A thumb that fills its track stands for the first position only.
    if (track <= 0 || steps <= 0) return Min;
    // Offsets before the first or past the last thumb place are pinned to the track's ends.
    const int64_t moved = std::clamp<int64_t>(offset - LeftButtons() * button, 0, track);
    return ClampToInt(Min + GtMulDiv(moved, steps, track));
}

TGtScrollBarPart TGtScrollGeometry::PartAt(int along, int across, int thumbAt) const
{
    // Points beyond the bar's breadth hit nothing, whatever their place along it.
    if (across < 0 || across > Breadth) return sbpNowhere;
    const int button = Button();
    // Arrows are tested before the secondary buttons and the track, so a pixel on a shared edge
    // (along == button) belongs to the primary arrow.
    if (ShowLeftArrows && along >= 0 && along <= button) return sbpLeftArrow;
    if (ShowRightArrows && Length - along < button) return sbpRightArrow;
    // Secondary buttons sit right after the left arrow and right before the right arrow.
    if (SecondaryButtons) {
        if (ShowLeftArrows && along >= button && along <= 2 * button) return sbpLeftSndArrow;
        if (ShowRightArrows && along >= Length - 2 * button && along <= Length - button) return sbpRightSndArrow;
    }
    // The thumb is judged from thumbAt, the offset drawn now, not from the position, so a dragged
    // thumb is hit where it is shown.
    if (along < thumbAt) return sbpLeftTop;
    if (along < thumbAt + Thumb()) return sbpThumb;
    return sbpRightBottom;
}

// ---- The bar

TCustomGtScrollBar::TCustomGtScrollBar(TComponent* owner) : TCustomControl(owner), repeatTimer_(this)
{
    // Default look and size: 121 pixels long and as thick as the system's horizontal bar. The
    // timer stays off until a press on a button or track area.
    SetControlStyle(csFramed);
    SetColor(clBtnFace);
    SetCtl3D(false);
    SetTabStop(true);
    SetBounds(Left(), Top(), 121, GetSystemMetrics(SM_CYHSCROLL));
    repeatTimer_.SetEnabled(false);
    repeatTimer_.SetOnTimer([this](TObject*) { RepeatTick(); });
    // While the bar or its owner loads, the metrics wait for Loaded.
    if (!HeldBack()) ApplySystemMetrics();
    RebuildPattern();
}

TCustomGtScrollBar::~TCustomGtScrollBar() = default;

TGtScrollGeometry TCustomGtScrollBar::Geometry() const
{
    const bool vertical = kind_ == sbVertical;
    TGtScrollGeometry g;
    // Along and across swap with the kind: a vertical bar's length is its height.
    g.Length = vertical ? height_ : width_;
    g.Breadth = vertical ? width_ : height_;
    g.ShowLeftArrows = showLeftArrows_;
    g.ShowRightArrows = showRightArrows_;
    g.SecondaryButtons = secondaryButtons_;
    // With system metrics the button size comes straight from the system, not from buttonSize_.
    g.ButtonSize = useSystemMetrics_ ? GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL) : buttonSize_;
    g.Min = min_;
    g.Max = max_;
    g.Page = page_;
    g.Position = position_;
    g.ThumbMode = thumbMode_;
    g.SystemThumbSize = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    // The system thumb size replaces the bar's own only in fixed mode with system metrics; auto
    // mode uses SystemThumbSize only for a page of 0.
    g.FixedThumbSize = useSystemMetrics_ && thumbMode_ == etmFixed ? g.SystemThumbSize : thumbSize_;
    g.MinThumbSize = minThumbSize_;
    return g;
}

TGtScrollBarPart TCustomGtScrollBar::GetPartAt(int x, int y) const
{
    const bool vertical = kind_ == sbVertical;
    // Uses the stored thumbOffset_, which during a drag follows the mouse rather than the
    // position.
    return Geometry().PartAt(vertical ? y : x, vertical ? x : y, thumbOffset_);
}

void TCustomGtScrollBar::Relayout()
{
    if (Loading()) return;
    // While the thumb is dragged, the offset belongs to the mouse; recomputing it from the
    // position would make the thumb jump back.
    if (!(tracking_ && pressedPart_ == sbpThumb)) UpdateThumbOffset();
    Invalidate();
}

void TCustomGtScrollBar::ApplySystemMetrics()
{
    // Without system metrics the bar's own sizes stand and nothing changes here.
    if (!useSystemMetrics_) return;
    // Takes the button size and the bar's thickness from the system metrics for the current kind,
    // then replaces the thumb.
    if (kind_ == sbVertical) {
        buttonSize_ = GetSystemMetrics(SM_CYVSCROLL);
        SetWidth(GetSystemMetrics(SM_CYHSCROLL));
    } else {
        buttonSize_ = GetSystemMetrics(SM_CXHSCROLL);
        SetHeight(GetSystemMetrics(SM_CXVSCROLL));
    }
    Relayout();
}

void TCustomGtScrollBar::Loaded()
{
    TCustomControl::Loaded();
    // Setters store raw values while loading, so the invariants are restored here: Max at least
    // Min, Page at most the range, Position inside it. For example, Min 10 and Max 5 become Max
    // 10, and any page shrinks to 1.
    max_ = std::max(max_, min_);
    page_ = static_cast<int>(std::min<int64_t>(page_, RangeOf(min_, max_)));
    position_ = std::clamp(position_, min_, max_);
    ApplySystemMetrics();
    Relayout();
}

void TCustomGtScrollBar::CreateWnd()
{
    TCustomControl::CreateWnd();
    // The thumb is placed once the window exists, since Relayout may have been skipped before.
    UpdateThumbOffset();
}

void TCustomGtScrollBar::Resize()
{
    TCustomControl::Resize();
    if (HandleAllocated()) Relayout();
}

// ---- Properties

void TCustomGtScrollBar::SetKind(TScrollBarKind kind)
{
    if (kind == kind_) return;
    kind_ = kind;
    // Swapping width and height turns a 121x17 horizontal bar into a 17x121 vertical one. Loaded
    // bounds already match the stored kind.
    if (!Loading()) SetBounds(Left(), Top(), Height(), Width());
    if (!HandleAllocated()) return;
    if (useSystemMetrics_) {
        if (!HeldBack()) ApplySystemMetrics();
    } else {
        Relayout();
    }
}

void TCustomGtScrollBar::SetPosition(int value)
{
    if (value == position_) return;
    const int old = position_;
    // During loading the value is kept raw; Loaded clamps it once Min and Max are known.
    if (Loading()) {
        position_ = value;
    } else {
        position_ = std::max(min_, std::min(value, max_));
        if (!(tracking_ && pressedPart_ == sbpThumb)) UpdateThumbOffset();
    }
    if (!Loading() && HandleAllocated() && position_ != old) {
        // Arrows change their enabled look only when the position reaches or leaves Min or Max.
        // Moves that stay strictly inside, or stay at an end, repaint only the track; with
        // NoDisableButtons the arrows never change look.
        auto inside = [this](int p) { return p > min_ && p < max_; };
        if (noDisableButtons_ || inside(old) == inside(position_))
            InvalidateTrack();
        else
            Invalidate();
    }
    // OnScroll hears of the change, but its answer is discarded: the position was already set, and
    // any changed position or cleared doChange has no effect.
    int asked = value;
    bool doChange = true;
    DoScroll(escPosition, asked, doChange);
}

void TCustomGtScrollBar::SetMax(int value)
{
    if (value == max_) return;
    max_ = value;
    RangeChanged();
}

void TCustomGtScrollBar::SetMin(int value)
{
    if (value == min_) return;
    min_ = value;
    RangeChanged();
}

void TCustomGtScrollBar::RangeChanged()
{
    if (!Loading()) {
        // Whichever end moved, Max keeps at least to Min.
        max_ = std::max(max_, min_);
        // The page is capped at the range, and here after either end moved.
        page_ = static_cast<int>(std::min<int64_t>(page_, RangeOf(min_, max_)));
        Relayout();
    }
    // Out-of-range positions go through SetPosition, which clamps them and repaints. Otherwise a
    // plain repaint shows arrows whose enabled state may have changed with the range.
    if (position_ > max_)
        SetPosition(max_);
    else if (position_ < min_)
        SetPosition(min_);
    else if (!Loading())
        Invalidate();
}

void TCustomGtScrollBar::SetPage(int value)
{
    // Negative pages are ignored; 0 is kept and means a system-sized thumb.
    if (value < 0 || value == page_) return;
    page_ = value;
    Relayout();
}

void TCustomGtScrollBar::SetActiveFlat(bool value)
{
    if (value == activeFlat_) return;
    activeFlat_ = value;
    // The active-flat look differs only while hovered or focused, so no repaint is needed
    // otherwise.
    if (mouseIn_ || Focused()) Invalidate();
}

void TCustomGtScrollBar::SetButtonSize(int value)
{
    if (value <= 0 || value == buttonSize_) return;
    // Once there is a window, a size whose two buttons would not fit the current length is
    // refused.
    if (HandleAllocated() && Geometry().Length < 2 * value) return;
    buttonSize_ = value;
    Relayout();
}

void TCustomGtScrollBar::SetDrawFrames(bool value)
{
    if (value == drawFrames_) return;
    drawFrames_ = value;
    // Turning frames off also turns arrow frames off; turning frames back on leaves arrow frames
    // off.
    if (!value) drawArrowFrames_ = false;
    Invalidate();
}

void TCustomGtScrollBar::SetMinThumbSize(int value)
{
    if (value <= 0 || value == minThumbSize_) return;
    minThumbSize_ = value;
    // Only the auto thumb uses the minimum.
    if (thumbMode_ == etmAuto) Relayout();
}

void TCustomGtScrollBar::SetNoSunkenThumb(bool value)
{
    if (value == noSunkenThumb_) return;
    noSunkenThumb_ = value;
    if (pressedPart_ == sbpThumb) Invalidate();
}

void TCustomGtScrollBar::SetSecondBtnKind(TGtSecButtonsKind value)
{
    if (value == secondBtnKind_) return;
    secondBtnKind_ = value;
    if (secondaryButtons_) Invalidate();
}

void TCustomGtScrollBar::SetThumbMode(TGtScrollThumbMode value)
{
    if (value == thumbMode_) return;
    thumbMode_ = value;
    // Entering fixed mode with system metrics overwrites the bar's own thumb size with the
    // system's.
    if (value == etmFixed && useSystemMetrics_)
        thumbSize_ = GetSystemMetrics(kind_ == sbVertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    Relayout();
}

void TCustomGtScrollBar::SetThumbSize(int value)
{
    if (value <= 0 || value == thumbSize_) return;
    thumbSize_ = value;
    Relayout();
}

void TCustomGtScrollBar::SetUseSystemMetrics(bool value)
{
    if (value == useSystemMetrics_) return;
    useSystemMetrics_ = value;
    // A bar built while it or its owner loads takes them in Loaded.
    if (!HeldBack()) ApplySystemMetrics();
}

// ---- Scrolling

bool TCustomGtScrollBar::CanScrollUp() const
{
    // Scrolling up needs a position above Min and a page smaller than the range.
    return position_ > min_ && RangeOf(min_, max_) - 1 >= page_;
}

bool TCustomGtScrollBar::CanScrollDown() const
{
    const bool room = RangeOf(min_, max_) - 1 >= page_;
    // The alternative rule stops at the last full page: Min 0, Max 99 and Page 10 allow scrolling
    // down only while the position is below 90, not 99.
    if (altDisablingArrows_) return position_ < RangeOf(min_, max_) + min_ - page_ && room;
    return position_ < max_ && room;
}

TCustomGtScrollBar::TPartAction TCustomGtScrollBar::ActionOf(TGtScrollBarPart part, int page) const
{
    // Neighbouring positions are worked out in 64 bits, so position ± page cannot overflow, and
    // are kept within Min..Max.
    const int lineUp = ClampToInt(std::max<int64_t>(min_, static_cast<int64_t>(position_) - 1));
    const int lineDown = ClampToInt(std::min<int64_t>(max_, static_cast<int64_t>(position_) + 1));
    const int pageUp = ClampToInt(std::max<int64_t>(min_, static_cast<int64_t>(position_) - page));
    const int pageDown = ClampToInt(std::min<int64_t>(max_, static_cast<int64_t>(position_) + page));
    switch (part) {
    case sbpLeftArrow:
        return {escLineUp, lineUp, CanScrollUp(), true};
    case sbpRightArrow:
        return {escLineDown, lineDown, CanScrollDown(), true};
    case sbpRightSndArrow:
        // With sbkOpposite the right secondary button scrolls toward the start, the reverse of its
        // neighbour; PaintButtons draws its arrow reversed to match.
        if (secondBtnKind_ == sbkOpposite) return {escLineUp, lineUp, CanScrollUp(), true};
        if (secondBtnKind_ == sbkPage) return {escPageDown, pageDown, CanScrollDown(), true};
        // Custom secondary buttons keep the position and always act, leaving the move to OnScroll.
        return {escSndLineUp, position_, true, true};
    case sbpLeftSndArrow:
        if (secondBtnKind_ == sbkOpposite) return {escLineDown, lineDown, CanScrollDown(), true};
        if (secondBtnKind_ == sbkPage) return {escPageUp, pageUp, CanScrollUp(), true};
        return {escSndLineDown, position_, true, true};
    case sbpLeftTop:
        return {escPageUp, pageUp, CanScrollUp(), true};
    case sbpRightBottom:
        return {escPageDown, pageDown, CanScrollDown(), true};
    case sbpThumb:
        // The thumb acts only when the page leaves room to move. HasCode is false, so
        // NoDisableButtons never forces a drag.
        return {escTrack, position_, page_ < RangeOf(min_, max_) && max_ != min_, false};
    case sbpNowhere:
        break;
    }
    // sbpNowhere ends up here: it neither acts nor has a code.
    return {escEndScroll, position_, false, false};
}

void TCustomGtScrollBar::ScrollTo(TGtScrollCode code, int position, bool change)
{
    bool doChange = true;
    // OnScroll may rewrite the position or veto the move by clearing doChange.
    DoScroll(code, position, doChange);
    if (!doChange) return;
    // SetPosition clamps the position and reports escPosition to OnScroll once more.
    SetPosition(position);
    if (change) DoChange();
}

void TCustomGtScrollBar::DoChange()
{
    if (OnChange) OnChange(this);
}

void TCustomGtScrollBar::DoScroll(TGtScrollCode scrollCode, int& scrollPos, bool& doChange)
{
    // Each call starts from true, so a handler that leaves doChange alone lets the move happen.
    doChange = true;
    if (OnScroll) OnScroll(this, scrollCode, scrollPos, doChange);
}

void TCustomGtScrollBar::DoScrollHintNeeded(int trackPosition, std::string& hint)
{
    if (OnScrollHintNeeded) OnScrollHintNeeded(this, trackPosition, hint);
}

// ---- Mouse

void TCustomGtScrollBar::PressButton(int x, int y)
{
    const TGtScrollBarPart before = pressedPart_;
    pressedPart_ = GetPartAt(x, y);
    // A press while already tracking only changes pressedPart_; no new action starts.
    if (!tracking_) {
        const TPartAction action = ActionOf(pressedPart_, page_);
        // With NoDisableButtons, disabled arrows and track areas still take presses, but the thumb
        // never does.
        const bool forced = noDisableButtons_ && pressedPart_ != sbpThumb && action.HasCode;
        if (action.Acts || forced) {
            tracking_ = true;
            const HWND capture = GetCapture();
            // Remembers who held the mouse before, unless it was this bar, so ReleaseButton can
            // hand capture back.
            previousCapture_ = capture == Handle() ? nullptr : capture;
            SetCapture(Handle());
            if (pressedPart_ == sbpThumb) {
                pressCoordinate_ = Along(x, y);
                // The grab keeps the thumb's distance from the cursor, so the thumb does not jump
                // to the click.
                grabOffset_ = pressCoordinate_ - thumbOffset_;
                if (ShowTrackHint) ShowHintAt(position_);
            } else {
                // The first repeat waits for the keyboard delay setting; RepeatTick switches to
                // the repeat speed. The first step happens at once.
                repeatTimer_.SetInterval(static_cast<uint32_t>(GetKeyboardRepeatTiming(SPI_GETKEYBOARDDELAY)));
                repeatTimer_.SetEnabled(true);
                ScrollTo(action.Code, action.NewPosition, true);
            }
        } else {
            // A press on a part that cannot act is dropped.
            pressedPart_ = sbpNowhere;
        }
    }
    if (pressedPart_ != before) Invalidate();
}

void TCustomGtScrollBar::RepeatTick()
{
    repeatTimer_.SetInterval(static_cast<uint32_t>(GetKeyboardRepeatTiming(SPI_GETKEYBOARDSPEED)));
    // A page of 0 steps by 1, so track presses still move the thumb.
    const TPartAction action = ActionOf(pressedPart_, page_ == 0 ? 1 : page_);
    if (!action.HasCode) return;
    int position = action.NewPosition;
    if (pressedPart_ == sbpLeftTop || pressedPart_ == sbpRightBottom) {
        POINT cursor;
        GetCursorPos(&cursor);
        cursor = ScreenToClient(cursor);
        // Once the thumb has paged past the cursor, the area under the cursor changes. The
        // position then stays, so paging stops at the cursor while ticks continue.
        if (GetPartAt(cursor.x, cursor.y) != pressedPart_) position = position_;
    }
    ScrollTo(action.Code, position, false);
}

void TCustomGtScrollBar::MoveMouse(int x, int y)
{
    const TGtScrollBarPart part = GetPartAt(x, y);
    // Without a thumb drag, movement only updates the hot part. During a press on another part,
    // the timer runs only while the cursor is over the pressed part.
    if (!tracking_ || pressedPart_ != sbpThumb) {
        if (part == hotPart_) return;
        hotPart_ = part;
        if (tracking_) repeatTimer_.SetEnabled(part == pressedPart_);
        Invalidate();
        return;
    }
    const TGtScrollGeometry g = Geometry();
    const int along = Along(x, y);
    const int half = g.Length / 2;
    const int old = thumbOffset_;
    // With Length 121, half is 60: along -61 resets the thumb, while along -60 still drags it,
    // pinned to the first place.
    if ((along < 0 && -along > half) || (along > g.Length && along - g.Length > half)) {
        // Dragged far off the bar: the thumb goes back to where it was.
        thumbOffset_ = pressCoordinate_ - grabOffset_;
        InvalidateTrack();
    } else {
        thumbOffset_ = std::max(g.ThumbFirst(), std::min(along - grabOffset_, g.ThumbLast()));
        int position = g.PositionAt(thumbOffset_);
        if (!NoScrollMessages && Parent() && Parent()->HandleAllocated()) {
            const UINT message = kind_ == sbVertical ? WM_VSCROLL : WM_HSCROLL;
            // Only the low 16 bits of the position fit in the message; GetScrollInfo's track
            // position carries the full value.
            SendMessageA(Parent()->Handle(), message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)),
                         reinterpret_cast<LPARAM>(Handle()));
        }
        bool doChange = true;
        // OnScroll is told of the track position, but its answers are discarded: the thumb follows
        // the mouse regardless.
        DoScroll(escTrack, position, doChange);
        if (thumbOffset_ != old) InvalidateTrack();
    }
    if (ShowTrackHint) ShowHintAt(g.PositionAt(thumbOffset_));
}

void TCustomGtScrollBar::ReleaseButton()
{
    // A stray release still frees a capture this bar holds.
    if (!tracking_) {
        if (GetCapture() == Handle()) ReleaseCapture();
        return;
    }
    // The timer stops before the final ScrollTo so no tick fires during it.
    repeatTimer_.SetEnabled(false);
    tracking_ = false;
    if (GetCapture() == Handle()) {
        if (previousCapture_)
            SetCapture(previousCapture_);
        else
            ReleaseCapture();
    }
    previousCapture_ = nullptr;
    if (pressedPart_ == sbpThumb) {
        hintWindow_.reset();
        // The drop commits the dragged position as escPosition; OnScroll may still veto it.
        ScrollTo(escPosition, Geometry().PositionAt(thumbOffset_), true);
    } else {
        ScrollTo(escEndScroll, position_, true);
    }
    // Recomputed after tracking_ is cleared, so a vetoed or clamped drop snaps the thumb to the
    // actual position.
    UpdateThumbOffset();
    pressedPart_ = sbpNowhere;
    Invalidate();
}

void TCustomGtScrollBar::EndTracking()
{
    ReleaseButton();
}

void TCustomGtScrollBar::ShowHintAt(int position)
{
    // The anchor is just above or to the left of the thumb's start, in client coordinates.
    POINT at = kind_ == sbVertical ? POINT{-2, thumbOffset_ - 2} : POINT{thumbOffset_ - 2, -5};
    at = ClientToScreen(at);
    std::string hint;
    DoScrollHintNeeded(position, hint);
    if (!hintWindow_) hintWindow_ = std::make_unique<TGtHintWindow>(nullptr);
    hintWindow_->Font()->SetCharset(Font()->GetCharset());
    const TRect desktop = Screen->DesktopRect();
    TRect r = hintWindow_->CalcHintRect(desktop.right, hint);
    // Places the hint so its bottom-right corner sits at the anchor, then pushes it back inside
    // the desktop. The right and bottom checks come last, so a hint larger than the desktop keeps
    // to its right and bottom edges.
    OffsetRect(&r, at.x - 1 - r.right, at.y - 1 - r.bottom);
    if (r.left < desktop.left) OffsetRect(&r, desktop.left - r.left, 0);
    if (r.top < desktop.top) OffsetRect(&r, 0, desktop.top - r.top);
    if (r.right > desktop.right) OffsetRect(&r, desktop.right - r.right, 0);
    if (r.bottom > desktop.bottom) OffsetRect(&r, 0, desktop.bottom - r.bottom);
    hintWindow_->SetColor(Application->Hints().HintColor);
    hintWindow_->ActivateHint(r, hint);
}

// ---- Keys

void TCustomGtScrollBar::KeyDown(WORD& key, TShiftState shift)
{
    // Keys with Shift, Alt or Ctrl go to the inherited handler untouched.
    if (shift & (ssShift | ssAlt | ssCtrl)) {
        TCustomControl::KeyDown(key, shift);
        return;
    }
    const TPartAction lineUp = ActionOf(sbpLeftArrow, page_);
    const TPartAction lineDown = ActionOf(sbpRightArrow, page_);
    switch (key) {
    case VK_PRIOR:
        // Keys ignore whether the arrows are enabled; ScrollTo and SetPosition keep the result
        // within range.
        ScrollTo(escPageUp, ActionOf(sbpLeftTop, page_).NewPosition, true);
        break;
    case VK_NEXT:
        ScrollTo(escPageDown, ActionOf(sbpRightBottom, page_).NewPosition, true);
        break;
    case VK_END:
        ScrollTo(escBottom, max_, true);
        break;
    case VK_HOME:
        ScrollTo(escTop, min_, true);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        ScrollTo(escLineDown, lineDown.NewPosition, true);
        break;
    case VK_LEFT:
    case VK_UP:
        ScrollTo(escLineUp, lineUp.NewPosition, true);
        break;
    }
    // Every unmodified key is consumed, whether or not it scrolled.
    key = 0;
}

// ---- Scroll information

void TCustomGtScrollBar::SetScrollInfo(TMessage& message)
{
    // The result is the position even when the structure is refused.
    message.Result = position_;
    const auto* info = reinterpret_cast<const SCROLLINFO*>(message.LParam);
    if (!info || info->cbSize < sizeof(SCROLLINFO)) return;
    // nPage is unsigned and is capped at INT_MAX before it becomes the page.
    const int page = static_cast<int>(std::min<UINT>(info->nPage, INT_MAX));
    const bool withPage = info->fMask & SIF_PAGE;
    bool changed = false;
    if (info->fMask & SIF_RANGE) {
        if (info->nMax < info->nMin) return;
        const bool withPosition = info->fMask & SIF_POS;
        // A new range is taken only with a new position, or when the current one fits it.
        // Otherwise the whole request, page included, is ignored.
        if (withPosition || (position_ >= info->nMin && position_ <= info->nMax)) {
            if (withPosition)
                position_ = info->nPos < info->nMin || info->nPos > info->nMax ? info->nMax : info->nPos;
            min_ = info->nMin;
            max_ = info->nMax;
            if (withPage) page_ = page;
            changed = true;
        }
    } else if (info->fMask & SIF_POS) {
        // A position outside the current range is ignored along with any page sent with it.
        if (info->nPos >= min_ && info->nPos <= max_) {
            position_ = info->nPos;
            if (withPage) page_ = page;
            changed = true;
        }
    } else if (withPage) {
        page_ = page;
        changed = true;
    }
    // Values are stored directly, so neither OnScroll nor OnChange fires. WParam nonzero asks for
    // a repaint.
    if (changed) {
        UpdateThumbOffset();
        if (message.WParam) Invalidate();
    }
    message.Result = position_;
}

void TCustomGtScrollBar::GetScrollInfo(TMessage& message)
{
    auto* info = reinterpret_cast<SCROLLINFO*>(message.LParam);
    message.Result = 0;
    if (!info || info->cbSize < sizeof(SCROLLINFO)) return;
    if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(page_);
    if (info->fMask & SIF_POS) info->nPos = position_;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = tracking_ && pressedPart_ == sbpThumb ? Geometry().PositionAt(thumbOffset_) : position_;
    if (info->fMask & SIF_RANGE) {
        info->nMin = min_;
        info->nMax = max_;
    }
    message.Result = 1;
}

// ---- Messages

void TCustomGtScrollBar::WndProc(TMessage& message)
{
    if (PaintsOffScreen(*this, message, 0)) return;
    switch (message.Msg) {
    case SBM_SETSCROLLINFO:
        SetScrollInfo(message);
        return;
    case SBM_GETSCROLLINFO:
        GetScrollInfo(message);
        return;
    case WM_GETDLGCODE:
        TCustomControl::WndProc(message);
        // Asks dialogs to pass the arrow keys on, so KeyDown receives them.
        message.Result |= DLGC_WANTARROWS;
        return;
    }
    // Mouse and state messages are handled after the inherited processing.
    TCustomControl::WndProc(message);
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    // A double-click counts as another press, so quick clicks on an arrow each scroll.
    case WM_LBUTTONDBLCLK: {
        const POINT at = MessagePoint(message.LParam);
        PressButton(at.x, at.y);
        break;
    }
    case WM_MOUSEMOVE: {
        const POINT at = MessagePoint(message.LParam);
        MoveMouse(at.x, at.y);
        break;
    }
    case WM_LBUTTONUP:
        ReleaseButton();
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the press ends with it, and its
        // timer stops repeating.
        if (tracking_ && reinterpret_cast<HWND>(message.LParam) != Handle()) ReleaseButton();
        break;
    case CM_CANCELMODE:
        if (tracking_) ReleaseButton();
        break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        mouseIn_ = message.Msg == CM_MOUSEENTER;
        // Flat bars that are not active-flat draw hot parts only while hovered, so hover and focus
        // changes need a repaint.
        if (flat_ && !activeFlat_) Invalidate();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (flat_ && !activeFlat_) Invalidate();
        break;
    case CM_SYSCOLORCHANGE:
        RebuildPattern();
        break;
    case CM_COLORCHANGED:
        // The pattern is built from the colour, but only blending uses it.
        if (blendBackground_) RebuildPattern();
        Invalidate();
        break;
    }
}

void TCustomGtScrollBar::InvalidateTrack()
{
    if (!HandleAllocated()) return;
    const TGtScrollGeometry g = Geometry();
    // Covers from the first thumb place to the start of the end buttons, across the whole breadth.
    const TRect track = PartRect(g.ThumbFirst(), g.Length - g.RightButtons() * g.Button() - g.ThumbFirst());
    InvalidateRect(Handle(), &track, FALSE);
    // Paints at once so the thumb follows the mouse without waiting for the message queue.
    UpdateWindow(Handle());
}

// ---- Painting

namespace {

// The lighter and the darker shade of a colour: the system's own for the
// button face.
TColor Shade(TColor color, bool lighter)
{
    const COLORREF rgb = ColorToRGB(color);
    // The button face maps to the system's highlight and shadow colours, so the blended pattern
    // matches the system's own.
    if (rgb == ColorToRGB(clBtnFace)) return lighter ? clBtnHighlight : clBtnShadow;
    const TGtHLS hls = RGBToHLS(rgb);
    const int l = HLSLightness(hls);
    // Moves lightness by a quarter: 100 becomes 125 or 75.
    const int shaded = std::min(255, lighter ? l + l / 4 : l - l / 4);
    return static_cast<TColor>(HLSToRGB(MakeHLS(HLSHue(hls), std::min(shaded, HLSMax), HLSSaturation(hls))));
}

}

void TCustomGtScrollBar::RebuildPattern()
{
    pattern_.SetPixelFormat(pf24bit);
    pattern_.SetSize(8, 8);
    const TColor face = Color();
    const TColor light = Shade(face, true);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) pattern_.Canvas().SetPixels(i, j, (i ^ j) & 1 ? face : light);
}

TRect TCustomGtScrollBar::PartRect(int from, int length) const
{
    // from and length run along the bar; across, a part takes the full client breadth.
    if (kind_ == sbVertical) return TRect{0, from, width_, from + length};
    return TRect{from, 0, from + length, height_};
}

bool TCustomGtScrollBar::PartHot(TGtScrollBarPart part) const
{
    // Non-flat bars always draw raised parts. Flat ones raise a part only while hovered and not
    // pressed, in plain flat mode, and only if it acts or NoDisableButtons is on.
    return !flat_ || (!tracking_ && mouseIn_ && !activeFlat_ && hotPart_ == part &&
                      (PartActs(part) || noDisableButtons_));
}

bool TCustomGtScrollBar::OfferPart(TCanvas& canvas, const TRect& r, TGtScrollBarPart part, bool enabled,
                                   bool focused, bool pressed)
{
    bool defaultDraw = true;
    // OnDrawPart is asked only with OwnerDraw on. Clearing defaultDraw skips the default painting
    // of that part.
    if (ownerDraw_ && OnDrawPart) OnDrawPart(this, canvas, r, part, enabled, focused, pressed, defaultDraw);
    return defaultDraw;
}

void TCustomGtScrollBar::FillTrack(TCanvas& canvas, const TRect& r, bool pressed)
{
    TBrush& brush = canvas.Brush();
    // The brush is shared with the canvas, so any bitmap is cleared before and after the fill.
    brush.SetBitmap(nullptr);
    brush.SetStyle(bsSolid);
    // Blending uses the pattern with the bar's own colour. With the system's colour it blends only
    // when that colour equals the button face.
    const bool blend = (blendBackground_ && !systemBkColor_) ||
                       (systemBkColor_ && GetSysColor(COLOR_SCROLLBAR) == GetSysColor(COLOR_BTNFACE));
    // A pressed track area is darkened while the mouse holds it.
    if (pressed && ChangeColorsOnScroll)
        brush.SetColor(Shade(Color(), false));
    else if (blend)
        brush.SetBitmap(&pattern_);
    else
        brush.SetColor(systemBkColor_ ? clScrollBar : Color());
    canvas.FillRect(r);
    brush.SetBitmap(nullptr);
}

void TCustomGtScrollBar::PaintButtons(TCanvas& canvas, const TGtScrollGeometry& g)
{
    const int b = g.Button();
    const bool vertical = kind_ == sbVertical;
    const TGtArrowDirection toStart = vertical ? adUp : adLeft;
    const TGtArrowDirection toEnd = vertical ? adDown : adRight;
    struct TButton {
        TGtScrollBarPart part;
        int from;
        bool shown;
    };
    // Secondary buttons sit one button in from each end, after the primary arrows.
    const TButton buttons[] = {
        {sbpLeftArrow, 0, showLeftArrows_},
        {sbpRightArrow, g.Length - b, showRightArrows_},
        {sbpLeftSndArrow, b, secondaryButtons_ && showLeftArrows_},
        {sbpRightSndArrow, g.Length - 2 * b, secondaryButtons_ && showRightArrows_},
    };
    for (const TButton& button : buttons) {
        if (!button.shown) continue;
        const TRect r = PartRect(button.from, b);
        if (drawArrowFrames_) {
            canvas.Brush().SetColor(Color());
            canvas.FillRect(r);
        } else {
            FillTrack(canvas, r, false);
        }
        const bool hot = PartHot(button.part);
        const bool acts = PartActs(button.part);
        // Shows marks a part as pressed only while the cursor is still on it.
        if (!OfferPart(canvas, r, button.part, acts, hot, Shows(button.part))) continue;
        if (drawArrowFrames_) DrawShadedButtonFrame(canvas.Handle(), r, hot, thinFrames_, Color(), Shows(button.part));
        const TColor color = hot ? arrowHotTrackColor_ : arrowColor_;
        const bool enabled = acts || noDisableButtons_;
        const bool nearStart = button.part == sbpLeftArrow || button.part == sbpLeftSndArrow;
        if (button.part == sbpLeftArrow || button.part == sbpRightArrow) {
            DrawArrow(canvas, nearStart ? toStart : toEnd, r, enabled, color);
        } else if (secondBtnKind_ == sbkPage) {
            // Page-kind secondary buttons draw a double arrow: two glyphs offset by -1 and +2
            // pixels, pointing outward.
            for (int shift : {-1, 2}) {
                TRect glyph = r;
                OffsetRect(&glyph, vertical ? 0 : shift, vertical ? shift : 0);
                DrawArrow(canvas, nearStart ? toStart : toEnd, glyph, enabled, color);
            }
        } else {
            // Other secondary kinds point toward the opposite end.
            DrawArrow(canvas, nearStart ? toEnd : toStart, r, enabled, color);
        }
    }
}

void TCustomGtScrollBar::PaintTrack(TCanvas& canvas, const TGtScrollGeometry& g)
{
    const int first = g.ThumbFirst();
    const int last = g.Length - g.RightButtons() * g.Button();
    const int thumb = g.Thumb();
    const bool focused = Focused();
    // Without a thumb, or when disabled, the track between the buttons is offered and painted as
    // one area.
    if (thumb <= 0 || !Enabled()) {
        const TRect area = PartRect(first, last - first);
        if (!OfferPart(canvas, area, sbpNowhere, Enabled(), focused, false)) return;
        if (kind_ == sbVertical) {
            FillTrack(canvas, area, false);
        } else {
            canvas.Brush().SetColor(Color());
            canvas.FillRect(area);
        }
        return;
    }
    // The areas before and after the thumb are painted first, each with its pressed look while
    // held under the cursor.
    const TRect before = PartRect(first, thumbOffset_ - first);
    if (OfferPart(canvas, before, sbpLeftTop, true, focused, Shows(sbpLeftTop)))
        FillTrack(canvas, before, Shows(sbpLeftTop));
    const TRect after = PartRect(thumbOffset_ + thumb, last - thumbOffset_ - thumb);
    if (OfferPart(canvas, after, sbpRightBottom, true, focused, Shows(sbpRightBottom)))
        FillTrack(canvas, after, Shows(sbpRightBottom));

    const TRect r = PartRect(thumbOffset_, thumb);
    const bool pressed = pressedPart_ == sbpThumb;
    // A raised thumb is drawn for non-flat bars, for focus unless the bar is active-flat, and on
    // hover when there is room to scroll.
    const bool raised = (focused && !activeFlat_) || !flat_ ||
                        (mouseIn_ && !activeFlat_ && hotPart_ == sbpThumb && page_ < RangeOf(min_, max_) - 1);
    if (!OfferPart(canvas, r, sbpThumb, true, raised, pressed)) return;
    canvas.Brush().SetColor(Color());
    canvas.FillRect(r);
    const HDC dc = canvas.Handle();
    const bool sunken = pressed && !noSunkenThumb_;
    if (drawFrames_) DrawShadedButtonFrame(dc, r, raised, thinFrames_, Color(), sunken);
    // Grip bars appear only on thumbs longer than 14 pixels.
    if (!drawBars_ || thumb <= 14) return;
    const int inset = static_cast<int>(barOffset_) + (drawFrames_ ? 1 : 0);
    // A sunken thumb shifts its grip by one pixel.
    const int shift = raised && sunken ? 1 : 0;
    const bool vertical = kind_ == sbVertical;
    const int breadth = vertical ? RectWidth(r) : RectHeight(r);
    // The grip needs three pixels between the insets. For example, breadth 17 with inset 3 draws
    // lines from 3 to 14 across, at the thumb's middle -3, -1, +1 and +3.
    if (breadth < 2 * inset + 3) return;
    const int middle = thumbOffset_ + thumb / 2 + shift;
    const int from = inset + shift;
    const int to = breadth - inset + shift;
    for (int line : {-3, -1, 1, 3}) {
        if (vertical)
            FillSolidRect(dc, from, middle + line, to - from, 1, barColor_);
        else
            FillSolidRect(dc, middle + line, from, 1, to - from, barColor_);
    }
}

void TCustomGtScrollBar::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.Brush().SetBitmap(nullptr);
    canvas.Brush().SetColor(Color());
    canvas.Brush().SetStyle(bsSolid);
    const TGtScrollGeometry g = Geometry();
    // Buttons are painted before the track, each part filling its own rectangle.
    PaintButtons(canvas, g);
    PaintTrack(canvas, g);
}

// ---- The style object

TGtScrollBarStyles::TGtScrollBarStyles(TCustomGtScrollBar* scrollBar) : bar_(scrollBar)
{
    if (!bar_) throw Exception("No scrollbar specified when attempting to create TGtScrollBarStyles instance");
    // Every style object switches its bar to system metrics.
    bar_->SetUseSystemMetrics(true);
}

void TGtScrollBarStyles::Assign(const TPersistent* source)
{
    // Sources of other types go to the inherited Assign.
    auto* styles = dynamic_cast<const TGtScrollBarStyles*>(source);
    if (!styles) {
        TPersistent::Assign(source);
        return;
    }
    // Copies eleven of the bar's properties; the arrows, frames, grip bars and colours beyond
    // Color are left as they are.
    SetActiveFlat(styles->ActiveFlat());
    SetBlendBackground(styles->BlendBackground());
    SetColor(styles->Color());
    SetFlat(styles->Flat());
    SetMinThumbSize(styles->MinThumbSize());
    SetOwnerDraw(styles->OwnerDraw());
    SetSecondaryButtons(styles->SecondaryButtons());
    SetSecondBtnKind(styles->SecondBtnKind());
    SetShowTrackHint(styles->ShowTrackHint());
    SetThumbMode(styles->ThumbMode());
    // ThumbSize follows ThumbMode, so the system size that fixed mode may load is overwritten. The
    // source's ThumbSize is its effective thumb length.
    SetThumbSize(styles->ThumbSize());
}

int TGtScrollBarStyles::Width() const
{
    // The width is the thickness across the bar, whatever its kind.
    return bar_->Kind() == sbVertical ? bar_->Width() : bar_->Height();
}

void TGtScrollBarStyles::SetWidth(int width)
{
    // A width of 0 takes the system's thickness for the kind.
    if (bar_->Kind() == sbVertical)
        bar_->SetWidth(width ? width : GetSystemMetrics(SM_CXVSCROLL));
    else
        bar_->SetHeight(width ? width : GetSystemMetrics(SM_CYHSCROLL));
    // OnChange fires on every call, even when the thickness stays the same.
    if (OnChange) OnChange(this);
}

void TGtScrollBarStyles::SetUseSystemMetrics(bool value)
{
    // OnChange fires only on an actual change.
    if (value == bar_->UseSystemMetrics()) return;
    bar_->SetUseSystemMetrics(value);
    if (OnChange) OnChange(this);
}
