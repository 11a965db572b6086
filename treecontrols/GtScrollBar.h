#pragma once
// A scroll bar that draws and operates itself: arrow buttons at both ends,
// optional secondary buttons, a thumb sized by the page, flat and
// hot-tracked looks, owner drawing of each part, a track hint, keys, and
// the standard scroll-bar messages. Its geometry is plain arithmetic on
// TGtScrollGeometry, apart from any window.
#include "Graphics.h"
#include "GtHintWnd.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "WinControls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// "Left" also means top and "right" bottom; the track areas lie before and
// after the thumb.
enum TGtScrollBarPart {
    sbpNowhere, sbpLeftArrow, sbpRightSndArrow, sbpRightArrow, sbpLeftSndArrow, sbpThumb, sbpLeftTop, sbpRightBottom
};
enum TGtScrollCode {
    escLineUp, escLineDown, escPageUp, escPageDown, escPosition, escTrack, escTop, escBottom, escEndScroll,
    escSndLineUp, escSndLineDown
};
enum TGtSecButtonsKind { sbkOpposite, sbkPage, sbkCustom };
enum TGtScrollThumbMode { etmFixed, etmAuto };

// Rounds A * B / C to the nearest integer, halves away from zero, as the
// system's MulDiv does, in 64 bits; -1 when C is 0.
int64_t GtMulDiv(int64_t a, int64_t b, int64_t c);

// Where the parts of a bar lie along its length. Positions count in 64 bits
// so that a range of the whole 32-bit scale works.
struct TGtScrollGeometry {
    int Length = 0;  // the client length along the bar
    int Breadth = 0; // across it
    bool ShowLeftArrows = true;
    bool ShowRightArrows = true;
    bool SecondaryButtons = false;
    int ButtonSize = 0;  // asked for: the system's arrow size, or the bar's own
    int Min = 0;
    int Max = 100;
    int Page = 1;
    int Position = 0;
    TGtScrollThumbMode ThumbMode = etmAuto;
    int FixedThumbSize = 0;
    int MinThumbSize = 4;
    int SystemThumbSize = 0;

    int LeftButtons() const { return ShowLeftArrows ? (SecondaryButtons ? 2 : 1) : 0; }
    int RightButtons() const { return ShowRightArrows ? (SecondaryButtons ? 2 : 1) : 0; }
    // The buttons' size: ButtonSize, or an equal share of a bar too short
    // for them.
    int Button() const;
    int AutoThumbSize() const;
    // The thumb's length in use; 0 when there is no room for one.
    int Thumb() const;
    // Pixels from the bar's start to the thumb, from the position.
    int ThumbOffset() const;
    // The position a thumb at Offset stands for.
    int PositionAt(int offset) const;
    // How many positions the thumb's start moves through.
    int64_t Steps() const;
    // The part at Along (pixels along the bar) and Across; ThumbAt is where
    // the thumb stands now.
    TGtScrollBarPart PartAt(int along, int across, int thumbAt) const;
    // First and last places the thumb may take.
    int ThumbFirst() const { return LeftButtons() * Button(); }
    int ThumbLast() const { return Length - RightButtons() * Button() - Thumb(); }
};

class TCustomGtScrollBar;
using TGtScrollEvent =
    std::function<void(TObject* sender, TGtScrollCode scrollCode, int& scrollPos, bool& doChange)>;
using TGtScrollHintNeededEvent = std::function<void(TObject* sender, int trackPosition, std::string& hint)>;
using TGtScrollDrawPartEvent =
    std::function<void(TObject* sender, TCanvas& canvas, TRect r, TGtScrollBarPart part, bool enabled, bool focused,
                       bool pressed, bool& defaultDraw)>;

class TCustomGtScrollBar : public TCustomControl {
public:
    explicit TCustomGtScrollBar(TComponent* owner);
    ~TCustomGtScrollBar() override;
    std::string ClassName() const override { return "TCustomGtScrollBar"; }

    bool AltDisablingArrows() const { return altDisablingArrows_; }
    void SetAltDisablingArrows(bool value) { StoreAndRepaint(altDisablingArrows_, value); }
    TColor ArrowColor() const { return arrowColor_; }
    void SetArrowColor(TColor value) { StoreAndRepaint(arrowColor_, value); }
    TColor ArrowHotTrackColor() const { return arrowHotTrackColor_; }
    void SetArrowHotTrackColor(TColor value) { StoreAndRepaint(arrowHotTrackColor_, value); }
    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind kind);
    int Position() const { return position_; }
    void SetPosition(int value);
    int Max() const { return max_; }
    void SetMax(int value);
    int Min() const { return min_; }
    void SetMin(int value);
    int Page() const { return page_; }
    void SetPage(int value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value) { StoreAndRepaint(flat_, value); }
    bool ActiveFlat() const { return activeFlat_; }
    void SetActiveFlat(bool value);
    bool BlendBackground() const { return blendBackground_; }
    void SetBlendBackground(bool value) { StoreAndRepaint(blendBackground_, value); }
    bool SystemBkColor() const { return systemBkColor_; }
    void SetSystemBkColor(bool value) { StoreAndRepaint(systemBkColor_, value); }
    // The asked size; the buttons shrink on a bar too short for them.
    int ButtonSize() const { return buttonSize_; }
    void SetButtonSize(int value);
    bool DrawFrames() const { return drawFrames_; }
    void SetDrawFrames(bool value);
    bool DrawArrowFrames() const { return drawArrowFrames_; }
    void SetDrawArrowFrames(bool value) { StoreAndRepaint(drawArrowFrames_, value); }
    bool DrawBars() const { return drawBars_; }
    void SetDrawBars(bool value) { StoreAndRepaint(drawBars_, value); }
    unsigned BarOffset() const { return barOffset_; }
    void SetBarOffset(unsigned value) { StoreAndRepaint(barOffset_, value); }
    TColor BarColor() const { return barColor_; }
    void SetBarColor(TColor value) { StoreAndRepaint(barColor_, value); }
    int MinThumbSize() const { return minThumbSize_; }
    void SetMinThumbSize(int value);
    bool NoDisableButtons() const { return noDisableButtons_; }
    void SetNoDisableButtons(bool value) { StoreAndRepaint(noDisableButtons_, value); }
    bool NoSunkenThumb() const { return noSunkenThumb_; }
    void SetNoSunkenThumb(bool value);
    bool SecondaryButtons() const { return secondaryButtons_; }
    void SetSecondaryButtons(bool value) { StoreAndRelayout(secondaryButtons_, value); }
    TGtSecButtonsKind SecondBtnKind() const { return secondBtnKind_; }
    void SetSecondBtnKind(TGtSecButtonsKind value);
    bool ShowLeftArrows() const { return showLeftArrows_; }
    void SetShowLeftArrows(bool value) { StoreAndRelayout(showLeftArrows_, value); }
    bool ShowRightArrows() const { return showRightArrows_; }
    void SetShowRightArrows(bool value) { StoreAndRelayout(showRightArrows_, value); }
    bool ThinFrames() const { return thinFrames_; }
    void SetThinFrames(bool value) { StoreAndRepaint(thinFrames_, value); }
    TGtScrollThumbMode ThumbMode() const { return thumbMode_; }
    void SetThumbMode(TGtScrollThumbMode value);
    int ThumbSize() const { return thumbSize_; }
    void SetThumbSize(int value);
    bool UseSystemMetrics() const { return useSystemMetrics_; }
    void SetUseSystemMetrics(bool value);
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool value) { StoreAndRepaint(ownerDraw_, value); }

    bool ChangeColorsOnScroll = true;
    bool ShowTrackHint = false;
    TColor HintColor = clInfoBk;
    TColor HintTextColor = clInfoText;
    // Set by the owner; while clear, dragging the thumb also tells the
    // parent by WM_HSCROLL or WM_VSCROLL with SB_THUMBPOSITION, whose 16
    // bits of position hold the low part of a larger one: the full one is
    // the track position of SBM_GETSCROLLINFO.
    bool NoScrollMessages = false;

    TNotifyEvent OnChange;
    TGtScrollEvent OnScroll;
    TGtScrollHintNeededEvent OnScrollHintNeeded;
    TGtScrollDrawPartEvent OnDrawPart;

    // The sizes in use now.
    int EffectiveButtonSize() const { return Geometry().Button(); }
    int EffectiveThumbSize() const { return Geometry().Thumb(); }
    int ThumbOffset() const { return thumbOffset_; }
    TGtScrollBarPart GetPartAt(int x, int y) const;
    TGtScrollGeometry Geometry() const;

    bool CanScrollUp() const;
    bool CanScrollDown() const;
    int LeftButtonCount() const { return Geometry().LeftButtons(); }
    int RightButtonCount() const { return Geometry().RightButtons(); }
    // Ends a press as releasing the button would.
    void EndTracking();
    // Repaints the track between the end buttons at once.
    void InvalidateTrack();

protected:
    void Loaded() override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    void Paint() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void Resize() override;
    virtual void DoChange();
    virtual void DoScroll(TGtScrollCode scrollCode, int& scrollPos, bool& doChange);
    virtual void DoScrollHintNeeded(int trackPosition, std::string& hint);

private:
    template <class T>
    void StoreAndRepaint(T& field, T value)
    {
        if (field == value) return;
        field = value;
        Invalidate();
    }
    template <class T>
    void StoreAndRelayout(T& field, T value)
    {
        if (field == value) return;
        field = value;
        Relayout();
    }
    bool Loading() const { return ComponentState() & csLoading; }
    // The bar or its owner is loading: the system's metrics wait for Loaded.
    bool HeldBack() const { return Loading() || (Owner() && (Owner()->ComponentState() & csLoading)); }
    // Outside loading and with a window: the thumb placed anew, repainted.
    void Relayout();
    void UpdateThumbOffset() { thumbOffset_ = Geometry().ThumbOffset(); }
    // Min or Max changed: the range, page and position follow.
    void RangeChanged();
    int Along(int x, int y) const { return kind_ == sbVertical ? y : x; }
    TRect PartRect(int from, int length) const;
    void ApplySystemMetrics();
    void RebuildPattern();

    // What pressing Part does: its code, the position it moves to, and
    // whether it can act now.
    struct TPartAction {
        TGtScrollCode Code;
        int NewPosition;
        bool Acts;
        bool HasCode;
    };
    TPartAction ActionOf(TGtScrollBarPart part, int page) const;
    // Asks OnScroll; sets the position and fires OnChange when it agrees.
    void ScrollTo(TGtScrollCode code, int position, bool change);
    void PressButton(int x, int y);
    void MoveMouse(int x, int y);
    void ReleaseButton();
    void RepeatTick();
    void ShowHintAt(int position);
    void SetScrollInfo(TMessage& message);
    void GetScrollInfo(TMessage& message);
    void PaintBuffered(TMessage& message);

    // Painting.
    void PaintButtons(TCanvas& canvas, const TGtScrollGeometry& geometry);
    void PaintTrack(TCanvas& canvas, const TGtScrollGeometry& geometry);
    bool OfferPart(TCanvas& canvas, const TRect& r, TGtScrollBarPart part, bool enabled, bool focused,
                   bool pressed);
    void FillTrack(TCanvas& canvas, const TRect& r, bool pressed);
    bool PartActs(TGtScrollBarPart part) const { return ActionOf(part, page_).Acts; }
    bool PartHot(TGtScrollBarPart part) const;
    bool Shows(TGtScrollBarPart part) const { return pressedPart_ == part && hotPart_ == part; }

    bool altDisablingArrows_ = false;
    TColor arrowColor_ = clBtnText;
    TColor arrowHotTrackColor_ = clHighlight;
    TScrollBarKind kind_ = sbHorizontal;
    int position_ = 0;
    int max_ = 100;
    int min_ = 0;
    int page_ = 1;
    bool flat_ = true;
    bool activeFlat_ = false;
    bool blendBackground_ = true;
    bool systemBkColor_ = true;
    int buttonSize_ = 0;
    bool drawFrames_ = true;
    bool drawArrowFrames_ = true;
    bool drawBars_ = true;
    unsigned barOffset_ = 2;
    TColor barColor_ = clBtnShadow;
    int minThumbSize_ = 4;
    bool noDisableButtons_ = false;
    bool noSunkenThumb_ = false;
    bool secondaryButtons_ = false;
    TGtSecButtonsKind secondBtnKind_ = sbkOpposite;
    bool showLeftArrows_ = true;
    bool showRightArrows_ = true;
    bool thinFrames_ = false;
    TGtScrollThumbMode thumbMode_ = etmAuto;
    int thumbSize_ = 0;
    bool useSystemMetrics_ = true;
    bool ownerDraw_ = false;

    TBitmap pattern_;
    TTimer repeatTimer_;
    int grabOffset_ = 0;
    int pressCoordinate_ = 0;
    HWND previousCapture_ = nullptr;
    int thumbOffset_ = 0;
    TGtScrollBarPart pressedPart_ = sbpNowhere;
    TGtScrollBarPart hotPart_ = sbpNowhere;
    std::unique_ptr<TGtHintWindow> hintWindow_;
    bool tracking_ = false;
    bool mouseIn_ = false;
};

class TGtScrollBar : public TCustomGtScrollBar {
public:
    using TCustomGtScrollBar::TCustomGtScrollBar;
    std::string ClassName() const override { return "TGtScrollBar"; }
};

// The style of one scroll bar as one object: each property is the bar's
// own, apart from OnChange, which fires when Width or UseSystemMetrics
// change.
class TGtScrollBarStyles : public TPersistent {
public:
    // A null bar raises Exception "No scrollbar specified when attempting
    // to create TGtScrollBarStyles instance".
    explicit TGtScrollBarStyles(TCustomGtScrollBar* scrollBar);
    std::string ClassName() const override { return "TGtScrollBarStyles"; }
    // From another style object: the look and the thumb.
    void Assign(const TPersistent* source) override;

    TCustomGtScrollBar* ScrollBar() const { return bar_; }
    // The bar's thickness; 0 sets the system's.
    int Width() const;
    void SetWidth(int width);
    bool UseSystemMetrics() const { return bar_->UseSystemMetrics(); }
    void SetUseSystemMetrics(bool value);
    int ThumbSize() const { return bar_->EffectiveThumbSize(); }
    void SetThumbSize(int value) { bar_->SetThumbSize(value); }
    int ButtonSize() const { return bar_->EffectiveButtonSize(); }
    void SetButtonSize(int value) { bar_->SetButtonSize(value); }
    TColor Color() const { return bar_->Color(); }
    void SetColor(TColor value) { bar_->SetColor(value); }
    TColor HintColor() const { return bar_->HintColor; }
    void SetHintColor(TColor value) { bar_->HintColor = value; }
    TColor HintTextColor() const { return bar_->HintTextColor; }
    void SetHintTextColor(TColor value) { bar_->HintTextColor = value; }
    bool ShowTrackHint() const { return bar_->ShowTrackHint; }
    void SetShowTrackHint(bool value) { bar_->ShowTrackHint = value; }

#define TVM_GT_STYLE(Type, Name)                             \
    Type Name() const { return bar_->Name(); }               \
    void Set##Name(Type value) { bar_->Set##Name(value); }
    TVM_GT_STYLE(bool, ActiveFlat)
    TVM_GT_STYLE(bool, BlendBackground)
    TVM_GT_STYLE(bool, Flat)
    TVM_GT_STYLE(int, MinThumbSize)
    TVM_GT_STYLE(bool, NoDisableButtons)
    TVM_GT_STYLE(bool, NoSunkenThumb)
    TVM_GT_STYLE(bool, OwnerDraw)
    TVM_GT_STYLE(bool, SecondaryButtons)
    TVM_GT_STYLE(TGtSecButtonsKind, SecondBtnKind)
    TVM_GT_STYLE(bool, ShowLeftArrows)
    TVM_GT_STYLE(bool, ShowRightArrows)
    TVM_GT_STYLE(TGtScrollThumbMode, ThumbMode)
    TVM_GT_STYLE(TColor, ArrowColor)
    TVM_GT_STYLE(TColor, ArrowHotTrackColor)
    TVM_GT_STYLE(bool, DrawFrames)
    TVM_GT_STYLE(bool, DrawArrowFrames)
    TVM_GT_STYLE(bool, DrawBars)
    TVM_GT_STYLE(unsigned, BarOffset)
    TVM_GT_STYLE(TColor, BarColor)
    TVM_GT_STYLE(bool, ThinFrames)
    TVM_GT_STYLE(bool, SystemBkColor)
#undef TVM_GT_STYLE

    TNotifyEvent OnChange;

private:
    TCustomGtScrollBar* bar_;
};
