// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// lptport's toolkit-free core: its command line, values, pins, time stamps and
// the due times of spaced writes. main.cpp only runs what this decides.
namespace lptport {

using Duration = std::chrono::nanoseconds;

// A command line that cannot run; what() says why, in the user's language.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Eight binary digits (10100101), a decimal number 0-255, or 0x and one or two
// hexadecimal digits (0xA5). Eight digits of 0 and 1 are always binary.
std::optional<std::uint8_t> parseValue(std::string_view text);

// A number, whole or with a decimal point, and its unit: us, ms, s or m
// (100ms, 0.5s, 1m); 0 needs none.
std::optional<Duration> parseDuration(std::string_view text);

// A status input as the wiring guide names it.
struct Pin {
    int number;       // on the 25-pin connector
    int bit;          // in the status register
    bool inverted;    // the register shows the line inverted (BUSY)
    const char* name; // ack, busy, paper-out, select, error
};

// 10, 11, 12, 13, 15 or ack, busy, paper-out, select, error (any case).
std::optional<Pin> parsePin(std::string_view text);

// Whether the pin's line is high in this status register value.
bool lineHigh(const Pin& pin, std::uint8_t status);

// "BINARY DECIMAL", as scripts read it: "01111000 120".
std::string formatByte(std::uint8_t value);

// ISO 8601 in UTC with milliseconds: "2026-03-01T09:05:07.042Z".
std::string isoTime(std::chrono::system_clock::time_point when);

// Spaced writes on a monotonic clock: the n-th (from 0) is due at
// start + n * interval, whenever the ones before it were made.
struct Schedule {
    std::chrono::steady_clock::time_point start;
    Duration interval;
    std::chrono::steady_clock::time_point due(std::uint64_t n) const {
        return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           interval * static_cast<std::int64_t>(n));
    }
    // A write made when the next one was already due is late (never with no interval).
    bool late(std::uint64_t n, std::chrono::steady_clock::time_point madeAt) const {
        return interval > Duration::zero() && madeAt >= due(n + 1);
    }
};

enum class Command { Help, Version, Write, Read, Wait, Pulse, Data };

struct Options {
    Command command = Command::Help;
    std::vector<std::uint8_t> values; // write: the sequence; pulse: its one value
    Duration every = Duration::zero();
    bool everyGiven = false;
    std::optional<std::uint64_t> repeat = 1; // nullopt: forever
    bool watch = false;
    bool all = false;
    bool time = false;
    std::optional<Pin> pin;
    bool high = true;
    std::optional<Duration> timeout; // nullopt: no end
    Duration hold = Duration::zero();
    bool reset = false;
    bool virtualPort = false;
};

// The arguments after the program's name. Throws UsageError.
Options parseArguments(const std::vector<std::string>& arguments);

// How often read --watch and wait look at the status lines by default.
inline constexpr Duration DefaultWatchInterval = std::chrono::milliseconds(100);
inline constexpr Duration WaitInterval = std::chrono::milliseconds(1);

std::string helpText();

} // namespace lptport
