// Renders a 550x400 movie of 200 overlapping gradient and bitmap shapes,
// moving a little every frame (and with "turning", also turning as the
// conversion benchmark's scene does), and prints frames per second and the
// 99th percentile frame time, by the wall clock and by the processor time
// the process used (the fairer figure on a busy machine). A measurement,
// not a test. With "checksum" it also prints a checksum of every pixel of
// every frame, by which a faster drawing is seen to draw the same frames;
// its figures then include the summing. Built for Windows, its threads
// wait on the locks the player's own drawing threads use.
//
//   draw_benchmark [frames] [turning] [threads N] [checksum]    default 600
//   frames, drawn on the calling thread alone
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "MoviePlayer.h"
#include "ProcessorTime.h"
#include "WorkerThreads.h"
#ifdef _WIN32
#include "SlimLocks.h"
#endif
#include "SwfBenchShapes.h"
#include "SwfFixtures.h"

namespace {

using namespace tvmtest;

#ifdef _WIN32
using DrawingThreads = tvmplayer::BasicWorkerThreads<SlimMutex, SlimCondition>;
#else
using DrawingThreads = tvmplayer::WorkerThreads;
#endif

constexpr int Shapes = 200;
constexpr int Frames = 24;

class NoClock : public tvmplayer::Clock {
public:
    uint32_t Milliseconds() override { return 0; }
};

Bytes BenchmarkMovie(bool turning)
{
    SwfTags tags;
    tags.Background(0x202020);
    DefineBenchShapes(tags, 1, 10, Shapes);
    for (int frame = 0; frame < Frames; ++frame) {
        PlaceBenchShapes(tags, 10, Shapes, frame == 0, frame, {.Turning = turning});
        tags.ShowFrame();
    }
    SwfMovie movie;
    movie.widthTwips = 550 * 20;
    movie.heightTwips = 400 * 20;
    movie.frameCount = Frames;
    movie.tags = tags.End().Take();
    return MakeSwf(movie);
}

}

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    bool turning = false, checksum = false;
    int threads = 1;
    for (int i = 2; i < argc; ++i) {
        if (std::string_view(argv[i]) == "turning")
            turning = true;
        else if (std::string_view(argv[i]) == "checksum")
            checksum = true;
        else if (std::string_view(argv[i]) == "threads" && i + 1 < argc)
            threads = std::atoi(argv[++i]);
    }
    NoClock clock;
    tvmplayer::MoviePlayer player(clock);
    DrawingThreads workers(threads);
    if (threads > 1)
        player.DrawingWorkers = &workers;
    if (!player.Load(BenchmarkMovie(turning)) || frames <= 0) {
        std::fprintf(stderr, "draw_benchmark: the benchmark movie did not load\n");
        return 1;
    }
    std::vector<uint32_t> pixels(550 * 400);
    std::vector<double> times;
    uLong sum = crc32(0, nullptr, 0);
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    double cpuStart = ProcessorSeconds();
    for (int i = 0; i < frames; ++i) {
        Clock::time_point before = Clock::now();
        player.Step();
        player.Render({pixels.data(), 550, 400, 550});
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        if (checksum)
            sum = crc32(sum, reinterpret_cast<const Bytef*>(pixels.data()), static_cast<uInt>(pixels.size() * 4));
    }
    double total = std::chrono::duration<double>(Clock::now() - start).count();
    double cpu = ProcessorSeconds() - cpuStart;
    std::sort(times.begin(), times.end());
    double p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    std::printf("draw_benchmark: 550x400, %d shapes%s, %d threads, %d frames: %.1f frames per second (%.1f per processor "
                "second), p99 %.2f ms\n",
                Shapes, turning ? " turning" : "", workers.Count(), frames, frames / total, frames / cpu, p99);
    if (checksum)
        std::printf("draw_benchmark: CRC-32 of the frames drawn %08lx\n", static_cast<unsigned long>(sum));
    return 0;
}
