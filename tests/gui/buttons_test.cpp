// Buttons with glyphs: what they paint by state, the modal result of a
// bitmap button, and speed buttons that stay down alone in their group.
#include <gtest/gtest.h>

#include "Buttons.h"
#include "ControlTestSupport.h"

using namespace tvmtest;

namespace {

// A red square whose bottom-left pixel, green, marks the transparent colour.
void MakeGlyph(TBitmap& glyph, int cells)
{
    // A 24-bit format keeps every colour written here exactly, so the tests can compare pixels
    // with RGB values.
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(16 * cells, 16);
    glyph.Canvas().Brush().SetColor(clRed);
    glyph.Canvas().FillRect(Rect(0, 0, 16 * cells, 16));
    // Cells are 16 x 16 side by side and every cell after the first is blue, so with four cells
    // the bitmap is 64 wide with one red cell and three blue ones; the tests tell the up cell
    // (red) from the others (blue).
    for (int cell = 1; cell < cells; ++cell) {
        glyph.Canvas().Brush().SetColor(clBlue);
        glyph.Canvas().FillRect(Rect(16 * cell, 0, 16 * cell + 16, 16));
    }
    // The marker sits at (0, 15), the last row of the first cell.
    glyph.Canvas().SetPixels(0, 15, clLime);
}

// Messages are sent, not posted, so each press is handled before the call returns. With releaseX
// the pointer is dragged there with the button held and let go there: ClickAt(window, 65, 5, 150)
// presses inside the third button and releases outside it.
void ClickAt(HWND window, int x, int y, int releaseX = -1)
{
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    if (releaseX >= 0) SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(releaseX, y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(releaseX >= 0 ? releaseX : x, y));
}

}

TEST(BitBtn, DrawsItsGlyphStaysOwnerDrawnAndSetsTheModalResult)
{
    TTestForm form(nullptr);
    TBitBtn button(&form);
    button.SetBounds(10, 10, 80, 30);
    TBitmap glyph;
    MakeGlyph(glyph, 1);
    button.SetGlyph(&glyph);
    button.SetDefault(true);
    button.ModalResult = mrOk;
    button.SetParent(&form);
    form.Show();
    // Paints now, so the pixels read below are the button's drawing.
    form.Update();
    HWND window = button.Handle();
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW) << "Default keeps the owner drawing";
    // With no caption the 16 x 16 glyph is centred: left (80 - 16) / 2 = 32, top (30 - 16) / 2 =
    // 7. So (40, 15) lies inside it and (32, 22) is the glyph's bottom-left pixel, the lime one.
    EXPECT_EQ(ClientPixel(window, 40, 15), RGB(255, 0, 0));
    EXPECT_EQ(ClientPixel(window, 32, 22), ColorToRGB(clBtnFace)) << "the transparent corner shows the face";

    button.SetEnabled(false);
    button.Update();
    const COLORREF greyed = ClientPixel(window, 40, 15);
    EXPECT_TRUE(GetRValue(greyed) == GetGValue(greyed) && GetGValue(greyed) == GetBValue(greyed))
        << "one cell is greyed when disabled";
    // Enabled again so the click below is made on an enabled button.
    button.SetEnabled(true);

    // BM_CLICK presses and releases in one message; the button's ModalResult is expected to reach
    // the form.
    SendMessageA(window, BM_CLICK, 0, 0);
    EXPECT_EQ(form.ModalResult(), mrOk);
}

TEST(BitBtn, AnAmpersandMarksTheAccessKeyInsteadOfShowing)
{
    TTestForm form(nullptr, 200, 100);
    TBitBtn marked(&form), plain(&form);
    marked.SetBounds(10, 10, 80, 30);
    marked.SetCaption("&OK");
    plain.SetBounds(10, 50, 80, 30);
    plain.SetCaption("OK");
    marked.SetParent(&form);
    plain.SetParent(&form);
    form.Show();
    form.Update();
    // Where each caption's ink lies across the button.
    auto inkColumns = [](TBitBtn& button) {
        // Both ends stay -1 when no black pixel is found, which the assertion on plainLeft
        // catches.
        std::pair<int, int> span{-1, -1};
        // The scan keeps four columns and six rows inside each edge of the 80 x 30 button.
        for (int x = 4; x < 76; ++x)
            for (int y = 6; y < 24; ++y)
                if (ClientPixel(button.Handle(), x, y) == RGB(0, 0, 0)) {
                    if (span.first < 0) span.first = x;
                    span.second = x;
                }
        return span;
    };
    // The underline may reach a pixel further; a shown "&" takes a letter's width.
    const auto [markedLeft, markedRight] = inkColumns(marked);
    const auto [plainLeft, plainRight] = inkColumns(plain);
    ASSERT_GE(plainLeft, 0);
    // Equal spans within a pixel mean the "&" took no width of its own.
    EXPECT_NEAR(markedLeft, plainLeft, 1);
    EXPECT_NEAR(markedRight, plainRight, 1);
}

TEST(SpeedButton, GroupKeepsOneButtonDownAndAPressLeftOutsideIsNoClick)
{
    TTestForm form(nullptr, 200, 100);
    // At x 0, 30 and 60, each 25 wide, so clicks at x 5, 35 and 65 hit the first, second and
    // third.
    TSpeedButton buttons[3] = {TSpeedButton(&form), TSpeedButton(&form), TSpeedButton(&form)};
    int clicks = 0;
    for (int i = 0; i < 3; ++i) {
        buttons[i].SetBounds(i * 30, 0, 25, 25);
        // A shared nonzero GroupIndex ties the three so that only one can be down.
        buttons[i].GroupIndex = 1;
        buttons[i].OnClick = [&](TObject*) { ++clicks; };
        buttons[i].SetParent(&form);
    }
    form.Show();
    HWND window = form.Handle();
    // Clicks go to the form's window, which passes each to the speed button under the point.
    ClickAt(window, 5, 5);
    EXPECT_TRUE(buttons[0].Down());
    ClickAt(window, 35, 5);
    EXPECT_TRUE(buttons[1].Down());
    EXPECT_FALSE(buttons[0].Down()) << "the group's other button comes up";
    // Without AllowAllUp a second click on the down button leaves it down.
    ClickAt(window, 35, 5);
    EXPECT_TRUE(buttons[1].Down()) << "the last down button stays down";
    buttons[1].AllowAllUp = true;
    ClickAt(window, 35, 5);
    EXPECT_FALSE(buttons[1].Down());
    // Four presses, four clicks: OnClick ran also for the press at 114 that changed nothing.
    EXPECT_EQ(clicks, 4);

    ClickAt(window, 65, 5, 150);
    EXPECT_EQ(clicks, 4) << "released outside the button";
    EXPECT_FALSE(buttons[2].Down());
}

TEST(SpeedButton, FlatButtonShowsNoFrameUntilDownAndItsDownCellWhenDown)
{
    TTestForm form(nullptr, 200, 100);
    TSpeedButton button(&form);
    button.SetBounds(10, 10, 30, 30);
    button.SetFlat(true);
    TBitmap glyph;
    MakeGlyph(glyph, 4);
    button.SetGlyph(&glyph);
    button.SetNumGlyphs(4);
    // A nonzero GroupIndex lets SetDown keep the button down.
    button.GroupIndex = 2;
    button.SetParent(&form);
    form.Show();
    form.Update();
    HWND window = form.Handle();
    // (10, 10) is the button's top-left corner, where a frame would be drawn.
    EXPECT_EQ(ClientPixel(window, 10, 10), ColorToRGB(button.Color())) << "no frame while flat and up";
    // The button spans 10..40, so its centre (25, 25) lies inside the centred 16 x 16 glyph, which
    // starts at 10 + 7 = 17.
    EXPECT_EQ(ClientPixel(window, 25, 25), RGB(255, 0, 0)) << "the up cell";

    button.SetDown(true);
    form.Update();
    EXPECT_EQ(ClientPixel(window, 10, 10), ColorToRGB(clBtnShadow)) << "a down flat button is sunk";
    EXPECT_EQ(ClientPixel(window, 26, 26), RGB(0, 0, 255)) << "the down cell, one pixel lower";
}
