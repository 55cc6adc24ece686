// SPDX-License-Identifier: MIT
#include "text/printable_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace lptio {

namespace {

// Length of the well-formed UTF-8 sequence at the start of text and its code
// point, or 0 when it is not one (overlong forms and surrogates included).
std::size_t decodeUtf8(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    codePoint = value;
    return length;
}

struct CodePoints {
    char32_t first;
    char32_t last;
};

// Sorted, and no two ranges touch.
constexpr CodePoints Invisible[] = {
#include "invisible_code_points.inc"
};

bool isInvisibleControl(char32_t c) {
    const auto* after = std::upper_bound(
        std::begin(Invisible), std::end(Invisible), c,
        [](char32_t point, const CodePoints& range) { return point < range.first; });
    return after != std::begin(Invisible) && c <= std::prev(after)->last;
}

std::string escaped(char32_t c) {
    switch (c) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        break;
    }
    char text[12];
    if (c < 0x80) {
        std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(c));
    } else if (c <= 0xFFFF) {
        std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
    } else {
        std::snprintf(text, sizeof text, "\\U%08X", static_cast<unsigned>(c));
    }
    return text;
}

} // namespace

namespace {

// Appends text made printable to result while it stays within limit bytes;
// false when it had to stop before the end.
bool appendPrintable(std::string& result, std::string_view text, std::size_t limit) {
    while (!text.empty()) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text, c);
        std::string piece;
        if (length == 0) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "\\x%02X", static_cast<unsigned char>(text[0]));
            piece = byte;
        } else if (isInvisibleControl(c)) {
            piece = escaped(c);
        } else {
            piece = text.substr(0, length);
        }
        if (result.size() + piece.size() > limit) {
            return false;
        }
        result += piece;
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return true;
}

// The length of the UTF-8 sequence that lead starts, or 1 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
    return (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
}

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::string printable(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    appendPrintable(result, text, std::string::npos);
    return result;
}

std::string printableCut(std::string_view text, std::size_t limit) {
    const std::string_view head = utf8Prefix(text, limit);
    std::string result;
    result.reserve(head.size());
    if (!appendPrintable(result, head, limit) || head.size() < text.size()) {
        result += "\u2026"; // …
    }
    return result;
}

std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    // The character that the cut would split starts at most three bytes
    // before it; a run of continuation bytes longer than that is no character.
    std::size_t start = limit;
    while (start > 0 && limit - start < 3 && isContinuation(text[start])) {
        --start;
    }
    if (start == limit || isContinuation(text[start]) ||
        start + sequenceLength(static_cast<unsigned char>(text[start])) <= limit) {
        return text.substr(0, limit);
    }
    return text.substr(0, start);
}

} // namespace lptio
