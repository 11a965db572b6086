// The standard controls under real windows: what the user does reaches the
// events, what the program sets does not pretend to be the user.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "StdCtrls.h"

using namespace tvmtest;

namespace {

// The character is cast to BYTE first so that one above 127 does not sign-extend into a huge
// WPARAM. SendMessageA delivers each WM_CHAR and has it handled before the next is sent, without
// going through the message loop.
void Type(HWND window, const std::string& text)
{
    for (char c : text) SendMessageA(window, WM_CHAR, static_cast<BYTE>(c), 1);
}

// Posted to the window as the user's key would be, through the
// application's message loop.
void PressKey(HWND window, WORD key)
{
    PostMessageA(window, WM_KEYDOWN, key, 1);
    // Pump has to follow the post. Without it the key would still be sitting in the queue when the
    // caller checks its expectations.
    Pump();
}

}

// Setting the index from code must log nothing. The Down key, coming as the user's would, must log
// change, select and click, in that order. The click handler reads ItemIndex when it runs, so
// "click 2" shows the index already moved from 1 (green) to 2 (blue) before OnClick.
TEST(StdControls, ComboIndexSetInCodeFiresNothingWhileAUsersChoiceDoes)
{
    TTestForm form(nullptr);
    TComboBox combo(&form);
    combo.SetStyle(csDropDownList);
    combo.Items()->SetCommaText("red,green,blue");
    combo.SetParent(&form);
    TMessageLog log;
    combo.OnClick = [&](TObject*) { log.push_back("click " + std::to_string(combo.ItemIndex())); };
    combo.OnChange = [&](TObject*) { log.push_back("change"); };
    combo.OnSelect = [&](TObject*) { log.push_back("select"); };
    form.Show();

    combo.SetItemIndex(1);
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(combo.Text(), "green");
    EXPECT_TRUE(log.empty());

    combo.SetFocus();
    PressKey(combo.Handle(), VK_DOWN);
    EXPECT_EQ(log, (TMessageLog{"change", "select", "click 2"}));
    EXPECT_EQ(combo.Text(), "blue");

    // With three items the valid indexes are 0 to 2, so 7 leaves the box with no choice and
    // ItemIndex reads -1.
    combo.SetItemIndex(7);
    EXPECT_EQ(combo.ItemIndex(), -1) << "an index beyond the items chooses nothing";
}

// The items and the index are set before the box has a window, and they must reach it. The style
// is changed after the window exists, and the items, the choice and the new CBS_DROPDOWNLIST style
// must all be in the window that results.
TEST(StdControls, ComboKeepsItsItemsChoiceAndStyleAcrossANewWindow)
{
    TTestForm form(nullptr);
    TComboBox combo(&form);
    combo.Items()->SetCommaText("a,b,c");
    combo.SetItemIndex(2);
    combo.SetParent(&form);
    form.Show();
    // CB_GETCOUNT asks the window itself rather than the object's list, so 3 here proves the items
    // really reached the window.
    EXPECT_EQ(SendMessageA(combo.Handle(), CB_GETCOUNT, 0, 0), 3);
    combo.SetStyle(csDropDownList);
    EXPECT_EQ(combo.ItemIndex(), 2);
    EXPECT_EQ(SendMessageA(combo.Handle(), CB_GETCOUNT, 0, 0), 3);
    EXPECT_TRUE(GetWindowLongA(combo.Handle(), GWL_STYLE) & CBS_DROPDOWNLIST);
    // A delete made after the style change must still reach the window, so the window's count goes
    // from 3 to 2.
    combo.Items()->Delete(0);
    EXPECT_EQ(SendMessageA(combo.Handle(), CB_GETCOUNT, 0, 0), 2);
}

// The box has the default style, so the focus lands on its edit child. Keys posted to that child
// must still come out through the box's OnKeyDown.
TEST(StdControls, ComboHearsTheKeysOfItsEditPartAndKeepsTheOnesItTakes)
{
    TTestForm form(nullptr);
    TButton button(&form);
    button.SetDefault(true);
    button.SetParent(&form);
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    TComboBox combo(&form);
    combo.SetParent(&form);
    std::vector<WORD> keys;
    combo.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        keys.push_back(key);
        // Zeroing the key marks Enter as taken by the box, which keeps the form's default button
        // from answering it.
        if (key == VK_RETURN) key = 0;
    };
    form.Show();
    combo.SetFocus();
    HWND edit = GetFocus();
    ASSERT_TRUE(IsChild(combo.Handle(), edit)) << "the edit part has the focus";
    PressKey(edit, 'A');
    PressKey(edit, VK_RETURN);
    EXPECT_EQ(keys, (std::vector<WORD>{'A', VK_RETURN}));
    EXPECT_EQ(clicks, 0) << "Enter taken by the box does not reach the default button";
    // With the handler gone, nothing zeroes Enter, so it travels on to the default button and the
    // click count becomes 1.
    combo.OnKeyDown = nullptr;
    PressKey(edit, VK_RETURN);
    EXPECT_EQ(clicks, 1);
}

TEST(StdControls, EditHonoursMaxLengthReadOnlyAndTracksChanges)
{
    TTestForm form(nullptr);
    TEdit edit(&form);
    // With a limit of 3, typing "abcde" keeps only "abc". The test asks for at least 3 changes
    // rather than exactly 3, so it does not depend on how many notifications each character
    // produces.
    edit.SetMaxLength(3);
    edit.SetParent(&form);
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };
    form.Show();

    EXPECT_FALSE(edit.Modified());
    Type(edit.Handle(), "abcde");
    EXPECT_EQ(edit.Text(), "abc");
    EXPECT_TRUE(edit.Modified());
    EXPECT_GE(changes, 3) << "every accepted character is a change";

    // Start 1 with length 1 selects the second character of "abc". Replacing it with "X" gives
    // "aXc".
    edit.SetSelStart(1);
    edit.SetSelLength(1);
    EXPECT_EQ(edit.SelText(), "b");
    edit.SetSelText("X");
    EXPECT_EQ(edit.Text(), "aXc");

    // Read-only is set while the window exists, so the typed "z" must be refused by the window
    // itself.
    edit.SetReadOnly(true);
    Type(edit.Handle(), "z");
    EXPECT_EQ(edit.Text(), "aXc");
    edit.SetModified(false);
    EXPECT_FALSE(edit.Modified());
}

// By default AutoSelect is on, so taking the focus selects the whole text. The edit with
// AutoSelect off gets the focus with a selection length of 0.
TEST(StdControls, EditSelectsAllOnEntryAndKeepsItsSelectionShownWhenAsked)
{
    TTestForm form(nullptr);
    TEdit selecting(&form);
    selecting.SetParent(&form);
    TEdit plain(&form);
    plain.SetParent(&form);
    plain.SetTop(30);
    plain.AutoSelect = false;
    selecting.SetText("movie");
    plain.SetText("movie");
    form.Show();
    plain.SetFocus();
    EXPECT_EQ(plain.SelLength(), 0) << "no selection without AutoSelect";
    selecting.SetFocus();
    EXPECT_EQ(selecting.SelText(), "movie") << "entering selects the whole text";

    EXPECT_FALSE(GetWindowLongA(plain.Handle(), GWL_STYLE) & ES_NOHIDESEL);
    // ES_NOHIDESEL is read from the live window, so the property change has to reach the handle.
    plain.SetHideSelection(false);
    EXPECT_TRUE(GetWindowLongA(plain.Handle(), GWL_STYLE) & ES_NOHIDESEL);
    EXPECT_EQ(plain.Text(), "movie") << "the new window keeps the text";
}

TEST(StdControls, MemoLinesAreItsText)
{
    TTestForm form(nullptr);
    TMemo memo(&form);
    memo.SetParent(&form);
    memo.Lines()->Add("one");
    memo.Lines()->Add("two");
    // Inserting at 1 puts "between" after "one". Text then joins the three lines with CRLF and
    // adds nothing after the last one.
    memo.Lines()->Insert(1, "between");
    EXPECT_EQ(memo.Text(), "one\r\nbetween\r\ntwo");
    EXPECT_EQ(memo.Lines()->GetCount(), 3);
    memo.Lines()->Delete(0);
    EXPECT_EQ(memo.Lines()->Get(0), "between");
}

// A log appended to in its window and one appended to before it has one
// hold the same text, a line of a lone carriage return as an empty line.
TEST(StdControls, MemoAppendedLinesFollowTheText)
{
    TTestForm form(nullptr);
    TMemo shown(&form), unshown(&form);
    shown.SetParent(&form);
    form.Show();
    ASSERT_TRUE(shown.HandleAllocated());
    // The five appends give six lines, because "two\r\nlines" carries two. Both the lone "\r" and
    // the empty string become empty lines, which is why the expected text has two blank lines.
    for (const char* line : {"first", "\r", "next", "", "two\r\nlines"}) {
        shown.AppendLine(line);
        unshown.AppendLine(line);
    }
    const std::string expected = "first\r\n\r\nnext\r\n\r\ntwo\r\nlines";
    EXPECT_EQ(shown.Text(), expected);
    EXPECT_EQ(unshown.Text(), expected);
    // Once it has a parent, the memo that had no window goes on from the same text. The next
    // append adds a CRLF before "last".
    unshown.SetParent(&form);
    unshown.AppendLine("last");
    EXPECT_EQ(unshown.Text(), expected + "\r\nlast");
}

TEST(StdControls, ButtonsSetTheFormsModalResultAndAnswerEnterAndEscape)
{
    TTestForm form(nullptr);
    TEdit edit(&form);
    edit.SetParent(&form);
    TButton ok(&form), cancel(&form);
    ok.SetParent(&form);
    cancel.SetParent(&form);
    // The default button answers Enter and the Cancel button answers Escape, even while the edit
    // has the focus. Each one sets the form's ModalResult and fires its own OnClick.
    ok.ModalResult = mrOk;
    ok.SetDefault(true);
    cancel.ModalResult = mrCancel;
    cancel.Cancel = true;
    TMessageLog log;
    ok.OnClick = [&](TObject*) { log.push_back("ok"); };
    cancel.OnClick = [&](TObject*) { log.push_back("cancel"); };
    form.Show();
    edit.SetFocus();

    PressKey(edit.Handle(), VK_RETURN);
    EXPECT_EQ(form.ModalResult(), mrOk);
    PressKey(edit.Handle(), VK_ESCAPE);
    EXPECT_EQ(form.ModalResult(), mrCancel);
    // Starting again from mrNone shows that the BM_CLICK on its own sets mrOk.
    form.SetModalResult(mrNone);
    SendMessageA(ok.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(log, (TMessageLog{"ok", "cancel", "ok"}));
}

TEST(StdControls, CheckBoxesAndRadioButtonsKeepTheirStateWithTheWindow)
{
    TTestForm form(nullptr);
    TCheckBox box(&form);
    // With AllowGrayed on, clicks go from unchecked to grayed, then checked, then unchecked again.
    // The comparison with BM_GETCHECK holds only while the TCheckBoxState values equal the
    // window's own check codes.
    box.AllowGrayed = true;
    box.SetParent(&form);
    TRadioButton first(&form), second(&form);
    first.SetParent(&form);
    second.SetParent(&form);
    int clicks = 0;
    box.OnClick = [&](TObject*) { ++clicks; };
    form.Show();

    for (TCheckBoxState expected : {cbGrayed, cbChecked, cbUnchecked}) {
        SendMessageA(box.Handle(), BM_CLICK, 0, 0);
        EXPECT_EQ(box.State(), expected);
        EXPECT_EQ(SendMessageA(box.Handle(), BM_GETCHECK, 0, 0), expected);
    }
    EXPECT_EQ(clicks, 3);

    // The two radio buttons share a parent, so clicking the second unchecks the first. That must
    // show both in the object and in the window.
    SendMessageA(first.Handle(), BM_CLICK, 0, 0);
    SendMessageA(second.Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(first.Checked());
    EXPECT_TRUE(second.Checked());
    EXPECT_EQ(SendMessageA(first.Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    box.SetChecked(true);
    // Calling Handle() after DestroyHandle gives a fresh window, which must take on the checked
    // state the object kept.
    box.DestroyHandle();
    EXPECT_EQ(SendMessageA(box.Handle(), BM_GETCHECK, 0, 0), BST_CHECKED) << "a new window shows the kept state";
}

TEST(StdControls, AutoSizedLabelFitsItsCaption)
{
    TTestForm form(nullptr);
    TLabel label(&form);
    label.SetParent(&form);
    label.SetCaption("W");
    const int narrow = label.Width();
    // Ten W's must come out more than five times as wide as one W.
    label.SetCaption("WWWWWWWWWW");
    EXPECT_GT(label.Width(), narrow * 5);
    EXPECT_GT(label.Height(), 0);
    label.SetAutoSize(false);
    label.SetCaption("W");
    EXPECT_GT(label.Width(), narrow * 5) << "without AutoSize the bounds stay";
}
