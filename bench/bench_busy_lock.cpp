// SPDX-License-Identifier: MIT
// One program on the virtual port beside others that share it, counting the
// calls that found the port busy and the longest wait of each kind of call.
// Run by scripts/bench-busy-lock under a CPU load, with the sharers at nice 19.
// Usage: bench_busy_lock reader|client SECONDS PERIOD_MS
#include "io/port_access.h"
#include "io/virtual/virtual_port.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Tally {
    unsigned long calls = 0;
    unsigned long busy = 0;
    unsigned long otherFailures = 0;
    double longestMs = 0;

    template <typename Call> void count(Call call) {
        const auto start = Clock::now();
        try {
            call();
        } catch (const lptio::PortAccessError& error) {
            ++(error.reason() == lptio::Reason::Busy ? busy : otherFailures);
            std::fprintf(stderr, "bench_busy_lock: %s\n", error.what());
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        longestMs = ms > longestMs ? ms : longestMs;
        ++calls;
    }
    void print(const char* role, const char* kind) const {
        std::printf("%s %s calls %lu busy %lu other %lu longest_ms %.1f\n", role, kind, calls, busy,
                    otherFailures, longestMs);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fputs("usage: bench_busy_lock reader|client SECONDS PERIOD_MS\n", stderr);
        return 2;
    }
    const std::string role = argv[1];
    const auto end = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    const auto period = std::chrono::milliseconds(std::atoi(argv[3]));
    lptio::VirtualPort port;
    Tally reads;
    Tally writes;
    std::uint8_t value = 0;
    for (auto next = Clock::now(); Clock::now() < end; next += period) {
        if (role == "client") {
            writes.count([&] { port.setData(++value); });
        }
        // As lptpanel's tick and lptboard read: the counted status read, then the data.
        reads.count([&] { port.readStatus(); });
        reads.count([&] { port.data(); });
        std::this_thread::sleep_until(next + period);
    }
    reads.print(role.c_str(), "reads");
    if (role == "client") {
        writes.print(role.c_str(), "writes");
    }
    return 0;
}
