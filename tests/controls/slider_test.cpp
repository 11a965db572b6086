// The bitmap ruler slider: its range rules, ticks where the range puts
// them, keys, the dragged thumb, and empty ranges and rulers.
#include <gtest/gtest.h>

#include <vector>

#include "Filer.h"
#include "Streams.h"
#include "UxSlider.h"
#include "gui/ControlTestSupport.h"
#include "gui/GuiTestSupport.h"

using namespace tvmtest;

namespace {

struct SliderFixture {
    SliderFixture() : form(nullptr, 300, 200), slider(new TUxSlider(&form))
    {
        // The bounds are set before the parent, and the form is shown and pumped, so each test
        // starts with a slider that has a window handle and its final size.
        slider->SetBounds(10, 10, 150, 40);
        slider->SetParent(&form);
        form.Show();
        Pump();
    }
    // The key goes straight to the slider's window with no key-up, so each call is one press that
    // the slider handles synchronously.
    void Key(WORD key) { SendMessageA(slider->Handle(), WM_KEYDOWN, key, 0); }

    TTestForm form;
    TUxSlider* slider;
};

}

TEST(UxSlider, RangeAndIncrementFollowTheirRules)
{
    TTestForm form(nullptr);
    TUxSlider slider(&form);
    // With a range of 0 to 1 an increment cannot be larger than 1, so setting the maximum pulls
    // the increment down to fit.
    slider.SetMaxValue(1);
    EXPECT_EQ(slider.Increment(), 1) << "the increment shrinks to a range of 1";
    // A minimum of 0 and a maximum of 0 would leave an empty range, so the slider keeps the old
    // maximum of 1 rather than accepting it.
    slider.SetMaxValue(0);
    EXPECT_EQ(slider.MaxValue(), 1) << "an empty range is ignored";
    slider.SetMaxValue(100);
    // The increment must lie between 1 and the width of the range, which is 100 here, so both 101
    // and 0 are refused with the same message.
    EXPECT_EQ(MessageOf<Exception>([&] { slider.SetIncrement(101); }), "Value must be between 1 and 100");
    EXPECT_EQ(MessageOf<Exception>([&] { slider.SetIncrement(0); }), "Value must be between 1 and 100");
    slider.SetValue(150);
    EXPECT_EQ(slider.Value(), 100);

    const int width = slider.Width(), height = slider.Height();
    // Turning the slider vertical swaps its width and height, and it also inverts the axis, so
    // larger values lie nearer the top.
    slider.SetOrientation(soVertical);
    EXPECT_EQ(slider.Width(), height);
    EXPECT_EQ(slider.Height(), width);
    EXPECT_GT(slider.PositionFromValue(0), slider.PositionFromValue(100)) << "the smallest value sits at the bottom";
}

TEST(UxSlider, TicksStandWhereTheRangeSays)
{
    SliderFixture f;
    f.slider->SetIncrement(10);
    TPixels pixels(150, 40);
    f.slider->Perform(WM_PAINT, reinterpret_cast<WPARAM>(pixels.DC()));
    const RECT points = f.slider->PointsRect();
    // This is the whole thumb width, so half / 2 below is half the thumb; PositionFromValue gives
    // the thumb's left edge, which puts x at the thumb's centre for each value.
    const int half = f.slider->ThumbRect().right - f.slider->ThumbRect().left;
    const COLORREF ink = ColorToRGB(clWindowText);
    for (int value = 0; value <= 100; value += 10) {
        const int x = f.slider->PositionFromValue(value) + half / 2;
        EXPECT_EQ(pixels.At(x, points.top + 1), ink) << "tick of " << value;
        // Ticks hang down from the top of the points rectangle: 5 pixels at 0 and 100, 3 pixels
        // for the ticks in between, and the pixel just past that length is no longer ink.
        const int length = value == 0 || value == 100 ? 5 : 3;
        EXPECT_EQ(pixels.At(x, points.top + length - 1), ink);
        EXPECT_NE(pixels.At(x, points.top + length), ink) << "ends: the extremes are longer";
    }
    // Value 5 falls halfway between two ticks of the increment of 10, so no tick may be drawn
    // there.
    const int between = f.slider->PositionFromValue(5) + half / 2;
    EXPECT_NE(pixels.At(between, points.top + 1), ink);
}

TEST(UxSlider, KeysStepByTheIncrement)
{
    SliderFixture f;
    int changed = 0;
    f.slider->OnChanged = [&](TObject*) { ++changed; };
    struct Case {
        int from;
        WORD key;
        int to;
    };
    // The expected values fit a step that first rounds to the nearest multiple of 10, with halves
    // going up, and then moves one step. 15 becomes 20, then 30 or 10. 14 becomes 10, then 20 or
    // 0. 95 becomes 100, then clamps at 100.
    const Case cases[] = {
        {15, VK_RIGHT, 30}, {15, VK_LEFT, 10}, {14, VK_RIGHT, 20}, {14, VK_LEFT, 0},
        {95, VK_RIGHT, 100}, {40, VK_HOME, 0}, {40, VK_END, 100}, {40, VK_UP, 40},  // Up is the vertical key
    };
    for (const Case& c : cases) {
        f.slider->SetValue(c.from);
        f.Key(c.key);
        EXPECT_EQ(f.slider->Value(), c.to) << c.from << " key " << c.key;
    }
    // Seven of the eight cases move the value, since Up does nothing on a horizontal slider; the
    // count of exactly 7 also means SetValue itself raises no OnChanged.
    EXPECT_EQ(changed, 7) << "once a step";
}

TEST(UxSlider, DraggedThumbLandsOnAllowedValues)
{
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smooth" : "stepped");
        SliderFixture f;
        // SetOptions replaces the whole set, so the smooth case has soSmooth alone and the stepped
        // case has soShowPoints without soSmooth.
        f.slider->SetOptions(smooth ? soSmooth : soShowPoints);
        f.slider->SetValue(0);
        int changes = 0, changed = 0;
        f.slider->OnChange = [&](TObject*) { ++changes; };
        f.slider->OnChanged = [&](TObject*) { ++changed; };
        const RECT thumb = f.slider->ThumbRect();
        const POINT grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
        HWND window = f.slider->Handle();
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grip.x, grip.y));
        // A drag of 37 pixels from value 0 must land strictly between 20 and 40: smoothly on a
        // value that is not a multiple of 10, or snapped to 30 when stepped.
        SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grip.x + 37, grip.y));
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(grip.x + 37, grip.y));
        const int value = f.slider->Value();
        // After the drag the stored value and the thumb's drawn position must agree.
        EXPECT_EQ(value, f.slider->ValueFromPosition(f.slider->ThumbRect().left));
        EXPECT_GT(value, 20);
        EXPECT_LT(value, 40);
        if (smooth) {
            EXPECT_NE(value % 10, 0) << "any integer in between";
        } else {
            EXPECT_EQ(value % 10, 0);
        }
        EXPECT_GE(changes, 1);
        // OnChange may fire for each move, but OnChanged fires only once, when the button is
        // released.
        EXPECT_EQ(changed, 1) << "once at the end of the drag";
    }
}

TEST(UxSlider, EmptyRangesAndRulersAreSafe)
{
    // A range read from a stream may be empty, and a slider may be too
    // small for its ruler: neither divides by zero.
    TTestForm form(nullptr);
    TUxSlider slider(&form);
    // Between BeginLoading and EndLoading the range checks wait, so a minimum equal to the maximum
    // can stand, unlike the ignored SetMaxValue(0) in the range test.
    slider.BeginLoading();
    slider.SetMinValue(5);
    slider.SetMaxValue(5);
    slider.EndLoading();
    // With an empty range every value maps to one position and every position maps back to 5, even
    // a position of 100 that lies outside a slider only 10 pixels wide.
    EXPECT_EQ(slider.PositionFromValue(5), slider.PositionFromValue(0));
    EXPECT_EQ(slider.ValueFromPosition(80), 5);
    slider.SetBounds(0, 0, 10, 40);
    EXPECT_EQ(slider.ValueFromPosition(100), 5);
    slider.SetParent(&form);
    form.Show();
    TPixels pixels(10, 40);
    // Painting the 10 pixel wide slider and pressing a key must neither fail nor move the value
    // off the single allowed 5.
    slider.Perform(WM_PAINT, reinterpret_cast<WPARAM>(pixels.DC()));
    WORD key = VK_RIGHT;
    SendMessageA(slider.Handle(), WM_KEYDOWN, key, 0);
    EXPECT_EQ(slider.Value(), 5);
}

TEST(UxSlider, DrawingOfOnDrawPointsLandsInThePicture)
{
    SliderFixture f;
    // The handler draws on the slider's own Canvas during WM_PAINT, and the red must reach the DC
    // passed in with the message.
    f.slider->OnDrawPoints = [&](TObject*) {
        TCanvas& canvas = *f.slider->Canvas();
        canvas.Brush().SetColor(clRed);
        canvas.FillRect(f.slider->PointsRect());
    };
    TPixels pixels(150, 40);
    f.slider->Perform(WM_PAINT, reinterpret_cast<WPARAM>(pixels.DC()));
    const RECT points = f.slider->PointsRect();
    EXPECT_EQ(pixels.At(points.left + 1, points.top + 1), RGB(255, 0, 0));
}

TEST(UxSlider, HeldOnTheRulerStepsAtOnceThenOnEveryTickUntilTheThumbIsThere)
{
    struct Case {
        int from;
        std::vector<int> values;  // at once, then after each tick
    };
    // The pointer held on the ruler where the thumb of 50 would lie, from
    // either side: the thumb stops on it, never past it.
    const Case cases[] = {{0, {10, 20, 30, 40, 50, 50}}, {100, {90, 80, 70, 60, 50, 50}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        SliderFixture f;
        f.slider->SetValue(c.from);
        int changed = 0;
        f.slider->OnChanged = [&](TObject*) { ++changed; };
        // The press is 4 pixels right of where the thumb for 50 would start and 2 pixels below the
        // ruler's origin, so it lies on the ruler, off the thumb.
        const POINT at{f.slider->PositionFromValue(50) + 4, f.slider->RulerOrigin().y + 2};
        HWND window = f.slider->Handle();
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        // The press steps one increment at once; each WM_TIMER with id 1 then steps another 10
        // toward the press, and the sixth reading stays at 50 because the thumb has arrived.
        std::vector<int> values{f.slider->Value()};
        for (int tick = 0; tick < 5; ++tick) {
            SendMessageA(window, WM_TIMER, 1, 0);
            values.push_back(f.slider->Value());
        }
        EXPECT_EQ(values, c.values);
        // KillTimer succeeds only if a timer with id 1 exists on this window.
        EXPECT_TRUE(KillTimer(window, 1)) << "the press started the slider's tick timer";
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        // The whole hold counts as one change, reported once.
        EXPECT_EQ(changed, 1);
    }
}

TEST(UxSlider, RulerClickBesideTheThumbLeavesTheValue)
{
    // A thumb lower than its ruler leaves ruler above and below it, where
    // the thumb already is.
    SliderFixture f;
    TBitmap thumb, ruler;
    // An 8 x 4 thumb on a 20 pixel high ruler leaves ruler both above and below the thumb, in the
    // thumb's own column.
    thumb.SetSize(8, 4);
    ruler.SetSize(10, 20);
    f.slider->SetImage(siHThumb, &thumb);
    f.slider->SetImage(siHRuler, &ruler);
    f.slider->SetValue(50);
    const RECT t = f.slider->ThumbRect();
    const POINT above{(t.left + t.right) / 2, t.top - 4};
    // The press point must still lie on the ruler, no more than 3 pixels above its origin, or the
    // test would prove nothing.
    ASSERT_GE(above.y, f.slider->RulerOrigin().y - 3);
    SendMessageA(f.slider->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(above.x, above.y));
    SendMessageA(f.slider->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(above.x, above.y));
    EXPECT_EQ(f.slider->Value(), 50);
}

namespace {

// Target loaded, as a window is, from what Source writes.
void LoadFromWritten(TPersistent& source, TUxSlider& target)
{
    // The stream is rewound after writing so that the reader starts at the first property; loading
    // is wrapped in BeginLoading and EndLoading, as a window load is.
    TMemoryStream stream;
    TWriter(stream).WriteProperties(source);
    stream.SetPosition(0);
    target.BeginLoading();
    TReader(stream).ReadProperties(target);
    target.EndLoading();
}

// What an older writer stored: the user-image set alone.
class TUserImagesOnly : public TPersistent {
public:
    std::string ClassName() const override { return "TUserImagesOnly"; }
    void DefineProperties(TFiler& filer) override
    {
        // Only a writer is given: it stores the one byte of the user-image set, with the siHThumb
        // bit on, and no picture after it.
        filer.DefineBinaryProperty(
            "UserImages", nullptr,
            [](TStream& stream) {
                const uint8_t set = 1 << siHThumb;
                stream.WriteBuffer(&set, 1);
            },
            true);
    }
};

}

TEST(UxSlider, UserImagesStreamWithTheirPicturesAndNoOthers)
{
    TUxSlider source(nullptr), target(nullptr);
    TBitmap thumb;
    thumb.SetSize(12, 10);
    thumb.Canvas().Brush().SetColor(clRed);
    thumb.Canvas().FillRect(Rect(0, 0, 12, 10));
    source.SetImage(siVThumb, &thumb);
    LoadFromWritten(source, target);
    // The set comes back with just the siVThumb bit, and the picture comes with it: same width and
    // the same red pixel.
    EXPECT_EQ(target.UserImages(), 1 << siVThumb);
    EXPECT_EQ(target.Image(siVThumb)->Width(), 12);
    EXPECT_EQ(target.Image(siVThumb)->Canvas().Pixels(5, 5), clRed);

    TUxSlider plain(nullptr), older(nullptr);
    TUserImagesOnly setAlone;
    LoadFromWritten(setAlone, older);
    // A set byte with no picture after it does not mark siHThumb as user-set, and the picture
    // keeps the default width that a fresh slider has.
    EXPECT_EQ(older.UserImages(), 0) << "the default picture is no user's";
    EXPECT_EQ(older.Image(siHThumb)->Width(), plain.Image(siHThumb)->Width());
}

TEST(UxSlider, UserImagesStreamAsOneByteWhenSet)
{
    TUxSlider source(nullptr), plain(nullptr), target(nullptr);
    TBitmap thumb;
    thumb.SetSize(12, 10);
    source.SetImage(siVThumb, &thumb);
    ASSERT_EQ(source.UserImages(), 1 << siVThumb);

    TMemoryStream stream;
    TWriter(stream).WriteProperties(source);
    stream.SetPosition(0);
    // Reading here without BeginLoading still restores the set byte.
    TReader(stream).ReadProperties(target);
    EXPECT_EQ(target.UserImages(), 1 << siVThumb);

    TMemoryStream empty;
    TWriter(empty).WriteProperties(plain);
    // A slider with only default images writes a shorter stream than one with a user thumb.
    EXPECT_LT(empty.GetSize(), stream.GetSize()) << "default images store no byte";
    source.SetImage(siVThumb, nullptr);
    EXPECT_EQ(source.UserImages(), 0) << "null gives the default picture back";
}
