// Measures the program's start as a user meets it: from the process's start
// to the main window painted with a 20-task project loaded (its rows and
// their thumbnails), beside a minimal Win32 program's window under the same
// Wine, and the program's peak memory with those 20 thumbnails. Prints;
// judges nothing.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "SourceReaders.h"
#include "TestSupport.h"
#include "WindowDriving.h"

using namespace tvmtest;

namespace {

constexpr int kTasks = 20;

// Waits until the window has handled everything sent before (it painted).
void WaitIdle(HWND window)
{
    DWORD_PTR answer;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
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

double MainWindow(const std::string& project, SIZE_T& peak)
{
    const std::string exe = BinDir() + "tvmpro.exe";
    ProgramRun run(exe, "-pf \"" + project + "\"");
    MustHaveStarted(run, exe);
    HWND window = WaitFor([&] { return FindProcessWindow(run.Id(), "TfrmMain"); });
    HWND list = WaitFor([&] { return FindChildWindow(window, "TkvnListBox"); });
    while (SendMessageA(list, LB_GETCOUNT, 0, 0) < kTasks) Sleep(1);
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

}

int main()
{
    // The project is written from tasks that read their movies, as the program does.
    GiveSourceReaders();
    std::vector<TkvnTavelomaticTaskItem*> tasks;
    for (int i = 0; i < kTasks; ++i) {
        const uint32_t colour = 0x202020u + static_cast<uint32_t>(i) * 0x0A0806u;
        tasks.push_back(NewTask(ColourMovie("bench-" + std::to_string(i) + ".swf", colour, 25, 50),
                                "bench-" + std::to_string(i) + ".avi", 0));
    }
    const std::string project = OutputDir() + "bench-20.prj";
    WriteProject(project, tasks);

    const int runs = 3;
    double minimal = 1e9, program = 1e9;
    SIZE_T peak = 0;
    MinimalWindow();  // the first start of the prefix pays for its own set-up
    for (int i = 0; i < runs; ++i) {
        minimal = std::min(minimal, MinimalWindow());
        SIZE_T runPeak = 0;
        program = std::min(program, MainWindow(project, runPeak));
        peak = std::max(peak, runPeak);
    }
    std::printf("minimal Win32 window shown and painted: %.0f ms (best of %d)\n", minimal, runs);
    std::printf("main window painted with %d tasks and thumbnails: %.0f ms (best of %d)\n", kTasks, program, runs);
    std::printf("ratio: %.2f\n", program / minimal);
    std::printf("peak memory with %d tasks and thumbnails: %.1f MiB\n", kTasks, static_cast<double>(peak) / (1 << 20));
    return 0;
}
