// The task list: owned copies kept in priority order, and the events and
// cursor the windows follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Controls.h"
#include "Forms.h"
#include "FreedWatch.h"
#include "kvnTavelomaticTask.h"

namespace {

// Records every event of a list as text, naming items by their target file.
class TaskListLog {
public:
    // Each handler replaces whatever the list held for that event, so a test that later assigns
    // one itself, as DeleteAndClear does, takes that event away from the log.
    explicit TaskListLog(TkvnTavelomaticTaskList& list)
    {
        list.OnAddTask = [this](TkvnTavelomaticTaskItem* item) { Add("add " + Name(item)); };
        list.OnRemoveTask = [this](TkvnTavelomaticTaskItem* item) { Add("remove " + Name(item)); };
        list.OnTaskStatusChanged = [this](TkvnTavelomaticTaskItem* item) { Add("status " + Name(item)); };
        list.OnTaskSettingsChanged = [this](TkvnTavelomaticTaskItem* item) { Add("settings " + Name(item)); };
        list.OnTaskPositionChanged = [this](TkvnTavelomaticTaskItem* item, TkvnTavelomaticTaskItem* after) {
            // A null after means the task now stands last in the list.
            Add("move " + Name(item) + " before " + (after ? Name(after) : "end"));
        };
    }

    // Hands back the entries since the last call and empties them, so each check sees only its own
    // step; cursors is never emptied, so its indexes count from the first event ever logged.
    std::vector<std::string> Take() { return std::exchange(entries_, {}); }
    // The cursor at each event.
    std::vector<TCursor> cursors;

private:
    static std::string Name(const TkvnTavelomaticTaskItem* item) { return item->Settings.TargetFileName; }
    void Add(const std::string& entry)
    {
        entries_.push_back(entry);
        // Taken at the moment the list fires, this shows whether the list had the hourglass up
        // during that event.
        cursors.push_back(Screen->Cursor());
    }

    std::vector<std::string> entries_;
};

// Only a name and a priority are set; Add keeps its own copy, so the caller's pointer still owns
// this item and frees it.
std::unique_ptr<TkvnTavelomaticTaskItem> Task(const std::string& name, int32_t priority)
{
    auto item = std::make_unique<TkvnTavelomaticTaskItem>();
    item->Settings.TargetFileName = name;
    item->Priority = priority;
    return item;
}

std::vector<std::string> Order(const TkvnTavelomaticTaskList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetItem(i)->Settings.TargetFileName);
    return names;
}

using Lines = std::vector<std::string>;

// A list holding tasks of priorities 2, 1, 2, 0, added in that order.
struct FourTasks {
    // log is declared after list, so the list exists when the log hooks into it, and every Add
    // below is logged.
    FourTasks() : log(list)
    {
        for (const auto& [name, priority] : {std::pair{"2a", 2}, {"1", 1}, {"2b", 2}, {"0", 0}}) {
            int code = 0;
            auto item = Task(name, priority);
            // Add answers 1 in code and a pointer that differs from item, which shows the list
            // stores a copy and not the caller's object.
            TkvnTavelomaticTaskItem* added = list.Add(*item, code);
            EXPECT_EQ(code, 1);
            EXPECT_NE(added, item.get());
        }
    }
    TkvnTavelomaticTaskList list{nullptr};
    TaskListLog log;
};

}

TEST(TavelomaticTaskList, KeepsAscendingPriorityInOrderOfArrival)
{
    FourTasks four;
    EXPECT_EQ(Order(four.list), (Lines{"0", "1", "2a", "2b"}));
    // Adding to an empty list moves nothing; every later addition finds its place.
    EXPECT_EQ(four.log.Take(), (Lines{"add 2a", "add 1", "move 1 before 2a", "add 2b", "move 2b before end", "add 0",
                                      "move 0 before 1"}));
    // Events 0, 1, 3 and 5 are the adds, seen under crDefault; 2, 4 and 6 are the moves, seen
    // under crHourGlass, so here the hourglass is up only while the list re-places a task.
    for (size_t i = 0; i < four.log.cursors.size(); ++i)
        EXPECT_EQ(four.log.cursors[i], i == 0 || i % 2 == 1 ? crDefault : crHourGlass) << i;
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // A raised priority moves the task behind its new equals.
    TkvnTavelomaticTaskItem* first = four.list.GetItem(0);
    // Setting Priority alone moves nothing; the item's OnPriorityChanged makes the list re-place
    // it. Task 0 at priority 2 goes behind 2a and 2b, to the end.
    first->Priority = 2;
    first->OnPriorityChanged(first);
    EXPECT_EQ(Order(four.list), (Lines{"1", "2a", "2b", "0"}));
    // At 1 it goes behind task 1, its only equal, and so before 2a.
    first->Priority = 1;
    first->OnPriorityChanged(first);
    EXPECT_EQ(Order(four.list), (Lines{"1", "0", "2a", "2b"}));
    EXPECT_EQ(four.log.Take(), (Lines{"move 0 before end", "move 0 before 2a"}));
}

// Batches of every shape: the list's order is a stable sort by priority of
// the tasks in their order of arrival, also after priorities change.
TEST(TavelomaticTaskList, AnyOrderOfArrivalEndsSortedAndStable)
{
    // The last shape has priorities 0 to 59 and then twenty tasks of 0, which must go behind task
    // 0 and ahead of every task of 1 or more, still in their order of arrival.
    const struct {
        const char* shape;
        std::function<int32_t(int)> priority;
    } shapes[] = {
        {"ascending", [](int i) { return i; }},
        {"descending", [](int i) { return 100 - i; }},
        {"all equal", [](int) { return 0; }},
        {"mixed", [](int i) { return (i * 37) % 11; }},
        {"a new task of 0 after a loaded batch", [](int i) { return i < 60 ? i : 0; }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.shape);
        TkvnTavelomaticTaskList list(nullptr);
        std::vector<std::pair<int32_t, std::string>> expected;
        for (int i = 0; i < 80; ++i) {
            const std::string name = std::to_string(i);
            int code = 0;
            list.Add(*Task(name, shape.priority(i)), code);
            expected.push_back({shape.priority(i), name});
        }
        // Sorts expected in place on priority alone; the stable sort keeps arrival order among
        // equals, which is the order the list must hold.
        auto sorted = [&] {
            std::stable_sort(expected.begin(), expected.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            Lines names;
            for (const auto& entry : expected) names.push_back(entry.second);
            return names;
        };
        EXPECT_EQ(Order(list), sorted());

        // Task 40 of the list gets priority 5 and goes behind its new equals.
        TkvnTavelomaticTaskItem* moved = list.GetItem(40);
        const std::string name = moved->Settings.TargetFileName;
        moved->Priority = 5;
        moved->OnPriorityChanged(moved);
        // The model drops the task and appends it with priority 5, so the stable sort puts it
        // behind every other task of 5, where the list must have moved it.
        auto entry = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.second == name; });
        expected.erase(entry);
        expected.push_back({5, name});
        EXPECT_EQ(Order(list), sorted());
    }
}

TEST(TavelomaticTaskList, ForwardsTheTasksOwnEvents)
{
    FourTasks four;
    four.log.Take();
    TkvnTavelomaticTaskItem* task = four.list.GetItem(2);
    task->OnStatusChanged(task);
    // CopyFrom on an item in the list fires the settings event through the list; the log reads the
    // name after the copy, hence renamed. Its priority stays 2, so no move is logged and it keeps
    // index 2.
    EXPECT_TRUE(task->CopyFrom(*Task("renamed", 2)));
    EXPECT_EQ(four.log.Take(), (Lines{"status 2a", "settings renamed"}));
    EXPECT_EQ(four.list.IndexOf(task), 2);
    TkvnTavelomaticTaskItem stranger;
    EXPECT_EQ(four.list.IndexOf(&stranger), -1);
    EXPECT_EQ(four.list.GetItem(4), nullptr);
    EXPECT_EQ(four.list.GetItem(-1), nullptr);
}

TEST(TavelomaticTaskList, DeleteAndClear)
{
    FourTasks four;
    four.log.Take();
    EXPECT_EQ(four.list.Delete(-1), -1);
    EXPECT_EQ(four.list.Delete(four.list.GetCount()), -1);
    EXPECT_TRUE(four.log.Take().empty());
    EXPECT_EQ(four.list.GetCount(), 4);

    EXPECT_EQ(four.list.Delete(1), 1);
    EXPECT_EQ(four.log.Take(), (Lines{"remove 1"}));
    EXPECT_EQ(Order(four.list), (Lines{"0", "2a", "2b"}));

    // The windows repaint between deletions, under the hourglass.
    Lines seen;
    Application->OnMessage = [&](MSG& msg, bool& handled) {
        if (msg.message != WM_APP) return;
        seen.push_back("message");
        handled = true;
    };
    four.list.OnRemoveTask = [&](TkvnTavelomaticTaskItem* item) {
        seen.push_back("remove " + item->Settings.TargetFileName);
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
        // Posted once, after the first removal; the order in seen shows Clear lets the message
        // through before removing the next task.
        if (seen.size() == 1) PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    };
    EXPECT_EQ(four.list.Clear(), 1);
    Application->OnMessage = nullptr;
    EXPECT_EQ(seen, (Lines{"remove 0", "message", "remove 2a", "remove 2b"}));
    EXPECT_EQ(four.list.GetCount(), 0);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(four.list.Clear(), 1);
}

TEST(TavelomaticTaskList, ARaisingHandlerStopsClearAndRestoresTheCursor)
{
    FourTasks four;
    four.list.OnRemoveTask = [](TkvnTavelomaticTaskItem* item) {
        if (item->Settings.TargetFileName == "2a") throw std::runtime_error("refused");
    };
    // Clear stops at the refusal and answers 0 without letting the exception out: tasks 0 and 1
    // are gone, 2a and everything after it stay, and the cursor is back to crDefault.
    EXPECT_EQ(four.list.Clear(), 0);
    EXPECT_EQ(Order(four.list), (Lines{"2a", "2b"}));
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST(TavelomaticTaskList, ARaisingAddHandlerLeavesTheListAsItWas)
{
    FourTasks four;
    four.list.OnAddTask = [](TkvnTavelomaticTaskItem*) { throw std::runtime_error("refused"); };
    int code = 1;
    // The refused task is not kept: Add answers nullptr, sets code to 0, and the list is
    // unchanged.
    EXPECT_EQ(four.list.Add(*Task("late", 1), code), nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Order(four.list), (Lines{"0", "1", "2a", "2b"}));
}

TEST(TavelomaticTaskList, TheOwnerFreesTheListWithItsTasks)
{
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* list = new TkvnTavelomaticTaskList(owner.get());
    int code = 0;
    list->Add(*Task("a", 0), code);
    list->Add(*Task("b", 0), code);
    // Only the list registers with the owner; its tasks are not components of it, yet they are
    // freed with it.
    EXPECT_EQ(owner->ComponentCount(), 1);

    FreedWatch watch({list, list->GetItem(0), list->GetItem(1)});
    owner.reset();
    EXPECT_TRUE(watch.AllFreed());
}
