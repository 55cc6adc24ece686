// SPDX-License-Identifier: MIT
#include "tools/console/duration.h"

#include "text/translate.h"
#include "tools/console/usage.h"

#include <cstdint>
#include <string>

namespace console {

namespace {

// The number's digits as a whole, once it is known to fit.
std::int64_t wholeOf(std::string_view digits) {
    std::int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<Duration> parseDuration(std::string_view text) {
    if (text == "0") {
        return Duration::zero();
    }
    const std::size_t unitAt = text.find_first_not_of("0123456789.");
    if (unitAt == 0 || unitAt == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view number = text.substr(0, unitAt);
    const std::string_view unit = text.substr(unitAt);
    const std::size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    // Nine digits before the point at most: 999999999m still fits in the
    // arithmetic below, and is refused as longer than a week.
    if (whole.empty() || whole.size() > 9 || fraction.size() > 9 ||
        fraction.find('.') != std::string_view::npos ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    std::int64_t scale = 0; // nanoseconds a unit
    if (unit == "us") {
        scale = 1000;
    } else if (unit == "ms") {
        scale = 1000 * 1000;
    } else if (unit == "s") {
        scale = 1000 * 1000 * 1000;
    } else if (unit == "m") {
        scale = std::int64_t(60) * 1000 * 1000 * 1000;
    } else {
        return std::nullopt;
    }
    // At most 999999999 x 6e10 < 6e19: past int64, so checked before it is multiplied.
    const std::int64_t units = wholeOf(whole);
    if (units > LongestDuration.count() / scale) {
        return std::nullopt;
    }
    std::int64_t nanoseconds = units * scale;
    std::int64_t part = scale;
    for (const char digit : fraction) {
        part /= 10;
        nanoseconds += (digit - '0') * part;
    }
    if (Duration(nanoseconds) > LongestDuration) {
        return std::nullopt;
    }
    return Duration(nanoseconds);
}

std::string notADuration(std::string_view text) {
    return lptio::translate("'%1' is no duration: give a number and its unit, as 100ms, 30s or "
                            "1m, up to a week (%2)",
                            shownWord(text), LongestDurationShown);
}

std::chrono::steady_clock::time_point after(std::chrono::steady_clock::time_point start,
                                            Duration duration) {
    using Clock = std::chrono::steady_clock;
    const auto step = std::chrono::duration_cast<Clock::duration>(duration);
    return step > Clock::time_point::max() - start ? Clock::time_point::max() : start + step;
}

} // namespace console
