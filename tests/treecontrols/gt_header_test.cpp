/*
 * Drives a header on a shown test form with pointer input and window messages, then checks events,
 * widths, order and drawn pixels. THeaderScene sets up two 100-pixel sections, Name and Size, on a
 * 300-pixel header, and logs click, resizing, resize and move events in firing order. MouseAt and
 * Button act at screen points from Screen, while ClickAt sends the button messages straight to the
 * window. The tests cover edge resizing, clicks and drags, the buttons inside a section, the
 * lookup box, section hints and the sort glyphs.
 */
#include "GtHeader.h"

#include "Hints.h"
#include "PointerInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tvmtest;

namespace {

// A header of two sections, 100 pixels each, on a shown form; its events
// written down.
struct THeaderScene {
    THeaderScene()
    {
        header.SetParent(&form);
        header.SetWidth(300);
        for (const char* text : {"Name", "Size"}) {
            TGtHeaderSection* section = header.Sections()->AddSection();
            section->SetText(text);
            section->SetWidth(100);
        }
        header.OnSectionClick = [this](TCustomGtHeader*, TGtHeaderSection* s) { log.push_back("click " + s->Text()); };
        header.OnSectionResizing = [this](TCustomGtHeader*, TGtHeaderSection* s, TGtHResizingStates state, int width) {
            log.push_back("resizing " + s->Text() + " " + std::to_string(state) + " " + std::to_string(width));
        };
        header.OnSectionResize = [this](TCustomGtHeader*, TGtHeaderSection* s) {
            log.push_back("resized " + s->Text());
        };
        header.OnSectionMove = [this](TCustomGtHeader*, TGtHeaderSection* s, int from, int to) {
            log.push_back("move " + s->Text() + " " + std::to_string(from) + ">" + std::to_string(to));
        };
        // Shown and updated before any input, so the header has a window and a first paint for the
        // pixel checks and hit tests.
        form.Show();
        form.Update();
    }
    TGtHeaderSection* At(int position) const { return header.Sections()->ItemByPosition(position); }
    // Turns a client point into the screen point that MouseAt takes.
    POINT Screen(int x, int y) { return header.ClientToScreen(POINT{x, y}); }
    TTestForm form{nullptr, 320, 120};
    TGtHeader header{&form};
    TMessageLog log;
};

TEST(GtHeaderWindow, DraggingASectionsEdgeResizesIt)
{
    THeaderScene scene;
    // 98 lies in the 5 pixels before Name's edge at 100, so the press starts a resize.
    MouseAt(scene.Screen(98, 10));
    Button(MOUSEEVENTF_LEFTDOWN);
    MouseAt(scene.Screen(120, 10));
    MouseAt(scene.Screen(148, 12));
    EXPECT_EQ(scene.At(0)->Width(), 100) << "only a line moves until the release";
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(scene.At(0)->Width(), 150);
    EXPECT_EQ(scene.At(1)->Left(), 150);
    // State 0 comes at the press with the old width. State 1 comes for each move, with 100 plus
    // the distance from 98 (120 gives 122, 148 gives 150). State 2 comes at the release.
    EXPECT_EQ(scene.log, (TMessageLog{"resizing Name 0 100", "resizing Name 1 122", "resizing Name 1 150",
                                      "resizing Name 2 150", "resized Name"}));

    // Resized as it is dragged, held at its least width.
    scene.log.clear();
    // With ResizeOnDrag, the width follows each move instead of waiting for the release.
    scene.header.ResizeOnDrag = true;
    scene.At(1)->SetMinWidth(40);
    // Size now spans 150 to 249, so 248 lies in its resize zone.
    MouseAt(scene.Screen(248, 10));
    Button(MOUSEEVENTF_LEFTDOWN);
    MouseAt(scene.Screen(230, 10));
    // 100 + (230 - 248) = 82.
    EXPECT_EQ(scene.At(1)->Width(), 82);
    MouseAt(scene.Screen(160, 10));
    // 160 would give 100 + (160 - 248) = 12, under the least width of 40; the width keeps its last
    // value and is not raised to 40.
    EXPECT_EQ(scene.At(1)->Width(), 82) << "narrower than its least width: refused";
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(scene.log.back(), "resized Size");
}

TEST(GtHeaderWindow, AClickOnASectionFiresItsEvent)
{
    THeaderScene scene;
    // Dragging is off, so a press can only become a click.
    scene.header.AllowDrag = false;
    MouseAt(scene.Screen(130, 10));
    const HWND window = scene.header.Handle();
    // Pixel (101, 0) sits on Size's top edge; it is drawn light while raised and dark while
    // pressed.
    EXPECT_EQ(ClientPixel(window, 101, 0), GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised";
    Button(MOUSEEVENTF_LEFTDOWN);
    EXPECT_EQ(ClientPixel(window, 101, 0), GetSysColor(COLOR_3DDKSHADOW)) << "sunken while pressed";
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(scene.log, (TMessageLog{"click Size"}));

    // Pressed on one section and released on another: no click.
    MouseAt(scene.Screen(30, 10));
    Button(MOUSEEVENTF_LEFTDOWN);
    MouseAt(scene.Screen(130, 10));
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(scene.log, (TMessageLog{"click Size"}));

    // Name takes no clicks, so a press and release on it log nothing.
    scene.At(0)->SetAllowClick(false);
    MouseAt(scene.Screen(30, 10));
    Button(MOUSEEVENTF_LEFTDOWN);
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(scene.log, (TMessageLog{"click Size"})) << "a section that takes no clicks";
}

TEST(GtHeaderWindow, ASectionDraggedOntoAnotherTakesItsPlace)
{
    THeaderScene scene;
    MouseAt(scene.Screen(30, 10));
    Button(MOUSEEVENTF_LEFTDOWN);
    // A 6-pixel move starts the drag, and releasing at 150 over Size drops Name in Size's place.
    MouseAt(scene.Screen(36, 10));
    MouseAt(scene.Screen(150, 10));
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(scene.At(0)->Text(), "Size");
    EXPECT_EQ(scene.At(1)->Text(), "Name");
    EXPECT_EQ(scene.At(1)->Number(), 0) << "its column number goes with it";
    EXPECT_EQ(scene.log, (TMessageLog{"move Name 0>1"})) << "a drag is no click";
}

// Presses and releases the left button at a client point by messages.
void ClickAt(HWND window, int x, int y)
{
    // SendMessageA runs the header's handlers before returning, without moving the pointer.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TEST(GtHeaderWindow, ButtonsInASectionAreNoClicks)
{
    THeaderScene scene;
    TGtHeaderSection* group = scene.At(0);
    group->SetExpandable(true);
    // Size goes under the collapsed Name and is hidden, so only Name's 100 pixels show.
    scene.At(1)->SetParentSection(group);
    scene.At(1)->SetFilterEnabled(true);
    EXPECT_EQ(scene.header.SectionsWidth(), 100);
    auto record = [&](const char* what) {
        return [&scene, what](TCustomGtHeader*, TGtHeaderSection* s) { scene.log.push_back(what + s->Text()); };
    };
    scene.header.OnSectionExpand = record("expand ");
    scene.header.OnFilterCall = record("filter ");
    const HWND window = scene.header.Handle();
    // The buttons lie at the section's right, 4 pixels in: the arrow at
    // the top, the filter's triangle below it.
    ClickAt(window, 93, 5);
    EXPECT_TRUE(group->Expanded());
    // Expanding Name shows Size again and adds its 100 pixels.
    EXPECT_EQ(scene.header.SectionsWidth(), 200);
    // Now that Size spans 100 to 199, (193, 14) lies on its filter button, and (150, 14) lies on
    // its face and gives a plain click.
    ClickAt(window, 193, 14);
    ClickAt(window, 150, 14);
    EXPECT_EQ(scene.log, (TMessageLog{"expand Name", "filter Size", "click Size"}));
}

TEST(GtHeaderWindow, TheLookupBoxReportsItsTextAndKeepsAHistory)
{
    THeaderScene scene;
    TGtHeaderSection* section = scene.At(0);
    section->SetLookupEnabled(true);
    scene.header.OnHeaderLookup = [&](TObject*, TGtHeaderSection*, std::string& text) {
        scene.log.push_back("lookup " + text);
        for (char& c : text) c = static_cast<char>(toupper(c));
    };
    scene.header.OnHeaderLookupDone = [&](TObject*, TGtHeaderSection* s, const std::string& text, bool accepted) {
        scene.log.push_back("done " + s->Text() + " " + text + (accepted ? " accepted" : " dropped"));
    };
    const HWND window = scene.header.Handle();
    // (92, 14) lies on Name's lower button. It opens the lookup box and gives focus to the box's
    // edit, whose parent is the box.
    ClickAt(window, 92, 14);
    const HWND edit = GetFocus();
    const HWND box = GetParent(edit);
    ASSERT_TRUE(IsWindowVisible(box));
    // The typed 'a' reaches OnHeaderLookup, which upper-cases the text in place.
    SendMessageA(edit, WM_CHAR, 'a', 1);
    char text[16] = {};
    GetWindowTextA(box, text, sizeof text);
    EXPECT_STREQ(text, "A") << "the event's text goes back into the box";
    // Return is posted as a key-down and a character and then pumped, so it passes through the
    // message loop as typed keys would.
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(edit, WM_CHAR, '\r', 1);
    Pump();
    EXPECT_FALSE(IsWindowVisible(box));
    EXPECT_EQ(section->LookupHistory()->GetCount(), 1);
    EXPECT_EQ(section->LookupHistory()->Get(0), "A");

    // Escape drops the text; so does a press on the header.
    ClickAt(window, 92, 14);
    // The box reopens empty, and Escape closes it without keeping its text.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
    Pump();
    ClickAt(window, 92, 14);
    // A press on the header while the box is open closes it the same way.
    ClickAt(window, 150, 5);
    // Dropped boxes report empty text, hence the two spaces, and add nothing to the history.
    EXPECT_EQ(scene.log, (TMessageLog{"lookup a", "done Name A accepted", "done Name  dropped", "done Name  dropped"}));
    EXPECT_EQ(section->LookupHistory()->GetCount(), 1);
}

TEST(GtHeaderWindow, SectionsShowTheirOwnHints)
{
    THeaderScene scene;
    scene.header.SetShowHint(true);
    scene.At(1)->SetHint("the size");
    const POINT over = scene.Screen(150, 8);
    // The cursor is put at the same point the mouse-move message reports.
    SetCursorPos(over.x, over.y);
    SendMessageA(scene.header.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(150, 8));
    THintWindow* hint = Application->Hints().HintWindow();
    EXPECT_TRUE(hint->Showing());
    EXPECT_EQ(hint->Caption(), "the size");
    EXPECT_EQ(scene.header.Hint, "") << "the header's own hint stays";
    // Closes the hint so it does not linger into later tests.
    Application->Hints().CancelHint();
}

TEST(GtHeaderWindow, SortMarksAreTheDrawnGlyphs)
{
    THeaderScene scene;
    scene.At(0)->SetSortMode(hsmAscend);
    scene.header.Repaint();
    // The section's face ends 6 pixels short of its right edge, the mark 9
    // pixels before that, centred on the face's height (the header takes
    // its font's height).
    const HWND window = scene.header.Handle();
    // Halfway between 2 and ClientHeight - 3; with a client height of 17, that is (2 + 14) / 2 =
    // 8.
    const int middle = (2 + scene.header.ClientHeight() - 3) / 2;
    const COLORREF grey = RGB(128, 128, 128);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(ClientPixel(window, 85 + 1, middle - 3), grey) << "the ascending mark's top edge";
    EXPECT_EQ(ClientPixel(window, 85, middle - 3), face) << "its corner is left out";
    EXPECT_EQ(ClientPixel(window, 85 + 4, middle + 1), RGB(255, 255, 255)) << "its point";
    scene.header.SetInvertSortArrows(true);
    scene.header.Repaint();
    // Inverted, the ascending mode draws the other glyph: its point moves to middle - 2 from
    // middle + 1, and the pixel at 86 on the top row is left bare.
    EXPECT_EQ(ClientPixel(window, 85 + 4, middle - 2), grey) << "the descending mark's point";
    EXPECT_EQ(ClientPixel(window, 85 + 1, middle - 3), face);
}

}
