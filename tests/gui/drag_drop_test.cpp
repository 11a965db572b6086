// Dragging with the real pointer: from one list to another, the events in
// the order a program relies on; a refused drop ends with no target; a drag
// not yet past its threshold asks no target; Esc cancels a drag; a
// program's drag object shows its image while the drag lasts.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "DragDrop.h"
#include "Graphics.h"
#include "ImageList.h"
#include "ListBoxes.h"

#include <algorithm>

using namespace tvmtest;

namespace {

// Indexes the table by the state's numeric value, so the entries must stay in the order of the
// enum's values (enter, leave, move) and the state must be one of those three.
const char* StateName(TDragState state)
{
    static const char* const names[] = {"enter", "leave", "move"};
    return names[state];
}

// Two list boxes side by side on a 300 by 200 form, with handlers that write every drag step into
// the log; accept decides whether the target takes the drop.
struct TDragFixture {
    TTestForm form{nullptr, 300, 200};
    TListBox source{&form};
    TListBox target{&form};
    TMessageLog log;
    bool accept = true;
    // Where Press left the pointer.
    POINT pressed{};

    TDragFixture()
    {
        source.SetBounds(10, 10, 120, 150);
        target.SetBounds(170, 10, 120, 150);
        // Parenting each list to the form puts the bounds above in the form's client area: the
        // source spans x 10 to 130 and the target 170 to 290, so a gap separates them.
        for (TListBox* list : {&source, &target}) list->SetParent(&form);
        source.Items()->SetCommaText("one,two,three");
        // The press selects the row under the pointer, which the drop handler later reads back,
        // and begins a drag that, per the tests below, asks no target until the pointer passes the
        // threshold.
        source.OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
            if (button != mbLeft) return;
            source.SetItemIndex(source.ItemAtPos(POINT{x, y}, true));
            source.BeginDrag(false);
        };
        source.OnStartDrag = [this](TObject*, TDragObject*&) { log.push_back("start"); };
        // Consecutive identical states are logged once, so a burst of moves leaves a single "over
        // move" entry.
        target.OnDragOver = [this](TObject*, TObject* from, int, int, TDragState state, bool& accepted) {
            // Moves come by the dozen; one in the log says they came.
            std::string entry = std::string("over ") + StateName(state);
            if (log.empty() || log.back() != entry) log.push_back(entry);
            // The target accepts only when the test allows it and the dragged object is the source
            // list itself.
            accepted = accept && from == &source;
        };
        target.OnDragDrop = [this](TObject*, TObject* from, int, int) {
            // The static_cast holds because OnDragOver accepts nothing but the source list; a
            // press on the second row logs "drop two".
            auto* list = static_cast<TListBox*>(from);
            log.push_back("drop " + list->Items()->Get(list->ItemIndex()));
        };
        source.OnEndDrag = [this](TObject*, TObject* to, int, int) {
            // Splits the three possible endings: on the target, on another object, or with no
            // target at all.
            log.push_back(to == &target ? "end on target" : to ? "end elsewhere" : "end without target");
        };
        form.Show();
        // The form is brought to the foreground and painted before any synthetic input is sent, so
        // the pointer and key events reach its windows.
        SetForegroundWindow(form.Handle());
        form.Update();
    }

    // Converts to screen coordinates, which SendMouseInput and GetCursorPos both use.
    POINT Screen(TControl& control, int x, int y) { return control.ClientToScreen(POINT{x, y}); }

    bool Logged(const std::string& entry)
    {
        // Waits while pumping messages until the entry appears anywhere in the log, not
        // necessarily last.
        return PumpUntil([&] { return std::find(log.begin(), log.end(), entry) != log.end(); });
    }

    // Presses over the second row of the source list and moves a few pixels.
    void Press()
    {
        // One and a half item heights is the middle of the second row: with items 16 pixels high
        // that is y 24, at x 30.
        const POINT row = Screen(source, 30, source.Perform(LB_GETITEMHEIGHT) * 3 / 2);
        SendMouseInput(row);
        // The button goes down only once the cursor has reached the row, so the press lands on
        // "two".
        PumpUntil([&] {
            POINT at;
            GetCursorPos(&at);
            return at.x == row.x && at.y == row.y;
        });
        SendMouseInput(row, MOUSEEVENTF_LEFTDOWN);
        // "start" arrives with the press itself, before the pointer has moved.
        ASSERT_TRUE(Logged("start"));
        // A move of 2 by 1 pixels stays within the threshold; later tests release or cancel at
        // this point.
        pressed = POINT{row.x + 2, row.y + 1};
        SendMouseInput(pressed);
        const DWORD moved = GetTickCount();
        // Pumps for 200 ms so the small move is handled; the unsigned subtraction stays correct if
        // the tick count wraps.
        PumpUntil([&] { return GetTickCount() - moved > 200; });
    }
};

}

TEST(DragDrop, DragFromOneListToAnotherFiresOverDropAndEndInOrder)
{
    TDragFixture f;
    f.Press();
    // Everything after "start" in the log requires the pointer to pass the threshold first.
    EXPECT_EQ(f.log, (TMessageLog{"start"})) << "within the threshold no target is asked";
    EXPECT_TRUE(f.source.Dragging());
    SendMouseInput(f.Screen(f.target, 20, 20));
    ASSERT_TRUE(f.Logged("over enter"));
    // A second position on the target is needed to get a move after the enter.
    SendMouseInput(f.Screen(f.target, 40, 30));
    ASSERT_TRUE(f.Logged("over move"));
    SendMouseInput(f.Screen(f.target, 40, 30), MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(f.Logged("end on target"));
    // The drop reaches the target before the source hears the end.
    EXPECT_EQ(f.log, (TMessageLog{"start", "over enter", "over move", "drop two", "end on target"}));
    EXPECT_FALSE(f.source.Dragging());
    EXPECT_EQ(CurrentDragObject(), nullptr);
}

TEST(DragDrop, RefusedDropEndsWithoutTargetAndTheTargetHearsTheLeave)
{
    TDragFixture f;
    // With the target refusing, the release sends it a leave, and no drop follows.
    f.accept = false;
    f.Press();
    SendMouseInput(f.Screen(f.target, 20, 20));
    ASSERT_TRUE(f.Logged("over enter"));
    SendMouseInput(f.Screen(f.target, 20, 20), MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(f.Logged("end without target"));
    EXPECT_EQ(f.log, (TMessageLog{"start", "over enter", "over leave", "end without target"}));
}

TEST(DragDrop, ReleaseWithinTheThresholdAsksNoTarget)
{
    TDragFixture f;
    f.Press();
    // Released at the point Press left the pointer, still inside the threshold.
    SendMouseInput(f.pressed, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(f.Logged("end without target"));
    EXPECT_EQ(f.log, (TMessageLog{"start", "end without target"}));
}

TEST(DragDrop, EscapeCancelsTheDragAndGivesThePointerItsShapeBack)
{
    TDragFixture f;
    // A distinct target cursor shows whether the pointer shape is restored after the cancel.
    f.target.SetCursor(crHandPoint);
    TWndMethod targetProc = f.target.WindowProc;
    // The cancel is logged before the target's own handling, keeping its order in the log.
    f.target.WindowProc = [&](TMessage& message) {
        if (message.Msg == CM_DRAG && message.WParam == dmDragCancel) f.log.push_back("cancel");
        targetProc(message);
    };
    // The keys go where the focus is, as they would for the user.
    f.source.SetFocus();
    f.Press();
    SendMouseInput(f.Screen(f.target, 20, 20));
    ASSERT_TRUE(f.Logged("over enter"));
    // While the target accepts, the cursor is the source's drag cursor.
    EXPECT_EQ(GetCursor(), Screen->Cursors(f.source.DragCursor)) << "the target accepts";

    SendKeyInput(VK_ESCAPE);
    ASSERT_TRUE(f.Logged("end without target"));
    // The cancel first makes the target hear a leave, then the cancel message, then the source
    // hears the end.
    EXPECT_EQ(f.log, (TMessageLog{"start", "over enter", "over leave", "cancel", "end without target"}));
    EXPECT_FALSE(f.source.Dragging());
    EXPECT_EQ(CurrentDragObject(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint)) << "the shape of the control under the pointer";

    SendMouseInput(f.Screen(f.target, 20, 20), MOUSEEVENTF_LEFTUP);
    const DWORD released = GetTickCount();
    // Waits 200 ms so that any late drop would already be in the log.
    PumpUntil([&] { return GetTickCount() - released > 200; });
    EXPECT_EQ(f.log.back(), "end without target") << "the release after the cancel drops nothing";

    // Within the threshold too: nothing was asked, nothing is cancelled.
    f.log.clear();
    f.Press();
    // Cancelled before the threshold, the target gets neither a leave nor a cancel message.
    SendKeyInput(VK_ESCAPE);
    ASSERT_TRUE(f.Logged("end without target"));
    EXPECT_EQ(f.log, (TMessageLog{"start", "end without target"}));
    // Releases the button so no pressed state carries on past the test.
    SendMouseInput(f.pressed, MOUSEEVENTF_LEFTUP);
}

namespace {

// A drag object of the program's own: handlers get it as the source.
class TPictureDrag : public TDragObject {
public:
    // Keeps references only, so the image list and the log must outlive the drag object.
    TPictureDrag(TCustomImageList& images, TMessageLog& log) : images_(images), log_(log) {}
    TCustomImageList* GetDragImages() override { return &images_; }
    void Finished(TObject* target, int, int, bool accepted) override
    {
        // Logs "finished dropped" only when a target exists and accepted the drop.
        log_.push_back(target && accepted ? "finished dropped" : "finished");
    }

private:
    TCustomImageList& images_;
    TMessageLog& log_;
};

}

TEST(DragDrop, ProgramsDragObjectIsTheSourceAndShowsItsImageWhileDragging)
{
    TDragFixture f;
    TImageList images(nullptr, 16, 16);
    TBitmap picture;
    picture.SetSize(16, 16);
    images.Add(picture, nullptr);
    // Image 0 is the drag image, with its hot spot at 8,8, the middle of the 16 by 16 picture.
    images.SetDragImage(0, 8, 8);
    TPictureDrag drag(images, f.log);
    // Handing back the program's object makes it the source that handlers see.
    f.source.OnStartDrag = [&](TObject*, TDragObject*& object) { object = &drag; f.log.push_back("start"); };
    TObject* seen = nullptr;
    f.target.OnDragOver = [&](TObject*, TObject* from, int, int, TDragState, bool& accepted) {
        seen = from;
        accepted = true;
    };
    f.target.OnDragDrop = [&](TObject*, TObject*, int, int) { f.log.push_back("drop"); };
    f.Press();
    SendMouseInput(f.Screen(f.target, 20, 20));
    ASSERT_TRUE(PumpUntil([&] { return seen != nullptr; }));
    EXPECT_EQ(seen, &drag);
    EXPECT_EQ(CurrentDragObject(), &drag);
    EXPECT_EQ(drag.DragTarget, &f.target);
    POINT at{}, hotSpot{};
    // Returns a handle while an image-list drag image is active.
    EXPECT_NE(ImageList_GetDragImage(&at, &hotSpot), nullptr) << "the image follows the pointer";
    SendMouseInput(f.Screen(f.target, 20, 20), MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(f.Logged("finished dropped"));
    // No "end" entry appears: with the program's drag object, its Finished reports the ending
    // instead of the source's OnEndDrag.
    EXPECT_EQ(f.log, (TMessageLog{"start", "drop", "finished dropped"})) << "OnEndDrag is the layer's object's business";
    EXPECT_EQ(ImageList_GetDragImage(&at, &hotSpot), nullptr);
}

TEST(DragDrop, TheImageShowsOnlyOverControlsThatDisplayIt)
{
    TDragFixture f;
    // A fuchsia fill contrasts with the white of the list boxes, so one screen pixel shows whether
    // the image is there.
    const COLORREF fuchsia = RGB(255, 0, 255);
    TBitmap picture;
    picture.SetSize(16, 16);
    picture.Canvas().Brush().SetColor(static_cast<TColor>(fuchsia));
    picture.Canvas().FillRect(Rect(0, 0, 16, 16));
    TImageList images(nullptr, 16, 16);
    images.Add(picture, nullptr);
    images.SetDragImage(0, 8, 8);
    TPictureDrag drag(images, f.log);
    f.source.OnStartDrag = [&](TObject*, TDragObject*& object) { object = &drag; f.log.push_back("start"); };
    // Only the target gets csDisplayDragImage; the source list does not have it.
    f.target.SetControlStyle(f.target.ControlStyle() | csDisplayDragImage);
    f.target.OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& accepted) { accepted = true; };
    // The image is fuchsia; the system may blend it a little with the screen.
    auto imageShows = [](POINT at) {
        HDC dc = GetDC(nullptr);
        COLORREF pixel = GetPixel(dc, at.x, at.y);
        ReleaseDC(nullptr, dc);
        // Loose limits allow for blending: red and blue above 200 with green below 128 still
        // counts as fuchsia.
        return GetRValue(pixel) > 200 && GetBValue(pixel) > 200 && GetGValue(pixel) < 128;
    };
    f.Press();

    const POINT onTarget = f.Screen(f.target, 40, 40);
    SendMouseInput(onTarget);
    // DragTarget changes once the pointer is over the target, so the check waits for that.
    ASSERT_TRUE(PumpUntil([&] { return drag.DragTarget == &f.target; }));
    EXPECT_TRUE(imageShows(onTarget));

    const POINT onSource = f.Screen(f.source, 60, 100);
    SendMouseInput(onSource);
    ASSERT_TRUE(PumpUntil([&] { return drag.DragTarget == &f.source; }));
    EXPECT_FALSE(imageShows(onSource)) << "the source list does not display it";

    SendMouseInput(onSource, MOUSEEVENTF_LEFTUP);
    // The source has no OnDragOver handler, and the plain "finished" entry shows that the drop
    // over it was not accepted.
    EXPECT_TRUE(f.Logged("finished"));
}
