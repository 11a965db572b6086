// The engine's threads: a task's final notification may free the task and
// the encoder, whichever thread it runs on, and so may the program while a
// task runs, or a handler a task's thread waits for or runs on; a stop
// starts no further task and outlives the encoder freed while it waits; the
// tasks a run ends unrun end one after another;
// notifications keep their order, also past a stop; any exception, a thread
// that cannot be made among them, ends a run that tells its end; a frame
// input's events keep to the GUI thread; waiting there holds no lock; a stop
// reaches a read or an open blocked on a pipe. Run under Wine's checking
// heap (CMakeLists.txt).
#include "FFEncode.h"
#include "FFLog.h"
#include "FFTestSupport.h"
#include "FailingAllocation.h"
#include "MyUtils.h"
#include "PatternSource.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

std::string Output(const std::string& name)
{
    return tvmtest::OutputDir() + name;
}

// Serves the GUI thread until Done or the time is up.
bool PumpUntil(const std::function<bool()>& done, int seconds)
{
    auto end = TClock::now() + std::chrono::seconds(seconds);
    while (!done() && TClock::now() < end) {
        ProcessMessages();
        Sleep(5);
    }
    return done();
}

// A task of Encoder: Source's pictures into File, in MPEG-4.
void AddMpeg4Task(TFFEncoder& encoder, const tvmtest::TPatternSource& source, const char* file)
{
    int task = tvmtest::AddPatternTask(encoder, source, false);
    TOutputOptions options;
    InitOutputOptions(options);
    options.VideoCodec = "mpeg4";
    EXPECT_TRUE(task >= 0 && encoder.SetOutputFile(task, AnsiToWide(Output(file)), &options)) << encoder.LastErrorText();
}

// A new encoder with one such task.
TFFEncoder* NewPatternEncoder(const tvmtest::TPatternSource& source, const char* file)
{
    auto* encoder = new TFFEncoder(nullptr);
    AddMpeg4Task(*encoder, source, file);
    return encoder;
}

// A new encoder with a task of each source, into Name-1.avi and Name-2.avi.
TFFEncoder* NewTwoTaskEncoder(const tvmtest::TPatternSource& first, const tvmtest::TPatternSource& second,
                              const std::string& name)
{
    TFFEncoder* encoder = NewPatternEncoder(first, (name + "-1.avi").c_str());
    AddMpeg4Task(*encoder, second, (name + "-2.avi").c_str());
    return encoder;
}

// A terminate handler that notes every notification in Ends.
TTerminateEvent NoteEnds(std::vector<TTerminateInfo>& ends)
{
    return [&ends](TObject*, const TTerminateInfo& info) { ends.push_back(info); };
}

// Engine runs Source's pictures into File, in MPEG-4, on this thread.
void RunFrameInput(TFFmpeg& engine, const tvmtest::TPatternSource& source, const char* file)
{
    EXPECT_TRUE(engine.OpenInputFile(source.FrameInputName(), "frameinput")) << engine.ErrorText();
    engine.SetOption("vcodec", "mpeg4");
    EXPECT_GT(engine.OpenOutputFile(AnsiToWide(Output(file))), 0) << engine.ErrorText();
    engine.Start(false);
}

// Set while a thread hands a call to the GUI thread.
HANDLE HandedOver = nullptr;

// A terminate handler that notes the task of each notification and frees
// the encoder at the final one.
TTerminateEvent NoteEndsAndFree(std::vector<int>& ends, bool& freed)
{
    return [&ends, &freed](TObject* sender, const TTerminateInfo& info) {
        ends.push_back(info.TaskIndex);
        if (info.TaskIndex != -1) return;
        delete static_cast<TFFEncoder*>(sender);
        freed = true;
    };
}

// Waits on the GUI thread, serving the calls a run's thread hands over,
// for the run's end (its done event), and then for the time its thread
// takes to queue its notifications.
void WaitForTheRunsEnd(HANDLE done)
{
    WaitServingOthers([done] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; });
    Sleep(300);
}

// A timer message that, once dispatched, waits so for the end of RunDone's run.
HANDLE RunDone = nullptr;
void CALLBACK WaitForRunDone(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    WaitForTheRunsEnd(RunDone);
}

class FFThreadsTest : public tvmtest::FFLoaderTest {
protected:
    void SetUp() override
    {
        FFLoaderTest::SetUp();
        LoadFromLibav(EncoderLibraries);
    }
};

}

TEST_F(FFThreadsTest, FinalNotificationFreesTaskAndEncoder)
{
    for (bool mainThread : {true, false}) {
        SCOPED_TRACE(mainThread ? "on the GUI thread" : "on the task's thread");
        tvmtest::TPatternSource source(160, 120, 25, 1, 0.5);
        TFFEncoder* encoder = NewPatternEncoder(source, "threads-freed.avi");
        encoder->TriggerEventInMainThread = mainThread;
        std::atomic<int> notices = 0;
        std::atomic<bool> freed = false;
        encoder->OnTerminate = [&](TObject* sender, const TTerminateInfo& info) {
            ++notices;
            if (info.TaskIndex != -1) return;
            auto* self = static_cast<TFFEncoder*>(sender);
            self->RemoveTask(0);
            delete self;
            freed = true;
        };
        encoder->StartTask(1);
        EXPECT_TRUE(PumpUntil([&] { return freed.load(); }, 60));
        EXPECT_EQ(notices, 2);
        // The task's thread ends by itself, touching nothing freed.
        PumpUntil([] { return false; }, 1);
        EXPECT_EQ(source.FramesRead(), source.FrameCount());
    }
}

// The encoder freed while its task runs on a thread, with a progress
// handler set: the task's thread is stopped and no handler runs any more,
// also none the thread handed over or queued before it ended.
TEST_F(FFThreadsTest, EncoderFreedMidRunWithAProgressHandler)
{
    for (bool mainThread : {true, false}) {
        SCOPED_TRACE(mainThread ? "on the GUI thread" : "on the task's thread");
        tvmtest::TPatternSource source(160, 120, 25, 1, 600);
        TFFEncoder* encoder = NewPatternEncoder(source, "threads-freed-mid-run.avi");
        encoder->TriggerEventInMainThread = mainThread;
        encoder->SetProgressInterval(100);
        std::atomic<int> reports = 0, notices = 0;
        std::atomic<bool> freed = false;
        std::atomic<bool> calledWhenFreed = false;
        encoder->OnProgress = [&](TObject*, const TProgressInfo&) {
            calledWhenFreed = calledWhenFreed || freed;
            ++reports;
        };
        encoder->OnTerminate = [&](TObject*, const TTerminateInfo&) {
            calledWhenFreed = calledWhenFreed || freed;
            ++notices;
        };
        encoder->StartTask(1);
        ASSERT_TRUE(PumpUntil([&] { return reports > 0; }, 30));
        // Past the next report the task's thread waits for this one.
        Sleep(500);
        delete encoder;
        freed = true;
        PumpUntil([] { return false; }, 1);
        EXPECT_FALSE(calledWhenFreed);
        EXPECT_EQ(notices, 0);
        EXPECT_LT(source.FramesRead(), source.FrameCount());
    }
}

// A stop on the GUI thread serves there only what the tasks wait for: a
// message posted before it, which waits for the run's end, and the
// notifications queued meanwhile, whose last frees the encoder, come after it.
TEST_F(FFThreadsTest, StopOnTheGuiThreadLeavesQueuedNotificationsForLater)
{
    tvmtest::TPatternSource longer(160, 120, 25, 1, 600), shorter(160, 120, 25, 1, 0.2);
    TFFEncoder* encoder = NewTwoTaskEncoder(longer, shorter, "threads-stop");
    std::vector<int> ends;
    bool freed = false;
    encoder->OnTerminate = NoteEndsAndFree(ends, freed);
    encoder->StartTask(2);
    ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }, 30));
    RunDone = encoder->Task(0)->DoneEvent();
    SetTimer(nullptr, 0, 0, WaitForRunDone);
    Sleep(50);
    encoder->Stop(true);
    EXPECT_FALSE(freed);
    EXPECT_TRUE(PumpUntil([&] { return freed; }, 30));
    EXPECT_EQ(ends, (std::vector<int>{1, 0, -1}));
}

// A handler the GUI thread runs for a task's thread, which waits there for
// it, may stop the encoder or free it: neither waits for that thread, which
// ends once the handler has returned; the other task stops all the same, and
// nothing freed is touched.
TEST_F(FFThreadsTest, HandlerATaskWaitsForMayStopOrFreeTheEncoder)
{
    for (bool preview : {false, true})
        for (bool free : {false, true}) {
            SCOPED_TRACE(std::string(preview ? "preview" : "progress") + (free ? ", freed" : ", stopped"));
            tvmtest::TPatternSource first(160, 120, 25, 1, 600), second(160, 120, 25, 1, 600);
            std::atomic<int> closed = 0;
            for (auto* source : {&first, &second}) source->Frames.OnReadClose = [&](TObject*) { ++closed; };
            TFFEncoder* encoder = NewTwoTaskEncoder(first, second, "threads-handler-stops");
            encoder->SetProgressInterval(100);
            encoder->SetPreviewBitmap(preview);
            bool acted = false, freed = false, calledWhenFreed = false;
            auto handler = [&](TObject*, const auto&) {
                calledWhenFreed = calledWhenFreed || freed;
                if (acted) return;
                acted = true;
                if (!free) {
                    encoder->Stop(true);
                    return;
                }
                delete encoder;
                freed = true;
            };
            if (preview)
                encoder->OnPreviewBitmap = handler;
            else
                encoder->OnProgress = handler;
            std::vector<TTerminateInfo> ends;
            encoder->OnTerminate = NoteEnds(ends);
            encoder->StartTask(2);
            ASSERT_TRUE(PumpUntil([&] { return acted; }, 30));
            EXPECT_TRUE(PumpUntil([&] { return closed == 2; }, 30));
            if (free) {
                // The task left to its thread ends there by itself.
                PumpUntil([] { return false; }, 1);
                EXPECT_FALSE(calledWhenFreed);
                EXPECT_TRUE(ends.empty());
            } else {
                EXPECT_TRUE(PumpUntil([&] { return !encoder->Working(); }, 30));
                ASSERT_EQ(ends.size(), 3u);
                EXPECT_FALSE(ends[0].Finished || ends[1].Finished);
                EXPECT_EQ(ends[2].TaskIndex, -1);
                delete encoder;
            }
            EXPECT_LT(first.FramesRead(), first.FrameCount());
            EXPECT_LT(second.FramesRead(), second.FrameCount());
        }
}

// After a stop no task of the run starts: those left end unrun, told as
// neither finished nor failed, and the final notification still comes
// last; so for a stop from a handler of the running task or from outside,
// waiting or not, in either mode.
TEST_F(FFThreadsTest, AStopStartsNoFurtherTaskOfTheRun)
{
    const struct {
        int Threads;
        bool FromHandler;
        bool Wait;
    } cases[] = {{0, true, false}, {0, true, true}, {1, true, false}, {1, true, true}, {1, false, false}, {1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Format("%d thread(s), %s, %s", c.Threads, c.FromHandler ? "from a handler" : "from outside",
                            c.Wait ? "waiting" : "not waiting"));
        tvmtest::TPatternSource first(160, 120, 25, 1, 600), second(160, 120, 25, 1, 1);
        TFFEncoder* encoder = NewTwoTaskEncoder(first, second, "threads-stop-rest");
        encoder->SetProgressInterval(100);
        bool reported = false;
        encoder->OnProgress = [&](TObject*, const TProgressInfo&) {
            if (!reported && c.FromHandler) encoder->Stop(c.Wait);
            reported = true;
        };
        std::vector<TTerminateInfo> ends;
        encoder->OnTerminate = NoteEnds(ends);
        encoder->StartTask(c.Threads);
        if (!c.FromHandler) {
            ASSERT_TRUE(PumpUntil([&] { return reported; }, 30));
            encoder->Stop(c.Wait);
        }
        bool ended = PumpUntil([&] { return !encoder->Working(); }, 30);
        EXPECT_TRUE(ended);
        ASSERT_EQ(ends.size(), 3u);
        EXPECT_FALSE(ends[0].Finished);
        EXPECT_EQ(ends[1].TaskIndex, 1);
        EXPECT_FALSE(ends[1].Finished || ends[1].Failed);
        EXPECT_EQ(ends[1].ErrorText, "");
        EXPECT_EQ(ends[2].TaskIndex, -1);
        EXPECT_LT(first.FramesRead(), first.FrameCount());
        EXPECT_EQ(second.FramesRead(), 0);
        if (ended) delete encoder;
    }
}

// The tasks a threaded run ends unrun end one after another, not each inside
// the last one's ending: those a stop leaves, and without a stop those that
// cannot run, whose thread cannot be made or that already ran. Each is told
// at the same depth of the stack of the thread that ends them, however many
// are left.
TEST_F(FFThreadsTest, TheTasksARunEndsUnrunEndOneAfterAnother)
{
    constexpr size_t kLeft = 100;
    tvmtest::TPatternSource first(160, 120, 25, 1, 600), rest(160, 120, 25, 1, 1);
    struct TCase {
        const char* name;
        // Task 0 runs until its first progress report stops the encoder.
        bool stopped;
        // The tasks left write files of their own.
        bool outputs;
        // Readies the encoder for its threaded run.
        std::function<void(TFFEncoder&)> ready;
        // Runs at each notification of a task left.
        std::function<void()> told;
    };
    const TCase cases[] = {
        {"left by a stop", true, false, nullptr, nullptr},
        {"unable to run", false, false, nullptr, nullptr},
        {"whose thread cannot be made", false, true,
         [](TFFEncoder&) { FailNextAllocation(sizeof(TConvertThread)); },
         [] { FailNextAllocation(sizeof(TConvertThread)); }},
        {"that already ran", false, false, [](TFFEncoder& encoder) { encoder.StartTask(0); }, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* encoder = new TFFEncoder(nullptr);
        if (c.stopped) AddMpeg4Task(*encoder, first, "threads-left.avi");
        for (size_t i = 0; i < kLeft; ++i) {
            if (c.outputs)
                AddMpeg4Task(*encoder, rest, Format("threads-left-%u.avi", unsigned(i)).c_str());
            else
                tvmtest::AddPatternTask(*encoder, rest, false);
        }
        if (c.ready) c.ready(*encoder);
        encoder->TriggerEventInMainThread = false;
        encoder->SetProgressInterval(100);
        std::atomic<bool> stopped = false;
        encoder->OnProgress = [&](TObject*, const TProgressInfo&) {
            if (!stopped.exchange(true)) encoder->Stop(false);
        };
        // Where on the stack each task left is told of.
        std::vector<uintptr_t> depths;
        encoder->OnTerminate = [&](TObject*, const TTerminateInfo& info) {
            volatile char here = 0;
            if (info.TaskIndex < (c.stopped ? 1 : 0)) return;
            depths.push_back(reinterpret_cast<uintptr_t>(&here));
            if (c.told) c.told();
        };
        encoder->StartTask(1);
        FailNextAllocation(0);
        ASSERT_TRUE(PumpUntil([&] { return !encoder->Working(); }, 30));
        delete encoder;
        ASSERT_EQ(depths.size(), kLeft);
        const auto [low, high] = std::minmax_element(depths.begin(), depths.end());
        EXPECT_EQ(*high - *low, 0u) << "told nested " << (*high - *low) / (kLeft - 1) << " bytes deeper each";
    }
}

// A handler the GUI thread runs while the encoder's stop waits there for a
// task may free the encoder: the stop returns without touching it.
TEST_F(FFThreadsTest, StopWaitingOnTheGuiThreadOutlivesAHandlerThatFreesTheEncoder)
{
    tvmtest::TPatternSource first(160, 120, 25, 1, 600), second(160, 120, 25, 1, 600);
    std::atomic<int> closed = 0;
    for (auto* source : {&first, &second}) source->Frames.OnReadClose = [&](TObject*) { ++closed; };
    TFFEncoder* encoder = NewTwoTaskEncoder(first, second, "threads-stop-freed");
    encoder->SetProgressInterval(100);
    // Once stopped, the first task goes on only as the encoder is freed:
    // meanwhile the stop waits for it and serves the second one's reports.
    std::atomic<bool> stopping = false;
    HANDLE freeing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    first.OnFrame = [&](int) {
        if (stopping) WaitForSingleObject(freeing, 30000);
    };
    bool freed = false, calledWhenFreed = false;
    encoder->OnProgress = [&](TObject*, const TProgressInfo&) {
        calledWhenFreed = calledWhenFreed || freed;
        if (!stopping || freed) return;
        SetEvent(freeing);
        freed = true;
        delete encoder;
    };
    int notices = 0;
    encoder->OnTerminate = [&](TObject*, const TTerminateInfo&) { ++notices; };
    encoder->StartTask(2);
    ASSERT_TRUE(PumpUntil([&] { return first.FramesRead() > 0 && second.FramesRead() > 0; }, 30));
    stopping = true;
    encoder->Stop(true);
    EXPECT_TRUE(freed);
    EXPECT_TRUE(PumpUntil([&] { return closed == 2; }, 30));
    // The task left to its thread ends there by itself.
    PumpUntil([] { return false; }, 1);
    EXPECT_FALSE(calledWhenFreed);
    EXPECT_EQ(notices, 0);
    CloseHandle(freeing);
}

// A task whose thread cannot be made fails with the reason, and the run
// goes on as after any failed task.
TEST_F(FFThreadsTest, ATaskWhoseThreadCannotBeMadeFails)
{
    tvmtest::TPatternSource first(160, 120, 25, 1, 0.2), second(160, 120, 25, 1, 0.2);
    TFFEncoder* encoder = NewTwoTaskEncoder(first, second, "threads-no-thread");
    std::vector<TTerminateInfo> ends;
    encoder->OnTerminate = NoteEnds(ends);
    FailNextAllocation(sizeof(TConvertThread));
    EXPECT_NO_THROW(encoder->StartTask(1));
    FailNextAllocation(0);
    bool ended = PumpUntil([&] { return !encoder->Working(); }, 30);
    EXPECT_TRUE(ended);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_TRUE(ends[0].Failed);
    EXPECT_EQ(ends[0].ErrorText, "Out of memory");
    EXPECT_TRUE(ends[1].Finished);
    EXPECT_EQ(ends[2].TaskIndex, -1);
    EXPECT_EQ(first.FramesRead(), 0);
    EXPECT_EQ(second.FramesRead(), second.FrameCount());
    if (ended) delete encoder;
}

// With the events on the tasks' own threads, a handler there that stops the
// encoder and waits does not wait for the other task, which may be waiting
// for the handler to give up its kind of event.
TEST_F(FFThreadsTest, AStopFromATasksOwnThreadWaitsForNoOtherTask)
{
    tvmtest::TPatternSource first(160, 120, 25, 1, 600), second(160, 120, 25, 1, 600);
    TFFEncoder* encoder = NewTwoTaskEncoder(first, second, "threads-own-stop");
    encoder->TriggerEventInMainThread = false;
    encoder->SetProgressInterval(100);
    std::atomic<bool> stopped = false;
    encoder->OnProgress = [&](TObject*, const TProgressInfo&) {
        if (!stopped.exchange(true)) encoder->Stop(true);
    };
    std::mutex endsLock;
    std::vector<TTerminateInfo> ends;
    encoder->OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        std::lock_guard<std::mutex> guard(endsLock);
        ends.push_back(info);
    };
    encoder->StartTask(2);
    bool ended = PumpUntil([&] { return !encoder->Working(); }, 30);
    EXPECT_TRUE(ended);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_FALSE(ends[0].Finished || ends[1].Finished);
    EXPECT_EQ(ends[2].TaskIndex, -1);
    EXPECT_LT(first.FramesRead(), first.FrameCount());
    EXPECT_LT(second.FramesRead(), second.FrameCount());
    if (ended) delete encoder;
}

// A handler that runs on its task's own thread, in the call of a
// synchronous run or on a task's thread, may free the encoder mid-run or
// at its task's end: nothing is told after it, the next task never starts,
// and nothing freed is touched.
TEST_F(FFThreadsTest, AHandlerOnItsTasksThreadMayFreeTheEncoder)
{
    const struct {
        int Threads;
        bool MainThread;
        bool AtTheEnd;
    } cases[] = {{0, true, false}, {0, true, true}, {0, false, false}, {0, false, true}, {1, false, false}, {1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Format("%d thread(s), events %s, freed %s", c.Threads, c.MainThread ? "on the GUI thread" : "where they come",
                            c.AtTheEnd ? "at the task's end" : "mid-run"));
        tvmtest::TPatternSource first(160, 120, 25, 1, c.AtTheEnd ? 0.2 : 600), second(160, 120, 25, 1, 0.2);
        std::atomic<bool> closed = false;
        first.Frames.OnReadClose = [&](TObject*) { closed = true; };
        TFFEncoder* encoder = NewTwoTaskEncoder(first, second, "threads-own-freed");
        encoder->TriggerEventInMainThread = c.MainThread;
        encoder->SetProgressInterval(100);
        std::atomic<bool> freed = false, calledWhenFreed = false;
        std::atomic<int> notices = 0;
        auto handle = [&](bool freeing) {
            if (freed) calledWhenFreed = true;
            if (freed || !freeing) return;
            freed = true;
            delete encoder;
        };
        encoder->OnProgress = [&](TObject*, const TProgressInfo&) { handle(!c.AtTheEnd); };
        encoder->OnTerminate = [&](TObject*, const TTerminateInfo&) {
            ++notices;
            handle(c.AtTheEnd);
        };
        encoder->StartTask(c.Threads);
        EXPECT_TRUE(PumpUntil([&] { return freed && closed; }, 30));
        // A task left to its thread ends there by itself.
        PumpUntil([] { return false; }, c.Threads ? 1 : 0);
        EXPECT_FALSE(calledWhenFreed);
        EXPECT_EQ(notices, c.AtTheEnd ? 1 : 0);
        if (!c.AtTheEnd) {
            EXPECT_LT(first.FramesRead(), first.FrameCount());
        }
        EXPECT_EQ(second.FramesRead(), 0);
    }
}

// A task that cannot run, refused on the GUI thread after the task before
// it has ended on its own thread, tells its end behind that one's, and the
// final notification comes last: its handler frees the encoder and drops none.
TEST_F(FFThreadsTest, TaskEndedOnTheGuiThreadKeepsTheNotificationsInOrder)
{
    tvmtest::TPatternSource first(160, 120, 25, 1, 0.2), second(160, 120, 25, 1, 0.2);
    TFFEncoder* encoder = NewPatternEncoder(first, "threads-order.avi");
    ASSERT_EQ(tvmtest::AddPatternTask(*encoder, second, false), 1);
    TFFLogger logger(nullptr);
    logger.OnLog = [&](TObject*, DWORD, TLogLevel, const std::string& line) {
        if (line == "At least one output file must be specified") WaitForTheRunsEnd(encoder->Task(0)->DoneEvent());
    };
    std::vector<int> ends;
    bool freed = false;
    encoder->OnTerminate = NoteEndsAndFree(ends, freed);
    encoder->StartTask(2);
    EXPECT_TRUE(PumpUntil([&] { return freed; }, 30));
    EXPECT_EQ(ends, (std::vector<int>{0, 1, -1}));
}

// An engine freed on the GUI thread while its thread still tells the run's
// end goes once that thread has ended, and what was queued meanwhile runs
// only afterwards.
TEST_F(FFThreadsTest, EngineFreedWhileItsThreadTellsTheEndWaitsForThatAlone)
{
    tvmtest::TPatternSource source(160, 120, 25, 1, 0.2);
    auto engine = std::make_unique<TFFmpeg>(4);
    std::atomic<bool> told = false;
    bool queuedRan = false;
    engine->OnFinish = [&](TCustomFFmpeg*) {
        TThread::Queue(nullptr, [&] { queuedRan = true; });
        Sleep(300);
        told = true;
    };
    ASSERT_TRUE(engine->OpenInputFile(source.FrameInputName(), "frameinput")) << engine->ErrorText();
    engine->SetOption("vcodec", "mpeg4");
    ASSERT_GT(engine->OpenOutputFile(AnsiToWide(Output("threads-engine-freed.avi"))), 0) << engine->ErrorText();
    engine->Start(true)->Resume();
    HANDLE done = engine->DoneEvent();
    WaitServingOthers([done] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; });
    engine.reset();
    EXPECT_TRUE(told);
    EXPECT_FALSE(queuedRan);
    CheckSynchronize();
    EXPECT_TRUE(queuedRan);
}

// An engine running on the GUI thread previews while another, on its own
// thread, waits there to hand over its preview: the waiting one holds no
// lock the first needs.
TEST_F(FFThreadsTest, PreviewWaitingForTheGuiThreadHoldsNoLockItsRunNeeds)
{
    tvmtest::TPatternSource threaded(160, 120, 25, 1, 1), inLine(160, 120, 25, 1, 0.5);
    TFFEncoder* encoders[] = {NewPatternEncoder(threaded, "threads-preview-threaded.avi"),
                              NewPatternEncoder(inLine, "threads-preview-in-line.avi")};
    int previews[2] = {};
    for (int i = 0; i < 2; ++i) {
        encoders[i]->SetPreviewBitmap(true);
        encoders[i]->OnPreviewBitmap = [&previews, i](TObject*, const TPreviewInfo&) { ++previews[i]; };
    }
    // The threaded run's first call to the GUI thread is its first preview;
    // the other reads its first picture once that call waits there.
    encoders[0]->SetProgressInterval(1000000);
    HandedOver = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    void (*wake)() = WakeMainThread;
    WakeMainThread = [] { SetEvent(HandedOver); };
    inLine.OnFrame = [](int index) {
        if (index == 0) WaitForSingleObject(HandedOver, 30000);
    };
    encoders[0]->StartTask(1);
    encoders[1]->StartTask(0);
    WakeMainThread = wake;
    EXPECT_TRUE(PumpUntil([&] { return !encoders[0]->Working(); }, 30));
    CloseHandle(HandedOver);
    EXPECT_GT(previews[0], 0);
    EXPECT_GT(previews[1], 0);
    EXPECT_EQ(threaded.FramesRead(), threaded.FrameCount());
    EXPECT_EQ(inLine.FramesRead(), inLine.FrameCount());
    for (TFFEncoder* encoder : encoders) delete encoder;
}

// Whatever ends a run, of whatever kind, its end is told and the encoder
// is free again: a handler that runs out of memory fails its task.
TEST_F(FFThreadsTest, AnyExceptionEndsTheRun)
{
    for (int threads : {0, 1}) {
        SCOPED_TRACE(threads);
        tvmtest::TPatternSource source(160, 120, 25, 1, 2);
        source.OnFrame = [](int index) {
            if (index == 10) throw std::bad_alloc();
        };
        TFFEncoder* encoder = NewPatternEncoder(source, "threads-out-of-memory.avi");
        std::vector<TTerminateInfo> ends;
        encoder->OnTerminate = NoteEnds(ends);
        EXPECT_NO_THROW(encoder->StartTask(threads));
        bool ended = PumpUntil([&] { return !encoder->Working(); }, 30);
        EXPECT_TRUE(ended);
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_TRUE(ends[0].Failed);
        EXPECT_FALSE(ends[0].Finished);
        EXPECT_EQ(ends[0].ErrorText, "Out of memory");
        EXPECT_EQ(ends[1].TaskIndex, -1);
        // A run that never told its end would keep the encoder's going waiting.
        if (ended) delete encoder;
    }
}

// A terminate handler that raises fails its task; the next task still runs,
// the final notification still comes and the encoder is free again.
TEST_F(FFThreadsTest, RaisingTerminateHandlerFailsItsTaskOnly)
{
    for (int threads : {0, 1}) {
        SCOPED_TRACE(threads);
        tvmtest::TPatternSource first(160, 120, 25, 1, 0.2), second(160, 120, 25, 1, 0.2);
        TFFEncoder* encoder = NewTwoTaskEncoder(first, second, "threads-handler-raises");
        encoder->TriggerEventInMainThread = false;
        std::vector<int> ends;
        encoder->OnTerminate = [&](TObject*, const TTerminateInfo& info) {
            ends.push_back(info.TaskIndex);
            if (info.TaskIndex == 0) throw Exception("handler failed");
        };
        EXPECT_NO_THROW(encoder->StartTask(threads));
        bool ended = PumpUntil([&] { return !encoder->Working(); }, 30);
        EXPECT_TRUE(ended);
        EXPECT_EQ(ends, (std::vector<int>{0, 1, -1}));
        EXPECT_TRUE(encoder->Task(0)->Failed());
        EXPECT_EQ(encoder->Task(0)->ErrorText(), "handler failed");
        EXPECT_FALSE(encoder->Task(1)->Failed());
        if (ended) delete encoder;
    }
    // An engine's finishing callback that raises fails the run, also one that refuses to start.
    TFFmpeg engine(4);
    engine.OnFinish = [](TCustomFFmpeg*) { throw Exception("callback failed"); };
    EXPECT_NO_THROW(EXPECT_EQ(engine.Start(false), nullptr));
    EXPECT_TRUE(engine.Failed());
    EXPECT_EQ(engine.ErrorText(), "callback failed");
}

// A frame handler cleared on the GUI thread while the reader waits for it
// to run ends the input there.
TEST_F(FFThreadsTest, FrameHandlerClearedWhileTheReaderWaitsEndsTheInput)
{
    tvmtest::TPatternSource source(160, 120, 25, 1, 1);
    source.Frames.TriggerEventInMainThread = true;
    HandedOver = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    void (*wake)() = WakeMainThread;
    WakeMainThread = [] { SetEvent(HandedOver); };
    std::atomic<bool> done = false;
    bool failed = false;
    std::string error;
    std::thread reader([&] {
        TFFmpeg engine(4);
        RunFrameInput(engine, source, "threads-handler-cleared.avi");
        failed = engine.Failed();
        error = engine.ErrorText();
        done = true;
    });
    auto end = TClock::now() + std::chrono::seconds(30);
    while (!done && TClock::now() < end) {
        if (WaitForSingleObject(HandedOver, 100) != WAIT_OBJECT_0) continue;
        // The reader waits for the fourth frame, having found a handler.
        if (source.FramesRead() == 3) source.Frames.OnReadFrameCanvas = nullptr;
        CheckSynchronize();
    }
    reader.join();
    WakeMainThread = wake;
    CloseHandle(HandedOver);
    EXPECT_FALSE(failed) << error;
    EXPECT_EQ(source.FramesRead(), 3);
}

// With TriggerEventInMainThread a frame input's header and close events
// run on the GUI thread, also when another thread opens and closes it.
TEST_F(FFThreadsTest, FrameInputOpensAndClosesOnTheGuiThread)
{
    tvmtest::TPatternSource source(160, 120, 25, 1, 0.5);
    source.Frames.TriggerEventInMainThread = true;
    std::vector<DWORD> threads;
    source.Frames.OnReadHeader = [&](TObject*) { threads.push_back(GetCurrentThreadId()); };
    source.Frames.OnReadClose = [&](TObject*) { threads.push_back(GetCurrentThreadId()); };
    std::atomic<bool> done = false;
    std::thread reader([&] {
        TFFmpeg engine(4);
        RunFrameInput(engine, source, "threads-input-events.avi");
        done = true;
    });
    PumpUntil([&] { return done.load(); }, 30);
    reader.join();
    EXPECT_EQ(threads, (std::vector<DWORD>{MainThreadID, MainThreadID}));
    EXPECT_EQ(source.FramesRead(), source.FrameCount());
}

// A finished task run again counts as ended at once: the encoder is not left busy.
TEST_F(FFThreadsTest, FinishedTaskRunAgainLeavesTheEncoderIdle)
{
    tvmtest::TPatternSource source(160, 120, 25, 1, 0.2);
    TFFEncoder encoder(nullptr);
    int task = tvmtest::AddPatternTask(encoder, source, false);
    ASSERT_GE(task, 0);
    TOutputOptions options;
    InitOutputOptions(options);
    options.VideoCodec = "mpeg4";
    ASSERT_TRUE(encoder.SetOutputFile(task, AnsiToWide(Output("threads-again.avi")), &options));
    std::vector<TTerminateInfo> ends;
    encoder.OnTerminate = NoteEnds(ends);
    encoder.StartTask(0);
    encoder.StartTask(1);
    EXPECT_TRUE(PumpUntil([&] { return !encoder.Working(); }, 10));
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(ends[2].TaskIndex, 0);
    EXPECT_EQ(ends[3].TaskIndex, -1);
}

TEST_F(FFThreadsTest, StopReachesAReadBlockedOnAPipe)
{
    const char* name = "\\\\.\\pipe\\tvm-engine-blocked-read";
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> written = false;
    // One second of sound, then the writer waits without closing; should the
    // stop not arrive, it gives up after a while, so that the test ends.
    std::thread writer([&] {
        ConnectNamedPipe(pipe, nullptr);
        std::vector<char> second(44100 * 2, 0);
        DWORD done = 0;
        WriteFile(pipe, second.data(), DWORD(second.size()), &done, nullptr);
        written = true;
        WaitForSingleObject(release, 30000);
        DisconnectNamedPipe(pipe);
        CloseHandle(pipe);
    });

    TFFEncoder encoder(nullptr);
    TInputOptions input;
    InitInputOptions(input);
    input.FileFormat = "s16le";
    // A tenth of a second tells the stream: the open does not wait for more.
    input.ExtOptions = "sample_rate=44100\nanalyzeduration=100000";
    int task = encoder.AddTask(AnsiToWide(name), &input);
    EXPECT_GE(task, 0) << encoder.LastErrorText();
    if (task >= 0) {
        TOutputOptions options;
        InitOutputOptions(options);
        options.AudioCodec = "pcm_s16le";
        ASSERT_TRUE(encoder.SetOutputFile(task, AnsiToWide(Output("pipe-stopped.wav")), &options))
            << encoder.LastErrorText();
        std::vector<TTerminateInfo> ends;
        encoder.OnTerminate = NoteEnds(ends);
        encoder.StartTask(1);
        PumpUntil([&] { return written.load(); }, 10);
        // The whole second is read; the next read waits for more.
        PumpUntil([] { return false; }, 1);
        auto start = TClock::now();
        encoder.Stop(true);
        EXPECT_LT(TClock::now() - start, std::chrono::seconds(5));
        PumpUntil([&] { return !encoder.Working(); }, 10);
        ASSERT_FALSE(ends.empty());
        EXPECT_FALSE(ends[0].Finished);
        EXPECT_FALSE(ends[0].Failed) << ends[0].ErrorText;
    }
    SetEvent(release);
    writer.join();
    CloseHandle(release);
}

// A stop from another thread reaches an open waiting for the first data of
// its input to tell its format, before any run; the time-out is far off.
TEST_F(FFThreadsTest, StopReachesAnOpenBlockedOnAPipe)
{
    const char* name = "\\\\.\\pipe\\tvm-engine-blocked-open";
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    HANDLE connected = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The writer sends nothing until the test ends.
    std::thread writer([&] {
        ConnectNamedPipe(pipe, nullptr);
        SetEvent(connected);
        WaitForSingleObject(release, 30000);
        DisconnectNamedPipe(pipe);
        CloseHandle(pipe);
    });
    TFFLogger logger(nullptr);
    logger.TriggerEventInMainThread = false;
    std::vector<std::string> lines;
    logger.OnLog = [&](TObject*, DWORD, TLogLevel, const std::string& line) { lines.push_back(line); };

    TFFmpeg engine(4);
    engine.IOTimeout = 60000;
    // The pipe is connected once the open waits for its data.
    std::thread stopper([&] {
        if (WaitForSingleObject(connected, 30000) == WAIT_OBJECT_0) Sleep(200);
        engine.Stop(false);
    });
    EXPECT_FALSE(engine.OpenInputFile(AnsiToWide(name), ""));
    stopper.join();
    SetEvent(release);
    writer.join();
    CloseHandle(connected);
    CloseHandle(release);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("connecting/reading/writing canceled") != std::string::npos;
    }));
    // A stop asked for before an open does not cancel it.
    EXPECT_TRUE(engine.OpenInputFile(AnsiToWide(Output("tone_1s.wav")), "")) << engine.ErrorText();
}
