// The morphing button under the real pointer, read back by its pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "epMorph.h"
#include "formats/GifTestSupport.h"
#include "gui/ControlTestSupport.h"
#include "wavctrl.h"

namespace {

// Each glyph is one solid colour, so the pixel sampled at the button's centre tells which picture
// is shown. Back is the button's own colour and shows wherever no glyph is drawn. Up is pure red
// and Active pure blue, so a mix of the two has both a red and a blue part above zero.
constexpr TColor Up = RGB(200, 0, 0), Active = RGB(0, 0, 200), Down = RGB(0, 160, 0), Back = RGB(255, 255, 0);

class MorphTest : public ::testing::Test {
protected:
    // The form's client area is 200 x 120, large enough for a point outside the button that is
    // still inside the form.
    MorphTest() : form(nullptr, 200, 120)
    {
        form.SetBounds(500, 350, 200, 120);
        button = new TepMorphButton(&form);
        button->SetParent(&form);
        // At 20,20 with a size of 30 x 20, the client point 35,30 that Shown and Over use falls at
        // 15,10 of the button, its centre.
        button->SetBounds(20, 20, 30, 20);
        button->SetColor(Back);
        // FadesInAndOutStepByStep reckons with this 40 ms interval when it waits 80 ms and still
        // expects to be midway.
        button->SetInterval(40);
        // Pairs a pointer to each glyph setter with its colour, so the same loop fills all three
        // pictures.
        for (auto [set, colour] : {std::pair{&TepMorphButton::SetUpGlyph, Up}, std::pair{&TepMorphButton::SetActiveGlyph, Active},
                                   std::pair{&TepMorphButton::SetDownGlyph, Down}}) {
            // Each bitmap matches the button's 30 x 20 size. The init-capture copies the colour
            // into the lambda.
            auto glyph = giftest::MakeBitmap(30, 20, [c = colour](int, int) { return c; });
            (button->*set)(glyph.get());
        }
        // Counts clicks and records whether the sender really was the button, so a wrong sender
        // shows up in events.
        button->OnClick = [this](TObject* sender) {
            ++clicks;
            events.push_back(sender == button ? "click" : "click from another sender");
        };
        // The pointer is parked before the form appears, so every test starts with the Up picture
        // and a fade factor of 0.
        Away();
        form.Show();
        // Runs the pending messages, so the first paint is done before any test reads a pixel.
        tvmtest::Pump();
    }

    // Reads the button's centre from the form's window.
    COLORREF Shown() { return tvmtest::ClientPixel(form.Handle(), 35, 30); }
    POINT Over() { return form.ClientToScreen(POINT{35, 30}); }
    // Client point 150,100 is inside the form but outside the button, which spans 20..50 by
    // 20..40.
    void Away() { tvmtest::SendMouseInput(form.ClientToScreen(POINT{150, 100})); }
    void Enter() { tvmtest::SendMouseInput(Over()); }

    tvmtest::TTestForm form;
    TepMorphButton* button;
    int clicks = 0;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(MorphTest, FadesInAndOutStepByStep)
{
    // Before the pointer enters, the Up picture is drawn unblended.
    EXPECT_EQ(Shown(), static_cast<COLORREF>(Up));
    Enter();
    // Ten steps of 40 ms: not there after two or three of them.
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return button->FadeFactor() > 0.05; }));
    // Two more 40 ms steps, then one pump to let them run, so the factor has moved on but cannot
    // yet have reached 1.
    Sleep(80);
    tvmtest::Pump();
    const double midway = button->FadeFactor();
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    // Midway the pixel blends Up and Active, so it must carry some of each.
    const COLORREF mixed = Shown();
    EXPECT_GT(GetBValue(mixed), 0);
    EXPECT_GT(GetRValue(mixed), 0);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return button->FadeFactor() == 1.0; }));
    // The factor can reach 1.0 before the last paint lands; this pump lets the paint happen before
    // the pixel is read.
    tvmtest::Pump();
    EXPECT_EQ(Shown(), static_cast<COLORREF>(Active));

    Away();
    // Leaving runs the fade back down to exactly 0, and the Up picture returns.
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return button->FadeFactor() == 0.0; }));
    tvmtest::Pump();
    EXPECT_EQ(Shown(), static_cast<COLORREF>(Up));
}

TEST_F(MorphTest, LeavingMidwayTurnsBackFromWhereItWas)
{
    Enter();
    // Leaves once the factor is past 0.25. If leaving reset the fade, the factor would read 0
    // after the next pump instead of staying above 0.15.
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return button->FadeFactor() > 0.25; }));
    Away();
    tvmtest::Pump();
    const double turned = button->FadeFactor();
    EXPECT_GT(turned, 0.15) << "no jump back";
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return button->FadeFactor() == 0.0; }));
}

TEST_F(MorphTest, PressShowsTheDownPictureAndAClickNeedsTheRelease)
{
    Enter();
    // Presses the left button while the pointer is over the control.
    tvmtest::SendMouseInput(Over(), MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return button->Pressed(); }));
    // While pressed, the Down picture replaces the fade, whatever its factor.
    EXPECT_EQ(Shown(), static_cast<COLORREF>(Down));
    tvmtest::SendMouseInput(Over(), MOUSEEVENTF_LEFTUP);
    // The click comes on the release over the button. The Active picture follows because the
    // pointer is still there.
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return clicks == 1; }));
    EXPECT_EQ(Shown(), static_cast<COLORREF>(Active));

    // Pressed, dragged out and released: no click, the up picture again.
    tvmtest::SendMouseInput(Over(), MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return button->Pressed(); }));
    const POINT outside = form.ClientToScreen(POINT{150, 100});
    // The pointer leaves first and a pump delivers that move, so the release at 106 happens
    // outside the button.
    tvmtest::SendMouseInput(outside);
    tvmtest::Pump();
    tvmtest::SendMouseInput(outside, MOUSEEVENTF_LEFTUP);
    // Waits both for the press to end and for the fade to run out, since the Up picture shows only
    // when both are done.
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return !button->Pressed() && button->FadeFactor() == 0.0; }));
    tvmtest::Pump();
    EXPECT_EQ(Shown(), static_cast<COLORREF>(Up));
    // The count is still the one click from the first press.
    EXPECT_EQ(clicks, 1);
}

TEST_F(MorphTest, WithoutAnActivePictureItDrawsNoGlyph)
{
    TBitmap empty;
    // Only the Active glyph is emptied and the pointer is away, yet the sampled pixel shows the
    // Back colour rather than the Up picture.
    button->SetActiveGlyph(&empty);
    tvmtest::Pump();
    EXPECT_EQ(Shown(), static_cast<COLORREF>(Back));
}

TEST_F(MorphTest, EachPaintShowsThePicturesAsTheyAreNow)
{
    auto green = giftest::MakeBitmap(30, 20, [](int, int) { return Down; });
    // A new Up glyph shows on the next paint, with no other call needed.
    button->SetUpGlyph(green.get());
    tvmtest::Pump();
    EXPECT_EQ(Shown(), static_cast<COLORREF>(Down));

    // Drawn on in place, not through the setter.
    TCanvas& canvas = button->UpGlyph().Canvas();
    canvas.Brush().SetColor(Active);
    canvas.FillRect(Rect(0, 0, 30, 20));
    button->Invalidate();
    tvmtest::Pump();
    EXPECT_EQ(Shown(), static_cast<COLORREF>(Active));

    // Keyed: the bottom-left pixel's colour shows what lies behind.
    auto keyed = giftest::MakeBitmap(30, 20, [](int x, int) { return x < 10 ? Up : Active; });
    button->SetUpGlyph(keyed.get());
    button->SetGlyphsTransparent(true);
    tvmtest::Pump();
    // Client x 35 is button x 15, in the blue part, so Active shows there.
    EXPECT_EQ(Shown(), static_cast<COLORREF>(Active));
    // Client x 25 is button x 5, in the keyed red part, so the Back colour behind the glyph shows
    // through.
    EXPECT_EQ(tvmtest::ClientPixel(form.Handle(), 25, 30), static_cast<COLORREF>(Back));
}

TEST_F(MorphTest, SoundsPlayOnEnterAndBeforeTheClick)
{
    for (auto [set, name] : {std::pair{&TepMorphButton::SetActiveSound, "enter sound"},
                             std::pair{&TepMorphButton::SetClickSound, "click sound"}}) {
        // Each player is owned by the form, which frees it at the end of the test.
        auto* sound = new TepWavePlayer(&form);
        // Disabled players stay silent but still tell of each play.
        sound->Enabled = false;
        // Four bytes go into the wave data, so the player has something to play and BeforePlay
        // fires.
        sound->Wave().Data().WriteBuffer("RIFF", 4);
        // Each player adds its own name, so the order of the two sounds and the click can be
        // checked in one list.
        sound->BeforePlay = [this, name](TObject*) { events.push_back(name); };
        (button->*set)(sound);
    }
    Enter();
    // Waits for the enter sound before pressing, so the expected order does not depend on timing.
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return !events.empty(); }));
    tvmtest::SendMouseInput(Over(), MOUSEEVENTF_LEFTDOWN);
    tvmtest::SendMouseInput(Over(), MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return clicks == 1; }));
    // The click sound comes before OnClick.
    EXPECT_EQ(events, (std::vector<std::string>{"enter sound", "click sound", "click"}));
}

TEST_F(MorphTest, AFreedSoundLeavesTheButtonSilentButWorking)
{
    // Has no owner, so only the explicit Free at 172 ends it.
    auto* sound = new TepWavePlayer(nullptr);
    int played = 0;
    sound->BeforePlay = [&](TObject*) { ++played; };
    sound->Wave().Data().WriteBuffer("RIFF", 4);
    // The same player is given to both properties, so the one Free must clear both.
    button->SetClickSound(sound);
    button->SetActiveSound(sound);
    // Once freed, both of the button's properties read null. The press that follows must still
    // click without any BeforePlay call.
    sound->Free();
    EXPECT_EQ(button->ClickSound(), nullptr);
    EXPECT_EQ(button->ActiveSound(), nullptr);
    Enter();
    tvmtest::SendMouseInput(Over(), MOUSEEVENTF_LEFTDOWN);
    tvmtest::SendMouseInput(Over(), MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return clicks == 1; }));
    EXPECT_EQ(played, 0);
}
