// Measures what the check before a task costs in a large batch: the files
// the batch keeps are 1,000 movies and 1,000 outputs of earlier tasks, all
// on the disk, and one more task is checked against them, as the conversion
// window checks each task. Prints the milliseconds of the first check and
// the mean of the next ones, wall clock and processor. Not a test: it
// judges nothing.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ProcessorTime.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "kvnConverterFlags.h"
#include "kvnTaskCheck.h"

namespace {

constexpr int kMovies = 1000, kOutputs = 1000, kChecks = 20;

struct TTimes {
    double wallMs = 0, processorMs = 0;
};

template <class Work>
TTimes Measure(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    const double processor = ProcessorSeconds();
    work();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            (ProcessorSeconds() - processor) * 1000};
}

}

int main()
{
    const std::string folder = tvmtest::OutputDir() + "task_check_bench\\";
    ForceDirectories(folder);
    TkvnKeptFiles kept;
    for (int i = 0; i < kMovies; ++i) {
        const std::string movie = folder + "movie-" + std::to_string(i) + ".swf";
        tvmtest::WriteFile(movie, {'F', 'W', 'S', 10});
        kept.Add({movie, {}, "the movie"});
    }
    for (int i = 0; i < kOutputs; ++i) {
        const std::string output = folder + "output-" + std::to_string(i) + ".avi";
        tvmtest::WriteFile(output, {1});
        kept.Add({output, {}, "an earlier task's output"});
    }
    TkvnTavelomaticSettings task;
    task.FileInfo.FileName = folder + "movie-0.swf";
    task.TargetFilePath = folder;
    task.TargetFileName = "new.mp4";
    task.TargetFileFormat = 3;
    task.VideoSettings.CodecID = 1;
    int state = 0;
    const TTimes first = Measure([&] { state = ValidateTask(task, kept); });
    const TTimes next = Measure([&] {
        for (int i = 0; i < kChecks; ++i) state |= ValidateTask(task, kept);
    });
    std::printf("check of a task against %d kept files (state %d): first %.2f ms (processor %.2f ms), "
                "then %.2f ms a check (processor %.2f ms)\n",
                kMovies + kOutputs, state, first.wallMs, first.processorMs, next.wallMs / kChecks,
                next.processorMs / kChecks);
    return state == kStateAccepted ? 0 : 1;
}
