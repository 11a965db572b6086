// The main window driven as a user drives it: the project of the command
// line loaded at the start, the task list's commands by pointer and keys,
// the project file written when the window closes.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <functional>
#include <memory>

#include "ConversionFixture.h"
#include "FastIni.h"
#include "ProgramFixture.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WindowDriving.h"
#include "sconvert.h"
#include "svar.h"
#include "uxStrUtils.h"

using namespace tvmtest;

namespace {

// Fill colours of the three test movies, compared by Near against thumbnail and screen pixels.
constexpr uint32_t kRed = 0xCC3333, kGreen = 0x33AA55, kBlue = 0x3355CC;

class MainWindow : public ProgramTest {
protected:
    // Three tasks: red (FlashVars "a=1&b=2"), green (unchecked), blue.
    std::string ThreeTasks(const std::string& name)
    {
        // The project goes in the output folder, beside the movies that ColourMovie writes there.
        const std::string project = OutputDir() + name;
        TkvnTavelomaticTaskItem* red = NewTask(ColourMovie("red.swf", kRed, 25, 50) + "?a=1&b=2", "red.mp4", 3);
        TkvnTavelomaticTaskItem* green = NewTask(ColourMovie("green.swf", kGreen, 12, 24), "green.avi", 0);
        // The green task is written unchecked, so tests can follow a row's check box as the row
        // moves.
        green->IsChecked = false;
        TkvnTavelomaticTaskItem* blue = NewTask(ColourMovie("blue.swf", kBlue, 30, 30), "blue.gif", 10);
        WriteProject(project, {red, green, blue});
        return project;
    }

    // Waits until the program Run has shown its main window and ended its
    // load by selecting the first row; false when that took 30 s.
    static bool StartProgram(const ProgramRun& run, HWND& window, HWND& list)
    {
        // PumpUntil keeps messages flowing while polling, for at most 30000 ms.
        return PumpUntil(
            [&] {
                window = FindProcessWindow(run.Id(), "TfrmMain");
                list = window ? FindChildWindow(window, "TkvnListBox") : nullptr;
                // LB_GETCURSEL returning 0 is the sign the load has finished by selecting the
                // first row.
                return list && SendMessageA(list, LB_GETCURSEL, 0, 0) == 0;
            },
            30000);
    }
};

}

TEST_F(MainWindow, StartsShapedWithTheProjectOfTheCommandLineAndItsThumbnails)
{
    Start(ThreeTasks("start.prj"));
    ASSERT_EQ(Rows(), 3);
    const std::string folder = OutputDir();
    // The & of the FlashVars comes back doubled in the row's first line.
    EXPECT_EQ(Line(0, 0), "red.swf?a=1&&b=2@" + folder);
    EXPECT_EQ(Line(0, 1), "red.mp4@" + folder);
    EXPECT_EQ(Line(2, 1), "blue.gif@" + folder);
    // Only green was written unchecked, so row 0 is checked and row 1 is not.
    EXPECT_TRUE(frmMain->lstProject->Checked(0));
    EXPECT_FALSE(frmMain->lstProject->Checked(1));
    EXPECT_EQ(frmMain->lstProject->ItemIndex(), 0);
    EXPECT_FALSE(frmMain->FProjectModified);
    EXPECT_EQ(frmMain->FTaskPreview, nullptr) << "the thumbnail renderer is gone";
    // Each row's thumbnail shows its movie's fill colour, within Near's tolerance.
    for (auto [row, colour] : {std::pair{0, kRed}, {1, kGreen}, {2, kBlue}})
        EXPECT_TRUE(Near(ThumbnailPixel(row), colour)) << row << ": " << std::hex << ThumbnailPixel(row);

    EXPECT_EQ(frmMain->labSrcName->Caption(), "Name: red.swf");
    EXPECT_EQ(frmMain->labSrcType->Caption(), "Type: Uncompressed");
    // The 25 and 50 given to ColourMovie for red come back as the frame rate and frame count
    // captions.
    EXPECT_EQ(frmMain->labSrcTotalFrames->Caption(), "Total Frames: 50 frames");
    EXPECT_EQ(frmMain->labSrcFPS->Caption(), "Frame Rate: 25 fps");
    EXPECT_EQ(frmMain->labSrcWidthxHeight->Caption(), "WidthxHight: 160x120 pixels");
    EXPECT_EQ(frmMain->labFileFormat->Caption(), "File Format: MPEG4");
    EXPECT_EQ(frmMain->labDuration->Caption(), "Duration: 1 sec");
    EXPECT_TRUE(frmMain->btnPlay->Enabled());
    EXPECT_FALSE(frmMain->btnStop->Enabled());
    for (const TepMorphButton* button : {frmMain->btnMinimize, frmMain->btnClose, frmMain->btnConvert}) {
        EXPECT_TRUE(button->Transparent()) << button->Name();
        EXPECT_EQ(button->Cursor(), crHandPoint) << button->Name();
    }

    // The corners are cut away: what lies there is not the window.
    RECT window;
    GetWindowRect(frmMain->Handle(), &window);
    // The window's shape leaves both corner points outside it, while a point well inside still
    // hits the window.
    EXPECT_NE(WindowFromPoint(POINT{window.left + 1, window.top + 1}), frmMain->Handle());
    EXPECT_NE(WindowFromPoint(POINT{window.right - 2, window.bottom - 2}), frmMain->Handle());
    EXPECT_EQ(WindowFromPoint(POINT{window.left + 200, window.top + 30}), frmMain->Handle());
    Screenshot(frmMain->Handle(), "main-window-loaded");

    // A movie whose header counts no frames, as FFmpeg writes them.
    std::unique_ptr<TkvnTavelomaticTaskItem> uncounted(NewTask(ColourMovie("uncounted.swf", kRed, 25, 0), "u.mp4", 3));
    frmMain->ShowTaskInfo(uncounted.get());
    EXPECT_EQ(frmMain->labSrcTotalFrames->Caption(), "Total Frames: unknown");
}

TEST_F(MainWindow, TheProgramStartsWithTheProjectOfItsCommandLine)
{
    const std::string project = ThreeTasks("command-line.prj");
    const Bytes before = ReadFile(project);
    // A separate process, given the project by a quoted -pf argument, so the real start-up path is
    // run.
    ProgramRun run(BinDir() + "tvmpro.exe", "-pf \"" + project + "\"");
    ASSERT_TRUE(run.Started());
    HWND window = nullptr, list = nullptr;
    ASSERT_TRUE(StartProgram(run, window, list));
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    RECT row{};
    SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    // Read from the screen: another process's window shows nothing through
    // a DC of this one.
    POINT middle{row.left + 16 + 5 + 20, row.top + 5 + 20};
    // The pixel is read from the screen, so the client point inside row 2's thumbnail is first
    // turned into screen coordinates.
    ClientToScreen(list, &middle);
    const COLORREF thumbnail = ShownPixel(nullptr, middle.x, middle.y);
    EXPECT_TRUE(Near(thumbnail, kBlue)) << std::hex << thumbnail;
    Screenshot(window, "program-started");
    // Close must end the process with exit code 0.
    EXPECT_EQ(run.Close(window), 0u);
    // Compared byte for byte: with nothing modified, closing must not rewrite the file.
    EXPECT_EQ(ReadFile(project), before) << "nothing changed: nothing is written";
}

TEST_F(MainWindow, ProjectsThatHoldNothingLoadNothing)
{
    const std::string project = OutputDir() + "other-id.prj";
    // The file has only the Identifier section with TasksCount 1 and no task sections, so no task
    // can be read from it.
    const std::string text = "[Identifier]\r\nProjectFileID=korvantis inc tavelomatic project file\r\nTasksCount=1\r\n";
    WriteFile(project, Bytes(text.begin(), text.end()));
    Start(project);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(frmMain->labSrcName->Caption(), "Name: --");
    // Even with Finish(true), the file's bytes stay exactly as they were written here.
    Finish(true);
    EXPECT_EQ(ReadFile(project), Bytes(text.begin(), text.end())) << "nothing changed: nothing is written";
}

TEST_F(MainWindow, ATaskWhoseMovieIsGoneIsSkipped)
{
    const std::string project = ThreeTasks("gone.prj");
    {
        // Scoped so the ini object is gone before Start reads the project.
        TFastIniFileEx ini(project);
        // Task1 is the green task; its movie now points at a file that does not exist.
        ini.WriteString("Task1_Source_FileInfo", "FileName", OutputDir() + "gone.swf");
    }
    // An answer is ready in case a message box appears; the empty Texts afterwards shows that none
    // did.
    MessageBoxAnswers answers({IDOK});
    Start(project);
    ASSERT_EQ(Rows(), 2);
    // The blue task moves up to row 1 once green is skipped.
    EXPECT_EQ(Line(1, 1), "blue.gif@" + OutputDir());
    EXPECT_TRUE(answers.Texts().empty()) << "skipped without a word";
}

// The count is damaged and a stray section stands far beyond the tasks:
// the program starts with the three tasks the file holds and its load ends.
// A load that walked every number up to the stray one would never end; the
// program is stopped when its time is up.
TEST_F(MainWindow, ADamagedTaskCountWithAStraySectionStartsWithTheTasksTheFileHolds)
{
    const std::string project = ThreeTasks("damaged-count.prj");
    {
        TFastIniFileEx ini(project);
        // The count claims far more tasks than the file holds.
        ini.WriteInteger("Identifier", "TasksCount", 2000000000);
        // The stray section sits at a number far beyond the three real tasks.
        ini.WriteString("Task199999999_Source_FileInfo", "FileName", OutputDir() + "stray.swf");
    }
    ProgramRun run(BinDir() + "tvmpro.exe", "-pf \"" + project + "\"");
    ASSERT_TRUE(run.Started());
    HWND window = nullptr, list = nullptr;
    // StartProgram's 30 s limit makes a load that never ends fail here instead of hanging the
    // test.
    ASSERT_TRUE(StartProgram(run, window, list)) << "the load did not end";
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(run.Close(window), 0u);
}

// Task 1's sections are gone from the file: the tasks after it load all
// the same, and a save keeps them.
TEST_F(MainWindow, ATaskMissingFromTheFileLeavesTheRestToLoadAndSave)
{
    const std::string project = ThreeTasks("gap.prj");
    {
        TFastIniFileEx ini(project);
        // All four sections of Task1 are removed, leaving a gap between Task0 and Task2.
        for (const char* part : {"_Source_FileInfo", "_Target_GeneralSettings", "_Target_VideoSettings",
                                 "_Target_AudioSettings"})
            ini.EraseSection(std::string("Task1") + part);
    }
    Start(project);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Line(1, 1), "blue.gif@" + OutputDir());
    ASSERT_TRUE(frmMain->SaveProject(project));
    TFastIniFileEx saved(project);
    // The save writes the tasks again without the gap, so the count is 2.
    EXPECT_EQ(saved.ReadInteger("Identifier", "TasksCount", 0), 2);
    // Blue, read from Task2, is saved as Task1.
    EXPECT_EQ(ExtractFileName(saved.ReadString("Task1_Source_FileInfo", "FileName", "")), "blue.swf");
}

TEST_F(MainWindow, TasksMoveByKeysAndButtonsWithTheirCheckBoxes)
{
    Start(ThreeTasks("moves.prj"));
    ASSERT_EQ(Rows(), 3);
    TkvnListBox* list = frmMain->lstProject;
    list->SetFocus();
    // Shift+Up on the first row changes neither the selection nor the project.
    PressKey(VK_UP, {VK_SHIFT});
    EXPECT_EQ(list->ItemIndex(), 0) << "Shift+Up on the first row does nothing";
    EXPECT_FALSE(frmMain->FProjectModified);

    // The unchecked green row goes to the top, its check box with it.
    Click(list, 30, list->ItemRect(1).top + 25);
    ASSERT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(frmMain->labSrcName->Caption(), "Name: green.swf");
    // Ctrl+Up moves the selected row up; the selection follows it, and the check states move with
    // the rows.
    PressKey(VK_UP, {VK_CONTROL});
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(Line(0, 1).substr(0, 9), "green.avi");
    EXPECT_FALSE(list->Checked(0));
    EXPECT_TRUE(list->Checked(1));
    EXPECT_TRUE(frmMain->FProjectModified);

    // Starting from row 0, two Move Down clicks bring green to the last row, 2.
    Click(frmMain->btnMoveDown);
    Click(frmMain->btnMoveDown);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(Line(2, 1).substr(0, 9), "green.avi");
    PressKey(VK_DOWN, {VK_CONTROL});
    EXPECT_EQ(list->ItemIndex(), 2) << "Ctrl+Down on the last row does nothing";
    Click(frmMain->btnMoveUp);
    EXPECT_EQ(list->ItemIndex(), 1);

    // A click on a check box checks the row and changes the project.
    Click(list, 6, list->ItemRect(1).top + 25);
    EXPECT_TRUE(list->Checked(1));
    Screenshot(frmMain->Handle(), "main-window-moved");
}

TEST_F(MainWindow, CheckAllLeavesTheFileAloneAndRemovingTheLastRowResetsTheInformation)
{
    const std::string project = ThreeTasks("check-all.prj");
    Start(project);
    // Unchecking and then checking every row still leaves FProjectModified false.
    Click(frmMain->btnUncheckAll);
    for (int row = 0; row < 3; ++row) EXPECT_FALSE(frmMain->lstProject->Checked(row));
    Click(frmMain->btnCheckAll);
    EXPECT_FALSE(frmMain->FProjectModified);

    // Removing row 0 of several selects the new row 0.
    Click(frmMain->btnRemove);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(frmMain->lstProject->ItemIndex(), 0);
    EXPECT_EQ(frmMain->labSrcName->Caption(), "Name: green.swf");
    Click(frmMain->btnRemove);
    Click(frmMain->btnRemove);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(frmMain->labSrcName->Caption(), "Name: --");
    // With no rows left, every information caption is reset to its empty text.
    EXPECT_EQ(frmMain->labCodec->Caption(), "Codec: --\r[Audio Codec]: --\r[Video Codec]: --");
    EXPECT_EQ(frmMain->labPreviewProgress->Caption(), "Current Progress");
    EXPECT_FALSE(frmMain->btnPlay->Enabled());
    // With no rows, Remove does nothing; the flag stays true from the earlier removes.
    Click(frmMain->btnRemove);  // nothing left to remove
    EXPECT_TRUE(frmMain->FProjectModified);
    Finish(true);
    // Saving a project with no tasks deletes its file instead of writing one.
    EXPECT_FALSE(FileExists(project)) << "an emptied project deletes its file";
}

TEST_F(MainWindow, ClearAsksFirst)
{
    Start(ThreeTasks("clear.prj"));
    {
        // Answering No leaves the rows and the modified flag untouched.
        MessageBoxAnswers answers({IDNO});
        Click(frmMain->btnClear);
        ASSERT_EQ(answers.Texts(), std::vector<std::string>{"Are you sure you want to clear all items?"});
    }
    EXPECT_EQ(Rows(), 3);
    EXPECT_FALSE(frmMain->FProjectModified);
    {
        // The popup menu's Clear is the same command.
        MessageBoxAnswers answers({IDYES});
        // The popup menu must hold 14 items.
        ASSERT_EQ(frmMain->menPopup->Items()->Count(), 14);
        frmMain->menClear->Click();
        // Gives the menu command and its message box time to run before the answers are read.
        PumpFor(300);
        ASSERT_EQ(answers.Texts().size(), 1u);
    }
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(frmMain->FProjectModified);
    EXPECT_EQ(frmMain->labSrcName->Caption(), "Name: --");
    // With no rows, a click on the preview tab leaves page 0 active and makes no renderer.
    ClickTab(frmMain->pgeMain, 1);
    EXPECT_EQ(frmMain->pgeMain->ActivePageIndex(), 0) << "no row: nothing to preview";
    EXPECT_EQ(frmMain->FTaskPreview, nullptr);
    Screenshot(frmMain->Handle(), "main-window-cleared");
}

// The test program's folder holds no help file.
TEST_F(MainWindow, MissingOutputsHelpAndABatchOfNothingAreTold)
{
    Start(ThreeTasks("missing.prj"));
    // Row 0 (red) is selected, and its output file no longer exists.
    DeleteFile(OutputDir() + "red.mp4");
    // One OK for each of the four message boxes, which must appear in the order listed below.
    MessageBoxAnswers answers({IDOK, IDOK, IDOK, IDOK});
    Click(frmMain->btnOpenOutputFile);
    // Red's target folder is now one that does not exist.
    frmMain->lstProject->GetTaskItem(0)->Settings.TargetFilePath = OutputDir() + "no-such-folder\\";
    Click(frmMain->btnOpenOutputDirectory);
    Click(frmMain->btnHelp);
    Click(frmMain->btnUncheckAll);
    // With every row unchecked, Convert only warns and never shows the conversion window.
    Click(frmMain->btnConvert);
    EXPECT_EQ(answers.Texts(), (std::vector<std::string>{"The output file does not exist.",
                                                          "The output folder does not exist.",
                                                          "The help file does not exist.",
                                                          "Please check one task at least!"}));
    EXPECT_FALSE(frmConvert->Visible());
}

TEST_F(MainWindow, ClicksWhileALoopWalksTheRowsAreRefused)
{
    const std::string project = ThreeTasks("locked.prj");
    Start(project);
    // A click on Remove is waiting when the save starts walking the rows.
    const POINT remove = frmMain->btnRemove->ClientToScreen(
        POINT{frmMain->btnRemove->Width() / 2, frmMain->btnRemove->Height() / 2});
    ClickScreenPoint(remove);
    ASSERT_TRUE(frmMain->SaveProject(project));
    // Lets the queued click be handled; the row count shows it was refused.
    PumpFor(200);
    EXPECT_EQ(Rows(), 3);
    // The save wrote all three tasks, untouched by the click.
    EXPECT_EQ(TFastIniFileEx(project).ReadInteger("Identifier", "TasksCount", 0), 3);
    // Input is accepted again after the save, so a later Remove click works and leaves two rows.
    EXPECT_TRUE(IsWindowEnabled(frmMain->Handle())) << "the window takes input again afterwards";
    Click(frmMain->btnRemove);
    EXPECT_EQ(Rows(), 2);
}

TEST_F(MainWindow, ClosingWritesTheProjectAsTheGoldenFile)
{
    const std::string project = ThreeTasks("golden.prj");
    Start(project);
    TkvnListBox* list = frmMain->lstProject;
    // Toggles blue's check box off, which marks the project modified.
    Click(list, 6, list->ItemRect(2).top + 25);  // blue unchecked
    ASSERT_TRUE(frmMain->FProjectModified);
    Click(frmMain->btnClose);
    // Closing the main window ends the program, and the modified project is written on the way
    // out.
    EXPECT_TRUE(Application->Terminated()) << "closing the main window ends the program";
    Finish(false);

    Bytes golden = ReadFile(TVM_UI_TEST_DATA_DIR "golden_main.prj");
    std::string expected(golden.begin(), golden.end());
    // The golden file holds @OUT@ wherever the output folder's path appears.
    expected = ReplaceSubstring(expected, "@OUT@", OutputDir());
    const Bytes written = ReadFile(project);
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
    // No .new file is left beside the project once the save has succeeded.
    EXPECT_FALSE(FileExists(project + ".new"));
}

TEST_F(MainWindow, AProjectFileThatCannotBeWrittenIsReported)
{
    const std::string project = ThreeTasks("unwritable.prj");
    const Bytes before = ReadFile(project);
    // The file the save writes beside the project cannot be made, or the
    // project cannot be replaced.
    HANDLE held = INVALID_HANDLE_VALUE;
    // Each case pairs a way to make the save fail with the step that undoes it.
    const struct {
        const char* name;
        std::function<void()> block, unblock;
    } cases[] = {
        {"a folder where the new file goes", [&] { ForceDirectories(project + ".new"); },
         [&] { RemoveDirectoryA((project + ".new").c_str()); }},
        {"a project another program holds open",
         [&] {
             // Opened with FILE_SHARE_READ only, so no other handle may write to or replace the
             // file while this one is held.
             held = CreateFileA(project.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         },
         [&] { CloseHandle(held); }},
    };
    for (const auto& c : cases) {
        Start(project);
        // Forced, so that Finish(true) attempts a save.
        frmMain->FProjectModified = true;
        c.block();
        MessageBoxAnswers answers({IDOK});
        Finish(true);
        // Undone after Finish, so the next case starts from a project file it can read.
        c.unblock();
        ASSERT_EQ(answers.Texts().size(), 1u) << c.name;
        EXPECT_EQ(answers.Texts()[0], "The project file \"" + project + "\" could not be saved.") << c.name;
        // A failed save must leave the earlier file exactly as it was.
        EXPECT_EQ(ReadFile(project), before) << c.name << ": the project stays as it was";
        EXPECT_FALSE(FileExists(project + ".new")) << c.name;
    }
}

// Run with no sound driver (see CMakeLists).
TEST_F(MainWindow, NoSoundDeviceIsTold)
{
    // The test only means something where no wave output device exists.
    ASSERT_EQ(waveOutGetNumDevs(), 0u);
    MessageBoxAnswers answers({IDOK});
    Start(ThreeTasks("no-sound.prj"));
    EXPECT_EQ(Rows(), 3) << "the project loads all the same";
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0], "Don't detect soundcard installed on your computer!\r"
                                  "This program required a physical or virtual soundcard installed on your computer.");
}
