/*
 * Tests run the thread class and its synchronisation objects on real threads, with the test body
 * acting as the GUI thread. A small subclass runs a lambda given by the test as its Execute, and
 * the lambda's int becomes the value WaitFor returns. Work sent to the GUI thread only runs when
 * that thread serves it, through WaitFor, CheckSynchronize or WaitServingOthers, and the tests pin
 * down which of these runs what, and in what order.
 */
#include "Exceptions.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A thread whose body is given by the test.
class TTestThread : public TThread {
public:
    // freed may be null. When it is set, the destructor writes true through it, so the bool must
    // outlive the thread object.
    explicit TTestThread(std::function<int(TTestThread&)> body, bool* freed = nullptr) : body_(std::move(body)), freed_(freed) {}
    ~TTestThread() override
    {
        if (freed_) *freed_ = true;
    }

protected:
    // This runs on the new thread. The body's result is stored in ReturnValue, which WaitFor hands
    // back (7 in the first test).
    void Execute() override { ReturnValue = body_(*this); }

private:
    std::function<int(TTestThread&)> body_;
    bool* freed_;
};

}

// Each Synchronize blocks the worker until the GUI thread runs the call. Here the GUI thread's
// WaitFor serves all three calls and then OnTerminate, so all four record the GUI thread's id, and
// OnTerminate gets the thread as its sender.
TEST(Thread, SynchronizedCallsRunOnTheGuiThreadWhileItWaits)
{
    std::vector<DWORD> callers;
    TTestThread thread([&](TTestThread&) {
        for (int i = 0; i < 3; ++i) TThread::Synchronize([&] { callers.push_back(GetCurrentThreadId()); });
        return 7;
    });
    std::vector<DWORD> terminatedOn;
    thread.OnTerminate = [&](TObject* sender) {
        EXPECT_EQ(sender, &thread);
        terminatedOn.push_back(GetCurrentThreadId());
    };
    // A new thread starts suspended, so its body runs only after Start.
    EXPECT_TRUE(thread.Suspended());
    thread.Start();

    EXPECT_EQ(thread.WaitFor(), 7u);

    EXPECT_EQ(callers, std::vector<DWORD>(3, GetCurrentThreadId()));
    EXPECT_EQ(terminatedOn, std::vector<DWORD>{GetCurrentThreadId()});
    EXPECT_TRUE(thread.Finished());
    EXPECT_FALSE(thread.FatalException());
}

TEST(Thread, CheckSynchronizeServesAWaitingThread)
{
    int value = 0;
    TTestThread thread([&](TTestThread&) {
        TThread::Synchronize([&] { value = 42; });
        return 0;
    });
    // The loop calls CheckSynchronize with a 10 ms wait until the thread finishes. Without it the
    // Synchronize would never return and Finished would never become true. Once the thread has
    // finished nothing is pending, so the next call returns false.
    thread.Start();
    while (!thread.Finished()) CheckSynchronize(10);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(CheckSynchronize());
    thread.WaitFor();
}

TEST(Thread, QueuedCallsRunInOrderOnTheGuiThreadWithoutHoldingTheCaller)
{
    std::vector<int> order;
    std::vector<DWORD> ranOn;
    int dropped = 0;
    int owner = 0;
    int other = 0;
    TSimpleEvent queued;
    TTestThread thread([&](TTestThread&) {
        // Queue does not block the worker. It queues four calls and signals while none of them has
        // run yet. The owner pointer only serves as a key for removal.
        for (int i = 1; i <= 3; ++i) TThread::Queue(&owner, [&, i] {
            order.push_back(i);
            ranOn.push_back(GetCurrentThreadId());
        });
        TThread::Queue(&other, [&] { ++dropped; });
        queued.SetEvent();
        return 0;
    });
    thread.Start();

    // The GUI thread serves nothing meanwhile: the thread must not wait for it.
    ASSERT_EQ(queued.WaitFor(5000), wrSignaled);
    EXPECT_TRUE(order.empty());
    // Removal goes by owner, so only the call queued with &other is dropped. A single
    // CheckSynchronize then runs the three that remain, in order 1, 2, 3.
    TThread::RemoveQueuedEvents(&other);
    EXPECT_TRUE(CheckSynchronize());

    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ranOn, std::vector<DWORD>(3, GetCurrentThreadId()));
    EXPECT_EQ(dropped, 0);
    thread.WaitFor();

    // On the GUI thread a queued call runs at once; one forced into the
    // queue waits behind those queued before it.
    TThread::Queue(&owner, [&] { order.push_back(4); });
    // Called on the GUI thread, Queue runs its call straight away. ForceQueue defers its call to
    // the next CheckSynchronize, which is why back() stays at 4 until then.
    EXPECT_EQ(order.back(), 4);
    TThread::ForceQueue(&owner, [&] { order.push_back(5); });
    EXPECT_EQ(order.back(), 4);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_EQ(order.back(), 5);
}

// A thread waiting for the call the GUI thread runs, there or further up,
// cannot go on before it returns; no other thread is held so.
TEST(Thread, RunningCallOfTellsWhoWaitsForTheCallRunning)
{
    // The outer thread's synchronised call starts the inner thread and waits for it. The inner
    // thread's Synchronize therefore runs nested inside the outer's call. At that moment both the
    // outer and the inner thread count as waiting for the running call, and the main thread does
    // not. Once everything has returned, the outer thread no longer counts.
    std::vector<bool> seen;
    DWORD outer = 0;
    TTestThread inner([&](TTestThread&) {
        const DWORD self = GetCurrentThreadId();
        TThread::Synchronize([&] { seen = {RunningCallOf(outer), RunningCallOf(self), RunningCallOf(MainThreadID)}; });
        return 0;
    });
    TTestThread thread([&](TTestThread&) {
        TThread::Synchronize([&] {
            inner.Start();
            inner.WaitFor();
        });
        return 0;
    });
    // The id is read before Start, so it must already be known while the thread is suspended.
    outer = thread.ThreadID();
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(RunningCallOf(outer));
}

// A wait that may stand inside anything (a destructor, a COM call) runs only
// what another thread is blocked on: its synchronised calls, whose failures
// go back to it, and the messages it sends. Queued calls wait their turn.
TEST(Thread, AWaitServingOthersRunsOnlyWhatTheyWaitFor)
{
    std::vector<std::string> ran;
    bool raised = false;
    TSimpleEvent queued;
    // HWND_MESSAGE makes the window message-only, owned by the GUI thread. The worker's
    // SendMessageA therefore blocks until the GUI thread handles it, and the wait has to dispatch
    // that message for the worker to finish.
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    TTestThread thread([&](TTestThread&) {
        TThread::Queue(nullptr, [&] {
            ran.push_back("queued");
            throw EInvalidOperation("from a queued call");
        });
        queued.SetEvent();
        try {
            TThread::Synchronize([&] {
                ran.push_back("synchronised");
                throw EInvalidOperation("from a synchronised call");
            });
        } catch (const EInvalidOperation&) {
            raised = true;
        }
        SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("sent"));
        return 0;
    });
    thread.Start();
    ASSERT_EQ(queued.WaitFor(5000), wrSignaled);
    // The predicate is checked until the thread has finished. Only the synchronised call and the
    // sent message may run meanwhile. The queued call and its exception are left for
    // CheckSynchronize.
    WaitServingOthers([&] { return thread.Finished(); });

    EXPECT_EQ(ran, std::vector<std::string>{"synchronised"});
    EXPECT_TRUE(raised) << "the synchronised call's failure went back to its thread";
    char text[16] = {};
    GetWindowTextA(window, text, sizeof(text));
    EXPECT_STREQ(text, "sent");
    EXPECT_THROW(CheckSynchronize(), EInvalidOperation) << "the queued call ran only now";
    EXPECT_EQ(ran, (std::vector<std::string>{"synchronised", "queued"}));
    thread.WaitFor();
    DestroyWindow(window);
}

// Waiting for a thread's end may stand in the middle of tearing its owner
// down: it serves the thread's synchronised calls and its end, and leaves
// every queued call, its own too, for later.
TEST(Thread, WaitingForTheEndRunsOnlyWhatTheThreadWaitsFor)
{
    std::vector<std::string> ran;
    // This call is queued on the GUI thread before the worker exists. WaitFor runs only the
    // worker's synchronised call and OnTerminate. The later CheckSynchronize then runs both queued
    // calls in the order they were queued.
    TThread::ForceQueue(nullptr, [&] { ran.push_back("queued before"); });
    TTestThread thread([&](TTestThread&) {
        TThread::Queue(nullptr, [&] { ran.push_back("queued"); });
        Sleep(100);
        TThread::Synchronize([&] { ran.push_back("synchronised"); });
        return 0;
    });
    thread.OnTerminate = [&](TObject*) { ran.push_back("terminated"); };
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(ran, (std::vector<std::string>{"synchronised", "terminated"}));
    CheckSynchronize();
    EXPECT_EQ(ran, (std::vector<std::string>{"synchronised", "terminated", "queued before", "queued"}));
}

TEST(Thread, ExceptionsAreKeptAsFatalException)
{
    // An exception escaping the body is kept as an exception_ptr. Rethrowing it gives the same
    // type and message back.
    TTestThread thread([](TTestThread&) -> int { throw EConvertError("'x' is not a valid integer value"); });
    thread.Start();
    thread.WaitFor();
    ASSERT_TRUE(thread.FatalException());
    try {
        std::rethrow_exception(thread.FatalException());
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
    }

    // One raised by a synchronised call comes back to the thread that asked for it.
    std::string caught;
    TTestThread syncing([&](TTestThread&) {
        try {
            TThread::Synchronize([] { throw EInvalidOperation("on the GUI thread"); });
        } catch (const EInvalidOperation& e) {
            caught = e.Message();
        }
        return 0;
    });
    syncing.Start();
    syncing.WaitFor();
    EXPECT_EQ(caught, "on the GUI thread");
    // The synchronised call's exception was rethrown in the worker and caught there, so nothing
    // escaped the body and no fatal exception is kept.
    EXPECT_FALSE(syncing.FatalException());
}

TEST(Thread, TerminateEndsALoopingThread)
{
    TSimpleEvent running;
    TTestThread thread([&](TTestThread& self) {
        running.SetEvent();
        while (!self.Terminated()) Sleep(1);
        return 5;
    });
    thread.SetPriority(tpLower);
    EXPECT_EQ(thread.Priority(), tpLower);
    thread.Start();
    ASSERT_EQ(running.WaitFor(5000), wrSignaled);
    // Terminate only raises the flag that the body polls. The thread ends by returning 5, which
    // WaitFor passes on.
    thread.Terminate();
    EXPECT_EQ(thread.WaitFor(), 5u);
}

TEST(Thread, FreeOnTerminateDeletesTheThreadAfterOnTerminate)
{
    bool freed = false;
    bool terminated = false;
    auto* thread = new TTestThread([](TTestThread&) { return 0; }, &freed);
    thread->FreeOnTerminate = true;
    thread->OnTerminate = [&](TObject*) {
        EXPECT_FALSE(freed);
        terminated = true;
    };
    thread->Start();
    // The loop allows up to 500 × 10 ms for OnTerminate to run through CheckSynchronize and for
    // the self-deletion that follows. The pointer must not be used once freed is true.
    for (int i = 0; i < 500 && !freed; ++i) CheckSynchronize(10);
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(freed);
}

TEST(Thread, MisuseIsRefused)
{
    bool ran = false;
    {
        TTestThread never([&](TTestThread&) {
            ran = true;
            return 0;
        });
        // WaitFor on a thread that was never started throws. Destroying that thread at the end of
        // the scope does not run its body.
        EXPECT_THROW(never.WaitFor(), EThread);
    }
    EXPECT_FALSE(ran);

    TTestThread twice([](TTestThread&) { return 0; });
    twice.Start();
    // A second Start throws, but Resume on a running thread does not.
    EXPECT_THROW(twice.Start(), EThread);
    twice.Resume();
    twice.WaitFor();
}

TEST(SyncObjects, EventWaitsTimeOutOrSeeTheSignal)
{
    // The first argument picks manual reset and the second the initial state. The manual event
    // stays signalled through repeated waits until ResetEvent. The automatic one starts signalled,
    // and its first wait uses up the signal.
    TEvent manual(true, false);
    EXPECT_EQ(manual.WaitFor(20), wrTimeout);
    manual.SetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);

    TEvent automatic(false, true);
    EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
    EXPECT_EQ(automatic.WaitFor(0), wrTimeout);

    TSimpleEvent fromThread;
    TTestThread setter([&](TTestThread&) {
        Sleep(20);
        fromThread.SetEvent();
        return 0;
    });
    setter.Start();
    EXPECT_EQ(fromThread.WaitFor(5000), wrSignaled);
    setter.WaitFor();
}

TEST(SyncObjects, CriticalSectionExcludesOtherThreads)
{
    TCriticalSection section;
    long counter = 0;
    // Each thread does 20000 read-then-write increments. Without the section between them, updates
    // could be lost and the count would fall short of 40000.
    auto body = [&](TTestThread&) {
        for (int i = 0; i < 20000; ++i) {
            TCriticalSectionGuard guard(section);
            long seen = counter;
            counter = seen + 1;
        }
        return 0;
    };
    TTestThread a(body), b(body);
    a.Start();
    b.Start();
    a.WaitFor();
    b.WaitFor();
    EXPECT_EQ(counter, 40000);

    section.Acquire();
    // entered starts out true, so reading false afterwards proves that TryEnter failed while the
    // GUI thread held the section.
    bool entered = true;
    TTestThread other([&](TTestThread&) {
        entered = section.TryEnter();
        return 0;
    });
    other.Start();
    other.WaitFor();
    section.Release();
    EXPECT_FALSE(entered);
}
