// The numeric edit's rules and the calculator's arithmetic, without windows.
#include <gtest/gtest.h>

#include <functional>

#include "CurrEdit.h"
#include "SysUtils.h"
#include "UxCalc.h"

namespace {

// The locale's separators for the length of a test.
class SeparatorScope {
public:
    SeparatorScope(char decimal, char thousand)
        : decimal_(FormatSettings().DecimalSeparator), thousand_(FormatSettings().ThousandSeparator)
    {
        FormatSettings().DecimalSeparator = decimal;
        FormatSettings().ThousandSeparator = thousand;
    }
    ~SeparatorScope()
    {
        FormatSettings().DecimalSeparator = decimal_;
        FormatSettings().ThousandSeparator = thousand_;
    }

private:
    char decimal_, thousand_;
};

// Keys typed at the end of Text, one after another, each kept only when the
// text stays a number: what the edit holds afterwards.
std::string Typed(std::string text, const std::string& keys, const TNumberRange& range)
{
    for (char key : keys)
        if (KeyKeepsNumber(text, static_cast<int>(text.size()), 0, key, range)) text += key;
    return text;
}

}

TEST(NumberRules, TypedKeysKeepTheTextANumber)
{
    SeparatorScope separators('.', ',');
    struct Case {
        const char* keys;
        double min, max;
        unsigned places;
        const char* text;
    };
    const Case cases[] = {
        {"123", 0, 0, 2, "123"},
        {"1.255", 0, 0, 2, "1.25"},             // a third decimal is refused
        {"1.2.3", 0, 0, 2, "1.23"},             // one decimal separator
        {"-5", 0, 10, 0, "5"},                  // no sign in a range without negatives
        {"-5", -10, 10, 0, "-5"},
        {"-", 0, 0, 0, "-"},                    // no range at all
        {"12a3", 0, 0, 0, "123"},
        {"1E", 0, 0, 2, "1"},                   // an exponent needs its digits first
        {"+7", 0, 0, 0, "7"},                   // a lone sign is no number
    };
    for (const Case& c : cases)
        EXPECT_EQ(Typed("", c.keys, TNumberRange{c.min, c.max, c.places}), c.text) << c.keys;

    // An exponent typed in front of digits; the decimals before it count, the
    // exponent's letter does not.
    const TNumberRange oneDecimal{0, 0, 1};
    EXPECT_TRUE(KeyKeepsNumber("1.58", 3, 0, 'E', oneDecimal)) << "1.5E8 has one decimal";
    EXPECT_FALSE(KeyKeepsNumber("1.58", 4, 0, '1', oneDecimal));
    EXPECT_TRUE(KeyKeepsNumber("1.55", 2, 2, '7', oneDecimal)) << "the key replaces the selection: 1.7";
}

TEST(NumberRules, SeparatorsOfTheLocaleAreNormalizedAndGrouped)
{
    {
        SeparatorScope separators('.', ',');
        EXPECT_EQ(NormalizeNumberText(" 1,234.5 "), "1234.5");
        EXPECT_EQ(NormalizeNumberText(""), "0");
        EXPECT_EQ(NormalizeNumberText("-"), "-0");
        EXPECT_EQ(InsertThousandSeparators("-1234567", true), "-1,234,567");
        EXPECT_EQ(InsertThousandSeparators("123456.789", true), "123,456.789");
        EXPECT_EQ(InsertThousandSeparators("1234E5", true), "1,234E5");
        EXPECT_EQ(InsertThousandSeparators("1234", false), "1234");
    }
    SeparatorScope separators(',', ' ');
    EXPECT_EQ(NormalizeNumberText("1 234.5"), "1234,5") << "a dot is the decimal separator where neither separator is one";
    double value = 0;
    EXPECT_TRUE(TextIsFloat("1234,5", value));
    EXPECT_DOUBLE_EQ(value, 1234.5);
    EXPECT_FALSE(TextIsFloat("12x", value));
    EXPECT_FALSE(TextIsFloat("", value));
}

TEST(NumberRules, RangeClampsAsItsBoundsSay)
{
    struct Case {
        double min, max, value, result;
    };
    const Case cases[] = {
        {0, 100, 150, 100}, {0, 100, -5, 0},  {0, 0, 1e9, 1e9},   // equal bounds: no range
        {5, 0, 2, 5},       {5, 0, 50, 50},   {0, -5, 3, -5},     // one bound in force
        {0, -5, -9, -9},    {5, 3, 100, 100}, {5, 3, -100, -100}, // no bound in force
    };
    for (const Case& c : cases)
        EXPECT_EQ(RangeCheckedValue(c.value, TNumberRange{c.min, c.max, 2}, false), c.result)
            << c.min << ".." << c.max << " " << c.value;
    try {
        RangeCheckedValue(150, TNumberRange{0, 100, 2}, true);
        FAIL() << "no exception";
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(), "Value must be between 0.00 and 100.00");
    }
}

TEST(CalculatorLogic, ComputesTheEdgeCasesOfItsKeys)
{
    SeparatorScope separators('.', ',');
    struct Case {
        const char* keys;
        const char* display;
    };
    const Case cases[] = {
        {"1+2=", "3"},
        {"50+10%", "55"},          // ten percent of 50 added
        {"50*10%", "5"},
        {"2/0=", "Error"},
        {"2/0=3", "Error"},        // keys are ignored in the error state
        {"2/0=3C", "0"},
        {"9Q", "3"},
        {"4R", "0.25"},
        {"0R", "Error"},
        {"12_", "-12"},
        {"1.5\b\b\b", "0"},
        {"-", "0"},                // an operator first keeps the 0
        {"7.25*4=", "29"},
    };
    for (const Case& c : cases) {
        TCalculatorLogic logic;
        logic.BeepOnError = false;
        for (const char* k = c.keys; *k; ++k) logic.ProcessKey(*k);
        EXPECT_EQ(logic.Display, c.display) << c.keys;
    }

    TCalculatorLogic logic;
    logic.BeepOnError = false;
    int results = 0;
    logic.OnResult = [&] { ++results; };
    for (int i = 0; i < 16; ++i) logic.ProcessKey('1');
    EXPECT_EQ(logic.Display, std::string(15, '1')) << "the sixteenth digit is refused";
    logic.ProcessKey('-');
    EXPECT_EQ(logic.PendingOperator, '-');
    logic.ProcessKey('=');
    EXPECT_EQ(results, 1);

    TCalculatorLogic overflow;
    overflow.BeepOnError = false;
    overflow.ShowNumber(1e308);
    for (const char* k = "*9=9*="; *k; ++k) overflow.ProcessKey(*k);
    EXPECT_EQ(overflow.Display, "Error") << "a result past the largest number";
    overflow.ProcessKey('3');
    EXPECT_EQ(overflow.Display, "Error");
    overflow.ProcessKey('C');
    EXPECT_EQ(overflow.Display, "0");

    TCalculatorLogic memory;
    for (const char* k = "12"; *k; ++k) memory.ProcessKey(*k);
    memory.MemoryStore();
    memory.ProcessKey('C');
    memory.MemoryRecall();
    memory.ProcessKey('3');
    EXPECT_EQ(memory.Display, "123") << "digits go on after the recalled number";
}

// Every short run of keys, from a typed number, a number with an exponent
// shown by the sign key and one given to the calculator, leaves a display
// that reads back as a number (or "Error" in the error state): no key may
// make ReadNumber raise from the key handler.
TEST(CalculatorLogic, NoRunOfKeysLeavesADisplayThatCannotBeRead)
{
    SeparatorScope separators('.', ',');
    const std::string keys = std::string("7_.=+*/%QRC") + '\b' + '\r' + '\x1b';
    const std::function<void(TCalculatorLogic&)> starts[] = {
        [](TCalculatorLogic& l) { for (char k : std::string("0.00001")) l.ProcessKey(k); },
        [](TCalculatorLogic& l) { for (char k : std::string("0.00001_")) l.ProcessKey(k); },
        [](TCalculatorLogic& l) { for (char k : std::string("123.45")) l.ProcessKey(k); },
        [](TCalculatorLogic& l) { l.ShowNumber(-1e20); },
        [](TCalculatorLogic& l) {
            l.Memory = 2.5e-9;
            l.MemoryRecall();
        },
    };
    int runs = 0;
    for (const auto& start : starts)
        for (char a : keys)
            for (char b : keys)
                for (char c : keys) {
                    TCalculatorLogic logic;
                    logic.BeepOnError = false;
                    start(logic);
                    const std::string run{a, b, c};
                    for (char key : run) {
                        ASSERT_NO_THROW(logic.ProcessKey(key)) << runs << ": " << testing::PrintToString(run);
                        double value = 0;
                        ASSERT_TRUE(logic.State == csError ? logic.Display == "Error"
                                                           : TryStrToFloat(logic.Display, value))
                            << runs << ": " << testing::PrintToString(run) << " shows " << logic.Display;
                    }
                    ++runs;
                }

    TCalculatorLogic sign;
    for (char k : std::string("0.00001_")) sign.ProcessKey(k);
    ASSERT_EQ(sign.Display, "-1E-5");
    for (char k : std::string(".\b5")) sign.ProcessKey(k);
    EXPECT_EQ(sign.Display, "-1E-5") << "a number with an exponent takes no typing";
    sign.ProcessKey('=');
    EXPECT_DOUBLE_EQ(sign.ReadNumber(), -0.00001);
}

