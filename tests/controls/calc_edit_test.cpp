// The calculator edit in a window: typed keys, paste, range and display
// format, and the pop-up calculator opened by its button and worked by
// clicks.
#include <gtest/gtest.h>

#include "Clipbrd.h"
#include "CurrEdit.h"
#include "SysUtils.h"
#include "UxCalc.h"
#include "gui/ControlTestSupport.h"

using namespace tvmtest;

namespace {

struct EditFixture {
    EditFixture() : form(nullptr, 300, 200), edit(new TUxCalcEdit(&form))
    {
        FormatSettings().DecimalSeparator = '.';
        FormatSettings().ThousandSeparator = ',';
        form.SetPosition(poDesigned);
        edit->SetBounds(20, 20, 120, 21);
        edit->Font()->SetName("Arial");
        edit->Font()->SetHeight(-11);
        edit->SetParent(&form);
        form.Show();
        edit->SetFocus();
        Pump();
    }
    void Type(const std::string& keys)
    {
        for (char key : keys) SendMessageA(edit->Handle(), WM_CHAR, static_cast<unsigned char>(key), 0);
    }
    void ClickAt(HWND window, POINT at)
    {
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Pump();
    }
    void ClickButton() { ClickAt(edit->ButtonContainer()->Handle(), POINT{5, 5}); }
    // A key of the pop-up's small layout, by its character.
    void ClickKey(char key)
    {
        TCalcButton* button = edit->Calculator()->Panel()->FindKey(key);
        ASSERT_NE(button, nullptr) << key;
        ClickAt(edit->Calculator()->Panel()->Handle(), POINT{button->Left() + 5, button->Top() + 5});
    }

    TTestForm form;
    TUxCalcEdit* edit;
};

}

TEST(CalcEdit, TypedKeysLeaveANumberInItsRange)
{
    struct Case {
        double min, max;
        unsigned places;
        const char* keys;
        const char* text;
        double value;
    };
    const Case cases[] = {
        {0, 100, 2, "42.125", "42.12", 42.12},
        {0, 100, 0, "150", "150", 100},         // clamped when read
        {0, 10, 0, "-3", "3", 3},
        {-10, 10, 0, "-3", "-3", -3},
        {0, 0, 2, "1.5", "1.5", 1.5},
        {0, 0, 2, "1,5", "1,5", 15},            // the thousand separator is taken as typed
        {0, 0, 0, "12x\b", "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EditFixture f;
        f.edit->SetBeepOnError(false);
        f.edit->SetMinValue(c.min);
        f.edit->SetMaxValue(c.max);
        f.edit->SetDecimalPlaces(c.places);
        f.edit->SetValue(0);
        f.Type(c.keys);
        EXPECT_EQ(f.edit->Text(), c.text);
        EXPECT_DOUBLE_EQ(f.edit->Value(), c.value);
    }
}

TEST(CalcEdit, ValueIsClampedFormattedAndSafeFromPastedText)
{
    EditFixture f;
    f.edit->SetBeepOnError(false);
    f.edit->SetMinValue(0);
    f.edit->SetMaxValue(100);
    f.edit->SetValue(150);
    EXPECT_DOUBLE_EQ(f.edit->Value(), 100);
    EXPECT_EQ(f.edit->Text(), "100");
    f.edit->SetMaxValue(10000);
    f.edit->SetValue(1234.5);
    EXPECT_EQ(f.edit->FormattedText(), "1,234.5") << "shown by DisplayFormat when not editing";
    f.edit->SetValue(0);
    EXPECT_EQ(f.edit->Text(), "") << "ZeroEmpty";
    EXPECT_EQ(f.edit->FormattedText(), "0");

    f.edit->SetValue(7);
    f.edit->SelectAll();
    Clipboard()->SetAsText("abc");
    SendMessageA(f.edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(f.edit->Text(), "7") << "a paste that is no number is undone";
    Clipboard()->SetAsText("12.5");
    f.edit->SelectAll();
    SendMessageA(f.edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_DOUBLE_EQ(f.edit->Value(), 12.5);
    EXPECT_THROW(f.edit->SetText("abc"), EConvertError);

    f.edit->SetReadOnly(true);
    f.Type("9");
    EXPECT_EQ(f.edit->Text(), "12.5") << "read-only blocks typing";
}

TEST(CalcEdit, CalculatorOpensFromTheButtonAndHandsItsResultBack)
{
    EditFixture f;
    f.edit->SetValue(2);
    f.ClickButton();
    ASSERT_TRUE(f.edit->PopupVisible());
    EXPECT_TRUE(IsWindowVisible(f.edit->Calculator()->Handle()));
    EXPECT_EQ(GetFocus(), f.edit->Handle()) << "the edit keeps the focus";
    f.ClickKey('+');
    f.ClickKey('3');
    f.ClickKey('=');
    EXPECT_FALSE(f.edit->PopupVisible()) << "= closes the pop-up";
    EXPECT_EQ(f.edit->Text(), "5");
    EXPECT_DOUBLE_EQ(f.edit->Value(), 5);

    // Keys typed into the edit work the calculator; Enter applies.
    f.ClickButton();
    ASSERT_TRUE(f.edit->PopupVisible());
    f.Type("*4\r");
    EXPECT_FALSE(f.edit->PopupVisible());
    EXPECT_DOUBLE_EQ(f.edit->Value(), 20);
}

TEST(CalcEdit, CalculatorInErrorHandsNothingBack)
{
    EditFixture f;
    f.edit->SetBeepOnError(false);
    f.edit->SetValue(7);
    f.ClickButton();
    ASSERT_TRUE(f.edit->PopupVisible());
    f.edit->Calculator()->Panel()->BeepOnError = false;
    f.Type("2/0=");
    EXPECT_EQ(f.edit->Calculator()->Panel()->DisplayText(), "Error");
    EXPECT_TRUE(f.edit->PopupVisible()) << "an error does not close the pop-up";
    f.ClickButton();
    EXPECT_FALSE(f.edit->PopupVisible());
    EXPECT_DOUBLE_EQ(f.edit->Value(), 7) << "the value before stays";
}

TEST(CalcEdit, ClickKeyOpensOnlyWithAButton)
{
    EditFixture f;
    f.edit->ClickKey = VK_F4;
    SendMessageA(f.edit->Handle(), WM_KEYDOWN, VK_F4, 0);
    EXPECT_TRUE(f.edit->PopupVisible());
    SendMessageA(f.edit->Handle(), WM_KEYDOWN, VK_F4, 0);
    EXPECT_FALSE(f.edit->PopupVisible());

    f.edit->SetButtonWidth(0);
    EXPECT_FALSE(f.edit->ButtonContainer()->Visible());
    SendMessageA(f.edit->Handle(), WM_KEYDOWN, VK_F4, 0);
    EXPECT_FALSE(f.edit->PopupVisible()) << "without a button the key does nothing";
}
