// Roads where something the program cannot mend goes wrong: each row adds
// two movies, breaks something, converts both, and reads the log. A task
// that cannot be converted says so in its line, and the batch goes on.
#include <gtest/gtest.h>

#include <optional>

#include "RoadConfig.h"
#include "RoadDriving.h"
#include "RoadMovies.h"
#include "RoadProgram.h"
#include "RoadSteps.h"
#include "TestSupport.h"

namespace road {
namespace {

constexpr const char* kFirst = "b-ffmpeg.swf";
constexpr const char* kSecond = kProjectorFile;

// What breaks the first task once both are added: Movies is their folder.
using Breaking = bool (*)(HWND main, const std::string& movies);

bool NothingBroken(HWND, const std::string&)
{
    return true;
}

bool DeleteFirstMovie(HWND, const std::string& movies)
{
    return DeleteFileA((movies + kFirst).c_str()) != FALSE;
}

// The first task's output goes into a folder that cannot be made: a file
// of that name stands in the way.
bool TargetUnderAFile(HWND main, const std::string& movies)
{
    const std::string blocker = movies + "blocker";
    tvmtest::WriteFile(blocker, tvmtest::Bytes{'x'});
    HWND settings = OpenSettings(main, 0);
    if (!settings || !ShowPage(settings, 1)) return false;
    // The output file's edit heads the output page.
    const std::vector<HWND> edits = ControlsOfClass(settings, "TEdit");
    if (edits.empty() || !ReplaceText(edits.front(), blocker + "\\b-ffmpeg.avi")) return false;
    Click(FindOf(settings, "TButton", "OK"));
    return WaitUntilGone(settings, kShortWait);
}

// The machine loses its sound device for tvmpro.exe while this lives:
// Wine is told to load none of its sound drivers into the program.
class WithoutSoundDevice {
public:
    WithoutSoundDevice()
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)) return;
        for (const char* driver : {"winealsa.drv", "winepulse.drv", "wineoss.drv"})
            RegSetValueExA(key, driver, 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
        RegCloseKey(key);
    }
    ~WithoutSoundDevice() { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
    WithoutSoundDevice(const WithoutSoundDevice&) = delete;
    WithoutSoundDevice& operator=(const WithoutSoundDevice&) = delete;

private:
    static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\tvmpro.exe\\DllOverrides";
};

struct FailureRoad {
    const char* name;
    bool soundDevice;
    // The first line of the warning the start shows, or nullptr.
    const char* warning;
    Breaking breaking;
    // Whether each of the two tasks converts.
    bool firstConverts, secondConverts;
};

const FailureRoad kFailureRoads[] = {
    {"DeletedMovie", true, nullptr, DeleteFirstMovie, false, true},
    {"UnwritableTarget", true, nullptr, TargetUnderAFile, false, true},
    {"NoSoundDevice", false, "Don't detect soundcard installed on your computer!", NothingBroken, false, false},
};

std::string ResultLine(bool converted, const std::string& movie)
{
    const std::string result = converted ? "Successfully finish" : "Fail to finish";
    return "Status:> " + result + " the task for \"" + movie + "\"";
}

class FailureRoadTest : public testing::TestWithParam<FailureRoad> {};

TEST_P(FailureRoadTest, FailedTaskIsLoggedAndTheBatchGoesOn)
{
    const FailureRoad& road = GetParam();
    const std::string folder = Config().work + "failures\\" + road.name + "\\";
    const std::string movies = Config().documents + road.name + "\\";
    ASSERT_TRUE(Install(Config().program, folder + "install\\"));
    ASSERT_TRUE(CreateDirectoryA(movies.c_str(), nullptr));
    for (const char* movie : {kFirst, kSecond})
        ASSERT_TRUE(CopyFileA((Config().documents + "Movies\\" + movie).c_str(), (movies + movie).c_str(), FALSE));

    std::optional<WithoutSoundDevice> noSound;
    if (!road.soundDevice) noSound.emplace();
    ProgramRun program(folder + "install\\");
    HWND main = program.WaitForMainWindow(kStartWait);
    ASSERT_NE(main, nullptr) << "the main window did not show";
    if (road.warning) {
        HWND box = WaitForWindow(kMainCaption, kShortWait, true);
        ASSERT_NE(box, nullptr) << "no warning at the start";
        EXPECT_EQ(MessageOf(box).rfind(road.warning, 0), 0u) << MessageOf(box);
        Screenshot(box, "warning-no-sound");
        Press(VK_RETURN);
        ASSERT_TRUE(WaitUntilGone(box, kShortWait));
    }
    ASSERT_TRUE(AddMovies(main, movies, 2, 2)) << LastMissed();
    ASSERT_TRUE(road.breaking(main, movies)) << LastMissed();

    HWND convert = StartBatch(main);
    ASSERT_NE(convert, nullptr) << LastMissed();
    const std::string log = WaitForBatchEnd(convert, 2);
    const size_t first = log.find(ResultLine(road.firstConverts, movies + kFirst));
    const size_t second = log.find(ResultLine(road.secondConverts, movies + kSecond));
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second) << log;
    Press(VK_F4, {VK_MENU});
    EXPECT_TRUE(WaitUntilGone(convert, kShortWait));
    EXPECT_EQ(CloseProgram(main, program), 0u) << "the program did not end well when closed: " << LastMissed();
}

INSTANTIATE_TEST_SUITE_P(Roads, FailureRoadTest, testing::ValuesIn(kFailureRoads),
                         [](const testing::TestParamInfo<FailureRoad>& info) { return std::string(info.param.name); });

}
}
