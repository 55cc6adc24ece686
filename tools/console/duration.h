// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace console {

using Duration = std::chrono::nanoseconds;

// The longest duration a tool takes, a week: far beyond any wait or pace a
// port needs, and far from where a deadline's arithmetic could overflow.
inline constexpr Duration LongestDuration = std::chrono::hours(24 * 7);
inline constexpr const char* LongestDurationShown = "10080m";

// A number, whole or with up to nine decimals, and its unit: us, ms, s or m
// (100ms, 0.5s, 1m); 0 needs none. Nothing for other text, and for a duration
// longer than LongestDuration.
std::optional<Duration> parseDuration(std::string_view text);

// What the command line is told when text is no duration a tool takes.
std::string notADuration(std::string_view text);

// A point that far from now, at most: start + duration, or the clock's last
// point where that would overflow.
std::chrono::steady_clock::time_point after(std::chrono::steady_clock::time_point start,
                                            Duration duration);

} // namespace console
