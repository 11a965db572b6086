// The conversion window runs the checked tasks of the main window's list:
// started from its menu, stopped or skipped in the middle, each task's
// lines in the log and both bars moving.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "ConversionFixture.h"
#include "ProgramFixture.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WindowDriving.h"
#include "kvnVersionPatches.h"
#include "sadd.h"
#include "sconvert.h"

using namespace tvmtest;

namespace {

// Items of the window's menu bar, the "|" bars counted.
enum MenuBar {
    barStart = 0,
    barStop = 1,
    barPause = 3,
    barResume = 4,
    barPauseSaving = 6,
    barResumeSaving = 7,
    barSkipTask = 9,
    barExit = 11
};

class ConvertWindow : public ProgramTest {
protected:
    // Tasks of Movie (the tone movie when empty) to Targets (name, format),
    // each converting Seconds; the unchecked ones are left out of the batch.
    void StartWith(const std::vector<std::pair<std::string, int>>& targets, int unchecked = -1,
                   const std::string& movie = "", double seconds = 1.0)
    {
        std::vector<TkvnTavelomaticTaskItem*> tasks;
        for (size_t i = 0; i < targets.size(); ++i) {
            DeleteFile(OutputDir() + targets[i].first);
            tasks.push_back(NewTask(movie.empty() ? ToneMovie() : movie, targets[i].first, targets[i].second, seconds));
            tasks.back()->IsChecked = static_cast<int>(i) != unchecked;
        }
        const std::string project = OutputDir() + "batch.prj";
        WriteProject(project, tasks);
        Start(project);
    }

    std::vector<std::string> Log() const
    {
        // The lines as the window holds them, a blank last line included.
        std::vector<std::string> lines;
        const std::string text = frmConvert->meoStatus->Text();
        for (size_t from = 0;;) {
            const size_t end = text.find("\r\n", from);
            lines.push_back(text.substr(from, end - from));
            if (end == std::string::npos) return lines;
            from = end + 2;
        }
    }

    int Count(const std::string& start) const
    {
        int n = 0;
        for (const std::string& line : Log()) n += line.rfind(start, 0) == 0;
        return n;
    }

    bool Idle() const { return frmConvert->menStart->Enabled(); }

    // Which of Pause, Resume, PauseSaving and ResumeSaving are enabled (1)
    // and, after a space, whether the converter is paused and its saving.
    static std::string PauseState()
    {
        std::string state;
        for (TMenuItem* item : {frmConvert->menPause, frmConvert->menResume, frmConvert->menPauseSaving,
                                frmConvert->menResumeSaving})
            state += item->Enabled() ? '1' : '0';
        return state + ' ' + (ConverterFlags().Paused ? '1' : '0') + (ConverterFlags().SavingPaused ? '1' : '0');
    }
    HWND Window() const { return frmConvert->Handle(); }

    // The batch is shown, started from the menu and, once it is idle again,
    // left through Exit; Middle runs in between, each tick.
    void RunBatch(const std::function<bool()>& middle, const std::string& picture)
    {
        Scenario scenario({
            [&] { return frmConvert->Visible() && IsWindowVisible(Window()); },
            [&] {
                ready_ = Log();
                Screenshot(Window(), picture + "-ready");
                ClickMenuBarItem(Window(), barStart);
                return true;
            },
            [&] { return !Idle(); },
            middle,
            [&] {
                if (!Idle()) return false;
                Screenshot(Window(), picture + "-done");
                ClickMenuBarItem(Window(), barExit);
                return true;
            },
        });
        Click(frmMain->btnConvert);
        EXPECT_TRUE(scenario.Completes());
        EXPECT_FALSE(frmConvert->Visible());
    }

    std::vector<std::string> ready_;
};

const std::string kSuccess = "Status:> Successfully finish the task for \"";
const std::string kConverting = "Status:> Converting the task for \"";

}

TEST(ConvertProgress, PercentOfATaskStaysWithinItsBar)
{
    const struct {
        double saved, total;
        int percent;
    } rows[] = {{0, 2, 0}, {1, 2, 50}, {0.999, 2, 50}, {3, 2, 100}, {1, 0, 0}, {1, -1, 0}, {-1, 2, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(TfrmConvert::TaskPercent(row.saved, row.total), row.percent) << row.saved << " of " << row.total;
}

TEST_F(ConvertWindow, ConvertsTheCheckedTasksStartedFromItsMenu)
{
    StartWith({{"ui-batch.mp4", 3}, {"ui-skipped.avi", 0}, {"ui-batch.gif", 10}, {"ui-batch.avi", 0}}, 1);
    std::vector<std::string> totals;
    std::set<int> percents;
    bool pictured = false;
    RunBatch(
        [&] {
            const std::string total = frmConvert->labTotal->Caption();
            if (totals.empty() || totals.back() != total) totals.push_back(total);
            const int percent = frmConvert->prbCurrent->Position();
            EXPECT_EQ(frmConvert->labCurrent->Caption(), std::to_string(percent) + "% Done");
            if (percent > 0 && percent < 100 && !pictured) {
                Screenshot(Window(), "convert-window-batch-running");
                pictured = true;
            }
            percents.insert(percent);
            return Count(kConverting) == 3 && Count("Status:> ") == 7;
        },
        "convert-window-batch");
    EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p > 0 && p < 100; }))
        << "the current task's bar moves while it converts";
    EXPECT_EQ(ready_, (std::vector<std::string>{"Status:> Ready... Click \"Start!\" menu to begin converting.", ""}));
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 2u + 3 * 3) << "each task: its line, its result, a carriage return";
    EXPECT_EQ(log[2], kConverting + ToneMovie() + "\"");
    for (int task = 0; task < 3; ++task) {
        EXPECT_EQ(log[3 + task * 3], kSuccess + ToneMovie() + "\"") << task;
        EXPECT_EQ(log[4 + task * 3], "") << "the carriage-return line";
    }
    EXPECT_EQ(totals.front(), "0 of 3 Tasks Done");
    EXPECT_NE(std::find(totals.begin(), totals.end(), "2 of 3 Tasks Done"), totals.end());
    EXPECT_EQ(frmConvert->labTotal->Caption(), "0 of 3 Tasks Done") << "the stop tick resets the window";
    EXPECT_EQ(frmConvert->labCurrent->Caption(), "0% Done");
    EXPECT_FALSE(FileExists(OutputDir() + "ui-skipped.avi")) << "an unchecked task is not converted";
}

TEST_F(ConvertWindow, StopDuringTheSecondTaskEndsTheBatch)
{
    std::vector<std::pair<std::string, int>> targets;
    for (int i = 1; i <= 5; ++i) targets.push_back({"ui-stop-" + std::to_string(i) + ".avi", 0});
    StartWith(targets);
    RunBatch(
        [&] {
            if (Count(kConverting) < 2) return false;
            ClickMenuBarItem(Window(), barStop);
            return true;
        },
        "convert-window-stopped");
    EXPECT_EQ(Count(kConverting), 2);
    EXPECT_EQ(Count("Status:> ") - Count(kConverting), 1 + 2) << "the ready line and two results";
    EXPECT_EQ(frmConvert->labTotal->Caption(), "0 of 5 Tasks Done");
    for (int i = 3; i <= 5; ++i) EXPECT_FALSE(FileExists(OutputDir() + targets[i - 1].first)) << i;
}

TEST_F(ConvertWindow, SkipDuringTheSecondTaskGoesOnWithTheRest)
{
    std::vector<std::pair<std::string, int>> targets;
    for (int i = 1; i <= 5; ++i) targets.push_back({"ui-skip-" + std::to_string(i) + ".avi", 0});
    StartWith(targets);
    RunBatch(
        [&] {
            if (Count(kConverting) < 2) return false;
            ClickMenuBarItem(Window(), barSkipTask);
            return true;
        },
        "convert-window-skipped");
    EXPECT_EQ(Count(kConverting), 5);
    EXPECT_EQ(Count("Status:> ") - Count(kConverting), 1 + 5) << "the ready line and a result for every task";
    for (int i : {1, 3, 4, 5}) EXPECT_TRUE(FileExists(OutputDir() + targets[i - 1].first)) << i;
}

TEST_F(ConvertWindow, ClosingDuringABatchStopsIt)
{
    std::vector<std::pair<std::string, int>> targets;
    for (int i = 1; i <= 3; ++i) targets.push_back({"ui-close-" + std::to_string(i) + ".avi", 0});
    StartWith(targets);
    Scenario scenario({
        [&] { return frmConvert->Visible() && IsWindowVisible(Window()); },
        [&] {
            ClickMenuBarItem(Window(), barStart);
            return true;
        },
        [&] {
            if (Count(kConverting) < 1) return false;
            PostMessageA(Window(), WM_CLOSE, 0, 0);
            return true;
        },
    });
    Click(frmMain->btnConvert);
    ASSERT_TRUE(scenario.Completes());
    EXPECT_FALSE(frmConvert->Visible());
    EXPECT_EQ(Count(kConverting), 1) << "no task after the first";
    PumpFor(700);
    EXPECT_FALSE(FileExists(OutputDir() + "ui-close-2.avi"));
}

// Each item is chosen from the menu bar during a long task, and each takes
// effect before the next: a paused task does not end while paused.
TEST_F(ConvertWindow, PauseResumeAndTheSavingItemsToggleTheConverterAndEachOther)
{
    const std::string movie = WriteToneMovie("tone-movie-20s.swf", kMovieFps * 20, {});
    StartWith({{"ui-pause.avi", 0}}, -1, movie, 20.0);
    const struct {
        MenuBar item;
        const char* state;
    } steps[] = {{barPauseSaving, "1001 01"}, {barResumeSaving, "1010 00"}, {barPause, "0100 11"}, {barResume, "1010 00"}};
    std::vector<std::string> states;
    std::string before;
    size_t next = 0;
    bool endedEarly = false;
    RunBatch(
        [&] {
            if (Count(kConverting) < 1) return false;
            if (next > 0 && PauseState() == before) return false;
            if (next > 0) states.push_back(PauseState());
            endedEarly = endedEarly || Count(kSuccess) > 0;
            if (next == std::size(steps)) {
                ClickMenuBarItem(Window(), barStop);
                return true;
            }
            before = PauseState();
            ClickMenuBarItem(Window(), steps[next++].item);
            return false;
        },
        "convert-window-paused");
    ASSERT_EQ(states.size(), std::size(steps));
    for (size_t i = 0; i < states.size(); ++i) EXPECT_EQ(states[i], steps[i].state) << "after item " << steps[i].item;
    EXPECT_FALSE(endedEarly) << "the task ran on until Stop";
    EXPECT_EQ(PauseState(), "0000 00") << "the batch's end disables them all and clears the flags";
}

// Pause chosen while the batch waits for the tick of its task: Convert
// clears the converter's pauses as it starts, and the task must run paused
// all the same, as the menu shows.
TEST_F(ConvertWindow, APauseChosenBeforeTheTaskStartsHoldsIt)
{
    const std::string movie = WriteToneMovie("tone-movie-20s.swf", kMovieFps * 20, {});
    StartWith({{"ui-early-pause.avi", 0}}, -1, movie, 20.0);
    TkvnTavelomatic& converter = *frmConvert->FConverter;
    const TCustomConvertingBeginEvent begin = converter.OnConvertingBegin;
    std::string atBegin;
    converter.OnConvertingBegin = [&](TObject* s, TkvnTavelomaticTaskItem* t, PMclUserData c, int state) {
        begin(s, t, c, state);
        atBegin = PauseState();
    };
    bool pausedBeforeTheTask = false;
    RunBatch(
        [&] {
            if (!frmConvert->menResume->Enabled()) {
                pausedBeforeTheTask = Count(kConverting) == 0;
                ClickMenuBarItem(Window(), barPause);
                return false;
            }
            if (atBegin.empty()) return false;
            ClickMenuBarItem(Window(), barStop);
            return true;
        },
        "convert-window-early-pause");
    converter.OnConvertingBegin = begin;
    EXPECT_TRUE(pausedBeforeTheTask);
    EXPECT_EQ(atBegin, "0100 11") << "the converter paused, as the menu shows";
}

// A task whose conversion raises what the common exception class is not:
// that task fails as others do, and the batch goes on and ends idle.
TEST_F(ConvertWindow, ATaskThatRaisesFailsAndTheBatchGoesOn)
{
    StartWith({{"ui-raise-1.gif", 10}, {"ui-raise-2.gif", 10}});
    TkvnTavelomatic& converter = *frmConvert->FConverter;
    const TCustomConvertingBeginEvent begin = converter.OnConvertingBegin;
    int begun = 0;
    converter.OnConvertingBegin = [&](TObject* s, TkvnTavelomaticTaskItem* t, PMclUserData c, int state) {
        if (++begun == 1) throw std::runtime_error("the first task's fault");
        begin(s, t, c, state);
    };
    MessageBoxAnswers answers({IDOK});
    RunBatch([] { return true; }, "convert-window-raised");
    converter.OnConvertingBegin = begin;
    EXPECT_EQ(Count(kConverting), 2);
    EXPECT_EQ(Count("Status:> Fail to finish the task for \""), 1);
    EXPECT_EQ(Count(kSuccess), 1);
    EXPECT_TRUE(FileExists(OutputDir() + "ui-raise-2.gif"));
    EXPECT_TRUE(answers.Texts().empty()) << "told in the log only";
}

// The newest player's task, its movie locked by another reader once the run
// has begun: the movie's own byte cannot be written back. It stays on record,
// the window says so when the task ends (the log keeps its forms), and the
// record puts it back once the movie can be written again.
TEST_F(ConvertWindow, AMovieLeftChangedIsKeptOnRecordAndTold)
{
    const std::string record = VersionPatchesFileName();
    DeleteFile(record);
    const std::string movie = ColourMovie("ui-version.swf", 0x336699, 25, 25, 8);
    TkvnTavelomaticTaskItem* task = NewTask(movie, "ui-version.gif", 10);
    task->Settings.FlashInterpreter = 1;
    WriteProject(OutputDir() + "version.prj", {task});
    Start(OutputDir() + "version.prj");

    TkvnTavelomatic& converter = *frmConvert->FConverter;
    const TCustomConvertingBeginEvent begin = converter.OnConvertingBegin;
    std::vector<TVersionPatch> recordedThen;
    HANDLE reader = INVALID_HANDLE_VALUE;
    converter.OnConvertingBegin = [&](TObject* s, TkvnTavelomaticTaskItem* t, PMclUserData c, int state) {
        recordedThen = ReadVersionPatches(record);
        // A reader that lets nobody write the movie.
        reader = CreateFileA(movie.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        begin(s, t, c, state);
    };
    MessageBoxAnswers answers({IDOK});
    RunBatch([] { return true; }, "convert-window-left-changed");
    converter.OnConvertingBegin = begin;

    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_EQ(recordedThen.size(), 1u) << "on record while it runs";
    EXPECT_EQ(recordedThen[0].FileName, movie);
    EXPECT_EQ(recordedThen[0].Version, 8);
    EXPECT_EQ(recordedThen[0].Patched, 10);
    EXPECT_EQ(Count(kSuccess), 1) << "the conversion itself finished";
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_NE(answers.Texts()[0].find("\"" + movie + "\" was left changed"), std::string::npos) << answers.Texts()[0];
    EXPECT_EQ(tvmtest::ReadFile(movie)[3], 10);
    const std::vector<TVersionPatch> kept = ReadVersionPatches(record);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].FileName, movie);
    EXPECT_EQ(kept[0].Version, 8);

    CloseHandle(reader);
    EXPECT_TRUE(PutBackVersionPatches(record).empty());
    EXPECT_EQ(tvmtest::ReadFile(movie)[3], 8);
    EXPECT_FALSE(FileExists(record));
}

// One movie added twice to cut two clips, both named by default: the
// second task's output is the first's. The first's file stays as it wrote
// it, the second fails before anything is deleted, and the batch goes on.
TEST_F(ConvertWindow, ATaskOntoAnEarlierTasksOutputFailsAndTheBatchGoesOn)
{
    const std::string same = OutputDir() + "ui-same.avi";
    DeleteFile(same);
    DeleteFile(OutputDir() + "ui-same-after.avi");
    const std::string project = OutputDir() + "batch-same.prj";
    WriteProject(project, {NewTask(ToneMovie(), "ui-same.avi", 0, 1.0), NewTask(ToneMovie(), "ui-same.avi", 0, 2.0),
                           NewTask(ToneMovie(), "ui-same-after.avi", 0, 1.0)});
    Start(project);
    Bytes first;
    RunBatch(
        [&] {
            // Between the first task's end and the second's start.
            if (first.empty() && Count(kSuccess) == 1 && Count(kConverting) == 1) first = ReadFile(same);
            return Count("Status:> ") == 1 + 3 * 2;
        },
        "convert-window-same-output");
    ASSERT_FALSE(first.empty()) << "the first task wrote its file";
    EXPECT_EQ(ReadFile(same), first) << "the first task's file stays as it was";
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 2u + 3 * 3);
    EXPECT_EQ(log[3], kSuccess + ToneMovie() + "\"");
    EXPECT_EQ(log[6], "Status:> Fail to finish the task for \"" + ToneMovie() + "\"");
    EXPECT_EQ(log[9], kSuccess + ToneMovie() + "\"");
    EXPECT_TRUE(FileExists(OutputDir() + "ui-same-after.avi"));
}

// Another task's movie is kept as the task's own is: the second task, whose
// output would be the first's movie, fails before anything is deleted, the
// movie stays as it was, and the first converts from it.
TEST_F(ConvertWindow, ATaskOntoAnotherTasksMovieFailsAndThatTaskConverts)
{
    const std::string movie = OutputDir() + "ui-kept-movie.swf";
    const Bytes bytes = ReadFile(ToneMovie());
    WriteFile(movie, bytes);
    DeleteFile(OutputDir() + "ui-kept-movie-1.avi");
    TkvnTavelomaticTaskItem* second = NewTask(ToneMovie(), "ui-kept-movie.avi", 0);
    // The name as the settings window takes it typed, its extension too.
    second->Settings.TargetFileName = "ui-kept-movie.swf";
    const std::string project = OutputDir() + "batch-movie.prj";
    WriteProject(project, {NewTask(movie, "ui-kept-movie-1.avi", 0), second});
    Start(project);
    RunBatch([&] { return Count("Status:> ") == 1 + 2 * 2; }, "convert-window-another-movie");
    EXPECT_EQ(ReadFile(movie), bytes);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 2u + 2 * 3);
    EXPECT_EQ(log[3], kSuccess + movie + "\"");
    EXPECT_EQ(log[6], "Status:> Fail to finish the task for \"" + ToneMovie() + "\"");
    EXPECT_TRUE(FileExists(OutputDir() + "ui-kept-movie-1.avi"));
}

// The list emptied while the batch waits for its first tick: nothing is
// converted and the batch ends idle.
TEST_F(ConvertWindow, AListEmptiedBeforeTheTickConvertsNothing)
{
    StartWith({{"ui-emptied.avi", 0}});
    RunBatch(
        [&] {
            frmConvert->FTaskList->Clear();
            return true;
        },
        "convert-window-emptied");
    EXPECT_EQ(Count(kConverting), 0);
    EXPECT_EQ(Count("Status:> "), 1) << "the ready line alone";
}

// Stop and SkipTask clicked while they are disabled, as when the batch
// ended just before: neither stays lit with the bar waiting for another
// click, and the next click on Start starts the batch.
TEST_F(ConvertWindow, DisabledItemsClickedLeaveTheMenuBarAtOnce)
{
    StartWith({{"ui-disabled.avi", 0}});
    std::vector<int> lit;
    auto clickDisabled = [&](MenuBar item) {
        return [this, item] {
            EXPECT_FALSE(frmConvert->menStop->Enabled());
            ClickMenuBarItem(Window(), item);
            return true;
        };
    };
    auto look = [&](MenuBar item) {
        return [this, item, &lit] {
            if (GetMenuState(GetMenu(Window()), item, MF_BYPOSITION) & MF_HILITE) {
                lit.push_back(item);
                EndMenu();
            }
            return true;
        };
    };
    Scenario scenario({
        [&] { return frmConvert->Visible() && IsWindowVisible(Window()); },
        clickDisabled(barStop),
        look(barStop),
        clickDisabled(barSkipTask),
        look(barSkipTask),
        [&] {
            ClickMenuBarItem(Window(), barStart);
            return true;
        },
        [&] {
            EXPECT_FALSE(Idle()) << "one click on Start started the batch";
            ClickMenuBarItem(Window(), barStop);
            return true;
        },
        [&] {
            if (!Idle()) return false;
            ClickMenuBarItem(Window(), barExit);
            return true;
        },
    }, 300);
    Click(frmMain->btnConvert);
    EXPECT_TRUE(scenario.Completes());
    EXPECT_FALSE(frmConvert->Visible());
    EXPECT_TRUE(lit.empty()) << lit.size() << " disabled items stayed lit";
}

namespace {

// The target files of the checked rows, in the order the list shows them.
std::vector<std::string> CheckedRowsTargets()
{
    std::vector<std::string> targets;
    for (int row = 0; row < frmMain->lstProject->Items()->GetCount(); ++row)
        if (frmMain->lstProject->Checked(row)) {
            const TkvnTavelomaticSettings& settings = frmMain->lstProject->GetTaskItem(row)->Settings;
            targets.push_back(settings.TargetFilePath + settings.TargetFileName);
        }
    return targets;
}

}

// Tasks loaded at a restart keep their places as priorities: the batch takes
// the rows as the user moved them all the same.
TEST_F(ConvertWindow, TheBatchTakesTheRowsInTheOrderShownAfterAMove)
{
    std::vector<std::pair<std::string, int>> targets;
    for (int i = 1; i <= 4; ++i) targets.push_back({"ui-moved-" + std::to_string(i) + ".avi", 0});
    StartWith(targets);
    frmMain->lstProject->SetItemIndex(2);
    Click(frmMain->btnMoveUp);
    ASSERT_EQ(frmMain->lstProject->ItemIndex(), 1);
    const std::vector<std::string> shown = CheckedRowsTargets();
    ASSERT_EQ(shown[1], OutputDir() + "ui-moved-3.avi");

    std::vector<std::string> batch;
    Scenario scenario({
        [&] {
            if (!frmConvert->Visible() || !IsWindowVisible(Window())) return false;
            for (int i = 0; i < frmConvert->FTaskList->GetCount(); ++i) {
                const TkvnTavelomaticSettings& settings = frmConvert->FTaskList->GetItem(i)->Settings;
                batch.push_back(settings.TargetFilePath + settings.TargetFileName);
            }
            ClickMenuBarItem(Window(), barExit);
            return true;
        },
        [&] { return !frmConvert->Visible(); },
    });
    Click(frmMain->btnConvert);
    ASSERT_TRUE(scenario.Completes());
    EXPECT_EQ(batch, shown);
}

// A movie added after a restart gets no place before the loaded rows: rows
// 1, 5 and 8 and the new last one, checked, are converted in that order.
TEST_F(ConvertWindow, AMovieAddedAfterARestartIsConvertedInItsRowsPlace)
{
    std::vector<std::pair<std::string, int>> targets;
    for (int i = 1; i <= 8; ++i) targets.push_back({"ui-order-" + std::to_string(i) + ".avi", 0});
    StartWith(targets, -1, "", 0.2);
    const std::string added = OutputDir() + "ui-order-added.swf";
    CopyFileA(ToneMovie().c_str(), added.c_str(), FALSE);
    DeleteFile(ChangeFileExt(added, ".avi"));
    TStringList files;
    files.Add(added);
    frmAdd->FSourceFiles = &files;
    frmAdd->FTargetListBox = frmMain->lstProject;
    frmAdd->ShowModal();
    ASSERT_EQ(Rows(), 9);
    Click(frmMain->btnUncheckAll);
    for (int row : {0, 4, 7, 8}) frmMain->lstProject->SetChecked(row, true);
    const std::vector<std::string> shown = CheckedRowsTargets();
    ASSERT_EQ(shown.back(), ChangeFileExt(added, ".avi"));

    // Each target appears as its task starts: their order is the batch's.
    std::vector<std::string> converted;
    RunBatch(
        [&] {
            for (const std::string& target : shown)
                if (FileExists(target) && std::find(converted.begin(), converted.end(), target) == converted.end())
                    converted.push_back(target);
            return Count(kConverting) == 4 && Count("Status:> ") == 9;
        },
        "convert-window-order");
    EXPECT_EQ(converted, shown);
    EXPECT_EQ(Count(kSuccess), 4);
}
