/*
 * Picks a worker thread count between one and MaxWorkerThreads, even when no processors are
 * reported.
 */
#include "WorkerThreads.h"

namespace tvmplayer {

int WorkerThreadsToUse(int count)
{
    int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(count > 0 ? count : processors, 1, MaxWorkerThreads);
}

}
