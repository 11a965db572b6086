// The program's common dialogs centre themselves over the window they are
// given, and the colour and font dialogs do it once per setting.
#include <gtest/gtest.h>
#include <windows.h>

#include "ControlTestSupport.h"
#include "Timers.h"
#include "kvnColorDialog.h"
#include "kvnSavePictureDialog.h"

namespace {

// Opens Dialog, notes where it stands once shown, and cancels it.
template <class Dialog>
RECT PlaceShown(Dialog& dialog)
{
    // Stays all zero if the dialog never got a handle before Execute returned, so the centre
    // checks below would fail rather than pass by chance.
    RECT shown{};
    // Execute is modal, so this timer ticks inside the dialog's own message loop every 300 ms and
    // returns until the dialog's window exists.
    TTimer timer(nullptr);
    timer.SetInterval(300);
    timer.SetOnTimer([&](TObject*) {
        if (!dialog.Handle()) return;
        // Disabled first, so a later tick cannot post a second cancel to a dialog that is already
        // closing.
        timer.SetEnabled(false);
        GetWindowRect(dialog.Handle(), &shown);
        // Posting IDCANCEL ends the modal loop, which is why Execute is expected to return false.
        PostMessageA(dialog.Handle(), WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(dialog.Execute());
    return shown;
}

POINT Centre(const RECT& r)
{
    // Integer halves truncate, so the centre comparisons allow a difference of 1.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class CentredDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        parent = new tvmtest::TTestForm(nullptr, 160, 100);
        parent->Show();
        // Read after Show, in screen coordinates, the same kind of rectangle PlaceShown returns.
        GetWindowRect(parent->Handle(), &parentRect);
    }
    void TearDown() override { parent->Free(); }
    TForm* parent = nullptr;
    RECT parentRect{};
};

}

TEST_F(CentredDialogs, AColourDialogIsCentredOnceAndLargerThanItsParentStandsOutLeft)
{
    TkvnColorDialog dialog;
    dialog.Owner = parent->Handle();
    dialog.ParentWindowHandle = parent->Handle();
    const RECT first = PlaceShown(dialog);
    EXPECT_NEAR(Centre(first).x, Centre(parentRect).x, 1);
    EXPECT_NEAR(Centre(first).y, Centre(parentRect).y, 1);
    // The parent is only 160 wide, so a dialog centred on it that is wider must start left of it.
    EXPECT_LT(first.left, parentRect.left) << "wider than its parent";
    // The handle is cleared after use: showing the dialog again needs it set again to centre
    // again.
    EXPECT_EQ(dialog.ParentWindowHandle, nullptr) << "centred once per setting";
}

TEST_F(CentredDialogs, ASavePictureDialogIsCentredOverItsParent)
{
    TkvnSavePictureDialog dialog;
    dialog.Owner = parent->Handle();
    dialog.ParentWindowHandle = parent->Handle();
    const RECT shown = PlaceShown(dialog);
    EXPECT_NEAR(Centre(shown).x, Centre(parentRect).x, 1);
    EXPECT_NEAR(Centre(shown).y, Centre(parentRect).y, 1);
    // Unlike the colour dialog, this one keeps the handle after being shown.
    EXPECT_EQ(dialog.ParentWindowHandle, parent->Handle()) << "kept for every notification";
}
