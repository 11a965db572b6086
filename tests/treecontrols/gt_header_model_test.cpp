/*
 * Checks the header's section model, mostly without a window: numbering, positions, width bounds,
 * hit testing, nesting, the sort mark, measured widths, sticky fitting and the streamed section
 * data. THeaderFixture builds a header from a list of widths and logs delete, move and show-hide
 * events, so tests check both the sections' state and the order of events. The stream tests save
 * sections with SaveToStream or the streamed properties and read them into a second header. They
 * also feed damaged and oldest-form bytes. The last tests use derived headers and a test form to
 * check the section factories, Loaded, menu names and a failure raised during an update.
 */
#include "GtHeader.h"

#include "Filer.h"
#include "FormBuilder.h"
#include "Menus.h"
#include "Streams.h"
#include "gui/ControlTestSupport.h"
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Opens the protected InResizeArea to the hit-testing test; otherwise it is the plain header.
class TTestHeader : public TGtHeader {
public:
    using TGtHeader::TGtHeader;
    using TGtHeader::InResizeArea;
};

// A header without a window, sections of the given widths in a row.
struct THeaderFixture {
    // The header has no owner and no window. Its width is set before the sections are added. Each
    // section's text is "s" plus the number it got on creation, so the log and Text checks can
    // tell sections apart after moves and renumbering.
    explicit THeaderFixture(std::vector<int> widths, int width = 400)
    {
        header.SetWidth(width);
        for (int w : widths) {
            TGtHeaderSection* section = header.Sections()->AddSection();
            section->SetWidth(w);
            section->SetText("s" + std::to_string(section->Number()));
        }
        // The events append to log in the order they fire, and tests compare the whole log.
        header.OnSectionDelete = [this](TCustomGtHeader*, TGtHeaderSection* s) {
            log.push_back("delete " + s->Text());
        };
        header.OnSectionMove = [this](TCustomGtHeader*, TGtHeaderSection* s, int from, int to) {
            log.push_back("move " + s->Text() + " " + std::to_string(from) + ">" + std::to_string(to));
        };
        header.OnSectionShowHide = [this](TCustomGtHeader*, TGtHeaderSection* s) {
            log.push_back("shown " + s->Text());
        };
    }
    // Looks up by display position, which moves and right-to-left order change, unlike a section's
    // number.
    TGtHeaderSection* At(int position) const { return header.Sections()->ItemByPosition(position); }
    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        for (int i = 0; i < header.Sections()->Count(); ++i) widths.push_back(At(i)->Width());
        return widths;
    }
    std::vector<int> Numbers() const
    {
        std::vector<int> numbers;
        for (int i = 0; i < header.Sections()->Count(); ++i) numbers.push_back(At(i)->Number());
        return numbers;
    }
    TTestHeader header{nullptr};
    std::vector<std::string> log;
};

TEST(GtHeaderSections, NumbersFollowSectionsAndCloseUpOnDelete)
{
    THeaderFixture f({100, 100, 100});
    // Moving the section at position 0 to position 2 fires the move event with both positions, as
    // the log shows.
    f.header.Sections()->MoveSection(f.At(0), 2);
    EXPECT_EQ(f.Numbers(), (std::vector<int>{1, 2, 0})) << "a moved section keeps its number";
    // Removes the section numbered 1 ("s1"). The rest renumber to their positions, so "s2" becomes
    // 0 and "s0" becomes 1.
    f.header.Sections()->DeleteSection(f.At(0));
    EXPECT_EQ(f.Numbers(), (std::vector<int>{0, 1})) << "deleting renumbers to the places";
    EXPECT_EQ(f.At(0)->Text(), "s2");
    // A section inserted at position 0 takes the next number, 2, and a tag that none of the others
    // has.
    TGtHeaderSection* added = f.header.Sections()->InsertSection(0);
    EXPECT_EQ(added->Number(), 2);
    EXPECT_EQ(f.header.Sections()->ItemByNumber(2), added);
    EXPECT_EQ(f.header.Sections()->FindByTag(added->UniqueTag()), added);
    EXPECT_NE(f.At(1)->UniqueTag(), added->UniqueTag());
    EXPECT_EQ(f.log, (std::vector<std::string>{"move s0 0>2", "delete s1"}));
    // Positions held the new section, s2 and s0, with numbers 2, 0 and 1; reversing them gives 1,
    // 0, 2.
    f.header.SetRightAlignedOrder(true);
    EXPECT_EQ(f.Numbers(), (std::vector<int>{1, 0, 2})) << "right to left, each keeping its number";

    EXPECT_EQ(tvmtest::MessageOf<EGtError>([&] { f.header.Sections()->DeleteSection(nullptr); }), "Invalid section");
    // With three sections, 3 is one past the last valid index and -1 is below the first.
    EXPECT_EQ(tvmtest::MessageOf<EGtError>([&] { f.header.InvalidateFrom(3); }), "Index out of bounds");
    EXPECT_EQ(tvmtest::MessageOf<EGtError>([&] { f.header.InvalidateFrom(-1); }), "Index out of bounds");
}

TEST(GtHeaderSections, WidthsStayWithinTheirBounds)
{
    THeaderFixture f({100});
    TGtHeaderSection* s = f.At(0);
    s->SetMinWidth(60);
    // 50 is under the least width of 60, so the width stays 100; it is not raised to 60.
    s->SetWidth(50);
    EXPECT_EQ(s->Width(), 100);
    s->SetMaxWidth(80);
    EXPECT_EQ(s->Width(), 80) << "a narrower bound takes the width with it";
    // A least width of 90 above the greatest width of 80 leaves no width that fits both, so the
    // section keeps 80.
    s->SetMinWidth(90);
    EXPECT_EQ(s->Width(), 80) << "no width fits both bounds: it stays";
}

TEST(GtHeaderSections, HitTestingFollowsVisibleWidthsAndTheScrollOffset)
{
    THeaderFixture f({100, 14, 100, 100});
    f.At(2)->SetVisible(false);
    // 100 + 14 + 100; the hidden section's 100 is not counted.
    EXPECT_EQ(f.header.SectionsWidth(), 214);
    EXPECT_EQ(f.At(3)->Left(), 114);
    EXPECT_EQ(f.At(2)->Right(), f.At(2)->Left()) << "a hidden section takes no room";
    struct THit {
        int x;
        int section;  // position, -1 for none
        int resizing; // position, -1 for none
    };
    // Section 0 is resized from 95 to 99, the 5 pixels before its edge, but not at 100, where
    // section 1 starts. Section 1, only 14 wide, is resized from 114 to 118, past its edge and
    // over section 3. The last section is resized from 209 to 218, on both sides of its edge at
    // 214, where no section lies beyond.
    const THit hits[] = {
        {0, 0, -1},  {50, 0, -1},  {94, 0, -1},   {95, 0, 0},    {99, 0, 0},   {100, 1, -1},
        {113, 1, -1}, {114, 3, 1}, {118, 3, 1},   {119, 3, -1},  {209, 3, 3},  {213, 3, 3},
        {214, -1, 3}, {218, -1, 3}, {219, -1, -1},
    };
    for (const THit& hit : hits) {
        SCOPED_TRACE(hit.x);
        TGtHeaderSection* under = f.header.GetSectionAt(hit.x);
        EXPECT_EQ(under ? under->Position() : -1, hit.section);
        TGtHeaderSection* resized = nullptr;
        const bool resizing = f.header.InResizeArea(hit.x, resized);
        EXPECT_EQ(resizing ? resized->Position() : -1, hit.resizing);
    }
    // Client x plus the scroll offset gives the place among the sections: 49 + 50 = 99 lies in
    // section 0, and 50 + 50 = 100 lies in section 1.
    f.header.SetLeftPos(50);
    EXPECT_EQ(f.header.GetSectionAt(49), f.At(0));
    EXPECT_EQ(f.header.GetSectionAt(50), f.At(1));
}

TEST(GtHeaderSections, ParentsNestSectionsWithoutLoops)
{
    THeaderFixture f({100, 100, 100});
    TGtHeaderSection* group = f.At(0);
    TGtHeaderSection* child = f.At(1);
    TGtHeaderSection* grandchild = f.At(2);
    // Each parent is made expandable first, since a section that cannot expand holds no children,
    // as the end of this test shows.
    group->SetExpandable(true);
    child->SetExpandable(true);
    child->SetParentSection(group);
    grandchild->SetParentSection(child);
    EXPECT_FALSE(child->Visible()) << "a collapsed parent hides its children";
    group->SetExpanded(true);
    child->SetExpanded(true);
    EXPECT_TRUE(grandchild->Visible());
    // The grandchild lies under the group, so taking it as the group's parent would close a loop,
    // and so would the group as its own parent.
    group->SetParentSection(grandchild);
    group->SetParentSection(group);
    EXPECT_EQ(group->ParentSection(), nullptr) << "a parent that would close a loop is refused";
    // Hiding the top of the chain hides the grandchild two levels down, not just the direct child.
    group->SetVisible(false);
    EXPECT_FALSE(grandchild->Visible());
    group->SetVisible(true);
    child->SetExpandable(false);
    EXPECT_EQ(grandchild->ParentSection(), nullptr) << "a section that cannot expand lets go of its children";
    f.header.Sections()->DeleteSection(group);
    EXPECT_EQ(child->ParentSection(), nullptr);
}

TEST(GtHeaderSections, OneSectionCarriesTheSortMark)
{
    THeaderFixture f({100, 100});
    f.At(0)->SetSortMode(hsmAscend);
    // Marking section 1 clears the mark that section 0 had.
    f.At(1)->SetSortMode(hsmDescend);
    EXPECT_EQ(f.At(0)->SortMode(), hsmNone);
    EXPECT_EQ(f.At(1)->SortMode(), hsmDescend);
    f.At(0)->SetLookupEnabled(true);
    // Turning the filter on clears the lookup set just before.
    f.At(0)->SetFilterEnabled(true);
    EXPECT_FALSE(f.At(0)->LookupEnabled()) << "a filter and a lookup exclude each other";
}

TEST(GtHeaderSections, MeasuredWidthsMakeRoomForWhatTheSectionShows)
{
    THeaderFixture f({100, 100, 100});
    int textWidth = 0;
    // textWidth receives the text's own width, and the result adds fixed room to it.
    const int text = f.header.MeasureSectionWidth(f.At(0), &textWidth);
    EXPECT_GT(textWidth, 0);
    EXPECT_EQ(text, 27 + textWidth) << "margins and the sort mark's room";
    f.At(1)->SetStyle(ElhsOwnerDraw);
    f.At(1)->SetFilterEnabled(true);
    f.header.OnMeasureSection = [](TCustomGtHeader*, TGtHeaderSection*, int& width) { width = 40; };
    // For an owner-drawn section, the event's 40 replaces the text's width, and the filter's
    // button adds 8 to the same 27.
    EXPECT_EQ(f.header.MeasureSectionWidth(f.At(1)), 27 + 8 + 40);
    f.At(2)->SetText("");
    f.At(2)->SetMinWidth(50);
    // With no text, 27 alone falls under the least width of 50, so the least width is returned.
    EXPECT_EQ(f.header.MeasureSectionWidth(f.At(2)), 50);
}

// ---- Sticky sections

TEST(GtHeaderSticky, WideningKeepsProportionsOnePixelShortOfTheWidth)
{
    THeaderFixture f({100, 300});
    // Sticky sections are scaled to the header's width less one pixel.
    f.header.SetStickySections(true);
    f.header.SetWidth(800);
    // Doubling the header from 400 to 800 doubles 100 to 200. The last section takes the rest of
    // 799, which is 599 rather than 600.
    EXPECT_EQ(f.Widths(), (std::vector<int>{200, 599}));
    f.header.SetWidth(400);
    // Halving back gives 100 and 299, again summing to 399.
    EXPECT_EQ(f.Widths(), (std::vector<int>{100, 299}));
}

TEST(GtHeaderSticky, AWiderSectionTakesFromTheOnesAfterIt)
{
    THeaderFixture f({100, 100, 199});
    f.header.SetStickySections(true);
    f.At(0)->SetWidth(200);
    // The 199 left after 200 (399 - 200) is shared by the later sections as 100 : 199, which gives
    // 67 and 132.
    EXPECT_EQ(f.Widths(), (std::vector<int>{200, 67, 132}));
    // The last section has nothing after it. The 399 - 200 - 150 = 49 left over goes to the middle
    // section, and the first keeps 200.
    f.At(2)->SetWidth(150);
    EXPECT_EQ(f.Widths(), (std::vector<int>{200, 49, 150}));

    // The middle section reaches the header's end: the ones after it have
    // no room to be scaled from, and take what is left.
    THeaderFixture g({100, 300, 0});
    g.header.SetStickySections(true);
    // 399 - 100 - 250 = 49.
    g.At(1)->SetWidth(250);
    EXPECT_EQ(g.Widths(), (std::vector<int>{100, 250, 49}));
}

TEST(GtHeaderSticky, FixedSectionsGiveWidthBackWhenTheHeaderGrows)
{
    THeaderFixture f({100, 100, 100}, 320);
    // No section is resizable, so fitting has to take width from fixed sections.
    for (int i = 0; i < 3; ++i) f.At(i)->SetResizable(false);
    f.header.SetStickySections(true);
    // With 149 pixels, the last section drops to 0 and the middle one to 49, while the first keeps
    // 100.
    f.header.SetWidth(150);
    EXPECT_EQ(f.Widths(), (std::vector<int>{100, 49, 0}));
    // At 320 there is room for all, and each returns to the 100 it had rather than a share of 319.
    f.header.SetWidth(320);
    EXPECT_EQ(f.Widths(), (std::vector<int>{100, 100, 100}));
}

TEST(GtHeaderSticky, FittingEndsWhateverTheWidths)
{
    // No resizable section has width left to give: the fixed one gives.
    THeaderFixture f({0, 0, 500}, 100);
    f.At(2)->SetResizable(false);
    f.header.SetStickySections(true);
    // The resizable sections are already 0 wide, so the fixed one shrinks to 99, the header's 100
    // less one.
    f.header.FitSections(nullptr);
    EXPECT_EQ(f.Widths(), (std::vector<int>{0, 0, 99}));
    // Only the section being set has width: it gives.
    THeaderFixture g({0, 500}, 100);
    g.header.SetStickySections(true);
    // Fitting around the section being set still shrinks that section when no other has width to
    // give.
    g.header.FitSections(g.At(1));
    EXPECT_EQ(g.Widths(), (std::vector<int>{0, 99}));
    // With no sections, fitting and a zero width both finish with nothing to lay out.
    THeaderFixture none({}, 100);
    none.header.SetStickySections(true);
    none.header.FitSections(nullptr);
    none.header.SetWidth(0);
    EXPECT_EQ(none.header.SectionsWidth(), 0);
}

TEST(GtHeaderSticky, HidingTheLastSectionGivesItsWidthToTheOthers)
{
    THeaderFixture f({100, 200}, 300);
    f.header.SetStickySections(true);
    // Hiding section 1 leaves section 0 alone, and it widens to 300 - 1.
    f.At(1)->SetVisible(false);
    EXPECT_EQ(f.At(0)->Width(), 299);
    f.At(1)->SetVisible(true);
    // Shown again, the two are fitted back into the same 299.
    EXPECT_EQ(f.header.SectionsWidth(), 299);
    // OnSectionShowHide fires for hiding and showing alike, so both changes log the same line.
    EXPECT_EQ(f.log, (std::vector<std::string>{"shown s1", "shown s1"}));
}

// ---- The "Data" property

std::vector<uint8_t> Bytes(TMemoryStream& stream)
{
    // Reads every byte from the start, and rewinds both before and after, so the same stream can
    // be loaded next.
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    return bytes;
}

void Load(TGtHeader& header, const std::vector<uint8_t>& bytes)
{
    // Copies the bytes into a new stream and rewinds it, so LoadFromStream meets them from their
    // start.
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    header.Sections()->LoadFromStream(stream);
}

TEST(GtHeaderData, SectionsRoundTripThroughTheirStream)
{
    THeaderFixture f({80, 90, 100});
    f.At(0)->SetExpandable(true);
    f.At(0)->SetExpanded(true);
    f.At(2)->SetParentSection(f.At(0));
    f.At(1)->SetSortMode(hsmAscend);
    f.At(1)->SetHint("sorted");
    f.At(1)->SetFieldType(sftDate);
    f.At(2)->SetTextLayout(tlBottom);
    // Moves s2 between the others, so the positions hold numbers 0, 2 and 1, and the saved order
    // differs from the numbering.
    f.header.Sections()->MoveSection(f.At(2), 1);
    TMemoryStream stream;
    f.header.Sections()->SaveToStream(stream);
    // Bytes leaves the stream at its start, so the copy below reads it from there.
    const auto written = Bytes(stream);

    THeaderFixture copy({50});
    // Loading replaces the copy's single section with the three saved ones.
    copy.header.Sections()->LoadFromStream(stream);
    ASSERT_EQ(copy.header.Sections()->Count(), 3);
    EXPECT_EQ(copy.Numbers(), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(copy.Widths(), (std::vector<int>{80, 100, 90}));
    // s2 is at position 1 and keeps s0, at position 0, as its parent.
    EXPECT_EQ(copy.At(1)->ParentSection(), copy.At(0));
    EXPECT_EQ(copy.At(2)->SortMode(), hsmAscend);
    EXPECT_EQ(copy.At(2)->Hint(), "sorted");
    EXPECT_EQ(copy.At(2)->FieldType(), sftDate);
    EXPECT_EQ(copy.At(1)->TextLayout(), tlBottom);
    TMemoryStream again;
    copy.header.Sections()->SaveToStream(again);
    // Saving the loaded sections gives back the same bytes, so a round trip loses and adds
    // nothing.
    EXPECT_EQ(Bytes(again), written);
}

TEST(GtHeaderData, DamagedStreamsRaiseAndLeaveTheSections)
{
    THeaderFixture f({80, 90});
    f.At(1)->SetExpandable(true);
    f.At(0)->SetParentSection(f.At(1));
    TMemoryStream stream;
    f.header.Sections()->SaveToStream(stream);
    // The offsets follow the current form: the count is at 4 and the first record at 8, with its
    // unique tag at 36 and its number at 40. Strings follow each 68-byte record.
    const auto whole = Bytes(stream);
    auto withInt = [&](size_t at, int32_t value) {
        auto bytes = whole;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // The loop's offset is the second record's parent number. 8 + 68 reaches the first text's
    // length, then 7 covers that length and "s0" with its zero, 5 the empty field name, 4 and 4
    // the empty menu and hint, and 8 goes into the record. Setting it to 0 puts s1 under s0 while
    // s0 is already under s1.
    const std::pair<const char*, std::vector<uint8_t>> damaged[] = {
        {"huge count", withInt(4, 0x7FFFFFFF)},
        {"negative count", withInt(4, -5)},
        {"huge text", withInt(8 + 68, 0x40000000)},
        {"cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 3)},
        {"a number twice", withInt(8 + 40, 1)},
        {"a tag twice", withInt(8 + 36, f.At(1)->UniqueTag())},
        // Each names the other as its parent.
        {"a loop of parents", withInt(8 + 68 + 7 + 5 + 4 + 4 + 8, 0)},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        THeaderFixture target({10, 20, 30});
        // A failed load raises EReadError, and the target keeps its own sections of 10, 20 and 30.
        EXPECT_THROW(Load(target.header, bytes), EReadError);
        EXPECT_EQ(target.Widths(), (std::vector<int>{10, 20, 30}));
    }

    THeaderFixture unknown({10});
    std::vector<uint8_t> seven(4);
    const int32_t marker = -7;
    std::memcpy(seven.data(), &marker, 4);
    // A -7 marker is not an error here either: the load goes through and leaves no sections.
    Load(unknown.header, seven);
    EXPECT_EQ(unknown.header.Sections()->Count(), 0);
}

TEST(GtHeaderData, TheHeaderStreamsItsSectionsAsItsDataProperty)
{
    THeaderFixture f({80, 90});
    f.At(1)->SetText("Size");
    TMemoryStream stream;
    // Writes the header's streamed properties, its section data among them.
    TWriter(stream).WriteProperties(f.header);
    stream.SetPosition(0);
    THeaderFixture copy({10, 20, 30});
    TReader(stream).ReadProperties(copy.header);
    EXPECT_EQ(copy.Widths(), (std::vector<int>{80, 90}));
    EXPECT_EQ(copy.At(1)->Text(), "Size");
    // The unique tag travels with the data, so the copy's tags match the source's.
    EXPECT_EQ(copy.At(1)->UniqueTag(), f.At(1)->UniqueTag());

    // Stored even when there are no sections: reading it takes them away.
    THeaderFixture empty({});
    TMemoryStream none;
    TWriter(none).WriteProperties(empty.header);
    none.SetPosition(0);
    // The empty header still wrote its section data, so reading it into copy clears the two
    // sections copy held.
    TReader(none).ReadProperties(copy.header);
    EXPECT_EQ(copy.header.Sections()->Count(), 0);
}

// Two sections in the oldest form the header wrote, which holds no tags.
std::vector<uint8_t> OldestForm()
{
    std::vector<uint8_t> bytes;
    auto put = [&](int32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    };
    // -4 marks the oldest form; 2 is the section count.
    put(-4);
    put(2);
    for (int number : {0, 1}) {
        std::vector<uint8_t> record(36);
        record[0] = 1;  // visible
        record[4] = 60;  // width
        record[20] = static_cast<uint8_t>(number);
        bytes.insert(bytes.end(), record.begin(), record.end());
        for (int text = 0; text < 2; ++text) {
            // Each of the two texts is a length of 1 followed by its zero, so both read as empty.
            put(1);
            bytes.push_back(0);
        }
    }
    return bytes;
}

TEST(GtHeaderData, OlderFormsKeepTheTagsTheSectionsWereGiven)
{
    THeaderFixture f({});
    // The oldest form holds no tags. The sections loaded from it get distinct ones, and FindByTag
    // finds each of them.
    Load(f.header, OldestForm());
    ASSERT_EQ(f.header.Sections()->Count(), 2);
    EXPECT_EQ(f.Widths(), (std::vector<int>{60, 60}));
    EXPECT_NE(f.At(0)->UniqueTag(), f.At(1)->UniqueTag());
    for (int i = 0; i < 2; ++i) EXPECT_EQ(f.header.Sections()->FindByTag(f.At(i)->UniqueTag()), f.At(i));
}

// ---- The component

class TGroupSection : public TGtHeaderSection {
public:
    using TGtHeaderSection::TGtHeaderSection;
};

// Overrides the factory that makes each section, so every new section is a TGroupSection.
class TGroupSections : public TGtHeaderSections {
public:
    using TGtHeaderSections::TGtHeaderSections;

protected:
    TGtHeaderSection* CreateSection() override { return new TGroupSection(Header()); }
};

// Overrides the factory for the section list and opens the protected Loaded to tests.
class TGroupHeader : public TGtHeader {
public:
    using TGtHeader::TGtHeader;
    using TGtHeader::Loaded;

protected:
    // Builds the list as TGroupSections, whose CreateSection above makes TGroupSection items.
    TGtHeaderSections* CreateSections() override { return new TGroupSections(this); }
};

TEST(GtHeaderComponent, ADerivedHeaderMakesItsOwnSections)
{
    TGroupHeader header(nullptr);
    EXPECT_TRUE(dynamic_cast<TGroupSections*>(header.Sections()));
    EXPECT_TRUE(dynamic_cast<TGroupSection*>(header.Sections()->AddSection()));
}

TEST(GtHeaderComponent, LoadedAttachesMenusAndAppliesTheOrderOnce)
{
    // Sections streamed with a menu's name, on a form that is built.
    THeaderFixture source({100, 300});
    TPopupMenu sourceMenu(nullptr);
    sourceMenu.SetName("mnuColumns");
    // The saved section carries the menu's name, to be matched against the components of the form
    // it loads on.
    source.At(1)->SetPopupMenu(&sourceMenu);
    TMemoryStream stream;
    source.header.Sections()->SaveToStream(stream);
    stream.SetPosition(0);

    // Between BeginLoading and EndLoading, the header reads the sections, then is made sticky and
    // right-to-left. The menu with the matching name is created only after the sections were read,
    // and after EndLoading it is attached and the order reversed.
    tvmtest::TTestForm form(nullptr, 420, 100);
    form.BeginLoading();
    auto* header = Place<TGroupHeader>(&form, &form, "hdrColumns", Bounds(0, 0, 400, 20));
    header->SetAlign(alNone);
    header->Sections()->LoadFromStream(stream);
    header->SetStickySections(true);
    header->SetRightAlignedOrder(true);
    auto* menu = NewComponent<TPopupMenu>(&form, "mnuColumns");
    form.EndLoading();
    TGtHeaderSections& sections = *header->Sections();
    EXPECT_EQ(sections.ItemByPosition(0)->Number(), 1) << "right to left";
    EXPECT_EQ(sections.ItemByPosition(0)->PopupMenu(), menu);
    // A second Loaded must not reverse the order back.
    header->Loaded();
    EXPECT_EQ(sections.ItemByPosition(0)->Number(), 1) << "reversed once, however often it loads";

    // The loaded widths in shown order are 300 and 100. Doubling the header to 800 gives 600, and
    // the other section takes 199 of the 799.
    header->SetWidth(800);
    EXPECT_EQ(sections.ItemByPosition(0)->Width(), 600) << "sticky from the widths it loaded";
    EXPECT_EQ(sections.ItemByPosition(1)->Width(), 199);
}

TEST(GtHeaderComponent, SectionsSavedRightToLeftComeBackAsTheyWereShown)
{
    THeaderFixture source({100, 200, 300});
    source.header.SetRightAlignedOrder(true);
    ASSERT_EQ(source.Numbers(), (std::vector<int>{2, 1, 0}));
    TMemoryStream stream;
    source.header.Sections()->SaveToStream(stream);

    THeaderFixture copy({});
    // Right-to-left is set while loading, so the order is applied to the loaded sections once and
    // matches what the source showed.
    copy.header.BeginLoading();
    copy.header.SetRightAlignedOrder(true);
    Load(copy.header, Bytes(stream));
    copy.header.EndLoading();
    EXPECT_EQ(copy.Numbers(), (std::vector<int>{2, 1, 0}));
}

TEST(GtHeaderComponent, AssignCopiesTheColumnsLookButNotItsField)
{
    THeaderFixture f({100, 100});
    TGtHeaderSection* target = f.At(0);
    target->SetFieldName("name");
    target->SetFieldType(sftNumber);
    target->SetSortMode(hsmAscend);
    THeaderFixture other({70});
    TGtHeaderSection* source = other.At(0);
    source->SetText("Size");
    source->SetFieldName("size");
    source->SetFieldType(sftDate);
    source->SetHint("bytes");
    source->SetAlignment(hsaRight);
    // Section 1's mark is set before Assign, so the sort mode Assign brings has to clear it.
    f.At(1)->SetSortMode(hsmDescend);
    source->SetSortMode(hsmAscend);
    // Assign copies text, width, hint, alignment and sort mode from the other header's section,
    // but keeps the target's field name and type.
    target->Assign(source);
    EXPECT_EQ(target->Text(), "Size");
    EXPECT_EQ(target->Width(), 70);
    EXPECT_EQ(target->Hint(), "bytes");
    EXPECT_EQ(target->Alignment(), hsaRight);
    EXPECT_EQ(target->FieldName(), "name");
    EXPECT_EQ(target->FieldType(), sftNumber);
    EXPECT_EQ(target->SortMode(), hsmAscend);
    EXPECT_EQ(f.At(1)->SortMode(), hsmNone) << "one sort mark in the header";
}

TEST(GtHeaderComponent, AFailedInsertLeavesTheHeaderUpdating)
{
    THeaderFixture f({100});
    // Positions 5 and -1 fall outside a one-section list; both raise and leave the count at 1.
    EXPECT_THROW(f.header.Sections()->InsertSection(5), EGtListError);
    EXPECT_THROW(f.header.Sections()->InsertSection(-1), EGtListError);
    EXPECT_EQ(f.header.Sections()->Count(), 1);

    tvmtest::TTestForm form(nullptr, 300, 60);
    TGtHeader header(&form);
    header.SetParent(&form);
    form.Show();
    // The event raises after the section has been added, while the header is updating.
    header.OnSectionCreate = [](TCustomGtHeader*, TGtHeaderSection*) { throw Exception("refused"); };
    EXPECT_THROW(header.Sections()->AddSection(), Exception);
    EXPECT_EQ(header.Sections()->Count(), 1) << "the section stays";
    // After a repaint is requested and run, no region should remain to paint. That holds only if
    // the failed add let the header update again.
    header.Invalidate();
    header.Update();
    EXPECT_FALSE(GetUpdateRect(header.Handle(), nullptr, FALSE)) << "updates run again";
}

}
