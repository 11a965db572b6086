// The built-in theme table, the file theme and its fallbacks, the drawing
// routines the themed controls share, and the themed popup menu: its items
// drawn by pixels, and the menu opened and used with real input.
#include <gtest/gtest.h>

#include <windows.h>

#include "Forms.h"
#include "SkMgr.h"
#include "SkPopupMenu.h"
#include "SkPublic.h"
#include "SkinArchiveWriter.h"
#include "SysUtils.h"
#include "Timers.h"
#include "gui/ControlTestSupport.h"
#include "gui/GraphicsTestSupport.h"
#include "gui/GuiTestSupport.h"

using namespace tvmtest;

namespace {

// A skin file whose menu colours differ from every built-in style's; the
// selected menu border is left out.
std::string WriteSkin(const ScratchDir& dir, const std::string& password = "")
{
    // A non-empty password encrypts the member, which the FileTheme tests use to lock the file.
    ZipMember member;
    member.Password = password;
    // The menu tests pin Ocean's side bar at 0xCED3D6 and its selection at 0xA04A44, so these
    // values show which source a colour came from. The 30-pixel button cuts into three frames of
    // 10.
    member.Data = SkinDataWriter()
                      .Integer("SKIN2_LEFTBARSTARTCOLOR", 0x102030)
                      .Integer("SKIN2_LEFTBARENDCOLOR", 0x405060)
                      .Integer("SKIN2_MENUITEMCOLOR", 0x00FFEE)
                      .Integer("SKIN2_SELECTEDMENUCOLOR", 0x0000AA)
                      .Integer("SKIN2_TITLEBARBUTTONPOSX", 7)
                      .Boolean("SKIN2_BUTTONTRANS", true)
                      .Bitmap("SKIN2_BUTTON", SolidBmp(30, 5, 0x00FF00))
                      .Take();
    // The name is fixed, so a second call in the same folder overwrites the first file.
    const std::string file = dir.Path() + "harbour.skn";
    WriteFile(file, WriteSkinArchive({member}));
    return file;
}

// Creates the item with the menu as its owner and appends it to the menu's items. The tests never
// free items themselves.
TMenuItem* AddItem(TMenu& menu, const std::string& caption)
{
    auto* item = new TMenuItem(&menu);
    item->SetCaption(caption);
    menu.Items()->Add(item);
    return item;
}

// What the menu draws for Item over a white surface of Width x Height.
void DrawItem(TMenu& menu, TMenuItem& item, Surface& surface, bool selected)
{
    // Builds the WM_DRAWITEM message for one owner-drawn menu item, carrying both the item's
    // command and its pointer. The rectangle is always 120 by 21, whatever the surface's size.
    surface.Fill(clWhite);
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    draw.itemID = item.Command();
    draw.itemState = selected ? ODS_SELECTED : 0;
    draw.hDC = surface.DC();
    draw.rcItem = Rect(0, 0, 120, 21);
    draw.itemData = reinterpret_cast<ULONG_PTR>(&item);
    TMessage message{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), 0};
    // An ASSERT inside a helper only leaves the helper, so the calling test goes on even if the
    // menu did not handle the message.
    ASSERT_TRUE(menu.HandleMenuMessage(message));
}

HWND ShownPopup()
{
    // #32768 is the system class of popup menu windows. Nothing is returned until the menu is
    // actually visible, so the timer in the input test keeps waiting.
    HWND window = FindWindowA("#32768", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

COLORREF ScreenPixel(POINT at)
{
    // Reads what is really on the screen, so the menu must be shown, painted and uncovered.
    HDC screen = GetDC(nullptr);
    COLORREF color = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return color;
}

}

TEST(ThemeTable, AnswersEachItemByItsKind)
{
    EXPECT_EQ(GetThemeColor(Ocean, skItem::MenuSideBar), 0xCED3D6);
    EXPECT_EQ(GetThemeInt(MacOS, skItem::RightButtonOffset), -2);
    // Asking for the wrong kind gives a different value on each side: -1 from GetThemeInt for a
    // colour item, and 0 from GetThemeColor for an integer one.
    EXPECT_EQ(GetThemeInt(Ocean, skItem::FormColor), -1) << "a colour is no integer";
    EXPECT_EQ(GetThemeColor(Ocean, skItem::FormBorderWidth), 0) << "an integer is no colour";
    EXPECT_TRUE(GetThemeBool(Glass, skItem::ButtonTransparent));
    EXPECT_FALSE(GetThemeBool(WinXP, skItem::ButtonTransparent));
    // Setting bit 7 on Silver still reads Silver's form colour.
    EXPECT_EQ(GetThemeColor(static_cast<TskUIStyle>(0x80 | Silver), skItem::FormColor), 0xFBFBFB) << "top bit masked";
    TskThemeItemKind kind;
    // Item numbers 0 and 49 lie outside the table and answer -1 for an ordinary style.
    for (int item : {0, 49})
        EXPECT_EQ(ThemeTableLookup(Ocean, item, kind), -1) << item;
    // FromThemeFile has no table values, yet the lookup still fills kind, here tkInteger for the
    // form colour item.
    EXPECT_EQ(ThemeTableLookup(FromThemeFile, skItem::FormColor, kind), -1);
    EXPECT_EQ(kind, tkInteger);
}

TEST(ThemeTable, EveryBitmapItemIsAResourceOfTheProgram)
{
    // Every style and every item number from 1 to skItem::Count is tried. Each bitmap item must
    // load a resource, except 43, 45 and 46, which are skipped.
    for (TskUIStyle style : {MacOS, WinXP, Ocean, Silver, Glass})
        for (int item = 1; item <= skItem::Count; ++item) {
            TskThemeItemKind kind;
            ThemeTableLookup(style, item, kind);
            if (kind != tkBitmap || item == 43 || item == 45 || item == 46) continue;
            TBitmap bitmap;
            LoadThemeBitmap(style, item, &bitmap);
            EXPECT_FALSE(bitmap.Empty()) << "style " << int(style) << " item " << item;
        }
    TBitmap untouched;
    untouched.SetSize(3, 3);
    // Item 43 loads no bitmap, so the 3x3 picture keeps its size.
    LoadThemeBitmap(Ocean, 43, &untouched);
    EXPECT_EQ(untouched.Width(), 3) << "an item without a bitmap leaves the picture alone";
    TBitmap frame;
    GetThemeBitmap(Ocean, skItem::TitleButtons, &frame, 16, 18);
    EXPECT_EQ(frame.Width(), 21);
}

TEST(FileTheme, DecidesBetweenTheFileAndTheBuiltInStyles)
{
    ScratchDir dir;
    // The theme has no file yet, so it is not ready.
    TskFileTheme theme(nullptr);
    TskUIStyle effective;
    // With no theme, or one that is not ready, FromThemeFile falls back to Ocean as the effective
    // style and the call answers false.
    EXPECT_FALSE(UsingFileTheme(nullptr, FromThemeFile, effective));
    EXPECT_EQ(effective, Ocean);
    EXPECT_FALSE(UsingFileTheme(&theme, FromThemeFile, effective)) << "not ready";
    EXPECT_EQ(effective, Ocean);

    theme.SetThemeFile(WriteSkin(dir));
    ASSERT_TRUE(theme.Ready());
    // A ready theme is used only when FromThemeFile is asked for. Any other style passes through
    // unchanged.
    EXPECT_FALSE(UsingFileTheme(&theme, WinXP, effective));
    EXPECT_EQ(effective, WinXP);
    EXPECT_TRUE(UsingFileTheme(&theme, FromThemeFile, effective));

    EXPECT_EQ(theme.GetColor(skFile::MenuItem), 0x00FFEE);
    // The file leaves out the selected menu border, so GetColor answers -1 and ColorOr hands back
    // the given default.
    EXPECT_EQ(theme.GetColor(skFile::SelectedMenuBorder), -1);
    EXPECT_EQ(theme.ColorOr(skFile::SelectedMenuBorder, clRed), clRed);
    EXPECT_EQ(theme.GetInt(skFile::ButtonX), 7);
    EXPECT_TRUE(theme.GetBool(skFile::ButtonTransparent));
    ASSERT_NE(theme.GetBitmap(skFile::Button), nullptr);
    TBitmap face;
    // Cutting the 30-pixel button into three frames gives a frame 10 pixels wide.
    theme.GetBitmapInto(skFile::Button, face, 2, 3);
    EXPECT_EQ(face.Width(), 10);
    // Numbers outside an item range name no key.
    EXPECT_EQ(theme.GetColor(32), -1);
    EXPECT_EQ(theme.GetColor(-1), -1);
    EXPECT_EQ(theme.GetInt(9), -1);
    EXPECT_FALSE(theme.GetBool(9));
    EXPECT_EQ(theme.GetBitmap(34), nullptr);
}

TEST(FileTheme, ALockedOrMissingFileLeavesItUnready)
{
    ScratchDir dir;
    TskFileTheme theme(nullptr);
    const std::string locked = WriteSkin(dir, "harbour");
    // The name is kept although the locked file could not be read, and setting the password then
    // makes the same file ready.
    theme.SetThemeFile(locked);
    EXPECT_EQ(theme.ThemeFile(), locked);
    EXPECT_FALSE(theme.Ready());
    theme.SetPassword("harbour");
    EXPECT_TRUE(theme.Ready());
    theme.SetThemeFile(dir.Path() + "nowhere.skn");
    EXPECT_EQ(theme.ThemeFile(), locked) << "a file found nowhere changes nothing";
    // Five bytes are fewer than an end record, so the file is found but cannot be read, and the
    // theme is no longer ready.
    WriteFile(dir.Path() + "broken.skn", {'S', 'K', 1, 2, 3});
    theme.SetThemeFile(dir.Path() + "broken.skn");
    EXPECT_FALSE(theme.Ready());
}

TEST(FileTheme, FindsAFileNamedAloneBesideTheProgramBeforeTheWindowsFolder)
{
    ScratchDir dir;
    const std::string skin = WriteSkin(dir);
    // previous keeps the current folder so that it can be restored at the end.
    char windows[MAX_PATH] = {}, previous[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, previous);
    const std::string name = "tvm-theme-lookup.skn";
    const std::string inWindows = IncludeTrailingPathDelimiter(windows) + name;
    const std::string besideProgram = ExtractFilePath(Application->ExeName()) + name;
    // Not in the current folder: the name alone must be looked for.
    SetCurrentDirectoryA(dir.Path().c_str());
    // Deletes both copies and restores the current folder when the test ends, also when an ASSERT
    // returns early.
    struct Cleanup {
        std::vector<std::string> files;
        std::string folder;
        ~Cleanup()
        {
            for (const std::string& file : files) DeleteFileA(file.c_str());
            SetCurrentDirectoryA(folder.c_str());
        }
    } cleanup{{inWindows, besideProgram}, previous};

    // At first only the Windows folder has the file, so the bare name resolves there.
    ASSERT_TRUE(CopyFileA(skin.c_str(), inWindows.c_str(), FALSE));
    TskFileTheme theme(nullptr);
    theme.SetThemeFile(name);
    EXPECT_EQ(theme.ThemeFile(), inWindows);
    // Once a copy also lies beside the program, the same bare name resolves to that copy instead,
    // which shows the order of the search.
    ASSERT_TRUE(CopyFileA(skin.c_str(), besideProgram.c_str(), FALSE));
    theme.SetThemeFile(name);
    EXPECT_EQ(theme.ThemeFile(), besideProgram);
    EXPECT_TRUE(theme.Ready());
}

TEST(ThemeDrawing, PointsFramesGradientsAndShortenedText)
{
    // The right and bottom edges count as inside: (10,5) is in a 10x5 rectangle from the origin,
    // but (11,5) is not.
    EXPECT_TRUE(PointInRect({10, 5}, Rect(0, 0, 10, 5)));
    EXPECT_FALSE(PointInRect({11, 5}, Rect(0, 0, 10, 5)));

    TBitmap strip;
    strip.SetPixelFormat(pf24bit);
    strip.SetSize(10, 2);
    // Column x of the strip is red 20*x, so a pixel's colour tells which column it came from.
    for (int x = 0; x < 10; ++x) strip.Canvas().SetPixels(x, 0, RGB(x * 20, 0, 0));
    TBitmap frame;
    // Three frames of a 10-pixel strip are 3 wide each. The last is placed to end at the right
    // edge, so it starts at x=7 and its first pixel is red 140, not the 120 of x=6.
    ExtractBitmapFrame(strip, frame, 3, 3);
    EXPECT_EQ(frame.Width(), 3);
    EXPECT_EQ(frame.Canvas().Pixels(0, 0), TColor(RGB(140, 0, 0))) << "the last frame ends at the right edge";
    ExtractBitmapFrame(strip, frame, 0, 1);
    EXPECT_EQ(frame.Width(), 10) << "no frame count is one frame";

    Surface surface(8, 12);
    struct Case {
        int height;
        std::vector<TColor> rows;
    };
    // With height 1, the only row is the end colour; with 2, the rows are the two ends. With 5,
    // the first two rows are red, then red falls and blue rises by 51 (255/5) a row, and the last
    // row is blue itself.
    for (const Case& c : {Case{1, {clBlue}}, Case{2, {clRed, clBlue}},
                          Case{5, {clRed, clRed, RGB(204, 0, 51), RGB(153, 0, 102), clBlue}}}) {
        surface.Fill(clWhite);
        DrawVerticalGradient(surface.Canvas(), Rect(0, 0, 8, c.height), clRed, clBlue);
        for (int row = 0; row < c.height; ++row) EXPECT_EQ(surface.Pixel(3, row), c.rows[size_t(row)]) << c.height;
        // The row just below the rectangle stays white, so the gradient keeps within its height.
        EXPECT_EQ(surface.Pixel(3, c.height), clWhite);
    }
    surface.Fill(clWhite);
    // Across 5 columns, the second column is already one step of 51 away from red, while the
    // vertical gradient's second row is still red.
    DrawHorizontalGradient(surface.Canvas(), Rect(0, 0, 5, 2), clRed, clBlue);
    EXPECT_EQ(surface.Pixel(1, 1), TColor(RGB(204, 0, 51))) << "columns count from the first";

    TCanvas& canvas = surface.Canvas();
    const std::string text = "Tavelomatic Converter";
    EXPECT_EQ(FitTextWithEllipsis(canvas, text, 1000), text);
    // A limit one pixel short of the width of Tavelo... must give exactly that text: its width
    // reaches the limit, while Tavel... stays below it.
    const int limit = canvas.TextWidth("Tavelo...") - 1;
    std::string fitted = FitTextWithEllipsis(canvas, text, limit);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    EXPECT_GE(canvas.TextWidth(fitted), limit) << "the first candidate that reaches the width";
    EXPECT_LT(canvas.TextWidth(fitted.substr(0, fitted.size() - 4) + "..."), limit);

    TBitmap empty;
    // Tiling an empty picture must draw nothing and simply return.
    TilePicture(canvas, empty, Rect(0, 0, 8, 12));
}

TEST(ThemeDrawing, SkinBitmapsKeepTheirCornersAndThreePartBarsTheirCaps)
{
    // Corners in four colours, the middle row and column grey.
    TBitmap skin;
    skin.SetPixelFormat(pf24bit);
    skin.SetSize(24, 21);
    TCanvas& c = skin.Canvas();
    // A grey row at 10-11 and a grey column at 12 part the four corners: red and lime above row
    // 10, blue and yellow from row 12 down.
    FillRectColor(c, Rect(0, 0, 24, 21), clGray);
    FillRectColor(c, Rect(0, 0, 12, 10), clRed);
    FillRectColor(c, Rect(13, 0, 24, 10), clLime);
    FillRectColor(c, Rect(0, 12, 12, 21), clBlue);
    FillRectColor(c, Rect(13, 12, 24, 21), clYellow);
    Surface same(24, 21);
    same.Fill(clWhite);
    // Drawn at its own size, each corner keeps its pixels right up to the grey seams.
    DrawSkinBitmap(skin, same.Canvas(), Rect(0, 0, 24, 21), false);
    EXPECT_EQ(same.Pixel(11, 9), clRed);
    EXPECT_EQ(same.Pixel(13, 9), clLime);
    EXPECT_EQ(same.Pixel(10, 12), clBlue);
    EXPECT_EQ(same.Pixel(23, 20), clYellow);

    Surface wide(80, 40);
    wide.Fill(clWhite);
    // Stretched to 80x40, the corners stay at the corners and only the grey middle grows.
    DrawSkinBitmap(skin, wide.Canvas(), Rect(0, 0, 80, 40), false);
    EXPECT_EQ(wide.Pixel(0, 0), clRed);
    EXPECT_EQ(wide.Pixel(79, 0), clLime);
    EXPECT_EQ(wide.Pixel(0, 39), clBlue);
    EXPECT_EQ(wide.Pixel(79, 39), clYellow);
    EXPECT_EQ(wide.Pixel(40, 20), clGray) << "the middle stretched";

    TBitmap bar;
    bar.SetPixelFormat(pf24bit);
    bar.SetSize(30, 4);
    FillRectColor(bar.Canvas(), Rect(0, 0, 10, 4), clRed);
    FillRectColor(bar.Canvas(), Rect(10, 0, 20, 4), clLime);
    FillRectColor(bar.Canvas(), Rect(20, 0, 30, 4), clBlue);
    Surface line(60, 4);
    line.Fill(clWhite);
    // Each cap is 10 pixels of the 30. In a 50-pixel line, the left cap covers 0-9 and the right
    // cap 40-49, while the lime middle stretches over the 30 pixels between. Nothing is drawn past
    // 50.
    DrawThreePartBitmap(bar, line.Canvas(), Rect(0, 0, 50, 4), clNone, false);
    EXPECT_EQ(line.Pixel(0, 1), clRed);
    EXPECT_EQ(line.Pixel(25, 1), clLime);
    EXPECT_EQ(line.Pixel(49, 1), clBlue);
    EXPECT_EQ(line.Pixel(50, 1), clWhite);
    line.Fill(clWhite);
    DrawThreePartBitmap(bar, line.Canvas(), Rect(0, 0, 6, 4), clNone, false);
    EXPECT_EQ(line.Pixel(5, 1), clRed) << "narrower than a cap: the left cap cut";
    EXPECT_EQ(line.Pixel(6, 1), clWhite);
}

TEST(SkPopupMenu, TakesItsStylesColoursAndFallsBackToOcean)
{
    ScratchDir dir;
    TskPopupMenu menu(nullptr);
    EXPECT_TRUE(menu.OwnerDraw());
    // SetOwnerDraw(false) is ignored, and the menu stays owner-drawn.
    menu.SetOwnerDraw(false);
    EXPECT_TRUE(menu.OwnerDraw());
    // Without a file theme, FromThemeFile yields the values below, which are Ocean's, as the
    // fallback after the theme is freed confirms.
    menu.SetUIStyle(FromThemeFile);
    EXPECT_EQ(menu.BarColor, 0xCED3D6);
    EXPECT_EQ(menu.Color, 0xFFFFFF);
    EXPECT_EQ(menu.FontColor, 0x000000);
    EXPECT_EQ(menu.SelectedColor, 0xA04A44);
    EXPECT_EQ(menu.SelectedBorderColor, 0xA04A44);
    EXPECT_EQ(menu.SelectedFontColor, 0xFFFFFF);
    EXPECT_EQ(menu.SeparatorHeight(), 5);

    menu.SetUIStyle(MacOS);
    // Under MacOS, a requested item height of 30 reads back as 20.
    menu.SetMenuItemHeight(30);
    EXPECT_EQ(menu.MenuItemHeight(), 20);

    // The theme is allocated with new because the test later releases it with Free, and the menu
    // must notice that.
    auto* theme = new TskFileTheme(nullptr);
    theme->SetThemeFile(WriteSkin(dir));
    menu.SetFileTheme(theme);
    menu.SetUIStyle(FromThemeFile);
    EXPECT_EQ(menu.BarColor, 0x102030);
    EXPECT_EQ(menu.BarToColor, 0x405060);
    EXPECT_EQ(menu.SelectedColor, 0x0000AA);
    EXPECT_EQ(menu.SelectedBorderColor, 0xA04A44) << "a colour the file lacks is Ocean's";
    // Freeing the theme detaches it from the menu, which then falls back to Ocean for both style
    // and colours.
    theme->Free();
    EXPECT_EQ(menu.FileTheme(), nullptr);
    EXPECT_EQ(menu.UIStyle(), Ocean);
    EXPECT_EQ(menu.BarColor, 0xCED3D6);
}

TEST(SkPopupMenu, MeasuresAndDrawsItsItems)
{
    TskPopupMenu menu(nullptr);
    // Yields three 16x16 images, all lime, from one 48-pixel strip, so index 1 exists and index 5
    // does not.
    TImageList images(nullptr, 16, 16);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(16 * 3, 16);
    FillRectColor(picture.Canvas(), Rect(0, 0, 48, 16), clLime);
    images.Add(picture, nullptr);
    menu.SetImages(&images);
    TMenuItem* plain = AddItem(menu, "&Add");
    TMenuItem* line = AddItem(menu, "-");
    TMenuItem* dashes = AddItem(menu, "--");
    TMenuItem* pictured = AddItem(menu, "Check All");
    pictured->ImageIndex = 1;
    pictured->SetChecked(true);
    TMenuItem* outOfRange = AddItem(menu, "Uncheck All");
    outOfRange->ImageIndex = 5;
    outOfRange->SetChecked(true);

    Surface surface(120, 21);
    // Starts from 0x0 and returns the height that OnMeasureItem reports for the surface's canvas.
    auto measured = [&](TMenuItem& item) {
        int width = 0, height = 0;
        item.OnMeasureItem(&item, &surface.Canvas(), width, height);
        return height;
    };
    // 21 is the normal item height and 5 a separator's.
    EXPECT_EQ(measured(*plain), 21);
    EXPECT_EQ(measured(*line), 5);
    EXPECT_EQ(measured(*dashes), 21) << "only a lone dash is a separator";
    // A 30-point font makes the text taller than 21, and the item grows to fit it.
    surface.Canvas().Font().SetSize(30);
    EXPECT_GT(measured(*plain), 21) << "text taller than the item height";

    // x=2 lies in the side bar and x=110 in the text area of the 120-pixel item.
    DrawItem(menu, *plain, surface, false);
    EXPECT_EQ(surface.Pixel(2, 10), 0xCED3D6) << "side bar";
    EXPECT_EQ(surface.Pixel(110, 10), clWhite);
    DrawItem(menu, *plain, surface, true);
    EXPECT_EQ(surface.Pixel(110, 10), 0xA04A44) << "selection";
    DrawItem(menu, *line, surface, false);
    EXPECT_EQ(surface.Pixel(60, 2), 0x848284) << "separator line";
    // With BarToColor different from BarColor, the bar is drawn as a gradient. Resetting it
    // afterwards keeps the later side-bar checks plain.
    menu.BarToColor = clRed;
    DrawItem(menu, *line, surface, false);
    EXPECT_NE(surface.Pixel(1, 10), surface.Pixel(24, 10)) << "a gradient bar";
    menu.BarToColor = menu.BarColor;

    // A checked item with a picture gets a black box at the bar's edge around the lime picture.
    DrawItem(menu, *pictured, surface, false);
    EXPECT_EQ(surface.Pixel(2, 10), clBlack) << "the box round a checked picture";
    EXPECT_EQ(surface.Pixel(10, 10), clLime) << "the picture";
    // Index 5 is past the three images, so neither box nor picture is drawn, and the check mark
    // stands in.
    DrawItem(menu, *outOfRange, surface, false);
    EXPECT_EQ(surface.Pixel(2, 10), 0xCED3D6) << "no box";
    EXPECT_NE(surface.Pixel(10, 10), clLime) << "no picture of an index past the list";
    // Looks for any black pixel in the 16x16 area where a picture would go.
    bool markDrawn = false;
    for (int y = 3; y < 19 && !markDrawn; ++y)
        for (int x = 4; x < 20; ++x) markDrawn = markDrawn || surface.Pixel(x, y) == clBlack;
    EXPECT_TRUE(markDrawn) << "the check mark instead";
}

TEST(SkPopupMenu, ShowsTheHotItemInTheSelectedColourAndRunsTheClickedOne)
{
    // The menu is owned by a shown form so it can pop up over that form.
    TTestForm form(nullptr);
    form.Show();
    TskPopupMenu menu(&form);
    std::vector<std::string> clicks;
    // The separator is item 2, so item 1 is &Remove. clicks records each caption with its
    // ampersand.
    for (const char* caption : {"&Add", "&Remove", "-", "&Settings"})
        AddItem(menu, caption)->OnClick = [&](TObject* sender) {
            clicks.push_back(static_cast<TMenuItem*>(sender)->Caption());
        };
    // hot stays CLR_INVALID if the pixel is never read, which fails the colour check.
    COLORREF hot = CLR_INVALID;
    int step = 0;
    TTimer driver(nullptr);
    // Popup does not return before the click closes the menu, so the input is driven by a timer
    // whose ticks run while the menu is open.
    driver.SetInterval(50);
    driver.SetOnTimer([&](TObject*) {
        HWND popup = ShownPopup();
        // Ticks before the menu shows do not count as steps.
        if (!popup) return;
        RECT item;
        GetMenuItemRect(nullptr, menu.Handle(), 1, &item);
        POINT middle{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        // Step 0 moves the pointer onto the second item. The pixel is read only at step 3, so the
        // hover highlight has been painted by then.
        if (step == 0) SendMouseInput(middle);
        // The sampled pixel sits 6 left of the item's right edge and 3 below its top, inside the
        // highlight and away from the side bar and the text.
        if (step == 3) hot = ScreenPixel({item.right - 6, item.top + 3});
        // Step 4 clicks the item, which closes the menu, and stops the timer so that nothing more
        // runs.
        if (step == 4) {
            SendMouseInput(middle, MOUSEEVENTF_LEFTDOWN);
            SendMouseInput(middle, MOUSEEVENTF_LEFTUP);
            driver.SetEnabled(false);
        }
        ++step;
    });
    // Shows the menu near the form's top-left corner and returns after the click has run the
    // item's OnClick.
    menu.Popup(form.Left() + 20, form.Top() + 20);
    EXPECT_EQ(hot, COLORREF(0xA04A44));
    EXPECT_EQ(clicks, std::vector<std::string>{"&Remove"});
}
