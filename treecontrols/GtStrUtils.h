#pragma once
// Text comparison and the reading of money amounts from free-form text.
#include <cstdint>
#include <string>

struct TFormatSettings;

// The user's locale compares the texts, ignoring case.
bool TextEqualsNoCase(const std::string& s1, const std::string& s2);

// A currency value: a count of ten-thousandths.
using TGtCurrency = int64_t;

// The amount in S, read by the locale's currency string and separators:
// "12.5" is 12.5; "(12)" and "12-" are -12; "1,234" is 1.234 whatever the
// locale's thousands separator. Reading stops at the first character that
// belongs to no amount; "" and "abc" are 0. Amounts beyond the currency's
// range give its largest value with their sign.
TGtCurrency ParseCurrencyText(const std::string& s);
TGtCurrency ParseCurrencyText(const std::string& s, const TFormatSettings& settings);
