#pragma once
// Other programs, started as a user starts them, and their windows.
#include <windows.h>

#include <string>

namespace tvmtest {

// A program started with Arguments, as a user starts it. Ended when this
// goes: asked through its window when Close was called, else by force.
class ProgramRun {
public:
    ProgramRun(const std::string& exe, const std::string& arguments);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    bool Started() const { return process_.hProcess != nullptr; }
    DWORD Id() const { return process_.dwProcessId; }
    HANDLE Process() const { return process_.hProcess; }
    // When CreateProcess was called, in Milliseconds().
    double StartedAt() const { return startedAt_; }
    // Waits up to Timeout ms for the program's end: its exit code, or
    // STILL_ACTIVE.
    DWORD WaitForExit(DWORD timeout) const;
    // Asks Window to close and waits up to 30 s for the program's end.
    DWORD Close(HWND window);

private:
    PROCESS_INFORMATION process_{};
    double startedAt_ = 0;
};

// A steady clock in milliseconds.
double Milliseconds();
// The first visible top-level window of Class that Process owns, or null;
// with Hidden too, the first of them whether shown or not.
HWND FindProcessWindow(DWORD process, const char* windowClass, bool hidden = false);
// The first window of Class among Parent's descendants, or null.
HWND FindChildWindow(HWND parent, const char* windowClass);

}
