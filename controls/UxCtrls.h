#pragma once
// The shadow label, and the flicker-free speed button with its multi-state
// glyph whose state images live in image lists shared by every button of
// the process.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Graphics.h"
#include "ImageList.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "Timers.h"

// Alignment as Control shows it: left and right swap under right-to-left
// alignment.
TAlignment BiDiAlignment(const TControl& control, TAlignment alignment);

// ---- Shadow label -----------------------------------------------------------

enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };

// Text drawn by DrawTextA in ShadowColor offset by ShadowSize towards the
// corner, then in the DC's text colour in Rect, which becomes the union of
// both. Answers the first call's height plus ShadowSize, or that height
// when it is not positive.
int DrawTextWithShadow(HDC dc, const std::string& text, RECT& rect, UINT format, int shadowSize, COLORREF shadowColor,
                       TShadowPosition position);

// Whether Key is the character after a single "&" of Caption ("&&" is a
// plain ampersand), compared without regard to case.
bool IsAccelerator(char key, const std::string& caption);

class TUxCustomLabel : public TGraphicControl {
public:
    explicit TUxCustomLabel(TComponent* owner);
    std::string ClassName() const override { return "TUxCustomLabel"; }

    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout layout);
    TColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(TColor color);
    uint8_t ShadowSize() const { return shadowSize_; }
    void SetShadowSize(uint8_t size);
    TShadowPosition ShadowPos() const { return shadowPos_; }
    void SetShadowPos(TShadowPosition position);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool show);
    bool ShowFocus() const { return showFocus_; }
    void SetShowFocus(bool show);
    // Without the opaque style the parent shows around the text.
    bool Transparent() const { return !(ControlStyle() & csOpaque); }
    void SetTransparent(bool transparent);
    bool MouseInControl() const { return mouseInside_; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    virtual TColor GetDefaultFontColor() { return Font()->GetColor(); }
    virtual std::string GetLabelText() { return Caption(); }
    virtual void MouseEnter();
    virtual void MouseLeave();

    void Paint() override;
    void WndProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void DrawLabelText(RECT& rect, UINT flags);
    void FitToText();
    void RefreshMouseInside();
    UINT TextFlags() const;

    TWinControl* focusControl_ = nullptr;
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    TTextLayout layout_ = tlTop;
    TColor shadowColor_ = clBtnHighlight;
    uint8_t shadowSize_ = 1;
    TShadowPosition shadowPos_ = spLeftTop;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    bool showFocus_ = false;
    bool focused_ = false;
    bool mouseInside_ = false;
    bool dragging_ = false;
    bool fitting_ = false;
};

class TUxLabel : public TUxCustomLabel {
public:
    using TUxCustomLabel::TUxCustomLabel;
    std::string ClassName() const override { return "TUxLabel"; }
};

// ---- Glyphs ---------------------------------------------------------------------

// up, disabled, down (pressed), exclusive (held down in its group), inactive
// (a flat button without the pointer over it).
enum TUxButtonState { ubUp, ubDisabled, ubDown, ubExclusive, ubInactive };
constexpr int UxButtonStateCount = 5;

// An image list of one image size whose slots are reused once freed.
class TGlyphList : public TImageList {
public:
    TGlyphList(int width, int height);
    std::string ClassName() const override { return "TGlyphList"; }

    // Each adds the image into the first free slot and answers it; -1 when
    // the system refuses the image.
    int AddWithMask(TBitmap& image, TBitmap& mask);
    int AddMaskedColor(TBitmap& image, TColor maskColor);
    // Frees the slot for reuse; its image stays until then.
    void DeleteSlot(int index);
    int UsedCount() const { return usedCount_; }

private:
    int AllocateSlot();
    // Moves the image just added at Added into a slot of its own.
    int TakeSlot(int added);

    std::vector<bool> used_;
    int usedCount_ = 0;
};

// The process's glyph lists, one per image size in use.
class TGlyphCache {
public:
    ~TGlyphCache();
    TGlyphList* GetList(int width, int height);
    // A list with no image left in use is freed.
    void ReturnList(TGlyphList* list);
    bool Empty() const { return lists_.empty(); }
    int ListCount() const { return static_cast<int>(lists_.size()); }

private:
    std::vector<TGlyphList*> lists_;
};

// The process's cache while any glyph object exists; null otherwise.
TGlyphCache* GlyphCache();

class TUxButtonGlyph {
public:
    TUxButtonGlyph();
    ~TUxButtonGlyph();
    TUxButtonGlyph(const TUxButtonGlyph&) = delete;
    TUxButtonGlyph& operator=(const TUxButtonGlyph&) = delete;

    TBitmap& Glyph() { return *source_; }
    void SetGlyph(const TBitmap* glyph);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int count);
    TColor TransparentColor() const { return transparentColor_; }
    TAlignment Alignment = taCenter;
    bool WordWrap = false;
    // The owning button's repaint.
    TNotifyEvent OnChange;

    // The slot of State's image in the shared list, made on first use; -1
    // for an empty glyph.
    int MakeStateImage(TUxButtonState state);
    // The same for image Index of an action's image list; -1 for an empty list.
    int MakeImageListStateImage(TUxButtonState state, TCustomImageList& images, int index);
    // Draws State's image at (X, Y): image Index of Images when it has one,
    // else the glyph's. Answers its size, (0, 0) when nothing was drawn.
    SIZE DrawStateImage(TCanvas& canvas, int x, int y, TUxButtonState state, TCustomImageList* images = nullptr,
                        int index = -1);
    // Flags: the caption's alignment with the text direction's flags
    // (DrawTextBiDiModeFlags).
    void DrawCaption(TCanvas& canvas, const std::string& caption, RECT rect, TUxButtonState state, UINT biDiFlags);
    void DrawDropDownMark(TCanvas& canvas, int x, int y, TUxButtonState state);
    // Glyph (image ImageIndex of Images when it has one), caption and (with
    // Mark) the drop-down mark laid out in Client.
    void DrawAll(TCanvas& canvas, const RECT& client, UINT biDiFlags, TUxButtonState state, int imageIndex,
                 TCustomImageList* images, bool mark, int spacing, int margin, TButtonLayout layout,
                 const std::string& caption, RECT& textRect);
    void ComputeLayout(TCanvas& canvas, const RECT& client, std::string& caption, TButtonLayout layout, int margin,
                       int spacing, bool mark, UINT biDiFlags, TCustomImageList* images, int index, POINT& glyphPos,
                       RECT& textRect);
    // Every made state image is given back; they are made again on use.
    void DropStateImages();
    // The grey of a colour, keeping the transparent colour and the button face.
    TColor GreyColor(TColor color) const;

private:
    void SourceChanged();
    // Takes the shared list of state images of that size.
    void UseList(int width, int height);
    // From's pixels in Width x Height greyed onto Canvas.
    void GreyCell(TCanvas& canvas, TCanvas& from, int width, int height);

    std::unique_ptr<TBitmap> source_;
    TGlyphList* list_ = nullptr;
    int slots_[UxButtonStateCount];
    TColor transparentColor_ = clFuchsia;
    int numGlyphs_ = 1;
};

// ---- Speed button -----------------------------------------------------------

enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
enum TUxDropDownMenuPos { dmpBottom, dmpRight };

class TUxSpeedButton : public TGraphicControl {
public:
    explicit TUxSpeedButton(TComponent* owner);
    ~TUxSpeedButton() override;
    std::string ClassName() const override { return "TUxSpeedButton"; }

    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index);
    TButtonStyle Style() const { return style_; }
    void SetStyle(TButtonStyle style);
    bool Down() const { return down_; }
    void SetDown(bool down);
    bool Flat() const { return flat_; }
    void SetFlat(bool flat);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout layout);
    int Spacing() const { return spacing_; }
    void SetSpacing(int spacing);
    // -1 centres; values below -1 are refused.
    int Margin() const { return margin_; }
    void SetMargin(int margin);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool allow);
    TModalResult ModalResult = mrNone;
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    bool MarkDropDown() const { return markDropDown_; }
    void SetMarkDropDown(bool mark);
    TPopupMenu* DropDownMenu() const { return dropDownMenu_; }
    void SetDropDownMenu(TPopupMenu* menu);
    TUxDropDownMenuPos MenuPosition = dmpBottom;
    bool GrayedInactive() const { return grayedInactive_; }
    void SetGrayedInactive(bool grayed);
    bool AllowTimer() const { return allowTimer_; }
    void SetAllowTimer(bool allow);
    uint16_t InitPause = 500;
    uint16_t RepeatInterval = 100;
    TAlignment Alignment() const { return glyph_.Alignment; }
    void SetAlignment(TAlignment alignment);
    bool WordWrap() const { return glyph_.WordWrap; }
    void SetWordWrap(bool wordWrap);
    TBitmap& Glyph() { return glyph_.Glyph(); }
    void SetGlyph(const TBitmap* glyph) { glyph_.SetGlyph(glyph); }
    int NumGlyphs() const { return glyph_.NumGlyphs(); }
    void SetNumGlyphs(int count);
    TUxButtonGlyph& ButtonGlyph() { return glyph_; }
    TUxButtonState State() const { return state_; }
    bool MouseInControl() const { return mouseInside_; }
    // Where the drop-down menu opens, in client coordinates, by
    // MenuPosition and the menu's alignment; (0, 0) without a menu.
    POINT DropDownMenuPoint() const;
    // Made on the first press while AllowTimer is on.
    TTimer* RepeatTimer() const { return repeatTimer_.get(); }

    // Shows the button pressed for 20 ms, then clicks it.
    void SimulateClick();
    void Click() override;

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    virtual void PaintContent(TCanvas& canvas, const RECT& client, bool mark, TUxButtonState state);
    virtual void MouseEnter();
    virtual void MouseLeave();
    void Paint() override;
    void WndProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // Down follows the action's Checked; an empty glyph takes its image.
    void ActionChange(TObject* sender, bool checkDefaults) override;

    TUxButtonState state_ = ubUp;

private:
    void TellGroup();
    void ButtonPressed(TMessage& message);
    void DrawFrameByState(TCanvas& canvas, RECT& rect, bool down);
    void RefreshMouseInside();
    void PrepareStateImage();
    // The action's image list when it holds the action's image, which goes
    // into Index; null otherwise.
    TCustomImageList* ActionImages(int& index) const;
    void PopUpMenu();
    void RepeatTick();
    void StopRepeat();

    TUxButtonGlyph glyph_;
    TBitmap image_;
    int groupIndex_ = 0;
    TButtonStyle style_ = bsAutoDetect;
    bool down_ = false;
    bool dragging_ = false;
    bool flat_ = false;
    bool mouseInside_ = false;
    TButtonLayout layout_ = blGlyphTop;
    int spacing_ = 1;
    int margin_ = -1;
    bool allowAllUp_ = false;
    bool transparent_ = false;
    bool markDropDown_ = true;
    TPopupMenu* dropDownMenu_ = nullptr;
    bool grayedInactive_ = true;
    bool menuTracking_ = false;
    std::unique_ptr<TTimer> repeatTimer_;
    bool allowTimer_ = false;
};
