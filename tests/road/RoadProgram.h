#pragma once
// The program as a user has it: a copy of the built program folder in a
// folder of its own, started as a program and ended by its own windows.
#include <windows.h>

#include <string>

namespace road {

inline constexpr const char* kMainCaption = "Tavelomatic Studio";

// Copies the program folder From (with its trailing backslash) into To,
// which is emptied first; answers success.
bool Install(const std::string& from, const std::string& to);

// tvmpro.exe of an installation, started. The program may end and start
// itself again on its first run; the run followed is the one whose main
// window shows. A run still going when the object goes is ended.
class ProgramRun {
public:
    explicit ProgramRun(const std::string& folder);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Started() const { return started_ != nullptr; }
    // The shown main window, or nullptr when none showed in time.
    HWND WaitForMainWindow(DWORD timeout);
    // The exit code, or STILL_ACTIVE when the run did not end in time.
    DWORD WaitForExit(DWORD timeout);
    bool Running() const;

private:
    HANDLE started_ = nullptr;
    HANDLE followed_ = nullptr;
};

}
