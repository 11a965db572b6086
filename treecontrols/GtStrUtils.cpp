/*
 * Compares texts case-blind through the Windows user locale, and reads money amounts in
 * ten-thousandths by scanning the text once. The scan keeps sign, fraction and digit state and
 * stops at the first character no amount uses. Sums pass through AddScaled, which holds them at
 * the largest value instead of overflowing.
 */
#include "GtStrUtils.h"

#include "SysUtils.h"

#include <windows.h>

#include <limits>

bool TextEqualsNoCase(const std::string& s1, const std::string& s2)
{
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, s1.data(), static_cast<int>(s1.size()), s2.data(),
                          static_cast<int>(s2.size())) == CSTR_EQUAL;
}

TGtCurrency ParseCurrencyText(const std::string& s)
{
    return ParseCurrencyText(s, FormatSettings());
}

namespace {

constexpr TGtCurrency CurrencyMax = std::numeric_limits<TGtCurrency>::max();

// A + B * C for non-negative terms, held at the currency's largest value.
TGtCurrency AddScaled(TGtCurrency a, TGtCurrency b, TGtCurrency c)
{
    // The test avoids computing b * c: if c exceeds (max - a) / b, then a + b * c would pass the
    // maximum.
    if (b != 0 && c > (CurrencyMax - a) / b) return CurrencyMax;
    return a + b * c;
}

}

TGtCurrency ParseCurrencyText(const std::string& s, const TFormatSettings& settings)
{
    const std::string& currency = settings.CurrencyString;
    const size_t currencyAt = currency.empty() ? std::string::npos : s.find(currency);
    const char thousands = settings.ThousandSeparator;
    TGtCurrency amount = 0;
    // The weight of the next fraction digit: past the fourth it is 0, and
    // those digits add nothing.
    TGtCurrency weight = 0;
    bool inFraction = false;
    bool negative = false;
    bool digitsSeen = false;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (i == currencyAt) {
            // A currency string after a signed amount ends the reading, as in "-12 $ 5".
            if (negative && digitsSeen) break;
            i += currency.size();
            continue;
        }
        if (c == '(' || c == '-') {
            negative = true;
            // A minus after digits marks the amount negative and ends it, so "12-" is -12.
            if (digitsSeen) break;
        } else if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            if (!inFraction) {
                // Whole digits shift the amount by ten and add the digit as ten-thousandths: "12"
                // gives 10000, then 120000.
                amount = AddScaled(0, amount, 10);
                amount = AddScaled(amount, digit, 10000);
            } else {
                amount = AddScaled(amount, digit, weight);
                weight /= 10;
            }
            digitsSeen = true;
        } else if (c == thousands && c != ',' && c != '.') {
            // skipped
        } else if (c == ',' || c == '.' || c == settings.DecimalSeparator) {
            if (inFraction) break;
            inFraction = true;
            // The first fraction digit weighs 1000, so ".5" adds 5000; after four digits the
            // weight is 0.
            weight = 1000;
            // A separator counts as a digit, so a later minus or currency string ends the amount.
            digitsSeen = true;
        } else if (static_cast<unsigned char>(c) >= '!') {
            break;
        }
        ++i;
    }
    return negative ? -amount : amount;
}
