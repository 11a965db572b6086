// The bitmap slider, driven by the real pointer and keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "BMSlider.h"
#include "Filer.h"
#include "FormBuilder.h"
#include "Forms.h"
#include "formats/GifTestSupport.h"
#include "gui/ControlTestSupport.h"

namespace {

// Magenta is the colour of each picture's key pixel. The checks read client pixels and compare
// them with Red, Blue and Green.
constexpr TColor Red = RGB(220, 20, 20), Blue = RGB(20, 20, 220), Green = RGB(20, 200, 20), Magenta = RGB(255, 0, 255);

// A 300 x 80 form with a 212 x 29 slider at (10, 10), as on the main
// window: a 10 x 17 red thumb and no ruler; 0..100 by 10, smooth.
class SliderTest : public ::testing::Test {
protected:
    // form is declared first among the fields, so it exists before the body creates the slider on
    // it. changes keeps every value OnChange reports, in order.
    SliderTest() : form(nullptr, 300, 80)
    {
        form.SetBounds(450, 300, 300, 80);
        // The fixture never deletes this pointer; the slider is created with the form as its
        // owner.
        slider = new TepBMPSlider(&form);
        slider->SetParent(&form);
        slider->SetBounds(10, 10, 212, 29);
        // One state, so the whole 10 x 17 picture is a single thumb frame. The two-state test sets
        // 2 for a 20-pixel-wide picture.
        slider->SetNumThumbStates(1);
        // Smooth lets a drag land between multiples of the increment. The stepped part of the drag
        // test clears it with SetOptions(0).
        slider->SetOptions(soSmooth);
        // Its bottom-left pixel is the key of its drawing.
        auto thumb = giftest::MakeBitmap(10, 17, [](int x, int y) { return x == 0 && y == 16 ? Magenta : Red; });
        slider->SetImage(TepBMPSlider::imHThumb, thumb.get());
        // Records the value at each change, so a test can check both how many changes came and
        // which values they held.
        slider->OnChange = [this](TObject*) { changes.push_back(slider->Value()); };
        // Showing the form, bringing it to the foreground and pumping are needed for the real
        // input from SendMouseInput and SendKeyInput to reach this window.
        form.Show();
        SetForegroundWindow(form.Handle());
        tvmtest::Pump();
    }

    // A point of the slider on the screen.
    POINT OnScreen(int x, int y) { return slider->ClientToScreen(POINT{x, y}); }
    // Drags the thumb's middle by Dx pixels with the real pointer.
    void DragThumb(int dx)
    {
        // The press point is 5 pixels into the 10-pixel thumb and 14 rows down, which is inside
        // the thumb's 17 rows starting at top 6.
        const POINT from = OnScreen(slider->Thumb().Left() + 5, 14);
        tvmtest::SendMouseInput(from);
        tvmtest::SendMouseInput(from, MOUSEEVENTF_LEFTDOWN);
        tvmtest::Pump();
        // Four moves of a quarter of dx each, in integer division, so the slider sees the pointer
        // on the way. For dx 95 they land 23, 47, 71 and 95 pixels on.
        for (int step = 1; step <= 4; ++step) {
            tvmtest::SendMouseInput(POINT{from.x + dx * step / 4, from.y});
            tvmtest::Pump();
        }
        tvmtest::SendMouseInput(POINT{from.x + dx, from.y}, MOUSEEVENTF_LEFTUP);
        // Waits until the thumb no longer reports pressed, so the release is handled before the
        // caller reads the value.
        tvmtest::PumpUntil([&] { return !slider->Thumb().Pressed(); });
    }
    void PressKey(WORD key)
    {
        tvmtest::SendKeyInput(key);
        tvmtest::Pump();
    }

    tvmtest::TTestForm form;
    TepBMPSlider* slider;
    std::vector<int> changes;
};

}  // namespace

TEST_F(SliderTest, LaysOutWithoutARuler)
{
    // The expected layout keeps 6 pixels on each side. The track is the width less both sides and
    // the thumb: 212 - 12 - 10 = 190.
    EXPECT_EQ(slider->Thumb().Left(), 6);
    EXPECT_EQ(slider->Thumb().Top(), 6);
    EXPECT_EQ(slider->TrackLength(), 212 - 12 - 10);
    // Pixel (5, 8) is inside the thumb and away from its bottom-left key, so it must show the
    // picture's red.
    EXPECT_EQ(tvmtest::ClientPixel(slider->Thumb().Handle(), 5, 8), static_cast<COLORREF>(Red));

    // Narrower than its thumb: no track to divide by, the thumb at its start.
    slider->SetOptions(0);
    // At 15 pixels wide, 15 - 12 - 10 is negative, so there is no track. The thumb stays at 6 and
    // any position reads as value 0.
    slider->SetBounds(10, 10, 15, 29);
    slider->SetValue(50);
    EXPECT_EQ(slider->Thumb().Left(), 6);
    EXPECT_EQ(slider->ValueFromPosition(40), 0);
}

TEST_F(SliderTest, ValueKeepsToTheRange)
{
    // 500 is past the maximum of 100 and is clamped. Setting 500 again finds the value already
    // 100, so only one change is recorded.
    slider->SetValue(500);
    EXPECT_EQ(slider->Value(), 100);
    slider->SetValue(500);
    EXPECT_EQ(changes, std::vector<int>{100});
    // Value 100 puts the thumb at the end of the 190-pixel track: 6 + 190.
    EXPECT_EQ(slider->Thumb().Left(), 6 + 190);
    // A minimum of 95 would leave 5 below the maximum of 100, which is less than one increment of
    // 10, so 0 is kept. A maximum of 5 fails the same way, and an increment of 0 leaves 10.
    slider->SetMinValue(95);
    EXPECT_EQ(slider->MinValue(), 0) << "no room for one increment";
    slider->SetMaxValue(5);
    EXPECT_EQ(slider->MaxValue(), 100);
    slider->SetIncrement(0);
    EXPECT_EQ(slider->Increment(), 10);

    // A range as wide as an int holds keeps its ends, its steps and its ticks.
    slider->SetMinValue(INT_MIN);
    // INT_MIN..INT_MAX spans 2^32 - 1, more than an int holds. Value 0 lies just past half of that
    // span: about 95.00000002 of the 190 pixels, which comes out as 95.
    slider->SetMaxValue(INT_MAX);
    ASSERT_EQ(slider->MinValue(), INT_MIN);
    ASSERT_EQ(slider->MaxValue(), INT_MAX);
    slider->SetValue(INT_MAX);
    EXPECT_EQ(slider->Thumb().Left(), 6 + 190);
    slider->SetValue(0);
    EXPECT_EQ(slider->Thumb().Left(), 6 + 95);
    slider->SetValue(INT_MIN);
    EXPECT_EQ(slider->Thumb().Left(), 6);
    // With points shown, the repaint lays out ticks over the whole int range. The value must come
    // through that repaint unchanged.
    slider->SetOptions(soSmooth | soShowPoints);
    slider->Repaint();
    EXPECT_EQ(slider->Value(), INT_MIN);
}

TEST_F(SliderTest, DraggingTheThumbMovesTheValueThroughTheRange)
{
    // 95 pixels is half of the 190-pixel track, so the value should be about 50. EXPECT_NEAR
    // allows one either way for rounding.
    DragThumb(95);  // half the track
    EXPECT_NEAR(slider->Value(), 50, 1);
    // 400 pixels is far past the track's end. The value stops at the maximum and the thumb at 6 +
    // 190; the -400 drag brings both back to 0.
    DragThumb(400);
    EXPECT_EQ(slider->Value(), 100);
    EXPECT_EQ(slider->Thumb().Left(), 6 + 190);
    DragThumb(-400);
    EXPECT_EQ(slider->Value(), 0);
    // Three drags give at least six changes only if the value is reported at the moves on the way,
    // not just at release.
    EXPECT_GE(changes.size(), 6u) << "the value follows the pointer on the way";

    // Stepped: only multiples of the increment.
    slider->SetOptions(0);
    changes.clear();
    // 90 of 190 pixels is about 47 of the 0..100 range. The expected 40 is the multiple of 10
    // below it.
    DragThumb(90);
    EXPECT_EQ(slider->Value(), 40);
    for (int value : changes) EXPECT_EQ(value % 10, 0) << value;
    // The thumb goes to the stepped value's position, not to where the pointer was let go.
    EXPECT_EQ(slider->Thumb().Left(), slider->PositionFromValue(40));
}

TEST_F(SliderTest, ThumbEventsComeFromTheSliderWhileItIsDragged)
{
    std::vector<std::string> events;
    // log(what) returns a handler that records what when the sender is the slider, and "another
    // sender" otherwise. what points to a string literal, which outlives the handlers.
    auto log = [&](const char* what) {
        return [&events, this, what](TObject* sender) { events.push_back(sender == slider ? what : "another sender"); };
    };
    slider->OnThumbMouseDown = log("down");
    slider->OnThumbMouseMove = log("move");
    slider->OnThumbMouseUp = log("up");
    DragThumb(40);
    // Moves over the thumb are told before and after the drag too.
    const auto down = std::find(events.begin(), events.end(), "down");
    const auto up = std::find(events.begin(), events.end(), "up");
    // The press is logged before the release. A gap of at least 3 entries means moves were logged
    // between them.
    ASSERT_LT(down, up);
    EXPECT_GE(up - down, 3) << "moves on the way";
    // Moves may also come before and after the drag, but every event names the slider, and press
    // and release each come exactly once.
    EXPECT_EQ(std::count(events.begin(), events.end(), "another sender"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "down"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "up"), 1);
}

TEST_F(SliderTest, APressedThumbOfTwoStatesShowsItsSecondFrame)
{
    // Each frame keyed by its own bottom-left pixel.
    auto thumb = giftest::MakeBitmap(20, 17, [](int x, int y) { return x % 10 == 0 && y == 16 ? Magenta : x < 10 ? Red : Blue; });
    // With two states, the 20-pixel picture is taken as two 10-pixel frames, and the thumb shows
    // the first until pressed.
    slider->SetNumThumbStates(2);
    slider->SetImage(TepBMPSlider::imHThumb, thumb.get());
    tvmtest::Pump();
    const HWND window = slider->Thumb().Handle();
    EXPECT_EQ(tvmtest::ClientPixel(window, 5, 8), static_cast<COLORREF>(Red));
    const POINT at = OnScreen(slider->Thumb().Left() + 5, 14);
    tvmtest::SendMouseInput(at);
    tvmtest::SendMouseInput(at, MOUSEEVENTF_LEFTDOWN);
    // PumpUntil waits for the press to be handled. The extra Pump lets the repaint that shows the
    // pressed frame run before the pixel is read.
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return slider->Thumb().Pressed(); }));
    tvmtest::Pump();
    EXPECT_EQ(tvmtest::ClientPixel(window, 5, 8), static_cast<COLORREF>(Blue));
    tvmtest::SendMouseInput(at, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return !slider->Thumb().Pressed(); }));
    tvmtest::Pump();
    EXPECT_EQ(tvmtest::ClientPixel(window, 5, 8), static_cast<COLORREF>(Red));
}

TEST_F(SliderTest, OwnPointsAreDrawnOnTheWorkCanvas)
{
    std::vector<TObject*> senders;
    // Inside the event, WorkCanvas must be set. The handler fills a green bar in the points area
    // below the thumb.
    slider->OnDrawPoints = [&](TObject* sender) {
        senders.push_back(sender);
        TCanvas* canvas = slider->WorkCanvas();
        ASSERT_NE(canvas, nullptr);
        canvas->Brush().SetColor(Green);
        canvas->FillRect(Rect(30, 24, 60, 28));
    };
    slider->SetOptions(soSmooth | soShowPoints);
    tvmtest::Pump();
    EXPECT_FALSE(senders.empty());
    for (TObject* sender : senders) EXPECT_EQ(sender, slider);
    EXPECT_EQ(tvmtest::ClientPixel(slider->Handle(), 40, 26), static_cast<COLORREF>(Green));
    // Once painting is over, WorkCanvas is null again, so it can be used only inside OnDrawPoints.
    EXPECT_EQ(slider->WorkCanvas(), nullptr) << "only while painting";
}

TEST_F(SliderTest, TicksStandAtLeastThreePixelsApart)
{
    // Below the 17-pixel thumb: the points area runs from y 24 to 28, each
    // tick at its value's thumb position plus half the thumb's width.
    slider->SetOptions(soSmooth | soShowPoints);
    tvmtest::Pump();
    const HWND window = slider->Handle();
    // A tick is a pure black pixel.
    const auto tick = [&](int x, int y) { return tvmtest::ClientPixel(window, x, y) == RGB(0, 0, 0); };
    // By 10 over 190 pixels: 19 pixels apart; the ends 4 long, the others 3.
    EXPECT_TRUE(tick(6 + 95 + 5, 25));
    EXPECT_FALSE(tick(6 + 95 + 5, 27));
    EXPECT_TRUE(tick(6 + 5, 27));
    EXPECT_FALSE(tick(6 + 95 + 7, 25));

    // By 1, 2 or 3 pixels apart would be too close: every third value.
    slider->SetIncrement(1);
    tvmtest::Pump();
    EXPECT_FALSE(tick(6 + 2 + 5, 25)) << "value 1";
    EXPECT_TRUE(tick(6 + 6 + 5, 25)) << "value 3";
    EXPECT_TRUE(tick(6 + 11 + 5, 25)) << "value 6";
}

TEST_F(SliderTest, KeysStepTheValue)
{
    // The keys from SendKeyInput need the slider to hold the focus. Right and Left step by the
    // increment of 10; End and Home go to the maximum and minimum.
    slider->SetFocus();
    PressKey(VK_RIGHT);
    PressKey(VK_RIGHT);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return slider->Value() == 20; })) << slider->Value();
    PressKey(VK_LEFT);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return slider->Value() == 10; })) << slider->Value();
    PressKey(VK_END);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return slider->Value() == 100; })) << slider->Value();
    PressKey(VK_HOME);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return slider->Value() == 0; })) << slider->Value();
    PressKey(VK_UP);  // not a key of a horizontal slider
    tvmtest::Pump();
    EXPECT_EQ(slider->Value(), 0);
}

TEST_F(SliderTest, VerticalSlidersRunFromTheBottomUp)
{
    // A 17 x 10 picture for the upright thumb, with its key at the bottom-left.
    auto thumb = giftest::MakeBitmap(17, 10, [](int x, int y) { return x == 0 && y == 9 ? Magenta : Red; });
    slider->SetImage(TepBMPSlider::imVThumb, thumb.get());
    form.SetBounds(450, 150, 300, 260);
    // The track is again 212 - 12 - 10 = 190. The minimum puts the thumb at the bottom: 212 - 10 -
    // 6 = 196.
    slider->SetBounds(10, 10, 29, 212);
    slider->SetOrientation(soVertical);
    EXPECT_EQ(slider->Thumb().Width(), 17);
    EXPECT_EQ(slider->TrackLength(), 200 - 10);
    EXPECT_EQ(slider->Thumb().Top(), 212 - 10 - 6) << "the minimum at the bottom";
    slider->SetValue(100);
    EXPECT_EQ(slider->Thumb().Top(), 6);
    slider->SetFocus();
    // Down lowers 100 to 90. Right is ignored, so the next Up brings it back to 100.
    PressKey(VK_DOWN);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return slider->Value() == 90; })) << slider->Value();
    PressKey(VK_RIGHT);  // not a key of a vertical slider
    PressKey(VK_UP);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return slider->Value() == 100; })) << slider->Value();
}

TEST_F(SliderTest, HoldingTheMouseBesideTheThumbRepeatsUntilThePointer)
{
    // Value 50 puts the thumb at 6 + 95 = 101. A press at x 30, left of it, steps down at once and
    // then repeats while the button is held.
    slider->SetValue(50);
    const POINT at = OnScreen(30, 14);
    tvmtest::SendMouseInput(at);
    tvmtest::SendMouseInput(at, MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return slider->Value() == 40; })) << "one step at once";
    // Value 10 puts the thumb at 6 + 19 = 25, so its 10 pixels cover x 30 and the repeat ends
    // there. The half-second wait shows no further step follows.
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return slider->Value() == 10; })) << slider->Value();
    Sleep(500);
    tvmtest::Pump();
    EXPECT_EQ(slider->Value(), 10) << "the thumb passed the pointer";
    tvmtest::SendMouseInput(at, MOUSEEVENTF_LEFTUP);
    tvmtest::Pump();
    // The first 50 is from SetValue; after it comes one entry per step.
    EXPECT_EQ(changes, (std::vector<int>{50, 40, 30, 20, 10}));
}

TEST_F(SliderTest, DisabledItDrawsButIgnoresInput)
{
    // While disabled, the thumb still draws red. A drag, a press at x 190 beside the thumb and End
    // must all leave 30 with no change recorded; the sleep gives any repeat time to fire.
    slider->SetValue(30);
    slider->SetEnabled(false);
    tvmtest::Pump();
    EXPECT_EQ(tvmtest::ClientPixel(slider->Thumb().Handle(), 5, 8), static_cast<COLORREF>(Red));
    changes.clear();
    DragThumb(60);
    const POINT ruler = OnScreen(190, 14);
    tvmtest::SendMouseInput(ruler);
    tvmtest::SendMouseInput(ruler, MOUSEEVENTF_LEFTDOWN);
    tvmtest::SendMouseInput(ruler, MOUSEEVENTF_LEFTUP);
    PressKey(VK_END);
    Sleep(500);
    tvmtest::Pump();
    EXPECT_EQ(slider->Value(), 30);
    EXPECT_TRUE(changes.empty());
}

TEST_F(SliderTest, RulerRepeatsItsMiddleBetweenItsEdges)
{
    // Edges of 2 blue pixels, a middle of 6 pixels with one green mark,
    // and a magenta key at the bottom left.
    auto ruler = giftest::MakeBitmap(10, 5, [](int x, int y) {
        if (x == 0 && y == 4) return Magenta;
        if (x < 2 || x >= 8) return Blue;
        return x == 4 ? Green : static_cast<TColor>(RGB(255, 255, 255));
    });
    slider->SetBounds(10, 10, 212, 29);
    slider->SetImage(TepBMPSlider::imHRuler, ruler.get());
    tvmtest::Pump();
    // A 200-pixel ruler: 2 + 6 x 32 + 6 pixels.
    const HWND window = slider->Handle();
    // The 5-row ruler is centred on the 17-row thumb: top 6 plus half of the 12 spare rows, so 12.
    const int top = 6 + (17 - 5) / 2;
    slider->SetValue(50);  // the thumb away from the pixels looked at
    tvmtest::Pump();
    EXPECT_EQ(tvmtest::ClientPixel(window, 6 + 1, top + 1), static_cast<COLORREF>(Blue));
    // The green mark in column 4 recurs with each 6-pixel middle, at x 6 + 4 and 6 + 10.
    EXPECT_EQ(tvmtest::ClientPixel(window, 6 + 4, top + 1), static_cast<COLORREF>(Green));
    EXPECT_EQ(tvmtest::ClientPixel(window, 6 + 4 + 6, top + 1), static_cast<COLORREF>(Green));
    EXPECT_EQ(tvmtest::ClientPixel(window, 6 + 199, top + 1), static_cast<COLORREF>(Blue)) << "ends with the right edge";
    // The key pixel would land at (6, top + 4) if it were drawn.
    EXPECT_NE(tvmtest::ClientPixel(window, 6, top + 4), static_cast<COLORREF>(Magenta)) << "the key is left out";

    // An edge is taken only while the picture keeps a middle.
    slider->SetEdgeSize(5);
    EXPECT_EQ(slider->EdgeSize(), 2);
    slider->SetEdgeSize(-1);
    EXPECT_EQ(slider->EdgeSize(), 2);
    slider->SetEdgeSize(3);
    EXPECT_EQ(slider->EdgeSize(), 3);
}

TEST_F(SliderTest, ATransparentThumbIsCutToItsOutline)
{
    // Two frames of a round thumb: yellow corners are cut away.
    auto thumb = giftest::MakeBitmap(20, 10, [](int x, int y) {
        // Pixels within radius 4 of each frame's centre (5, 5) are red or blue, the rest yellow.
        // The bottom-left (0, 9) is yellow, so yellow is the key and the corners fall outside.
        const int dx = x % 10 - 5, dy = y - 5;
        return dx * dx + dy * dy <= 16 ? (x < 10 ? Red : Blue) : static_cast<TColor>(RGB(255, 255, 0));
    });
    slider->SetNumThumbStates(2);
    slider->SetImage(TepBMPSlider::imHThumb, thumb.get());
    // The second pass checks that turning transparency on when it is already on still leaves a
    // window region.
    for (int pass = 0; pass < 2; ++pass) {
        slider->SetThumbTransparent(true);
        TRegionHandle region(CreateRectRgn(0, 0, 0, 0));
        // GetWindowRgn copies the thumb window's region into region and returns ERROR if it has
        // none. The centre must be inside it and the corner (0, 0) outside.
        ASSERT_NE(GetWindowRgn(slider->Thumb().Handle(), region.Get()), ERROR) << "pass " << pass;
        EXPECT_TRUE(PtInRegion(region.Get(), 5, 5));
        EXPECT_FALSE(PtInRegion(region.Get(), 0, 0));
    }
    // 10 wide: one frame of the two-frame picture.
    EXPECT_EQ(slider->Thumb().Width(), 10);
    slider->SetThumbTransparent(false);
    TRegionHandle none(CreateRectRgn(0, 0, 0, 0));
    // With transparency off, the thumb window has no region at all.
    EXPECT_EQ(GetWindowRgn(slider->Thumb().Handle(), none.Get()), ERROR);
}

TEST(SliderStreaming, PicturesTheUserGaveComeBackAndTheSliderLaysOutAtItsPlacedSize)
{
    // A slider with its own thumb, and a ruler it was given and then lost.
    tvmtest::TTestForm first(nullptr, 300, 80);
    auto* source = new TepBMPSlider(&first);
    auto thumb = giftest::MakeBitmap(10, 17, [](int x, int y) { return x == 0 && y == 16 ? Magenta : Red; });
    source->SetImage(TepBMPSlider::imHThumb, thumb.get());
    // A ruler given and then set to null is not counted. UserImages is a bit mask, and only the
    // thumb's bit remains.
    source->SetImage(TepBMPSlider::imHRuler, thumb.get());
    source->SetImage(TepBMPSlider::imHRuler, nullptr);
    EXPECT_EQ(source->UserImages(), 1 << TepBMPSlider::imHThumb);
    TMemoryStream stream;
    // Searching the raw bytes for the property names shows which pictures were written.
    TWriter(stream).WriteProperties(*source);
    const std::string bytes(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize()));
    EXPECT_NE(bytes.find("ImageHThumb"), std::string::npos);
    EXPECT_EQ(bytes.find("ImageHRuler"), std::string::npos) << "only pictures the user gave are stored";

    // Read into a slider placed 300 pixels wide while its form loads.
    tvmtest::TTestForm form(nullptr, 340, 80);
    form.SetBounds(450, 300, 340, 80);
    // Placing and reading happen between BeginLoading and EndLoading. Both sliders are expected to
    // be laid out at their placed 300-pixel width once loading ends.
    form.BeginLoading();
    auto* slider = Place<TepBMPSlider>(&form, &form, "trkSeek", Bounds(10, 10, 300, 29));
    slider->SetNumThumbStates(1);
    stream.SetPosition(0);
    TReader(stream).ReadProperties(*slider);
    // One without pictures lays out once loading ends all the same.
    auto* plain = Place<TepBMPSlider>(&form, &form, "trkPlain", Bounds(10, 45, 300, 29));
    form.EndLoading();
    // plain has no thumb picture, so no thumb width is taken off: 300 - 12.
    EXPECT_EQ(plain->TrackLength(), 300 - 12);
    EXPECT_EQ(slider->UserImages(), 1 << TepBMPSlider::imHThumb);
    EXPECT_EQ(slider->Thumb().Width(), 10);
    EXPECT_EQ(slider->TrackLength(), 300 - 12 - 10);
    slider->SetValue(100);
    // 300 - 12 - 10 = 278, so the maximum sits at 6 + 278.
    EXPECT_EQ(slider->Thumb().Left(), 6 + 278);
    form.Show();
    tvmtest::Pump();
    EXPECT_EQ(tvmtest::ClientPixel(slider->Thumb().Handle(), 5, 8), static_cast<COLORREF>(Red));
}
