// SPDX-License-Identifier: MIT
// lptport from outside, as scripts use it; scripts/bench runs it and prints
// "KEY VALUE" lines:
//   bench_lptport spawn ROUNDS COMMAND... [-- COMMAND...]...
//       each command run ROUNDS times in turn: median and mean wall time, µs
//   bench_lptport schedule LOG INTERVAL_US
//                                       a timing_port log of writes spaced INTERVAL_US:
//                                       each one's lateness against the due time that
//                                       lptport's own pace gave it, the closest two, and
//                                       how often the pace started again after a late one
//   bench_lptport pulse LOG HOLD_US     how long each pulse of a log was held, over HOLD_US
//   bench_lptport direct LIBRARY COUNT  COUNT PortOut calls through dlopen: writes per second
#include "io/port_io.h"
#include "tools/lptport/lptport_core.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    return values.empty() ? 0 : sum / double(values.size());
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::size_t(share * double(values.size() - 1))];
}

// Runs command to its end, its standard output to /dev/null; false when it fails.
bool run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01 /* O_WRONLY */, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return !failed && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

int spawnTimes(int rounds, const std::vector<std::string>& words) {
    std::vector<std::vector<std::string>> commands(1);
    for (const std::string& word : words) {
        if (word == "--") {
            commands.emplace_back();
        } else {
            commands.back().push_back(word);
        }
    }
    std::vector<std::vector<double>> times(commands.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const Clock::time_point start = Clock::now();
            if (!run(commands[i])) {
                std::fprintf(stderr, "bench_lptport: %s failed\n", commands[i][0].c_str());
                return 1;
            }
            times[i].push_back(microseconds(Clock::now() - start));
        }
    }
    for (std::size_t i = 0; i < commands.size(); ++i) {
        std::printf("spawn_%zu_median_us %.1f\nspawn_%zu_mean_us %.1f\n", i, median(times[i]), i,
                    mean(times[i]));
    }
    return 0;
}

std::vector<std::pair<long long, unsigned>> readLog(const char* path) {
    std::vector<std::pair<long long, unsigned>> writes;
    std::ifstream file(path);
    for (long long ns; file >> ns;) {
        unsigned value = 0;
        file >> value;
        writes.emplace_back(ns, value);
    }
    return writes;
}

int schedule(const char* path, double intervalUs) {
    const auto writes = readLog(path);
    if (writes.size() < 2) {
        std::fprintf(stderr, "bench_lptport: %s holds no writes\n", path);
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const auto at = [&](std::size_t n) {
        return Clock::time_point(std::chrono::nanoseconds(writes[n].first));
    };
    const std::chrono::nanoseconds interval(static_cast<long long>(intervalUs * 1000));
    lptport::Pace pace(interval);
    pace.start(at(0));
    std::vector<double> deviations;
    double closestUs = 1e18;
    unsigned restarts = 0;
    for (std::size_t n = 1; n < writes.size(); ++n) {
        const Clock::time_point due = pace.next();
        deviations.push_back(double((at(n) - due).count()) / 1000);
        closestUs = std::min(closestUs, double((at(n) - at(n - 1)).count()) / 1000);
        pace.made(at(n));
        restarts += pace.next() != due + interval ? 1 : 0;
    }
    const double spanS = double(writes.back().first - writes[0].first) / 1e9;
    std::printf("schedule_writes %zu\nschedule_span_s %.3f\nschedule_mean_deviation_us %.1f\n"
                "schedule_p99_deviation_us %.1f\nschedule_max_deviation_us %.1f\n"
                "schedule_closest_us %.1f\nschedule_restarts %u\n",
                writes.size(), spanS, mean(deviations), percentile(deviations, 0.99),
                percentile(deviations, 1.0), closestUs, restarts);
    return 0;
}

// A log of pulses: each pulse is a write of the value, then one of what was there.
int pulse(const char* path, double holdUs) {
    const auto writes = readLog(path);
    std::vector<double> over;
    for (std::size_t n = 0; n + 1 < writes.size(); n += 2) {
        over.push_back(double(writes[n + 1].first - writes[n].first) / 1000 - holdUs);
    }
    std::printf("pulse_count %zu\npulse_mean_over_us %.1f\npulse_min_over_us %.1f\n"
                "pulse_max_over_us %.1f\n",
                over.size(), mean(over), percentile(over, 0), percentile(over, 1.0));
    return 0;
}

int direct(const char* library, long count) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    auto* portOut =
        handle ? reinterpret_cast<decltype(&::PortOut)>(dlsym(handle, "PortOut")) : nullptr;
    auto* lastError =
        handle ? reinterpret_cast<decltype(&::PortLastError)>(dlsym(handle, "PortLastError"))
               : nullptr;
    if (!portOut || !lastError) {
        std::fprintf(stderr, "bench_lptport: %s: %s\n", library, dlerror());
        return 1;
    }
    const Clock::time_point start = Clock::now();
    for (long n = 0; n < count; ++n) {
        portOut(0x378, std::uint8_t(n & 1));
        if (const char* error = lastError(); error && *error) {
            std::fprintf(stderr, "bench_lptport: %s\n", error);
            return 1;
        }
    }
    const double seconds = microseconds(Clock::now() - start) / 1e6;
    std::printf("direct_writes_per_s %.0f\n", double(count) / seconds);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "spawn") {
        return spawnTimes(std::atoi(args[1].c_str()), {args.begin() + 2, args.end()});
    }
    if (args.size() == 3 && args[0] == "schedule") {
        return schedule(argv[2], std::atof(argv[3]));
    }
    if (args.size() == 3 && args[0] == "pulse") {
        return pulse(argv[2], std::atof(argv[3]));
    }
    if (args.size() == 3 && args[0] == "direct") {
        return direct(argv[2], std::atol(argv[3]));
    }
    std::fprintf(stderr, "usage: see the head of bench/bench_lptport.cpp\n");
    return 2;
}
