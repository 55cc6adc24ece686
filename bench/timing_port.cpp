// SPDX-License-Identifier: MIT
// A port library that notes when each write is made (CLOCK_MONOTONIC, at the
// call) and, as its process ends, writes "NANOSECONDS VALUE" lines to the file
// that LPTPORT_BENCH_LOG names: how lptport's writes keep to their due times.
// Where LPTPANEL_BENCH_TICK_LOG names a file, each read of the status register
// also appends its time there at once ("NANOSECONDS" lines): when a window's
// ticks come, whichever way it ends.
#include "io/port_io.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Write {
    std::int64_t ns;
    unsigned value;
};

struct Log {
    std::vector<Write> writes;
    Log() { writes.reserve(1 << 20); }
    ~Log() {
        const char* path = std::getenv("LPTPORT_BENCH_LOG");
        if (std::FILE* file = path ? std::fopen(path, "w") : nullptr) {
            for (const Write& write : writes) {
                std::fprintf(file, "%lld %u\n", static_cast<long long>(write.ns), write.value);
            }
            std::fclose(file);
        }
    }
};

Log log;
std::uint8_t data = 0;

} // namespace

extern "C" {
void PortOut(uint16_t, uint8_t value) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    log.writes.push_back({std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec, value});
    data = value;
}
uint8_t PortIn(uint16_t port) {
    if (port == 0x379) {
        static const int ticks = [] {
            const char* path = std::getenv("LPTPANEL_BENCH_TICK_LOG");
            return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
        }();
        if (ticks >= 0) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            char line[32];
            const int length =
                std::snprintf(line, sizeof line, "%lld\n",
                              static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec);
            (void)!write(ticks, line, std::size_t(length));
        }
    }
    return port == 0x378 ? data : 0x78;
}
const char* PortLastError(void) {
    return "";
}
}
