/*
 * Parses a mask string into a list of places (literals, or input places with a kind, a required
 * flag and a case) and uses that list to check typed keys, lay text into the mask, save it and
 * test whether it is complete. TCustomMaskEdit sends typed characters and backspace through the
 * mask and overwrites places, so the literals never move. DoEnter records the text that Escape and
 * Reset bring back. DoExit keeps the focus while a modified edit leaves a required place blank.
 */
#include "Mask.h"

#include <cctype>

// ---- TEditMask ----

TEditMask::TEditMask(const std::string& mask)
{
    std::string body = mask;
    // Example: "(000) 000-0000;0;*" gives the body "(000) 000-0000", saves no literals and blanks
    // with '*'. Without a second ';' the whole rest is the flag and the blank stays '_'. Any flag
    // other than "0", even an empty one, saves literals.
    const size_t firstSection = mask.find(';');
    if (firstSection != std::string::npos) {
        body = mask.substr(0, firstSection);
        const std::string rest = mask.substr(firstSection + 1);
        const size_t second = rest.find(';');
        saveLiterals_ = rest.substr(0, second) != "0";
        if (second != std::string::npos && second + 1 < rest.size()) blank_ = rest[second + 1];
    }
    // The lambda captures this by reference, so each input place records the mode current when it
    // is pushed; literals keep their case.
    TCase caseMode = KeepCase;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        auto place = [&](TKind kind, bool required) { places_.push_back({kind, required, caseMode, 0}); };
        switch (c) {
        case '>':
            caseMode = Upper;
            break;
        case '<':
            if (i + 1 < body.size() && body[i + 1] == '>') {
                caseMode = KeepCase;
                ++i;
            } else {
                caseMode = Lower;
            }
            break;
        case '\\':
            if (++i < body.size()) places_.push_back({Literal, false, KeepCase, body[i]});
            break;
        case '0': place(Digit, true); break;
        case '9': place(Digit, false); break;
        case '#': place(DigitOrSign, false); break;
        case 'L': place(Letter, true); break;
        case 'l': place(Letter, false); break;
        case 'A': place(LetterOrDigit, true); break;
        case 'a': place(LetterOrDigit, false); break;
        case 'C': place(AnyChar, true); break;
        case 'c': place(AnyChar, false); break;
        default: places_.push_back({Literal, false, KeepCase, c});
        }
    }
}

bool TEditMask::IsLiteral(int position) const
{
    return position >= 0 && position < Length() && places_[static_cast<size_t>(position)].Kind == Literal;
}

char TEditMask::Accept(int position, char key) const
{
    // This also refuses Length, which NextInputPlace returns when no input place is left, so
    // typing past the last place does nothing.
    if (position < 0 || position >= Length()) return 0;
    const TPlace& place = places_[static_cast<size_t>(position)];
    const auto c = static_cast<unsigned char>(key);
    bool fits = false;
    switch (place.Kind) {
    case Literal: return 0;
    case Digit: fits = std::isdigit(c); break;
    case DigitOrSign: fits = std::isdigit(c) || key == '+' || key == '-'; break;
    case Letter: fits = std::isalpha(c); break;
    case LetterOrDigit: fits = std::isalnum(c); break;
    case AnyChar: fits = c >= ' '; break;
    }
    if (!fits) return 0;
    if (place.Case == Upper) return static_cast<char>(std::toupper(c));
    if (place.Case == Lower) return static_cast<char>(std::tolower(c));
    return key;
}

int TEditMask::NextInputPlace(int position) const
{
    while (position < Length() && IsLiteral(position)) ++position;
    return position;
}

int TEditMask::PreviousInputPlace(int position) const
{
    while (position >= 0 && IsLiteral(position)) --position;
    return position;
}

std::string TEditMask::Format(const std::string& text) const
{
    std::string edit;
    size_t from = 0;
    for (int i = 0; i < Length(); ++i) {
        const TPlace& place = places_[static_cast<size_t>(i)];
        // A literal consumes a Text character only when it matches, so "1234" and "12/34" both
        // give "12/34" for mask "00/00". An input place consumes one character even when Accept
        // refuses it, so "a5" for mask "00" gives "_5".
        if (place.Kind == Literal) {
            edit += place.Char;
            if (from < text.size() && text[from] == place.Char) ++from;
            continue;
        }
        char c = from < text.size() ? Accept(i, text[from]) : 0;
        if (from < text.size()) ++from;
        edit += c ? c : blank_;
    }
    return edit;
}

std::string TEditMask::Unformat(const std::string& editText) const
{
    std::string text;
    for (int i = 0; i < Length() && i < static_cast<int>(editText.size()); ++i) {
        if (IsLiteral(i) && !saveLiterals_) continue;
        const char c = editText[static_cast<size_t>(i)];
        // A blank in an input place is saved as a space; a literal equal to the blank character
        // stays as it is.
        text += !IsLiteral(i) && c == blank_ ? ' ' : c;
    }
    return text;
}

bool TEditMask::Complete(const std::string& editText) const
{
    for (int i = 0; i < Length(); ++i) {
        const TPlace& place = places_[static_cast<size_t>(i)];
        if (!place.Required) continue;
        // An edit text shorter than the mask counts as blank at the missing places.
        if (i >= static_cast<int>(editText.size()) || editText[static_cast<size_t>(i)] == blank_) return false;
    }
    return true;
}

// ---- TCustomMaskEdit ----

void TCustomMaskEdit::SetEditMask(const std::string& mask)
{
    // The text is read in the old mask's saved form before mask_ is replaced, so the new mask lays
    // the same characters into its own places.
    const std::string text = IsMasked() ? MaskedText() : Text();
    maskText_ = mask;
    mask_ = TEditMask(mask);
    SetMaxLength(mask_.Length());
    SetText(IsMasked() ? mask_.Format(text) : text);
}

void TCustomMaskEdit::SetTextValue(const std::string& text)
{
    TCustomEdit::SetTextValue(IsMasked() ? mask_.Format(text) : text);
}

std::string TCustomMaskEdit::MaskedText()
{
    return IsMasked() ? mask_.Unformat(EditText()) : Text();
}

void TCustomMaskEdit::ValidateEdit()
{
    if (IsMasked() && !mask_.Complete(EditText()))
        throw EMaskEditError("Invalid input value.  Use escape key to abandon changes");
}

void TCustomMaskEdit::Reset()
{
    if (!Modified()) return;
    SetText(textOnEnter_);
    SetModified(false);
}

bool TCustomMaskEdit::TypeChar(char key)
{
    // The place is found from the caret past any literals. Accept refuses place Length, and the
    // key overwrites the place rather than inserting, so the literals stay where they are.
    if (!EditCanModify()) return false;
    const int place = mask_.NextInputPlace(SelStart());
    const char accepted = mask_.Accept(place, key);
    if (!accepted) return false;
    std::string text = EditText();
    text[static_cast<size_t>(place)] = accepted;
    SetText(text);
    SetModified(true);
    SetSelStart(mask_.NextInputPlace(place + 1));
    return true;
}

void TCustomMaskEdit::EraseBefore()
{
    // The blank goes into the nearest input place before the caret and the caret moves there; no
    // other character shifts.
    const int place = mask_.PreviousInputPlace(SelStart() - 1);
    if (place < 0 || !EditCanModify()) return;
    std::string text = EditText();
    text[static_cast<size_t>(place)] = mask_.BlankChar();
    SetText(text);
    SetModified(true);
    SetSelStart(place);
}

void TCustomMaskEdit::WndProc(TMessage& message)
{
    if (IsMasked() && message.Msg == WM_CHAR && !ReadOnly()) {
        const char key = static_cast<char>(message.WParam);
        // Escape on an unmodified edit, and control characters other than backspace, fall through
        // to the base handler. Printable keys and backspace stop here, and a refused key beeps.
        if (key == VK_ESCAPE && Modified()) {
            Reset();
            return;
        }
        if (key == '\b') EraseBefore();
        else if (static_cast<unsigned char>(key) >= ' ' && !TypeChar(key)) MessageBeep(0);
        // Characters of the mask's own handling never reach the system edit,
        // which would shift the literals out of place.
        if (static_cast<unsigned char>(key) >= ' ' || key == '\b') return;
    }
    TCustomEdit::WndProc(message);
}

void TCustomMaskEdit::DoEnter()
{
    textOnEnter_ = EditText();
    TCustomEdit::DoEnter();
}

void TCustomMaskEdit::DoExit()
{
    // Leaving with a required place blank keeps the focus here and says so.
    if (IsMasked() && Modified() && !mask_.Complete(EditText())) {
        // Only a modified edit is held here; the base DoExit is skipped while it is held.
        MessageBeep(MB_ICONWARNING);
        SetFocus();
        return;
    }
    TCustomEdit::DoExit();
}
