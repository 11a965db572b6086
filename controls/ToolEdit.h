#pragma once
// Single-line edits with a small button at their right edge that may open
// a pop-up window under the edit.
#include <functional>
#include <string>
#include <variant>

#include "Mask.h"
#include "ShortCuts.h"
#include "UxCtrls.h"

// What passes between an edit and its pop-up: nothing, a number or a text.
using TPopupValue = std::variant<std::monostate, double, std::string>;
// The value as the edit shows it: empty for nothing, a number in general form.
std::string PopupValueText(const TPopupValue& value);

enum TPopupAlign { epaRight, epaLeft };
enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };

using TCloseUpEvent = std::function<void(TObject* sender, bool accept)>;

// The base of every pop-up: a tool window that never takes activation, so
// the edit keeps the focus while the user clicks in it.
class TPopupWindow : public TCustomControl {
public:
    explicit TPopupWindow(TWinControl* editor);
    std::string ClassName() const override { return "TPopupWindow"; }

    TWinControl* Editor() const { return editor_; }
    TCloseUpEvent OnCloseUp;

    virtual TPopupValue GetValue() = 0;
    virtual void SetValue(const TPopupValue& value) = 0;
    // Fires the close-up event with Accept.
    virtual void FinishPopup(bool accept);
    // The text the edit shows while the pop-up is open.
    virtual std::string PopupDisplayText() { return ""; }
    // A key typed into the edit while the pop-up is open.
    virtual void PopupKeyPress(char&) {}

protected:
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TWinControl* editor_;
};

class TCustomComboEdit;

// The edit's button.
class TEditButton : public TUxSpeedButton {
public:
    explicit TEditButton(TCustomComboEdit* edit);
    std::string ClassName() const override { return "TEditButton"; }

    void Click() override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TCustomComboEdit* edit_;
    bool noAction_ = false;
};

class TCustomComboEdit : public TCustomMaskEdit {
public:
    explicit TCustomComboEdit(TComponent* owner);
    ~TCustomComboEdit() override;
    std::string ClassName() const override { return "TCustomComboEdit"; }

    // Of the edit window; changing it makes the window anew.
    TAlignment EditAlignment() const { return editAlignment_; }
    void SetEditAlignment(TAlignment alignment);
    TShortCut ClickKey = scAlt | VK_DOWN;
    virtual bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool DirectInput() const { return directInput_; }
    void SetDirectInput(bool directInput);
    TPopupAlign PopupAlign = epaRight;
    TGlyphKind GlyphKind() const { return glyphKind_; }
    void SetGlyphKind(TGlyphKind kind);
    int ButtonWidth() const;
    void SetButtonWidth(int width);
    std::string ButtonHint() const { return button_->Hint; }
    void SetButtonHint(const std::string& hint) { button_->Hint = hint; }
    TBitmap& Glyph() { return button_->Glyph(); }
    void SetGlyph(const TBitmap* glyph);
    int NumGlyphs() const { return button_->NumGlyphs(); }
    void SetNumGlyphs(int count);
    TEditButton* Button() const { return button_; }
    TWinControl* ButtonContainer() const { return container_; }
    TPopupWindow* Popup() const { return popup_; }
    bool PopupVisible() const { return popupVisible_; }
    // The user may change the text: not while read-only.
    bool EditCanModify() override { return !ReadOnly(); }

    virtual void OpenPopup(bool disableEdit);
    void ClosePopup(bool accept);
    void ButtonClickRequest();
    // Never lower than the font and the border need.
    void SetBounds(int left, int top, int width, int height) override;

    TNotifyEvent OnButtonClick;

protected:
    friend class TEditButton;
    // The picture of gkDefault; Free tells the caller to free it.
    virtual TBitmap* GetDefaultGlyph(bool& free)
    {
        free = false;
        return nullptr;
    }
    virtual void ShowPopupAt(POINT screen);
    virtual void HidePopupWindow();
    virtual bool CanAcceptPopupValue(TPopupValue&) { return true; }
    virtual void ApplyPopupValue(const TPopupValue& value);
    virtual void PushValueToPopup(const TPopupValue& value);
    virtual TPopupValue PullValueFromPopup();
    virtual void PopupTextChanged() {}
    virtual void DoButtonClick();

    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void DoEnter() override;
    void Change() override;

    void UpdateGlyph();
    void UpdateButtonBounds();
    void ReserveButtonSpace();
    // Scrolls a text that fits the field back to its first character.
    void ShowTextThatFitsFromItsStart();
    void SetEditCaret();
    int MinEditHeight();

    TPopupWindow* popup_ = nullptr;
    int defaultNumGlyphs_ = 1;
    bool focused_ = false;

private:
    TAlignment editAlignment_ = taLeftJustify;
    TWinControl* container_ = nullptr;
    TEditButton* button_ = nullptr;
    bool readOnly_ = false;
    bool directInput_ = true;
    bool popupVisible_ = false;
    TGlyphKind glyphKind_ = gkCustom;
};
