// SPDX-License-Identifier: MIT
#include "text/message_format.h"

namespace lptio {

Placeholders placeholdersOf(std::string_view pattern) {
    Placeholders used;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (const auto placeholder = placeholderAt(pattern, at)) {
            used.set(placeholder->number);
            at += placeholder->length - 1;
        }
    }
    return used;
}

std::string formatMessage(std::string_view pattern, std::span<const std::string_view> args) {
    std::string text;
    text.reserve(pattern.size() + 64);
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const auto placeholder = placeholderAt(pattern, at);
        if (!placeholder) {
            text += pattern[at];
            continue;
        }
        const std::size_t number = placeholder->number;
        if (number >= 1 && number <= args.size()) {
            text += args[number - 1];
        } else {
            text += pattern.substr(at, placeholder->length);
        }
        at += placeholder->length - 1;
    }
    return text;
}

} // namespace lptio
