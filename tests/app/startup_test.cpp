// The program's start-up: the command line as a table, the maintenance run
// over a project file, and the compatibility value in the registry.
#include <gtest/gtest.h>

#include <algorithm>

#include "FastIni.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "kvnVersionPatches.h"
#include "tvmpro.h"

namespace {

const std::string kExeFolder = "C:\\Prog\\";

}

TEST(StartUp, CommandLine)
{
    const struct {
        std::vector<std::string> params;
        const char* action;
        const char* project;
    } cases[] = {
        {{}, "0", "start.prj"},
        {{"-A", "5"}, "5", "C:\\Prog\\tasks.prj"},
        {{"-pf", "C:\\Proj\\My.PRJ"}, "0", "c:\\proj\\my.prj"},
        {{"-pf", "x.prj", "-a", "1"}, "1", "C:\\Prog\\tasks.prj"},
        {{"-a", "1", "-pf", "x.prj"}, "1", "x.prj"},
        {{"-a", "-pf", "y.prj"}, "-pf", "y.prj"},
        {{"-a", "0"}, "0", "C:\\Prog\\tasks.prj"},
        {{"/Action", "Mixed"}, "Mixed", "C:\\Prog\\tasks.prj"},
        {{"/PROJECTFILE"}, "0", ""},
        {{"-a"}, "", "C:\\Prog\\tasks.prj"},
        {{"other", "-x"}, "0", "start.prj"},
    };
    for (const auto& c : cases) {
        TStartUpOptions options = ReadCommandLine(c.params, kExeFolder, "start.prj");
        std::string line;
        for (const auto& p : c.params) line += p + " ";
        EXPECT_EQ(options.RunAction, c.action) << line;
        EXPECT_EQ(options.ProjectFilePath, c.project) << line;
    }
}

// The count is damaged and task 2 is missing: the tasks the file holds are
// walked, those after the gap too, and none is made up.
TEST(StartUp, MaintenanceRepointsEveryTaskTheFileHolds)
{
    const std::string folder = tvmtest::OutputDir() + "maintenance\\";
    ForceDirectories(folder);
    const std::string project = folder + "two.prj";
    const std::string text =
        "[Identifier]\r\nProjectFileID=anything\r\nTasksCount=2000000000\r\n\r\n"
        "[Task0_Source_FileInfo]\r\nFileName=D:\\movies\\intro.swf\r\nFPS=24\r\n\r\n"
        "[Task0_Target_GeneralSettings]\r\nTargetFilePath=D:\\out\\\r\nTargetFileName=intro.avi\r\n\r\n"
        "[Task1_Source_FileInfo]\r\nFPS=12\r\n\r\n"
        "[task3_source_fileinfo]\r\nFileName=E:\\late.swf\r\n\r\n";
    tvmtest::WriteFile(project, tvmtest::Bytes(text.begin(), text.end()));

    RunMaintenance(project, kExeFolder);
    TFastIniFile ini(project);
    EXPECT_EQ(ini.ReadString("Task0_Source_FileInfo", "FileName", ""), "C:\\Prog\\flash\\intro.swf");
    EXPECT_EQ(ini.ReadString("Task0_Target_GeneralSettings", "TargetFilePath", ""), "C:\\Prog\\flash\\");
    EXPECT_EQ(ini.ReadString("Task0_Target_GeneralSettings", "TargetFileName", ""), "intro.avi");
    EXPECT_EQ(ini.ReadString("Task1_Source_FileInfo", "FileName", ""), "C:\\Prog\\flash\\");
    EXPECT_EQ(ini.ReadString("Task1_Target_GeneralSettings", "TargetFilePath", ""), "C:\\Prog\\flash\\");
    EXPECT_EQ(ini.ReadString("Task1_Source_FileInfo", "FPS", ""), "12");
    EXPECT_FALSE(ini.SectionExists("Task2_Source_FileInfo"));
    EXPECT_FALSE(ini.SectionExists("Task2_Target_GeneralSettings"));
    EXPECT_EQ(ini.ReadString("Task3_Source_FileInfo", "FileName", ""), "C:\\Prog\\flash\\late.swf");

    // Run again over the repointed file, which changes nothing: a project
    // that cannot be written is no failure then.
    const tvmtest::Bytes repointed = tvmtest::ReadFile(project);
    SetFileAttributesA(project.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_NO_THROW(RunMaintenance(project, kExeFolder));
    SetFileAttributesA(project.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(tvmtest::ReadFile(project), repointed);

    RunMaintenance(folder + "missing.prj", kExeFolder);
    EXPECT_FALSE(FileExists(folder + "missing.prj"));
}

// Movies a conversion left changed, as after a kill, each with its record:
// the start gives every one that still holds the patched byte at its
// recorded size its own byte back, leaves the others alone, and drops each
// record it is done with. One it cannot write stays on record and is told,
// until a later start can write it.
TEST(StartUp, MoviesLeftChangedArePutBack)
{
    const std::string folder = tvmtest::OutputDir() + "left_changed\\";
    ForceDirectories(folder);
    const std::string record = folder + "tvmpro.patches";
    DeleteFile(record);
    const struct {
        const char* name;
        const char* header;  // an empty one: no file
        uint8_t byte, own;
        size_t size;        // on disk; the record says 16
        uint8_t after;
    } movies[] = {
        {"patched.swf", "FWS", 10, 6, 16, 6},
        {"zlib.swf", "CWS", 10, 8, 16, 8},
        {"put-back-already.swf", "FWS", 6, 6, 16, 6},
        {"replaced.swf", "FWS", 10, 6, 20, 10},
        {"not-a-movie.swf", "GIF", 10, 6, 16, 10},
        {"gone.swf", "", 10, 6, 16, 0},
        {"held.swf", "FWS", 10, 7, 16, 10},
    };
    for (const auto& m : movies) {
        const std::string path = folder + m.name;
        DeleteFile(path);
        if (*m.header) {
            tvmtest::Bytes bytes(m.size, 0x55);
            std::copy_n(m.header, 3, bytes.begin());
            bytes[3] = m.byte;
            tvmtest::WriteFile(path, bytes);
        }
        RecordVersionPatch(record, {path, m.own, 10, 16});
    }
    // Held open by a reader that lets nobody write it.
    HANDLE reader = CreateFileA((folder + "held.swf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const std::string damaged = "[" + folder + "damaged.swf]\r\nVersion=abc\r\nPatched=10\r\nSize=16\r\n";
    tvmtest::Bytes text = tvmtest::ReadFile(record);
    text.insert(text.end(), damaged.begin(), damaged.end());
    tvmtest::WriteFile(record, text);

    const std::string told = PutBackPatchedMovies(record);
    EXPECT_NE(told.find("\"" + folder + "held.swf\": "), std::string::npos) << told;
    EXPECT_EQ(told.find("patched.swf"), std::string::npos) << told;
    for (const auto& m : movies) {
        const tvmtest::Bytes bytes = tvmtest::ReadFile(folder + m.name);
        EXPECT_EQ(bytes.size(), *m.header ? m.size : 0) << m.name;
        if (!bytes.empty()) {
            EXPECT_EQ(bytes[3], m.after) << m.name;
        }
    }
    const std::vector<TVersionPatch> kept = ReadVersionPatches(record);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].FileName, folder + "held.swf");

    CloseHandle(reader);
    EXPECT_EQ(PutBackPatchedMovies(record), "");
    EXPECT_EQ(tvmtest::ReadFile(folder + "held.swf")[3], 7);
    EXPECT_FALSE(FileExists(record)) << "the file goes with its last record";
}

TEST(StartUp, CompatibilityValueIsWrittenOnce)
{
    const std::string key = "\\Software\\TavelomaticStartUpTests\\Layers";
    const std::string exe = "C:\\Prog\\tvmpro.exe";
    TRegistry cleanup;
    cleanup.DeleteKey(key);

    EXPECT_TRUE(ApplyCompatibilityLayer(exe, key));   // key created, value written
    EXPECT_FALSE(ApplyCompatibilityLayer(exe, key));  // already in place
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(key, false));
    registry.WriteString(exe, "winxpsp3");
    registry.CloseKey();
    EXPECT_FALSE(ApplyCompatibilityLayer(exe, key));  // compared upper-cased
    ASSERT_TRUE(registry.OpenKey(key, false));
    registry.WriteString(exe, "WIN7RTM");
    registry.CloseKey();
    EXPECT_TRUE(ApplyCompatibilityLayer(exe, key));
    ASSERT_TRUE(registry.OpenKey(key, false));
    EXPECT_EQ(registry.ReadString(exe), "WINXPSP3");
    registry.CloseKey();
    cleanup.DeleteKey("\\Software\\TavelomaticStartUpTests");
}
