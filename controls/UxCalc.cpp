// The calculator: arithmetic, keys, panels and the edit's pop-up.
#include "UxCalc.h"

#include <cmath>
#include <memory>

#include "Clipbrd.h"
#include "FlagScope.h"
#include "SysUtils.h"
#include "UxUtils.h"
#include "uxStrUtils.h"

namespace {

// The characters of kinds 1 to 22, by tag (kind - 1).
const std::string KeyString = std::string("0123456789_./*-+Q%R=") + '\b' + 'C';
// Key kinds run from 1 to 28. KeyPlaces is indexed by kind - 1.
constexpr int KindCount = 28;

// Where a key sits in the full and the small layout, which picture it takes from CALCBTNS, and the
// colour of its caption.
struct TKeyPlace {
    POINT Full;
    POINT Small;  // x 0: not in the small layout
    int GlyphCell;  // of CALCBTNS in the full layout, -1 none
    TColor Color;
};

// Kinds 1 to 28.
const TKeyPlace KeyPlaces[KindCount] = {
    {{47, 104}, {6, 75}, -1, clBtnText},   {{47, 80}, {6, 52}, -1, clBtnText},    {{85, 80}, {29, 52}, -1, clBtnText},
    {{123, 80}, {52, 52}, -1, clBtnText},  {{47, 56}, {6, 29}, -1, clBtnText},    {{85, 56}, {29, 29}, -1, clBtnText},
    {{123, 56}, {52, 29}, -1, clBtnText},  {{47, 32}, {6, 6}, -1, clBtnText},     {{85, 32}, {29, 6}, -1, clBtnText},
    {{123, 32}, {52, 6}, -1, clBtnText},   {{85, 104}, {52, 75}, 2, clBtnText},   {{123, 104}, {29, 75}, -1, clBtnText},
    {{161, 32}, {75, 6}, -1, clPurple},    {{161, 56}, {75, 29}, 3, clPurple},    {{161, 80}, {75, 52}, 4, clPurple},
    {{161, 104}, {75, 75}, 5, clPurple},   {{199, 32}, {0, 0}, -1, clNavy},       {{199, 56}, {0, 0}, -1, clNavy},
    {{199, 80}, {0, 0}, -1, clNavy},       {{199, 104}, {52, 98}, -1, clPurple},  {{145, 6}, {29, 98}, -1, clMaroon},
    {{191, 6}, {6, 98}, -1, clMaroon},     {{5, 104}, {0, 0}, -1, clNavy},        {{5, 80}, {0, 0}, -1, clNavy},
    {{5, 56}, {0, 0}, -1, clNavy},         {{5, 32}, {0, 0}, -1, clNavy},         {{47, 6}, {0, 0}, 1, clBtnText},
    {{85, 6}, {0, 0}, 0, clBtnText},
};

enum : int { kindSign = 11, kindDecimal = 12, kindEquals = 20, kindBack = 21, kindClear = 22, kindMemoryPlus = 23,
             kindMemoryStore, kindMemoryRecall, kindMemoryClear, kindOk, kindCancel };

// Kinds 1 to 10 give the digits 0 to 9. The decimal key shows the separator of the current format
// settings. Kinds from kindSign up are read from the table starting at index 0. kindOk and
// kindCancel get empty captions: in the full layout they carry pictures, and the small layout has
// no place for them.
std::string KeyCaption(int kind)
{
    static const char* const captions[] = {"", "", "/", "*", "-", "+", "sqrt", "%", "1/x", "=", "<-", "C",
                                           "MP", "MS", "MR", "MC", "", ""};
    if (kind <= 10) return std::string(1, static_cast<char>('0' + kind - 1));
    if (kind == kindSign) return std::string(1, static_cast<char>(177));
    if (kind == kindDecimal) return std::string(1, FormatSettings().DecimalSeparator);
    return captions[kind - kindSign];
}

// The six 14 x 13 pictures of the full layout's keys, loaded on first use.
TBitmap& CalcButtonsBitmap()
{
    // Loaded once and kept for the rest of the process. Every full-layout panel takes its pictures
    // from it.
    static std::unique_ptr<TBitmap> bitmap;
    if (!bitmap) {
        auto loaded = std::make_unique<TBitmap>();
        loaded->LoadFromResourceName(GetModuleHandleA(nullptr), "CALCBTNS");
        bitmap = std::move(loaded);
    }
    return *bitmap;
}

}

// ---- TCalculatorLogic

void TCalculatorLogic::Beep() const
{
    if (BeepOnError) MessageBeep(0);
}

void TCalculatorLogic::SetDisplayText(const std::string& text)
{
    // OnTextChanged fires only when the text really changes.
    if (Display == text) return;
    Display = text;
    if (OnTextChanged) OnTextChanged();
}

// Formats the number in general form to MaxDigits significant digits. OnDisplayChanged fires only
// when that text differs from the display, after OnTextChanged.
void TCalculatorLogic::ShowNumber(double value)
{
    // A result past the largest number is no number to go on with.
    if (!std::isfinite(value)) {
        EnterError();
        return;
    }
    const std::string text = FloatToStrF(value, ffGeneral, MaxDigits(), 0);
    if (text == Display) return;
    SetDisplayText(text);
    if (OnDisplayChanged) OnDisplayChanged();
}

double TCalculatorLogic::ReadNumber() const
{
    // In error, the display reads as 0, so no operation tries to parse its text.
    return State == csError ? 0 : StrToFloat(Trim(Display));
}

void TCalculatorLogic::EnterError()
{
    State = csError;
    SetDisplayText("Error");
    Beep();
    if (OnError) OnError();
}

// csFirst makes the next digit start a new number. A pending '=' means the next operator has
// nothing to apply.
void TCalculatorLogic::Clear()
{
    State = csFirst;
    ShowNumber(0);
    PendingOperator = '=';
}

// Only the first key of a new number acts here: the display becomes "0" for that key to extend,
// and the state becomes csValid.
void TCalculatorLogic::StartNumber()
{
    if (State != csFirst) return;
    State = csValid;
    SetDisplayText("0");
}

// Applies the pending operator to Operand and the display, but only while a number is being typed.
// Then the key becomes the pending operator and the display the new operand. So two operators in a
// row only replace the pending one. For example, 200 + 10 % gives r = 200 * 10 / 100 = 20 and
// shows 220, while 200 * 10 % gives r = 0.1 and shows 20. A pending '=' changes nothing.
void TCalculatorLogic::Operate(char key)
{
    if (State == csValid) {
        State = csFirst;
        double r = ReadNumber();
        if (key == '%') {
            if (PendingOperator == '*' || PendingOperator == '/') r /= 100;
            if (PendingOperator == '+' || PendingOperator == '-') r = Operand * r / 100;
        }
        switch (PendingOperator) {
        case '*': ShowNumber(Operand * r); break;
        case '+': ShowNumber(Operand + r); break;
        case '-': ShowNumber(Operand - r); break;
        case '/':
            if (r != 0)
                ShowNumber(Operand / r);
            else
                EnterError();
            break;
        }
    }
    PendingOperator = key;
    Operand = ReadNumber();
    if ((key == '\r' || key == '%' || key == '=') && OnResult) OnResult();
}

void TCalculatorLogic::ProcessKey(char key)
{
    // Keys are upper-cased. In error, every key but C becomes 0 and matches no branch. OnCalcKey
    // may still change the key before it is used.
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    if (State == csError && c != 'C') c = 0;
    if (OnCalcKey) OnCalcKey(c);
    const char decimal = FormatSettings().DecimalSeparator;
    if (c == ',' || c == '.' || c == decimal) {
        StartNumber();
        // A separator is added only once, and never while an exponent is shown.
        if (!ShowsExponent() && Display.find(decimal) == std::string::npos) SetDisplayText(Display + decimal);
    } else if (c == 3) {
        Clipboard()->SetAsText(Display);
    } else if (c == '\b') {
        StartNumber();
        if (ShowsExponent()) return;
        // Removing the last digit, or the digit after a lone minus, leaves "0".
        if (Display.size() == 1 || (Display.size() == 2 && Display[0] == '-'))
            SetDisplayText("0");
        else
            SetDisplayText(Display.substr(0, Display.size() - 1));
    } else if (c == '\r' || c == '%' || c == '*' || c == '+' || c == '-' || c == '/' || c == '=') {
        Operate(c);
    } else if (c == 22) {
        // Code 22 pastes clipboard text, with the currency string removed and blanks trimmed. Text
        // that does not parse shows "0". Nothing happens unless the clipboard holds text.
        if (Clipboard()->HasFormat(CF_TEXT)) {
            double value = 0;
            const std::string text = Trim(ReplaceSubstring(Clipboard()->AsText(), FormatSettings().CurrencyString, ""));
            if (TryStrToFloat(text, value))
                ShowNumber(value);
            else
                SetDisplayText("0");
        }
    } else if (c == '\x1b' || c == 'C') {
        Clear();
    } else if (c >= '0' && c <= '9') {
        StartNumber();
        if (ShowsExponent()) return;
        // A display of "0" is replaced, not extended. A minus sign does not count toward the
        // limit. With MaxDigits 15, "-" plus 15 digits is allowed, and the 16th digit beeps.
        const std::string text = Display == "0" ? "" : Display;
        const size_t limit = MaxDigits() + (!text.empty() && text[0] == '-' ? 1 : 0);
        if (text.size() < limit)
            SetDisplayText(text + c);
        else
            Beep();
    } else if (c == 'Q' && State != csError) {
        // A result ends the number being typed, so the next digit starts a new one. A negative
        // root or a reciprocal of zero goes to the error state.
        State = csFirst;
        if (const double value = ReadNumber(); value >= 0)
            ShowNumber(std::sqrt(value));
        else
            EnterError();
    } else if (c == 'R' && State != csError) {
        State = csFirst;
        if (const double value = ReadNumber(); value != 0)
            ShowNumber(1 / value);
        else
            EnterError();
    } else if (c == '_') {
        ShowNumber(-ReadNumber());
    }
}

void TCalculatorLogic::MemoryPlus()
{
    // Memory keys do nothing in error, and end the number being typed.
    if (State == csError) return;
    State = csFirst;
    Memory += ReadNumber();
}

void TCalculatorLogic::MemoryStore()
{
    if (State == csError) return;
    State = csFirst;
    Memory = ReadNumber();
}

void TCalculatorLogic::MemoryRecall()
{
    if (State == csError) return;
    State = csFirst;
    // StartNumber runs after csFirst is set, so the recalled value counts as a typed number and
    // the next operator applies it.
    StartNumber();
    ShowNumber(Memory);
}

// ---- Keys

TCalcButton::TCalcButton(TComponent* owner, int kind) : TUxSpeedButton(owner), kind_(kind)
{
    // Keys up to Clear get kind - 1 as their Tag, which is the position of their character in
    // KeyString. FindKey relies on this. Any other key gets -1, which no character matches.
    Tag = kind <= kindClear ? kind - 1 : -1;
    SetStyle(bsNew);
    TakeKeyColor();
}

void TCalcButton::TakeKeyColor()
{
    // coloring_ stops TakeKeyColor from running again while it is setting the font.
    if (coloring_) return;
    TFlagScope guard(coloring_);
    if (Parent()) Font()->Assign(Parent()->Font());
    Font()->SetColor(KeyPlaces[kind_ - 1].Color);
}

void TCalcButton::WndProc(TMessage& message)
{
    // The parent's font, in the key's own colour: taken here, since a font
    // of its own colour is no longer the parent's for the class library.
    if (message.Msg == CM_PARENTFONTCHANGED) {
        TakeKeyColor();
        return;
    }
    TUxSpeedButton::WndProc(message);
}

// ---- TCalculatorPanel

void SetCalculatorFont(TFont& font)
{
    // Uses the system's message font when the query succeeds, with a fixed fallback otherwise. It
    // is bold either way.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        font.SetHandle(CreateFontIndirectA(&metrics.lfMessageFont));
    } else {
        font.SetName("MS Sans Serif");
        font.SetSize(8);
        font.SetColor(clWindowText);
    }
    font.SetStyle(font.GetStyle() | fsBold);
}

TCalculatorPanel::TCalculatorPanel(TComponent* owner, TCalcLayout layout) : TPanel(owner)
{
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    SetColor(clBtnFace);
    SetParentColor(true);
    // The logic's events are passed on with the panel as sender.
    logic_.OnTextChanged = [this] { TextChanged(); };
    logic_.OnResult = [this] {
        if (OnResult) OnResult(this);
    };
    logic_.OnError = [this] {
        if (OnError) OnError(this);
    };
    logic_.OnDisplayChanged = [this] {
        if (OnDisplayChanged) OnDisplayChanged(this);
    };
    logic_.OnCalcKey = [this](char& key) {
        if (OnCalcKey) OnCalcKey(this, key);
    };
    // The full layout is 240 x 129, with a memory indicator. The small layout is 98 x 124 and has
    // no indicator, so memoryLabel_ and memoryPanel_ stay null.
    if (layout == calFull) {
        SetBounds(0, 0, 240, 129);
        SetCalculatorFont(*Font());
        memoryPanel_ = new TPanel(this);
        memoryPanel_->SetBounds(6, 7, 34, 20);
        memoryPanel_->SetBevelInner(bvLowered);
        memoryPanel_->SetBevelOuter(bvNone);
        memoryPanel_->SetParentColor(true);
        memoryPanel_->SetParent(this);
        memoryLabel_ = new TLabel(this);
        memoryLabel_->SetAutoSize(false);
        memoryLabel_->SetBounds(3, 3, 26, 14);
        memoryLabel_->SetAlignment(taCenter);
        memoryLabel_->SetParent(memoryPanel_);
        memoryLabel_->Font()->Assign(Font());
        memoryLabel_->Font()->SetStyle(0);
    } else {
        SetBounds(0, 0, 98, 124);
        SetControlStyle(ControlStyle() | csReplicatable);
    }
    BuildKeys(layout);
}

void TCalculatorPanel::BuildKeys(TCalcLayout layout)
{
    for (int kind = 1; kind <= KindCount; ++kind) {
        const TKeyPlace& place = KeyPlaces[kind - 1];
        const POINT at = layout == calFull ? place.Full : place.Small;
        // A place with x 0 means the key has no place in this layout, so the small layout skips
        // kinds such as the memory keys and OK.
        if (at.x <= 0) continue;
        auto* key = new TCalcButton(this, kind);
        int width = 21, height = 21;
        if (layout == calFull) {
            width = kind == kindBack || kind == kindClear ? 44 : 36;
            height = 22;
        } else if (kind == kindEquals) {
            width = 44;
        }
        key->SetBounds(at.x, at.y, width, height);
        // The picture comes from the strip of 6 cells, as cell GlyphCell.
        if (layout == calFull && place.GlyphCell >= 0) {
            TBitmap cell;
            ExtractGlyphCell(CalcButtonsBitmap(), cell, 6, place.GlyphCell, 1);
            key->SetGlyph(&cell);
        } else {
            key->SetCaption(KeyCaption(kind));
        }
        key->OnClick = [this, key](TObject*) { KeyClick(*key); };
        key->SetParent(this);
        // Sent after SetParent, so that the key takes its parent's font in its own colour.
        key->Perform(CM_PARENTFONTCHANGED);
    }
}

void TCalculatorPanel::TextChanged()
{
    if (OnTextChanged) OnTextChanged(this);
}

void TCalculatorPanel::UpdateMemoryLabel()
{
    // "M" shows while the memory holds anything but zero.
    if (memoryLabel_) memoryLabel_->SetCaption(logic_.Memory != 0 ? "M" : "");
}

void TCalculatorPanel::KeyClick(TCalcButton& key)
{
    // BeepOnError is copied into the logic before each key, so a change to the panel's setting
    // takes effect on the next key.
    logic_.BeepOnError = BeepOnError;
    const int kind = key.Kind();
    // Character keys go through ProcessKey and return before the memory label is updated.
    if (kind <= kindClear) {
        logic_.ProcessKey(kind == kindDecimal ? FormatSettings().DecimalSeparator : KeyString[kind - 1]);
        return;
    }
    switch (kind) {
    case kindMemoryPlus: logic_.MemoryPlus(); break;
    case kindMemoryStore: logic_.MemoryStore(); break;
    case kindMemoryRecall: logic_.MemoryRecall(); break;
    case kindMemoryClear: logic_.MemoryClear(); break;
    case kindOk:
        if (InError()) {
            if (BeepOnError) MessageBeep(0);
        } else {
            // Rewrites typed text in its formatted form before OnOk, so the accepted value matches
            // the display.
            logic_.ShowNumber(logic_.ReadNumber());
            if (OnOk) OnOk(this);
        }
        break;
    case kindCancel:
        if (OnCancel) OnCancel(this);
        break;
    }
    UpdateMemoryLabel();
}

// Maps ',', '.' and the locale separator to '.', Enter to '=' and Escape to 'C', then matches the
// character's position in KeyString against each key's Tag. For example, '+' is at position 15,
// which is kind 16. Returns null when this layout has no such key.
TCalcButton* TCalculatorPanel::FindKey(char key)
{
    if (key == ',' || key == '.' || key == FormatSettings().DecimalSeparator) key = '.';
    if (key == '\r') key = '=';
    if (key == '\x1b') key = 'C';
    const size_t tag = KeyString.find(static_cast<char>(std::toupper(static_cast<unsigned char>(key))));
    if (tag == std::string::npos) return nullptr;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* button = dynamic_cast<TCalcButton*>(Controls(i)); button && button->Tag == static_cast<int>(tag))
            return button;
    return nullptr;
}

// A key on the panel is clicked, so it shows the press and runs KeyClick. A character without a
// key goes straight to the logic.
void TCalculatorPanel::PressKey(char key)
{
    logic_.BeepOnError = BeepOnError;
    if (TCalcButton* button = FindKey(key))
        button->SimulateClick();
    else
        logic_.ProcessKey(key);
}

void TCalculatorPanel::WndProc(TMessage& message)
{
    TPanel::WndProc(message);
    // Restyles the keys and the memory indicator after the base class has handled the 3D change.
    if (message.Msg == CM_CTL3DCHANGED) TakeCtl3D();
}

void TCalculatorPanel::TakeCtl3D()
{
    const bool ctl3D = Ctl3D();
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* button = dynamic_cast<TCalcButton*>(Controls(i))) button->SetStyle(ctl3D ? bsNew : bsWin31);
    if (!memoryPanel_) return;
    memoryPanel_->SetBevelInner(ctl3D ? bvLowered : bvNone);
    memoryPanel_->SetBorderStyle(ctl3D ? bsNone : bsSingle);
}

// ---- The small layout and the pop-up

TLocCalculator::TLocCalculator(TComponent* owner) : TCalculatorPanel(owner, calSmall)
{
    // Disabled so that it never takes the focus from the edit.
    SetControlStyle(ControlStyle() | csCaptureMouse | csClickEvents | csDoubleClicks);
    SetEnabled(false);
    SetTabStop(false);
}

void TLocCalculator::CreateParams(TCreateParams& params)
{
    TCalculatorPanel::CreateParams(params);
    // The window is created enabled and out of the tab order, although the control is disabled.
    params.Style &= ~(WS_DISABLED | WS_TABSTOP);
}

void TLocCalculator::WndProc(TMessage& message)
{
    TCalculatorPanel::WndProc(message);
    // Disabled, the panel never takes the focus from the edit; its window
    // stays enabled, so its keys take the mouse.
    if (message.Msg == CM_ENABLEDCHANGED && HandleAllocated()) EnableWindow(Handle(), TRUE);
}

namespace {

// Control and everything in it placed and sized by Multiplier / Divider.
void ScaleControls(TControl& control, int multiplier, int divider)
{
    // Scales the position and the size, then recurses into every child control.
    control.SetBounds(MulDiv(control.Left(), multiplier, divider), MulDiv(control.Top(), multiplier, divider),
                      MulDiv(control.Width(), multiplier, divider), MulDiv(control.Height(), multiplier, divider));
    if (auto* parent = dynamic_cast<TWinControl*>(&control))
        for (int i = 0; i < parent->ControlCount(); ++i) ScaleControls(*parent->Controls(i), multiplier, divider);
}

}

// A 104 x 127 pop-up filled by a small calculator with 15 digits of precision. A result key
// accepts the value and closes the pop-up.
TPopupCalculator::TPopupCalculator(TWinControl* editor, int pixelsPerInch) : TPopupWindow(editor)
{
    SetBounds(0, 0, 104, 127);
    SetColor(clBtnFace);
    SetCalculatorFont(*Font());
    if (editor) SetBiDiMode(editor->BiDiMode());
    panel_ = new TLocCalculator(this);
    panel_->SetAlign(alClient);
    panel_->SetBevelOuter(bvRaised);
    panel_->Logic().Precision = 15;
    panel_->SetParentFont(true);
    panel_->SetParent(this);
    panel_->OnTextChanged = [this](TObject*) {
        // The edit is repainted on every change of the calculator's text.
        if (Editor()) Editor()->Invalidate();
    };
    panel_->OnResult = [this](TObject*) {
        // A result while in error leaves the pop-up open.
        if (panel_->InError()) return;
        panel_->Logic().ShowNumber(panel_->Logic().ReadNumber());
        FinishPopup(true);
    };
    // The sizes are set for 96 pixels per inch and scaled to the screen's density. At 144, the
    // width becomes 104 * 144 / 96 = 156.
    if (pixelsPerInch != 96 && !(ComponentState() & csDesigning)) ScaleControls(*this, pixelsPerInch, 96);
}

TPopupValue TPopupCalculator::GetValue()
{
    // In error, the value passed back is 0.0, with a beep if enabled.
    if (panel_->InError()) {
        if (panel_->BeepOnError) MessageBeep(0);
        return 0.0;
    }
    const double value = panel_->Logic().ReadNumber();
    panel_->Logic().ShowNumber(value);
    return value;
}

void TPopupCalculator::SetValue(const TPopupValue& value)
{
    TCalculatorLogic& logic = panel_->Logic();
    // An empty or unparsable value shows 0. Resetting the state and operator makes the first key
    // start a new number with nothing pending.
    const std::string text = PopupValueText(value);
    double number = 0;
    if (!text.empty() && !TryStrToFloat(text, number)) number = 0;
    logic.ShowNumber(number);
    logic.State = csFirst;
    logic.PendingOperator = '=';
}

void TPopupCalculator::PopupKeyPress(char& key)
{
    // Keys typed in the edit press the matching calculator key.
    panel_->PressKey(key);
}
