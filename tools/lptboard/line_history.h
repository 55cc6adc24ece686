// SPDX-License-Identifier: MIT
#pragma once

#include "io/lpt_registers.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace lptboard {

using Clock = std::chrono::steady_clock;

// Every line's level at once: bit i is lptio::lpt::Lines[i], set while high.
using Levels = std::uint32_t;
inline constexpr std::size_t LineCount = lptio::lpt::Lines.size();
static_assert(LineCount <= sizeof(Levels) * 8);

// The levels that the three registers show, each line read through its inversion.
Levels levelsOf(std::uint8_t data, std::uint8_t status, std::uint8_t control);

enum class Level { Low, High, Unknown };

// One line's level from a time on, until the next stretch begins or now.
struct Stretch {
    Clock::time_point from;
    Level level;
    friend bool operator==(const Stretch&, const Stretch&) = default;
};

// The last seconds of every line, as the board read them: only the changes
// are kept, and those older than the history holds are forgotten but for
// the last one, which says what the lines were when the history begins.
class LineHistory {
public:
    explicit LineHistory(Clock::duration kept) : kept_(kept) {}

    Clock::duration kept() const { return kept_; }

    // The port as read at a time no earlier than the last; nullopt while it
    // does not answer. Returns whether any line changed.
    bool record(Clock::time_point at, std::optional<Levels> levels);

    // One line's stretches that still hold at or after `since`, the first
    // moved to begin there; none before the first reading.
    std::vector<Stretch> stretches(std::size_t line, Clock::time_point since) const;

    // The levels last read, or nullopt before the first or while unknown.
    std::optional<Levels> latest() const;
    // When the lines last changed (the first reading counts), or nullopt before it.
    std::optional<Clock::time_point> lastChange() const;
    // The changes the history holds, its first reading counted.
    std::size_t size() const { return changes_.size(); }

private:
    struct Change {
        Clock::time_point at;
        std::optional<Levels> levels;
    };
    void forgetBefore(Clock::time_point since);

    Clock::duration kept_;
    std::deque<Change> changes_;
};

} // namespace lptboard
