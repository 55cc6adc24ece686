// SPDX-License-Identifier: MIT
// The system calls of a steady-state status read on the virtual port, as the
// window makes two a tick: counted with strace, a figure the kernel gives the
// same on every machine.
#include "tests/unit/port_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Each round's calls, by name, from strace's log: the rounds start at the
// helper's write to descriptor -1 of "round", and end at the next such write.
std::vector<std::map<std::string, int>> callsOfRounds(const std::string& log) {
    std::vector<std::map<std::string, int>> rounds;
    std::ifstream lines(log);
    bool inRound = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("write(-1, \"round\"")) {
            rounds.emplace_back();
            inRound = true;
        } else if (line.starts_with("write(-1, \"end\"")) {
            inRound = false;
        } else if (inRound && !line.starts_with("+++") && !line.starts_with("---")) {
            ++rounds.back()[line.substr(0, line.find('('))];
        }
    }
    return rounds;
}

std::string shown(const std::map<std::string, int>& calls) {
    std::string text;
    for (const auto& [name, count] : calls) {
        text += name + " " + std::to_string(count) + "; ";
    }
    return text;
}

int total(const std::map<std::string, int>& calls) {
    int sum = 0;
    for (const auto& call : calls) {
        sum += call.second;
    }
    return sum;
}

} // namespace

// Two calls: whether anything was done to the file or its name (an inotify
// read that finds nothing) and whether anyone holds its lock for a change
// (F_OFD_GETLK). The count of reads goes to the file at most once a second,
// so one round in a few may hold it: the quietest round counts.
TEST(StatusReadCalls, AtMostTwoSystemCallsASteadyRead) {
    constexpr int Rounds = 8;
    constexpr int Reads = 20;
    constexpr int MostCallsARead = 2;
    fixture::ScratchFolder folder;
    const std::string log = folder.file("strace.log");
    const std::string command = fixture::commandLine(
        STRACE_PATH, {"-qq", "-o", log, STATUS_READS_PATH, VIRTUAL_LIBRARY_PATH,
                      std::to_string(Rounds), std::to_string(Reads)});
    // LeakSanitizer cannot run under ptrace: the sanitizer build's helper goes without it.
    const std::string environment =
        "XDG_RUNTIME_DIR=" + folder.path() + " ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ";
    ASSERT_EQ(fixture::runCommand(environment + command), 0) << command;
    const auto rounds = callsOfRounds(log);
    ASSERT_EQ(rounds.size(), std::size_t(Rounds)) << "see " << log;
    const auto quietest =
        *std::min_element(rounds.begin(), rounds.end(),
                          [](const auto& a, const auto& b) { return total(a) < total(b); });
    EXPECT_LE(total(quietest), MostCallsARead * Reads) << shown(quietest);
}
