/*
 * Implements the start-up steps that WinMain calls in turn. These are reading the command line
 * into options, the maintenance pass that repoints a project file's tasks, putting back movies
 * left with a patched version, setting the compatibility-layer registry value, and launching a
 * process. None of them keeps state between calls; they share only the two constants declared
 * here.
 */
#include "tvmpro.h"

#include <windows.h>

#include "Exceptions.h"
#include "FastIni.h"
#include "Registry.h"
#include "SysUtils.h"
#include "kvnTavelomaticTask.h"
#include "kvnVersionPatches.h"

const char* const kCompatibilityLayersKey = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
const char* const kCompatibilityLayer = "WINXPSP3";

TStartUpOptions ReadCommandLine(const std::vector<std::string>& params, const std::string& exeFolder,
                                const std::string& projectFilePath)
{
    TStartUpOptions options;
    options.ProjectFilePath = projectFilePath;
    auto next = [&](size_t i) { return i + 1 < params.size() ? params[i + 1] : std::string(); };
    for (size_t i = 0; i < params.size(); ++i) {
        // Switches match case-insensitively, and any parameter that is no known switch is skipped.
        const std::string name = AnsiLowerCase(params[i]);
        if (name == "-action" || name == "-a" || name == "/action" || name == "/a") {
            // Only the switch is consumed: its value is looked at as a switch too.
            options.RunAction = next(i);
            // Parameters are read left to right, so a later project-file switch still wins: "-pf
            // x.prj -a 1" ends with tasks.prj in the folder, while "-a 1 -pf x.prj" keeps x.prj.
            options.ProjectFilePath = exeFolder + "tasks.prj";
        } else if (name == "-projectfile" || name == "-pf" || name == "/projectfile" || name == "/pf") {
            options.ProjectFilePath = AnsiLowerCase(next(i));
            // Skips the value, so a file name that looks like a switch is not taken as one.
            ++i;
        }
    }
    return options;
}

void RunMaintenance(const std::string& projectFilePath, const std::string& exeFolder)
{
    if (!FileExists(projectFilePath)) return;
    // Ends in a backslash, so it serves both as the target folder and as the prefix of each file
    // name.
    const std::string flashFolder = exeFolder + "flash\\";
    // Replaced whole: a kill half-way leaves the project as it was.
    TReplacedIniFile project(projectFilePath);
    // A task missing from the file is not made up.
    for (const int k : StoredTasks(project)) {
        const TTaskSections task(k);
        const std::string oldName = project.ReadString(task.FileInfo, "FileName", "");
        // Only the file-name part of the old path is kept; an absent key reads as empty, which
        // leaves just the folder.
        project.WriteString(task.FileInfo, "FileName", flashFolder + ExtractFileName(oldName));
        project.WriteString(task.General, "TargetFilePath", flashFolder);
    }
    // Nothing is written back unless the file reports a change.
    if (project.Modified()) project.Commit();
}

std::string PutBackPatchedMovies(const std::string& recordFile)
{
    std::string lines;
    for (const TVersionPutBackFailure& failure : PutBackVersionPatches(recordFile)) {
        const std::string& movie = failure.Patch.FileName;
        // Each failure becomes one line that starts with a carriage return; a failure with no file
        // name stands for the record itself.
        lines += "\r" + (movie.empty() ? std::string("The record of such movies") : "\"" + movie + "\"") + ": " + failure.Why;
    }
    // An empty answer tells the caller there is nothing to show.
    if (lines.empty()) return lines;
    return "A conversion left these movies with a changed version, and their own could not be written back:\r" + lines +
           "\r\rThe program tries again at its next start.";
}

bool ApplyCompatibilityLayer(const std::string& exePath, const std::string& key)
{
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        // A value that is already set, compared upper-case, needs no write and so no restart.
        if (registry.OpenKey(key, false) && AnsiUpperCase(registry.ReadString(exePath)) == kCompatibilityLayer)
            return false;
        // The key is created only when the first OpenKey failed; a key that still cannot be opened
        // gives false.
        if (!registry.GetCurrentKey() && !registry.OpenKey(key, true)) return false;
        registry.WriteString(exePath, kCompatibilityLayer);
        // Only a value that reads back as written may justify a restart:
        // anything else would restart the program again and again.
        return AnsiUpperCase(registry.ReadString(exePath)) == kCompatibilityLayer;
    } catch (const Exception&) {
        // Any registry exception counts as nothing written, so start-up goes on without a restart.
        return false;
    }
}

bool StartProcess(const std::string& exePath, const std::string& commandLine)
{
    STARTUPINFOA startup{};
    // CreateProcessA needs the structure's size filled in.
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into its command-line buffer, so it gets a writable copy.
    std::string line = commandLine;
    // The new process starts in the executable's own folder.
    if (!CreateProcessA(exePath.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        ExtractFilePath(exePath).c_str(), &startup, &process))
        return false;
    // Both handles are closed at once; the new process is not waited for and runs on its own.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
