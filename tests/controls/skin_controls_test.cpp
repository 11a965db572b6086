// The themed group box and push button: the group box's caption drawn once,
// in its frame line, over a parent that shows through, and its children
// following its theme; the button taking its action's caption, image and
// click, Enter and Escape, repeating while held, its two-image glyph and
// its size from the style's face.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <memory>

#include "ActnList.h"
#include "ComCtrls.h"
#include "SkButton.h"
#include "SkEdit.h"
#include "SkGroupBox.h"
#include "SkMenu.h"
#include "SkinArchiveWriter.h"
#include "gui/ControlTestSupport.h"
#include "gui/GuiTestSupport.h"

using namespace tvmtest;

namespace {

// What the control's window shows now.
struct TShown {
    // Copies what the control's window shows on screen now into a bitmap of the control's size, so
    // the test reads pixels without going back to the screen.
    explicit TShown(TWinControl& control) : pixels(control.Width(), control.Height())
    {
        HDC dc = GetDC(control.Handle());
        // Copies from the window's device context at 0,0, so the pixel coordinates are the
        // control's own client coordinates.
        BitBlt(pixels.DC(), 0, 0, control.Width(), control.Height(), dc, 0, 0, SRCCOPY);
        // The DC from GetDC must be given back with ReleaseDC, here as soon as the copy is done.
        ReleaseDC(control.Handle(), dc);
    }
    // Whether a pixel of the area has the colour.
    bool Holds(const TRect& area, COLORREF color) const
    {
        // Rows run from top to bottom - 1 and columns from left to right - 1, as for a Windows
        // rect. An empty area finds nothing and gives false.
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (pixels.At(x, y) == color) return true;
        return false;
    }
    TPixels pixels;
};

// A skin file whose control border is 0x123456.
std::string WriteBorderSkin(const ScratchDir& dir)
{
    // The archive holds a single member whose data carries just the control-border integer.
    ZipMember member;
    member.Data = SkinDataWriter().Integer("SKIN2_CONTROLBORDERCOLOR", 0x123456).Take();
    const std::string file = dir.Path() + "plain.skn";
    // The temporary ofstream writes the archive bytes in binary mode and closes at the end of the
    // statement, before the path is returned.
    const std::vector<uint8_t> bytes = WriteSkinArchive({member});
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return file;
}

// A ready file theme of its own skin file.
std::unique_ptr<TskFileTheme> ReadyTheme(const ScratchDir& dir)
{
    // No owner, so the unique_ptr alone decides when the theme goes. HandsItsThemeToItsChildren
    // relies on this when it destroys the theme midway.
    auto theme = std::make_unique<TskFileTheme>(nullptr);
    theme->SetThemeFile(WriteBorderSkin(dir));
    return theme;
}

}

TEST(SkGroupBox, DrawsItsCaptionOnceInItsFrameLineOverAParentThatShowsThrough)
{
    TTestForm form(nullptr, 260, 160);
    // A yellow form tells at 486 whether the group box lets its parent show through.
    form.SetColor(clYellow);
    TskGroupBox group(&form);
    group.SetBounds(10, 10, 200, 100);
    group.SetParent(&form);
    group.SetCaption("Output");
    // A pure blue caption font lets its pixels be found by exact colour.
    group.Font()->SetColor(clBlue);
    // The same checks run with transparency off and then on. Repaint and Pump bring each setting
    // to the screen before it is read.
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        group.SetTransparent(transparent);
        form.Show();
        form.Repaint();
        Pump();
        TShown shown(group);
        // The strip 5..60 by 0..14 is the top edge, where the caption sits on the frame line.
        EXPECT_TRUE(shown.Holds(Rect(5, 0, 60, 14), RGB(0, 0, 255))) << "the caption in the frame line";
        // No blue in the middle shows the caption is drawn only once.
        EXPECT_FALSE(shown.Holds(Rect(20, 30, 180, 70), RGB(0, 0, 255))) << "and nowhere else";
        // The centre shows the yellow parent when transparent and the group's own colour
        // otherwise. ColorToRGB turns that colour into a plain RGB value for the comparison.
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
    // A fuchsia background with a lime square at 4..12. AddMasked with fuchsia as the mask leaves
    // only the lime square to draw.
    FillRectColor(lime.Canvas(), Rect(0, 0, 16, 16), clFuchsia);
    FillRectColor(lime.Canvas(), Rect(4, 4, 12, 12), clLime);
    images.AddMasked(lime, clFuchsia);
    TActionList actions(&form);
    actions.Images = &images;
    TAction run(&form);
    run.SetActionList(&actions);
    run.SetCaption("&Run");
    // Image 0 of the action list's images is the one the button takes as its glyph.
    run.SetImageIndex(0);
    int ran = 0;
    run.OnExecute = [&](TObject*) { ++ran; };

    TskButton button(&form);
    button.SetBounds(10, 10, 100, 30);
    button.SetParent(&form);
    // Assigning the action copies its caption and image into the button at once, as the next two
    // checks show.
    button.SetAction(&run);
    EXPECT_EQ(button.Caption(), "&Run");
    ASSERT_EQ(button.Glyph().Width(), 16) << "the action's image is the glyph";
    form.Show();
    button.Repaint();
    Pump();
    // The lime square appears somewhere on the button once it is painted.
    EXPECT_TRUE(TShown(button).Holds(Rect(0, 0, 100, 30), RGB(0, 255, 0)));

    // Click on the button runs the action's OnExecute.
    button.Click();
    EXPECT_EQ(ran, 1);
    // Later changes to the action, its enabled state and its caption, reach the button too.
    run.SetEnabled(false);
    EXPECT_FALSE(button.Enabled());
    run.SetCaption("Stop");
    EXPECT_EQ(button.Caption(), "Stop");
}

TEST(SkGroupBox, HandsItsThemeToItsChildrenAndFallsBackToOceanWhenTheThemeGoes)
{
    ScratchDir dir;
    TTestForm form(nullptr, 260, 160);
    TskGroupBox group(&form);
    group.SetParent(&form);
    TskEdit edit(&form);
    edit.SetParent(&group);
    // The theme is owned by the unique_ptr, not the form, so reset at 544 frees it while the
    // controls still use it.
    std::unique_ptr<TskFileTheme> theme = ReadyTheme(dir);
    ASSERT_TRUE(theme->Ready());
    group.SetFileTheme(theme.get());
    // With FromThemeFile the group takes its colours from the skin, and the child edit follows.
    group.SetUIStyle(FromThemeFile);
    EXPECT_EQ(group.BorderColor(), 0x123456);
    EXPECT_EQ(edit.FileTheme(), theme.get());
    EXPECT_EQ(edit.BorderColor(), 0x123456);

    // Freeing the theme clears the pointer in both the group and its child and sets each back to
    // Ocean, with Ocean's border colour.
    theme.reset();
    EXPECT_EQ(group.FileTheme(), nullptr);
    EXPECT_EQ(group.UIStyle(), Ocean);
    EXPECT_EQ(edit.FileTheme(), nullptr);
    EXPECT_EQ(edit.UIStyle(), Ocean);
    EXPECT_EQ(edit.BorderColor(), GetThemeColor(Ocean, skItem::ControlBorder));
}

// The form's theme loads another file that fails: its controls take Ocean's
// colours, as their faces do, and the skin's again once a file loads.
TEST(SkEdit, FollowsItsFormsThemeIntoOceanWhenTheThemeStopsLoading)
{
    ScratchDir dir;
    TTestForm form(nullptr, 200, 100);
    TskEdit edit(&form);
    edit.SetParent(&form);
    // Owned by the form, so the test never frees it itself.
    auto* theme = new TskFileTheme(&form);
    const std::string skin = WriteBorderSkin(dir);
    theme->SetThemeFile(skin);
    edit.SetFileTheme(theme);
    edit.SetUIStyle(FromThemeFile);
    ASSERT_EQ(edit.BorderColor(), 0x123456);

    const std::string broken = dir.Path() + "broken.skn";
    // A file that is not a skin archive, so loading it leaves the theme not ready.
    std::ofstream(broken, std::ios::binary) << "SK no skin";
    theme->SetThemeFile(broken);
    ASSERT_FALSE(theme->Ready());
    // With the theme not ready, the edit uses Ocean's border colour while keeping the same theme.
    EXPECT_EQ(edit.BorderColor(), GetThemeColor(Ocean, skItem::ControlBorder));
    // Reloading the good skin brings its colour back, with no call on the edit.
    theme->SetThemeFile(skin);
    EXPECT_EQ(edit.BorderColor(), 0x123456);
}

TEST(SkButton, EnterClicksTheDefaultButtonUnlessAnotherThemedButtonHasTheFocus)
{
    TTestForm form(nullptr, 300, 100);
    TskEdit edit(&form);
    edit.SetParent(&form);
    // The three buttons are laid out 90 pixels apart at x 10, 100 and 190.
    TskButton ok(&form), other(&form), cancel(&form);
    int x = 10;
    for (TskButton* button : {&ok, &other, &cancel}) {
        button->SetBounds(x, 40, 80, 27);
        button->SetParent(&form);
        x += 90;
    }
    ok.SetDefault(true);
    cancel.Cancel = true;
    std::vector<TskButton*> clicked;
    // Every button records itself as the sender, so each case checks exactly which button was
    // clicked.
    for (TskButton* button : {&ok, &other, &cancel}) button->OnClick = [&](TObject* sender) {
        clicked.push_back(static_cast<TskButton*>(sender));
    };
    form.Show();
    struct Case {
        TWinControl* focused;
        WORD key;
        TskButton* expected;
    };
    // Enter from the edit clicks the default button. Enter while another themed button has the
    // focus clicks that button instead. Escape clicks the Cancel button.
    for (const Case& c : {Case{&edit, VK_RETURN, &ok}, Case{&other, VK_RETURN, &other}, Case{&ok, VK_RETURN, &ok},
                          Case{&edit, VK_ESCAPE, &cancel}}) {
        clicked.clear();
        // As the form tells its controls when the focus moves.
        form.Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(c.focused));
        // A result of 1 is the dialog key handled. The click list then holds only the expected
        // button.
        EXPECT_EQ(form.Perform(CM_DIALOGKEY, c.key, 0), 1);
        EXPECT_EQ(clicked, std::vector<TskButton*>{c.expected});
    }
}

TEST(SkButton, RepeatsWhileHeldUntilThePointerLeaves)
{
    TTestForm form(nullptr, 200, 100);
    TskButton button(&form);
    button.SetBounds(10, 10, 80, 27);
    button.SetParent(&form);
    // A 50 ms repeat interval, so three repeats come within a short wait.
    button.MouseContinuouslyDownInterval = 50;
    int repeats = 0;
    button.OnMouseContinuouslyDown = [&](TObject*) { ++repeats; };
    form.Show();
    // The press goes straight to the control with Perform at client point 20,10, not through real
    // input.
    button.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
    EXPECT_TRUE(PumpUntil([&] { return repeats >= 3; }));
    // The leave message ends the repeating and the press.
    button.Perform(CM_MOUSELEAVE, 0, 0);
    const int atLeave = repeats;
    // About 200 ms of pumping, four intervals' worth, during which the count must not grow.
    for (int i = 0; i < 20; ++i) {
        Pump();
        Sleep(10);
    }
    EXPECT_EQ(repeats, atLeave);
    EXPECT_FALSE(button.Pressed());
}

TEST(SkButton, AGlyphTwiceAsWideAsHighHoldsAnEnabledAndADisabledImage)
{
    TTestForm form(nullptr, 200, 100);
    TskButton button(&form);
    button.SetBounds(10, 10, 100, 30);
    button.SetParent(&form);
    TBitmap& glyph = button.Glyph();
    glyph.SetPixelFormat(pf24bit);
    // A 32 x 16 glyph: the left 16 columns are the enabled image, with a lime square, and the
    // right 16 the disabled one, with a blue square.
    glyph.SetSize(32, 16);
    FillRectColor(glyph.Canvas(), Rect(0, 0, 32, 16), clFuchsia);
    FillRectColor(glyph.Canvas(), Rect(4, 4, 12, 12), clLime);
    FillRectColor(glyph.Canvas(), Rect(20, 4, 28, 12), clBlue);
    form.Show();
    for (bool enabled : {true, false}) {
        button.SetEnabled(enabled);
        button.Repaint();
        Pump();
        TShown shown(button);
        // Only one half shows at a time: lime while enabled, blue while disabled.
        EXPECT_EQ(shown.Holds(Rect(0, 0, 100, 30), RGB(0, 255, 0)), enabled) << enabled;
        EXPECT_EQ(shown.Holds(Rect(0, 0, 100, 30), RGB(0, 0, 255)), !enabled) << enabled;
        // The fuchsia at the top left is the transparent colour, so neither state draws any of it.
        EXPECT_FALSE(shown.Holds(Rect(0, 0, 100, 30), RGB(255, 0, 255))) << "the top left colour is transparent";
    }
}

TEST(SkButton, AutoSizeTakesAThirdOfTheFaceBitmap)
{
    TTestForm form(nullptr, 200, 100);
    TskButton button(&form);
    // FromThemeFile with no theme set, so the default face size applies.
    button.SetUIStyle(FromThemeFile);
    button.SetAutoSize(true);
    // A face of 74 x 21: 74 / 3 in integer division gives 24 wide, and the full 21 high.
    EXPECT_EQ(button.Width(), 24) << "no bitmap: a face of 74 x 21";
    EXPECT_EQ(button.Height(), 21);
    button.SetUIStyle(WinXP);
    TBitmap face;
    // For WinXP the button's size follows the style's own face bitmap: a third of its width and
    // its whole height.
    LoadThemeBitmap(WinXP, skItem::Button, &face);
    EXPECT_EQ(button.Width(), face.Width() / 3);
    EXPECT_EQ(button.Height(), face.Height());
}

TEST(SkButton, OnAPageATransparentButtonShowsThePageControlBehindThePage)
{
    TTestForm form(nullptr, 300, 200);
    // The form and the sheet are both yellow, so the corner pixel tells the page control apart
    // from both.
    form.SetColor(clYellow);
    TPageControl pages(&form);
    pages.SetBounds(100, 10, 180, 120);
    pages.SetParent(&form);
    TTabSheet sheet(&form);
    sheet.SetPageControl(&pages);
    sheet.SetColor(clYellow);
    TskButton onSheet(&form), onForm(&form);
    onSheet.SetParent(&sheet);
    onForm.SetParent(&form);
    onForm.SetBounds(10, 10, 80, 27);
    for (TskButton* button : {&onSheet, &onForm}) button->SetUIStyle(MacOS);
    // The MacOS style makes the buttons transparent, which the corner checks need.
    ASSERT_TRUE(onSheet.Transparent());
    form.Show();
    onSheet.Repaint();
    onForm.Repaint();
    Pump();
    // On the form, the transparent corner shows the yellow form behind it.
    EXPECT_EQ(TShown(onForm).pixels.At(0, 0), RGB(255, 255, 0)) << "the corner shows the parent";
    // On the sheet, the corner is not the sheet's yellow, because the page control behind the
    // sheet is painted there.
    EXPECT_NE(TShown(onSheet).pixels.At(0, 0), RGB(255, 255, 0)) << "not the page's own colour";
}

