// SPDX-License-Identifier: MIT
// C++'s clocks without a way to set the system's: libstdc++ reads
// std::chrono's steady_clock and system_clock through clock_gettime, and
// winpthreads keeps that in one object with clock_settime, which imports
// SetSystemTime. A program that imports it looks, to antivirus heuristics, as
// if it may set the clock. This clock_gettime, linked first into every program
// and DLL of the Windows build, reads the same counters as winpthreads' and
// keeps its object out of the link.
#include <windows.h>

#include <pthread_time.h>

#include <cerrno>
#include <cstdint>

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
// FILETIME counts 100 ns from 1601-01-01; the Unix epoch is 1970-01-01.
constexpr std::int64_t FileTimeAtUnixEpoch = 116'444'736'000'000'000;

void set(timespec* time, std::int64_t seconds, std::int64_t nanoseconds) {
    time->tv_sec = static_cast<decltype(time->tv_sec)>(seconds);
    time->tv_nsec = static_cast<long>(nanoseconds);
}

} // namespace

extern "C" int __cdecl clock_gettime(clockid_t clock, timespec* time) {
    switch (clock) {
    case CLOCK_REALTIME:
    case CLOCK_REALTIME_COARSE: {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        const std::int64_t ticks =
            std::int64_t((std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
            FileTimeAtUnixEpoch;
        set(time, ticks / 10'000'000, ticks % 10'000'000 * 100);
        return 0;
    }
    case CLOCK_MONOTONIC: {
        // Every Windows from XP on has the performance counter.
        LARGE_INTEGER count{};
        LARGE_INTEGER frequency{};
        QueryPerformanceCounter(&count);
        QueryPerformanceFrequency(&frequency);
        const std::int64_t ticks = count.QuadPart;
        const std::int64_t perSecond = frequency.QuadPart;
        // The remainder is below the frequency, so its product stays in range.
        set(time, ticks / perSecond, ticks % perSecond * NanosecondsPerSecond / perSecond);
        return 0;
    }
    default:
        // No program of ours reads another clock.
        errno = EINVAL;
        return -1;
    }
}
