/*
 * Installs a copy of the program folder and runs tvmpro.exe from it. Install makes the
 * destination's parent folders, removes the old tree and copies the new one recursively.
 * ProgramRun starts the program with the installation as its working folder and keeps its process
 * handle. WaitForMainWindow switches to following whichever process owns the main window;
 * WaitForExit and Running ask that process when there is one, else the started one. The destructor
 * ends each run still going with code 99 and closes both handles.
 */
#include "RoadProgram.h"

#include "RoadDriving.h"

namespace road {

namespace {

// Takes a folder with its trailing backslash and deletes files and subfolders depth first.
bool RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = folder + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path + "\\");
            else DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    // A folder missing already counts as removed; any file left behind makes RemoveDirectoryA
    // fail.
    return RemoveDirectoryA(folder.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

bool CopyTree(const std::string& from, const std::string& to)
{
    // The destination may exist already; any other creation error stops the copy.
    if (!CreateDirectoryA(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((from + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool copied = true;
    do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        // The call comes before && copied, so one failing entry still lets every later entry be
        // copied.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            copied = CopyTree(from + name + "\\", to + name + "\\") && copied;
        else
            copied = CopyFileA((from + name).c_str(), (to + name).c_str(), FALSE) && copied;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return copied;
}

}

bool Install(const std::string& from, const std::string& to)
{
    // The folders above the installation first, then the copy.
    for (size_t slash = to.find('\\', 3); slash != std::string::npos && slash + 1 < to.size();
         slash = to.find('\\', slash + 1))
        CreateDirectoryA(to.substr(0, slash).c_str(), nullptr);
    // Copying only starts once the old tree is gone.
    return RemoveTree(to) && CopyTree(from, to);
}

ProgramRun::ProgramRun(const std::string& folder)
{
    const std::string exe = folder + "tvmpro.exe";
    // CreateProcessA may write to its command line, hence a buffer of its own.
    std::string line = "\"" + exe + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process))
        return;
    CloseHandle(process.hThread);
    started_ = process.hProcess;
}

ProgramRun::~ProgramRun()
{
    // The followed run is ended before the started one; a wait of 0 that times out means still
    // running.
    for (HANDLE process : {followed_, started_}) {
        if (!process) continue;
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 99);
        CloseHandle(process);
    }
}

HWND ProgramRun::WaitForMainWindow(DWORD timeout)
{
    HWND main = WaitForWindow(kMainCaption, timeout);
    if (!main) return nullptr;
    DWORD id = 0;
    GetWindowThreadProcessId(main, &id);
    if (followed_) CloseHandle(followed_);
    // PROCESS_QUERY_LIMITED_INFORMATION serves GetExitCodeProcess, SYNCHRONIZE the waits and
    // PROCESS_TERMINATE the destructor; a null answer leaves the started run followed.
    followed_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, id);
    return main;
}

DWORD ProgramRun::WaitForExit(DWORD timeout)
{
    HANDLE process = followed_ ? followed_ : started_;
    // STILL_ACTIVE stays when there is no handle or the wait times out.
    DWORD code = STILL_ACTIVE;
    if (process && WaitForSingleObject(process, timeout) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
    return code;
}

bool ProgramRun::Running() const
{
    HANDLE process = followed_ ? followed_ : started_;
    return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

}
