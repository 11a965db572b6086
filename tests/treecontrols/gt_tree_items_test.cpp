// The tree's items without a window: structure, the flat pre-order, focus
// and selection, sorting and the item stream.
#include "GtTree.h"
#include "GtTreeView.h"

#include "Filer.h"
#include "ImageList.h"
#include "Streams.h"
#include "PointerInput.h"
#include "core/FreedWatch.h"
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

// A tree of three levels: A (A1 (A1a, A1b), A2), B, C (C1).
struct TTreeFixture {
    // The items are added inside BeginUpdate and EndUpdate, and the handlers are attached only
    // afterwards, so the log starts empty.
    TTreeFixture()
    {
        TGtTreeItems& items = *tree.Items();
        items.BeginUpdate();
        a = items.AddItem(nullptr, "A");
        a1 = items.AddChild(a, "A1");
        items.AddChild(a1, "A1a");
        items.AddChild(a1, "A1b");
        items.AddChild(a, "A2");
        b = items.AddItem(nullptr, "B");
        c = items.AddItem(nullptr, "C");
        items.AddChild(c, "C1");
        items.EndUpdate();
        // Each handler logs its event word followed by the item's text, for example "expand A".
        auto record = [this](const char* what) {
            return [this, what](TObject*, TGtTreeItem* item) { log.push_back(what + item->Text()); };
        };
        tree.OnItemExpand = record("expand ");
        tree.OnItemCollapse = record("collapse ");
        tree.OnItemDeletion = record("delete ");
        tree.OnItemSelectedChange = record("selected ");
    }
    // Every item's text in the flat list's order, each indented by level.
    std::string Flat() const
    {
        std::string flat;
        for (int i = 0; i < tree.Items()->Count(); ++i) {
            TGtTreeItem* item = tree.Items()->Item(i);
            if (!flat.empty()) flat += ' ';
            flat += std::string(static_cast<size_t>(item->Level()), '.') + item->Text();
        }
        return flat;
    }
    // Iterate with true visits only the items that are shown; the fresh fixture, all collapsed,
    // gives 3.
    int Visible()
    {
        int count = 0;
        tree.Items()->Iterate(true, [&](TGtTreeItem*, int, bool&, void*, TCustomGtTree*) { ++count; }, nullptr);
        return count;
    }
    // Searches the flat list and returns the first item with that text, or nullptr.
    TGtTreeItem* Find(const std::string& text) const
    {
        for (int i = 0; i < tree.Items()->Count(); ++i)
            if (tree.Items()->Item(i)->Text() == text) return tree.Items()->Item(i);
        return nullptr;
    }
    // The tree has no owner and no window, so only the item logic runs.
    TGtTree tree{nullptr};
    TGtTreeItem* a = nullptr;
    TGtTreeItem* a1 = nullptr;
    TGtTreeItem* b = nullptr;
    TGtTreeItem* c = nullptr;
    TLog log;
};

TEST(GtTreeItems, ChangesKeepTheFlatListInPreOrder)
{
    struct TCase {
        const char* name;
        std::function<void(TTreeFixture&)> change;
        const char* flat;
        int visible;
    };
    // MoveToIns(nullptr, 3) puts A after its two siblings, and MoveToItem(f.a, 4) puts C in front
    // of A. Visible counts: expanding A alone shows A, A1, A2, B and C (5); a full expand shows
    // all 8; collapsing A after a full expand leaves A, B, C and C1 (4).
    const TCase cases[] = {
        {"as built", [](TTreeFixture&) {}, "A .A1 ..A1a ..A1b .A2 B C .C1", 3},
        {"insert first", [](TTreeFixture& f) { f.tree.Items()->AddChildFirst(f.a1, "A1-"); },
         "A .A1 ..A1- ..A1a ..A1b .A2 B C .C1", 3},
        {"insert after the last child", [](TTreeFixture& f) { f.tree.Items()->InsertAfter(f.Find("A2"), "A3"); },
         "A .A1 ..A1a ..A1b .A2 .A3 B C .C1", 3},
        {"move a subtree to the end", [](TTreeFixture& f) { f.a1->MoveTo(f.c); },
         "A .A2 B C .C1 .A1 ..A1a ..A1b", 3},
        {"move the first of three siblings to index 3", [](TTreeFixture& f) { f.a->MoveToIns(nullptr, 3); },
         "B C .C1 A .A1 ..A1a ..A1b .A2", 3},
        {"move before an item", [](TTreeFixture& f) { f.c->MoveToItem(f.a, 4); },
         "C .C1 A .A1 ..A1a ..A1b .A2 B", 3},
        {"delete a subtree", [](TTreeFixture& f) { f.a1->Delete(); }, "A .A2 B C .C1", 3},
        {"expand one", [](TTreeFixture& f) { f.a->Expand(false); }, "A .A1 ..A1a ..A1b .A2 B C .C1", 5},
        {"expand all", [](TTreeFixture& f) { f.tree.FullExpand(); }, "A .A1 ..A1a ..A1b .A2 B C .C1", 8},
        {"collapse a parent", [](TTreeFixture& f) {
             f.tree.FullExpand();
             f.a->Collapse(false);
         }, "A .A1 ..A1a ..A1b .A2 B C .C1", 4},
        {"clear", [](TTreeFixture& f) { f.tree.Items()->Clear(); }, "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeFixture f;
        c.change(f);
        EXPECT_EQ(f.Flat(), c.flat);
        EXPECT_EQ(f.Visible(), c.visible);
        // After each change every item must agree with its flat place, with the next flat entry,
        // and with its parent's list of children.
        for (int i = 0; i < f.tree.Items()->Count(); ++i) {
            TGtTreeItem* item = f.tree.Items()->Item(i);
            EXPECT_EQ(item->AbsoluteIndex(), i);
            // For the last item Item(i + 1) is out of range and gives nullptr, as GetNext must.
            EXPECT_EQ(item->GetNext(), f.tree.Items()->Item(i + 1));
            // Top-level items report no parent but sit among the root's children.
            TGtTreeItem* parent = item->Parent() ? item->Parent() : f.tree.Root();
            EXPECT_EQ(parent->Children(item->Index()), item);
        }
    }
}

TEST(GtTreeItems, StructureAndTheEventsInOrder)
{
    TTreeFixture f;
    EXPECT_EQ(f.b->Index(), 1) << "a top-level item counts among the root's children";
    EXPECT_EQ(f.b->Parent(), nullptr);
    EXPECT_EQ(f.a1->GetLastSubItem()->Text(), "A1b");
    EXPECT_TRUE(f.Find("A1b")->IsUnder(f.a));
    // No item counts as under nullptr.
    EXPECT_FALSE(f.a->IsUnder(nullptr));
    EXPECT_EQ(f.tree.Items()->Item(-1), nullptr);
    EXPECT_EQ(f.tree.Items()->Item(f.tree.Items()->Count()), nullptr);

    f.tree.FullExpand();
    f.log.clear();
    // A recursive collapse reports A and then each descendant in pre-order, leaves included.
    f.a->Collapse(true);
    f.c->Expand(false);
    f.Find("C1")->Delete();
    EXPECT_EQ(f.log, (TLog{"collapse A", "collapse A1", "collapse A1a", "collapse A1b", "collapse A2", "expand C",
                           "delete C1"}));
    // Deleting the only child leaves C with no children at all.
    EXPECT_EQ(f.c->Count(), 0);
    EXPECT_EQ(f.c->GetFirstChild(), nullptr);

    bool refuse = true;
    // The veto handler sets can to false while refuse holds, so the next Expand does nothing.
    f.tree.OnItemExpanding = [&](TObject*, TGtTreeItem*, bool& can) { can = !refuse; };
    f.a->Expand(false);
    EXPECT_FALSE(f.a->Expanded()) << "the handler refused";
    // Neither nullptr nor the root can be deleted: the count stays at 7, the 8 items minus C1.
    f.tree.Items()->Delete(nullptr);
    f.tree.Items()->Delete(f.tree.Root());
    EXPECT_EQ(f.tree.Items()->Count(), 7);
}

TEST(GtTreeItems, ErrorsLeaveTheTreeAsItWas)
{
    TTreeFixture f;
    const std::string before = f.Flat();
    // Each refused call must leave the flat text unchanged, which the last line checks.
    EXPECT_EQ(tvmtest::MessageOf<EGtTreeError>([&] { f.a->MoveTo(f.Find("A1a")); }),
              "Can't move Item to one of its subitems.");
    // A has two children, so index 3 is past the end.
    EXPECT_EQ(tvmtest::MessageOf<EGtTreeError>([&] { f.tree.Items()->InsertItemAt(3, f.a); }),
              "GtTree item index out of bounds.");
    EXPECT_THROW(f.tree.Items()->InsertItemAt(-1, nullptr), EGtTreeError);
    EXPECT_EQ(tvmtest::MessageOf<EGtTreeError>([&] { f.b->MoveToItem(nullptr, 0); }), "GtTree item not specified");
    EXPECT_THROW(f.tree.SetTopItem(nullptr), EGtTreeError);
    EXPECT_EQ(f.Flat(), before);
}

TEST(GtTreeItems, ARaisingHandlerPassesOnAndLeavesNoUpdateOpen)
{
    TTreeFixture f;
    EXPECT_TRUE(f.tree.MultiSelect()) << "a new tree selects several items";
    // Throws while FullExpand is part-way through A's branch.
    f.tree.OnItemExpand = [](TObject*, TGtTreeItem* item) {
        if (item->Text() == "A1") throw std::runtime_error("expand");
    };
    EXPECT_THROW(f.tree.FullExpand(), std::runtime_error);
    // The exception passes out of FullExpand, and the update FullExpand began is closed anyway.
    EXPECT_FALSE(f.tree.IsUpdating());

    // The sort pending at the end of the update raises as well, while the
    // first exception is on its way: the first one arrives.
    f.tree.OnItemExpand = nullptr;
    // With smAdd a text change inside an update leaves a sort pending for the update's end.
    f.tree.SortMode = smAdd;
    f.tree.OnSortBegin = [](TObject*) { throw std::logic_error("sort"); };
    // The scope ends during unwinding and runs the pending sort, whose logic_error must not take
    // the place of the runtime_error.
    EXPECT_THROW(
        {
            const TGtUpdateScope update(f.tree);
            f.b->SetText("Z");
            throw std::runtime_error("first");
        },
        std::runtime_error);
    EXPECT_FALSE(f.tree.IsUpdating());
    // Outside an update the text change sorts at once, and OnSortBegin's exception comes straight
    // out.
    EXPECT_THROW(f.c->SetText("Y"), std::logic_error) << "alone, the sort's own exception passes on";
    EXPECT_FALSE(f.tree.IsUpdating());
}

TEST(GtTreeSort, ARaisingCompareHandlerLeavesNoKeyBehind)
{
    TTreeFixture f;
    TGtHeaderSection* name = f.tree.HeaderSections()->AddSection();
    f.tree.SetShowColumns(true);
    name->SetSortMode(hsmAscend);
    name->SetFieldType(sftCustom);
    // A custom field type sends every compare to this handler, which throws on its first call.
    f.tree.OnCompareItems = [](TObject*, TGtTreeItem*, TGtTreeItem*, int&) { throw std::runtime_error("compare"); };
    EXPECT_THROW(f.tree.Sort(false), std::runtime_error);
    // The keys of that sort held the old texts.
    f.a->SetText("c");
    f.c->SetText("a");
    name->SetFieldType(sftText);
    f.tree.Sort(false);
    EXPECT_EQ(f.tree.Root()->GetFirstChild(), f.c);
    EXPECT_EQ(f.tree.Root()->GetLastChild(), f.a);
}

TEST(GtTreeItems, CheckBoxesAndVisibility)
{
    TTreeFixture f;
    TGtTreeItems& items = *f.tree.Items();
    TGtTreeItem* r1 = items.AddChild(f.b, "r1");
    TGtTreeItem* r2 = items.AddChild(f.b, "r2");
    TGtTreeItem* box = items.AddChild(f.b, "box");
    // Both radio buttons are B's children; box stays a plain check box.
    for (TGtTreeItem* radio : {r1, r2}) radio->SetCheckBoxType(ectRadioButton);
    r2->SetChecked(true);
    box->SetChecked(true);
    // Checking r1 unchecks its radio sibling r2 but leaves the check box alone.
    r1->SetChecked(true);
    EXPECT_TRUE(r1->Checked());
    EXPECT_FALSE(r2->Checked()) << "one radio button of the siblings";
    EXPECT_TRUE(box->Checked()) << "a plain check box stays";

    TGtTreeItem* deep = f.Find("A1a");
    for (TGtTreeItem* item : {f.a, f.a1, deep}) item->SetHidden(true);
    // Making A1a fully visible unhides its hidden ancestors A and A1.
    deep->SetFullyVisible(true);
    EXPECT_FALSE(f.a->Hidden());
    EXPECT_FALSE(f.a1->Hidden());
    EXPECT_TRUE(deep->FullyVisible());
}

TEST(GtTreeItems, IteratingFromACollapsedBranchGoesOnAfterIt)
{
    TTreeFixture f;
    TLog seen;
    auto note = [&](TGtTreeItem* item, int, bool&, void*, TCustomGtTree*) { seen.push_back(item->Text()); };
    // A1a lies in a collapsed branch, so a walk of shown items starting there goes on with the
    // next shown items, B and C.
    f.tree.Items()->IterateFrom(true, note, nullptr, f.Find("A1a"));
    EXPECT_EQ(seen, (TLog{"B", "C"}));
    seen.clear();
    // Without the shown-only filter the walk starts at the given item itself.
    f.tree.Items()->IterateFrom(false, note, nullptr, f.Find("A1b"));
    EXPECT_EQ(seen, (TLog{"A1b", "A2", "B", "C", "C1"}));
    seen.clear();
    // The backward walk also includes its start, then goes back through pre-order to A.
    f.tree.Items()->IterateBackFrom(false, note, nullptr, f.Find("A2"));
    EXPECT_EQ(seen, (TLog{"A2", "A1b", "A1a", "A1", "A"}));
    // No item matches, so the search returns nullptr.
    EXPECT_EQ(f.tree.Items()->LookForItem(nullptr, 0, false, false, false, nullptr,
                                          [](TGtTreeItem* item, void*) { return item->Text() == "Z"; }),
              nullptr);
}

TEST(GtTreeItems, SiblingsKnowTheirPlacesWhereverOneComesOrGoes)
{
    // Children come and go at the front, in the middle and at the end,
    // down to none and up again, between two top-level neighbours.
    TGtTree tree(nullptr);
    TGtTreeItems& items = *tree.Items();
    items.AddItem(nullptr, "before");
    TGtTreeItem* parent = items.AddItem(nullptr, "parent");
    items.AddItem(nullptr, "after");
    std::vector<std::string> expected;
    uint32_t seed = 12345;
    // A fixed linear congruential generator keeps the 400 steps the same on every run; the high
    // bits are taken because they vary more than the low ones.
    auto next = [&](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % range);
    };
    for (int step = 0; step < 400; ++step) {
        const int count = parent->Count();
        // Mostly growing at first, then mostly shrinking to nothing.
        const bool insert = count == 0 || next(100) < (step < 200 ? 70 : 30);
        // An insert may go at index count, the end; a delete picks from 0 to count - 1.
        const int place = next(static_cast<uint32_t>(count + (insert ? 1 : 0)));
        if (insert) {
            const std::string text = "c" + std::to_string(step);
            items.InsertItemAt(place, parent)->SetText(text);
            // The vector mirrors the children so that each step can be checked against it.
            expected.insert(expected.begin() + place, text);
        } else {
            parent->Children(place)->Delete();
            expected.erase(expected.begin() + place);
        }
        ASSERT_EQ(parent->Count(), static_cast<int>(expected.size())) << step;
        for (int i = 0; i < parent->Count(); ++i) {
            TGtTreeItem* child = parent->Children(i);
            ASSERT_EQ(child->Text(), expected[static_cast<size_t>(i)]) << step;
            ASSERT_EQ(child->Index(), i) << step;
            // "before" is at 0 and parent at 1, and the children have no children of their own, so
            // child i sits at flat index 2 + i.
            ASSERT_EQ(child->AbsoluteIndex(), 2 + i) << step;
            ASSERT_EQ(child->GetPrevSibling(), i > 0 ? parent->Children(i - 1) : nullptr) << step;
        }
        // Whatever happened, "after" follows the last child in the flat list and stays third among
        // the top-level items.
        ASSERT_EQ(items.Item(2 + parent->Count())->Text(), "after") << step;
        ASSERT_EQ(items.Item(2 + parent->Count())->Index(), 2) << step;
    }
}

// Three groups of children, filled by turns: each group takes several of
// the runs the flat list keeps its entries in.
struct TBranchesFixture {
    // Each of the three groups gets 1500 children, so a fresh fixture holds 3 + 4500 items.
    static constexpr int Children = 1500;
    TBranchesFixture()
    {
        TGtTreeItems& items = *tree.Items();
        items.BeginUpdate();
        for (const char* name : {"A", "B", "C"}) groups.push_back(items.AddItem(nullptr, name));
        // Adds round-robin, one child per group per pass, so each group's children arrive
        // interleaved with the other groups'.
        for (int i = 0; i < Children; ++i)
            for (TGtTreeItem* group : groups) items.AddChild(group, group->Text() + std::to_string(i));
        items.EndUpdate();
    }
    // The items in pre-order, as their children lists give it.
    std::vector<TGtTreeItem*> Walked() const
    {
        // Iterate with false walks every item along the children lists, independent of the flat
        // list's own order.
        std::vector<TGtTreeItem*> walked;
        tree.Items()->Iterate(
            false, [&](TGtTreeItem* item, int, bool&, void*, TCustomGtTree*) { walked.push_back(item); }, nullptr);
        return walked;
    }
    // The flat list holds them in that order, and each knows its place.
    testing::AssertionResult FlatInPreOrder() const
    {
        const std::vector<TGtTreeItem*> walked = Walked();
        // Catches a flat list holding more or fewer entries than the tree has items.
        if (tree.Items()->Count() != static_cast<int>(walked.size()))
            return testing::AssertionFailure() << tree.Items()->Count() << " items listed, " << walked.size()
                                               << " walked";
        for (int i = 0; i < static_cast<int>(walked.size()); ++i) {
            TGtTreeItem* item = walked[static_cast<size_t>(i)];
            // Both the entry at i and the item's own AbsoluteIndex must say i.
            if (tree.Items()->Item(i) != item || item->AbsoluteIndex() != i)
                return testing::AssertionFailure() << item->Text() << " walked at " << i << ", listed at "
                                                   << item->AbsoluteIndex();
        }
        return testing::AssertionSuccess();
    }
    TGtTree tree{nullptr};
    std::vector<TGtTreeItem*> groups;
};

TEST(GtTreeItems, LargeBranchesKeepTheFlatListInPreOrder)
{
    constexpr int N = TBranchesFixture::Children;
    struct TCase {
        const char* name;
        std::function<void(TBranchesFixture&)> change;
        int count;
    };
    // With N = 1500: deleting a group removes 1 + N items; clearing one removes N; keeping every
    // tenth child of the middle group leaves N / 10 = 150 of them; N children added at the front
    // make 3 + 4N.
    const TCase cases[] = {
        {"filled by turns", [](TBranchesFixture&) {}, 3 + 3 * N},
        {"the first group deleted", [](TBranchesFixture& f) { f.groups[0]->Delete(); }, 2 + 2 * N},
        {"the middle group deleted", [](TBranchesFixture& f) { f.groups[1]->Delete(); }, 2 + 2 * N},
        {"the middle group's children cleared", [](TBranchesFixture& f) { f.groups[1]->Clear(); }, 3 + 2 * N},
        {"all but every tenth child of the middle group deleted",
         [](TBranchesFixture& f) {
             // Deletes from the back so the indices still to visit keep pointing at the same
             // children.
             for (int i = N - 1; i >= 0; --i)
                 if (i % 10) f.groups[1]->Children(i)->Delete();
         },
         3 + 2 * N + N / 10},
        {"children added at the front of the middle group",
         [](TBranchesFixture& f) {
             for (int i = 0; i < N; ++i) f.tree.Items()->AddChildFirst(f.groups[1], "B-" + std::to_string(i));
         },
         3 + 4 * N},
        {"the first group moved under the last", [](TBranchesFixture& f) { f.groups[0]->MoveTo(f.groups[2]); },
         3 + 3 * N},
        {"the last group moved to the front", [](TBranchesFixture& f) { f.groups[2]->MoveToIns(nullptr, 0); },
         3 + 3 * N},
        {"the middle group sorted backwards",
         [](TBranchesFixture& f) {
             f.tree.OnCompareItems = [](TObject*, TGtTreeItem* x, TGtTreeItem* y, int& res) {
                 res = y->Text().compare(x->Text());
             };
             f.groups[1]->Sort(false);
         },
         3 + 3 * N},
        {"loaded again into itself",
         [](TBranchesFixture& f) {
             TMemoryStream stream;
             f.tree.Items()->SaveToStream(stream);
             stream.SetPosition(0);
             f.tree.Items()->LoadFromStream(stream);
         },
         3 + 3 * N},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBranchesFixture f;
        // Each change runs inside an update, so the flat list is mended at EndUpdate before the
        // checks.
        f.tree.Items()->BeginUpdate();
        c.change(f);
        f.tree.Items()->EndUpdate();
        EXPECT_EQ(f.tree.Items()->Count(), c.count);
        EXPECT_TRUE(f.FlatInPreOrder());
        // New items, at either end, take the places of those that left.
        TGtTreeItems& items = *f.tree.Items();
        // A new top-level item with a child at the end, then a child at the front of the first
        // item, to fill places left free at both ends.
        items.AddChildFirst(items.AddItem(nullptr, "last"), "under the last");
        items.AddChildFirst(items.Item(0), "under the first");
        EXPECT_TRUE(f.FlatInPreOrder());
    }
}

TEST(GtTreeItems, ALargeBranchDeletedTellsOfEachItemWhileTheListStillHoldsIt)
{
    // Each item is told of after everything below it and after its later
    // siblings; while it is told of, it and the items not yet told of keep
    // their places, and the count is theirs.
    struct TCase {
        const char* name;
        std::function<void(TBranchesFixture&)> remove;
        std::function<bool(TBranchesFixture&, TGtTreeItem*)> goes;
    };
    const TCase cases[] = {
        {"the middle group", [](TBranchesFixture& f) { f.groups[1]->Delete(); },
         [](TBranchesFixture& f, TGtTreeItem* item) { return item->IsUnder(f.groups[1]); }},
        {"the middle group's children", [](TBranchesFixture& f) { f.groups[1]->Clear(); },
         [](TBranchesFixture& f, TGtTreeItem* item) { return item != f.groups[1] && item->IsUnder(f.groups[1]); }},
        {"the whole tree", [](TBranchesFixture& f) { f.tree.Items()->Clear(); },
         [](TBranchesFixture&, TGtTreeItem*) { return true; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBranchesFixture f;
        struct TPlace {
            std::string text;
            int index;
            int count;
        };
        std::vector<TPlace> expected;
        const std::vector<TGtTreeItem*> walked = f.Walked();
        int count = f.tree.Items()->Count();
        // Walks pre-order backwards, so every expected entry is one whose later siblings and
        // descendants were already told of.
        for (int i = count - 1; i >= 0; --i) {
            TGtTreeItem* item = walked[static_cast<size_t>(i)];
            // Records the count before the decrement: for the whole tree the first report is at
            // index 4502 with a count of 4503.
            if (c.goes(f, item)) expected.push_back({item->Text(), i, count--});
        }
        std::vector<TPlace> told;
        f.tree.OnItemDeletion = [&](TObject*, TGtTreeItem* item) {
            // Reads the item's place and the list count at the moment the handler runs.
            told.push_back({item->Text(), item->AbsoluteIndex(), f.tree.Items()->Count()});
        };
        c.remove(f);
        ASSERT_EQ(told.size(), expected.size());
        for (size_t i = 0; i < told.size(); ++i) {
            ASSERT_EQ(told[i].text, expected[i].text) << i;
            ASSERT_EQ(told[i].index, expected[i].index) << told[i].text;
            ASSERT_EQ(told[i].count, expected[i].count) << told[i].text;
        }
        EXPECT_TRUE(f.FlatInPreOrder());
    }
}

TEST(GtTreeItems, TheTopIndexOfATreeWithoutAWindowAsksNothingBack)
{
    // The vertical bar's range stays at its first 0..100 until there is a
    // window.
    TGtTree tree(nullptr);
    TGtTreeItems& items = *tree.Items();
    items.BeginUpdate();
    for (int i = 0; i < 150; ++i) items.AddItem(nullptr, "Item " + std::to_string(i));
    items.EndUpdate();
    // Asks for a top index past the last item; the assertions only bound where it ends.
    tree.SetTopIndex(200);
    EXPECT_GT(tree.TopIndex(), 100);
    EXPECT_LT(tree.TopIndex(), 150);
    // Bringing item 120 into view makes it the top item.
    tree.EnsureVisible(items.Item(120));
    EXPECT_EQ(tree.TopIndex(), 120);
    EXPECT_TRUE(tree.IsInView(items.Item(120)));
}

// ---- Focus and selection

TEST(GtTreeFocus, WithoutMultiSelectTheSelectedItemFollowsTheFocus)
{
    TTreeFixture f;
    f.tree.SetMultiSelect(false);
    // Without multi-select, focusing B selects it too.
    f.tree.SetItemFocused(f.b);
    EXPECT_EQ(f.tree.Selected(), f.b);
    EXPECT_TRUE(f.b->Selected());
    f.tree.SetSelected(f.c);
    EXPECT_EQ(f.tree.ItemFocused(), f.c);
    EXPECT_FALSE(f.b->Selected());
    EXPECT_EQ(f.tree.SelectedCount(), 1);
    // Selection changes are reported both ways: B selected, B deselected, then C selected.
    EXPECT_EQ(f.log, (TLog{"selected B", "selected B", "selected C"}));

    int focusEvents = 0;
    f.tree.OnItemFocused = [&](TObject*) { ++focusEvents; };
    // Focusing the item that already has the focus raises no focus event.
    f.tree.SetItemFocused(f.c);
    EXPECT_EQ(focusEvents, 0) << "already focused";
    // With AllowFocused off, the focus cannot move, so C keeps it.
    f.tree.AllowFocused = false;
    f.tree.SetItemFocused(f.b);
    EXPECT_EQ(f.tree.ItemFocused(), f.c);
}

TEST(GtTreeFocus, TheSelectionListKeepsTheOrderOfSelecting)
{
    TTreeFixture f;
    f.tree.SetMultiSelect(true);
    f.c->SetSelected(true);
    f.a->SetSelected(true);
    f.b->SetSelected(true);
    // GetNextSelected follows the order of selecting, C, A, B, not the tree order.
    EXPECT_EQ(f.tree.GetNextSelected(nullptr), f.c);
    EXPECT_EQ(f.tree.GetNextSelected(f.c), f.a);
    EXPECT_EQ(f.tree.GetNextSelected(f.b), nullptr);
    // A walk goes on where the selection changed under it.
    f.c->SetSelected(false);
    // From A, with C no longer selected, the walk still finds B next.
    EXPECT_EQ(f.tree.GetNextSelected(f.a), f.b);
    f.c->SetSelected(true);
    // Selected again, C joins at the end of the list, after B.
    EXPECT_EQ(f.tree.GetNextSelected(f.b), f.c);
    f.tree.DeselectAll();
    EXPECT_EQ(f.tree.SelectedCount(), 0);
    // The range runs backwards from B to A and takes the collapsed children too: A, A1, A1a, A1b,
    // A2 and B.
    f.tree.SelectRange2(f.b, f.a, true);
    EXPECT_EQ(f.tree.SelectedCount(), 6) << "both ends and what lies between";
    f.tree.DeselectAll();
    f.tree.SelectRange(f.b, f.b);
    EXPECT_EQ(f.tree.SelectedCount(), 0);

    // Every item, or only those shown.
    f.tree.DeselectAll();
    f.tree.SelectAll();
    EXPECT_EQ(f.tree.SelectedCount(), 8);
    f.tree.DeselectAll();
    // With false only the three shown top-level items are selected; inverting then selects the
    // other five.
    f.tree.SelectAllEx(false);
    EXPECT_EQ(f.tree.SelectedCount(), 3) << "the collapsed subtrees are left out";
    f.tree.InvertSelection();
    EXPECT_EQ(f.tree.SelectedCount(), 5);
    f.tree.DeselectAll();

    f.tree.SetItemFocused(f.a);
    f.b->SetSelected(true);
    // Leaving multi-select keeps only the focused item selected.
    f.tree.SetMultiSelect(false);
    EXPECT_TRUE(f.a->Selected());
    EXPECT_FALSE(f.b->Selected());
    EXPECT_EQ(f.tree.SelectedCount(), 1);
}

TEST(GtTreeFocus, DeletingAnItemLeavesNothingPointingAtIt)
{
    TTreeFixture f;
    f.tree.SetMultiSelect(true);
    TGtTreeItem* a2 = f.Find("A2");
    f.tree.SetItemFocusedEx(a2, false, true);
    a2->SetSelected(true);
    // The focus moves to A2's previous sibling, A1, and the selection list drops A2.
    a2->Delete();
    EXPECT_EQ(f.tree.ItemFocused(), f.a1) << "to the previous sibling";
    EXPECT_EQ(f.tree.SelectedCount(), 0);
    int focusEvents = 0;
    f.tree.OnItemFocused = [&](TObject*) { ++focusEvents; };
    // Waits 700 ms so that any focus notice still pending for A2 would have arrived by now.
    tvmtest::Wait(700);
    EXPECT_EQ(focusEvents, 0) << "the delay was for the deleted item";
    f.tree.SetItemFocused(f.b);
    f.b->Delete();
    EXPECT_EQ(f.tree.ItemFocused(), f.a) << "at the top level too";
    f.tree.SetItemFocused(f.Find("C1"));
    // C1 goes with C, and the focus moves as it would from C, to A, since B is already gone.
    f.c->Delete();
    EXPECT_EQ(f.tree.ItemFocused(), f.a) << "from an item deleted with its parent, as from the parent";

    // The items are saved as a child of the focused parent goes: the save
    // gives the focus back to no item on its way out, and it ends where the
    // parent's going leaves it.
    TTreeFixture g;
    g.tree.SetItemFocused(g.c);
    // Saving inside the handler makes the save move the focus away and back while C is being
    // deleted.
    g.tree.OnItemDeletion = [&g](TObject*, TGtTreeItem* item) {
        if (item->Text() != "C1") return;
        TMemoryStream stream;
        g.tree.Items()->SaveToStream(stream);
    };
    g.c->Delete();
    // The focus ends at B, C's previous sibling, as C's own deletion leaves it.
    EXPECT_EQ(g.tree.ItemFocused(), g.b) << "a save told of a child's going";
}

// A handler told of an item of a range may delete any items: each item of
// the range still there is selected, once, and no other.
TEST(GtTreeFocus, ARangeSelectsEachOfItsItemsStillThere)
{
    struct TCase {
        const char* name;
        const char* told;
        const char* deleted;
        const char* selected;
    };
    // The range from A1 to B: A1, A1a, A1b, A2, B.
    const TCase cases[] = {
        {"an item told of before", "A1b", "A1a", "A1 A1b A2 B"},
        {"an item still to tell", "A1", "A2", "A1 A1a A1b B"},
        {"the last item", "A1b", "B", "A1 A1a A1b A2"},
        {"the item after the range", "A1", "C", "A1 A1a A1b A2 B"},
        {"the item told of, with its subtree", "A1", "A1", "A2 B"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTreeFixture f;
        f.tree.SetMultiSelect(true);
        bool deleted = false;
        // Deletes the named item once, when the told item's change is reported; a deletion inside
        // the range must not end the walk or select anything twice.
        f.tree.OnItemSelectedChange = [&](TObject*, TGtTreeItem* item) {
            if (deleted || item->Text() != c.told) return;
            deleted = true;
            f.Find(c.deleted)->Delete();
        };
        // The range from A1 to B covers the collapsed children of A1 as well.
        f.tree.SelectRange(f.a1, f.b);
        std::string selected;
        for (TGtTreeItem* item = f.tree.GetNextSelected(nullptr); item; item = f.tree.GetNextSelected(item))
            selected += (selected.empty() ? "" : " ") + item->Text();
        EXPECT_EQ(selected, c.selected);
    }
}

// An entry that has left the flat list has no place in it, however the
// runs are mended while it waits to be given up.
TEST(GtTreeItems, AnEntryThatLeftTheFlatListHasNoPlace)
{
    TGtTree tree(nullptr);
    // The items are owned here, outside the list, for the length of the test.
    std::vector<std::unique_ptr<TGtTreeItem>> owned;
    std::vector<TGtTreeItem*> items;
    for (int i = 0; i < 1025; ++i) items.push_back(owned.emplace_back(std::make_unique<TGtTreeItem>(&tree)).get());
    TGtFlatList list;
    // Two runs, of 512 and 513 entries, that lose most of theirs.
    list.InsertBlock(0, items);
    // Removes 601 entries, 250 to 850 inclusive, so item 900 moves to 900 - 601 = 299 and 424
    // remain.
    list.DeleteRange(250, 850);
    TGtTreeItem* leaving = items[900];
    ASSERT_EQ(list.IndexOf(leaving), 299);
    // The entries that left before are given up, and the two short runs
    // left become one.
    list.DeleteRange(299, 299);
    // Once deleted, the entry is not found, even while earlier gaps are mended.
    EXPECT_EQ(list.IndexOf(leaving), -1);
    EXPECT_EQ(list.IndexOf(items[901]), 299);
    // 424 entries minus the one just deleted.
    EXPECT_EQ(list.Count(), 423);
}

// A handler told of an item while the tree writes, reads or sorts its items
// may delete it: the item goes once the walk is over, and nothing of it is
// read after. Freed memory is trapped.
TEST(GtTreeItems, AStreamOrSortHandlerMayDeleteTheItemItIsToldOf)
{
    using TAct = std::function<std::string(TTreeFixture&)>;
    // A tree loaded from what F's tree writes, flat.
    auto copy = [](TTreeFixture& f) {
        // Writes f's tree and reads it into another fixture, whose own items the load replaces;
        // answers that copy's flat text.
        TMemoryStream stream;
        f.tree.Items()->SaveToStream(stream);
        stream.SetPosition(0);
        TTreeFixture other;
        other.tree.Items()->LoadFromStream(stream);
        return other.Flat();
    };
    auto deleting = [](const std::string& text) {
        // done makes the handler delete only once, so it cannot act again on a later item with the
        // same text.
        return [text, done = false](TObject*, TStream&, TGtTreeItem* item) mutable {
            if (done || item->Text() != text) return;
            done = true;
            item->Delete();
        };
    };
    struct TCase {
        const char* name;
        TAct act;
        std::string acted;  // what the act answers
        std::string flat;   // the tree after
    };
    // Saving while A1 deletes itself still writes A1 and its children, and leaves no item focused;
    // after the walk the tree lacks the A1 branch. A loaded A1 that deletes itself has no children
    // read in. Deleting the old B from a load handler does not touch the B that is loaded. A
    // compare that deletes B still finishes the reversed sort of the rest.
    const TCase cases[] = {
        {"a saved item, focused, deletes itself",
         [&](TTreeFixture& f) {
             f.tree.SetItemFocused(f.a1);
             f.tree.OnItemSave = deleting("A1");
             const std::string written = copy(f);
             return written + (f.tree.ItemFocused() ? " | focused" : " | none focused");
         },
         "A .A1 ..A1a ..A1b .A2 B C .C1 | none focused", "A .A2 B C .C1"},
        {"a loaded item deletes itself before its children are read",
         [&](TTreeFixture& f) {
             TTreeFixture source;
             TMemoryStream stream;
             source.tree.Items()->SaveToStream(stream);
             stream.SetPosition(0);
             f.tree.OnItemLoad = deleting("A1");
             f.tree.Items()->LoadFromStream(stream);
             return std::string();
         },
         "", "A .A2 B C .C1"},
        {"a loaded item deletes an item there was",
         [&](TTreeFixture& f) {
             TTreeFixture source;
             source.Find("C1")->SetText("D1");
             TMemoryStream stream;
             source.tree.Items()->SaveToStream(stream);
             stream.SetPosition(0);
             // f.b still points at the B that was there before the load.
             f.tree.OnItemLoad = [&f, done = false](TObject*, TStream&, TGtTreeItem* item) mutable {
                 if (done || item->Text() != "D1") return;
                 done = true;
                 f.b->Delete();
             };
             f.tree.Items()->LoadFromStream(stream);
             return std::string();
         },
         "", "A .A1 ..A1a ..A1b .A2 B C .D1"},
        {"a compared item deletes itself",
         [&](TTreeFixture& f) {
             f.tree.OnCompareItems = [&f, done = false](TObject*, TGtTreeItem* x, TGtTreeItem* y, int& res) mutable {
                 res = y->Text().compare(x->Text());
                 if (done || (x != f.b && y != f.b)) return;
                 done = true;
                 f.b->Delete();
             };
             f.tree.Root()->Sort(false);
             return std::string();
         },
         "", "C .C1 A .A1 ..A1a ..A1b .A2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FreedTrap trap;
        TTreeFixture f;
        EXPECT_EQ(c.act(f), c.acted);
        EXPECT_EQ(f.Flat(), c.flat);
    }
}

// A handler told of an item's going may delete the parent it leaves empty:
// the parent goes once the item is gone.
TEST(GtTreeFocus, ADeletionHandlerMayDeleteTheParentItEmpties)
{
    // The handler runs while the item is still counted, so a parent with a count of 1 is about to
    // be left empty.
    TTreeFixture f;
    f.tree.OnItemDeletion = [&](TObject*, TGtTreeItem* item) {
        f.log.push_back("delete " + item->Text());
        TGtTreeItem* parent = item->Parent();
        // C's own deletion reaches the handler with no parent, which ends the chain.
        if (parent && parent->Count() == 1) parent->Delete();
    };
    f.Find("C1")->Delete();
    EXPECT_EQ(f.Flat(), "A .A1 ..A1a ..A1b .A2 B");
    EXPECT_EQ(f.log, (TLog{"delete C1", "delete C"}));
}

// ---- Sorting

TEST(GtTreeSort, ByColumnAscendingAndDescendingStableForEqualKeys)
{
    TGtTree tree(nullptr);
    TGtHeaderSection* name = tree.HeaderSections()->AddSection();
    TGtHeaderSection* size = tree.HeaderSections()->AddSection();
    name->SetFieldType(sftText);
    size->SetFieldType(sftNumber);
    tree.SetShowColumns(true);
    // Column 1 holds two tens, two twos and a text that is not a number.
    const std::pair<const char*, const char*> rows[] = {{"d", "10"}, {"a", "x"}, {"c", "2"}, {"b", "10"}, {"e", "2"}};
    for (auto [text, column] : rows) tree.Items()->AddItem(nullptr, text)->ColumnText()->Add(column);
    auto order = [&] {
        std::string s;
        for (int i = 0; i < tree.Items()->Count(); ++i) s += tree.Items()->Item(i)->Text();
        return s;
    };
    tree.SortSection = 1;
    size->SetSortMode(hsmAscend);
    tree.Sort(false);
    // Ascending by number: "x" first, then the twos c and e in their added order, then the tens d
    // and b.
    EXPECT_EQ(order(), "acedb") << "a number that is none comes first; equal keys keep their order";
    for (int i = 0; i < tree.Root()->Count(); ++i) EXPECT_EQ(tree.Root()->Children(i)->Index(), i);
    size->SetSortMode(hsmDescend);
    tree.Sort(false);
    // Descending: the tens, then the twos, then the non-number last, equal keys still in their
    // prior order.
    EXPECT_EQ(order(), "dbcea");
    tree.SortSection = 0;
    name->SetSortMode(hsmAscend);
    tree.Sort(false);
    EXPECT_EQ(order(), "abcde");

    // A click on a section sorts in SortDir first, then the other way.
    tree.SortMode = smClick;
    std::vector<int> clicks;
    tree.OnHeaderColumnClick = [&](TObject*, int section) { clicks.push_back(section); };
    size->SetSortMode(hsmNone);
    // Calls the header's click handler directly, as a click on a section would.
    tree.Header()->OnSectionClick(tree.Header(), size);
    EXPECT_EQ(order(), "acebd");
    EXPECT_EQ(size->SortMode(), hsmAscend);
    tree.Header()->OnSectionClick(tree.Header(), size);
    EXPECT_EQ(size->SortMode(), hsmDescend);
    EXPECT_EQ(order(), "bdcea");
    EXPECT_EQ(clicks, (std::vector<int>{1, 1}));
}

TEST(GtTreeSort, AddingSortsWhenTheTreeSortsOnAdding)
{
    TGtTree tree(nullptr);
    tree.SortMode = smAdd;
    // With smAdd each added item is placed by this compare, so "a" ends first.
    tree.OnCompareItems = [](TObject*, TGtTreeItem* x, TGtTreeItem* y, int& res) {
        res = x->Text().compare(y->Text());
    };
    for (const char* text : {"b", "c", "a"}) tree.Items()->AddItem(nullptr, text);
    EXPECT_EQ(tree.Items()->Item(0)->Text(), "a");
    // Renaming the first item to "z" sorts it to the end.
    tree.Items()->Item(0)->SetText("z");
    EXPECT_EQ(tree.Items()->Item(2)->Text(), "z");
}

// A tree of the user's that orders by its own rule.
class TReversedTree : public TGtTree {
public:
    using TGtTree::TGtTree;
    // Sort uses this override with no OnCompareItems set, which gives the reverse order "cba".
    void DoCompareItems(TGtTreeItem* item1, TGtTreeItem* item2, int& res) override
    {
        res = item2->Text().compare(item1->Text());
    }
};

TEST(GtTreeSort, ASortGoesThroughTheTreesDispatcher)
{
    TReversedTree tree(nullptr);
    for (const char* text : {"b", "c", "a"}) tree.Items()->AddItem(nullptr, text);
    tree.Sort(false);
    std::string order;
    for (int i = 0; i < tree.Items()->Count(); ++i) order += tree.Items()->Item(i)->Text();
    EXPECT_EQ(order, "cba");
}

TEST(GtTreeText, SaveStringsToStreamIndentsByLevel)
{
    TGtTree tree(nullptr);
    tree.Items()->AddChild(tree.Items()->AddItem(nullptr, "A"), "B");
    TMemoryStream stream;
    tree.SaveStringsToStream(stream);
    std::string text(static_cast<size_t>(stream.GetSize()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    // One space of indent per level, and each line ends in CR LF.
    EXPECT_EQ(text, "A\r\n B\r\n");
}

// ---- The item stream

std::vector<uint8_t> Saved(TGtTree& tree)
{
    // Writes the tree's items and hands back the bytes.
    TMemoryStream stream;
    tree.Items()->SaveToStream(stream);
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

void Load(TGtTree& tree, const std::vector<uint8_t>& bytes)
{
    // Copies the bytes into a stream and reads them into the tree from the start.
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    tree.Items()->LoadFromStream(stream);
}

TEST(GtTreeStream, ATreeComesBackAsItWasWritten)
{
    TTreeFixture f;
    f.a1->ColumnText()->Add("12");
    f.a1->ColumnText()->Add("kB");
    f.a1->Hint = "the first";
    f.a1->SetImageIndex(3);
    f.a1->SetStateImageIndex2(7);
    f.a1->SetBold(true);
    f.a1->SetColor(clRed);
    f.a1->SetParentColors(false);
    f.a1->SetCheckBoxType(ect3SCheckBox);
    f.a1->SetCheckBoxState(cbGrayed);
    f.a1->SetShowCheckBox(true);
    f.a1->SetUseStyles(true);
    f.a1->MainStyle()->Data.TextColor = 0x123456;
    f.a1->AddStyle()->Data.FontName = "Arial";
    f.b->SetHidden(true);
    f.c->SetEnabled(false);
    f.tree.SetMultiSelect(true);
    f.a->SetSelected(true);
    f.tree.SetItemFocused(f.a);
    // Sets many of A1's properties, hides B and disables C, then checks that each comes back.
    const auto bytes = Saved(f.tree);
    EXPECT_EQ(f.tree.ItemFocused(), f.a) << "the focus comes back after writing";

    TGtTree copy(nullptr);
    Load(copy, bytes);
    // Writing the loaded copy must give the same bytes again.
    EXPECT_EQ(Saved(copy), bytes);
    ASSERT_EQ(copy.Items()->Count(), 8);
    TGtTreeItem* a = copy.Items()->Item(0);
    TGtTreeItem* a1 = copy.Items()->Item(1);
    // A was both selected and focused in the source, but the copy has neither.
    EXPECT_FALSE(a->Selected()) << "focus and selection are not streamed";
    EXPECT_FALSE(a->Focused());
    EXPECT_EQ(a1->ColumnText()->GetCommaText(), "12,kB");
    EXPECT_EQ(a1->Hint, "the first");
    EXPECT_EQ(a1->ImageIndex(), 3);
    EXPECT_EQ(a1->StateImageIndex2(), 7);
    EXPECT_TRUE(a1->Bold());
    EXPECT_EQ(a1->Color(), clRed);
    EXPECT_EQ(a1->CheckBoxState(), cbGrayed);
    EXPECT_EQ(a1->MainStyle()->Data.TextColor, 0x123456);
    ASSERT_EQ(a1->StylesCount(), 1);
    EXPECT_EQ(a1->Styles(0)->Data.FontName, "Arial");
    // In flat order, index 5 is B and index 6 is C.
    EXPECT_TRUE(copy.Items()->Item(5)->Hidden());
    EXPECT_FALSE(copy.Items()->Item(6)->Enabled());
}

TEST(GtTreeItems, ANewStyleCopiesTheMainOne)
{
    TTreeFixture f;
    // The main style's font, flag and colour are set before AddStyle.
    f.a->MainStyle()->Data.FontName = "Courier New";
    f.a->MainStyle()->Data.OwnFontAndColors = false;
    f.a->MainStyle()->Data.TextColor = 0x123456;
    const TGtCellStyle* style = f.a->AddStyle();
    EXPECT_EQ(style->Data.FontName, "Courier New");
    EXPECT_FALSE(style->Data.OwnFontAndColors);
    EXPECT_EQ(style->Data.TextColor, 0x123456);
    // The new style belongs to the item that added it.
    EXPECT_EQ(style->Owner(), f.a);
}

std::vector<uint8_t> Ints(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes;
    // Each value becomes four bytes, low byte first.
    for (int32_t value : values)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return bytes;
}

TEST(GtTreeStream, OlderFormsAndDamagedStreams)
{
    // A root of the oldest form: its text's length first, then "ab", no
    // block, no columns and one child of five characters.
    auto old = Ints({0});
    auto append = [](std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
        to.insert(to.end(), more.begin(), more.end());
    };
    append(old, Ints({0, 1}));
    append(old, Ints({5}));
    for (char c : std::string("hello")) old.push_back(static_cast<uint8_t>(c));
    append(old, Ints({0, 0}));
    TGtTree tree(nullptr);
    Load(tree, old);
    // The oldest form loads as one item, with the default ImageIndex2 of -1.
    ASSERT_EQ(tree.Items()->Count(), 1);
    EXPECT_EQ(tree.Items()->Item(0)->Text(), "hello");
    EXPECT_EQ(tree.Items()->Item(0)->ImageIndex2(), -1);

    // A hint of a negative length is passed over: the item keeps its own and
    // the reading goes on.
    TTreeFixture f;
    auto rejected = Ints({1});
    rejected.push_back('x');
    append(rejected, Ints({-1, -5, 1, 2}));
    append(rejected, {'c', 'c'});
    append(rejected, Ints({0}));
    f.b->Hint = "kept";
    TMemoryStream hintStream;
    hintStream.WriteBuffer(rejected.data(), static_cast<int32_t>(rejected.size()));
    hintStream.SetPosition(0);
    // The hint is skipped, but the text before it and the column texts after it are still read.
    f.b->ReadData(hintStream);
    EXPECT_EQ(f.b->Text(), "x");
    EXPECT_EQ(f.b->Hint, "kept");
    EXPECT_EQ(f.b->ColumnText()->GetCommaText(), "cc");

    // A good stream of the fixture's tree, from which the damaged streams below are made.
    const auto whole = Saved(f.tree);
    auto with = [&](size_t at, int32_t value) {
        auto bytes = whole;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // The root: marker, empty text, 48-byte block, a byte, hint marker and
    // empty hint, column count, styles byte, then its child count.
    const size_t children = 4 + 4 + 48 + 1 + 4 + 4 + 4 + 1;
    std::vector<uint8_t> deep;
    // 5000 entries, each with one child, nest 5000 levels deep.
    for (int i = 0; i < 5000; ++i) append(deep, Ints({0, 0, 1}));
    const std::pair<const char*, std::vector<uint8_t>> damaged[] = {
        {"huge child count", with(children, 0x7FFFFFFF)},
        {"negative child count", with(children, -3)},
        {"huge column count", with(4 + 4 + 48 + 1 + 4 + 4, 0x40000000)},
        {"huge text", with(4, 0x7FFFFFF0)},
        {"cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 5)},
        {"nested too deep", deep},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        TTreeFixture target;
        // Expanded first, so the check can see whether a failed load disturbed the expansion too.
        target.tree.FullExpand();
        const std::string before = target.Flat();
        // Every damaged stream raises EReadError and leaves the items, and their expansion, as
        // they were.
        EXPECT_THROW(Load(target.tree, bytes), EReadError);
        EXPECT_EQ(target.Flat(), before) << "the tree keeps what it held";
        EXPECT_EQ(target.Visible(), 8);
    }
    // A good stream replaces the items, the root's column texts with them.
    TTreeFixture target;
    // A column text on the root and the focus on C, to show both are dropped by a good load.
    target.tree.Root()->ColumnText()->Add("root's");
    target.tree.SetItemFocused(target.c);
    Load(target.tree, whole);
    EXPECT_EQ(target.tree.Items()->Count(), 8);
    EXPECT_EQ(target.tree.Root()->ColumnText()->GetCount(), 0);
    EXPECT_EQ(target.tree.ItemFocused(), nullptr) << "the focus went with the items there were";
}

// Ends the test program, failed, should the scope it guards not end in its
// time: a hang then fails the test instead of holding the suite up.
class THangWatch {
public:
    // watcher_ is declared last, so the thread starts only after the mutex, the condition and the
    // flag exist.
    explicit THangWatch(std::string what) : what_(std::move(what)), watcher_([this] { Watch(); }) {}
    ~THangWatch()
    {
        {
            // The flag is set under the lock, so the watcher cannot miss it between its check and
            // its wait.
            const std::lock_guard<std::mutex> lock(lock_);
            over_ = true;
        }
        ended_.notify_one();
        // Joined before the members the thread uses are destroyed.
        watcher_.join();
    }
    THangWatch(const THangWatch&) = delete;
    THangWatch& operator=(const THangWatch&) = delete;

private:
    static constexpr int kSeconds = 10;
    void Watch()
    {
        std::unique_lock<std::mutex> lock(lock_);
        // The predicate covers spurious wakeups and a notify sent before the wait began; true
        // means the scope ended in time.
        if (ended_.wait_for(lock, std::chrono::seconds(kSeconds), [this] { return over_; })) return;
        std::fprintf(stderr, "%s: still running after %d s: it hangs\n", what_.c_str(), kSeconds);
        std::fflush(stderr);
        // _Exit ends the process at once, skipping destructors and exit handlers, so a hung thread
        // cannot block the exit.
        std::_Exit(1);
    }
    std::string what_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool over_ = false;
    std::thread watcher_;
};

// A deletion held while a handler runs ends once nothing holds it any more:
// a handler told of C1's going that deletes C, the parent it leaves, and
// then writes, sorts or measures the items; a handler told of an item's
// going, its own among them, or of a compare that reads the items anew, from
// a whole stream or one cut short.
// Freed memory is trapped, and a hang fails the case.
TEST(GtTreeItems, AHeldDeletionEndsOnceNothingHoldsIt)
{
    // What the fixture writes, with C1 called D1.
    TTreeFixture source;
    source.Find("C1")->SetText("D1");
    const std::vector<uint8_t> fresh = Saved(source.tree);
    // The same stream without its last 5 bytes.
    const std::vector<uint8_t> cutShort(fresh.begin(), fresh.end() - 5);
    using TAct = std::function<void(TTreeFixture&)>;
    // Told of C1's going, OnItemDeletion deletes C, then does Then.
    auto parentDeletedThen = [](TAct then) {
        return [then](TTreeFixture& f) {
            // Deletes C while C1's own deletion is still under way, then acts on the items left.
            f.tree.OnItemDeletion = [&f, then](TObject*, TGtTreeItem* item) {
                if (item->Text() != "C1") return;
                f.c->Delete();
                then(f);
            };
            f.Find("C1")->Delete();
        };
    };
    // OnCompareItems sorts the items backwards; its first call reads Bytes.
    auto readWhileSorting = [](const std::vector<uint8_t>& bytes) {
        // Bytes is captured by reference; fresh and cutShort live until the end of the test.
        return [&bytes](TTreeFixture& f) {
            f.tree.OnCompareItems = [&f, &bytes, read = false](TObject*, TGtTreeItem* x, TGtTreeItem* y,
                                                               int& res) mutable {
                res = y->Text().compare(x->Text());
                if (read) return;
                read = true;
                // Reads the items anew from inside the sort's first compare.
                Load(f.tree, bytes);
            };
            f.tree.Root()->Sort(false);
        };
    };
    const std::string readFresh = "A .A1 ..A1a ..A1b .A2 B C .D1";
    TImageList pictures(nullptr);
    struct TCase {
        const char* name;
        TAct act;
        std::string flat;  // the tree after
    };
    const TCase cases[] = {
        {"a deletion handler deletes the parent, then saves",
         parentDeletedThen([](TTreeFixture& f) {
             TMemoryStream stream;
             f.tree.Items()->SaveToStream(stream);
         }),
         "A .A1 ..A1a ..A1b .A2 B"},
        {"a deletion handler deletes the parent, then sorts",
         parentDeletedThen([](TTreeFixture& f) {
             f.tree.OnCompareItems = [](TObject*, TGtTreeItem* x, TGtTreeItem* y, int& res) {
                 res = y->Text().compare(x->Text());
             };
             // Sorted backwards, B comes before A; C went with C1.
             f.tree.Root()->Sort(false);
         }),
         "B A .A1 ..A1a ..A1b .A2"},
        {"a deletion handler reads the items anew",
         [&](TTreeFixture& f) {
             // read limits the reload to the first deletion reported, so the items just loaded are
             // not reloaded.
             f.tree.OnItemDeletion = [&f, &fresh, read = false](TObject*, TGtTreeItem*) mutable {
                 if (read) return;
                 read = true;
                 Load(f.tree, fresh);
             };
             f.Find("C1")->Delete();
         },
         readFresh},
        {"a top-level item's own deletion handler reads the items anew",
         [&](TTreeFixture& f) {
             f.tree.OnItemDeletion = [&f, &fresh](TObject*, TGtTreeItem* item) {
                 if (item == f.b) Load(f.tree, fresh);
             };
             f.b->Delete();
         },
         readFresh},
        {"a deletion handler deletes the parent, then measures while a measure handler deletes it again",
         [&](TTreeFixture& f) {
             f.tree.OwnerDrawByColumn = false;
             // C's text is set to the tree's OwnerDrawMask, before the measure handler that
             // deletes C is attached.
             f.c->SetText(f.tree.OwnerDrawMask);
             f.tree.OnMeasureItemPart = [&f](TObject*, TGtTreeItem* item, int, SIZE&) {
                 if (item == f.c) f.c->Delete();
             };
             // Setting the image list is what runs after C is deleted here, while the measure
             // handler deletes C again.
             parentDeletedThen([&](TTreeFixture& g) { g.tree.SetImages(&pictures); })(f);
         },
         "A .A1 ..A1a ..A1b .A2 B"},
        {"a compare handler reads the items anew", readWhileSorting(fresh), readFresh},
        {"a compare handler reads a stream cut short",
         [&](TTreeFixture& f) { EXPECT_THROW(readWhileSorting(cutShort)(f), EReadError); },
         "A .A1 ..A1a ..A1b .A2 B C .C1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The watch is built first and destroyed last, so a hang inside the trap's own end still
        // fails the case.
        const THangWatch watch(c.name);
        const FreedTrap trap;
        TTreeFixture f;
        c.act(f);
        EXPECT_EQ(f.Flat(), c.flat);
    }
}

}

namespace {

// ---- Columns

TEST(GtTreeColumns, AHeaderLookupFocusesTheFirstMatchAfterTheFocus)
{
    TTreeFixture f;
    // Expanded fully so that A1 and its children are shown.
    f.tree.FullExpand();
    TGtHeaderSection* name = f.tree.HeaderSections()->AddSection();
    f.tree.SetShowColumns(true);
    f.tree.SetItemFocused(f.a);
    std::string text = "a1";
    // Sends the header's lookup event directly, as the header would.
    f.tree.Header()->OnHeaderLookup(f.tree.Header(), name, text);
    EXPECT_EQ(f.tree.ItemFocused(), f.a) << "without AutoLookup nothing moves";
    f.tree.AutoLookup = true;
    // The search starts after the focused A, ignores case, and stops at A1, the first match.
    f.tree.Header()->OnHeaderLookup(f.tree.Header(), name, text);
    EXPECT_EQ(f.tree.ItemFocused(), f.a1) << "A1 matches before A1a, in any case";
    text = "zz";
    f.tree.Header()->OnHeaderLookup(f.tree.Header(), name, text);
    EXPECT_EQ(f.tree.ItemFocused(), f.a1) << "no match leaves the focus";
}

TEST(GtTreeColumns, TheVerticalBarsHintIsTheSortColumnsText)
{
    TTreeFixture f;
    f.tree.HeaderSections()->AddSection();
    f.tree.HeaderSections()->AddSection();
    f.b->ColumnText()->Add("B's size");
    f.tree.SortSection = 1;
    // Asks the vertical bar's hint event for the given track position.
    auto hint = [&](int track) {
        std::string text;
        f.tree.VertScrollBar()->OnScrollHintNeeded(f.tree.VertScrollBar(), track, text);
        return text;
    };
    // Track 1 is the second shown row, B, and SortSection 1 takes B's first column text.
    EXPECT_EQ(hint(1), "B's size") << "the second visible row";
    EXPECT_EQ(hint(2), "") << "C has no text in that column";
    f.tree.SortSection = 0;
    // Section 0 gives the item's own text.
    EXPECT_EQ(hint(2), "C");
    f.tree.OnVertScrollHintNeeded = [](TObject*, int track, std::string& text) { text = std::to_string(track); };
    // A set OnVertScrollHintNeeded handler answers in place of the column text.
    EXPECT_EQ(hint(2), "2") << "the handler's own";
    f.tree.OnVertScrollHintNeeded = nullptr;
    f.tree.SortSection = -1;
    EXPECT_EQ(hint(2), "");
}

TEST(GtTreeColumns, AutoSizingTakesTheWidestVisibleCell)
{
    TTreeFixture f;
    f.tree.HeaderSections()->AddSection();
    TGtHeaderSection* size = f.tree.HeaderSections()->AddSection();
    size->SetWidth(20);
    f.tree.SetShowColumns(true);
    f.b->ColumnText()->Add("a much longer column text");
    f.Find("A1a")->ColumnText()->Add("an even much longer column text, hidden");
    // Only shown cells count; A1a's longer text is under a collapsed branch.
    f.tree.AutoSizeColumn(1);
    const SIZE wanted = f.tree.MeasureCell(f.b, 1);
    EXPECT_GT(wanted.cx, 100);
    EXPECT_EQ(size->Width(), wanted.cx) << "the collapsed item's cell does not count";
    // Column -1 measures the item's own cell, which is wider one level deeper.
    EXPECT_GT(f.tree.MeasureCell(f.a1, -1).cx, f.tree.MeasureCell(f.a, -1).cx) << "one level deeper";

    f.tree.HeaderSections()->DeleteSection(size);
    EXPECT_TRUE(f.tree.ShowColumns()) << "a section is left";
    // Deleting the last section turns the columns off.
    f.tree.HeaderSections()->DeleteSection(f.tree.HeaderSections()->ItemByNumber(0));
    EXPECT_FALSE(f.tree.ShowColumns());
}

}

namespace {

TEST(GtTreeCopies, AssignAndTheItemsDataProperty)
{
    TTreeFixture f;
    f.tree.SetShowLines(false);
    f.tree.SetBkColor(clYellow);
    // Set so the copy can be checked for A's expansion.
    f.a->SetExpanded(true);
    TGtTree copy(nullptr);
    copy.Assign(&f.tree);
    EXPECT_EQ(copy.Items()->Count(), 8);
    EXPECT_FALSE(copy.ShowLines());
    EXPECT_EQ(copy.BkColor(), clYellow);
    EXPECT_TRUE(copy.Items()->Item(0)->Expanded());

    // Assigning a tree to itself must leave its items as they are.
    copy.Assign(&copy);
    EXPECT_EQ(copy.Items()->Count(), 8) << "a tree assigned to itself stays";
    TCustomGtTree& base = f.tree;
    copy.Items()->Clear();
    copy.Assign(&base);
    EXPECT_EQ(copy.Items()->Count(), 8) << "from the base class";
    TGtTree third(nullptr);
    f.tree.HeaderSections()->AddSection()->SetText("Name");
    // Takes the items and the header sections from another tree.
    third.SetItems(f.tree.Items());
    third.SetHeaderSections(f.tree.HeaderSections());
    EXPECT_EQ(third.Items()->Count(), 8);
    ASSERT_EQ(third.HeaderSections()->Count(), 1);
    EXPECT_EQ(third.HeaderSections()->ItemByNumber(0)->Text(), "Name");
    TStringList other;
    // Assigning from an unrelated class raises EConvertError, for a tree and for an item alike.
    EXPECT_THROW(copy.Assign(&other), EConvertError);
    EXPECT_THROW(f.a->Assign(&other), EConvertError);

    // The items stream as the tree's "Data", only when there are any.
    TMemoryStream stream;
    // The items go out as the tree's "Data" property and come back through ReadProperties.
    TWriter(stream).WriteProperties(f.tree);
    stream.SetPosition(0);
    TGtTree read(nullptr);
    TReader(stream).ReadProperties(read);
    EXPECT_EQ(read.Items()->Count(), 8);
    TGtTree empty(nullptr);
    TMemoryStream none;
    TWriter(none).WriteProperties(empty);
    none.SetPosition(0);
    // The empty tree writes no Data, so reading its properties leaves read's 8 items in place.
    TReader(none).ReadProperties(read);
    EXPECT_EQ(read.Items()->Count(), 8) << "an empty tree stores no Data";
}

}

namespace {

// An item class of the user's own.
class TNoteItem : public TGtTreeItem {
public:
    using TGtTreeItem::TGtTreeItem;
    // A field of the subclass only, which Assign from a base item must leave as it is.
    std::string Note;
};

TEST(GtTreeCopies, AnItemTakesItsOwnAncestorOrDescendantOrItself)
{
    struct TCase {
        const char* name;
        std::function<void(TTreeFixture&)> assign;
        const char* flat;
    };
    // Assigning from a parent copies the whole subtree under the item, the item included, so A1
    // becomes a second A. From a child, A takes A1's text and children. When C is deleted during
    // the assign, as A's old children go, A takes C's text with no children left, and the original
    // C is gone.
    const TCase cases[] = {
        {"itself", [](TTreeFixture& f) { f.a->Assign(f.a); }, "A .A1 ..A1a ..A1b .A2 B C .C1"},
        {"its parent", [](TTreeFixture& f) { f.a1->Assign(f.a); },
         "A .A ..A1 ...A1a ...A1b ..A2 .A2 B C .C1"},
        {"its child", [](TTreeFixture& f) { f.a->Assign(f.a1); }, "A1 .A1a .A1b B C .C1"},
        {"a stranger", [](TTreeFixture& f) { f.b->Assign(f.c); }, "A .A1 ..A1a ..A1b .A2 C .C1 C .C1"},
        {"a stranger deleted as the children go",
         [](TTreeFixture& f) {
             f.tree.OnItemDeletion = [&f](TObject*, TGtTreeItem* item) {
                 if (item->Text() == "A1") f.c->Delete();
             };
             f.a->Assign(f.c);
         },
         "C B"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FreedTrap trap;
        TTreeFixture f;
        c.assign(f);
        EXPECT_EQ(f.Flat(), c.flat);
        // Whatever the assign did, each item's AbsoluteIndex must match its flat place.
        for (int i = 0; i < f.tree.Items()->Count(); ++i) EXPECT_EQ(f.tree.Items()->Item(i)->AbsoluteIndex(), i);
    }

    // An item of the user's class takes one of the base class.
    TTreeFixture f;
    // Every item added from now on is made by this factory as a TNoteItem.
    f.tree.Items()->ItemClass = [](TCustomGtTree* tree) { return new TNoteItem(tree); };
    auto* note = static_cast<TNoteItem*>(f.tree.Items()->AddItem(nullptr, "note"));
    note->Note = "kept";
    // Takes A's text and its two children but keeps its own Note.
    note->Assign(f.a);
    EXPECT_EQ(note->Text(), "A");
    EXPECT_EQ(note->Count(), 2);
    EXPECT_EQ(note->Note, "kept");
}

}
