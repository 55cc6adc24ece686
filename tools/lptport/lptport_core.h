// SPDX-License-Identifier: MIT
#pragma once

#include "tools/console/duration.h"
#include "tools/console/port_lines.h"
#include "tools/console/usage.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// lptport's toolkit-free core: its command line, pins, time stamps and the
// pace of spaced writes. main.cpp only runs what this decides.
namespace lptport {

using console::Duration;
using console::UsageError;

// Exit statuses beyond the kit's Done, Failed and Misused.
inline constexpr int TimedOut = 124;        // wait: the timeout came first, as timeout(1) says
inline constexpr int WaitInterrupted = 130; // wait: ended by a signal, as a shell shows Ctrl+C

// ISO 8601 in UTC with milliseconds: "2026-03-01T09:05:07.042Z".
std::string isoTime(std::chrono::system_clock::time_point when);

// The times of spaced writes (and looks) on a monotonic clock. On time, each is
// due an interval after the one before was due, so that a long sequence keeps
// its pace without drift. One made late, after a stall (a stopped process, a
// port busy for a while), starts the pace again from itself: the ones behind
// it do not hurry to catch up, and no two come much closer than the interval.
class Pace {
public:
    using Clock = std::chrono::steady_clock;

    explicit Pace(Duration interval) : interval_(interval) {}

    // The first was made at madeAt (its call also loaded the port library).
    void start(Clock::time_point madeAt) { next_ = console::after(madeAt, interval_); }
    // When the next one is due.
    Clock::time_point next() const { return next_; }
    // Takes one made at madeAt, when next() had come; true when it was late,
    // made when the one after it would already have been due.
    bool made(Clock::time_point madeAt);

    // How far behind its time a write may be and still keep the pace's grid:
    // the timer's and the scheduler's lateness, 2 ms at most and half the
    // interval for one under 4 ms. Later than that, the pace starts again.
    Duration slack() const;

private:
    Duration interval_;
    Clock::time_point next_{};
};

enum class Command {
    Help,
    Version,
    Write,
    Read,
    Wait,
    Pulse,
    Data,
    Control,
    Set,
    Clear,
    Toggle,
    Trace
};

// How read, data and control print a register: "01111000 120", the lines'
// levels by name, or a JSON object a line.
enum class Format { Bits, Names, Json };

// What wait waits for.
enum class Until { High, Low, Change };

using console::Line;

struct Options {
    Command command = Command::Help;
    std::vector<std::uint8_t> values; // write: the sequence; pulse: its value
    std::vector<Line> lines;          // set, clear, toggle: the lines; pulse, wait: one or none
    Duration every = Duration::zero();
    bool everyGiven = false;
    std::optional<std::uint64_t> repeat = 1; // nullopt: forever
    bool watch = false;
    bool all = false;
    bool time = false;
    Format format = Format::Bits;
    Until until = Until::High;
    std::optional<Duration> timeout;  // nullopt: no end
    Duration hold = Duration::zero(); // pulse: how long; trace: how long, 0 until a signal
    std::string output = "-";         // trace: the file, - for standard output
    bool reset = false;
    bool virtualPort = false;
    bool input = false; // data: the data lines as inputs, read as an outside circuit drives them
    std::optional<int> portNumber;        // --port N
    std::optional<std::uint16_t> address; // --address: a port's base address

    // A command with no end of its own, which rides through a port that fails
    // for a while: a watch, write --repeat forever, wait.
    bool openEnded() const {
        return watch || (command == Command::Write && !repeat) || command == Command::Wait ||
               command == Command::Trace;
    }
};

// text with A-Z as a-z: commands' words are read in any case.
std::string lowered(std::string_view text);

// The register read, data and control show.
int shownRegister(Command command);

// One line of read, data or control: value is what the register reads, before
// what it read at the look before (none at the first), when the look's time.
std::string registerLine(const Options& options, int offset, std::uint8_t value,
                         std::optional<std::uint8_t> before,
                         std::chrono::system_clock::time_point when);

// The arguments after the program's name. Throws UsageError.
Options parseArguments(const std::vector<std::string>& arguments);

// How often read --watch and wait look at the status lines by default.
inline constexpr Duration DefaultWatchInterval = std::chrono::milliseconds(100);
inline constexpr Duration WaitInterval = std::chrono::milliseconds(1);
// How often a trace looks at the lines by default.
inline constexpr Duration DefaultTraceInterval = std::chrono::milliseconds(1);
// The shortest --every of a watch or a trace: a shorter one would only keep a core busy.
inline constexpr Duration ShortestWatchInterval = std::chrono::milliseconds(1);

std::string helpText();

} // namespace lptport
