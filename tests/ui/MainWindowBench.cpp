// Measures the program with small and large projects, as a user meets it:
// - the start, from the process's start to the main window idle with every
//   row and its thumbnail listed (20, 200 and 1,000 tasks), beside a minimal
//   Win32 program's window under the same Wine, with the program's peak
//   memory;
// - over the same windows made in this process: the start's processor time
//   (200 and 1,000 tasks), the project saved, the batch
//   filled by Convert with every row checked (200 and 1,000 tasks), and 100
//   files added through the add window to an empty list and to one of 1,000
//   rows.
// Prints; judges nothing.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProcessorTime.h"
#include "ProgramFixture.h"
#include "SourceReaders.h"
#include "TestSupport.h"
#include "WindowDriving.h"
#include "sadd.h"
#include "sconvert.h"

using namespace tvmtest;

namespace {

constexpr int kMovies = 20;
constexpr int kAddedFiles = 100;
// The add window waits this long after it shows before it adds.
constexpr double kAddWindowWait = 500;

// Wall clock milliseconds and processor seconds of one step.
struct Cost {
    double ms = 0, cpu = 0;
};

template <typename Step>
Cost Measure(Step step)
{
    const double startMs = Milliseconds(), startCpu = ProcessorSeconds();
    step();
    return {Milliseconds() - startMs, ProcessorSeconds() - startCpu};
}

std::string Movie(int i)
{
    const uint32_t colour = 0x202020u + static_cast<uint32_t>(i % kMovies) * 0x0A0806u;
    return ColourMovie("bench-" + std::to_string(i % kMovies) + ".swf", colour, 25, 50);
}

// A project of Tasks tasks over the bench's movies, every one checked.
std::string BenchProject(int tasks)
{
    std::vector<TkvnTavelomaticTaskItem*> items;
    for (int i = 0; i < tasks; ++i) items.push_back(NewTask(Movie(i), "bench-" + std::to_string(i) + ".avi", 0));
    const std::string project = OutputDir() + "bench-" + std::to_string(tasks) + ".prj";
    WriteProject(project, items);
    return project;
}

// Waits until the window has handled everything sent before (it painted).
void WaitIdle(HWND window)
{
    DWORD_PTR answer;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &answer);
}

// Waits for what Find answers.
template <typename F>
HWND WaitFor(F find)
{
    HWND window = nullptr;
    while (!(window = find())) Sleep(1);
    return window;
}

void MustHaveStarted(const ProgramRun& run, const std::string& exe)
{
    if (run.Started()) return;
    std::printf("cannot start %s\n", exe.c_str());
    std::exit(1);
}

double MinimalWindow()
{
    const std::string exe = BinDir() + "..\\tests\\minimal_window.exe";
    ProgramRun run(exe, "");
    MustHaveStarted(run, exe);
    HWND window = WaitFor([&] { return FindProcessWindow(run.Id(), "MinimalWindow"); });
    WaitIdle(window);
    const double elapsed = Milliseconds() - run.StartedAt();
    run.Close(window);
    return elapsed;
}

// The program started on Project of Tasks tasks, until it is idle with
// every row listed, and its peak memory. (Wine tells no other process's
// processor time: the start in this process gives it.)
double MainWindow(const std::string& project, int tasks, SIZE_T& peak)
{
    const std::string exe = BinDir() + "tvmpro.exe";
    ProgramRun run(exe, "-pf \"" + project + "\"");
    MustHaveStarted(run, exe);
    HWND window = WaitFor([&] { return FindProcessWindow(run.Id(), "TfrmMain"); });
    HWND list = WaitFor([&] { return FindChildWindow(window, "TkvnListBox"); });
    while (SendMessageA(list, LB_GETCOUNT, 0, 0) < tasks) Sleep(1);
    // The load ends by selecting the first row and filling the labels.
    while (SendMessageA(list, LB_GETCURSEL, 0, 0) != 0) Sleep(1);
    WaitIdle(window);
    const double elapsed = Milliseconds() - run.StartedAt();
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(run.Process(), &memory, sizeof memory);
    peak = std::max(memory.PeakWorkingSetSize, memory.PeakPagefileUsage);
    run.Close(window);
    return elapsed;
}

// The program's windows made in this process, as the window tests make them.
class Program : public ProgramTest {
public:
    using ProgramTest::Finish;
    using ProgramTest::SetUpTestSuite;
    using ProgramTest::Start;
    void TestBody() override {}
};

// Convert with every row checked, until the conversion window shows; the
// window is closed again at once.
Cost FillBatch()
{
    const double startMs = Milliseconds(), startCpu = ProcessorSeconds();
    Cost filled;
    const TNotifyEvent show = frmConvert->OnShow;
    frmConvert->OnShow = [&](TObject* sender) {
        if (show) show(sender);
        filled = {Milliseconds() - startMs, ProcessorSeconds() - startCpu};
        PostMessageA(frmConvert->Handle(), WM_CLOSE, 0, 0);
    };
    frmMain->btnConvertClick(frmMain);
    frmConvert->OnShow = show;
    return filled;
}

// 100 files through the add window, which closes itself when all are added.
Cost AddFiles()
{
    TStringList files;
    for (int i = 0; i < kAddedFiles; ++i) files.Add(Movie(i));
    frmAdd->FSourceFiles = &files;
    frmAdd->FTargetListBox = frmMain->lstProject;
    Cost cost = Measure([] { frmAdd->ShowModal(); });
    cost.ms -= kAddWindowWait;
    return cost;
}

int Rows()
{
    return frmMain->lstProject->Items()->GetCount();
}

// Adds the files and prints what it cost: To names the list they go to.
void AddAndPrint(const std::string& to)
{
    const Cost cost = AddFiles();
    std::printf("%d files added to %s: %.0f ms, %.2f s of processor (%.1f ms and %.1f ms of processor a file), "
                "%d rows after\n",
                kAddedFiles, to.c_str(), cost.ms, cost.cpu, cost.ms / kAddedFiles, cost.cpu * 1000 / kAddedFiles,
                Rows());
}

}

int main(int argc, char** argv)
{
    // The projects are written from tasks that read their movies, as the program does.
    GiveSourceReaders();
    // The largest project can be made smaller for a quick look: "bench 200".
    const int largest = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::vector<int> sizes{20, 200, largest};
    std::vector<std::string> projects;
    for (int tasks : sizes) projects.push_back(BenchProject(tasks));

    const int runs = 3;
    double minimal = 1e9;
    MinimalWindow();  // the first start of the prefix pays for its own set-up
    for (int i = 0; i < runs; ++i) minimal = std::min(minimal, MinimalWindow());
    std::printf("minimal Win32 window shown and painted: %.0f ms (best of %d)\n", minimal, runs);
    for (size_t s = 0; s < sizes.size(); ++s) {
        // The small project's start is short: its best of a few runs is told.
        const int tries = sizes[s] <= 20 ? runs : 1;
        double best = 1e9;
        SIZE_T peak = 0;
        for (int i = 0; i < tries; ++i) {
            SIZE_T runPeak = 0;
            best = std::min(best, MainWindow(projects[s], sizes[s], runPeak));
            peak = std::max(peak, runPeak);
        }
        std::printf("start with %d tasks and thumbnails: %.0f ms (ratio %.2f to the minimal window), peak memory "
                    "%.1f MiB\n",
                    sizes[s], best, best / minimal, static_cast<double>(peak) / (1 << 20));
    }

    Program::SetUpTestSuite();
    Program program;
    program.Start(OutputDir() + "bench-none.prj");
    AddAndPrint("an empty list");
    program.Finish(false);
    for (size_t s = 1; s < sizes.size(); ++s) {
        const Cost start = Measure([&] { program.Start(projects[s]); });
        std::printf("%d tasks started in this process: %.2f s of processor, %d rows\n", sizes[s], start.cpu, Rows());
        const Cost save = Measure([&] { frmMain->SaveProject(OutputDir() + "bench-saved.prj"); });
        std::printf("%d tasks saved: %.0f ms, %.2f s of processor\n", sizes[s], save.ms, save.cpu);
        const Cost batch = FillBatch();
        std::printf("%d tasks filled into the batch by Convert: %.0f ms, %.2f s of processor, %d in the batch\n",
                    sizes[s], batch.ms, batch.cpu, frmConvert->FTaskList->GetCount());
        if (s + 1 == sizes.size()) AddAndPrint("a list of " + std::to_string(Rows()) + " rows");
        program.Finish(false);
    }
    return 0;
}
