// Benchmark, not a test: what the windows cost a batch. The convert road's
// project (its checked tasks, with the settings the settings road gave) is
// converted twice: by the program, started on a copy of it and driven as
// the roads drive it, each task timed from its "Converting" line in the
// conversion log to its result line; and by the converter control in this
// process, each task loaded from the same project file. Prints both times
// of every task against the length it converts, their ratio, and the
// batches' totals (the program's from its first task's start to its last
// task's end, with the pauses between its tasks).
//   road_bench --program FOLDER --work FOLDER    (road-run --bench)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "Lame_Enc_Ex.h"
#include "MappedPlayer.h"
#include "RoadConfig.h"
#include "RoadDriving.h"
#include "RoadProgram.h"
#include "RoadSteps.h"
#include "SourceReaders.h"
#include "TestSupport.h"
#include "kvnProjectFile.h"
#include "kvnTavelomatic.h"
#include "kvnTavelomaticTask.h"

namespace {

using namespace road;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct BenchTask {
    std::unique_ptr<TkvnTavelomaticTaskItem> item;
    double inWindow = 0, inProcess = 0;
};

// The checked tasks of the project file, in its order.
std::vector<BenchTask> CheckedTasks(const std::string& project)
{
    int count = 0;
    {
        TFastIniFileEx ini(project);
        if (IsProjectFile(ini)) count = ini.ReadInteger(kIdentifierSection, kTasksCountKey, 0);
    }
    std::vector<BenchTask> tasks;
    for (int k = 0; k < count; ++k) {
        auto item = std::make_unique<TkvnTavelomaticTaskItem>();
        if (item->LoadFromProjectFile(project, k, k) == 1 && item->IsChecked) tasks.push_back({std::move(item)});
    }
    return tasks;
}

// The seconds of movie a task converts.
double ConvertedLength(const TkvnTavelomaticSettings& settings)
{
    if (settings.IsStopConvertingByDuration) return settings.DurationOfConverting;
    const TkvnFlashFileInfo& info = settings.FileInfo;
    return info.FPS > 0 ? info.FrameCount / info.FPS : 0;
}

// The program on its own copy of the project: each task's time, and the
// whole batch's; false when the windows did not show what was needed.
bool ConvertInProgram(const RoadConfig& config, const std::string& project, std::vector<BenchTask>& tasks,
                      double& batch)
{
    const std::string folder = config.work + "bench\\";
    if (!Install(config.program, folder) || !CopyFileA(project.c_str(), (folder + "tasks.prj").c_str(), FALSE))
        return Missed("no installation for the benchmark");
    ProgramRun program(folder);
    HWND main = program.WaitForMainWindow(kStartWait);
    if (!main) return Missed("the main window did not show");
    HWND list = TaskList(main);
    // The rows, and the thumbnails' renderer gone, before the batch.
    if (!WaitUntil([&] { return RowCount(list) > 0 && IsWindowEnabled(main); }, kShortWait))
        return Missed("the project's rows did not show");
    HWND convert = StartBatch(main);
    if (!convert) return false;
    const double first = Now();
    double begun = first;
    for (size_t done = 0; done < tasks.size();) {
        // Looked at as often as the log can be read: the times are the
        // benchmark's figures.
        std::string log;
        const bool ended = WaitUntil([&] { return ResultLines(log = ConversionLog(convert)) > static_cast<int>(done); },
                                     kBatchWait);
        const double now = Now();
        if (!ended) return Missed("the batch did not end: " + log);
        tasks[done++].inWindow = now - begun;
        batch = now - first;
        if (done < tasks.size() &&
            !WaitUntil([&] { return CountLines(ConversionLog(convert), "Converting the task for") > static_cast<int>(done); },
                       kShortWait))
            return Missed("the next task did not start");
        begun = Now();
    }
    Press(VK_F4, {VK_MENU});
    WaitUntilGone(convert, kShortWait);
    CloseProgram(main, program);
    return true;
}

// The converter control on a form of this process, as the conversion
// window holds it.
void ConvertInProcess(std::vector<BenchTask>& tasks, double& batch)
{
    tvmtest::MapPlayerFromProgram();
    SetLameLibraryFolder(tvmtest::BinDir());
    std::unique_ptr<TForm> form(TForm::CreateNew(nullptr));
    form->SetBounds(50, 50, 700, 560);
    auto* converter = new TkvnTavelomatic(form.get());
    converter->SetParent(form.get());
    form->Show();
    batch = 0;
    for (BenchTask& task : tasks) {
        const TkvnTavelomaticSettings& settings = task.item->Settings;
        converter->SetBounds(0, 0, settings.VideoSettings.StageWidth, settings.VideoSettings.StageHeight);
        const double start = Now();
        const int result = converter->Convert(settings);
        task.inProcess = Now() - start;
        batch += task.inProcess;
        if (result != 1) std::printf("in-process conversion of %s: result %d\n", task.item->SourceFileName.c_str(), result);
    }
}

}

int main(int argc, char** argv)
{
    RoadConfig config;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--program") == 0) config.program = argv[i + 1];
        else if (std::strcmp(argv[i], "--work") == 0) config.work = argv[i + 1];
    }
    if (config.program.empty() || config.work.empty()) {
        std::fprintf(stderr, "usage: road_bench --program FOLDER --work FOLDER\n");
        return 2;
    }
    // The tasks read their movies as the program's do.
    GiveSourceReaders();
    const std::string project = config.work + "install\\tasks.prj";
    std::vector<BenchTask> tasks = CheckedTasks(project);
    if (tasks.empty()) {
        std::fprintf(stderr, "road_bench: no checked task in %s (run the roads first)\n", project.c_str());
        return 1;
    }
    double programBatch = 0, processBatch = 0;
    if (!ConvertInProgram(config, project, tasks, programBatch)) {
        std::fprintf(stderr, "road_bench: %s\n", LastMissed().c_str());
        return 1;
    }
    ConvertInProcess(tasks, processBatch);

    std::printf("%-22s %9s %11s %9s %11s %9s\n", "task", "length s", "program s", "x length", "in-proc s",
                "program/in-proc");
    double programTasks = 0;
    for (const BenchTask& task : tasks) {
        const std::string& source = task.item->SourceFileName;
        const double length = ConvertedLength(task.item->Settings);
        std::printf("%-22s %9.2f %11.3f %9.2f %11.3f %9.3f\n", source.substr(source.find_last_of('\\') + 1).c_str(),
                    length, task.inWindow, length > 0 ? task.inWindow / length : 0, task.inProcess,
                    task.inWindow / task.inProcess);
        programTasks += task.inWindow;
    }
    std::printf("tasks: program %.3f s, in-process %.3f s, ratio %.3f\n", programTasks, processBatch,
                programTasks / processBatch);
    std::printf("batch in the program, pauses between tasks included: %.3f s (ratio %.3f)\n", programBatch,
                programBatch / processBatch);
    return 0;
}
