// tvmpro.exe itself, started the way a user or a script would.
#include <gtest/gtest.h>
#include <windows.h>

#include "FastIni.h"
#include "ProgramRun.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {

// A window of Run only: a program another test left behind has windows of
// the same class. The window is made before it is shown: on a loaded
// machine the test can find it in between, so it waits for it to be shown
// too.
HWND WaitForShownWindow(const tvmtest::ProgramRun& run, const char* className, DWORD timeout = 30000)
{
    for (DWORD waited = 0; waited < timeout; waited += 50) {
        if (HWND window = tvmtest::FindProcessWindow(run.Id(), className)) return window;
        Sleep(50);
    }
    return nullptr;
}

// tvmpro.exe started with Arguments.
struct TvmproRun : tvmtest::ProgramRun {
    explicit TvmproRun(const std::string& arguments) : ProgramRun(tvmtest::BinDir() + "tvmpro.exe", arguments) {}
    bool Running(DWORD wait) const { return WaitForExit(wait) == STILL_ACTIVE; }
    HWND WaitForShownWindow(const char* className, DWORD timeout) const
    {
        return ::WaitForShownWindow(*this, className, timeout);
    }
};


std::string Caption(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

BOOL CALLBACK AddChildText(HWND child, LPARAM texts)
{
    *reinterpret_cast<std::string*>(texts) += Caption(child) + "|";
    return TRUE;
}

// The texts of a window's children, each followed by "|".
std::string ChildTexts(HWND window)
{
    std::string texts;
    EnumChildWindows(window, AddChildText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// A copy of the program alone in a folder of its own, with Ini as its INI
// file, already under the compatibility layer it would restart itself for.
std::string InstallAlone(const std::string& name, const std::string& ini)
{
    const std::string folder = tvmtest::OutputDir() + name + "\\";
    ForceDirectories(folder);
    const std::string exe = folder + "tvmpro.exe";
    EXPECT_TRUE(CopyFileA((tvmtest::BinDir() + "tvmpro.exe").c_str(), exe.c_str(), FALSE));
    tvmtest::WriteFile(folder + "tvmpro.ini", tvmtest::Bytes(ini.begin(), ini.end()));
    const char layer[] = "WINXPSP3";
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers",
                    exe.c_str(), REG_SZ, layer, sizeof layer);
    return exe;
}

}

TEST(Program, MaintenanceRunRewritesTheProjectWithoutAWindow)
{
    const std::string folder = tvmtest::OutputDir() + "maintenance_run\\";
    ForceDirectories(folder);
    const std::string project = folder + "batch.prj";
    // The count is damaged and a stray section stands far beyond the task:
    // the run walks the sections the file holds, and ends.
    const std::string text = "[Identifier]\r\nTasksCount=2000000000\r\n\r\n"
                             "[Task0_Source_FileInfo]\r\nFileName=D:\\m\\a.swf\r\n\r\n"
                             "[Task199999999_Source_FileInfo]\r\nFileName=E:\\stray.swf\r\n\r\n";
    tvmtest::WriteFile(project, tvmtest::Bytes(text.begin(), text.end()));

    TvmproRun started("-a 1 -pf \"" + project + "\"");
    ASSERT_TRUE(started.Started());
    bool sawWindow = false;
    for (int i = 0; i < 600 && started.Running(50) && !sawWindow; ++i)
        sawWindow = tvmtest::FindProcessWindow(started.Id(), "TfrmMain", true) != nullptr;
    EXPECT_FALSE(sawWindow);
    EXPECT_EQ(started.WaitForExit(30000), 0u);

    TFastIniFile ini(project);
    EXPECT_EQ(ini.ReadString("Task0_Source_FileInfo", "FileName", ""), tvmtest::BinDir() + "flash\\a.swf");
    EXPECT_EQ(ini.ReadString("Task199999999_Source_FileInfo", "FileName", ""), tvmtest::BinDir() + "flash\\stray.swf");
}

TEST(Program, NormalRunCreatesItsWindowsAndEndsWithTheMainWindow)
{
    TvmproRun started("");
    ASSERT_TRUE(started.Started());
    HWND main = started.WaitForShownWindow("TfrmMain", 30000);
    ASSERT_NE(main, nullptr) << "the main window was not shown";
    EXPECT_EQ(Caption(main), "Tavelomatic Studio");
    // The other windows stay hidden (and without a system window) until used.
    EXPECT_EQ(tvmtest::FindProcessWindow(started.Id(), "TfrmSettings", true), nullptr);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(started.WaitForExit(30000), 0u);
}

TEST(Program, WithoutAPlayerSaysSoAndEnds)
{
    // A player taken from the system, on a system that has none registered.
    const std::string exe = InstallAlone("no_player", "[FlashPlayer]\r\nSource=system\r\n");
    tvmtest::ProgramRun started(exe, "");
    ASSERT_TRUE(started.Started());
    HWND box = WaitForShownWindow(started, "#32770");
    ASSERT_NE(box, nullptr) << "no message was shown";
    EXPECT_NE(ChildTexts(box).find("Adobe Flash Player ActiveX lost, please re-install it and \rtry again! Now, "
                                   "the program will terminate!"),
              std::string::npos)
        << ChildTexts(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(started.WaitForExit(30000), 0u);
}

// A start after a kill that left two movies changed: the one that can be
// written gets its own byte back before anything else happens, the one that
// cannot is told of and kept on record, and the program goes on.
TEST(Program, PutsBackMoviesLeftChangedAtItsStart)
{
    const std::string exe = InstallAlone("left_changed_start", "[FlashPlayer]\r\nSource=internal\r\n");
    const std::string folder = ExtractFilePath(exe);
    const std::string record = ChangeFileExt(exe, ".patches");
    DeleteFile(record);
    for (const char* name : {"left.swf", "held.swf"}) {
        const std::string movie = folder + name;
        tvmtest::WriteFile(movie, tvmtest::Bytes{'F', 'W', 'S', 10, 16, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
        const std::string text = "[" + movie + "]\r\nVersion=6\r\nPatched=10\r\nSize=16\r\n";
        tvmtest::Bytes stored = tvmtest::ReadFile(record);
        stored.insert(stored.end(), text.begin(), text.end());
        tvmtest::WriteFile(record, stored);
    }
    // Held open by a reader that lets nobody write it.
    HANDLE reader = CreateFileA((folder + "held.swf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    tvmtest::ProgramRun started(exe, "");
    ASSERT_TRUE(started.Started());
    HWND box = WaitForShownWindow(started, "#32770");
    ASSERT_NE(box, nullptr) << "nothing was told";
    const std::string told = ChildTexts(box);
    EXPECT_NE(told.find("\"" + folder + "held.swf\": "), std::string::npos) << told;
    EXPECT_EQ(told.find("left.swf"), std::string::npos) << told;
    EXPECT_EQ(tvmtest::ReadFile(folder + "left.swf")[3], 6);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    HWND main = WaitForShownWindow(started, "TfrmMain");
    ASSERT_NE(main, nullptr) << "the program did not go on";
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(started.WaitForExit(30000), 0u);

    CloseHandle(reader);
    EXPECT_EQ(tvmtest::ReadFile(folder + "held.swf")[3], 10);
    TFastIniFile kept(record);
    EXPECT_TRUE(kept.SectionExists(folder + "held.swf"));
    EXPECT_FALSE(kept.SectionExists(folder + "left.swf"));
}
