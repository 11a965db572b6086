/*
 * Loads video-hook plug-in libraries and keeps, per added hook, its three entry points and its own
 * context. AddFrameHook loads a file once per process: the cache and its lock are shared by every
 * caller, and the module stays loaded. While the library loads and its Configure runs, the
 * plug-in's folder is current and on PATH. ProcessFrameHooks then calls each hook's Process in
 * list order, and ReleaseFrameHooks calls each Release before emptying the list.
 */
#include "FrameHook.h"

#include "AVUtilStubs.h"
#include "Exceptions.h"
#include "SysUtils.h"
#include "Threads.h"

#include <windows.h>

#include <map>

namespace {

// The plug-ins loaded so far, by file name; never freed before the program ends.
std::map<std::string, HMODULE>& PluginCache()
{
    // A function-local static, so the map exists from its first use, whichever thread gets there
    // first.
    static std::map<std::string, HMODULE> cache;
    return cache;
}

// Guards the lookup and the loading together, so that two threads adding the same file load it
// only once.
TCriticalSection& PluginLock()
{
    static TCriticalSection lock;
    return lock;
}

void HookError(const std::string& message)
{
    ff::av_log(nullptr, AV_LOG_ERROR, "%s\n", message.c_str());
}

// Makes the plug-in's folder current and puts it on PATH while it loads, so
// that the libraries it needs beside it are found; restores the folder.
class TPluginFolder {
public:
    // A name without a slash or backslash changes nothing: previous_ stays empty, so the
    // destructor restores nothing.
    explicit TPluginFolder(const std::string& fileName)
    {
        size_t slash = fileName.find_last_of("\\/");
        if (slash == std::string::npos) return;
        std::string folder = fileName.substr(0, slash);
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, current);
        previous_ = current;
        SetCurrentDirectoryA(folder.c_str());
        // The match ignores case and looks for the folder anywhere in PATH, so a folder already
        // listed is not added again.
        std::string path = UpperCase(GetEnvironmentString("PATH"));
        if (path.find(UpperCase(folder)) == std::string::npos)
            SetEnvironmentVariableA("PATH", (folder + ";" + path).c_str());
    }
    ~TPluginFolder()
    {
        if (!previous_.empty()) SetCurrentDirectoryA(previous_.c_str());
    }

private:
    static std::string GetEnvironmentString(const char* name)
    {
        // The first call asks only for the size, terminator included; the second call returns the
        // length without it, and the resize trims the terminator off.
        DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
        std::string value(size, '\0');
        value.resize(GetEnvironmentVariableA(name, value.data(), size));
        return value;
    }

    std::string previous_;
};

}

int AddFrameHook(TFrameHookList& list, const std::vector<std::string>& args)
{
    if (args.empty()) return -2;
    const std::string& fileName = args[0];
    // A plug-in finds what it needs beside it, when it loads and when it is configured.
    TPluginFolder folder(fileName);
    HMODULE module = nullptr;
    {
        TCriticalSectionGuard guard(PluginLock());
        // The cache is keyed by the file name as written, so two spellings of one path get
        // separate entries.
        auto cached = PluginCache().find(fileName);
        if (cached != PluginCache().end()) {
            module = cached->second;
        } else {
            // LOAD_WITH_ALTERED_SEARCH_PATH makes Windows look for the library's own dependencies
            // in the library's folder first.
            module = LoadLibraryExA(fileName.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            if (!module) {
                HookError(SysErrorMessage(GetLastError()));
                return -1;
            }
            PluginCache()[fileName] = module;
        }
    }
    TFrameHookEntry entry;
    entry.Configure = reinterpret_cast<TFrameHookConfigure>(reinterpret_cast<void*>(GetProcAddress(module, "Configure")));
    entry.Process = reinterpret_cast<TFrameHookProcess>(reinterpret_cast<void*>(GetProcAddress(module, "Process")));
    entry.Release = reinterpret_cast<TFrameHookRelease>(reinterpret_cast<void*>(GetProcAddress(module, "Release")));
    // A module that loaded but fails these checks stays in the cache.
    if (!entry.Process) {
        HookError(Format("Failed to find Process entrypoint in %s", fileName));
        return -2;
    }
    // Configure may be missing only when the hook is given no arguments besides the file name; its
    // context then stays null.
    if (!entry.Configure && args.size() > 1) {
        HookError(Format("Failed to find Configure entrypoint in %s", fileName));
        return -2;
    }
    if (entry.Configure) {
        // Configure takes non-const char*, so it gets pointers into copies. As with main, argc
        // counts the file name and argv ends with a null.
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (entry.Configure(&entry.Context, static_cast<int>(args.size()), argv.data()) != 0) {
            HookError(Format("Failed to Configure %s", fileName));
            return -22;
        }
    }
    list.push_back(entry);
    return 0;
}

void ProcessFrameHooks(const TFrameHookList& list, TFramePicture* picture, int pixelFormat, int width, int height,
                       int64_t pts)
{
    // AddFrameHook never adds an entry without Process, so no check is needed here.
    for (const TFrameHookEntry& entry : list) entry.Process(entry.Context, picture, pixelFormat, width, height, pts);
}

void ReleaseFrameHooks(TFrameHookList& list)
{
    for (const TFrameHookEntry& entry : list)
        if (entry.Release) entry.Release(entry.Context);
    list.clear();
}
