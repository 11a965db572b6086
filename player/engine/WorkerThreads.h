#pragma once
// Workers on threads of their own: started as runs first need them, ended
// with the object. One run at a time; the thread that asks for a run works
// on it too once it joins it. The lock and the condition they wait on are
// the platform's choice: the standard ones, or faster ones where the
// standard ones go through the system for every wait.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Workers.h"

namespace tvmplayer {

// More threads than this share no work well: the runs are a frame's bands.
inline constexpr int MaxWorkerThreads = 16;

// As many as count asks, or as the machine has processors for 0.
int WorkerThreadsToUse(int count);

// TMutex locks as std::mutex does; TCondition waits on a
// std::unique_lock<TMutex> and notifies all, as std::condition_variable does.
template <typename TMutex, typename TCondition>
class BasicWorkerThreads final : public Workers {
public:
    // At most count tasks at once, the asking thread's included; 0: as
    // many as the machine has processors.
    explicit BasicWorkerThreads(int count = 0) : count_(WorkerThreadsToUse(count)) {}
    ~BasicWorkerThreads()
    {
        {
            std::lock_guard lock(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    BasicWorkerThreads(const BasicWorkerThreads&) = delete;
    BasicWorkerThreads& operator=(const BasicWorkerThreads&) = delete;

    int Count() const override { return count_; }

    // A task's exception ends the run once every task has ended, and is
    // thrown again by Join.
    void Start(int count, const std::function<void(int)>& task) override
    {
        // Held until the run is joined.
        std::unique_lock run(runs_);
        {
            std::lock_guard lock(lock_);
            // The asking thread is one of those that work, once it joins.
            const size_t helpers = static_cast<size_t>(std::clamp(count, 1, count_) - 1);
            while (threads_.size() < helpers) threads_.emplace_back([this] { Serve(); });
            task_ = count > 0 ? &task : nullptr;
            tasks_ = std::max(count, 0);
            ended_.store(0, std::memory_order_relaxed);
            failure_ = nullptr;
            next_.store(Claim(++run_, 0), std::memory_order_release);
        }
        wake_.notify_all();
        run.release();
    }

    void Join() override
    {
        std::unique_lock run(runs_, std::adopt_lock);
        while (TakeTask(run_, task_, tasks_)) {
        }
        std::unique_lock lock(lock_);
        done_.wait(lock, [&] { return ended_.load(std::memory_order_acquire) == tasks_; });
        task_ = nullptr;
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    // The next task to start, with the number of its run above it: tasks
    // are taken without the lock, which every thread of a frame's bands
    // would otherwise wait on twice a band, and a thread still taking tasks
    // of an earlier run takes none of a later one.
    static uint64_t Claim(uint32_t run, uint32_t index) { return uint64_t{run} << 32 | index; }

    // Runs a task of run number, which has tasks; false when none is left
    // to start. The task is reached only once one is taken: its run may
    // have ended before.
    bool TakeTask(uint32_t number, const std::function<void(int)>* task, int tasks)
    {
        uint64_t claim = next_.load(std::memory_order_acquire);
        do {
            if (claim >> 32 != number || static_cast<int>(claim & 0xFFFFFFFF) >= tasks)
                return false;
        } while (!next_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel));
        try {
            (*task)(static_cast<int>(claim & 0xFFFFFFFF));
        } catch (...) {
            std::lock_guard lock(lock_);
            if (!failure_)
                failure_ = std::current_exception();
        }
        if (ended_.fetch_add(1, std::memory_order_acq_rel) + 1 == tasks) {
            // Under the lock, so that the asking thread cannot miss it
            // between its look at the count and its wait.
            std::lock_guard lock(lock_);
            done_.notify_all();
        }
        return true;
    }

    void Serve()
    {
        uint32_t served = 0;
        for (;;) {
            uint32_t number;
            const std::function<void(int)>* task;
            int tasks;
            {
                std::unique_lock lock(lock_);
                wake_.wait(lock, [&] { return stopping_ || (run_ != served && task_); });
                if (stopping_)
                    return;
                served = number = run_;
                task = task_;
                tasks = tasks_;
            }
            while (TakeTask(number, task, tasks)) {
            }
        }
    }

    const int count_;
    TMutex runs_;  // held for a whole run
    TMutex lock_;  // over what follows, but for the counts
    TCondition wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* task_ = nullptr;
    int tasks_ = 0;
    uint32_t run_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::atomic<uint64_t> next_{0};
    std::atomic<int> ended_{0};
};

using WorkerThreads = BasicWorkerThreads<std::mutex, std::condition_variable>;

}
