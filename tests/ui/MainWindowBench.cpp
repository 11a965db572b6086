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
#include "TestSupport.h"

using namespace tvmtest;

namespace {

constexpr int kTasks = 20;

double Now()
{
    LARGE_INTEGER frequency, count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Started {
    PROCESS_INFORMATION process{};
    double start = 0;
};

Started Start(const std::string& exe, const std::string& arguments)
{
    Started started;
    std::string line = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    started.start = Now();
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started.process)) {
        std::printf("cannot start %s\n", exe.c_str());
        std::exit(1);
    }
    return started;
}

// The process's first visible top-level window of Class.
HWND FindShown(DWORD process, const char* windowClass)
{
    struct Look {
        DWORD process;
        const char* windowClass;
        HWND found;
    } look{process, windowClass, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* look = reinterpret_cast<Look*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (owner != look->process || !IsWindowVisible(window) || std::string(name) != look->windowClass)
                return TRUE;
            look->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&look));
    return look.found;
}

HWND FindChild(HWND parent, const char* windowClass)
{
    HWND found = nullptr;
    struct Look {
        const char* windowClass;
        HWND* found;
    } look{windowClass, &found};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto* look = reinterpret_cast<Look*>(data);
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (std::string(name) != look->windowClass) return TRUE;
            *look->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&look));
    return found;
}

// Waits until the window has handled everything sent before (it painted).
void WaitIdle(HWND window)
{
    DWORD_PTR answer;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
}

void End(Started& started, HWND window)
{
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(started.process.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(started.process.hProcess, 1);
    CloseHandle(started.process.hThread);
    CloseHandle(started.process.hProcess);
}

double MinimalWindow()
{
    Started started = Start(BinDir() + "..\\tests\\minimal_window.exe", "");
    HWND window = nullptr;
    while (!(window = FindShown(started.process.dwProcessId, "MinimalWindow"))) Sleep(1);
    WaitIdle(window);
    const double elapsed = Now() - started.start;
    End(started, window);
    return elapsed;
}

double MainWindow(const std::string& project, SIZE_T& peak)
{
    Started started = Start(BinDir() + "tvmpro.exe", "-pf \"" + project + "\"");
    HWND window = nullptr, list = nullptr;
    while (!(window = FindShown(started.process.dwProcessId, "TfrmMain"))) Sleep(1);
    while (!(list = FindChild(window, "TkvnListBox"))) Sleep(1);
    while (SendMessageA(list, LB_GETCOUNT, 0, 0) < kTasks) Sleep(1);
    // The load ends by selecting the first row and filling the labels.
    while (SendMessageA(list, LB_GETCURSEL, 0, 0) != 0) Sleep(1);
    WaitIdle(window);
    const double elapsed = Now() - started.start;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(started.process.hProcess, &memory, sizeof memory);
    peak = std::max(memory.PeakWorkingSetSize, memory.PeakPagefileUsage);
    End(started, window);
    return elapsed;
}

}

int main()
{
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
