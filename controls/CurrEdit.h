#pragma once
// The numeric edit: a formatted, range-checked number field, and its leaf
// that opens a pop-up calculator from its button. The rules by which typed
// text stays a number are plain functions, in the locale's separators.
#include <string>

#include "ToolEdit.h"

// ---- Number text --------------------------------------------------------------

// Blanks trimmed, thousand separators dropped, "." and "," taken as the
// decimal separator where neither separator is one; "" gives "0", "-" "-0".
std::string NormalizeNumberText(const std::string& text);
// Whether Text, made only of signs, digits, "E" and the decimal separator,
// reads as a number (its first 63 characters).
bool TextIsFloat(const std::string& text, double& value);
// Thousand separators put into the integer part when Grouping is on.
std::string InsertThousandSeparators(const std::string& text, bool grouping);

struct TNumberRange {
    double MinValue = 0;
    double MaxValue = 0;
    unsigned DecimalPlaces = 2;
};
// Value brought into the range: equal bounds set no range; with Min above
// Max only a bound of 0 on the other side leaves the remaining bound in
// force. With Raise, a value that had to change raises ERangeError
// "Value must be between <min> and <max>", the bounds with DecimalPlaces.
double RangeCheckedValue(double value, const TNumberRange& range, bool raise);
// Whether typing Key over the selection leaves a number with at most
// DecimalPlaces decimals before any exponent, and no negative one in a
// range that allows none.
bool KeyKeepsNumber(const std::string& text, int selStart, int selLength, char key, const TNumberRange& range);

// ---- Numeric edit -------------------------------------------------------------

class TCustomNumEdit : public TCustomComboEdit {
public:
    explicit TCustomNumEdit(TComponent* owner);
    ~TCustomNumEdit() override;
    std::string ClassName() const override { return "TCustomNumEdit"; }

    // Of the text shown while not editing.
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    // The typed number, clamped; MinValue when the text is no number.
    double Value();
    void SetValue(double value);
    double MinValue() const { return range_.MinValue; }
    void SetMinValue(double value);
    double MaxValue() const { return range_.MaxValue; }
    void SetMaxValue(double value);
    unsigned DecimalPlaces() const { return range_.DecimalPlaces; }
    void SetDecimalPlaces(unsigned places);
    bool BeepOnError() const { return beepOnError_; }
    void SetBeepOnError(bool beep);
    bool CheckOnExit = false;
    bool ZeroEmpty() const { return zeroEmpty_; }
    void SetZeroEmpty(bool zeroEmpty);
    bool FormatOnEditing() const { return formatOnEditing_; }
    void SetFormatOnEditing(bool formatOnEditing);
    const std::string& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const std::string& format);

    // The Text property as a number: EConvertError for text that is none.
    void SetText(const std::string& text);
    std::string Text() { return TCustomComboEdit::Text(); }
    void Clear() override { SetText(""); }
    // The text from the value again, all selected.
    void Reset() override;
    // The text shown while not editing.
    virtual std::string FormattedText();

protected:
    virtual void ValueToText();
    virtual std::string DefaultDisplayFormat() { return ",0.##"; }
    virtual bool KeyKeepsNumber(char key);
    virtual void SyncPopupSettings() {}
    virtual void ReformatWhileEditing();
    void TextToValue();
    void ValidateOnExit();

    TBitmap* GetDefaultGlyph(bool& free) override;
    void KeyPress(char& key) override;
    void DoEnter() override;
    void DoExit() override;
    void Change() override;
    void WndProc(TMessage& message) override;

private:
    // Sets the edit window's text as the edit's own change.
    void SetEditTextQuietly(const std::string& text);
    // A right-to-left edit's extended style as its mode says, before the
    // system paints it.
    void KeepBiDiExStyle();
    void PaintNumEditText(TMessage& message);
    void Beep();

    TAlignment alignment_ = taRightJustify;
    bool numFocused_ = false;
    double value_ = 0;
    TNumberRange range_;
    bool formatting_ = false;
    bool beepOnError_ = true;
    bool zeroEmpty_ = true;
    bool formatOnEditing_ = false;
    std::string displayFormat_ = ",0.##";
};

class TPopupCalculator;

class TUxCustomCalcEdit : public TCustomNumEdit {
public:
    explicit TUxCustomCalcEdit(TComponent* owner);
    ~TUxCustomCalcEdit() override;
    std::string ClassName() const override { return "TUxCustomCalcEdit"; }

    TPopupCalculator* Calculator() const;

protected:
    void SyncPopupSettings() override;
    // A calculator showing an error has no value to hand back.
    bool CanAcceptPopupValue(TPopupValue& value) override;
};

class TUxCalcEdit : public TUxCustomCalcEdit {
public:
    explicit TUxCalcEdit(TComponent* owner) : TUxCustomCalcEdit(owner) {}
    std::string ClassName() const override { return "TUxCalcEdit"; }
};
