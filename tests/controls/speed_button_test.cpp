// The speed button: its glyph's state images by pixels, groups that keep
// one button down, the flat look under the pointer, and the shared lists.
#include <gtest/gtest.h>

#include "ActnList.h"
#include "UxCtrls.h"
#include "gui/ControlTestSupport.h"

using namespace tvmtest;

namespace {

// Cell i is filled with CellColors[i % 5], so cells 0 to 3 are red, lime, blue and yellow, and a
// sixth cell would be red again. The expected colours below rest on this: up gives red (cell 0),
// disabled gives lime (1), pressed gives blue (2) and exclusive down gives yellow (3).
constexpr TColor CellColors[] = {clRed, clLime, clBlue, clYellow, clAqua};

// Cells of 16 x 16 in the colours above, the bottom-left pixel fuchsia.
void MakeGlyph(TBitmap& glyph, int cells)
{
    glyph.SetPixelFormat(pf24bit);
    // For example, four cells make a 64 x 16 picture and seven make 112 x 16.
    glyph.SetSize(16 * cells, 16);
    for (int cell = 0; cell < cells; ++cell) {
        glyph.Canvas().Brush().SetColor(CellColors[cell % 5]);
        glyph.Canvas().FillRect(Bounds(16 * cell, 0, 16, 16));
    }
    // This pixel is written after the fills, which would otherwise cover it.
    // CountsItsCellsFromTheGlyphsShape expects this pixel's colour as the glyph's transparent
    // colour.
    glyph.Canvas().SetPixels(0, 15, clFuchsia);
}

// What the button paints, at the glyph's centre.
COLORREF GlyphCentre(TUxSpeedButton& button)
{
    // Paints into an off-screen buffer whose DC goes in as WM_PAINT's wParam. A 30 x 30 button is
    // read at (15, 15), inside the 16-pixel glyph.
    TPixels pixels(button.Width(), button.Height());
    button.Perform(WM_PAINT, reinterpret_cast<WPARAM>(pixels.DC()));
    return pixels.At(button.Width() / 2, button.Height() / 2);
}

COLORREF Corner(TUxSpeedButton& button)
{
    // The pixel at (0, 0) is where a frame's outer edge is drawn, so it tells a framed button from
    // a bare face.
    TPixels pixels(button.Width(), button.Height());
    button.Perform(WM_PAINT, reinterpret_cast<WPARAM>(pixels.DC()));
    return pixels.At(0, 0);
}

void ClickAt(HWND window, POINT at)
{
    // The coordinates are in the form's client space, as centre() in the group test gives them,
    // because the messages go to the form's window.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// Callers also require the colour to differ from clBtnFace, so a face painted without the glyph
// does not count as a greyed glyph.
bool IsGrey(COLORREF c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }

}

TEST(UxButtonGlyph, CountsItsCellsFromTheGlyphsShape)
{
    TUxButtonGlyph glyph;
    TBitmap picture;
    MakeGlyph(picture, 4);
    glyph.SetGlyph(&picture);
    EXPECT_EQ(glyph.NumGlyphs(), 4);
    // Seven cells make 112 x 16. The expectation is one picture, so only cell counts up to five
    // are split.
    MakeGlyph(picture, 7);
    glyph.SetGlyph(&picture);
    EXPECT_EQ(glyph.NumGlyphs(), 1) << "more than five cells make one picture";
    EXPECT_EQ(glyph.TransparentColor(), clFuchsia);
}

TEST(UxSpeedButton, ShowsTheGlyphCellOfItsState)
{
    TTestForm form(nullptr);
    form.Show();
    struct Case {
        const char* state;
        int cells;
        bool flat;
        void (*setUp)(TUxSpeedButton&);
        COLORREF expected;  // 0xFFFFFFFF: a grey
    };
    // With a single cell there is no disabled cell to show, so the disabled and flat-at-rest cases
    // expect the one red cell greyed instead of a listed colour.
    const Case cases[] = {
        {"up", 4, false, [](TUxSpeedButton&) {}, RGB(255, 0, 0)},
        {"disabled", 4, false, [](TUxSpeedButton& b) { b.SetEnabled(false); }, RGB(0, 255, 0)},
        {"exclusive", 4, false,
         [](TUxSpeedButton& b) {
             b.SetGroupIndex(1);
             b.SetDown(true);
         },
         RGB(255, 255, 0)},
        {"disabled without its cell", 1, false, [](TUxSpeedButton& b) { b.SetEnabled(false); }, 0xFFFFFFFF},
        {"flat at rest", 1, true, [](TUxSpeedButton&) {}, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TUxSpeedButton button(&form);
        button.SetBounds(10, 10, 30, 30);
        TBitmap glyph;
        MakeGlyph(glyph, c.cells);
        button.SetGlyph(&glyph);
        button.SetFlat(c.flat);
        button.SetParent(&form);
        c.setUp(button);
        const COLORREF centre = GlyphCentre(button);
        // RGB() always leaves the top byte zero, so 0xFFFFFFFF can never equal a real expected
        // colour.
        if (c.expected == 0xFFFFFFFF)
            EXPECT_TRUE(IsGrey(centre) && centre != ColorToRGB(clBtnFace)) << std::hex << centre;
        else
            EXPECT_EQ(centre, c.expected);
    }

    // Pressed: the third cell, moved by a pixel, while the left button is held.
    TUxSpeedButton pressed(&form);
    // At x 50 and y 10, the form point (65, 25) is the button's own (15, 15), its centre.
    pressed.SetBounds(50, 10, 30, 30);
    TBitmap glyph;
    MakeGlyph(glyph, 4);
    pressed.SetGlyph(&glyph);
    pressed.SetParent(&form);
    // The press goes to the form's window, not to the button.
    SendMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(65, 25));
    EXPECT_EQ(pressed.State(), ubDown);
    EXPECT_EQ(GlyphCentre(pressed), RGB(0, 0, 255));
    SendMessageA(form.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(65, 25));
    EXPECT_EQ(pressed.State(), ubUp);
}

TEST(UxSpeedButton, OneButtonOfAGroupStaysDown)
{
    TTestForm form(nullptr);
    form.Show();
    TUxSpeedButton* buttons[3];
    int clicks = 0;
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new TUxSpeedButton(&form);
        // Buttons sit at x 10, 40 and 70, so centre(i) adds 12 to reach (22, 22), (52, 22) and
        // (82, 22) in the form.
        buttons[i]->SetBounds(10 + 30 * i, 10, 25, 25);
        buttons[i]->SetGroupIndex(1);
        buttons[i]->OnClick = [&](TObject*) { ++clicks; };
        buttons[i]->SetParent(&form);
    }
    auto centre = [&](int i) { return POINT{buttons[i]->Left() + 12, buttons[i]->Top() + 12}; };
    ClickAt(form.Handle(), centre(0));
    EXPECT_TRUE(buttons[0]->Down());
    ClickAt(form.Handle(), centre(1));
    EXPECT_TRUE(buttons[1]->Down());
    EXPECT_FALSE(buttons[0]->Down()) << "the group's other button came up";
    ClickAt(form.Handle(), centre(1));
    EXPECT_TRUE(buttons[1]->Down()) << "clicking the down button keeps it down";
    buttons[1]->SetDown(false);
    EXPECT_TRUE(buttons[1]->Down()) << "and code cannot bring it up without AllowAllUp";
    // Three clicks fired OnClick, including the one on the button that was already down.
    EXPECT_EQ(clicks, 3);

    // AllowAllUp is set on the third button only, yet the group's last down button may then come
    // up.
    buttons[2]->SetAllowAllUp(true);
    ClickAt(form.Handle(), centre(2));
    ClickAt(form.Handle(), centre(2));
    EXPECT_FALSE(buttons[2]->Down()) << "AllowAllUp lets the last one come up";
    // The first click on the third button raised the second one, and the second click raised the
    // third.
    EXPECT_FALSE(buttons[1]->Down());
}

TEST(UxSpeedButton, FlatButtonShowsItsFrameUnderThePointer)
{
    TTestForm form(nullptr);
    form.Show();
    TUxSpeedButton button(&form);
    button.SetBounds(10, 10, 25, 25);
    button.SetFlat(true);
    button.SetParent(&form);
    int entered = 0, left = 0;
    button.OnMouseEnter = [&](TObject*) { ++entered; };
    button.OnMouseLeave = [&](TObject*) { ++left; };
    EXPECT_EQ(Corner(button), ColorToRGB(clBtnFace)) << "no frame at rest";
    // The enter and leave messages are performed directly, with no real pointer movement.
    button.Perform(CM_MOUSEENTER);
    EXPECT_TRUE(button.MouseInControl());
    EXPECT_EQ(Corner(button), ColorToRGB(clBtnHighlight)) << "a raised frame under the pointer";
    button.Perform(CM_MOUSELEAVE);
    EXPECT_EQ(Corner(button), ColorToRGB(clBtnFace));
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);

    // Margin reads -1 after the call, so the button kept -1 rather than taking -2.
    button.SetMargin(-2);
    EXPECT_EQ(button.Margin(), -1) << "a margin below -1 is refused";
}

TEST(UxSpeedButton, ButtonsWithGlyphsOfOneSizeShareOneListWhileTheyLive)
{
    TTestForm form(nullptr);
    {
        TUxSpeedButton first(&form), second(&form);
        TBitmap glyph;
        // Two cells make 32 x 16, so both glyphs have 16 x 16 cells.
        MakeGlyph(glyph, 2);
        first.SetGlyph(&glyph);
        second.SetGlyph(&glyph);
        // Both buttons paint before the cache is read. The two same-sized glyphs then count as one
        // list.
        GlyphCentre(first);
        GlyphCentre(second);
        ASSERT_NE(GlyphCache(), nullptr);
        EXPECT_EQ(GlyphCache()->ListCount(), 1);
    }
    // Leaving the block destroyed both buttons and their glyphs.
    EXPECT_EQ(GlyphCache(), nullptr) << "the last glyph frees the empty cache";
}

TEST(UxSpeedButton, TakesItsActionsCheckAndImage)
{
    TTestForm form(nullptr);
    form.Show();
    TImageList images(&form, 16, 16);
    TBitmap red;
    MakeGlyph(red, 1);
    images.AddMasked(red, clFuchsia);
    TActionList actions(&form);
    actions.Images = &images;
    TAction action(&form);
    action.SetActionList(&actions);
    action.SetImageIndex(0);
    action.SetChecked(true);

    TUxSpeedButton button(&form);
    button.SetBounds(10, 10, 30, 30);
    button.SetGroupIndex(1);
    button.SetParent(&form);
    // The action is checked and the button has group index 1, so it takes the action's check and
    // comes down.
    button.SetAction(&action);
    EXPECT_TRUE(button.Down()) << "down as the action is checked";
    ASSERT_FALSE(button.Glyph().Empty());
    EXPECT_EQ(button.Glyph().Canvas().Pixels(8, 8), clRed) << "the glyph is the action's image";
    EXPECT_EQ(button.Glyph().TransparentColor(), clFuchsia);
    // Down would normally show the fourth cell, but the action's image gives a single cell, so the
    // centre stays red.
    EXPECT_EQ(GlyphCentre(button), RGB(255, 0, 0));

    action.SetEnabled(false);
    const COLORREF greyed = GlyphCentre(button);
    EXPECT_TRUE(IsGrey(greyed) && greyed != ColorToRGB(clBtnFace)) << std::hex << greyed;
    action.SetEnabled(true);
    EXPECT_EQ(GlyphCentre(button), RGB(255, 0, 0));
    button.SetFlat(true);
    const COLORREF resting = GlyphCentre(button);
    EXPECT_TRUE(IsGrey(resting) && resting != ColorToRGB(clBtnFace)) << "flat at rest: the image greyed";
}

TEST(UxSpeedButton, DropDownMenuOpensWhereItsPositionAndAlignmentSay)
{
    TTestForm form(nullptr);
    TUxSpeedButton button(&form);
    // The button is 40 x 20 at the origin. In the table, 41 is its width plus one and 20 is half
    // its width.
    button.SetBounds(0, 0, 40, 20);
    TPopupMenu menu(&form);
    button.SetDropDownMenu(&menu);
    struct Case {
        TUxDropDownMenuPos position;
        TPopupAlignment alignment;
        POINT at;
    };
    const Case cases[] = {
        {dmpBottom, paLeft, {-1, 20}}, {dmpBottom, paRight, {41, 20}}, {dmpBottom, paCenter, {20, 20}},
        {dmpRight, paLeft, {40, -1}},  {dmpRight, paRight, {-1, -1}},  {dmpRight, paCenter, {20, 20}},
    };
    for (const Case& c : cases) {
        button.MenuPosition = c.position;
        menu.Alignment = c.alignment;
        // Only MenuPosition and the menu's Alignment change between cases. The same button and
        // menu are reused.
        const POINT at = button.DropDownMenuPoint();
        EXPECT_EQ(at.x, c.at.x) << c.position << " " << c.alignment;
        EXPECT_EQ(at.y, c.at.y) << c.position << " " << c.alignment;
    }
}

TEST(UxSpeedButton, HeldButtonRepeatsItsClickAfterThePause)
{
    TTestForm form(nullptr);
    form.Show();
    TUxSpeedButton button(&form);
    button.SetBounds(10, 10, 25, 25);
    button.SetParent(&form);
    button.SetAllowTimer(true);
    // The press should arm the timer with InitPause first and switch to RepeatInterval after the
    // first tick.
    button.InitPause = 300;
    button.RepeatInterval = 40;
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    SendMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    TTimer* timer = button.RepeatTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 300u) << "the first repeat waits the pause";
    EXPECT_EQ(clicks, 0);
    for (int tick = 1; tick <= 3; ++tick) {
        // The handler is called directly instead of waiting for the timer.
        timer->OnTimer()(timer);
        EXPECT_EQ(clicks, tick) << "a click on every tick while held";
        EXPECT_EQ(timer->Interval(), 40u) << "then at the repeat interval";
    }

    SendMessageA(form.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_FALSE(timer->Enabled()) << "the release stops it";
    // Four clicks are the three ticks plus the release.
    EXPECT_EQ(clicks, 4) << "and clicks once more";
}
