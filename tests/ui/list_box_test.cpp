// The task list on its own: rows own copies of what they are given, indexes
// outside the rows are ignored, and each card draws its captions and, when
// both are given, its own check pictures over the standard check box.
#include <gtest/gtest.h>
#include <windows.h>

#include "ControlTestSupport.h"
#include "kvnListBox.h"

using namespace tvmtest;

namespace {

class TaskListBox : public testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = new TTestForm(nullptr, 360, 120);
        list = new TkvnListBox(form);
        list->SetParent(form);
        list->SetBounds(0, 0, 360, 120);
        form->Show();
    }
    void TearDown() override { form->Free(); }

    int AddRow(const std::string& input, const std::string& output, bool checked = false)
    {
        TStringList lines;
        lines.Add(input);
        lines.Add(output);
        task.SourceFileName = input;
        const int row = list->AddTaskRow(lines, nullptr, task);
        list->SetChecked(row, checked);
        return row;
    }

    // Whether any pixel of the area shows something darker than light grey.
    bool Inked(const RECT& area) const
    {
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const COLORREF c = ClientPixel(list->Handle(), x, y);
                if (GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128) return true;
            }
        return false;
    }

    TForm* form = nullptr;
    TkvnListBox* list = nullptr;
    TkvnTavelomaticTaskItem task;
};

void Fill(TBitmap& picture, TColor colour)
{
    picture.SetSize(12, 12);
    picture.Canvas().Brush().SetColor(colour);
    picture.Canvas().FillRect(Rect(0, 0, 12, 12));
}

}

TEST_F(TaskListBox, RowsOwnCopiesAndIndexesOutsideTheRowsAreIgnored)
{
    TStringList none;
    EXPECT_EQ(list->AddTaskRow(none, nullptr, task), -1);
    EXPECT_EQ(list->Items()->GetCount(), 0);

    ASSERT_EQ(AddRow("a.swf@c:\\movies\\", "a.avi@c:\\out\\"), 0);
    EXPECT_EQ(list->Items()->Get(0), "a.swf@c:\\movies\\") << "the caption is line 0";
    task.SourceFileName = "changed afterwards";
    EXPECT_EQ(list->GetTaskItem(0)->SourceFileName, "a.swf@c:\\movies\\");
    EXPECT_EQ(list->GetEntry(0)->Thumbnail().Canvas().Pixels(20, 20), clWhite) << "no picture: a white thumbnail";

    for (int outside : {-1, 1}) {
        EXPECT_EQ(list->GetEntry(outside), nullptr);
        EXPECT_EQ(list->GetLines(outside), nullptr);
        EXPECT_EQ(list->GetTaskItem(outside), nullptr);
        list->DeleteTaskRow(outside);
        list->MoveRowUp(outside);
        list->MoveRowDown(outside);
    }
    EXPECT_EQ(list->Items()->GetCount(), 1);
    list->ClearRows();
    EXPECT_EQ(list->Items()->GetCount(), 0);

    // A row put in without an entry, as the list's own strings allow, is
    // deleted all the same: clearing ends.
    list->Items()->Add("bare");
    AddRow("b.swf", "b.avi");
    list->DeleteTaskRow(0);
    ASSERT_EQ(list->Items()->GetCount(), 1);
    EXPECT_EQ(list->GetTaskItem(0)->SourceFileName, "b.swf");
    list->Items()->Add("bare");
    Pump();
    list->ClearRows();
    EXPECT_EQ(list->Items()->GetCount(), 0);
}

TEST_F(TaskListBox, CardsDrawTheirCaptionsAndTheirOwnCheckPicturesOnlyWhenBothAreGiven)
{
    AddRow("", "");
    Pump();
    const TRect row = list->ItemRect(0);
    // The card starts right of the check box column.
    const int card = row.left + GetSystemMetrics(SM_CXMENUCHECK) + 2;
    EXPECT_TRUE(Inked({card + 50, row.top + 6, card + 95, row.top + 20})) << "\"Input: \" over an empty line";
    EXPECT_TRUE(Inked({card + 50, row.top + 26, card + 95, row.top + 40})) << "\"Output: \" over an empty line";
    const RECT checkArea{row.left, row.top + 10, card, row.bottom - 10};
    EXPECT_TRUE(Inked(checkArea)) << "without pictures the standard check box shows";

    // One picture is not enough.
    TBitmap red, blue;
    Fill(red, TColor(0x0000CC));
    Fill(blue, TColor(0xCC0000));
    list->CheckedPicture().SetGraphic(&red);
    list->Invalidate();
    Pump();
    EXPECT_TRUE(Inked(checkArea));

    list->UnCheckedPicture().SetGraphic(&blue);
    list->Invalidate();
    Pump();
    const int middle = (row.top + row.bottom) / 2;
    EXPECT_EQ(ClientPixel(list->Handle(), card - 10, middle), COLORREF(0xCC0000)) << "the unchecked picture";
    list->SetChecked(0, true);
    list->Invalidate();
    Pump();
    EXPECT_EQ(ClientPixel(list->Handle(), card - 10, middle), COLORREF(0x0000CC)) << "the checked picture";
}

// The focused row's card is framed by one focus rectangle, its own: a
// second over the whole row would invert the same pixels back where the two
// meet, leaving the card unframed and a frame around the check box. The row
// is drawn as the system asks for a focused row: the focus itself is the
// desktop's, which other test programs may hold.
TEST_F(TaskListBox, TheFocusedCardIsFramedOnce)
{
    AddRow("a.swf", "a.avi");
    Pump();
    const TRect row = list->ItemRect(0);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(list->Handle()));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = ODS_SELECTED | ODS_FOCUS;
    item.hwndItem = list->Handle();
    item.hDC = GetDC(list->Handle());
    item.rcItem = row;
    SendMessageA(form->Handle(), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    ReleaseDC(list->Handle(), item.hDC);
    const int card = row.left + GetSystemMetrics(SM_CXMENUCHECK) + 2;
    EXPECT_TRUE(Inked({card + 10, row.top, row.right - 10, row.top + 1})) << "the card's top edge";
    EXPECT_TRUE(Inked({card, row.top + 10, card + 1, row.bottom - 10})) << "the card's left edge";
    EXPECT_FALSE(Inked({row.left, row.top, row.left + 1, row.bottom})) << "nothing frames the check box";
}

// Rows drawn before the scroll bar came, or went, are drawn again at the
// width it leaves: every card's right border stays at the client's edge.
TEST_F(TaskListBox, CardsFollowTheWidthTheScrollBarLeaves)
{
    list->SetBounds(0, 0, 300, 120);
    auto borderAtTheEdge = [&] {
        Pump();
        for (int i : {0, 1}) {
            const TRect row = list->ItemRect(i);
            if (ClientPixel(list->Handle(), row.right - 3, (row.top + row.bottom) / 2) != COLORREF(0xC1C1C1))
                return false;
        }
        return true;
    };
    AddRow("a.swf", "a.avi");
    AddRow("b.swf", "b.avi");
    EXPECT_TRUE(borderAtTheEdge());
    AddRow("c.swf", "c.avi");
    ASSERT_TRUE(GetWindowLongA(list->Handle(), GWL_STYLE) & WS_VSCROLL) << "three rows need the bar";
    EXPECT_TRUE(borderAtTheEdge()) << "the bar came";
    const TRect narrow = list->ItemRect(1);
    list->DeleteTaskRow(2);
    ASSERT_FALSE(GetWindowLongA(list->Handle(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(borderAtTheEdge()) << "the bar went";
    EXPECT_EQ(ClientPixel(list->Handle(), narrow.right - 3, (narrow.top + narrow.bottom) / 2), COLORREF(0xFFFFFF))
        << "no border is left where the bar's edge was";
}
