/*
 * Tests the scroll bar's logic that needs no window. TGtScrollGeometry is filled in by hand
 * through Bar and asked for the thumb's size and place, the position at a pixel and the part under
 * a point, and GtMulDiv is checked on its rounding. TBarFixture then drives a TGtScrollBar with no
 * owner through setters, WM_KEYDOWN and the SBM_ scroll info messages. It logs each OnScroll as a
 * numeric code and position and each OnChange as "change". TGtScrollBarStyles comes last: it is
 * set on one bar and copied onto another.
 */
#include "GtScrollBar.h"

#include "gui/ControlTestSupport.h"
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

// A vertical bar of 200 pixels with buttons of 17.
TGtScrollGeometry Bar(int min, int max, int page, int position)
{
    // 200 pixels with a 17-pixel button at each end leave 166 for the track.
    TGtScrollGeometry g;
    g.Length = 200;
    g.Breadth = 17;
    g.ButtonSize = 17;
    g.SystemThumbSize = 17;
    g.Min = min;
    g.Max = max;
    g.Page = page;
    g.Position = position;
    return g;
}

struct TThumbCase {
    const char* name;
    TGtScrollGeometry bar;
    int thumb;
    int offset;  // of the thumb at the bar's position
};

TEST(GtScrollGeometry, SizesAndPlacesTheThumb)
{
    auto fixed = [](TGtScrollGeometry g, int size) {
        g.ThumbMode = etmFixed;
        g.FixedThumbSize = size;
        return g;
    };
    auto shortBar = Bar(0, 100, 1, 0);
    // At 20 pixels each button gets 10 and no track is left, so the thumb is 0 and sits at 10.
    shortBar.Length = 20;
    // Traced: a page of 1 in 101 positions is 166 / 101, rounded to 2 and held at 4; 162 pixels
    // stay free, so the last place is 17 + 162 = 179. Half the range: 100 positions with page 50
    // give a thumb of 83, the last page starts at 50, and position 25 sits at 83 × 25 / 50 = 41.5,
    // rounded to 42. With no page the 17-pixel system thumb leaves 149 free, and 50 of 100 gives
    // 74.5, rounded to 75.
    const TThumbCase cases[] = {
        // 166 free pixels; one page of 101 positions is 2, held at the least size, 4.
        {"small page", Bar(0, 100, 1, 0), 4, 17},
        {"at the end", Bar(0, 100, 1, 100), 4, 179},
        {"half the range", Bar(0, 99, 50, 25), 83, 17 + 42},
        {"page beyond the range", Bar(0, 10, 50, 5), 166, 17},
        {"range of one position", Bar(0, 0, 1, 0), 166, 17},
        {"range of two", Bar(0, 1, 1, 1), 83, 100},
        // No page: the system's thumb, moving as with a page of one.
        {"no page: the system's thumb", Bar(0, 100, 0, 50), 17, 17 + 75},
        {"no page, at the end", Bar(0, 100, 0, 100), 17, 183 - 17},
        {"the whole 32-bit range", Bar(0, INT_MAX, 1, INT_MAX), 4, 179},
        {"a negative start", Bar(-50, 50, 1, 0), 4, 98},
        // The last page's start is the thumb's last place, whatever Min is.
        {"a start above 0", Bar(100, 200, 10, 200), 16, 167},
        {"a fixed thumb", fixed(Bar(0, 100, 1, 50), 30), 30, 17 + 68},
        {"a fixed thumb of the whole track", fixed(Bar(0, 100, 100, 50), 166), 166, 17},
        // A bar shorter than its buttons shares itself out between them.
        {"bar shorter than its buttons", shortBar, 0, 10},
    };
    for (const TThumbCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bar.Thumb(), c.thumb);
        EXPECT_EQ(c.bar.ThumbOffset(), c.offset);
        // In every case the offset lies between ThumbFirst and ThumbLast; std::max keeps the upper
        // bound usable if ThumbLast falls below ThumbFirst.
        EXPECT_GE(c.bar.ThumbOffset(), c.bar.ThumbFirst());
        EXPECT_LE(c.bar.ThumbOffset(), std::max(c.bar.ThumbFirst(), c.bar.ThumbLast()));
    }
    EXPECT_EQ(shortBar.Button(), 10);
}

TEST(GtScrollGeometry, TheThumbsEndsStandForTheRangesEnds)
{
    struct TEnds {
        int min, max, page;
    };
    for (const TEnds e : {TEnds{0, 100, 1}, TEnds{0, INT_MAX, 1}, TEnds{-50, 50, 10}, TEnds{INT_MIN, INT_MAX, 1},
                          TEnds{0, 1, 1}, TEnds{7, 7, 1}, TEnds{0, 100, 0}, TEnds{0, INT_MAX, 0}}) {
        SCOPED_TRACE(std::to_string(e.min) + ".." + std::to_string(e.max));
        // Each range is set at its minimum. PositionAt maps the thumb's first and last places back
        // to the range's start and to its last page's start, and pixels 50 beyond either end give
        // the same result as that end.
        const TGtScrollGeometry g = Bar(e.min, e.max, e.page, e.min);
        // For -50..50 with page 10 the last place stands for 50 - 10 + 1 = 41; for 7..7 both ends
        // give 7.
        EXPECT_EQ(g.PositionAt(g.ThumbFirst()), e.min);
        // The last page's start; with no page, the last position itself.
        EXPECT_EQ(g.PositionAt(g.ThumbLast()), e.max == e.min ? e.min : e.max - std::max(e.page, 1) + 1);
        EXPECT_EQ(g.PositionAt(g.ThumbFirst() - 50), e.min);
        EXPECT_EQ(g.PositionAt(g.ThumbLast() + 50), g.PositionAt(g.ThumbLast()));
    }
    // A thumb that fills its track stands for the start, not before it.
    auto full = Bar(0, 100, 1, 0);
    full.ThumbMode = etmFixed;
    full.FixedThumbSize = 166;
    // A fixed thumb of 166 leaves the track no free pixels, and its only place, 17, still maps to
    // 0.
    EXPECT_EQ(full.PositionAt(17), 0);
}

TEST(GtScrollGeometry, FindsThePartUnderAPoint)
{
    // Page 10 with secondary buttons; the thumb offset is passed in as 60 rather than derived.
    TGtScrollGeometry g = Bar(0, 100, 10, 0);
    g.SecondaryButtons = true;
    const int thumbAt = 60;
    // From the top, the first arrow covers 0 to 17, the secondary one 18 to 34, the track runs up
    // to 59 and the thumb starts at 60; from the bottom, the last arrow covers 184 to 199, its
    // secondary 166 to 183, and 165 is track.
    const std::pair<int, TGtScrollBarPart> cases[] = {
        {0, sbpLeftArrow},       {17, sbpLeftArrow},      {18, sbpLeftSndArrow}, {34, sbpLeftSndArrow},
        {35, sbpLeftTop},       {59, sbpLeftTop},        {60, sbpThumb},          {199, sbpRightArrow},
        {184, sbpRightArrow},   {183, sbpRightSndArrow}, {166, sbpRightSndArrow}, {165, sbpRightBottom},
    };
    for (auto [along, part] : cases) {
        SCOPED_TRACE(along);
        EXPECT_EQ(g.PartAt(along, 5, thumbAt), part);
    }
    // Points across the bar at -1 and 18 lie outside its 17-pixel breadth and hit nothing.
    EXPECT_EQ(g.PartAt(100, -1, thumbAt), sbpNowhere);
    EXPECT_EQ(g.PartAt(100, 18, thumbAt), sbpNowhere);
    g.ShowLeftArrows = false;
    // With the top arrows hidden, pixel 5 belongs to the track.
    EXPECT_EQ(g.PartAt(5, 5, thumbAt), sbpLeftTop);
}

TEST(GtMulDiv, RoundsAsTheSystemDoes)
{
    // 166 / 101 is 1.64 and rounds to 2; halves round away from zero, 1.5 to 2 and -1.5 to -2; a
    // zero divisor gives -1; and 166 × 4294967295 keeps its full value through the division.
    EXPECT_EQ(GtMulDiv(1, 166, 101), 2);
    EXPECT_EQ(GtMulDiv(-1, 166, 101), -2);
    EXPECT_EQ(GtMulDiv(3, 1, 2), 2);
    EXPECT_EQ(GtMulDiv(-3, 1, 2), -2);
    EXPECT_EQ(GtMulDiv(5, 5, 0), -1);
    EXPECT_EQ(GtMulDiv(166, 4294967295LL, 166), 4294967295LL);
}

// The bar without a window: what its properties, keys and messages do.
struct TBarFixture {
    TBarFixture()
    {
        bar.SetKind(sbVertical);
        // The log holds each event's code as a number with the position it carries, such as 1:51.
        bar.OnScroll = [this](TObject*, TGtScrollCode code, int& position, bool&) {
            log.push_back(std::to_string(code) + ":" + std::to_string(position));
        };
        bar.OnChange = [this](TObject*) { log.push_back("change"); };
    }
    TGtScrollBar bar{nullptr};
    tvmtest::TMessageLog log;
};

TEST(GtScrollBar, PositionsAreHeldInTheRange)
{
    TBarFixture f;
    // The event is told 500, the position asked for, while the bar keeps 100, its maximum.
    f.bar.SetPosition(500);
    EXPECT_EQ(f.bar.Position(), 100);
    EXPECT_EQ(f.log, (tvmtest::TMessageLog{"4:500"})) << "the event hears the position asked for";
    f.bar.SetMax(40);
    EXPECT_EQ(f.bar.Position(), 40);
    // Raising Min above Max lifts Max to 60, and the position with it.
    f.bar.SetMin(60);
    EXPECT_EQ(f.bar.Max(), 60) << "Max is raised to Min";
    EXPECT_EQ(f.bar.Position(), 60);
    f.bar.SetMax(100);
    f.bar.SetPage(500);
    EXPECT_EQ(f.bar.Page(), 500);
    // A negative page is ignored; the page of 500 stays until SetMax(80) shrinks the range to
    // 60..80, 21 positions, and the page is cut to that.
    f.bar.SetPage(-1);
    EXPECT_EQ(f.bar.Page(), 500);
    f.bar.SetMax(80);
    EXPECT_EQ(f.bar.Page(), 21) << "the page is cut to the range";
}

TEST(GtScrollBar, KeysScrollByLinesPagesAndToTheEnds)
{
    struct TKeyCase {
        WORD key;
        const char* logged;
    };
    // With page 10 at position 50, arrows step by one, Page Down and Page Up by 10, and Home and
    // End go to 0 and 100.
    const TKeyCase cases[] = {
        {VK_DOWN, "1:51"}, {VK_RIGHT, "1:51"}, {VK_UP, "0:49"},  {VK_LEFT, "0:49"},
        {VK_NEXT, "3:60"}, {VK_PRIOR, "2:40"}, {VK_HOME, "6:0"}, {VK_END, "7:100"},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        TBarFixture f;
        f.bar.SetPage(10);
        f.bar.SetPosition(50);
        f.log.clear();
        f.bar.Perform(WM_KEYDOWN, c.key);
        const std::string position = std::string(c.logged).substr(std::string(c.logged).find(':') + 1);
        // Each key logs its own code, then code 4 with the same position, then one change.
        EXPECT_EQ(f.log, (tvmtest::TMessageLog{c.logged, "4:" + position, "change"}));
        EXPECT_EQ(f.bar.Position(), std::stoi(position));
    }
    TBarFixture f;
    // Keys other than the arrows, the paging keys, Home and End log nothing.
    f.bar.Perform(WM_KEYDOWN, 'A');
    f.bar.Perform(WM_KEYDOWN, VK_RETURN);
    EXPECT_TRUE(f.log.empty());
}

TEST(GtScrollBar, ScrollEventsMayRefuseTheChange)
{
    TBarFixture f;
    f.bar.OnScroll = [&](TObject*, TGtScrollCode code, int& position, bool& doChange) {
        // The handler refuses line steps down but lets the rest through, moving any position it is
        // given 5 further on.
        doChange = code != escLineDown;
        position += 5;
    };
    f.bar.Perform(WM_KEYDOWN, VK_DOWN);
    // The refused step leaves the position at 0 and fires no OnChange, so the log stays empty.
    EXPECT_EQ(f.bar.Position(), 0);
    EXPECT_TRUE(f.log.empty());
    f.bar.Perform(WM_KEYDOWN, VK_END);
    // End asks for 100, the handler makes it 105, and the bar keeps 100.
    EXPECT_EQ(f.bar.Position(), 100) << "the handler's position is the one set, held in the range";
}

SCROLLINFO Info(UINT mask, int min, int max, UINT page, int position)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    info.nMin = min;
    info.nMax = max;
    info.nPage = page;
    info.nPos = position;
    return info;
}

TEST(GtScrollBar, AnswersTheStandardScrollBarMessages)
{
    struct TInfoCase {
        const char* name;
        SCROLLINFO info;
        int min, max, page, position;
    };
    // Traced from a bar at 80 in 0..100: a position sent with a range is held in the new range, 70
    // becoming 50. A range alone that leaves 80 outside it, 0..50, is not applied. An upside-down
    // range is not applied either, and neither is the position sent with it. A position alone
    // outside the range, 130, is ignored, while 30 inside is taken. The page reads 1 wherever none
    // is sent.
    const TInfoCase cases[] = {
        {"range and position", Info(SIF_RANGE | SIF_POS | SIF_PAGE, 10, 500, 20, 300), 10, 500, 20, 300},
        {"a position outside the range goes to its end", Info(SIF_RANGE | SIF_POS, 0, 50, 0, 70), 0, 50, 1, 50},
        {"a range that leaves the position out", Info(SIF_RANGE, 0, 50, 0, 0), 0, 100, 1, 80},
        {"a range around the position", Info(SIF_RANGE | SIF_PAGE, 0, 90, 5, 0), 0, 90, 5, 80},
        {"an upside-down range", Info(SIF_RANGE | SIF_POS, 50, 0, 0, 10), 0, 100, 1, 80},
        {"a position inside", Info(SIF_POS | SIF_PAGE, 0, 0, 7, 30), 0, 100, 7, 30},
        {"a position outside", Info(SIF_POS, 0, 0, 0, 130), 0, 100, 1, 80},
        {"a page alone", Info(SIF_PAGE, 0, 0, 9, 0), 0, 100, 9, 80},
    };
    for (const TInfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBarFixture f;
        f.bar.SetPosition(80);
        f.log.clear();
        SCROLLINFO info = c.info;
        // SBM_SETSCROLLINFO returns the resulting position.
        EXPECT_EQ(f.bar.Perform(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info)), c.position);
        SCROLLINFO read = Info(SIF_ALL, 0, 0, 0, 0);
        EXPECT_EQ(f.bar.Perform(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&read)), 1);
        EXPECT_EQ(read.nMin, c.min);
        EXPECT_EQ(read.nMax, c.max);
        EXPECT_EQ(read.nPage, static_cast<UINT>(c.page));
        EXPECT_EQ(read.nPos, c.position);
        // With no drag going on, the track position equals the position.
        EXPECT_EQ(read.nTrackPos, c.position);
        EXPECT_TRUE(f.log.empty()) << "no event fires";
    }
    TBarFixture f;
    SCROLLINFO small = Info(SIF_ALL, 0, 10, 1, 5);
    // A cbSize below SCROLLINFO's size makes SBM_GETSCROLLINFO return 0, and SBM_SETSCROLLINFO
    // leaves the range unchanged.
    small.cbSize = 20;
    EXPECT_EQ(f.bar.Perform(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&small)), 0);
    f.bar.Perform(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&small));
    EXPECT_EQ(f.bar.Max(), 100);
}

TEST(GtScrollBarStyles, ForwardsToItsBar)
{
    // Creating styles without a bar raises an Exception with this text.
    EXPECT_EQ(tvmtest::MessageOf<Exception>([] { TGtScrollBarStyles styles(nullptr); }),
              "No scrollbar specified when attempting to create TGtScrollBarStyles instance");
    TGtScrollBar vertical(nullptr);
    vertical.SetKind(sbVertical);
    TGtScrollBarStyles styles(&vertical);
    int changes = 0;
    styles.OnChange = [&](TObject*) { ++changes; };
    styles.SetWidth(25);
    EXPECT_EQ(vertical.Width(), 25);
    // A width of 0 puts back the system's vertical scroll bar width; each SetWidth call raises
    // OnChange once.
    styles.SetWidth(0);
    EXPECT_EQ(styles.Width(), GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(changes, 2);

    TGtScrollBar other(nullptr);
    TGtScrollBarStyles source(&other);
    source.SetFlat(false);
    source.SetSecondaryButtons(true);
    source.SetSecondBtnKind(sbkPage);
    source.SetThumbMode(etmFixed);
    source.SetMinThumbSize(9);
    // Assign copies the flat look, the secondary buttons and their kind, the thumb mode and the
    // least thumb size onto the bar, and the thumb size as the source reports it, here the
    // system's horizontal thumb width.
    styles.Assign(&source);
    EXPECT_FALSE(vertical.Flat());
    EXPECT_TRUE(vertical.SecondaryButtons());
    EXPECT_EQ(vertical.SecondBtnKind(), sbkPage);
    EXPECT_EQ(vertical.ThumbMode(), etmFixed);
    EXPECT_EQ(vertical.MinThumbSize(), 9);
    EXPECT_EQ(vertical.ThumbSize(), GetSystemMetrics(SM_CXHTHUMB)) << "the source's thumb as it has it";
}

}
