// The numeric edit: its number rules, formatting and painting.
#include "CurrEdit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "FlagScope.h"
#include "Forms.h"
#include "SysUtils.h"
#include "UxCalc.h"
#include "UxUtils.h"
#include "uxStrUtils.h"

namespace {

char DecimalSeparator() { return FormatSettings().DecimalSeparator; }
char ThousandSeparator() { return FormatSettings().ThousandSeparator; }

// The numeric edits' button glyph: normal and disabled, loaded on first use
// and kept for the program's life.
std::unique_ptr<TBitmap> editGlyph;

}

// ---- Number text

std::string NormalizeNumberText(const std::string& text)
{
    // Example with decimal ',' and thousand '.': " 1.234,5 " trims to "1.234,5" and loses the '.'
    // to give "1234,5". Both replacements are skipped because each character is a separator. With
    // equal separators nothing is dropped, since that would remove the decimal separator too.
    const char decimal = DecimalSeparator(), thousand = ThousandSeparator();
    std::string s = TrimBlanks(text);
    if (decimal != thousand) s = RemoveChars(s, thousand);
    if (decimal != '.' && thousand != '.') std::replace(s.begin(), s.end(), '.', decimal);
    if (decimal != ',' && thousand != ',') std::replace(s.begin(), s.end(), ',', decimal);
    // Empty text and a lone minus become readable numbers, so a field being cleared or begun with
    // a sign still converts.
    if (s.empty()) return "0";
    if (s == "-") return "-0";
    return s;
}

bool TextIsFloat(const std::string& text, double& value)
{
    if (text.empty()) return false;
    const char decimal = DecimalSeparator();
    // Any other character, a blank or the thousand separator included, rejects the text before
    // conversion is tried.
    for (char c : text)
        if (!(c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E' || c == 'e' || c == decimal)) return false;
    return TryStrToFloat(text.substr(0, 63), value);
}

std::string InsertThousandSeparators(const std::string& text, bool grouping)
{
    std::string s = text;
    std::string sign;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        sign = s.substr(0, 1);
        s.erase(0, 1);
    }
    // The integer digits end at the first decimal separator or exponent letter, whichever comes
    // first; npos from both keeps the whole string.
    const size_t end = std::min(s.find(DecimalSeparator()), s.find_first_of("Ee"));
    const std::string tail = end == std::string::npos ? "" : s.substr(end);
    const std::string digits = s.substr(0, end);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Example: for "1234567" a separator goes before the digits with 6 and 3 digits left,
        // giving "1,234,567" with ',' as thousand separator.
        const size_t fromRight = digits.size() - i;
        if (grouping && i > 0 && fromRight % 3 == 0) grouped += ThousandSeparator();
        grouped += digits[i];
    }
    return sign + grouped + tail;
}

double RangeCheckedValue(double value, const TNumberRange& range, bool raise)
{
    double result = value;
    const double min = range.MinValue, max = range.MaxValue;
    // Example with MinValue 10 and MaxValue 0: only the lower bound holds, so 5 becomes 10 and 500
    // stays. With both bounds 0, or with Min above Max and neither bound 0, the value passes
    // unchanged.
    if (min < max) {
        result = std::clamp(value, min, max);
    } else if (min > max) {
        if (max == 0)
            result = std::max(value, min);
        else if (min == 0)
            result = std::min(value, max);
    }
    if (raise && result != value) {
        // The message's integer placeholders become precision placeholders, each fed DecimalPlaces
        // before its bound.
        const std::string format = ReplaceSubstring(SValueMustBeBetween, "%d", "%.*f");
        const int places = static_cast<int>(range.DecimalPlaces);
        throw ERangeError(Format(format, places, min, places, max));
    }
    return result;
}

bool KeyKeepsNumber(const std::string& text, int selStart, int selLength, char key, const TNumberRange& range)
{
    // The text as it would be after the key replaces the selection; a selection running past the
    // end is cut to the text's length.
    std::string s = text.substr(0, static_cast<size_t>(selStart)) + key +
                    text.substr(std::min(text.size(), static_cast<size_t>(selStart + selLength)));
    s = NormalizeNumberText(s);
    if (const size_t p = s.find(DecimalSeparator()); p != std::string::npos) {
        // Decimals run up to the exponent, or to the end without one.
        const size_t e = s.find_first_of("Ee");
        // Example with '.' as decimal: "1.25E3" has p 1 and e 4, so 2 decimals; "1.25" counts the
        // 2 to the end.
        const size_t decimals = e != std::string::npos && e > p ? e - p - 1 : s.size() - p - 1;
        if (decimals > range.DecimalPlaces) return false;
    }
    double value = 0;
    if (!TextIsFloat(s, value)) return false;
    // "-" alone reads as minus zero: a sign all the same.
    const bool negative = value < 0 || (value == 0 && std::signbit(value));
    // Negatives are refused only when MinValue is not negative and MaxValue is above 0; a range of
    // 0 to 0 allows either sign.
    return !(range.MinValue >= 0 && range.MaxValue > 0 && negative);
}

// ---- TCustomNumEdit

TCustomNumEdit::TCustomNumEdit(TComponent* owner) : TCustomComboEdit(owner)
{
    SetControlStyle(ControlStyle() & ~csSetCaption);
    SetMaxLength(0);
    defaultNumGlyphs_ = 2;
    // The edit starts empty, since the value is 0 and ZeroEmpty is on.
    ValueToText();
    controlState_ |= csCreating;
    SetGlyphKind(gkDefault);
    SetButtonWidth(20);
    controlState_ &= ~csCreating;
}

TCustomNumEdit::~TCustomNumEdit()
{
    // Unhooks the pop-up's close handler so it cannot call into an edit being destroyed.
    if (popup_) popup_->OnCloseUp = nullptr;
}

TBitmap* TCustomNumEdit::GetDefaultGlyph(bool& free)
{
    // The glyph is shared and held by this file, so callers must not free it.
    free = false;
    if (!editGlyph) {
        auto glyph = std::make_unique<TBitmap>();
        glyph->LoadFromResourceName(GetModuleHandleA(nullptr), "CEDITBMP");
        // Stored only once loading has finished, so a load that throws leaves the next call to try
        // again.
        editGlyph = std::move(glyph);
    }
    return editGlyph.get();
}

void TCustomNumEdit::Beep()
{
    if (beepOnError_) MessageBeep(0);
}

void TCustomNumEdit::SetEditTextQuietly(const std::string& text)
{
    // formatting_ is held through the call, so Change skips the change that this text raises.
    TFlagScope guard(formatting_);
    TControl::SetText(text);
}

void TCustomNumEdit::SetAlignment(TAlignment alignment)
{
    if (alignment_ == alignment) return;
    alignment_ = alignment;
    Invalidate();
}

double TCustomNumEdit::Value()
{
    // Outside design time the text is read again first; text that is no number leaves MinValue as
    // the value.
    if (!(ComponentState() & csDesigning)) {
        try {
            TextToValue();
        } catch (const Exception&) {
            value_ = range_.MinValue;
        }
    }
    return value_;
}

void TCustomNumEdit::SetValue(double value)
{
    value_ = RangeCheckedValue(value, range_, false);
    ValueToText();
    Invalidate();
}

void TCustomNumEdit::SetMinValue(double value)
{
    if (range_.MinValue == value) return;
    range_.MinValue = value;
    // Sets the current value again, so it is clamped to the new bound and the text follows.
    SetValue(value_);
}

void TCustomNumEdit::SetMaxValue(double value)
{
    if (range_.MaxValue == value) return;
    range_.MaxValue = value;
    SetValue(value_);
}

void TCustomNumEdit::SetDecimalPlaces(unsigned places)
{
    if (range_.DecimalPlaces == places) return;
    range_.DecimalPlaces = places;
    ValueToText();
    Invalidate();
}

void TCustomNumEdit::SetBeepOnError(bool beep)
{
    if (beepOnError_ == beep) return;
    beepOnError_ = beep;
    SyncPopupSettings();
}

void TCustomNumEdit::SetZeroEmpty(bool zeroEmpty)
{
    if (zeroEmpty_ == zeroEmpty) return;
    zeroEmpty_ = zeroEmpty;
    ValueToText();
}

void TCustomNumEdit::SetDisplayFormat(const std::string& format)
{
    if (displayFormat_ == format) return;
    displayFormat_ = format;
    Invalidate();
    ValueToText();
}

void TCustomNumEdit::SetFormatOnEditing(bool formatOnEditing)
{
    if (formatOnEditing_ == formatOnEditing) return;
    formatOnEditing_ = formatOnEditing;
    // Text is left-aligned while typing unless it is formatted as it is typed.
    SetEditAlignment(formatOnEditing ? alignment_ : taLeftJustify);
    if (formatOnEditing && numFocused_) {
        ReformatWhileEditing();
    } else if (numFocused_) {
        // Turning formatting off while focused rewrites the text from the value, dropping the
        // inserted separators.
        TextToValue();
        ValueToText();
    }
}

void TCustomNumEdit::SetText(const std::string& text)
{
    // A stream sets the value itself; a window's builder sets the text.
    if (ComponentState() & csReading) return;
    // Text that is no number throws from StrToFloat and leaves the value as it was.
    value_ = RangeCheckedValue(StrToFloat(NormalizeNumberText(text)), range_, false);
    ValueToText();
    Invalidate();
}

void TCustomNumEdit::Reset()
{
    ValueToText();
    if (DirectInput()) SelectAll();
}

void TCustomNumEdit::ValueToText()
{
    const unsigned places = range_.DecimalPlaces;
    // Example: 2 places gives the mask "0.##". 0 places gives "0". A zero value with ZeroEmpty
    // shows no text at all.
    const std::string mask = places == 0 ? "0" : "0." + RepeatChar('#', static_cast<int>(places));
    SetEditTextQuietly(value_ != 0 || !zeroEmpty_ ? FormatFloat(mask, value_) : "");
}

std::string TCustomNumEdit::FormattedText()
{
    return displayFormat_.empty() ? FloatToStr(value_) : FormatFloat(displayFormat_, value_);
}

void TCustomNumEdit::TextToValue()
{
    // Any exception from validation or conversion passes to the caller; only Value catches it.
    ValidateEdit();
    value_ = RangeCheckedValue(StrToFloat(NormalizeNumberText(TCustomComboEdit::Text())), range_, false);
}

void TCustomNumEdit::ValidateOnExit()
{
    // Only checks: the result is dropped, and a value out of range raises ERangeError when
    // CheckOnExit is on.
    if (!(ComponentState() & csDesigning) && CheckOnExit)
        RangeCheckedValue(StrToFloat(NormalizeNumberText(TCustomComboEdit::Text())), range_, true);
}

bool TCustomNumEdit::KeyKeepsNumber(char key)
{
    return ::KeyKeepsNumber(TCustomComboEdit::Text(), SelStart(), SelLength(), key, range_);
}

void TCustomNumEdit::ReformatWhileEditing()
{
    TFlagScope guard(formatting_);
    std::string s = TCustomComboEdit::Text();
    const int selStart = SelStart();
    const int oldLength = static_cast<int>(s.size());
    // Empty text and a lone minus are kept as typed, so they are not turned into "0" or "-0".
    if (!s.empty() && s != "-") s = NormalizeNumberText(s);
    s = InsertThousandSeparators(s, displayFormat_.find(',') != std::string::npos);
    TControl::SetText(s);
    if (HandleAllocated() && GetFocus() == Handle() && !(ComponentState() & csDesigning))
        SetSelStart(static_cast<int>(s.size()) + selStart - oldLength);
}

// ---- Keys and focus

void TCustomNumEdit::KeyPress(char& key)
{
    static const std::string calculatorKeys = "\b\r%*+,-./0123456789=CQR_";
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    // The thousand separator is left to the edit even when it is '.' or ','.
    if (popup_ && PopupVisible() && key != ThousandSeparator() &&
        (calculatorKeys.find(upper) != std::string::npos || key == DecimalSeparator())) {
        popup_->PopupKeyPress(key);
        key = 0;
        return;
    }
    // Either '.' or ',' types the decimal separator, unless that key is the thousand separator.
    if ((key == '.' || key == ',') && key != ThousandSeparator()) key = DecimalSeparator();
    TCustomComboEdit::KeyPress(key);
    // A printable key that would break the number is swallowed with a beep; Escape restores the
    // text from the value.
    if (static_cast<unsigned char>(key) >= ' ' && !KeyKeepsNumber(key)) {
        key = 0;
        Beep();
    } else if (key == '\x1b') {
        Reset();
        key = 0;
    }
}

void TCustomNumEdit::DoEnter()
{
    // The first entry switches from the formatted display to the plain edit text.
    if (!numFocused_) {
        numFocused_ = true;
        Invalidate();
        ValueToText();
    }
    if (formatOnEditing_) ReformatWhileEditing();
    TCustomComboEdit::DoEnter();
}

void TCustomNumEdit::DoExit()
{
    // On a bad number the focus is taken back with the text selected and the exception still
    // propagates. numFocused_ stays set and the base DoExit is not reached.
    try {
        ValidateOnExit();
        TextToValue();
    } catch (...) {
        if (DirectInput()) SelectAll();
        if (CanFocus()) SetFocus();
        throw;
    }
    numFocused_ = false;
    Invalidate();
    ValueToText();
    if (HandleAllocated()) SetSelStart(0);
    TCustomComboEdit::DoExit();
}

void TCustomNumEdit::Change()
{
    // Changes made by the edit's own formatting are not passed on, so ReformatWhileEditing does
    // not call itself again.
    if (formatting_) return;
    if (formatOnEditing_ && numFocused_) ReformatWhileEditing();
    TCustomComboEdit::Change();
}

// ---- Messages and painting

void TCustomNumEdit::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_PAINT:
        // While focused, with no pop-up and no paint copy, the system edit paints its own text.
        // Otherwise the formatted text is drawn here and the base never sees the message.
        if (numFocused_ && !PopupVisible() && !(ControlState() & csPaintCopy)) {
            KeepBiDiExStyle();
            break;
        }
        PaintNumEditText(message);
        return;
    case WM_PASTE: {
        // Keeps the text from before the paste, so a paste that leaves no number can be undone.
        const std::string before = TCustomComboEdit::Text();
        TCustomComboEdit::WndProc(message);
        try {
            TextToValue();
        } catch (const Exception&) {
            SetEditTextQuietly(before);
            SelectAll();
            if (CanFocus()) SetFocus();
            Beep();
        }
        return;
    }
    }
    TCustomComboEdit::WndProc(message);
}

void TCustomNumEdit::KeepBiDiExStyle()
{
    if (!UseRightToLeftReading()) return;
    // Written only when it differs: right-to-left reading always on, right alignment as the
    // control's mode says.
    const LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_EXSTYLE);
    LONG_PTR wanted = style | WS_EX_RTLREADING;
    wanted = UseRightToLeftAlignment() ? wanted | WS_EX_RIGHT : wanted & ~WS_EX_RIGHT;
    if (wanted != style) SetWindowLongPtrA(Handle(), GWL_EXSTYLE, wanted);
}

void TCustomNumEdit::PaintNumEditText(TMessage& message)
{
    // While the pop-up shows, its display text is drawn in place of the formatted value.
    const std::string text = popup_ && PopupVisible() ? popup_->PopupDisplayText() : FormattedText();
    PAINTSTRUCT paint{};
    // A DC passed in WParam is painted into directly; otherwise the BeginPaint and EndPaint pair
    // is used.
    HDC dc = message.WParam ? reinterpret_cast<HDC>(message.WParam) : BeginPaint(Handle(), &paint);
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.SetFont(*Font());
    if (!Enabled() && Color() != clGrayText) canvas.Font().SetColor(clGrayText);
    RECT rect = ClientRect();
    // A sunken border lies outside the client area; the flat one is
    // framed inside it.
    const bool bordered = BorderStyle() == bsSingle;
    if (bordered && !Ctl3D()) {
        canvas.Brush().SetColor(clWindowFrame);
        canvas.FrameRect(rect);
        InflateRect(&rect, -1, -1);
    }
    // Text offset: 0 with no border, 1 inside a sunken border, 2 inside the framed flat one, plus
    // the edit's left margin.
    const int inset = !bordered ? 0 : Ctl3D() ? 1 : 2;
    const int left = inset + LOWORD(SendMessageA(Handle(), EM_GETMARGINS, 0, 0));
    int x = left;
    if (!PopupVisible()) {
        const int width = canvas.TextWidth(text) + (ButtonWidth() > 0 ? 1 : 0);
        const int clientWidth = ClientWidth();
        const TAlignment alignment = BiDiAlignment(*this, alignment_);
        // Example: client width 100, button 20, text 30, left 3: right-aligned text starts at
        // 100-20-30-3-2 = 45.
        if (alignment == taRightJustify) x = clientWidth - ButtonWidth() - width - left - 2;
        if (alignment == taCenter) x = (clientWidth - ButtonWidth() - width) / 2;
    }
    canvas.Brush().SetColor(Color());
    canvas.Brush().SetStyle(bsSolid);
    canvas.TextRect(rect, x, inset, text);
    canvas.SetHandle(nullptr);
    if (!message.WParam) EndPaint(Handle(), &paint);
    message.Result = 0;
}

// ---- TUxCustomCalcEdit

TUxCustomCalcEdit::TUxCustomCalcEdit(TComponent* owner) : TCustomNumEdit(owner)
{
    controlState_ |= csCreating;
    popup_ = new TPopupCalculator(this, Screen->PixelsPerInch());
    // Closing the calculator ends the pop-up through ClosePopup, with whether its value is
    // accepted.
    popup_->OnCloseUp = [this](TObject*, bool accept) { ClosePopup(accept); };
    SyncPopupSettings();
    controlState_ &= ~csCreating;
}

TUxCustomCalcEdit::~TUxCustomCalcEdit()
{
    // Unhooks the close handler, whose lambda holds this edit, before the edit goes.
    popup_->OnCloseUp = nullptr;
}

TPopupCalculator* TUxCustomCalcEdit::Calculator() const
{
    return static_cast<TPopupCalculator*>(popup_);
}

void TUxCustomCalcEdit::SyncPopupSettings()
{
    if (popup_) Calculator()->Panel()->BeepOnError = BeepOnError();
}

bool TUxCustomCalcEdit::CanAcceptPopupValue(TPopupValue&)
{
    return !Calculator()->Panel()->InError();
}
