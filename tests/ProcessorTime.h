#pragma once
// Processor seconds that every thread of the process has used so far: the
// benchmarks' fairer figure on a busy machine.
#ifdef _WIN32
#include <windows.h>

#include <cstdint>

// Of this process, or of another one the caller holds.
inline double ProcessorSeconds(HANDLE process = GetCurrentProcess())
{
    // Windows' clock() counts the wall clock's time, not the processor's.
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& time) {
        return static_cast<double>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}
#else
#include <ctime>

inline double ProcessorSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}
#endif
