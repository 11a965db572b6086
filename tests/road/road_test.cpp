// The program as a user meets it, one road after the other on one
// installation: movies added, one task's settings changed, a batch
// converted, and the project found again at the next start. Debian's
// ffprobe and ffmpeg judge the files the batch writes (tests/road/CMakeLists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "RoadConfig.h"
#include "RoadDriving.h"
#include "RoadHelpFile.h"
#include "RoadMovies.h"
#include "RoadProgram.h"
#include "RoadSteps.h"
#include "TestSupport.h"

namespace road {
namespace {

// The movies in the order the select window lists them, so the rows'.
struct RowMovie {
    const char* file;
    const char* output;
    bool converted;  // left checked for the batch
};
constexpr RowMovie kRows[] = {
    {kShapesFile, "a-shapes.mp4", true},
    {"b-ffmpeg.swf", "b-ffmpeg.avi", true},
    {"c-video.flv", "c-video.avi", false},
    {kProjectorFile, "d-projector.avi", true},
};
constexpr int kRowCount = 4, kShapesRow = 0, kVideoRow = 2;

// What the settings road sets on the shapes row.
constexpr const char* kStartAfter = "1";
constexpr const char* kConvertFor = "2";
constexpr const char* kWatermark = "ROAD";
constexpr const char* kOutputSize = "320x240";
// The crop's top-left corner dragged to the bar's right, the stage's top.
constexpr POINT kCropCorner{80, 0};

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Road : public testing::Test {
protected:
    static void TearDownTestSuite() { program.reset(); }

    static std::string Movies() { return Config().documents + "Movies\\"; }
    static std::string Folder() { return Config().work + "install\\"; }
    static std::string ProjectFile() { return Folder() + "tasks.prj"; }

    // Starts the installed program and waits for its main window.
    static void Start()
    {
        program = std::make_unique<ProgramRun>(Folder());
        main = program->Started() ? program->WaitForMainWindow(kStartWait) : nullptr;
    }
    static void Close()
    {
        EXPECT_EQ(CloseProgram(main, *program), 0u) << "the program did not end well when closed: " << LastMissed();
        main = nullptr;
    }

    // The check pictures of every row, as the list shows them.
    static std::vector<Picture> CheckPictures(HWND list)
    {
        std::vector<Picture> pictures;
        for (int row = 0; row < kRowCount; ++row) pictures.push_back(GrabClient(list, CheckBox(list, row)));
        return pictures;
    }

    static inline std::unique_ptr<ProgramRun> program;
    static inline HWND main = nullptr;
};

// A crop window shows the stage's frame once it has paused the movie: the
// region selector in front, its corner handle drawn over the frame.
bool ShowsSelectorOverFrame(HWND panel)
{
    const Picture corner = GrabClient(panel, RECT{0, 0, 6, 6});
    const Picture frame = GrabClient(panel, RECT{kRowMovie.width / 2, 0, kRowMovie.width / 2 + 1, 1});
    return corner.At(0, 2) == 0 && corner.At(2, 2) == 0xFFFFFF && corner.At(4, 2) == 0 &&
           frame.At(0, 0) != 0xFFFFFF;
}

// Drags the selection's top-left handle to Corner in the crop window, and
// applies the rectangle; answers the four numbers the window showed.
std::vector<std::string> CropFromCorner(HWND crop, POINT corner)
{
    // The selector's panel takes the stage's size as the window shows.
    HWND panel = nullptr;
    WaitUntil(
        [&] {
            for (HWND candidate : ControlsOfClass(crop, "TPanel")) {
                RECT client{};
                GetClientRect(candidate, &client);
                if (client.right == kRowMovie.width && client.bottom == kRowMovie.height) panel = candidate;
            }
            return panel != nullptr;
        },
        kShortWait);
    if (!panel) {
        Missed("no stage-sized panel in the crop window");
        return {};
    }
    if (!WaitUntil([&] { return ShowsSelectorOverFrame(panel); }, kShortWait)) {
        Screenshot(crop, "crop-missed");
        Missed("the crop window showed no selection over the frame");
        return {};
    }
    Drag(ScreenPoint(panel, 2, 2), ScreenPoint(panel, corner.x, corner.y));
    const std::vector<HWND> edits = ControlsOfClass(crop, "TSpinEdit");
    const std::string width = std::to_string(kRowMovie.width - corner.x);
    if (edits.size() != 4) {
        Missed(std::to_string(edits.size()) + " number edits in the crop window");
        return {};
    }
    if (!WaitUntil([&] { return TextOf(edits[2]) == width; }, kShortWait)) {
        Missed("the width edit shows " + TextOf(edits[2]));
        return {};
    }
    std::vector<std::string> numbers;
    for (HWND edit : edits) numbers.push_back(TextOf(edit));
    Screenshot(crop, "crop");
    Press('A', {VK_MENU});
    if (!WaitUntilGone(crop, kShortWait)) {
        Missed("Alt+A left the crop window open");
        return {};
    }
    return numbers;
}

TEST_F(Road, AddRoadGivesACheckedRowWithAThumbnailForEveryMovie)
{
    ASSERT_TRUE(Install(Config().program, Folder()));
    Start();
    ASSERT_NE(main, nullptr) << "the main window did not show";
    HWND list = TaskList(main);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(RowCount(list), 0);
    Screenshot(main, "main-empty");

    ASSERT_TRUE(AddMovies(main, Movies(), kRowCount, kRowCount, true)) << LastMissed();
    ASSERT_EQ(RowCount(list), kRowCount);
    for (int row = 0; row < kRowCount; ++row)
        EXPECT_EQ(RowText(list, row), std::string(kRows[row].file) + "@" + Movies()) << "row " << row;
    // Every thumbnail is its movie's first picture, the video's too: a row
    // without one shows a white square, a video's stage is black.
    const bool thumbnails = WaitUntil(
        [&] {
            for (int row = 0; row < kRowCount; ++row)
                if (DistinctColours(GrabClient(list, ThumbnailBox(list, row))) < 3) return false;
            return true;
        },
        kShortWait);
    EXPECT_TRUE(thumbnails) << "a row shows no picture of its movie";
    // Every row shows the same check picture: all are checked.
    const std::vector<Picture> checks = CheckPictures(list);
    for (int row = 1; row < kRowCount; ++row) EXPECT_EQ(checks[row], checks[0]) << "row " << row;
    Screenshot(main, "main-tasks");

    // The preview page plays the selected row's movie, and going back stops it.
    ASSERT_TRUE(SelectRow(list, kShapesRow)) << LastMissed();
    ASSERT_TRUE(ShowPage(main, 1)) << LastMissed();
    const std::vector<HWND> previews = ControlsOfClass(main, "TScrollBox");
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return CountNear(GrabClient(previews.front()), kStageBlue) > 1000; }, kShortWait))
        << "the preview shows no movie";
    Screenshot(main, "main-preview");
    ASSERT_TRUE(ShowPage(main, 0)) << LastMissed();
    EXPECT_TRUE(IsWindowVisible(list));
}

TEST_F(Road, SettingsRoadSetsStartStopCropPresetAndWatermark)
{
    if (!main) GTEST_SKIP() << "needs the add road";
    HWND settings = OpenSettings(main, kShapesRow);
    ASSERT_NE(settings, nullptr) << LastMissed();

    HWND afterPlaying = FindOf(settings, "TRadioButton", "After playing");
    ASSERT_TRUE(SetChecked(afterPlaying, true)) << LastMissed();
    ASSERT_TRUE(SetNumberRightOf(afterPlaying, kStartAfter)) << LastMissed();
    HWND afterConverting = FindOf(settings, "TCheckBox", "After converting");
    ASSERT_TRUE(SetChecked(afterConverting, true)) << LastMissed();
    ASSERT_TRUE(SetNumberRightOf(afterConverting, kConvertFor)) << LastMissed();

    ASSERT_TRUE(SetChecked(FindOf(settings, "TCheckBox", "Crop:"), true)) << LastMissed();
    HWND visual = FindOf(settings, "TButton", "Visual selection...");
    ASSERT_NE(visual, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(visual) != FALSE; }, kShortWait));
    Click(visual);
    HWND crop = WaitForWindow(kCropCaption, kShortWait);
    ASSERT_NE(crop, nullptr) << LastMissed();
    const std::vector<std::string> rectangle = CropFromCorner(crop, kCropCorner);
    const std::vector<std::string> wanted{"80", "0", "160", "180"};
    ASSERT_EQ(rectangle, wanted) << "the crop window's numbers after the drag: " << LastMissed();
    Screenshot(settings, "settings-input");

    ASSERT_TRUE(ShowPage(settings, 1)) << LastMissed();
    const std::string summary = ChoosePreset(settings, 0, 1, "settings-presets");
    EXPECT_NE(summary.find("[FileFormat: MPEG4]"), std::string::npos) << summary << LastMissed();
    EXPECT_NE(summary.find("[Video: X264]"), std::string::npos) << summary << LastMissed();
    HWND video = FindOf(settings, "TGroupBox", "Video");
    ASSERT_NE(video, nullptr);
    const std::vector<HWND> videoLists = ControlsOfClass(video, "TComboBox");
    ASSERT_EQ(videoLists.size(), 5u);
    ASSERT_TRUE(ChooseListItem(videoLists[3], kOutputSize)) << LastMissed();
    HWND watermark = FindOf(settings, "TGroupBox", "Watermark");
    ASSERT_NE(watermark, nullptr);
    ASSERT_TRUE(SetChecked(FindOf(watermark, "TCheckBox", "Watermark"), true)) << LastMissed();
    const std::vector<HWND> watermarkEdits = ControlsOfClass(watermark, "TEdit");
    ASSERT_EQ(watermarkEdits.size(), 2u);
    ASSERT_TRUE(ReplaceText(watermarkEdits[1], kWatermark)) << LastMissed();
    Screenshot(settings, "settings-output");
    ASSERT_TRUE(ShowPage(settings, 2)) << LastMissed();
    Screenshot(settings, "settings-advanced");

    Click(FindOf(settings, "TButton", "OK"));
    EXPECT_TRUE(WaitUntilGone(settings, kShortWait));
}

TEST_F(Road, ConvertRoadWritesTheCheckedRowsOnly)
{
    if (!main) GTEST_SKIP() << "needs the add road";
    HWND list = TaskList(main);
    ASSERT_TRUE(ToggleRowCheck(list, kVideoRow)) << LastMissed();
    const std::vector<Picture> checks = CheckPictures(list);
    EXPECT_NE(checks[kVideoRow], checks[kShapesRow]) << "the unchecked row looks checked";

    HWND convert = StartBatch(main, true);
    ASSERT_NE(convert, nullptr) << LastMissed();
    // Both progress bars in sight, below the log and above the window's edge.
    const std::vector<HWND> bars = ControlsOfClass(convert, "TProgressBar");
    EXPECT_EQ(bars.size(), 2u);
    for (HWND bar : bars) EXPECT_TRUE(InSight(bar)) << "a progress bar lies past the window's edge";
    const std::string log = WaitForBatchEnd(convert, 3);
    Screenshot(convert, "convert-finished");
    EXPECT_EQ(CountLines(log, "Status:> Successfully finish the task for"), 3) << log;
    EXPECT_EQ(CountLines(log, "Status:> Converting the task for"), 3) << log;
    for (const RowMovie& row : kRows)
        EXPECT_EQ(CountLines(log, row.file), row.converted ? 2 : 0) << row.file << " in\n" << log;
    Press(VK_F4, {VK_MENU});
    EXPECT_TRUE(WaitUntilGone(convert, kShortWait));

    for (const RowMovie& row : kRows) EXPECT_EQ(FileExists(Movies() + row.output), row.converted) << row.output;
}

TEST_F(Road, ProjectRoadBringsTheTasksBackWithTheirSettings)
{
    if (!main) GTEST_SKIP() << "needs the add road";
    Close();
    ASSERT_TRUE(FileExists(ProjectFile()));
    Start();
    ASSERT_NE(main, nullptr) << "the main window did not show again";
    HWND list = TaskList(main);
    ASSERT_TRUE(WaitUntil([&] { return RowCount(list) == kRowCount; }, kShortWait)) << RowCount(list) << " rows";
    for (int row = 0; row < kRowCount; ++row)
        EXPECT_EQ(RowText(list, row), std::string(kRows[row].file) + "@" + Movies()) << "row " << row;
    const std::vector<Picture> checks = CheckPictures(list);
    for (int row = 1; row < kRowCount; ++row)
        EXPECT_EQ(checks[row] == checks[kShapesRow], row != kVideoRow) << "the check of row " << row;

    HWND settings = OpenSettings(main, kShapesRow);
    ASSERT_NE(settings, nullptr) << LastMissed();
    HWND afterPlaying = FindOf(settings, "TRadioButton", "After playing");
    EXPECT_TRUE(IsChecked(afterPlaying));
    EXPECT_EQ(TextOf(ControlRightOf(afterPlaying)), kStartAfter);
    HWND afterConverting = FindOf(settings, "TCheckBox", "After converting");
    EXPECT_TRUE(IsChecked(afterConverting));
    EXPECT_EQ(TextOf(ControlRightOf(afterConverting)), kConvertFor);
    EXPECT_TRUE(IsChecked(FindOf(settings, "TCheckBox", "Crop:")));
    ASSERT_TRUE(ShowPage(settings, 1)) << LastMissed();
    const std::vector<HWND> edits = ControlsOfClass(settings, "TEdit");
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(TextOf(edits.front()), Movies() + kRows[kShapesRow].output);
    HWND watermark = FindOf(settings, "TGroupBox", "Watermark");
    ASSERT_NE(watermark, nullptr);
    EXPECT_TRUE(IsChecked(FindOf(watermark, "TCheckBox", "Watermark")));
    EXPECT_EQ(TextOf(ControlsOfClass(watermark, "TEdit").back()), kWatermark);
    Click(FindOf(settings, "TButton", "Cancel"));
    EXPECT_TRUE(WaitUntilGone(settings, kShortWait));
}

// Help hands the help's pages to the system's browser (Wine's help viewer
// shows none): road-run stands a recorder in for the browser, which writes
// each page it is handed, a Linux path, on a line of a file. Answers the
// first as a Windows path (Wine's drive Z: is the Linux root), or nothing.
std::string PageHandedToTheBrowser()
{
    const tvmtest::Bytes record = tvmtest::ReadFile(Config().work + "browser.txt");
    std::string page(record.begin(), std::find(record.begin(), record.end(), '\n'));
    if (page.size() == record.size()) return {};
    std::replace(page.begin(), page.end(), '/', '\\');
    return "Z:" + page;
}

// Wine's help viewer, where the pages are not handed on, is a program of its
// own that the run would wait for: one the test meets is closed as it goes.
class NoHelpViewer {
public:
    NoHelpViewer() = default;
    ~NoHelpViewer()
    {
        if (HWND viewer = FindShownWindow("Tavelomatic Studio Help")) {
            PostMessageA(viewer, WM_CLOSE, 0, 0);
            ADD_FAILURE() << "Help opened Wine's help viewer";
        }
    }
    NoHelpViewer(const NoHelpViewer&) = delete;
    NoHelpViewer& operator=(const NoHelpViewer&) = delete;
};

TEST_F(Road, HelpHandsTheHelpFilesPagesToTheBrowser)
{
    if (!main) GTEST_SKIP() << "needs the add road";
    const NoHelpViewer noViewer;
    // One click only: every click hands the page on again.
    ASSERT_TRUE(ClickWhenLit(main, kHelpButton)) << LastMissed();
    std::string handed;
    EXPECT_TRUE(WaitUntil([&] { return !(handed = PageHandedToTheBrowser()).empty(); }, kShortWait))
        << "Help handed no page to the browser";
    // Each topic of the help file lies beside it as HTML, as the help file
    // holds it, and the browser is handed the first.
    const std::string helpFile = Folder() + "tvmgui.chm", pages = Folder() + "tvmgui\\";
    const std::vector<std::pair<std::string, std::string>> topics = HelpTopics(helpFile);
    std::vector<std::string> titles;
    for (const auto& [title, page] : topics) {
        titles.push_back(title);
        const tvmtest::Bytes held = FileInHelpFile(helpFile, page);
        EXPECT_FALSE(held.empty()) << page;
        EXPECT_EQ(tvmtest::ReadFile(pages + page), held) << page;
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Tavelomatic Studio", "Adding movies", "The settings window",
                                                "The crop window", "Presets", "Converting a batch",
                                                "What it does not do"}));
    ASSERT_FALSE(topics.empty());
    EXPECT_EQ(handed, pages + topics.front().second);
}

TEST_F(Road, DamagedProjectFileStartsWithAnEmptyList)
{
    if (!main) GTEST_SKIP() << "needs the add road";
    Close();
    // The file's identifier stands; what follows it is no project's text.
    tvmtest::Bytes project = tvmtest::ReadFile(ProjectFile());
    const std::string text(project.begin(), project.end());
    const size_t tasks = text.find("[Task");
    ASSERT_NE(tasks, std::string::npos);
    project.resize(tasks);
    for (int i = 0; i < 600; ++i) project.push_back(static_cast<uint8_t>(i * 7919 % 251));
    tvmtest::WriteFile(ProjectFile(), project);

    Start();
    ASSERT_NE(main, nullptr) << "the main window did not show with a damaged project";
    // The start loads the project before it could take the add window's
    // rows: adding one movie shows whether anything came of the damaged file.
    ASSERT_TRUE(AddMovies(main, Movies(), kRowCount, 1)) << LastMissed();
    EXPECT_EQ(RowCount(TaskList(main)), 1);
    EXPECT_TRUE(program->Running());
    Close();
}

}
}
