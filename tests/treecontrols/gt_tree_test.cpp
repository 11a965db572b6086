// The tree in a window: rows painted, clicks, keys, the wheel and the
// incremental search.
#include "GtTree.h"
#include "GtTreeView.h"

#include "DragDrop.h"
#include "ImageList.h"
#include "PointerInput.h"
#include "Streams.h"
#include "core/FreedWatch.h"
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace tvmtest;

namespace {

// A tree of 17-pixel rows on a shown form: Alpha (A1, A2), Beta, Gamma,
// and twenty more top-level items to scroll through.
struct TTreeScene {
    // Builds the scene that each test then changes. Item order in Items() includes children
    // whether Alpha is open or not: Alpha 0, A1 1, A2 2, Beta 3, Gamma 4, and Item 0 to Item 19 at
    // 5 to 24. That makes 25 items. With Alpha closed, 23 rows show, and Beta, Gamma and Item 0
    // sit on rows 1, 2 and 3.
    TTreeScene()
    {
        tree.SetParent(&form);
        tree.SetBounds(0, 0, 200, 120);
        tree.SetMultiSelect(false);
        tree.SetAutoLineHeight(false);
        // A fixed height, with automatic sizing off, keeps every test's pixel arithmetic true: row
        // r spans y = 17r to 17r + 16, and its middle is 17r + 8. For example, Beta on row 1 is
        // hit at y = 25.
        tree.SetLineHeight(17);
        TGtTreeItems& items = *tree.Items();
        // The twenty-five additions are bracketed in one update, so the tree settles its rows once
        // at EndUpdate rather than after each add.
        items.BeginUpdate();
        alpha = items.AddItem(nullptr, "Alpha");
        items.AddChild(alpha, "A1");
        items.AddChild(alpha, "A2");
        items.AddItem(nullptr, "Beta");
        items.AddItem(nullptr, "Gamma");
        for (int i = 0; i < 20; ++i) items.AddItem(nullptr, "Item " + std::to_string(i));
        items.EndUpdate();
        // Showing and updating the form gives the view a window handle and a first paint before
        // any test sends messages or reads pixels.
        form.Show();
        form.Update();
        // The view's handle is kept because every click, key and wheel message goes straight to
        // the view with SendMessageA. Each one runs to completion in the view's window procedure
        // before the call returns.
        view = tree.View()->Handle();
    }
    // Sends a press and a release at the same client point. No move comes first, and the system's
    // input queue is not involved, so the handler runs at once.
    void Click(int x, int y)
    {
        SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // x = 30 lies on the text of a top-level row, and y is the row's middle. Row 2, for example,
    // gives y = 42. The extra keys, such as MK_CONTROL or MK_SHIFT, go into both the press and the
    // release.
    void ClickRow(int row, WPARAM keys = 0)
    {
        const LPARAM at = MAKELPARAM(30, row * 17 + 8);
        SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        SendMessageA(view, WM_LBUTTONUP, keys, at);
    }
    // The texts of the selected items, in the selection's order.
    std::string SelectedTexts()
    {
        // Walks the selection from GetNextSelected(nullptr) until it returns null, with spaces
        // between the texts. An empty selection gives an empty string.
        std::string texts;
        for (TGtTreeItem* item = tree.GetNextSelected(nullptr); item; item = tree.GetNextSelected(item))
            texts += (texts.empty() ? "" : " ") + item->Text();
        return texts;
    }
    void Key(WORD key)
    {
        // The lParam of 1 is a repeat count of one. No WM_CHAR follows, because the messages are
        // sent rather than translated.
        SendMessageA(view, WM_KEYDOWN, key, 1);
        SendMessageA(view, WM_KEYUP, key, 1);
    }
    // Members are built in order and destroyed in reverse. The form therefore exists before the
    // tree that names it as owner, and it outlives that tree.
    TTestForm form{nullptr, 240, 200};
    TGtTree tree{&form};
    TGtTreeItem* alpha = nullptr;
    HWND view = nullptr;
};

TEST(GtTreeWindow, ClicksFocusAndThePlusButtonExpands)
{
    // The view's client height is 116 pixels. Six rows of 17 take 102, which leaves 14 pixels for
    // a seventh row that is cut off.
    TTreeScene scene;
    // 116 pixels inside the border: six rows and the cut seventh.
    EXPECT_EQ(scene.tree.View()->RowCount(), 7) << "the rows that fit, the last one cut";
    // The point (60, 25) falls on row 1, which is Beta while Alpha is closed.
    scene.Click(60, 17 + 8);
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "Beta");
    EXPECT_EQ(scene.tree.Selected()->Text(), "Beta");

    // The button of a top-level item lies in the first indent column.
    scene.Click(8, 8);
    // Opening Alpha puts A1 on row 1 and moves Beta down to row 3. Beta stays focused because only
    // the button was hit.
    EXPECT_TRUE(scene.alpha->Expanded());
    EXPECT_EQ(scene.tree.View()->Row(1)->Text(), "A1");
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "Beta") << "the button does not focus";

    // The view's OnMouseDown counter below shows that a click on a disabled row is dropped before
    // the view reports any mouse-down.
    scene.alpha->SetEnabled(false);
    int downs = 0;
    scene.tree.View()->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    scene.Click(60, 8);
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "Beta") << "a disabled item takes no click";
    EXPECT_EQ(downs, 0);
}

TEST(GtTreeWindow, RowsArePaintedWithTheSelectionAndTheButtons)
{
    // Each test builds its own scene, so no colour, selection or expansion carries over from
    // another test.
    TTreeScene scene;
    // The view has the focus here, so the colour compared below is FocusedSelectColor.
    scene.tree.View()->SetFocus();
    scene.Click(60, 17 + 8);
    scene.tree.View()->Repaint();
    const COLORREF selected = ColorToRGB(scene.tree.FocusedSelectColor());
    // x = 150 lies far past Beta's text, so a match means the selection colour fills the whole row
    // and not just the label.
    EXPECT_EQ(ClientPixel(scene.view, 150, 17 + 8), selected) << "the whole row of the selected item";
    EXPECT_EQ(ClientPixel(scene.view, 150, 2 * 17 + 8), ColorToRGB(scene.tree.BkColor()));
    // The plus glyph: 9 x 9 centred in the indent column of Alpha's row.
    const int left = (17 - 9) / 2;
    // Both offsets are (17 - 9) / 2 = 4, so the glyph spans 4 to 12 in each direction. Its middle
    // is (8, 8), and (8, 6) lies on the vertical bar above the horizontal one, which only a plus
    // draws.
    const int top = (17 - 9) / 2;
    EXPECT_EQ(ClientPixel(scene.view, left + 4, top + 4), RGB(0, 0, 0)) << "the plus's middle";
    EXPECT_EQ(ClientPixel(scene.view, left + 4, top + 2), RGB(0, 0, 0)) << "its upright";
    // Opening Alpha turns the plus into a minus. The same pixel must then show white, the glyph's
    // inside.
    scene.alpha->Expand(false);
    scene.tree.View()->Repaint();
    EXPECT_EQ(ClientPixel(scene.view, left + 4, top + 2), RGB(255, 255, 255)) << "a minus has none";

    // Owner-drawn rows: the handler gets the main column's cell.
    scene.tree.OwnerDrawByColumn = false;
    // Item(3) is still Beta, because Items() indexes all items. Giving it the owner-draw mask as
    // its text, with OwnerDrawByColumn off, routes its row to OnItemDraw. With Alpha open, that
    // row is row 3.
    scene.tree.Items()->Item(3)->SetText(scene.tree.OwnerDrawMask);
    std::vector<std::string> drawn;
    // The handler records each item it is asked to draw together with the section index. It fills
    // the rectangle it is given in lime, so the pixel check below can see the painted area.
    scene.tree.OnItemDraw = [&](TObject*, TGtTreeItem* item, TCanvas& canvas, TRect r, int section) {
        drawn.push_back(item->Text() + " " + std::to_string(section));
        canvas.Brush().SetColor(clLime);
        canvas.FillRect(r);
    };
    scene.tree.View()->Repaint();
    // Only the masked item reaches the handler, and it reaches it once, for section 0. Every other
    // row is drawn by the tree itself.
    EXPECT_EQ(drawn, (std::vector<std::string>{scene.tree.OwnerDrawMask + " 0"}));
    EXPECT_EQ(ClientPixel(scene.view, 150, 3 * 17 + 8), ColorToRGB(clLime));
}

TEST(GtTreeWindow, LinesAndTheFocusRectangleFollowTheRows)
{
    // Showing the root gives top-level items a line column at x = 0 to 16. With Alpha open, the
    // rows are Alpha, A1, A2 and Beta.
    TTreeScene scene;
    scene.tree.SetShowRoot(true);
    scene.tree.SetLinesColor(clRed);
    scene.alpha->Expand(false);
    scene.tree.View()->SetFocus();
    scene.tree.View()->Repaint();
    const COLORREF red = ColorToRGB(clRed);
    // Rows of 17 pixels: Alpha, A1, A2, Beta. Alpha's line runs on past its
    // children to Beta, dotted on the pixels whose x and y add up to an
    // even number; A1's goes down to A2 and A2's stops at its middle.
    for (int y = 17; y < 3 * 17; ++y) EXPECT_EQ(ClientPixel(scene.view, 8, y) == red, (8 + y) % 2 == 0) << y;
    // x = 25 is the middle of the second indent column. y = 31 lies below A1's middle at 25, where
    // the line would only continue if a sibling followed.
    EXPECT_EQ(ClientPixel(scene.view, 25, 17 + 14), red) << "A1 has a sibling below";
    // A2 is the last child, and its middle is at y = 42. From y = 44 down to the end of its row,
    // the column must hold no red at all.
    for (int y = 2 * 17 + 10; y < 3 * 17; ++y) EXPECT_NE(ClientPixel(scene.view, 25, y), red) << y;
    // Suppressing A2's lines removes the joint that A1's line would run down to. The strip from y
    // = 27 to 33, below A1's middle, must then be free of red.
    scene.alpha->GetLastChild()->SetSuppressLines(true);
    scene.tree.View()->Repaint();
    for (int y = 17 + 10; y < 2 * 17; ++y) EXPECT_NE(ClientPixel(scene.view, 25, y), red) << "no line goes on to A2";

    // The focus rectangle: the whole row, or only the text without row
    // selection.
    auto dotted = [&](int row, int from, int to) {
        // Counts the pixels on the top edge y = 17 × row, between from and to, that differ from
        // the background. A dotted rectangle leaves many such marks there.
        int marks = 0;
        for (int x = from; x < to; ++x)
            if (ClientPixel(scene.view, x, row * 17) != ColorToRGB(scene.tree.BkColor())) ++marks;
        return marks;
    };
    // Multi-select is turned on before the focus is set in code. The counts below then look only
    // at the focused row's top edge.
    scene.tree.SetMultiSelect(true);
    // With Alpha open, Item(3), Beta, is on row 3, so the edge checked is y = 51.
    scene.tree.SetItemFocused(scene.tree.Items()->Item(3));
    scene.tree.View()->Repaint();
    // The span from x = 100 to 169 lies right of Beta's text. Marks there mean the focus rectangle
    // runs along the whole row.
    EXPECT_GT(dotted(3, 100, 170), 10) << "along the row's top";
    EXPECT_EQ(dotted(4, 100, 170), 0) << "the next row has none";
    // Without row selection, the rectangle shrinks to the label. The span from 20 to 39 covers the
    // start of Beta's text one indent column in, and the far span must then be empty.
    scene.tree.SetRowSelect(false);
    scene.tree.View()->Repaint();
    EXPECT_GT(dotted(3, 20, 40), 5) << "around Beta's text";
    EXPECT_EQ(dotted(3, 100, 170), 0);
}

TEST(GtTreeWindow, ARightAlignedTreeHangsFromTheRight)
{
    TTreeScene scene;
    // A right-aligned tree mirrors its columns, so the indent column that held Alpha's button
    // moves to the right edge.
    scene.tree.SetRightAlignedTree(true);
    scene.tree.View()->Repaint();
    // This is the view's client width, not the tree's. The x values below count back from the
    // view's own right edge.
    const int right = scene.tree.View()->ClientWidth();
    // The plus of Alpha in the last indent column, its middle 8 pixels in.
    EXPECT_EQ(ClientPixel(scene.view, right - 1 - 8, 8), RGB(0, 0, 0));
    EXPECT_EQ(ClientPixel(scene.view, 8, 8), ColorToRGB(scene.tree.BkColor()));
    TSTItemPart part = ipInside;
    int column = 0;
    // GetItemAt fills in part and column as out parameters. The ipInside put in part beforehand is
    // only a starting value, which the call overwrites.
    EXPECT_EQ(scene.tree.View()->GetItemAt(right - 8, 8, part, column), scene.alpha);
    EXPECT_EQ(part, ipButton);
    // right − 17 − 10 lies 10 pixels into the column left of Beta's button column. The result
    // shows that the label reaches right up to that column.
    scene.tree.View()->GetItemAt(right - 17 - 10, 17 + 8, part, column);
    EXPECT_EQ(part, ipLabel) << "Beta's text ends where its button column begins";
    scene.Click(right - 8, 8);
    EXPECT_TRUE(scene.alpha->Expanded());
}

TEST(GtTreeWindow, TheSelectedRowEndsWithTheLastColumn)
{
    TTreeScene scene;
    // Two sections of 60 pixels each end the columns at x = 120.
    for (int i = 0; i < 2; ++i) scene.tree.HeaderSections()->AddSection()->SetWidth(60);
    scene.tree.SetShowColumns(true);
    scene.tree.View()->SetFocus();
    scene.tree.SetItemFocused(scene.tree.Items()->Item(3));
    scene.tree.View()->Repaint();
    const COLORREF selected = ColorToRGB(scene.tree.FocusedSelectColor());
    // x = 100 is inside the second column, so it takes the selection colour. x = 150 lies past the
    // last column and must keep the background.
    EXPECT_EQ(ClientPixel(scene.view, 100, 17 + 8), selected);
    EXPECT_EQ(ClientPixel(scene.view, 150, 17 + 8), ColorToRGB(scene.tree.BkColor()));
}

TEST(GtTreeWindow, ATextChangedOutsideAnUpdateIsMeasuredAtOnce)
{
    TTreeScene scene;
    // The 25 rows only need a vertical bar, because every text fits in the 200-pixel width.
    EXPECT_FALSE(scene.tree.HorzScrollBar()->Visible());
    // Eighty 'W' characters run well past the view's width. The bar must appear straight away,
    // with no Update or EndUpdate between the change and the check.
    scene.tree.Items()->Item(3)->SetText(std::string(80, 'W'));
    EXPECT_TRUE(scene.tree.HorzScrollBar()->Visible()) << "the widest text grew past the view";

    // A section set to size itself must widen as soon as a longer text is set in its column.
    // Without a new measurement, its width would stay at the value read just before.
    TGtHeaderSection* name = scene.tree.HeaderSections()->AddSection();
    name->SetAutoSize(true);
    scene.tree.SetShowColumns(true);
    const int before = name->Width();
    scene.tree.Items()->Item(4)->SetText(std::string(120, 'W'));
    EXPECT_GT(name->Width(), before) << "the column sizes to its widest cell";
}

TEST(GtTreeWindow, TheVerticalBarShowsForOneRowMoreThanFits)
{
    // The scene is rebuilt with five items and taller rows, so the bar's rule can be checked at an
    // exact fit.
    TTreeScene scene;
    // 116 pixels of rows 29 high: four whole rows, and five items.
    scene.tree.Items()->Clear();
    for (int i = 0; i < 5; ++i) scene.tree.Items()->AddItem(nullptr, "Row " + std::to_string(i));
    // 116 divided by 29 is exactly 4, so four rows fit with no pixel left over, and the fifth row
    // does not fit.
    scene.tree.SetLineHeight(29);
    // If the view's height were not exactly 116, the four-row arithmetic would not hold, so the
    // test stops here rather than checking the wrong thing.
    ASSERT_EQ(scene.tree.View()->Height(), 116);
    EXPECT_TRUE(scene.tree.VertScrollBar()->Visible());
    scene.tree.Items()->Item(4)->Delete();
    // After the deletion, four items fill exactly four whole rows. The bar hides, so it shows only
    // when the rows are more than the whole rows that fit.
    EXPECT_FALSE(scene.tree.VertScrollBar()->Visible()) << "four rows fit";
}

TEST(GtTreeWindow, KeysMoveTheFocusAndExpand)
{
    TTreeScene scene;
    // The focus is set in code first, so the keys start from a known item.
    scene.tree.SetItemFocused(scene.alpha);
    scene.Key(VK_LEFT);
    EXPECT_EQ(scene.tree.ItemFocused(), scene.alpha) << "a top-level item has nowhere to go left";
    scene.Key(VK_RIGHT);
    EXPECT_TRUE(scene.alpha->Expanded());
    // The first Right opened Alpha, and this second Right steps into its first child.
    scene.Key(VK_RIGHT);
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "A1");
    // Two Downs go from A1 to A2 and then to Beta. They step through the children that are now
    // shown.
    scene.Key(VK_DOWN);
    scene.Key(VK_DOWN);
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "Beta");
    // End goes to the last shown row, Item 19, which is far below the six whole rows. The view
    // must scroll so that the item is in view.
    scene.Key(VK_END);
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "Item 19");
    EXPECT_TRUE(scene.tree.IsInView(scene.tree.ItemFocused())) << "scrolled to it";
    scene.Key(VK_DOWN);
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "Item 19") << "the last stays focused";
    // Home goes back to the first row and scrolls the view back to a top index of 0.
    scene.Key(VK_HOME);
    EXPECT_EQ(scene.tree.ItemFocused(), scene.alpha);
    EXPECT_EQ(scene.tree.TopIndex(), 0);
}

TEST(GtTreeWindow, TheWheelScrollsByItsNotches)
{
    TTreeScene scene;
    // The system's wheel setting replaces the 3 if the call succeeds. Either way, the expectations
    // below scale with lines.
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The wheel delta is the high word, and the cast to WORD keeps its negative sign. A negative
    // delta scrolls down. With lines = 3, two notches give a top index of 6.
    SendMessageA(scene.view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(scene.tree.TopIndex(), static_cast<int>(2 * lines)) << "two notches in one message";
    SendMessageA(scene.view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
    // One notch back up removes one step, so the top index goes from 2 × lines to lines, for
    // example from 6 to 3.
    EXPECT_EQ(scene.tree.TopIndex(), static_cast<int>(lines));
    // Ten notches up would pass the first row, so the top index is clamped at 0.
    SendMessageA(scene.view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(10 * WHEEL_DELTA)), 0);
    EXPECT_EQ(scene.tree.TopIndex(), 0);
}

TEST(GtTreeWindow, TypingSearchesAndThePauseStartsAgain)
{
    TTreeScene scene;
    // With incremental search on, characters sent to the view build a search text and move the
    // focus to the first match.
    scene.tree.IncrementalSearch = true;
    // "it" finds Item 0, the first row whose text starts with those letters. Alpha, Beta and Gamma
    // come earlier, but none of them matches.
    for (char c : std::string("it")) SendMessageA(scene.view, WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "Item 0");
    SendMessageA(scene.view, WM_CHAR, 'e', 1);
    SendMessageA(scene.view, WM_CHAR, 'm', 1);
    SendMessageA(scene.view, WM_CHAR, ' ', 1);
    SendMessageA(scene.view, WM_CHAR, '7', 1);
    // The five characters give "item7", which shows that the space was dropped rather than added
    // to the text.
    EXPECT_EQ(scene.tree.View()->SearchText(), "item7") << "a space is no search character";
    // The search text clears itself after a pause. PumpUntil runs the message loop until that has
    // happened.
    EXPECT_TRUE(PumpUntil([&] { return scene.tree.View()->SearchText().empty(); }));
    // Because the old text has cleared, 'g' starts a new search on its own and finds Gamma.
    SendMessageA(scene.view, WM_CHAR, 'g', 1);
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "Gamma") << "after a pause the search starts again";
    // Character 8 is backspace. It removes the last character, which leaves an empty text.
    SendMessageA(scene.view, WM_CHAR, 8, 1);
    EXPECT_EQ(scene.tree.View()->SearchText(), "");
    // A second backspace on an empty text leaves it empty and does not fail.
    SendMessageA(scene.view, WM_CHAR, 8, 1);
    EXPECT_EQ(scene.tree.View()->SearchText(), "");

    // The time runs out while this thread is busy: the next key starts a
    // search of its own, before the news of the end arrives.
    Wait(1100);
    // This 'g' starts a new search, and the pause that ends it begins to run.
    SendMessageA(scene.view, WM_CHAR, 'g', 1);
    // Sleep blocks the thread without pumping messages. Any notice that the 'g' search has ended
    // stays in the queue while the thread sleeps.
    Sleep(900);
    // Beta is found rather than a match for "gb", so the 'g' search had already ended when 'b'
    // arrived, and 'b' started a search of its own.
    SendMessageA(scene.view, WM_CHAR, 'b', 1);
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "Beta");
    Wait(100);
    // The queued end notice belongs to the 'g' search. When it is delivered, it must leave the
    // text of the later 'b' search alone.
    EXPECT_EQ(scene.tree.View()->SearchText(), "b") << "the old search's end clears nothing of it";
}

TEST(GtTreeWindow, ATreeGoesWhileItsSearchWaits)
{
    // The scene is made on the heap so that its deletion can be timed while a search is still
    // waiting.
    auto* scene = new TTreeScene;
    scene->tree.IncrementalSearch = true;
    SendMessageA(scene->view, WM_CHAR, 'b', 1);
    EXPECT_EQ(scene->tree.ItemFocused()->Text(), "Beta");
    // GetTickCount values are unsigned, so the difference below stays correct even if the counter
    // wraps between the two reads.
    const DWORD start = GetTickCount();
    delete scene;
    // If deleting the scene had to wait out the whole search pause, it would take longer than 400
    // milliseconds.
    EXPECT_LT(GetTickCount() - start, 400u) << "the search thread is told to end and joined";
}

}

namespace {

// ---- In-place editing

TEST(GtTreeEditing, ASlowSecondClickEditsAndEnterOrEscapeEnds)
{
    TTreeScene scene;
    // Each entry reads "old text>new text", then whether the edit was accepted, and " in a column"
    // when a section was passed.
    std::vector<std::string> validated;
    // The handler itself calls EndEdit(true) while the edit is already ending. The expected list
    // below shows that this call adds no second validation.
    scene.tree.OnValidateInplaceEdit = [&](TObject*, TGtTreeItem* item, TGtHeaderSection* section, std::string& text,
                                           bool& accept) {
        validated.push_back(item->Text() + ">" + text + (accept ? " accepted" : " dropped") +
                            (section ? " in a column" : ""));
        // Ending again from inside the end does nothing.
        scene.tree.View()->EndEdit(true);
    };
    // On Beta's text.
    const int y = 17 + 8;
    // The first click selects Beta. Waiting longer than the double-click time keeps the second
    // click from counting as a double click.
    scene.Click(30, y);
    Wait(GetDoubleClickTime() + 50);
    scene.Click(30, y);
    // The edit starts from a timer after the slow second click, not within the click. PumpUntil
    // runs messages until the editor is up.
    ASSERT_TRUE(PumpUntil([&] { return scene.tree.View()->Editing(); })) << "the timer starts the edit";
    TWinControl* editor = scene.tree.View()->Editor();
    EXPECT_EQ(editor->Text(), "Beta");
    // The editor is the font's height plus 2, but no taller than the 17-pixel row. For example, a
    // font height of −12 gives 14.
    EXPECT_EQ(editor->Height(), std::min(std::abs(scene.tree.View()->Font()->GetHeight()) + 2, 17))
        << "the font's height and 2, within the row";
    // The editor's window text is set directly, and Enter then accepts it. The item's text must
    // change to the new value.
    SetWindowTextA(editor->Handle(), "Bravo");
    SendMessageA(editor->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_FALSE(scene.tree.View()->Editing());
    EXPECT_FALSE(editor->Visible());
    EXPECT_EQ(scene.tree.Items()->Item(3)->Text(), "Bravo");

    // No " in a column" appears in the expected entries, so this edit passes no section to the
    // validator.
    scene.tree.EditItem(scene.tree.Items()->Item(3), -1);
    SetWindowTextA(scene.tree.View()->Editor()->Handle(), "Charlie");
    // Escape still calls the validator, but with accept false. Beta keeps the text "Bravo".
    SendMessageA(scene.tree.View()->Editor()->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(scene.tree.Items()->Item(3)->Text(), "Bravo");
    EXPECT_EQ(validated, (std::vector<std::string>{"Beta>Bravo accepted", "Bravo>Charlie dropped"}));

    // The item edited goes: the edit ends with nothing to validate.
    scene.tree.EditItem(scene.tree.Items()->Item(3), -1);
    // The item is deleted while its edit is open. The edit must end without calling the validator,
    // so the list stays at two entries.
    scene.tree.Items()->Item(3)->Delete();
    EXPECT_FALSE(scene.tree.View()->Editing());
    EXPECT_EQ(validated.size(), 2u);

    // A plain click, however slow its second one, edits nothing when the
    // tree does not edit in place.
    scene.tree.DoInplaceEdit = false;
    // Even with DoInplaceEdit off, the same slow pair of clicks is repeated. After waiting past
    // the double-click time, no edit may begin.
    scene.Click(30, y);
    Wait(GetDoubleClickTime() + 50);
    scene.Click(30, y);
    Wait(GetDoubleClickTime() + 100);
    EXPECT_FALSE(scene.tree.View()->Editing());
}

TEST(GtTreeEditing, ColumnsPadTheirTextsAndFieldTypesPickTheEditor)
{
    TTreeScene scene;
    // Section 0 is the main column, and sections 1 to 3 are the extra columns.
    for (int i = 0; i < 4; ++i) scene.tree.HeaderSections()->AddSection()->SetWidth(45);
    scene.tree.SetShowColumns(true);
    TGtTreeItem* beta = scene.tree.Items()->Item(3);
    // Beta starts with one column text, "old". Editing section 3 then has to write beyond the end
    // of that list.
    beta->ColumnText()->Add("old");
    scene.tree.EditItem(beta, 3);
    ASSERT_TRUE(scene.tree.View()->Editing());
    SetWindowTextA(scene.tree.View()->Editor()->Handle(), "x");
    SendMessageA(scene.tree.View()->Editor()->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    // The result "old,,x" shows that section n uses column text n − 1. The missing entry for
    // section 2 is filled with an empty string.
    EXPECT_EQ(beta->ColumnText()->GetCommaText(), "old,,x");

    std::vector<std::string> requests;
    scene.tree.OnEditRequest = [&](TObject*, TGtTreeItem* item, TGtHeaderSection* section) {
        requests.push_back(item->Text() + " " + std::to_string(section->Number()));
    };
    // A cell of type BLOB opens no editor. Instead, it calls OnEditRequest with the item and the
    // section number.
    scene.tree.HeaderSections()->ItemByNumber(2)->SetFieldType(sftBLOB);
    scene.tree.EditItem(beta, 2);
    EXPECT_FALSE(scene.tree.View()->Editing()) << "a BLOB cell shows no control";
    EXPECT_EQ(requests, (std::vector<std::string>{"Beta 2"}));
    // An undefined field type gives neither an editor nor a request, so the request list stays at
    // one entry.
    scene.tree.HeaderSections()->ItemByNumber(2)->SetFieldType(sftUndef);
    scene.tree.EditItem(beta, 2);
    EXPECT_FALSE(scene.tree.View()->Editing()) << "an undefined cell has no editor at all";
    EXPECT_EQ(requests.size(), 1u);

    // A Boolean cell is edited with a check box, which the dynamic_cast below checks.
    scene.tree.HeaderSections()->ItemByNumber(1)->SetFieldType(sftBool);
    scene.tree.EditItem(beta, 1);
    EXPECT_TRUE(dynamic_cast<TCheckBox*>(scene.tree.View()->Editor()));
    // Editing a null item throws EGtTreeError, and the test compares the exception's message text.
    EXPECT_EQ(tvmtest::MessageOf<EGtTreeError>([&] { scene.tree.View()->EditItem(nullptr, 0); }), "GtTree item not specified");
}

}

namespace {

// ---- Dragging

TEST(GtTreeDragging, AnItemDraggedOntoAnotherBecomesItsChild)
{
    TTreeScene scene;
    // DragAllowed lets a press on a row start a drag once the mouse moves far enough. The handlers
    // below decide whether the drop is accepted and where the item goes.
    scene.tree.DragAllowed = true;
    std::vector<std::string> targets;
    scene.tree.OnDragTargetChange = [&](TObject*, TGtTreeItem* item, TRect, int, int) {
        targets.push_back(item ? item->Text() : "none");
    };
    // Only a drag whose source is this tree is accepted, which ties the drop to a move within the
    // tree.
    scene.tree.OnDragOver = [&](TObject*, TObject* source, int, int, TDragState, bool& accept) {
        accept = source == &scene.tree;
    };
    // The drop finds its target by y alone. It then moves the selected item, Beta, under that
    // target, unless the target is Beta itself.
    scene.tree.OnDragDrop = [&](TObject*, TObject*, int x, int y) {
        TGtTreeItem* target = scene.tree.GetItemAtY(y);
        (void)x;
        if (target && target != scene.tree.Selected()) scene.tree.Selected()->MoveToItem(target, 2);
    };
    const int row = 17;
    // MouseAt and Button send real input, which uses screen coordinates, so client points are
    // converted first.
    auto screen = [&](int x, int y) { return scene.tree.View()->ClientToScreen(POINT{x, y}); };
    // Beta onto Gamma: press on Beta's text, move by 4 (no drag yet), then
    // on.
    MouseAt(screen(30, row + 8));
    // A real press, rather than a sent one, lets the drag follow the system's mouse capture and
    // its moves.
    Button(MOUSEEVENTF_LEFTDOWN);
    MouseAt(screen(34, row + 8));
    EXPECT_FALSE(scene.tree.View()->Dragging()) << "4 pixels start no drag";
    // After passing y = 26, the mouse moves to (40, 42) on Gamma's row, and Gamma must be the last
    // target reported.
    MouseAt(screen(36, row + 9));
    MouseAt(screen(40, 2 * row + 8));
    Button(MOUSEEVENTF_LEFTUP);
    // With Beta moved under Gamma, the item order becomes Alpha, A1, A2, Gamma, Beta, so Item(3)
    // is now Gamma.
    TGtTreeItem* gamma = scene.tree.Items()->Item(3);
    ASSERT_EQ(gamma->Text(), "Gamma");
    ASSERT_EQ(gamma->Count(), 1);
    EXPECT_EQ(gamma->GetFirstChild()->Text(), "Beta");
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets.back(), "Gamma");
}

}

namespace {

TEST(GtTreeWindow, ControlAndShiftClicksSelectSeveral)
{
    TTreeScene scene;
    // This local click does the same as ClickRow. Rows are counted with Alpha closed: Alpha 0,
    // Beta 1, Gamma 2, Item 0 3.
    scene.tree.SetMultiSelect(true);
    auto click = [&](int row, WPARAM keys) {
        const LPARAM at = MAKELPARAM(30, row * 17 + 8);
        SendMessageA(scene.view, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        SendMessageA(scene.view, WM_LBUTTONUP, keys, at);
    };
    auto selected = [&] {
        std::string texts;
        for (TGtTreeItem* item = scene.tree.GetNextSelected(nullptr); item; item = scene.tree.GetNextSelected(item))
            texts += (texts.empty() ? "" : ",") + item->Text();
        return texts;
    };
    // A plain click on Beta, followed by a Control click on Item 0, leaves both selected.
    click(1, 0);
    click(3, MK_CONTROL);
    EXPECT_EQ(selected(), "Beta,Item 0");
    // A plain press on the selection keeps it until the release.
    SendMessageA(scene.view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 17 + 8));
    EXPECT_EQ(selected(), "Beta,Item 0");
    // The release of a plain click on an item that is already selected reduces the selection to
    // that item.
    SendMessageA(scene.view, WM_LBUTTONUP, 0, MAKELPARAM(30, 17 + 8));
    EXPECT_EQ(selected(), "Beta");
    click(3, MK_CONTROL);
    // Beta stays the anchor, while the Control click before this moved the focus. The Shift click
    // selects from Beta back to Alpha.
    click(0, MK_SHIFT);
    // A1 and A2 are in the range even though Alpha is closed. The range follows the items' order,
    // and the Shift click replaces the earlier selection, so Item 0 drops out.
    EXPECT_EQ(selected(), "Alpha,A1,A2,Beta") << "the range from the anchor, Beta, to Alpha, in the tree's order";
    click(2, 0);
    EXPECT_EQ(selected(), "Gamma") << "a plain click selects one";
    EXPECT_EQ(scene.tree.ItemFocused()->Text(), "Gamma");
}

TEST(GtTreeWindow, KeyboardMovesTellOfTheFocusOnceTheyRest)
{
    TTreeScene scene;
    // A key move tells of the new focus only once 300 milliseconds pass without another move.
    scene.tree.ChangeDelay = 300;
    int told = 0;
    scene.tree.OnItemFocused = [&](TObject*) { ++told; };
    // The handler counts each report. A focus set in code is reported straight away, before the
    // call returns.
    scene.tree.SetItemFocused(scene.alpha);
    EXPECT_EQ(told, 1) << "set in code: at once";
    // Three quick Downs still leave the count at 1 when the last key returns, because each move
    // restarts the delay.
    for (int i = 0; i < 3; ++i) scene.Key(VK_DOWN);
    EXPECT_EQ(told, 1);
    // The single delayed report arrives, and the later wait shows that no further report follows.
    EXPECT_TRUE(PumpUntil([&] { return told == 2; }));
    Wait(400);
    EXPECT_EQ(told, 2) << "once for the three moves";
    scene.Key(VK_DOWN);
    // A focus set in code after a key move, but before the key's delay has run out, replaces that
    // pending report. The only new report is the one for the code's change.
    scene.tree.SetItemFocused(scene.alpha);
    Wait(400);
    EXPECT_EQ(told, 3) << "the move the code overtook is not told";
}

}

namespace {

TEST(GtTreeWindow, ALineHintShowsOnlyATextTheRowCutsOff)
{
    TTreeScene scene;
    // Beta's text is made longer than the row can show. Gamma's short text fits, so it gives the
    // case where no hint appears.
    scene.tree.Items()->Item(3)->SetText("Beta, whose text runs far past the right edge of the tree");
    scene.tree.View()->Repaint();
    // The hint is found by its window class, and it counts as shown only when it is visible.
    auto hintShown = [] {
        const HWND hint = FindWindowA("TGtHintWindow", nullptr);
        return hint && IsWindowVisible(hint);
    };
    // Over Gamma's row, the mouse rests for 1200 milliseconds and no hint appears.
    SendMessageA(scene.view, WM_MOUSEMOVE, 0, MAKELPARAM(30, 2 * 17 + 8));
    Wait(1200);
    EXPECT_FALSE(hintShown()) << "Gamma fits";
    // Over Beta's cut-off text, the hint appears with the full text as its window text.
    SendMessageA(scene.view, WM_MOUSEMOVE, 0, MAKELPARAM(30, 17 + 8));
    ASSERT_TRUE(PumpUntil(hintShown));
    char text[128] = {};
    GetWindowTextA(FindWindowA("TGtHintWindow", nullptr), text, sizeof text);
    EXPECT_EQ(std::string(text), scene.tree.Items()->Item(3)->Text());
    // A press on the row hides the hint.
    SendMessageA(scene.view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 17 + 8));
    SendMessageA(scene.view, WM_LBUTTONUP, 0, MAKELPARAM(30, 17 + 8));
    EXPECT_FALSE(hintShown()) << "a press hides it";

    // Another program's window takes the activation: here, a window of
    // another thread. The view has not the focus, whose loss would hide the
    // hint too.
    SetFocus(nullptr);
    // Each new rest uses a different x: first 30, then 35, then 40.
    SendMessageA(scene.view, WM_MOUSEMOVE, 0, MAKELPARAM(35, 17 + 8));
    ASSERT_TRUE(PumpUntil(hintShown));
    // The window is made on another thread so that activating it counts as activating another
    // application's window. The atomic lets that thread hand the handle back.
    std::atomic<HWND> other = nullptr;
    // This thread needs its own message loop for its window. The loop ends when WM_QUIT arrives,
    // and the window is then destroyed on the thread that made it.
    std::thread another([&] {
        const HWND window = CreateWindowA("STATIC", "Another program", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                          nullptr, nullptr, nullptr);
        other = window;
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        DestroyWindow(window);
    });
    // The handle is read only after the other thread has stored it, and messages keep running here
    // meanwhile.
    ASSERT_TRUE(PumpUntil([&] { return other != nullptr; }));
    SetForegroundWindow(other);
    EXPECT_TRUE(PumpUntil([&] { return !hintShown(); })) << "the activation's change hides it";
    // WM_QUIT ends the other thread's GetMessageA loop, and join waits until its window is gone.
    PostThreadMessageA(GetWindowThreadProcessId(other, nullptr), WM_QUIT, 0, 0);
    another.join();
    // The activation comes back, and is told of.
    Pump();

    SendMessageA(scene.view, WM_MOUSEMOVE, 0, MAKELPARAM(40, 17 + 8));
    ASSERT_TRUE(PumpUntil(hintShown));
    // Deleting the item whose hint is showing takes the hint away with it.
    scene.tree.Items()->Item(3)->Delete();
    EXPECT_FALSE(hintShown()) << "the hint of an item deleted goes with it";
}

}

namespace {

TEST(GtTreeWindow, CheckBoxesCycleAndCustomGlyphsPickTheirCell)
{
    TTreeScene scene;
    // Check boxes are turned on for the tree and for Beta alone. Beta's box is given three states.
    scene.tree.SetShowCheckboxes(true);
    TGtTreeItem* beta = scene.tree.Items()->Item(3);
    // The box starts after the indent column: 17 + 2 gives x = 19, and it runs to 31. The click
    // below at x = 25 is 6 pixels into it.
    beta->SetShowCheckBox(true);
    beta->SetCheckBoxType(ect3SCheckBox);
    scene.tree.View()->Repaint();
    std::vector<std::string> checked;
    scene.tree.OnItemChecked = [&](TObject*, TGtTreeItem* item) { checked.push_back(item->Text()); };
    // The box follows the indent column: 17 + 2, 13 wide.
    const int boxX = 17 + 2 + 6;
    // Each click moves the box to its next state. Starting from unchecked, the order is grayed,
    // checked, unchecked.
    std::vector<TCheckBoxState> states;
    for (int i = 0; i < 3; ++i) {
        scene.Click(boxX, 17 + 8);
        states.push_back(beta->CheckBoxState());
    }
    EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
    EXPECT_EQ(checked.size(), 3u);
    // The release of the right button over the box cycles it too.
    SendMessageA(scene.view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(boxX, 17 + 8));
    // The right button's release over the box moves it from unchecked to grayed, and OnItemChecked
    // is called a fourth time.
    SendMessageA(scene.view, WM_RBUTTONUP, 0, MAKELPARAM(boxX, 17 + 8));
    EXPECT_EQ(beta->CheckBoxState(), cbGrayed);
    EXPECT_EQ(checked.size(), 4u);

    // Six cells of 10 pixels, each its own colour; the bottom-left pixel is
    // the transparent colour.
    const TColor cells[] = {clRed, clLime, clBlue, clYellow, clAqua, clFuchsia};
    // The strip is 60 by 10 pixels: six cells of 10, filled left to right in the colours above.
    TBitmap strip;
    strip.SetSize(60, 10);
    for (int i = 0; i < 6; ++i) {
        strip.Canvas().Brush().SetColor(cells[i]);
        strip.Canvas().FillRect(TRect{i * 10, 0, i * 10 + 10, 10});
    }
    // The bottom-left pixel is set to white, which makes white the strip's transparent colour.
    strip.Canvas().SetPixels(0, 9, clWhite);
    scene.tree.SetCheckBoxGlyph(&strip);
    scene.tree.SetCustomCheckboxes(true);
    // A grayed, disabled box picks the sixth cell, fuchsia. The pixel at x = 24 lies inside the
    // box.
    beta->SetCheckBoxState(cbGrayed);
    beta->SetCheckBoxEnabled(false);
    scene.tree.View()->Repaint();
    EXPECT_EQ(ClientPixel(scene.view, 17 + 2 + 5, 17 + 8), ColorToRGB(clFuchsia)) << "grayed and disabled";
}

}

namespace {

TEST(GtTreeWindow, AFlatBorderShowsTheFocus)
{
    TTreeScene scene;
    // A flat border is drawn by the tree in its frame. The pixel read below at (1, 20) lies on
    // that frame.
    scene.tree.SetFlat(true);
    TEdit other(&scene.form);
    other.SetParent(&scene.form);
    other.SetBounds(0, 150, 100, 20);
    // The frame is forced to repaint at once, without its children, and is then read through the
    // window DC, which covers the non-client area.
    auto frame = [&](int x, int y) {
        const HWND window = scene.tree.Handle();
        RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
        const HDC dc = GetWindowDC(window);
        const COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return pixel;
    };
    other.SetFocus();
    // While the edit box has the focus, the tree's frame shows only an outer line there, in the
    // button-face colour.
    EXPECT_EQ(frame(1, 20), GetSysColor(COLOR_BTNFACE)) << "the inactive border: an outer line only";
    scene.tree.View()->SetFocus();
    // Once the view has the focus, the same pixel shows the dark shadow of a sunken edge.
    EXPECT_EQ(frame(1, 20), GetSysColor(COLOR_3DDKSHADOW)) << "the active one: a sunken edge";
}

}

namespace {

TEST(GtTreeWindow, ACellStyleOfItsOwnFillsTheCell)
{
    TTreeScene scene;
    // Item(4) is Gamma, which is on row 2 while Alpha is closed.
    TGtTreeItem* gamma = scene.tree.Items()->Item(4);
    gamma->SetUseStyles(true);
    TGtCellStyle& style = *gamma->MainStyle();
    // Without its own font and colours, the style's background still fills the row. The pixel at x
    // = 150 proves that it fills the cell and not just the text.
    style.Data.OwnFontAndColors = false;
    style.Data.CellBkColor = static_cast<int32_t>(clLime);
    style.Data.TextColor = static_cast<int32_t>(clRed);
    scene.tree.View()->Repaint();
    EXPECT_EQ(ClientPixel(scene.view, 150, 2 * 17 + 8), ColorToRGB(clLime));
    // A transparent background lets the tree's own background show through, even though
    // CellBkColor is still set.
    style.TransparentBackground = true;
    scene.tree.View()->Repaint();
    EXPECT_EQ(ClientPixel(scene.view, 150, 2 * 17 + 8), ColorToRGB(scene.tree.BkColor()));
}

}

namespace {

// The preset picker's trees: one owner-drawn section that never shows, tall
// rows, no lines, buttons or root, a vertical bar always there.
TEST(GtTreeWindow, APickerTreeDrawsItsRowsThroughItsHandler)
{
    // This test builds its own form and tree, because it needs a layout different from the shared
    // scene.
    TTestForm form(nullptr, 240, 200);
    TGtTree tree(&form);
    tree.SetParent(&form);
    tree.SetAlign(alClient);
    tree.SetAutoLineHeight(false);
    tree.SetLineHeight(48);
    tree.SetShowLines(false);
    tree.SetShowRoot(false);
    tree.SetShowButtons(false);
    // The vertical bar is forced to show even though three 48-pixel rows fit in the client area.
    // The horizontal bar is hidden.
    tree.SetForcedScrollBars(ssVertical);
    tree.SetHideHorzScrollBar(true);
    tree.SetBorderStyle(bsNone);
    tree.SetMultiSelect(false);
    // A single owner-drawn section sends every row to OnItemDraw. The rows' tops should be 0, 48
    // and 96.
    tree.HeaderSections()->AddSection()->SetStyle(ElhsOwnerDraw);
    std::vector<std::string> drawn;
    tree.OnItemDraw = [&](TObject*, TGtTreeItem* item, TCanvas&, TRect r, int) {
        drawn.push_back(item->Text() + " " + std::to_string(r.top));
    };
    // Each item is taken off its parent's style.
    for (const char* text : {"MPEG-4", "AVI", "FLV"}) tree.Items()->AddItem(nullptr, text)->SetParentStyle(false);
    form.Show();
    form.Update();
    // The paint during Show and Update has already called the handler, so the list is cleared to
    // record only the repaint below.
    drawn.clear();
    tree.View()->Repaint();
    EXPECT_EQ(drawn, (std::vector<std::string>{"MPEG-4 0", "AVI 48", "FLV 96"}));
    EXPECT_TRUE(tree.VertScrollBar()->Visible()) << "forced";
    EXPECT_FALSE(tree.HorzScrollBar()->Visible());
    // With no border, the view's width is the tree's client width minus the width of the forced
    // bar.
    EXPECT_EQ(tree.View()->Width(), tree.ClientWidth() - tree.VertScrollBarStyles()->Width());
    // In single-select mode, focusing an item in code also selects it.
    tree.SetItemFocused(tree.Items()->Item(1));
    EXPECT_EQ(tree.Selected()->Text(), "AVI");
}

}

namespace {

// Holds the keys down, as the thread sees them, while Act runs.
template <class Act>
void WithKeys(std::initializer_list<int> keys, const Act& act)
{
    // GetKeyboardState copies the thread's key states. Setting the high bit, 0x80, marks a key as
    // down for anything that later reads this thread's keyboard state.
    BYTE state[256];
    GetKeyboardState(state);
    for (int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
    act();
    // After the action, the keys are marked up again. Only the listed keys change.
    for (int key : keys) state[key] = 0;
    SetKeyboardState(state);
}

TEST(GtTreeWindow, SettingsRepaintWhatTheyShowIn)
{
    // Each case names a setting, a preparation, the change itself, a point, and the colour
    // expected there after the change.
    struct TCase {
        const char* name;
        std::function<void(TGtTree&)> prepare;
        std::function<void(TGtTree&)> change;
        POINT at;
        TColor expected;
    };
    // The dividers case reads y = 16, the last pixel of row 0. The lines case reads x = 8 on
    // Beta's row, in the root column.
    const TCase cases[] = {
        {"the selection's colour", [](TGtTree& t) { t.SetItemFocused(t.Items()->Item(3)); },
         [](TGtTree& t) { t.SetFocusedSelectColor(clLime); }, {150, 17 + 8}, clLime},
        {"the dividers' colour", [](TGtTree& t) { t.SetHorizontalLines(true); },
         [](TGtTree& t) { t.SetDivLinesColor(clRed); }, {150, 16}, clRed},
        {"the bar style's face", [](TGtTree&) {}, [](TGtTree& t) { t.SetBarStyle(true); }, {150, 17 + 8},
         clBtnFace},
        {"the lines' colour", [](TGtTree& t) {
             t.SetShowRoot(true);
             t.SetLinesStyle(psSolid);
         }, [](TGtTree& t) { t.SetLinesColor(clBlue); }, {8, 17 + 8}, clBlue},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeScene scene;
        scene.tree.View()->SetFocus();
        c.prepare(scene.tree);
        // A full repaint after the preparation means that any later difference can only come from
        // the change.
        scene.tree.View()->Repaint();
        c.change(scene.tree);
        // Update paints only what is invalid. The pixel is right only if the change itself
        // invalidated the area where the setting shows.
        scene.tree.View()->Update();
        EXPECT_EQ(ClientPixel(scene.view, c.at.x, c.at.y), ColorToRGB(c.expected));
    }
}

TEST(GtTreeWindow, TheSystemBarsServeATreeWithoutBarsOfItsOwn)
{
    TTreeScene scene;
    // Turning the custom bars off rebuilds the tree's window with the system scroll style. The
    // form's Update lets that finish.
    scene.tree.SetUseCustomScrollBars(false);
    scene.form.Update();
    const HWND window = scene.tree.Handle();
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL) << "the window is made again";
    EXPECT_FALSE(scene.tree.VertScrollBar()->Visible());
    // Only the range is asked for, because SIF_RANGE is the only mask bit set.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_VERT, &info);
    // With Alpha closed, 23 rows show, so the system bar's range runs from 0 to 22.
    EXPECT_EQ(info.nMax, scene.tree.VisibleCount() - 1);
    // A line-down on the system bar moves the top index by one row.
    SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(scene.tree.TopIndex(), 1);
}

TEST(GtTreeWindow, TheVerticalBarSidesWithTheTextDirection)
{
    TTreeScene scene;
    // With ScrollbarOpposite set, the vertical bar goes on the side opposite the text direction.
    scene.tree.SetScrollbarOpposite(true);
    TGtScrollBar& bar = *scene.tree.VertScrollBar();
    ASSERT_TRUE(bar.Visible());
    EXPECT_EQ(bar.Left(), 0) << "opposite to left-to-right text: on the left";
    // Right-to-left text adds WS_EX_RTLREADING to the tree's window and passes the setting on to
    // the header.
    scene.tree.SetRightAlignedText(true);
    scene.form.Update();
    EXPECT_TRUE(GetWindowLongA(scene.tree.Handle(), GWL_EXSTYLE) & WS_EX_RTLREADING);
    EXPECT_TRUE(scene.tree.Header()->RightAlignedText());
    EXPECT_EQ(bar.Left() + bar.Width(), scene.tree.ClientWidth()) << "opposite to right-to-left text: on the right";
}

TEST(GtTreeWindow, ClicksAndKeysOpenAndSelectByTheTreesRules)
{
    TTreeScene scene;
    TGtTreeItems& items = *scene.tree.Items();
    // Item 2 is row 5 of the six whole rows: opening its three children
    // scrolls them into view by whole rows.
    TGtTreeItem* item2 = items.Item(7);
    // Items(7) counts the items in order: Alpha, A1, A2, Beta, Gamma, Item 0, Item 1, Item 2. With
    // Alpha closed, Item 2 is row 5.
    ASSERT_EQ(item2->Text(), "Item 2");
    // The three new children go on rows 6 to 8. To show z on the last whole row, the top index
    // becomes 8 − 5 = 3.
    for (const char* text : {"x", "y", "z"}) items.AddChild(item2, text);
    // x = 8 is the button column, so the click opens Item 2 without focusing it.
    scene.Click(8, 5 * 17 + 8);
    EXPECT_TRUE(item2->Expanded());
    EXPECT_EQ(scene.tree.TopIndex(), 3);

    // Shift with the 8 key opens the whole subtree.
    TGtTreeItem* a1 = scene.alpha->GetFirstChild();
    // A child below A1 gives the subtree a second level, so the check shows that the opening
    // reaches past Alpha's own children.
    items.AddChild(a1, "deep");
    scene.tree.SetItemFocused(scene.alpha);
    // The key message carries only '8'. Shift is read from the thread's keyboard state, which
    // WithKeys sets.
    WithKeys({VK_SHIFT}, [&] { scene.Key('8'); });
    EXPECT_TRUE(scene.alpha->Expanded());
    EXPECT_TRUE(a1->Expanded());

    // A double click beside the text opens a row that selects by the whole
    // row.
    scene.tree.SetTopIndex(0);
    // Alpha is closed again, and the top index is back at 0, so Alpha is on row 0 for the double
    // click.
    scene.alpha->Collapse(true);
    // The double click lands at x = 150, past Alpha's text, on a row selected as a whole. It opens
    // Alpha.
    SendMessageA(scene.view, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(150, 8));
    EXPECT_TRUE(scene.alpha->Expanded());
}

TEST(GtTreeWindow, SimpleSelectionTogglesAndTheLastSelectedItemStays)
{
    TTreeScene scene;
    scene.tree.SetMultiSelect(true);
    // In simple mode, every plain click toggles the item clicked.
    scene.tree.SelectionMode = smSimple;
    scene.Click(30, 17 + 8);
    scene.Click(30, 2 * 17 + 8);
    // Beta and Gamma are both selected after two plain clicks.
    EXPECT_EQ(scene.tree.SelectedCount(), 2) << "a plain click adds to the selection";
    scene.Click(30, 17 + 8);
    EXPECT_FALSE(scene.tree.Items()->Item(3)->Selected()) << "and takes away";
    scene.Click(30, 2 * 17 + 8);
    // Gamma is the only item left selected, and a click on it does not deselect it while
    // AlwaysKeepSelection is on.
    EXPECT_TRUE(scene.tree.Items()->Item(4)->Selected()) << "the last one stays with AlwaysKeepSelection";
    // With that flag off, the same click empties the selection.
    scene.tree.AlwaysKeepSelection = false;
    scene.Click(30, 2 * 17 + 8);
    EXPECT_EQ(scene.tree.SelectedCount(), 0);
}

TEST(GtTreeDragging, TheDragImageShowsTheSelectedRows)
{
    TTreeScene scene;
    // Beta and Item 0 are selected with Gamma between them. The band from the first to the last
    // selected row is therefore three rows.
    scene.tree.SetMultiSelect(true);
    scene.tree.DragAllowed = true;
    TGtTreeItems& items = *scene.tree.Items();
    items.Item(3)->SetSelected(true);
    items.Item(5)->SetSelected(true);
    // The lambda presses on Beta and moves 12 pixels down to start a drag. It reads the drag
    // object's images, then cancels, so each call starts clean.
    auto drag = [&]() -> TCustomImageList* {
        SendMessageA(scene.view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 17 + 8));
        SendMessageA(scene.view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 17 + 20));
        TDragObject* object = CurrentDragObject();
        TCustomImageList* images = object ? object->GetDragImages() : nullptr;
        CancelDrag();
        return images;
    };
    // With no drag image mode set, the drag has no picture.
    EXPECT_EQ(drag(), nullptr) << "no image by default";
    scene.tree.DragImageMode = dimOne;
    // In the single-row mode, two selected rows give no picture.
    EXPECT_EQ(drag(), nullptr) << "one row only: two are selected";
    scene.tree.DragImageMode = dimAll;
    SendMessageA(scene.view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 17 + 8));
    SendMessageA(scene.view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 17 + 20));
    ASSERT_NE(CurrentDragObject(), nullptr);
    TCustomImageList* images = CurrentDragObject()->GetDragImages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->Count(), 1);
    // The band from row 1 to row 3 is 3 × 17 = 51 pixels high, and it includes Gamma, which is not
    // selected.
    EXPECT_EQ(images->Height(), 3 * 17) << "the band from Beta to Item 0";
    // The press at y = 25 is 8 pixels below the band's top at 17, so the hotspot is at y = 8.
    EXPECT_EQ(images->DragHotspot().y, 8) << "the press within the band";
    CancelDrag();
}

}

namespace {

TEST(GtTreeWindow, TheDeepestTreeAStreamMayHoldOpensPaintsAndGoes)
{
    // Each record: version 0, no text, no columns, one child; the last has
    // none.
    std::vector<int32_t> values;
    // Each pass writes three int32 values. The last one is 1 for every level but the final one,
    // where it is 0 and ends the chain.
    for (int level = 0; level <= kGtMaxItemDepth; ++level) {
        values.insert(values.end(), {0, 0});
        values.push_back(level < kGtMaxItemDepth ? 1 : 0);
    }
    // The scene is deleted explicitly at the end, so destroying the deep chain is part of what the
    // test runs.
    auto* scene = new TTreeScene;
    TMemoryStream stream;
    // The buffer's size is given in bytes, four for each int32 value.
    stream.WriteBuffer(values.data(), static_cast<int32_t>(values.size() * sizeof(int32_t)));
    stream.SetPosition(0);
    scene->tree.Items()->LoadFromStream(stream);
    // The test expects kGtMaxItemDepth items, with the deepest one at level kGtMaxItemDepth − 1.
    ASSERT_EQ(scene->tree.Items()->Count(), kGtMaxItemDepth);
    TGtTreeItem* deepest = scene->tree.Items()->Item(kGtMaxItemDepth - 1);
    EXPECT_EQ(deepest->Level(), kGtMaxItemDepth - 1);
    scene->tree.FullExpand();
    scene->tree.EnsureVisible(deepest);
    scene->tree.View()->Repaint();
    EXPECT_TRUE(scene->tree.IsInView(deepest));
    delete scene;
}

}

namespace {

// A control a cell carries: it notes the mouse messages it hears.
class TCellListener : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Each entry is a message name and the point decoded from LParam, for example "down 30,8".
    std::vector<std::string> Heard;

protected:
    // Five mouse messages are recorded. Every other message goes to the base class unchanged.
    void WndProc(TMessage& message) override
    {
        // A null name means the message is not one of the five, and it is handled as usual.
        const char* name = message.Msg == WM_LBUTTONDOWN     ? "down"
                           : message.Msg == WM_LBUTTONUP     ? "up"
                           : message.Msg == WM_RBUTTONUP     ? "right up"
                           : message.Msg == WM_MOUSEMOVE     ? "move"
                           : message.Msg == WM_LBUTTONDBLCLK ? "double"
                                                             : nullptr;
        if (!name) {
            TCustomControl::WndProc(message);
            return;
        }
        // The point comes from LParam, which for these messages is in the control's own client
        // coordinates.
        const POINT at = MessagePoint(message.LParam);
        Heard.push_back(std::string(name) + " " + std::to_string(at.x) + "," + std::to_string(at.y));
        // Last: the handler may delete the control's row, and the control.
        if (OnHeard) OnHeard(name);
    }

public:
    // The tests set this to react to a message. It is called after the message has been recorded.
    std::function<void(const std::string&)> OnHeard;
};

TEST(GtTreeWindow, AControlInACellTakesTheMouseThere)
{
    TTreeScene scene;
    // Two sections of 100 pixels put the second column from x = 100 to 199.
    scene.tree.HeaderSections()->AddSection()->SetWidth(100);
    scene.tree.HeaderSections()->AddSection()->SetWidth(100);
    scene.tree.SetShowColumns(true);
    TGtTreeItem* beta = scene.tree.Items()->Item(3);
    beta->SetUseStyles(true);
    auto* listener = new TCellListener(nullptr);
    beta->AddStyle()->SetControl(listener);
    // x = 130 lies in the second column on Beta's row. Relative to the cell, which starts at (100,
    // 17), that point is (30, 8).
    const LPARAM onCell = MAKELPARAM(130, 17 + 8);
    // Even the move over the cell goes to the control and is recorded.
    SendMessageA(scene.view, WM_MOUSEMOVE, 0, onCell);
    SendMessageA(scene.view, WM_LBUTTONDOWN, MK_LBUTTON, onCell);
    // A press on the cell goes to the control, so the tree does not focus Beta.
    EXPECT_NE(scene.tree.ItemFocused(), beta) << "the control took the press";
    SendMessageA(scene.view, WM_LBUTTONUP, 0, onCell);
    SendMessageA(scene.view, WM_LBUTTONDOWN, MK_LBUTTON, onCell);
    // The release happens outside the cell, on Gamma's row. The control still receives it, and it
    // records the point as (−1, −1).
    SendMessageA(scene.view, WM_LBUTTONUP, 0, MAKELPARAM(30, 2 * 17 + 8));
    SendMessageA(scene.view, WM_LBUTTONDBLCLK, MK_LBUTTON, onCell);
    EXPECT_EQ(listener->Heard, (std::vector<std::string>{"move 30,8", "down 30,8", "up 30,8", "down 30,8", "up -1,-1",
                                                          "double 30,8"}));
    // Beta and its control are deleted. The release sent next must not reach the freed control.
    beta->Delete();
    SendMessageA(scene.view, WM_LBUTTONUP, 0, onCell);
}

}

namespace {

TEST(GtTreeWindow, WithoutRowSelectionTheSelectColumnShowsTheSelection)
{
    TTreeScene scene;
    // The columns are the same as in the test before: two sections of 100 pixels.
    scene.tree.HeaderSections()->AddSection()->SetWidth(100);
    scene.tree.HeaderSections()->AddSection()->SetWidth(100);
    scene.tree.SetShowColumns(true);
    scene.tree.SetRowSelect(false);
    scene.tree.View()->SetFocus();
    scene.tree.SetItemFocused(scene.tree.Items()->Item(3));
    const COLORREF selected = ColorToRGB(scene.tree.FocusedSelectColor());
    const COLORREF back = ColorToRGB(scene.tree.BkColor());
    const int y = 17 + 8;
    // Without row selection, only the select column shows the selection. Column 1 spans x = 100 to
    // 199, so x = 150 is coloured and x = 90 keeps the background.
    scene.tree.SetSelectColumn(1);
    scene.tree.View()->Repaint();
    EXPECT_EQ(ClientPixel(scene.view, 150, y), selected);
    EXPECT_EQ(ClientPixel(scene.view, 90, y), back);
    // Choosing column 0 swaps the two pixels over.
    scene.tree.SetSelectColumn(0);
    scene.tree.View()->Repaint();
    EXPECT_EQ(ClientPixel(scene.view, 150, y), back);
    EXPECT_EQ(ClientPixel(scene.view, 90, y), selected);
}

}

namespace {

TEST(GtTreeWindow, TheSelectionIsToldOnlyWhenAClickOrKeyChangedIt)
{
    TTreeScene scene;
    int told = 0;
    // The count rises only when a click or key actually changes the selection.
    scene.tree.OnAfterSelectionChange = [&](TObject*) { ++told; };
    scene.Click(30, 17 + 8);
    EXPECT_EQ(told, 1) << "Beta selected";
    scene.Click(30, 17 + 8);
    EXPECT_EQ(told, 1) << "Beta was selected already";
    scene.Key(VK_DOWN);
    EXPECT_EQ(told, 2);
    // Shift alone selects nothing, so the count stays at 2.
    scene.Key(VK_SHIFT);
    EXPECT_EQ(told, 2);

    // With multi-select, Control with Space keeps the anchor a Shift click
    // ranges from.
    scene.tree.SetMultiSelect(true);
    // In multi-select mode, a click on Beta makes Beta both the focus and the anchor.
    scene.Click(30, 17 + 8);
    // Control with Down moves the focus to Gamma. Control with Space then unselects it, while the
    // anchor stays on Beta.
    WithKeys({VK_CONTROL}, [&] {
        scene.Key(VK_DOWN);
        scene.Key(VK_SPACE);
    });
    EXPECT_FALSE(scene.tree.Items()->Item(4)->Selected()) << "Gamma selected by the move, then not by Space";
    SendMessageA(scene.view, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(30, 3 * 17 + 8));
    SendMessageA(scene.view, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(30, 3 * 17 + 8));
    // The Shift click on row 3 selects from Beta to Item 0: Beta, Gamma and Item 0.
    EXPECT_EQ(scene.tree.SelectedCount(), 3) << "from Beta to Item 0";
}

TEST(GtTreeWindow, AColumnThatDoesNotSelectOnAClickTakesNothingOfIt)
{
    TTreeScene scene;
    scene.tree.HeaderSections()->AddSection()->SetWidth(100);
    scene.tree.HeaderSections()->AddSection()->SetWidth(100);
    // Section 1 is the second column, x = 100 to 199. Clicks there must neither select nor focus.
    scene.tree.HeaderSections()->ItemByNumber(1)->SetClickSelect(false);
    scene.tree.SetShowColumns(true);
    int downs = 0;
    // This handler is set on the tree, not on the view. A click in that column must not reach it
    // either.
    scene.tree.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    scene.Click(130, 17 + 8);
    EXPECT_EQ(scene.tree.ItemFocused(), nullptr);
    EXPECT_EQ(downs, 0);
    // A click in the first column, at x = 30, focuses Beta and is reported once.
    scene.Click(30, 17 + 8);
    EXPECT_EQ(scene.tree.ItemFocused(), scene.tree.Items()->Item(3));
    EXPECT_EQ(downs, 1);
}

}

namespace {

// The top index sets the vertical bar's position, which the bar clamps to
// a range that may lag behind the rows: the bar's answer must not set the
// top index again.
TEST(GtTreeWindow, TheBarsFollowTheRowsWithoutAskingBack)
{
    // Each case records its expected top index and how many vertical position changes OnScroll
    // should report.
    struct TCase {
        const char* name;
        std::function<void(TTreeScene&)> act;
        int top;
        size_t moves;  // each told to OnScroll
    };
    // The system's wheel setting is read as in the wheel test, with 3 kept if the call fails.
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const TCase cases[] = {
        {"a notch of the wheel without the bar", [](TTreeScene& s) {
             s.tree.SetHideVertScrollBar(true);
             SendMessageA(s.view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
         }, static_cast<int>(lines), 1},
        {"Down on the last whole row without the bar", [](TTreeScene& s) {
             s.tree.SetHideVertScrollBar(true);
             // Item(7) is Item 2, on row 5, the last whole row. Down moves to Item 3 on row 6, so
             // the top index becomes 1.
             s.tree.SetItemFocused(s.tree.Items()->Item(7));
             s.Key(VK_DOWN);
         }, 1, 1},
        {"Page Down without the bar", [](TTreeScene& s) {
             s.tree.SetHideVertScrollBar(true);
             s.tree.SetItemFocused(s.alpha);
             // Two Page Downs from Alpha end with a top index of 6. Each scroll of the rows is
             // reported once.
             s.Key(VK_NEXT);
             s.Key(VK_NEXT);
         }, 6, 2},
        {"an item shown inside an update that added it", [](TTreeScene& s) {
             TGtTreeItems& items = *s.tree.Items();
             items.BeginUpdate();
             TGtTreeItem* wanted = nullptr;
             // The 200 new items go after the 23 rows already there. "More 150" is therefore row
             // 23 + 150 = 173, and the expected top index is 173.
             for (int i = 0; i < 200; ++i) {
                 TGtTreeItem* item = items.AddItem(nullptr, "More " + std::to_string(i));
                 if (i == 150) wanted = item;
             }
             // EnsureVisible is called inside the update, before EndUpdate. The item must still be
             // in view once the update ends.
             s.tree.EnsureVisible(wanted);
             items.EndUpdate();
             EXPECT_TRUE(s.tree.IsInView(wanted));
         }, 173, 1},
    };
    // Each case gets a new scene, so the scroll positions and handlers of one case do not carry
    // over to the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeScene scene;
        std::vector<TGtScrollCode> told;
        // Only vertical reports count. Each one should carry the position code, and none should
        // come back from the bar's own clamping.
        scene.tree.OnScroll = [&](TObject*, TScrollBarKind kind, TGtScrollCode code) {
            if (kind == sbVertical) told.push_back(code);
        };
        c.act(scene);
        EXPECT_EQ(scene.tree.TopIndex(), c.top);
        EXPECT_EQ(told, std::vector<TGtScrollCode>(c.moves, escPosition)) << "each move of the rows, once";
    }
}

TEST(GtTreeWindow, AMouseUpHandlerMayDeleteTheItemClicked)
{
    TTreeScene scene;
    TGtTreeItems& items = *scene.tree.Items();
    // The list becomes three items: One, Two and Three on rows 0 to 2.
    items.Clear();
    for (const char* text : {"One", "Two", "Three"}) items.AddItem(nullptr, text);
    scene.tree.View()->Repaint();
    // A plain click on the bottom row's text, and a second one whose
    // release finds the row empty.
    TGtTreeItem* last = items.Item(2);
    ASSERT_EQ(scene.tree.View()->RowOf(last), 2);
    // The x is the middle of Three's text, taken from the item's stored text edges after the
    // repaint.
    const int x = (last->TextLeft + last->TextRight) / 2;
    // The first click selects Three. A second click on the selected text would then start an edit
    // after the double-click time.
    scene.Click(x, 2 * 17 + 8);
    scene.tree.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
        // The count check makes the handler delete Three only once, on the first release it sees.
        if (items.Count() == 3) items.Item(2)->Delete();
    };
    scene.Click(x, 2 * 17 + 8);
    EXPECT_EQ(items.Count(), 2);
    // The wait runs past the point where a delayed edit would have started. No edit may begin for
    // the deleted item.
    Wait(GetDoubleClickTime() + 100);
    EXPECT_FALSE(scene.tree.View()->Editing());
}

TEST(GtTreeWindow, AThreeStateBoxShowsEachOfItsStates)
{
    TTreeScene scene;
    // The three boxes go on rows 1 to 3: Beta, Gamma and Item 0.
    scene.tree.SetShowCheckboxes(true);
    const TCheckBoxState states[] = {cbUnchecked, cbChecked, cbGrayed};
    for (int row = 1; row <= 3; ++row) {
        TGtTreeItem* item = scene.tree.View()->Row(row);
        item->SetShowCheckBox(true);
        item->SetCheckBoxType(ect3SCheckBox);
        item->SetCheckBoxState(states[row - 1]);
    }
    scene.tree.View()->Repaint();
    // The colours inside the system's box: 13 pixels square, 2 pixels
    // after the indent column and 2 below the row's top, its frame 2
    // pixels wide. A hatched inside shows other pixels on other rows: the
    // colours are what tell the looks apart.
    auto box = [&](int row) {
        // Each set holds the distinct colours of the 9 by 9 inside of a box. The inside starts 2
        // pixels in from the box's corner at (19, 17 × row + 2).
        std::set<COLORREF> colours;
        for (int y = 2; y < 11; ++y)
            for (int x = 2; x < 11; ++x) colours.insert(ClientPixel(scene.view, 17 + 2 + x, row * 17 + 2 + y));
        return colours;
    };
    // Sets rather than single pixels are compared, because a hatched pattern lands differently on
    // different rows.
    const auto unchecked = box(1);
    const auto checked = box(2);
    const auto grayed = box(3);
    EXPECT_NE(checked, unchecked);
    EXPECT_NE(grayed, unchecked);
    EXPECT_NE(checked, grayed);
}

TEST(GtTreeWindow, UpAndDownFromAnItemInAClosedBranchStepFromItsShownAncestor)
{
    TTreeScene scene;
    TGtTreeItems& items = *scene.tree.Items();
    TGtTreeItem* beta = items.Item(3);
    // B1 gives Beta a child that can hold the focus while Beta is closed.
    TGtTreeItem* b1 = items.AddChild(beta, "B1");
    struct TCase {
        TGtTreeItem* hidden;
        WORD key;
        const char* focused;
    };
    // Up lands on the shown ancestor, Down goes on to the row after it.
    const TCase cases[] = {
        {b1, VK_DOWN, "Gamma"},
        {b1, VK_UP, "Beta"},
        {b1, VK_NEXT, "Item 4"},
        {b1, VK_PRIOR, "Alpha"},
        {scene.alpha->GetFirstChild(), VK_DOWN, "Beta"},
        {scene.alpha->GetFirstChild(), VK_UP, "Alpha"},
        {scene.alpha->GetLastChild(), VK_UP, "Alpha"},
    };
    // Each case opens the parent, focuses the child, and closes the parent again, so the focus
    // stays on an item with no row of its own.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.hidden->Text() + " " + std::to_string(c.key));
        TGtTreeItem* parent = c.hidden->Parent();
        parent->Expand(false);
        scene.tree.SetItemFocused(c.hidden);
        // Closing the branch leaves the focus on the hidden child. The ASSERT below checks that
        // before any key is sent.
        parent->Collapse(false);
        ASSERT_EQ(scene.tree.ItemFocused(), c.hidden) << "the focus stays in the closed branch";
        // Page Down from B1 counts from Beta on row 1. Six rows on is row 7, Item 4.
        scene.Key(c.key);
        EXPECT_EQ(scene.tree.ItemFocused()->Text(), c.focused);
        EXPECT_FALSE(parent->Expanded()) << "the branch stays closed";
    }
}

TEST(GtTreeWindow, UpAndDownFromAFilteredOutItemStepToTheRowsEitherSideOfIt)
{
    TTreeScene scene;
    TGtTreeItems& items = *scene.tree.Items();
    TGtTreeItem* gamma = items.Item(4);
    // G1 under Gamma is open, so it has a row of its own that Down must also pass over.
    items.AddChild(gamma, "G1");
    gamma->Expand(false);
    // With filtered visibility, SetHidden takes an item and its children out of the rows.
    scene.tree.SetFilteredVisibility(true);
    for (const auto& [key, focused] : {std::pair<WORD, const char*>{VK_UP, "Beta"}, {VK_DOWN, "Item 0"}}) {
        SCOPED_TRACE(focused);
        scene.tree.SetItemFocused(gamma);
        // Gamma is hidden while it holds the focus, so Up and Down must start from a gap in the
        // rows.
        gamma->SetHidden(true);
        ASSERT_EQ(scene.tree.ItemFocused(), gamma);
        scene.Key(key);
        EXPECT_EQ(scene.tree.ItemFocused()->Text(), focused) << "its hidden child is passed over too";
        // Gamma is shown again, so the next pair of keys starts from the same tree.
        gamma->SetHidden(false);
    }
}

// Disabled items are passed over without counting; a page ends early at
// either end of the rows.
TEST(GtTreeWindow, PagesCountTheEnabledRowsOnTheWay)
{
    TTreeScene scene;
    TGtTreeItems& items = *scene.tree.Items();
    // With Alpha open, all 25 items are rows, and each item's index is also its row.
    scene.alpha->Expand(false);
    // Indexes 2, 4, 13 and 24 are A2, Gamma, Item 8 and Item 19. A page from Alpha counts A1,
    // Beta, Item 0, Item 1, Item 2 and Item 3, so it lands on Item 3.
    for (int disabled : {2, 4, 13, 24}) items.Item(disabled)->SetEnabled(false);
    struct TCase {
        const char* from;
        WORD key;
        const char* focused;
    };
    // A page is the rows that fit, the cut one too, less one: six. A2,
    // Gamma, Item 8 and Item 19 are disabled.
    const TCase cases[] = {
        {"Alpha", VK_NEXT, "Item 3"},    {"Item 3", VK_PRIOR, "Alpha"}, {"Item 5", VK_NEXT, "Item 12"},
        {"Item 12", VK_PRIOR, "Item 5"}, {"Item 15", VK_NEXT, "Item 18"}, {"A1", VK_PRIOR, "Alpha"},
        {"Item 17", VK_END, "Item 18"},  {"Item 17", VK_HOME, "Alpha"},
    };
    // A page from Item 5 passes Item 8 and lands on Item 12. From Item 15 the page stops at Item
    // 18, because Item 19 is disabled and the rows end there.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.key));
        // The item is found by its text. The texts are unique, so only one item is focused.
        for (int i = 0; i < items.Count(); ++i)
            if (items.Item(i)->Text() == c.from) scene.tree.SetItemFocused(items.Item(i));
        // End from Item 17 lands on Item 18 rather than Item 19, because the disabled last item is
        // passed over.
        scene.Key(c.key);
        EXPECT_EQ(scene.tree.ItemFocused()->Text(), c.focused);
    }
}

TEST(GtTreeWindow, TheCustomSecondButtonsMoveByLines)
{
    // One row moves the top index, while a horizontal step moves the left position by pixels.
    struct TCase {
        const char* name;
        TScrollBarKind kind;
        bool nearStart;  // the second button after the first arrow
        int moved;       // rows, or pixels across
    };
    // Custom second buttons sit next to the first arrows. Near the start they step forward, and
    // near the end they step back.
    const TCase cases[] = {
        {"down, near the top", sbVertical, true, 1},
        {"up, near the bottom", sbVertical, false, -1},
        {"right, near the left", sbHorizontal, true, 4},
        {"left, near the right", sbHorizontal, false, -4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeScene scene;
        // Beta's long text makes the horizontal bar appear, so both bars exist in every case.
        scene.tree.Items()->Item(3)->SetText(std::string(80, 'W'));
        const bool vertical = c.kind == sbVertical;
        // Second buttons of the custom kind are turned on for one bar only.
        TGtScrollBarStyles& styles = vertical ? *scene.tree.VertScrollBarStyles() : *scene.tree.HorzScrollBarStyles();
        styles.SetSecondaryButtons(true);
        styles.SetSecondBtnKind(sbkCustom);
        TGtScrollBar& bar = vertical ? *scene.tree.VertScrollBar() : *scene.tree.HorzScrollBar();
        ASSERT_TRUE(bar.Visible());
        // For the vertical bar the position is the top index, and for the horizontal bar it is the
        // left position in pixels.
        auto position = [&] { return vertical ? scene.tree.TopIndex() : scene.tree.LeftPosition(); };
        // Somewhere in the middle, so that both ways are open.
        if (vertical)
            scene.tree.SetTopIndex(5);
        else
            scene.tree.SetLeftPosition(40);
        // The starting position is 5 rows or 40 pixels, so a step either way stays within range.
        const int before = position();
        // The point aimed at is the middle of the second button: one and a half buttons from the
        // end. With a button size of 17, that is 25 pixels in.
        const int b = styles.ButtonSize();
        const int length = vertical ? bar.ClientHeight() : bar.ClientWidth();
        const int along = c.nearStart ? b + b / 2 : length - b - b / 2;
        // The click is halfway across the bar's thickness.
        const int across = (vertical ? bar.ClientWidth() : bar.ClientHeight()) / 2;
        const LPARAM at = vertical ? MAKELPARAM(across, along) : MAKELPARAM(along, across);
        // The click goes straight to the bar's window and not to the tree's view.
        SendMessageA(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(bar.Handle(), WM_LBUTTONUP, 0, at);
        // One step moves 1 row or 4 pixels, in the direction set by the button's end.
        EXPECT_EQ(position(), before + c.moved);
    }
}

}

namespace {

// The view scrolled down to its last page, then its rows become fewer: the
// top index comes back to where the rows fill the view, or to 0, as the
// scroll bar shows, and nothing of it is a scroll request.
TEST(GtTreeWindow, FewerRowsBringTheTopIndexBackIntoRange)
{
    // Each case records a change that shrinks the rows, and the top index expected afterwards.
    struct TCase {
        const char* name;
        std::function<void(TTreeScene&)> act;
        int top;  // with 7 rows to a view, the last one cut
    };
    // Items are deleted from index first until only first items remain. This lambda captures
    // nothing and works only on the scene it is passed.
    auto deleteFrom = [](TTreeScene& s, int first) {
        TGtTreeItems& items = *s.tree.Items();
        while (items.Count() > first) items.Delete(items.Item(first));
    };
    // Deleting from index 13 leaves 13 rows, so the top index becomes 13 − 6 = 7. Closing Alpha
    // leaves 23 rows and a top index of 17. Clearing or loading leaves too few rows, and the top
    // index becomes 0.
    const TCase cases[] = {
        {"cleared and refilled inside an update", [](TTreeScene& s) {
             TGtTreeItems& items = *s.tree.Items();
             items.BeginUpdate();
             items.Clear();
             for (const char* text : {"One", "Two", "Three"}) items.AddObject(nullptr, text, nullptr);
             items.EndUpdate();
         }, 0},
        {"cleared and refilled", [](TTreeScene& s) {
             TGtTreeItems& items = *s.tree.Items();
             items.Clear();
             for (const char* text : {"One", "Two", "Three"}) items.AddObject(nullptr, text, nullptr);
         }, 0},
        {"items deleted from the end", [&](TTreeScene& s) { deleteFrom(s, 13); }, 13 - 6},
        {"a branch collapsed", [](TTreeScene& s) { s.alpha->Collapse(false); }, 23 - 6},
        {"all collapsed", [](TTreeScene& s) { s.tree.FullCollapse(); }, 23 - 6},
        {"loaded with fewer items", [](TTreeScene& s) {
             TGtTree other(nullptr);
             for (const char* text : {"One", "Two"}) other.Items()->AddItem(nullptr, text);
             TMemoryStream stream;
             other.Items()->SaveToStream(stream);
             stream.SetPosition(0);
             s.tree.Items()->LoadFromStream(stream);
         }, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeScene scene;
        // A3 to A5 give Alpha five children. With Alpha open, the view has 23 + 5 = 28 rows.
        for (int i = 0; i < 3; ++i) scene.tree.Items()->AddChild(scene.alpha, "A" + std::to_string(i + 3));
        scene.alpha->Expand(false);
        // Asking for a top index of 28 gets clamped to 28 − 6 = 22, which leaves the last six
        // whole rows filling the view.
        scene.tree.SetTopIndex(scene.tree.VisibleCount());
        ASSERT_EQ(scene.tree.TopIndex(), 28 - 6);
        int told = 0;
        // Each case counts scroll reports from here on. None is expected, even though the top
        // index changes.
        scene.tree.OnScroll = [&](TObject*, TScrollBarKind, TGtScrollCode) { ++told; };
        c.act(scene);
        EXPECT_EQ(scene.tree.TopIndex(), c.top);
        // The view shows as many rows as remain after the top, up to the seven that fit, the last
        // one cut.
        const int rows = std::min(scene.tree.VisibleCount() - c.top, 7);
        EXPECT_EQ(scene.tree.View()->RowCount(), rows);
        if (scene.tree.View()->RowCount() > 0) {
            EXPECT_EQ(scene.tree.View()->Row(0), scene.tree.Items()->GetVisItem(c.top));
        }
        // The bar's position must match the corrected top index, and not a value the bar clamped
        // on its own.
        EXPECT_EQ(scene.tree.VertScrollBar()->Position(), c.top);
        EXPECT_EQ(told, 0);
    }
}

// A handler of the check may delete the item: no change of it is told
// afterwards.
TEST(GtTreeWindow, AnItemCheckedHandlerMayDeleteTheItem)
{
    // Each pass runs the same click twice, once keeping Beta in the check handler and once
    // deleting it there.
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "deleting" : "keeping");
        TTreeScene scene;
        scene.tree.SetShowCheckboxes(true);
        TGtTreeItem* beta = scene.tree.Items()->Item(3);
        beta->SetShowCheckBox(true);
        scene.tree.View()->Repaint();
        // OnItemChecked runs before any change report for the check state. A deletion here must
        // stop that report.
        scene.tree.OnItemChecked = [&](TObject*, TGtTreeItem* item) {
            if (deleting) item->Delete();
        };
        std::vector<TGtTreeItem*> told;
        scene.tree.OnItemChange = [&](TObject*, TGtTreeItem* item, TItemChangeMode mode) {
            if (mode == icmCheckState) told.push_back(item);
        };
        // The box follows the indent column: 17 + 2, 13 wide.
        scene.Click(17 + 2 + 6, 17 + 8);
        // The tree holds 25 items, so 24 remain when Beta is deleted.
        EXPECT_EQ(scene.tree.Items()->Count(), deleting ? 24 : 25);
        // The check-state report names Beta only when Beta is kept.
        EXPECT_EQ(told, deleting ? std::vector<TGtTreeItem*>{} : std::vector<TGtTreeItem*>{beta});
    }
}

}

namespace {

// ---- Handlers that delete the item they are told of

// The tree of the window scene with one item marked for removal: a handler
// told of that item deletes it, once.
struct TRemovalScene : TTreeScene {
    // Deletes only the marked item, and only once. Setting victim to null before the Delete makes
    // any handler called during the deletion find nothing to remove.
    void Remove(TGtTreeItem* item)
    {
        if (!item || item != victim) return;
        victim = nullptr;
        item->Delete();
    }
    // A shortcut to the view's editor for the edit cases. It returns whatever the view holds at
    // the moment.
    TWinControl* Editor() const { return tree.View()->Editor(); }
    // Null means that no item is marked, or that the marked item has already been deleted.
    TGtTreeItem* victim = nullptr;
};

// Every item the tree holds or answers for is one of its items.
void ExpectOnlyItemsOfTheTree(TGtTree& tree, const char* after)
{
    // The trace names the move after which these checks ran, so a failure shows which step left a
    // stale item behind.
    SCOPED_TRACE(after);
    std::set<const TGtTreeItem*> items;
    for (int i = 0; i < tree.Items()->Count(); ++i) items.insert(tree.Items()->Item(i));
    // A null pointer counts as held, because no focus, selection or edit is a valid state.
    auto held = [&](const TGtTreeItem* item) { return !item || items.count(item) > 0; };
    EXPECT_TRUE(held(tree.ItemFocused())) << "the focused item";
    EXPECT_TRUE(held(tree.Selected())) << "the selected item";
    EXPECT_TRUE(held(tree.View()->Tracked())) << "the tracked item";
    EXPECT_TRUE(held(tree.View()->EditedItem())) << "the edited item";
    for (int i = 0; i < tree.View()->RowCount(); ++i) EXPECT_TRUE(held(tree.View()->Row(i))) << "row " << i;
    // The walk over the selection is capped at the number of items, so a selection chain that
    // loops would stop the checks rather than hang.
    int walked = 0;
    for (TGtTreeItem* item = tree.GetNextSelected(nullptr); item; item = tree.GetNextSelected(item)) {
        ASSERT_TRUE(held(item)) << "selection entry " << walked;
        // A walk longer than the number of items cannot be a true selection.
        ASSERT_LE(++walked, tree.Items()->Count());
    }
}

// A handler deletes its item on the way of a click, a key or an edit: the
// tree goes on without it, through the moves a user makes next, and keeps
// no freed item anywhere. Freed memory is trapped: a read of a freed item
// stops the test.
TEST(GtTreeWindow, AHandlerMayDeleteTheItemItIsToldOf)
{
    using TScene = TRemovalScene;
    using TStep = std::function<void(TScene&)>;
    // Each case marks a victim, names the handler that removes it, and gives the user move that
    // should call that handler.
    struct TCase {
        const char* name;
        bool multiSelect;
        // Marks the victim and puts up the handler that deletes it.
        TStep handler;
        // The move that tells the handler.
        TStep move;
    };
    // The victims: Beta, on row 1, or Alpha, on row 0 with its button.
    auto beta = [](TScene& s) { return s.victim = s.tree.Items()->Item(3); };
    // Assigning the victim in the return expression lets a case write alpha(s)->Expand(false) in
    // one step.
    auto alpha = [](TScene& s) { return s.victim = s.alpha; };
    // The handler removes whatever item holds the focus, but Remove acts only when that item is
    // Beta.
    const TStep focused = [&](TScene& s) {
        beta(s);
        s.tree.OnItemFocused = [&s](TObject*) { s.Remove(s.tree.ItemFocused()); };
    };
    // OnItemDeletion calls Delete on the item that is already being deleted.
    const TStep focusedAndDeleted = [&](TScene& s) {
        focused(s);
        s.tree.OnItemDeletion = [](TObject*, TGtTreeItem* item) { item->Delete(); };
    };
    // Alpha goes as a click focuses it, and OnItemDeletion keeps an item
    // focused: the first there is, which is Alpha until it has gone.
    const TStep focusedKeepingOne = [&](TScene& s) {
        // Alpha is the victim, so the click on row 0 focuses and deletes it. The deletion handler
        // then focuses Item(0), which is Beta once Alpha and its children have gone.
        alpha(s);
        s.tree.OnItemFocused = [&s](TObject*) { s.Remove(s.tree.ItemFocused()); };
        s.tree.OnItemDeletion = [&s](TObject*, TGtTreeItem*) {
            if (!s.tree.ItemFocused() && s.tree.Items()->Count() > 0) s.tree.SetItemFocused(s.tree.Items()->Item(0));
        };
    };
    // OnChanging is given the item that the change is about, and the handler deletes Beta there.
    const TStep changing = [&](TScene& s) {
        beta(s);
        s.tree.OnChanging = [&s](TObject*, TGtTreeItem* item, bool&) { s.Remove(item); };
    };
    const TStep selected = [&](TScene& s) {
        // Beta, unless another victim is marked.
        if (!s.victim) beta(s);
        // The handler removes any item whose selection changes, as long as it is the marked one.
        s.tree.OnItemSelectedChange = [&s](TObject*, TGtTreeItem* item) { s.Remove(item); };
    };
    // Alpha is opened, and both Alpha and A1 are selected. Clicking Gamma on row 4 clears both,
    // and the report for Alpha deletes it.
    const TStep parentSelected = [&](TScene& s) {
        alpha(s)->Expand(false);
        s.alpha->SetSelected(true);
        s.alpha->GetFirstChild()->SetSelected(true);
        selected(s);
    };
    // Beta's box is shown and painted, so a click at its position hits the box.
    const TStep checked = [&](TScene& s) {
        s.tree.SetShowCheckboxes(true);
        beta(s)->SetShowCheckBox(true);
        s.tree.View()->Repaint();
        s.tree.OnItemChecked = [&s](TObject*, TGtTreeItem* item) { s.Remove(item); };
    };
    // Alpha is deleted while its expansion is still being asked for.
    const TStep expanding = [&](TScene& s) {
        alpha(s);
        s.tree.OnItemExpanding = [&s](TObject*, TGtTreeItem* item, bool&) { s.Remove(item); };
    };
    // This handler runs after the expansion, while the click on the button is still being handled.
    const TStep expanded = [&](TScene& s) {
        alpha(s);
        s.tree.OnItemExpand = [&s](TObject*, TGtTreeItem* item) { s.Remove(item); };
    };
    // Alpha starts open, so the button click closes it.
    const TStep collapsed = [&](TScene& s) {
        alpha(s)->Expand(false);
        s.tree.OnItemCollapse = [&s](TObject*, TGtTreeItem* item) { s.Remove(item); };
    };
    // OnTryEdit is asked before an edit starts, and Beta is deleted there.
    const TStep tried = [&](TScene& s) {
        beta(s);
        s.tree.OnTryEdit = [&s](TObject*, TGtTreeItem* item, TGtHeaderSection*, TFieldTypes&, bool&) {
            s.Remove(item);
        };
    };
    // An edit in a list, which OnTryEdit asks for.
    auto listEdit = [&](TScene& s) {
        // The edit kind is set to a list, so the editor is a combo box.
        beta(s);
        // This handler never deletes anything. It only makes the editor a combo box for the cases
        // that follow.
        s.tree.OnTryEdit = [](TObject*, TGtTreeItem*, TGtHeaderSection*, TFieldTypes& kind, bool&) { kind = sftEnum; };
    };
    // The combo box's show handler deletes Beta as the list edit starts.
    const TStep listShown = [&](TScene& s) {
        listEdit(s);
        s.tree.OnComboEditShow = [&s](TObject*, TGtTreeItem* item, TGtHeaderSection*, TComboBox*) { s.Remove(item); };
    };
    // The list is shared by the cases and cleared before each one. Only the list-validation case
    // writes to it.
    std::vector<std::string> validated;
    // The combo's validation deletes Beta. After that, the plain edit validator must not be called
    // for Beta.
    const TStep listValidated = [&](TScene& s) {
        listEdit(s);
        s.tree.OnValidateCombo = [&s](TObject*, TGtTreeItem* item, TGtHeaderSection*, TComboBox*, bool&) {
            s.Remove(item);
        };
        s.tree.OnValidateInplaceEdit = [&](TObject*, TGtTreeItem* item, TGtHeaderSection*, std::string&, bool&) {
            validated.push_back(item->Text());
        };
    };
    // Any change report for Beta deletes it. Accepting an edited text causes such a report.
    const TStep textChanged = [&](TScene& s) {
        beta(s);
        s.tree.OnItemChange = [&s](TObject*, TGtTreeItem* item, TItemChangeMode) { s.Remove(item); };
    };
    // In the shmAll line-hint mode, a hint is offered for every row, including Beta's short text.
    const TStep hinted = [&](TScene& s) {
        beta(s);
        // The hint is asked for only after the mouse has rested over the row, so this case waits
        // with PumpUntil.
        s.tree.LineHintMode = shmAll;
        s.tree.OnShowLineHint = [&s](TObject*, TGtTreeItem* item, std::string&, THintWindow*, POINT, bool&) {
            s.Remove(item);
        };
    };
    // Beta is deleted only once a change report finds its text empty.
    const TStep emptied = [&](TScene& s) {
        beta(s);
        s.tree.OnItemChange = [&s](TObject*, TGtTreeItem* item, TItemChangeMode) {
            if (item->Text().empty()) s.Remove(item);
        };
    };
    // The in-place validator deletes the item whose text it is checking.
    const TStep editValidated = [&](TScene& s) {
        beta(s);
        s.tree.OnValidateInplaceEdit = [&s](TObject*, TGtTreeItem* item, TGtHeaderSection*, std::string&, bool&) {
            s.Remove(item);
        };
    };
    // Alpha goes when a handler is told of one of its children.
    const TStep focusedInAlpha = [&](TScene& s) {
        // Alpha is opened and A2 is focused before any handler exists. Clearing or assigning then
        // moves the focus, and the handler deletes Alpha once the focus comes to it.
        alpha(s)->Expand(false);
        s.tree.SetItemFocused(s.alpha->GetLastChild());
        s.tree.OnItemFocused = [&s](TObject*) { s.Remove(s.tree.ItemFocused()); };
    };
    const TStep childExpanded = [&](TScene& s) {
        alpha(s);
        // Remove(nullptr) returns at once for a top-level item. Only the opening of an item whose
        // parent is Alpha deletes Alpha.
        s.tree.OnItemExpand = [&s](TObject*, TGtTreeItem* item) { s.Remove(item->Parent()); };
    };
    // The selection of one of Alpha's children deletes Alpha, as SelectAll goes through the items.
    const TStep childSelected = [&](TScene& s) {
        alpha(s);
        s.tree.OnItemSelectedChange = [&s](TObject*, TGtTreeItem* item) { s.Remove(item->Parent()); };
    };
    // With AutoExpand on, the click on Beta closes the branch holding the focus. The closing
    // report for that branch's item removes the item's parent.
    const TStep childClosedByAutoExpand = [&](TScene& s) {
        alpha(s)->Expand(false);
        s.tree.SetAutoExpand(true);
        s.tree.SetItemFocused(s.alpha->GetFirstChild());
        s.tree.OnItemCollapse = [&s](TObject*, TGtTreeItem* item) { s.Remove(item->Parent()); };
    };
    // Beta carries a control in its second column, whose handler deletes
    // the row when it hears of the message named.
    auto cellControl = [&](TScene& s, const char* heard) {
        // Beta's control sits in the second column, x = 100 to 199, as in the cell control test.
        s.tree.HeaderSections()->AddSection()->SetWidth(100);
        s.tree.HeaderSections()->AddSection()->SetWidth(100);
        s.tree.SetShowColumns(true);
        beta(s)->SetUseStyles(true);
        // The control has no owner, and it is handed to Beta's new style.
        auto* control = new TCellListener(nullptr);
        s.victim->AddStyle()->SetControl(control);
        // The name is captured by value, so each case compares with its own literal. The control
        // deletes Beta's row when it hears that message.
        control->OnHeard = [&s, heard](const std::string& name) {
            if (name == heard) s.Remove(s.victim);
        };
    };
    // Beta is deleted as painting reaches it, before its row is drawn.
    const TStep drawn = [&](TScene& s) {
        beta(s);
        s.tree.OnItemPreDraw = [&s](TObject*, TGtTreeItem* item) { s.Remove(item); };
    };
    // With the owner-draw mask and by-column drawing off, sizing column 0 asks OnMeasureItemPart
    // for Beta. Beta is deleted there.
    const TStep measured = [&](TScene& s) {
        s.tree.HeaderSections()->AddSection()->SetWidth(100);
        s.tree.SetShowColumns(true);
        s.tree.OwnerDrawByColumn = false;
        beta(s)->SetText(s.tree.OwnerDrawMask);
        s.tree.OnMeasureItemPart = [&s](TObject*, TGtTreeItem* item, int, SIZE&) { s.Remove(item); };
    };
    // The press on the cell reaches the control first, and the control deletes its own row.
    const TStep cellPressed = [&](TScene& s) { cellControl(s, "down"); };
    // Here the right button's release is the message that deletes the row.
    const TStep cellReleased = [&](TScene& s) { cellControl(s, "right up"); };
    const TStep dragTarget = [&](TScene& s) {
        // Gamma, below Beta.
        s.victim = s.tree.Items()->Item(4);
        // Every drag over the tree is accepted, so the target changes as the mouse reaches Gamma.
        s.tree.DragAllowed = true;
        s.tree.OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
        // Gamma is deleted as it becomes the drag target, while Beta is being dragged over it.
        s.tree.OnDragTargetChange = [&s](TObject*, TGtTreeItem* item, TRect, int, int) { s.Remove(item); };
    };

    // Told of Beta's going, OnItemDeletion meets what a handler that pumps
    // messages may meet, or does what a caller may do: a move onto Beta,
    // still on its way out.
    auto whileBetaGoes = [&](TScene& s, std::function<void(TGtTreeItem*)> meanwhile) {
        // Beta is the victim. The given action runs from OnItemDeletion, while Beta is on its way
        // out.
        beta(s);
        // The action is copied into the handler. It fires only for Beta, so other deletions during
        // the case pass untouched.
        s.tree.OnItemDeletion = [meanwhile](TObject*, TGtTreeItem* item) {
            if (item->Text() == "Beta") meanwhile(item);
        };
    };
    // Alpha is focused, so a Down during Beta's deletion lands on row 1, Beta's row.
    const TStep keyedOntoWhileGoing = [&](TScene& s) {
        s.tree.SetItemFocused(s.alpha);
        // The key is sent from inside the deletion handler, as a handler that pumps messages might
        // receive it.
        whileBetaGoes(s, [&s](TGtTreeItem*) { s.Key(VK_DOWN); });
    };
    const TStep trackedWhileGoing = [&](TScene& s) {
        s.tree.View()->SetFocus();
        // Beta is scrolled into view, and the mouse is moved over its row while it is still being
        // deleted.
        whileBetaGoes(s, [&s](TGtTreeItem* item) {
            s.tree.EnsureVisible(item);
            SendMessageA(s.view, WM_MOUSEMOVE, 0, MAKELPARAM(30, 17 + 8));
        });
    };
    // An edit of Beta is started while it is being deleted.
    const TStep editedWhileGoing = [&](TScene& s) {
        whileBetaGoes(s, [&s](TGtTreeItem* item) { s.tree.EditItem(item, -1); });
    };
    // Beta is selected both through the tree and through the item while it is being deleted.
    const TStep selectedWhileGoing = [&](TScene& s) {
        whileBetaGoes(s, [&s](TGtTreeItem* item) {
            s.tree.SetSelected(item);
            item->SetSelected(true);
        });
    };
    // Alpha goes as a repaint while A1 goes draws it.
    const TStep drawnWhileAChildGoes = [&](TScene& s) {
        // Alpha is opened so that A1 has a row. Alpha is deleted by the first paint that draws it.
        alpha(s)->Expand(false);
        s.tree.OnItemPreDraw = [&s](TObject*, TGtTreeItem* item) { s.Remove(item); };
        // The deletion of A1 forces a full repaint at once, so Alpha is drawn, and deleted, in the
        // middle of its child's deletion.
        s.tree.OnItemDeletion = [&s](TObject*, TGtTreeItem* item) {
            if (item->Text() != "A1") return;
            InvalidateRect(s.view, nullptr, TRUE);
            UpdateWindow(s.view);
        };
    };
    // Beta's picture is asked for as a drag of it begins.
    TImageList pictures(nullptr);
    // The tree gets an image list and the all-rows drag picture mode. The picture handler deletes
    // Beta while the drag picture is being drawn.
    const TStep picturedForTheDrag = [&](TScene& s) {
        s.tree.DragAllowed = true;
        s.tree.DragImageMode = dimAll;
        s.tree.SetImages(&pictures);
        s.tree.OnItemPicDraw = [&s](TObject*, TGtTreeItem* item, int&) { s.Remove(item); };
    };

    // Alpha is on row 0, so this clicks its text at x = 30.
    const TStep clickAlpha = [](TScene& s) { s.ClickRow(0); };
    const TStep clickBeta = [](TScene& s) { s.ClickRow(1); };
    const TStep controlClickBeta = [](TScene& s) { s.ClickRow(1, MK_CONTROL); };
    // The focus is set in code first, and Space then toggles the focused item's selection.
    const TStep spaceOnBeta = [](TScene& s) {
        s.tree.SetItemFocused(s.victim);
        s.Key(VK_SPACE);
    };
    // Alpha open: Gamma is on row 4.
    const TStep clickGamma = [](TScene& s) { s.ClickRow(4); };
    // x = 25 is inside Beta's box, which runs from 19 to 31, and y = 25 is Beta's row.
    const TStep clickBox = [](TScene& s) { s.Click(17 + 2 + 6, 17 + 8); };
    // (8, 8) is Alpha's button, in the first indent column of row 0.
    const TStep clickButton = [](TScene& s) { s.Click(8, 8); };
    const TStep rightOnAlpha = [](TScene& s) {
        s.tree.SetItemFocused(s.victim);
        s.Key(VK_RIGHT);
    };
    // By the time EditItem returns, the handler has deleted Beta, so no edit may be open.
    const TStep editBeta = [](TScene& s) {
        s.tree.EditItem(s.victim, -1);
        EXPECT_FALSE(s.tree.View()->Editing()) << "no edit for an item gone";
    };
    // Enter in the combo goes to OnValidateCombo. That deletes Beta, and the validated list must
    // stay empty.
    const TStep enterInList = [&](TScene& s) {
        s.tree.EditItem(s.victim, -1);
        SendMessageA(s.Editor()->Handle(), WM_KEYDOWN, VK_RETURN, 1);
        EXPECT_EQ(validated, std::vector<std::string>{}) << "an item gone is validated no further";
    };
    // Enter accepts "Bravo". The change report for the new text deletes Beta.
    const TStep enterInEditBox = [](TScene& s) {
        s.tree.EditItem(s.victim, -1);
        SetWindowTextA(s.Editor()->Handle(), "Bravo");
        SendMessageA(s.Editor()->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    };
    // PumpUntil waits until the hint handler has deleted Beta. No hint window may then be visible.
    const TStep pauseOverBeta = [](TScene& s) {
        SendMessageA(s.view, WM_MOUSEMOVE, 0, MAKELPARAM(30, 17 + 8));
        PumpUntil([&] { return !s.victim; });
        const HWND hint = FindWindowA("TGtHintWindow", nullptr);
        EXPECT_FALSE(hint && IsWindowVisible(hint)) << "no hint for an item gone";
    };
    // The editor's text is emptied, and a click on Beta's row ends the edit. The empty text's
    // change report deletes Beta.
    const TStep clickBetaEmptied = [](TScene& s) {
        s.tree.EditItem(s.victim, -1);
        SetWindowTextA(s.Editor()->Handle(), "");
        s.ClickRow(1);
    };
    // A right click on the edited row ends the edit, and the validator deletes Beta.
    const TStep rightClickBetaEdited = [](TScene& s) {
        s.tree.EditItem(s.victim, -1);
        SendMessageA(s.view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 17 + 8));
        SendMessageA(s.view, WM_RBUTTONUP, 0, MAKELPARAM(30, 17 + 8));
    };
    // Clearing Alpha deletes its children, including the focused A2.
    const TStep clearAlpha = [](TScene& s) { s.alpha->Clear(); };
    // Beta is assigned onto Alpha while Alpha's child A2 holds the focus.
    const TStep assignBetaToAlpha = [](TScene& s) { s.alpha->Assign(s.tree.Items()->Item(3)); };
    // VK_MULTIPLY on the number pad opens the focused item and its subtree.
    const TStep multiplyOnAlpha = [](TScene& s) {
        s.tree.SetItemFocused(s.victim);
        s.Key(VK_MULTIPLY);
    };
    // SelectAll selects each item in turn, so each child of Alpha is reported.
    const TStep selectAll = [](TScene& s) { s.tree.SelectAll(); };
    // Alpha open: Beta is on row 3.
    const TStep clickBetaBelowAlpha = [](TScene& s) { s.ClickRow(3); };
    // x = 130 is in the second column and y = 25 is Beta's row, which is where Beta's control
    // sits.
    const LPARAM betasCell = MAKELPARAM(130, 17 + 8);
    // A plain left click on the cell goes to the control, which acts on the press.
    const TStep clickCell = [&](TScene& s) {
        SendMessageA(s.view, WM_LBUTTONDOWN, MK_LBUTTON, betasCell);
        SendMessageA(s.view, WM_LBUTTONUP, 0, betasCell);
    };
    const TStep rightClickCell = [&](TScene& s) {
        SendMessageA(s.view, WM_RBUTTONDOWN, MK_RBUTTON, betasCell);
        SendMessageA(s.view, WM_RBUTTONUP, 0, betasCell);
    };
    const TStep repaint = [](TScene& s) {
        InvalidateRect(s.view, nullptr, TRUE);
        UpdateWindow(s.view);
    };
    // Sizing column 0 measures the owner-drawn text through OnMeasureItemPart.
    const TStep sizeTheColumn = [](TScene& s) { s.tree.AutoSizeColumn(0); };
    // Beta is deleted directly. What happens meanwhile comes from the whileBetaGoes handler.
    const TStep deleteBeta = [](TScene& s) { s.Remove(s.victim); };
    // A1 is deleted directly. Its deletion handler forces the repaint that deletes Alpha.
    const TStep deleteA1 = [](TScene& s) { s.alpha->GetFirstChild()->Delete(); };
    // The press on Beta paints the row pressed before Beta is marked, so the picture calls made
    // during that paint delete nothing.
    const TStep startDraggingBeta = [](TScene& s) {
        SendMessageA(s.view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 17 + 8));
        // Painted pressed: from here on only the drag's picture asks.
        UpdateWindow(s.view);
        // Beta is marked only now, so only the drag's own picture call deletes it.
        s.victim = s.tree.Items()->Item(3);
        // Moving 12 pixels with the button down starts the drag. The drag is then cancelled, so no
        // drag is left running for the later steps.
        SendMessageA(s.view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 17 + 20));
        CancelDrag();
    };
    // Real mouse input, through screen points, drags Beta onto Gamma's row, as in the drag test.
    const TStep dragBetaOverGamma = [](TScene& s) {
        auto screen = [&](int x, int y) { return s.tree.View()->ClientToScreen(POINT{x, y}); };
        MouseAt(screen(30, 17 + 8));
        Button(MOUSEEVENTF_LEFTDOWN);
        MouseAt(screen(36, 17 + 14));
        MouseAt(screen(40, 2 * 17 + 8));
        Button(MOUSEEVENTF_LEFTUP);
    };

    // Each entry gives a name, multi-select on or off, the victim and its handler, and the move
    // that calls the handler.
    const TCase cases[] = {
        {"OnItemFocused, a plain click", true, focused, clickBeta},
        {"OnItemFocused, a plain click, one selected", false, focused, clickBeta},
        {"OnItemFocused, a Control click", true, focused, controlClickBeta},
        {"OnItemFocused, with OnItemDeletion deleting it again", true, focusedAndDeleted, clickBeta},
        {"OnItemFocused, a click on a parent, with OnItemDeletion keeping an item focused", false,
         focusedKeepingOne, clickAlpha},
        {"OnChanging, a plain click", true, changing, clickBeta},
        {"OnItemSelectedChange, a plain click", true, selected, clickBeta},
        {"OnItemSelectedChange, a plain click, one selected", false, selected, clickBeta},
        {"OnItemSelectedChange, Space", true, selected, spaceOnBeta},
        {"OnItemSelectedChange, a click clearing a parent selected with its child", true, parentSelected,
         clickGamma},
        {"OnItemChecked, a click on the box", true, checked, clickBox},
        {"OnItemExpanding, a click on the button", true, expanding, clickButton},
        {"OnItemExpand, a click on the button", true, expanded, clickButton},
        {"OnItemExpand, Right", true, expanded, rightOnAlpha},
        {"OnItemCollapse, a click on the button", true, collapsed, clickButton},
        {"OnTryEdit, an edit begun", true, tried, editBeta},
        {"OnComboEditShow, a list edit begun", true, listShown, editBeta},
        {"OnValidateCombo, Enter in the list", true, listValidated, enterInList},
        {"OnItemChange, Enter in the edit box", true, textChanged, enterInEditBox},
        {"OnShowLineHint, a pause over the row", true, hinted, pauseOverBeta},
        {"OnDragTargetChange, a drag over the row", true, dragTarget, dragBetaOverGamma},
        {"OnItemChange, a click on the row whose edit emptied it", true, emptied, clickBetaEmptied},
        {"OnValidateInplaceEdit, a right click on the row edited", true, editValidated, rightClickBetaEdited},
        {"OnItemFocused, the parent of the item focused cleared", true, focusedInAlpha, clearAlpha},
        {"OnItemFocused, the parent of the item focused assigned", true, focusedInAlpha, assignBetaToAlpha},
        {"OnItemExpand, a child's opening deleting the parent, the pad's multiply", true, childExpanded,
         multiplyOnAlpha},
        {"OnItemSelectedChange, a child's selection deleting the parent, SelectAll", true, childSelected, selectAll},
        {"OnItemCollapse, AutoExpand closing a child that deletes the parent", true, childClosedByAutoExpand,
         clickBetaBelowAlpha},
        {"a cell control's press deleting its row", true, cellPressed, clickCell},
        {"a cell control's right release deleting its row", true, cellReleased, rightClickCell},
        {"OnItemPreDraw, a repaint", true, drawn, repaint},
        {"OnMeasureItemPart, a column sized to its cells", true, measured, sizeTheColumn},
        {"OnItemDeletion, Down onto the item going", true, keyedOntoWhileGoing, deleteBeta},
        {"OnItemDeletion, the mouse over the item going", true, trackedWhileGoing, deleteBeta},
        {"OnItemDeletion, an edit of the item going", true, editedWhileGoing, deleteBeta},
        {"OnItemDeletion, the item going selected", true, selectedWhileGoing, deleteBeta},
        {"OnItemPreDraw, a repaint while a child goes", true, drawnWhileAChildGoes, deleteA1},
        {"OnItemPicDraw, the picture of a drag begun", true, picturedForTheDrag, startDraggingBeta},
    };
    // Each case runs in a new scene with its own trap. Any read of a freed item during the case
    // stops the test.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The list shared with the list-validation case is emptied before each case.
        validated.clear();
        // The trap is declared before the scene, so it is destroyed after the scene and also
        // covers the scene's destruction.
        const FreedTrap trap;
        TScene scene;
        scene.tree.SetMultiSelect(c.multiSelect);
        // After the move, the item count must be lower than this, which shows that something was
        // deleted.
        const int before = scene.tree.Items()->Count();
        c.handler(scene);
        c.move(scene);
        // A null victim shows that Remove ran, so the handler the case names was really called.
        EXPECT_EQ(scene.victim, nullptr) << "the handler was told";
        EXPECT_LT(scene.tree.Items()->Count(), before);
        // The first check runs straight after the move. Later checks follow each of the user's
        // next actions.
        ExpectOnlyItemsOfTheTree(scene.tree, "the move");
        // What the user does next, and the code after it: a tree of one
        // selected item is given several first, for a Shift click from its
        // anchor.
        if (!c.multiSelect) scene.tree.SetMultiSelect(true);
        // The Shift click on row 2 ranges from whatever anchor the deletion left behind.
        scene.ClickRow(2, MK_SHIFT);
        ExpectOnlyItemsOfTheTree(scene.tree, "a Shift click");
        scene.Key(VK_DOWN);
        scene.Key(VK_SPACE);
        ExpectOnlyItemsOfTheTree(scene.tree, "Down and Space");
        scene.ClickRow(0);
        scene.tree.DeselectAll();
        ExpectOnlyItemsOfTheTree(scene.tree, "a click and DeselectAll");
    }
}

// A click-to-remove handler that deletes every item the focus comes to
// empties the tree, however the focus moves on from each item deleted: a
// child hands it to its parent, which goes in turn.
TEST(GtTreeWindow, AFocusHandlerDeletingEveryItemFocusedEmptiesTheTree)
{
    // Both selection modes are run, each with a trap of its own.
    for (const bool multiSelect : {true, false}) {
        SCOPED_TRACE(multiSelect ? "several selected" : "one selected");
        const FreedTrap trap;
        TTreeScene scene;
        scene.tree.SetMultiSelect(multiSelect);
        scene.alpha->Expand(false);
        // Every focus report deletes the focused item. The deletion moves the focus on, which
        // causes the next report.
        scene.tree.OnItemFocused = [&](TObject*) {
            if (TGtTreeItem* item = scene.tree.ItemFocused()) item->Delete();
        };
        // A1, the first child of Alpha.
        scene.Click(40, 17 + 8);
        // Clicking A1 at (40, 25) starts a chain of deletions that removes all 25 items, and no
        // focus or row remains.
        EXPECT_EQ(scene.tree.Items()->Count(), 0);
        EXPECT_EQ(scene.tree.ItemFocused(), nullptr);
        EXPECT_EQ(scene.tree.View()->RowCount(), 0);
        // A key and a click on the empty tree must run without finding any item.
        scene.Key(VK_DOWN);
        scene.Click(40, 8);
    }
}

}

namespace {

// Only an item that may take the focus is focused or selected by a click or
// a key, and keys pass over disabled items.
TEST(GtTreeWindow, ClicksAndKeysFocusAndSelectOnlyItemsThatMayTakeIt)
{
    // Each case gives the item expected to be focused afterwards and the selection's texts, with
    // an empty string meaning nothing is selected.
    struct TCase {
        const char* name;
        bool multiSelect;
        std::function<void(TTreeScene&)> act;
        const char* focused;
        const char* selected;
    };
    // Gamma clicked, then a plain click on Beta, the fourth item.
    auto clickBetaAfterGamma = [](TTreeScene& s, const std::function<void()>& between) {
        // Gamma is on row 2 and Beta on row 1, with Alpha closed.
        s.ClickRow(2);
        between();
        s.ClickRow(1);
    };
    // Alpha open, its first child taken out of the keys' way, Right from
    // Alpha.
    auto rightFromAlpha = [](TTreeScene& s, const std::function<void(TGtTreeItem*)>& takeOut) {
        // With Alpha open, Right from Alpha would go to A1. With A1 out of the way, it goes to A2.
        s.alpha->Expand(false);
        takeOut(s.alpha->GetFirstChild());
        s.tree.SetItemFocused(s.alpha);
        s.Key(VK_RIGHT);
    };
    // The two click cases expect Gamma to stay focused with nothing selected. The key cases land
    // on A2, or on Alpha past the disabled A1.
    const TCase cases[] = {
        {"a click on an item that cannot be selected", true,
         [&](TTreeScene& s) { clickBetaAfterGamma(s, [&] { s.tree.Items()->Item(3)->Selectable = false; }); },
         "Gamma", ""},
        {"a click while the tree takes no focus", true,
         [&](TTreeScene& s) { clickBetaAfterGamma(s, [&] { s.tree.AllowFocused = false; }); }, "Gamma", ""},
        {"Up without a focused item", false, [](TTreeScene& s) { s.Key(VK_UP); }, "Alpha", "Alpha"},
        {"Right past a disabled first child", false,
         [&](TTreeScene& s) { rightFromAlpha(s, [](TGtTreeItem* a1) { a1->SetEnabled(false); }); }, "A2", "A2"},
        {"Right past a first child that cannot be selected", false,
         [&](TTreeScene& s) { rightFromAlpha(s, [](TGtTreeItem* a1) { a1->Selectable = false; }); }, "A2", "A2"},
        {"Left past a disabled parent", false,
         [](TTreeScene& s) {
             TGtTreeItem* a1 = s.alpha->GetFirstChild();
             TGtTreeItem* deep = s.tree.Items()->AddChild(a1, "A1a");
             s.alpha->Expand(false);
             a1->Expand(false);
             a1->SetEnabled(false);
             s.tree.SetItemFocused(deep);
             s.Key(VK_LEFT);
         },
         "Alpha", "Alpha"},
    };
    // Each case starts from a new scene with its own selection mode.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeScene scene;
        scene.tree.SetMultiSelect(c.multiSelect);
        c.act(scene);
        // A case that leaves no focused item stops here rather than reading through a null pointer
        // below.
        ASSERT_NE(scene.tree.ItemFocused(), nullptr);
        EXPECT_EQ(scene.tree.ItemFocused()->Text(), c.focused);
        EXPECT_EQ(scene.SelectedTexts(), c.selected);
    }
}

// The anchor of a range moves on from an item deleted as the selection
// does: to the previous sibling, else to the next one at the top level, or
// to the parent below it. A Shift click then selects from there.
TEST(GtTreeWindow, TheAnchorOfARangeMovesOnFromAnItemDeleted)
{
    // The anchor's row is its position before the deletion. The Shift row is counted in the rows
    // that remain afterwards.
    struct TCase {
        const char* name;
        int anchorRow;
        int shiftRow;  // once the anchor is gone
        const char* selected;
    };
    // Alpha open: Alpha, A1, A2, Beta, Gamma, Item 0 on rows 0 to 5.
    const TCase cases[] = {
        {"a top-level item", 3, 3, "Alpha A1 A2 Gamma"},
        {"the first top-level item", 0, 1, "Beta Gamma"},
        {"a first child", 1, 2, "Alpha A2 Beta"},
    };
    // Deleting Beta moves the anchor to Alpha, and row 3 is then Gamma. Deleting Alpha moves it to
    // Beta, on row 0. Deleting A1 moves it to Alpha.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeScene scene;
        scene.tree.SetMultiSelect(true);
        scene.alpha->Expand(false);
        // The plain click sets both the focus and the anchor on this row.
        scene.ClickRow(c.anchorRow);
        TGtTreeItem* anchor = scene.tree.ItemFocused();
        // The focus goes elsewhere; the anchor stays.
        scene.ClickRow(5, MK_CONTROL);
        // Deleting the anchor moves it on, while the focus stays on Item 0 on row 5.
        anchor->Delete();
        // The Shift click replaces the selection, so Item 0 from the Control click is not in the
        // expected text.
        scene.ClickRow(c.shiftRow, MK_SHIFT);
        EXPECT_EQ(scene.SelectedTexts(), c.selected);
    }
}

}
