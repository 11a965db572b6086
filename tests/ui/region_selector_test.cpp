// The region selector: where its handles lie and what a drag makes of the
// selection, then the control itself dragged by the real pointer, its
// inside and each of its handles, and past the picture's edge.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "RgnSelector.h"

using namespace tvmtest;

namespace {

std::string Text(const TRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(RectWidth(r)) + "x" +
           std::to_string(RectHeight(r));
}

}

TEST(RegionSelectorGeometry, HandlesSitInTheCornersAndEdgeMiddles)
{
    // A selection of 100 x 60 at (10, 20).
    const auto handles = RgnHandleRects(Bounds(10, 20, 100, 60));
    const TPoint corners[8] = {{10, 20}, {58, 20}, {106, 20}, {10, 48}, {106, 48}, {10, 76}, {58, 76}, {106, 76}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Text(handles[i]), Text(Bounds(corners[i].x, corners[i].y, 5, 5))) << "handle " << i;
        EXPECT_EQ(RgnHitTest(Bounds(10, 20, 100, 60), Point(corners[i].x + 2, corners[i].y + 2)), i) << i;
    }
    EXPECT_EQ(RgnHitTest(Bounds(10, 20, 100, 60), Point(40, 40)), kRgnHitInside);
    EXPECT_EQ(RgnHitTest(Bounds(10, 20, 100, 60), Point(5, 40)), kRgnHitNothing);
    EXPECT_EQ(RgnHitTest(Bounds(10, 20, 100, 60), Point(110, 40)), kRgnHitNothing) << "the right edge lies outside";
}

TEST(RegionSelectorGeometry, SelectionsStayInsideThePicture)
{
    const struct {
        TRect in;
        TRect kept;
    } rows[] = {
        {Bounds(10, 10, 50, 40), Bounds(10, 10, 50, 40)},
        {Rect(60, 50, 10, 10), Rect(10, 10, 60, 50)},       // normalised
        {Bounds(-20, -5, 50, 40), Rect(0, 0, 30, 35)},      // cut at the top left
        {Bounds(150, 100, 80, 80), Rect(150, 100, 200, 150)},  // cut at the bottom right
        {Bounds(300, 300, 10, 10), Rect(199, 149, 200, 150)},  // wholly outside: the last pixel
        {Bounds(20, 20, 0, 0), Bounds(20, 20, 1, 1)},       // at least a pixel
    };
    for (const auto& row : rows) EXPECT_EQ(Text(KeepRectInside(row.in, 200, 150)), Text(row.kept)) << Text(row.in);

    const TRect selection = Bounds(50, 40, 100, 60);
    EXPECT_EQ(Text(MoveRectInside(selection, 10, -5, 200, 150)), Text(Bounds(60, 35, 100, 60)));
    EXPECT_EQ(Text(MoveRectInside(selection, 500, 500, 200, 150)), Text(Bounds(100, 90, 100, 60)));
    EXPECT_EQ(Text(MoveRectInside(selection, -500, -500, 200, 150)), Text(Bounds(0, 0, 100, 60)));
}

namespace {

constexpr int kLeft = 20, kTop = 20, kWidth = 200, kHeight = 150;
const TRect kStart = Bounds(50, 40, 100, 60);

class RegionSelector : public testing::Test {
protected:
    void SetUp() override
    {
        form_ = new TTestForm(nullptr, 260, 220);
        selector_ = new TRgnSelector(form_);
        selector_->SetBounds(kLeft, kTop, kWidth, kHeight);
        selector_->SetParent(form_);
        selector_->SetColor(clBlack);
        selector_->SetEditMode(true);
        TBitmap picture;
        picture.SetSize(kWidth, kHeight);
        picture.Canvas().Brush().SetColor(TColor(RGB(40, 90, 160)));
        picture.Canvas().FillRect(Rect(0, 0, kWidth, kHeight));
        selector_->BgPicture()->SetGraphic(&picture);
        selector_->SetSelection(kStart);
        selector_->OnEdited = [this](TObject*, int x, int y, int w, int h) { edited_.push_back(Bounds(x, y, w, h)); };
        selector_->OnMouseDown = [this](TObject*) { ++plainPresses_; };
        form_->Show();
        SetForegroundWindow(form_->Handle());
        Pump();
    }

    void TearDown() override
    {
        SendMouseInput(Screen(Point(0, 0)));
        delete form_;
        ClipCursor(nullptr);
    }

    POINT Screen(TPoint client) { return selector_->ClientToScreen(client); }

    // Presses at From, moves to To in steps and releases there; Middle runs
    // with the button still down.
    void Drag(TPoint from, TPoint to, const std::function<void()>& middle = {})
    {
        SendMouseInput(Screen(from));
        Pump();
        SendMouseInput(Screen(from), MOUSEEVENTF_LEFTDOWN);
        Pump();
        for (int i = 1; i <= 4; ++i) {
            SendMouseInput(Screen(Point(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4)));
            Pump();
        }
        if (middle) middle();
        SendMouseInput(Screen(to), MOUSEEVENTF_LEFTUP);
        Pump();
    }

    TTestForm* form_ = nullptr;
    TRgnSelector* selector_ = nullptr;
    std::vector<TRect> edited_;
    int plainPresses_ = 0;
};

// The middle of a handle's square.
TPoint HandlePoint(const TRect& selection, int handle)
{
    const TRect square = RgnHandleRects(selection)[handle];
    return Point(square.left + 2, square.top + 2);
}

}

TEST_F(RegionSelector, DraggingTheInsideMovesTheSelectionOnlyOnRelease)
{
    Drag(Point(100, 70), Point(110, 65), [&] {
        EXPECT_TRUE(selector_->Dragging());
        EXPECT_EQ(Text(selector_->TrackRect()), Text(Bounds(60, 35, 100, 60)));
        EXPECT_EQ(Text(selector_->Selection()), Text(kStart)) << "only the outline moves while dragging";
    });
    EXPECT_FALSE(selector_->Dragging());
    EXPECT_EQ(Text(selector_->Selection()), Text(Bounds(60, 35, 100, 60)));
    ASSERT_EQ(edited_.size(), 1u);
    EXPECT_EQ(Text(edited_[0]), Text(Bounds(60, 35, 100, 60)));
    EXPECT_EQ(plainPresses_, 0);
}

TEST_F(RegionSelector, EachHandleSizesItsCornerOrEdge)
{
    // Each handle dragged by (-8, +6) from the selection of 100 x 60 at (50, 40).
    const TRect wanted[8] = {
        Rect(44, 48, 150, 100),  // the top left corner goes to the pointer
        Rect(50, 46, 150, 100), Rect(50, 46, 142, 100), Rect(42, 40, 150, 100), Rect(50, 40, 142, 100),
        Rect(42, 40, 150, 106), Rect(50, 40, 150, 106), Rect(50, 40, 142, 106),
    };
    for (int handle = 0; handle < 8; ++handle) {
        selector_->SetSelection(kStart);
        edited_.clear();
        const TPoint from = HandlePoint(kStart, handle);
        Drag(from, Point(from.x - 8, from.y + 6));
        EXPECT_EQ(Text(selector_->Selection()), Text(wanted[handle])) << "handle " << handle;
        ASSERT_EQ(edited_.size(), 1u) << handle;
        EXPECT_EQ(Text(edited_[0]), Text(wanted[handle])) << handle;
    }
}

TEST_F(RegionSelector, DragsPastThePicturesEdgeStayInside)
{
    // The inside, far beyond the bottom right.
    Drag(Point(100, 70), Point(kWidth + 80, kHeight + 80));
    EXPECT_EQ(Text(selector_->Selection()), Text(Bounds(100, 90, 100, 60)));

    // The left handle past the right edge turns round: a positive width.
    selector_->SetSelection(kStart);
    Drag(HandlePoint(kStart, 3), Point(kWidth + 50, 70));
    const TRect turned = selector_->Selection();
    EXPECT_EQ(turned.left, 150);
    EXPECT_GT(RectWidth(turned), 0);
    EXPECT_LE(turned.right, kWidth);

    // Numbers typed beyond the picture are taken in too.
    selector_->SetSelection(kStart);
    selector_->SetSelectionX(500);
    selector_->SetSelectionH(400);
    EXPECT_EQ(Text(selector_->Selection()), Text(Rect(199, 40, 200, 150)));
}

TEST_F(RegionSelector, APressOffTheSelectionStartsNoDragAndReachesTheControlsEvent)
{
    Drag(Point(10, 10), Point(30, 30));
    EXPECT_EQ(plainPresses_, 1);
    EXPECT_TRUE(edited_.empty());
    EXPECT_EQ(Text(selector_->Selection()), Text(kStart));
}

TEST_F(RegionSelector, ThePictureShowsWithTheSelectionAndHandlesOverIt)
{
    HWND window = form_->Handle();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const COLORREF picture = RGB(40, 90, 160);
    EXPECT_EQ(ClientPixel(window, kLeft + 20, kTop + 20), picture);
    // Handle 0: a black outline around white.
    EXPECT_EQ(ClientPixel(window, kLeft + 50, kTop + 40), RGB(0, 0, 0));
    EXPECT_EQ(ClientPixel(window, kLeft + 52, kTop + 42), RGB(255, 255, 255));
    EXPECT_EQ(ClientPixel(window, kLeft + 100, kTop + 70), picture) << "the inside shows the picture";

    // Without a picture: neither the selection nor its handles.
    selector_->BgPicture()->SetGraphic(nullptr);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(ClientPixel(window, kLeft + 52, kTop + 42), RGB(0, 0, 0));
    // ... but the handles still answer.
    Drag(HandlePoint(kStart, 7), Point(160, 110));
    EXPECT_EQ(Text(selector_->Selection()), Text(Rect(50, 40, 162, 112)));
}
