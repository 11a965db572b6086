/*
 * Tests TGtList, a list of untyped pointers, and TGtStack. Each entry is a letter cast to a
 * pointer, so a list's content reads back as a string. OnDelete handlers append the letters they
 * hear of, which records the order of announcements. Most list changes run against a fresh
 * "ABCDEFG" list. Other tests check that a bad index raises EGtListError naming it and leaves the
 * list as it was, that storage grows and shrinks in 256-entry steps, what AutoClearObjects frees,
 * and what Assign does, plus the stack's pop order, growth steps and refused calls.
 */
#include "GtList.h"
#include "GtStack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Entries are letters: A is the pointer 'A'.
void* P(char letter)
{
    // The letter's code goes through intptr_t to become the pointer's value, so Letters can turn
    // it back; no letter used here is zero, so no entry made this way is null.
    return reinterpret_cast<void*>(static_cast<intptr_t>(letter));
}

std::string Letters(const TGtList& list)
{
    std::string text;
    // Each entry is cast back to a character; a null entry, such as SetCount adds, would read as a
    // zero character.
    for (int i = 0; i < list.Count(); ++i) text += static_cast<char>(reinterpret_cast<intptr_t>(list.Get(i)));
    return text;
}

void Fill(TGtList& list, const std::string& letters)
{
    for (char letter : letters) list.Add(P(letter));
}

std::string ErrorOf(const std::function<void()>& call)
{
    // Only the two error types are caught, so any other exception leaves the test; a call that
    // returns normally gives "no error", which matches no expected message.
    try {
        call();
    } catch (const EGtListError& e) {
        return e.what();
    } catch (const EGtStackError& e) {
        return e.what();
    }
    return "no error";
}

struct TListCase {
    const char* name;
    std::function<void(TGtList&)> change;
    const char* entries;  // after the change of "ABCDEFG"
    const char* deleted;  // what OnDelete heard of, in order
};

TEST(GtList, ChangesMoveTheRightEntriesAndAnnounceWhatLeaves)
{
    // Worked traces: DeleteRange(2, 4) takes indexes 2 to 4 with both ends included, so C, D and E
    // go in that order. Move(1, 5) lifts B and puts it at index 5 of the result, after F.
    // MoveRange(0, 1, 5) lifts A and B and sets them in front of F, the entry that stood at index
    // 5, giving CDEABFG; MoveRange(4, 5, 1) sets E and F in front of B. RemoveAt and SetCount drop
    // entries without calling OnDelete, while Put announces the entry it replaces.
    const TListCase cases[] = {
        {"insert first", [](TGtList& l) { l.Insert(0, P('x')); }, "xABCDEFG", ""},
        {"insert at end", [](TGtList& l) { l.Insert(7, P('x')); }, "ABCDEFGx", ""},
        {"delete", [](TGtList& l) { l.Delete(2); }, "ABDEFG", "C"},
        {"delete range", [](TGtList& l) { l.DeleteRange(2, 4); }, "ABFG", "CDE"},
        {"remove", [](TGtList& l) { EXPECT_EQ(l.Remove(P('D')), 3); }, "ABCEFG", "D"},
        {"remove absent", [](TGtList& l) { EXPECT_EQ(l.Remove(P('z')), -1); }, "ABCDEFG", ""},
        {"remove at, unannounced", [](TGtList& l) { l.RemoveAt(0); }, "BCDEFG", ""},
        {"put", [](TGtList& l) { l.Put(1, P('x')); }, "AxCDEFG", "B"},
        {"move up", [](TGtList& l) { l.Move(1, 5); }, "ACDEFBG", ""},
        {"move down", [](TGtList& l) { l.Move(5, 1); }, "AFBCDEG", ""},
        {"move range forward", [](TGtList& l) { l.MoveRange(0, 1, 5); }, "CDEABFG", ""},
        {"move range back", [](TGtList& l) { l.MoveRange(4, 5, 1); }, "AEFBCDG", ""},
        {"move range onto itself", [](TGtList& l) { l.MoveRange(2, 3, 2); }, "ABCDEFG", ""},
        {"count down, unannounced", [](TGtList& l) { l.SetCount(3); }, "ABC", ""},
        {"clear", [](TGtList& l) { l.Clear(); }, "", "ABCDEFG"},
    };
    for (const TListCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGtList list;
        Fill(list, "ABCDEFG");
        std::string deleted;
        // A fresh handler for each case, which also checks that the list passes itself as sender.
        list.OnDelete = [&](TGtList* sender, void* item) {
            EXPECT_EQ(sender, &list);
            deleted += static_cast<char>(reinterpret_cast<intptr_t>(item));
        };
        c.change(list);
        EXPECT_EQ(Letters(list), c.entries);
        EXPECT_EQ(deleted, c.deleted);
    }
}

TEST(GtList, IndexesOutsideTheEntriesRaiseNamingTheIndex)
{
    // The expected text is the value the list refuses: for DeleteRange(2, 1) the end that lies
    // before the start, for SetCapacity(2) a capacity below the three entries held.
    const std::pair<std::function<void(TGtList&)>, const char*> cases[] = {
        {[](TGtList& l) { l.Get(3); }, "3"},
        {[](TGtList& l) { l.Get(-1); }, "-1"},
        {[](TGtList& l) { l.Put(3, nullptr); }, "3"},
        {[](TGtList& l) { l.Insert(4, nullptr); }, "4"},
        {[](TGtList& l) { l.Delete(3); }, "3"},
        {[](TGtList& l) { l.RemoveAt(-2); }, "-2"},
        {[](TGtList& l) { l.IndexOfFrom(3, P('A')); }, "3"},
        {[](TGtList& l) { l.DeleteRange(1, 5); }, "5"},
        {[](TGtList& l) { l.DeleteRange(2, 1); }, "1"},
        {[](TGtList& l) { l.Move(0, 3); }, "3"},
        {[](TGtList& l) { l.MoveRange(0, 0, 3); }, "3"},
        {[](TGtList& l) { l.MoveRange(0, 1, 1); }, "1"},
        {[](TGtList& l) { l.MoveRange(-1, 1, 2); }, "-1"},
        {[](TGtList& l) { l.SetCapacity(2); }, "2"},
        {[](TGtList& l) { l.SetCapacity(TGtList::MaxCapacity + 1); }, "134217728"},
        {[](TGtList& l) { l.SetCount(-1); }, "-1"},
    };
    for (const auto& [call, index] : cases) {
        SCOPED_TRACE(index);
        TGtList list;
        Fill(list, "ABC");
        EXPECT_EQ(ErrorOf([&] { call(list); }), std::string("List index [") + index + "] out of bounds...");
        // A refused call changes nothing, so the three entries are still there in order.
        EXPECT_EQ(Letters(list), "ABC");
    }
}

TEST(GtList, LooksUpEntries)
{
    TGtList list;
    // Last on an empty list gives null rather than raising.
    EXPECT_EQ(list.Last(), nullptr);
    Fill(list, "ABAC");
    EXPECT_EQ(list.IndexOf(P('A')), 0);
    // IndexOfFrom starts its search at index 1, so it skips the first A and finds the second at 2.
    EXPECT_EQ(list.IndexOfFrom(1, P('A')), 2);
    EXPECT_EQ(list.IndexOf(P('z')), -1);
    EXPECT_EQ(list.Last(), P('C'));
}

TEST(GtList, StorageGrowsAndShrinksIn256EntrySteps)
{
    TGtList list;
    for (int i = 0; i < 256; ++i) list.Add(nullptr);
    // 256 entries fill the first step exactly; the 257th needs a second step of 256.
    EXPECT_EQ(list.Capacity(), 256);
    list.Add(nullptr);
    EXPECT_EQ(list.Capacity(), 512);
    list.Delete(0);
    EXPECT_EQ(list.Capacity(), 512);
    // Storage shrinks only once more than 256 slots are spare: 256 entries in 512 leave 256 spare
    // and keep the size, while 255 leave 257 spare and drop one step.
    list.Delete(0);
    EXPECT_EQ(list.Count(), 255);
    EXPECT_EQ(list.Capacity(), 256);

    list.SetCount(600);
    // SetCount sets the capacity to the count exactly and fills the new entries with null.
    EXPECT_EQ(list.Capacity(), 600);
    EXPECT_EQ(list.Get(599), nullptr);
    list.DeleteRange(0, 299);
    // Deleting 300 of 600 leaves 300 spare, so one step of 256 comes off: 600 - 256 = 344, not a
    // rounding to a multiple of 256.
    EXPECT_EQ(list.Capacity(), 344);
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

// Counts itself alive.
struct TCounted : TObject {
    // Each TCounted raises the shared counter when built and lowers it when destroyed, so the test
    // can see when the list frees one.
    explicit TCounted(int& alive) : alive_(alive) { ++alive_; }
    ~TCounted() override { --alive_; }
    int& alive_;
};

TEST(GtList, OwnedObjectsAreFreedByDeleteAndClearOnly)
{
    int alive = 0;
    std::vector<int> aliveWhenAnnounced;
    {
        TGtList list;
        list.AutoClearObjects = true;
        list.OnDelete = [&](TGtList*, void*) { aliveWhenAnnounced.push_back(alive); };
        for (int i = 0; i < 6; ++i) list.Add(static_cast<TObject*>(new TCounted(alive)));
        list.Delete(0);
        // Delete frees the object as it removes it, so one of the six is gone.
        EXPECT_EQ(alive, 5);
        // Taken out, not freed: the caller has them now.
        auto* kept = static_cast<TObject*>(list.Get(0));
        list.Remove(kept);
        auto* ranged = static_cast<TObject*>(list.Get(0));
        list.DeleteRange(0, 0);
        // Remove and DeleteRange take their entries out without freeing them, so the count stays
        // at 5 and the test deletes both itself.
        EXPECT_EQ(alive, 5);
        delete kept;
        delete ranged;
        aliveWhenAnnounced.clear();
        // Three objects remain; Clear announces all three while each is still alive, as the
        // recorded counts of 3 show, and only then frees them.
        list.Clear();
        EXPECT_EQ(alive, 0);
        // Every entry is announced before any object goes.
        EXPECT_EQ(aliveWhenAnnounced, (std::vector<int>{3, 3, 3}));

        list.Add(static_cast<TObject*>(new TCounted(alive)));
    }
    // The object added last is freed when the list goes out of scope, so the counter is back to
    // zero.
    EXPECT_EQ(alive, 0);
}

TEST(GtList, AssignCopiesAnotherListsEntries)
{
    TGtList source;
    Fill(source, "XYZ");
    TGtList list;
    Fill(list, "AB");
    std::string deleted;
    list.OnDelete = [&](TGtList*, void* item) { deleted += static_cast<char>(reinterpret_cast<intptr_t>(item)); };
    // Assign announces the two old entries through OnDelete, then takes on the source's entries
    // and its capacity.
    list.Assign(&source);
    EXPECT_EQ(Letters(list), "XYZ");
    EXPECT_EQ(deleted, "AB");
    EXPECT_EQ(list.Capacity(), source.Capacity());
}

TEST(GtStack, PopsInReverseAndSizesItsStorage)
{
    TGtStack stack;
    std::vector<int> capacities;
    // Growth traced: 4, 8 and 12 come by steps of 4, then steps of 16 reach 76, then a quarter is
    // added, rounded down: 76 + 19 = 95 and 95 + 23 = 118.
    for (intptr_t i = 1; i <= 100; ++i) {
        stack.Push(reinterpret_cast<void*>(i));
        // Records each distinct capacity once, in the order the stack reaches it.
        if (capacities.empty() || capacities.back() != stack.Capacity()) capacities.push_back(stack.Capacity());
    }
    // Small stacks grow by 4, middling ones by 16, large ones by a quarter.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    // Every value comes back in reverse push order, and the hundred pops leave the stack empty.
    for (intptr_t i = 100; i >= 1; --i) EXPECT_EQ(stack.Pop(), reinterpret_cast<void*>(i));
    EXPECT_EQ(stack.Count(), 0);

    TGtStack half;
    // Traced: with 16 slots and 8 entries, one pop leaves 7 and the capacity falls to 8.
    half.SetCapacity(16);
    for (int i = 0; i < 8; ++i) half.Push(nullptr);
    half.Pop();
    EXPECT_EQ(half.Count(), 7);
    EXPECT_EQ(half.Capacity(), 8);
}

TEST(GtStack, RefusesWhatItCannotDo)
{
    TGtStack stack;
    // Pop on an empty stack raises; a capacity below the two entries held or above MaxCapacity is
    // refused, and the count stays at 2.
    EXPECT_EQ(ErrorOf([&] { stack.Pop(); }), "GtStack is empty.");
    stack.Push(nullptr);
    stack.Push(nullptr);
    EXPECT_EQ(ErrorOf([&] { stack.SetCapacity(1); }), "Invalid GtStack capacity.");
    EXPECT_EQ(ErrorOf([&] { stack.SetCapacity(TGtStack::MaxCapacity + 1); }), "Invalid GtStack capacity.");
    EXPECT_EQ(stack.Count(), 2);
}

}
