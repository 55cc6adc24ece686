// SPDX-License-Identifier: MIT
#pragma once

#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Messages with numbered placeholders, %1 to %99, as Qt and gettext's qt-format
// write them, so that a translation can put the values in its own order.
namespace lptio {

struct Placeholder {
    std::size_t number;
    std::size_t length;
};

// The placeholder at pattern[at], read as gettext's qt-format reads one: % and one
// or two digits. A % that no digit follows is text.
constexpr std::optional<Placeholder> placeholderAt(std::string_view pattern, std::size_t at) {
    const auto isDigit = [&](std::size_t i) {
        return i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9';
    };
    if (pattern[at] != '%' || !isDigit(at + 1)) {
        return std::nullopt;
    }
    const std::size_t first = pattern[at + 1] - '0';
    if (!isDigit(at + 2)) {
        return Placeholder{first, 2};
    }
    return Placeholder{first * 10 + (pattern[at + 2] - '0'), 3};
}

// Whether the pattern's placeholders are exactly %1 to %count, each at least once.
constexpr bool hasPlaceholdersUpTo(std::string_view pattern, std::size_t count) {
    std::size_t used = 0;
    std::size_t seen[100] = {};
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (const auto placeholder = placeholderAt(pattern, at)) {
            if (placeholder->number == 0 || placeholder->number > count) {
                return false;
            }
            used += seen[placeholder->number]++ == 0;
            at += placeholder->length - 1;
        }
    }
    return used == count;
}

using Placeholders = std::bitset<100>;

// Which numbers the pattern's placeholders use.
Placeholders placeholdersOf(std::string_view pattern);

// The pattern with each %N replaced by args[N-1]; a placeholder without a value
// stays as it is. Values are inserted as they are, never read as patterns.
std::string formatMessage(std::string_view pattern, std::span<const std::string_view> args);

} // namespace lptio
