// The themed group box and push button: the group box's caption drawn once,
// in its frame line, over a parent that shows through; the button taking
// its action's caption, image and click.
#include <gtest/gtest.h>

#include <windows.h>

#include "ActnList.h"
#include "SkButton.h"
#include "SkGroupBox.h"
#include "SkMenu.h"
#include "gui/ControlTestSupport.h"

using namespace tvmtest;

namespace {

// What the control's window shows now.
struct TShown {
    explicit TShown(TWinControl& control) : pixels(control.Width(), control.Height())
    {
        HDC dc = GetDC(control.Handle());
        BitBlt(pixels.DC(), 0, 0, control.Width(), control.Height(), dc, 0, 0, SRCCOPY);
        ReleaseDC(control.Handle(), dc);
    }
    // Whether a pixel of the area has the colour.
    bool Holds(const TRect& area, COLORREF color) const
    {
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (pixels.At(x, y) == color) return true;
        return false;
    }
    TPixels pixels;
};

}

TEST(SkGroupBox, DrawsItsCaptionOnceInItsFrameLineOverAParentThatShowsThrough)
{
    TTestForm form(nullptr, 260, 160);
    form.SetColor(clYellow);
    TskGroupBox group(&form);
    group.SetBounds(10, 10, 200, 100);
    group.SetParent(&form);
    group.SetCaption("Output");
    group.Font()->SetColor(clBlue);
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        group.SetTransparent(transparent);
        form.Show();
        form.Repaint();
        Pump();
        TShown shown(group);
        EXPECT_TRUE(shown.Holds(Rect(5, 0, 60, 14), RGB(0, 0, 255))) << "the caption in the frame line";
        EXPECT_FALSE(shown.Holds(Rect(20, 30, 180, 70), RGB(0, 0, 255))) << "and nowhere else";
        EXPECT_EQ(shown.pixels.At(100, 50), transparent ? RGB(255, 255, 0) : ColorToRGB(group.Color()));
    }
}

TEST(SkButton, TakesItsActionsCaptionImageStateAndClick)
{
    TTestForm form(nullptr, 200, 100);
    TImageList images(&form, 16, 16);
    TBitmap lime;
    lime.SetPixelFormat(pf24bit);
    lime.SetSize(16, 16);
    FillRectColor(lime.Canvas(), Rect(0, 0, 16, 16), clFuchsia);
    FillRectColor(lime.Canvas(), Rect(4, 4, 12, 12), clLime);
    images.AddMasked(lime, clFuchsia);
    TActionList actions(&form);
    actions.Images = &images;
    TAction run(&form);
    run.SetActionList(&actions);
    run.SetCaption("&Run");
    run.SetImageIndex(0);
    int ran = 0;
    run.OnExecute = [&](TObject*) { ++ran; };

    TskButton button(&form);
    button.SetBounds(10, 10, 100, 30);
    button.SetParent(&form);
    button.SetAction(&run);
    EXPECT_EQ(button.Caption(), "&Run");
    ASSERT_EQ(button.Glyph().Width(), 16) << "the action's image is the glyph";
    form.Show();
    button.Repaint();
    Pump();
    EXPECT_TRUE(TShown(button).Holds(Rect(0, 0, 100, 30), RGB(0, 255, 0)));

    button.Click();
    EXPECT_EQ(ran, 1);
    run.SetEnabled(false);
    EXPECT_FALSE(button.Enabled());
    run.SetCaption("Stop");
    EXPECT_EQ(button.Caption(), "Stop");
}
