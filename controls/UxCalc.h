#pragma once
// The keypad calculator: its arithmetic as plain C++, the panel of keys in
// a full (28 keys) or a small (19 keys) layout, and the pop-up that serves
// the calculator edit.
#include <functional>
#include <string>

#include "ExtCtrls.h"
#include "ToolEdit.h"
#include "UxCtrls.h"

// first: the next digit starts a new number; valid: a number is being
// typed; error: only "C" or Escape are taken.
enum TCalcState { csFirst, csValid, csError };

// The calculator's display and arithmetic, without any window.
class TCalculatorLogic {
public:
    std::string Display = "0";
    TCalcState State = csFirst;
    // The operator waiting for its second operand; 0 for none.
    char PendingOperator = 0;
    double Operand = 0;
    double Memory = 0;
    // Significant digits of a shown number, and the most digits typed.
    int Precision = 15;
    bool BeepOnError = true;

    std::function<void()> OnTextChanged;
    // After "=", Enter or "%".
    std::function<void()> OnResult;
    std::function<void()> OnError;
    // After a computed value replaced the display.
    std::function<void()> OnDisplayChanged;
    // Before a key is taken; may change it.
    std::function<void(char& key)> OnCalcKey;

    void SetDisplayText(const std::string& text);
    void ShowNumber(double value);
    // 0 in the error state.
    double ReadNumber() const;
    void EnterError();
    void Clear();
    void StartNumber();
    // One key of "0123456789_./*-+Q%R=", Backspace, "C", Enter, Escape,
    // Ctrl+C (3) and Ctrl+V (22).
    void ProcessKey(char key);

    void MemoryPlus();
    void MemoryStore();
    void MemoryRecall();
    void MemoryClear() { Memory = 0; }

private:
    int MaxDigits() const { return std::max(2, Precision); }
    // A number shown with an exponent (after the sign key, a recall or a
    // paste) is no typed text: digits, the decimal key and Backspace leave
    // it alone, so the display always reads back as a number.
    bool ShowsExponent() const { return Display.find('E') != std::string::npos; }
    void Beep() const;
    void Operate(char key);
};

// A key of the calculator: kinds 1 to 28.
class TCalcButton : public TUxSpeedButton {
public:
    TCalcButton(TComponent* owner, int kind);
    std::string ClassName() const override { return "TCalcButton"; }
    int Kind() const { return kind_; }

protected:
    void WndProc(TMessage& message) override;

private:
    void TakeKeyColor();

    int kind_;
    bool coloring_ = false;
};

enum TCalcLayout { calFull, calSmall };

using TCalcKeyEvent = std::function<void(TObject* sender, char& key)>;

class TCalculatorPanel : public TPanel {
public:
    TCalculatorPanel(TComponent* owner, TCalcLayout layout = calFull);
    std::string ClassName() const override { return "TCalculatorPanel"; }

    TCalculatorLogic& Logic() { return logic_; }
    const std::string& DisplayText() const { return logic_.Display; }
    bool InError() const { return logic_.State == csError; }
    bool BeepOnError = true;
    // The key for the character, or null: "," and "." are the decimal key,
    // Enter "=", Escape "C".
    TCalcButton* FindKey(char key);
    // Clicks the key of the character visibly, or takes it without one.
    void PressKey(char key);
    TLabel* MemoryLabel() const { return memoryLabel_; }

    TNotifyEvent OnTextChanged;
    TNotifyEvent OnResult;
    TNotifyEvent OnError;
    TNotifyEvent OnDisplayChanged;
    TCalcKeyEvent OnCalcKey;
    TNotifyEvent OnOk;
    TNotifyEvent OnCancel;

protected:
    virtual void TextChanged();
    void WndProc(TMessage& message) override;

private:
    void BuildKeys(TCalcLayout layout);
    // Keys and the memory panel look 3-D or flat as Ctl3D says.
    void TakeCtl3D();
    void KeyClick(TCalcButton& key);
    void UpdateMemoryLabel();

    TCalculatorLogic logic_;
    TPanel* memoryPanel_ = nullptr;
    TLabel* memoryLabel_ = nullptr;
};

// The small layout, whose keys take clicks while the focus stays in the edit.
class TLocCalculator : public TCalculatorPanel {
public:
    explicit TLocCalculator(TComponent* owner);
    std::string ClassName() const override { return "TLocCalculator"; }

protected:
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;
};

// The calculator edit's pop-up.
class TPopupCalculator : public TPopupWindow {
public:
    // Scaled from the 96 pixels an inch it is laid out for to PixelsPerInch,
    // with the editor's text direction.
    TPopupCalculator(TWinControl* editor, int pixelsPerInch);
    std::string ClassName() const override { return "TPopupCalculator"; }

    TLocCalculator* Panel() const { return panel_; }

    TPopupValue GetValue() override;
    void SetValue(const TPopupValue& value) override;
    std::string PopupDisplayText() override { return panel_->DisplayText(); }
    void PopupKeyPress(char& key) override;

private:
    TLocCalculator* panel_;
};

// The system's message font in bold, or MS Sans Serif 8 point.
void SetCalculatorFont(TFont& font);
