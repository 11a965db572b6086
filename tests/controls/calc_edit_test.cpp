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

// Each fixture builds a fresh 300 x 200 form with the edit on it. The edit pointer is never
// deleted here; the form is its owner.
struct EditFixture {
    EditFixture() : form(nullptr, 300, 200), edit(new TUxCalcEdit(&form))
    {
        // The expected texts such as "42.12" and "1,234.5" assume these separators, so they are
        // set rather than taken from the machine.
        FormatSettings().DecimalSeparator = '.';
        FormatSettings().ThousandSeparator = ',';
        form.SetPosition(poDesigned);
        edit->SetBounds(20, 20, 120, 21);
        edit->Font()->SetName("Arial");
        edit->Font()->SetHeight(-11);
        edit->SetParent(&form);
        form.Show();
        // Focus and a pump come before any typing. Type sends WM_CHAR straight to the edit's
        // window, not as real input.
        edit->SetFocus();
        Pump();
    }
    void Type(const std::string& keys)
    {
        // SendMessageA has each character handled before it returns. The cast to unsigned char
        // keeps characters above 127 from becoming negative.
        for (char key : keys) SendMessageA(edit->Handle(), WM_CHAR, static_cast<unsigned char>(key), 0);
    }
    void ClickAt(HWND window, POINT at)
    {
        // A press and release sent as messages at a client point, then a pump for any work they
        // post.
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Pump();
    }
    // (5, 5) is near the top-left corner inside the button container.
    void ClickButton() { ClickAt(edit->ButtonContainer()->Handle(), POINT{5, 5}); }
    // A key of the pop-up's small layout, by its character.
    void ClickKey(char key)
    {
        // FindKey returns null for a character with no key, and the assertion then ends the click.
        // Otherwise the click lands 5 pixels into the key, in panel coordinates.
        TCalcButton* button = edit->Calculator()->Panel()->FindKey(key);
        ASSERT_NE(button, nullptr) << key;
        ClickAt(edit->Calculator()->Panel()->Handle(), POINT{button->Left() + 5, button->Top() + 5});
    }

    TTestForm form;
    TUxCalcEdit* edit;
};

// The messages of the exceptions the windows hand to the application.
struct ReportedErrors {
    ReportedErrors()
    {
        // Records the message of each exception the application reports instead of showing it. The
        // destructor removes the handler so later tests get the default.
        Application->OnException = [this](TObject*, const Exception& e) { Messages.push_back(e.Message()); };
    }
    ~ReportedErrors() { Application->OnException = nullptr; }
    std::vector<std::string> Messages;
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
    // The cases, in order: at 2 places the third decimal of 42.125 is refused; 150 shows but reads
    // as the maximum of 100; with a minimum of 0 the minus is refused; with min and max both 0,
    // 1.5 is taken as typed; "1,5" reads as 15; 'x' is refused and the backspace removes the 2.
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
        // Starting from 0 leaves the text empty, since zero shows as empty, so the typed keys make
        // the whole text.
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
    // The maximum is raised first; otherwise 1234.5 would be clamped to 100.
    f.edit->SetMaxValue(10000);
    f.edit->SetValue(1234.5);
    EXPECT_EQ(f.edit->FormattedText(), "1,234.5") << "shown by DisplayFormat when not editing";
    f.edit->SetValue(0);
    EXPECT_EQ(f.edit->Text(), "") << "ZeroEmpty";
    EXPECT_EQ(f.edit->FormattedText(), "0");

    f.edit->SetValue(7);
    // With the whole text selected, a paste that is not a number leaves 7, while a numeric paste
    // replaces it. SetText with a non-number throws instead.
    f.edit->SelectAll();
    Clipboard()->SetAsText("abc");
    SendMessageA(f.edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(f.edit->Text(), "7") << "a paste that is no number is undone";
    Clipboard()->SetAsText("12.5");
    f.edit->SelectAll();
    SendMessageA(f.edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_DOUBLE_EQ(f.edit->Value(), 12.5);
    EXPECT_THROW(f.edit->SetText("abc"), EConvertError);

    TUxCalcEdit built(nullptr);
    // While loading, the text is taken as set and read into the value when loading ends.
    built.BeginLoading();
    built.SetText("12");
    built.EndLoading();
    EXPECT_DOUBLE_EQ(built.Value(), 12) << "a window's builder sets the text while loading";

    // The text is still "12.5" from the paste.
    f.edit->SetReadOnly(true);
    f.Type("9");
    EXPECT_EQ(f.edit->Text(), "12.5") << "read-only blocks typing";
}

TEST(CalcEdit, CalculatorOpensFromTheButtonAndHandsItsResultBack)
{
    EditFixture f;
    f.edit->SetValue(2);
    // The click goes through the button container. The pop-up must appear while the focus stays in
    // the edit.
    f.ClickButton();
    ASSERT_TRUE(f.edit->PopupVisible());
    EXPECT_TRUE(IsWindowVisible(f.edit->Calculator()->Handle()));
    EXPECT_EQ(GetFocus(), f.edit->Handle()) << "the edit keeps the focus";
    // 2 + 3 on the pop-up; = closes it and hands 5 back to the edit.
    f.ClickKey('+');
    f.ClickKey('3');
    f.ClickKey('=');
    EXPECT_FALSE(f.edit->PopupVisible()) << "= closes the pop-up";
    EXPECT_EQ(f.edit->Text(), "5");
    EXPECT_DOUBLE_EQ(f.edit->Value(), 5);

    // Keys typed into the edit work the calculator; Enter applies.
    f.ClickButton();
    ASSERT_TRUE(f.edit->PopupVisible());
    // Typed into the edit, "*4" works on the calculator's 5, and Enter applies 20.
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
    // Dividing by zero shows "Error". A second click on the button closes the pop-up without
    // taking a value, so 7 stays.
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
    // The first F4 opens the pop-up, the second closes it. A button width of 0 hides the button,
    // and then F4 does nothing.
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

TEST(CalcEdit, LeavingWithoutAReadableNumberInRangeKeepsTheFocus)
{
    struct Case {
        const char* text;
        bool checkOnExit;
        const char* error;  // null: the focus moves on
    };
    // A non-number always reports a conversion error. 50 outside 0..10 reports a range error only
    // with CheckOnExit; without it the focus leaves and the value reads as the clamped 10.
    const Case cases[] = {
        {"abc", false, "'abc' is not a valid floating point value"},
        {"50", true, "Value must be between 0.00 and 10.00"},
        {"50", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << (c.checkOnExit ? " checked on exit" : ""));
        EditFixture f;
        auto* other = new TEdit(&f.form);
        other->SetBounds(20, 60, 120, 21);
        other->SetParent(&f.form);
        f.edit->SetMinValue(0);
        f.edit->SetMaxValue(10);
        f.edit->CheckOnExit = c.checkOnExit;
        // Past the typing rules, as a program or a paste could put it.
        SetWindowTextA(f.edit->Handle(), c.text);
        // The handler goes in after the text is set and before the focus moves, so only errors
        // from leaving are recorded.
        ReportedErrors errors;
        other->SetFocus();
        Pump();
        if (!c.error) {
            EXPECT_EQ(GetFocus(), other->Handle());
            EXPECT_TRUE(errors.Messages.empty());
            EXPECT_DOUBLE_EQ(f.edit->Value(), 10);
            continue;
        }
        // On an error the focus stays in the edit and exactly one message is reported.
        EXPECT_EQ(GetFocus(), f.edit->Handle());
        ASSERT_EQ(errors.Messages.size(), 1u);
        EXPECT_EQ(errors.Messages[0], c.error);
        EXPECT_EQ(f.edit->Text(), c.text) << "the text stays to be mended";
    }
}

// Typed on the keyboard: Tab goes on to the next field, and the key typed
// after it goes there too, not into the number.
TEST(CalcEdit, TabMovesTheFocusOnAndLeavesNoCharacterBehind)
{
    EditFixture f;
    auto* other = new TEdit(&f.form);
    other->SetBounds(20, 60, 120, 21);
    other->SetParent(&f.form);
    f.edit->SetFocus();
    Pump();
    // Real keyboard input, unlike Type's WM_CHAR, so Tab takes the normal path between fields.
    // PumpUntil waits for each key to arrive.
    SendKeyInput('5');
    ASSERT_TRUE(PumpUntil([&] { return f.edit->Text() == "5"; }));
    SendKeyInput(VK_TAB);
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == other->Handle(); }));
    SendKeyInput('6');
    EXPECT_TRUE(PumpUntil([&] { return other->Text() == "6"; }));
    EXPECT_EQ(f.edit->Text(), "5");
    EXPECT_DOUBLE_EQ(f.edit->Value(), 5);
}

// A number longer than the field scrolls it; once the number is short
// enough again, it shows from its first digit.
TEST(CalcEdit, ANumberThatFitsAgainShowsFromItsFirstDigit)
{
    EditFixture f;
    // 58 pixels wide with no button, so nine digits overflow the field and scroll it.
    f.edit->SetBounds(20, 20, 58, 21);
    f.edit->SetButtonWidth(0);
    f.Type("123456789");
    for (int i = 0; i < 5; ++i) f.Type("\b");
    ASSERT_EQ(f.edit->Text(), "1234");
    RECT format{};
    SendMessageA(f.edit->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    // EM_POSFROMCHAR gives the first character's client x in the low word, read as a signed short.
    // A value left of the format rectangle means the text is still scrolled.
    const auto first = static_cast<short>(LOWORD(SendMessageA(f.edit->Handle(), EM_POSFROMCHAR, 0, 0)));
    EXPECT_GE(first, format.left);
}

TEST(CalcEdit, FormatOnEditingGroupsDigitsAndKeepsTheCaretAfterTheTypedOne)
{
    EditFixture f;
    // Typing "123456" gives "123,456" with the caret at 7. A 4 typed at index 3 gives the digits
    // 1234456, shown as "1,234,456", and the caret after the typed 4 is at 5, the length of
    // "1,234".
    f.edit->SetFormatOnEditing(true);
    f.edit->SetFocus();
    f.Type("123456");
    EXPECT_EQ(f.edit->Text(), "123,456");
    EXPECT_EQ(f.edit->SelStart(), 7);
    f.edit->SetSelStart(3);
    f.Type("4");
    EXPECT_EQ(f.edit->Text(), "1,234,456");
    EXPECT_EQ(f.edit->SelStart(), 5) << "right after the typed digit";
}

TEST(CalcEdit, ButtonSitsInsideTheBorderOfEachStyle)
{
    struct Case {
        TBorderStyle border;
        bool ctl3D;
        RECT bounds;
    };
    // A 120 x 21 edit with a 20-pixel button, in client coordinates.
    const Case cases[] = {
        {bsSingle, true, {96, 0, 116, 17}},
        {bsSingle, false, {98, 2, 118, 19}},
        {bsNone, true, {100, 0, 120, 21}},
    };
    // A single 3-D border leaves a 116 x 17 client area, with the 20-pixel button at its right end
    // from 96 to 116. Without a border, the button fills 100..120 of the full 120 x 21.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "border " << c.border << ", 3-D " << c.ctl3D);
        EditFixture f;
        f.edit->SetBorderStyle(c.border);
        f.edit->SetCtl3D(c.ctl3D);
        const RECT bounds = f.edit->ButtonContainer()->BoundsRect();
        EXPECT_EQ(bounds.left, c.bounds.left);
        EXPECT_EQ(bounds.top, c.bounds.top);
        EXPECT_EQ(bounds.right, c.bounds.right);
        EXPECT_EQ(bounds.bottom, c.bounds.bottom);
    }
}

TEST(CalcEdit, TextBeingEditedShowsInTheFontsColour)
{
    EditFixture f;
    f.edit->Font()->SetColor(clRed);
    f.edit->SetFocus();
    f.Type("8888");
    f.edit->Repaint();
    Pump();
    int red = 0;
    const RECT client = f.edit->ClientRect();
    // Counts strongly red pixels left of the button. More than ten means the digits being edited
    // are drawn in the font's red.
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right - f.edit->ButtonWidth(); ++x) {
            const COLORREF c = ClientPixel(f.edit->Handle(), x, y);
            red += GetRValue(c) > 160 && GetGValue(c) < 80 && GetBValue(c) < 80;
        }
    EXPECT_GT(red, 10);
}

TEST(ComboEdit, EscapeGivesBackTheTextItWasEnteredWith)
{
    TTestForm form(nullptr, 300, 200);
    auto* edit = new TCustomComboEdit(&form);
    // A mask of three digits, with blanks shown as '_'. The typed 4 replaces the first digit, and
    // Escape brings back the 123 the edit was entered with.
    edit->SetEditMask("000;1;_");
    edit->SetBounds(20, 20, 120, 21);
    edit->SetParent(&form);
    form.Show();
    edit->SetText("123");
    edit->SetFocus();
    Pump();
    SendMessageA(edit->Handle(), WM_CHAR, '4', 0);
    ASSERT_EQ(edit->Text(), "423");
    SendMessageA(edit->Handle(), WM_CHAR, VK_ESCAPE, 0);
    EXPECT_EQ(edit->Text(), "123");
}

TEST(CalcEdit, CalculatorPastTheLargestNumberShowsAnErrorAndStillCloses)
{
    EditFixture f;
    f.edit->SetBeepOnError(false);
    f.edit->SetValue(4);
    ReportedErrors errors;
    f.ClickButton();
    ASSERT_TRUE(f.edit->PopupVisible());
    // 1e308 times 9 is past the largest double, so the display shows "Error", and the 3 after =
    // does not clear it. Escape then closes the pop-up without a value and without any reported
    // exception.
    f.edit->Calculator()->SetValue(TPopupValue{1e308});
    f.Type("*9=3");
    EXPECT_EQ(f.edit->Calculator()->Panel()->DisplayText(), "Error");
    EXPECT_TRUE(f.edit->PopupVisible());
    f.Type("\x1b");
    EXPECT_FALSE(f.edit->PopupVisible());
    EXPECT_FALSE(IsWindowVisible(f.edit->Calculator()->Handle()));
    EXPECT_DOUBLE_EQ(f.edit->Value(), 4);
    EXPECT_TRUE(errors.Messages.empty()) << errors.Messages.front();
}

// The sign key shows a small number with an exponent; the keys that would
// edit it as typed text leave it alone, so the operator after them reads it.
TEST(CalcEdit, KeysAfterTheSignKeyLeaveTheCalculatorReadable)
{
    // Each run presses the sign key '_', then '.' or a backspace, which would edit typed text,
    // then ends with =, Enter or Escape. The value ends as -0.00001, or stays 4 after Escape.
    const char* const runs[] = {"_.=", "_\b=", "_.\r", "_\b\x1b"};
    for (const char* run : runs) {
        SCOPED_TRACE(testing::PrintToString(std::string(run)));
        EditFixture f;
        f.edit->SetBeepOnError(false);
        f.edit->SetDecimalPlaces(5);
        f.edit->SetValue(4);
        ReportedErrors errors;
        f.ClickButton();
        ASSERT_TRUE(f.edit->PopupVisible());
        TLocCalculator* panel = f.edit->Calculator()->Panel();
        panel->BeepOnError = false;
        f.Type("0.00001");
        f.Type(run);
        EXPECT_TRUE(errors.Messages.empty()) << errors.Messages.front();
        EXPECT_FALSE(f.edit->PopupVisible());
        // The = key must not be left drawn pressed after the pop-up closes.
        EXPECT_EQ(panel->FindKey('=')->State(), ubUp) << "no key stays drawn pressed";
        const bool escaped = std::string(run).back() == '\x1b';
        EXPECT_DOUBLE_EQ(f.edit->Value(), escaped ? 4 : -0.00001);
    }
}

namespace {

// A pop-up that has no value to give.
class TFailingPopup : public TPopupWindow {
public:
    explicit TFailingPopup(TWinControl* editor) : TPopupWindow(editor) { SetBounds(0, 0, 60, 40); }
    // Always throws, so ClosePopup(true) meets a pop-up that has no value to give.
    TPopupValue GetValue() override { throw EConvertError("no value"); }
    void SetValue(const TPopupValue&) override {}
};

class TFailingPopupEdit : public TCustomComboEdit {
public:
    // The constructor puts the failing pop-up in popup_.
    explicit TFailingPopupEdit(TComponent* owner) : TCustomComboEdit(owner) { popup_ = new TFailingPopup(this); }
};

}

TEST(ComboEdit, PopupThatCannotGiveItsValueStillCloses)
{
    TTestForm form(nullptr, 300, 200);
    auto* edit = new TFailingPopupEdit(&form);
    edit->SetBounds(20, 20, 120, 21);
    edit->SetParent(&form);
    form.Show();
    edit->SetText("keep");
    edit->OpenPopup(false);
    ASSERT_TRUE(edit->PopupVisible());
    // ClosePopup(true) passes the EConvertError on, yet the pop-up is hidden and the text is
    // unchanged.
    EXPECT_THROW(edit->ClosePopup(true), EConvertError);
    EXPECT_FALSE(edit->PopupVisible());
    EXPECT_FALSE(IsWindowVisible(edit->Popup()->Handle()));
    EXPECT_EQ(edit->Text(), "keep");
}

TEST(PopupCalculator, ScalesToTheScreensPixelsPerInchAndKeepsTheFocusInTheEdit)
{
    EditFixture f;
    // At 144 pixels per inch, the pop-up is expected at 156 x 191, with the = key 66 wide at 78.
    TPopupCalculator large(f.edit, 144);
    EXPECT_EQ(large.Width(), 156);
    EXPECT_EQ(large.Height(), 191);
    TCalcButton* equals = large.Panel()->FindKey('=');
    ASSERT_NE(equals, nullptr);
    EXPECT_EQ(equals->Width(), 66);
    EXPECT_EQ(equals->Left(), 78);

    // The small panel is disabled for the focus, not for the mouse.
    f.ClickButton();
    TLocCalculator* panel = f.edit->Calculator()->Panel();
    // The panel reports disabled while its window stays enabled, so clicks reach the keys but the
    // focus stays in the edit.
    EXPECT_FALSE(panel->Enabled());
    EXPECT_TRUE(IsWindowEnabled(panel->Handle()));
    f.ClickKey('7');
    EXPECT_EQ(panel->DisplayText(), "7");
    EXPECT_EQ(GetFocus(), f.edit->Handle());
}

TEST(CalculatorPanel, KeysAndMemoryFollowCtl3D)
{
    TTestForm form(nullptr, 300, 200);
    auto* panel = new TCalculatorPanel(&form);
    panel->SetParent(&form);
    TCalcButton* seven = panel->FindKey('7');
    ASSERT_NE(seven, nullptr);
    // Keys use bsNew with Ctl3D on and bsWin31 with it off. With the form's Ctl3D on,
    // SetParentCtl3D(true) brings back bsNew.
    EXPECT_EQ(seven->Style(), bsNew);
    panel->SetCtl3D(false);
    EXPECT_EQ(seven->Style(), bsWin31);
    form.SetCtl3D(true);
    panel->SetParentCtl3D(true);
    EXPECT_EQ(seven->Style(), bsNew) << "taken from the parent too";
    EXPECT_TRUE(panel->Font()->GetStyle() & fsBold) << "the calculator font";
    EXPECT_FALSE(panel->MemoryLabel()->Font()->GetStyle() & fsBold) << "the memory mark is plain";
}
