#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "WorkerThreads.h"

namespace {

using tvmplayer::WorkerThreads;

// A run joined at once: the asking thread works from the first task.
void RunJoined(WorkerThreads& workers, int count, const std::function<void(int)>& task)
{
    workers.Start(count, task);
    workers.Join();
}

// Runs after runs, each task once, whatever the number of tasks against the
// number of threads.
TEST(WorkerThreads, RunEveryTaskOnce)
{
    WorkerThreads workers(4);
    EXPECT_EQ(workers.Count(), 4);
    for (int count : {1, 3, 4, 50}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        RunJoined(workers, count, [&](int task) { ++runs[static_cast<size_t>(task)]; });
        for (int task = 0; task < count; ++task) EXPECT_EQ(runs[static_cast<size_t>(task)], 1) << count << " tasks";
    }
}

// A thread still looking for tasks of a short run, as the next and longer
// run begins, takes none of the new run's twice nor runs the old task.
TEST(WorkerThreads, RunsInQuickSuccessionKeepTheirTasksApart)
{
    WorkerThreads workers(8);
    std::vector<std::atomic<int>> runs(40);
    for (int round = 0; round < 2000; ++round) {
        const int count = round % 2 ? 40 : 2;
        for (int task = 0; task < count; ++task) runs[static_cast<size_t>(task)] = 0;
        RunJoined(workers, count, [&, round](int task) { runs[static_cast<size_t>(task)] += 1 + round % 2; });
        for (int task = 0; task < count; ++task)
            ASSERT_EQ(runs[static_cast<size_t>(task)], 1 + round % 2) << "round " << round << ", task " << task;
    }
}

// A run started is drawn on by the other threads while the asking thread
// goes on; the asking thread joins it for what is left, and every task runs
// once. Each task here waits until the asking thread is past Start.
TEST(WorkerThreads, AStartedRunGoesOnWithoutTheAskingThreadUntilItJoins)
{
    WorkerThreads workers(3);
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> started{false};
        std::vector<std::atomic<int>> runs(6);
        const std::function<void(int)> task = [&](int index) {
            while (!started.load()) std::this_thread::yield();
            ++runs[static_cast<size_t>(index)];
        };
        workers.Start(6, task);
        started = true;
        workers.Join();
        for (int index = 0; index < 6; ++index)
            ASSERT_EQ(runs[static_cast<size_t>(index)], 1) << "round " << round << ", task " << index;
    }
}

// A failing task does not stop the others; its exception reaches the
// caller once all have ended, and the threads serve the next run.
TEST(WorkerThreads, ATaskThatThrowsFailsItsRunOnly)
{
    WorkerThreads workers(3);
    std::atomic<int> ended{0};
    EXPECT_THROW(RunJoined(workers, 8,
                           [&](int task) {
                               ++ended;
                               if (task == 2) throw std::runtime_error("task 2");
                           }),
                 std::runtime_error);
    EXPECT_EQ(ended, 8);
    std::atomic<int> again{0};
    RunJoined(workers, 8, [&](int) { ++again; });
    EXPECT_EQ(again, 8);
}

}
