#pragma once
// Workers on threads of their own: started as runs first need them, ended
// with the object. One run at a time; the thread that asks for a run works
// on it too. The lock and the condition they wait on are the platform's
// choice: the standard ones, or faster ones where the standard ones go
// through the system for every wait.
#include <algorithm>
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
    // thrown again here.
    void Run(int count, const std::function<void(int)>& task) override
    {
        if (count <= 0)
            return;
        std::lock_guard run(runs_);
        {
            std::lock_guard lock(lock_);
            // The asking thread is one of those that work.
            const size_t helpers = static_cast<size_t>(std::min(count, count_) - 1);
            while (threads_.size() < helpers) threads_.emplace_back([this] { Serve(); });
            task_ = &task;
            tasks_ = count;
            started_ = ended_ = 0;
            failure_ = nullptr;
            ++run_;
        }
        wake_.notify_all();
        while (TakeTask()) {
        }
        std::unique_lock lock(lock_);
        done_.wait(lock, [this] { return ended_ == tasks_; });
        task_ = nullptr;
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    // Runs a task of the run under way; false when none is left to start.
    bool TakeTask()
    {
        const std::function<void(int)>* task;
        int index;
        {
            std::lock_guard lock(lock_);
            if (!task_ || started_ == tasks_)
                return false;
            task = task_;
            index = started_++;
        }
        std::exception_ptr failure;
        try {
            (*task)(index);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(lock_);
        if (failure && !failure_)
            failure_ = failure;
        if (++ended_ == tasks_)
            done_.notify_all();
        return true;
    }

    void Serve()
    {
        uint64_t served = 0;
        for (;;) {
            {
                std::unique_lock lock(lock_);
                wake_.wait(lock, [&] { return stopping_ || (run_ != served && task_ && started_ < tasks_); });
                if (stopping_)
                    return;
                served = run_;
            }
            while (TakeTask()) {
            }
        }
    }

    const int count_;
    TMutex runs_;  // held for a whole run
    TMutex lock_;  // over what follows
    TCondition wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* task_ = nullptr;
    int tasks_ = 0, started_ = 0, ended_ = 0;
    uint64_t run_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
};

using WorkerThreads = BasicWorkerThreads<std::mutex, std::condition_variable>;

}
