/*
 * Starts programs through CreateProcess, times them with the performance counter and finds their
 * windows by class. ProgramRun holds the process and thread handles from construction until
 * destruction and then ends a still-running process by force, so Close has to be called with its
 * window first for the program to end on its own. The window finders pass a WindowLook to their
 * enumeration callbacks, which record the first match and stop the enumeration.
 */
#include "ProgramRun.h"

namespace tvmtest {

double Milliseconds()
{
    LARGE_INTEGER frequency, count;
    // Counter ticks over ticks per second, scaled to milliseconds; only differences between two
    // calls carry meaning.
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

ProgramRun::ProgramRun(const std::string& exe, const std::string& arguments)
{
    // The path is quoted so that one with spaces stays a single argument at the front of the
    // command line.
    std::string line = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // Taken before CreateProcess, so times measured from it include the program's start-up.
    startedAt_ = Milliseconds();
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
        process_ = PROCESS_INFORMATION{};
}

ProgramRun::~ProgramRun()
{
    if (!Started()) return;
    // A zero timeout only asks whether the process still runs; only then is it killed, with exit
    // code 99.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

DWORD ProgramRun::WaitForExit(DWORD timeout) const
{
    DWORD code = STILL_ACTIVE;
    // On timeout or a failed wait, code stays STILL_ACTIVE.
    if (WaitForSingleObject(process_.hProcess, timeout) == WAIT_OBJECT_0) GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

DWORD ProgramRun::Close(HWND window)
{
    // PostMessage returns at once; the wait below is what ties the request to the program's end.
    PostMessageA(window, WM_CLOSE, 0, 0);
    return WaitForExit(30000);
}

namespace {

struct WindowLook {
    DWORD process;
    const char* windowClass;
    HWND found;
    bool hidden = false;
};

bool OfClass(HWND window, const char* windowClass)
{
    // Class names longer than 63 characters are cut here and so never match a longer name.
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return std::string(name) == windowClass;
}

// Enumeration callbacks, named: a lambda has no calling convention of the
// system's, which 32-bit Windows tells apart.
BOOL CALLBACK TakeProcessWindow(HWND window, LPARAM data)
{
    auto* look = reinterpret_cast<WindowLook*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Returning FALSE stops EnumWindows, so the first matching window is the one kept.
    if (owner != look->process || (!look->hidden && !IsWindowVisible(window)) || !OfClass(window, look->windowClass))
        return TRUE;
    look->found = window;
    return FALSE;
}

BOOL CALLBACK TakeChildWindow(HWND window, LPARAM data)
{
    auto* look = reinterpret_cast<WindowLook*>(data);
    if (!OfClass(window, look->windowClass)) return TRUE;
    look->found = window;
    return FALSE;
}

}

HWND FindProcessWindow(DWORD process, const char* windowClass, bool hidden)
{
    WindowLook look{process, windowClass, nullptr, hidden};
    EnumWindows(TakeProcessWindow, reinterpret_cast<LPARAM>(&look));
    return look.found;
}

HWND FindChildWindow(HWND parent, const char* windowClass)
{
    // hidden keeps its default; TakeChildWindow checks neither owner nor visibility.
    WindowLook look{0, windowClass, nullptr};
    EnumChildWindows(parent, TakeChildWindow, reinterpret_cast<LPARAM>(&look));
    return look.found;
}

}
