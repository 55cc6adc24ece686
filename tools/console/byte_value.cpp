// SPDX-License-Identifier: MIT
#include "tools/console/byte_value.h"

#include "text/translate.h"
#include "tools/console/usage.h"

namespace console {

// Reads a byte typed in binary, hexadecimal or decimal, and writes one as text. parseByte picks
// the form by length and prefix and has allOf check the digits before valueOf, which checks
// nothing, converts them. The refusal messages are built separately, by the caller's choice.
bool allOf(std::string_view text, std::string_view characters) {
    return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

unsigned valueOf(std::string_view digits, unsigned base) {
    unsigned value = 0;
    for (const char c : digits) {
        // Setting bit 0x20 lowers a letter's case: 'F' becomes 'f', worth 15, so "3F" gives 3 * 16
        // + 15 = 63.
        value = value * base + (c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10));
    }
    return value;
}

std::optional<std::uint8_t> parseByte(std::string_view text) {
    if (text.size() == 8 && allOf(text, "01")) {
        return std::uint8_t(valueOf(text, 2));
    }
    // Four characters leave at most two digits, so the value fits a byte; a bare "0x" fails
    // because allOf refuses empty text.
    if ((text.starts_with("0x") || text.starts_with("0X")) && text.size() <= 4 &&
        allOf(text.substr(2), "0123456789abcdefABCDEF")) {
        return std::uint8_t(valueOf(text.substr(2), 16));
    }
    // allOf refuses empty text before text[0] is read.
    if (text.size() <= 3 && allOf(text, "0123456789") && (text == "0" || text[0] != '0')) {
        const unsigned value = valueOf(text, 10);
        // Compared before narrowing, which would turn 256 into 0.
        return value <= 255 ? std::optional<std::uint8_t>(std::uint8_t(value)) : std::nullopt;
    }
    return std::nullopt;
}

std::string notAByte(std::string_view text) {
    return lptio::translate("'%1' is no byte: give eight binary digits (00000101), a number 0-255 "
                            "without leading zeros (5), or 0x00 to 0xFF (0x05)",
                            shownWord(text));
}

std::string notAStatusByte(std::string_view text) {
    return lptio::translate("'%1' is no status byte: give eight binary digits (01111000), a "
                            "number 0-255 without leading zeros (120), or 0x00 to 0xFF (0x78)",
                            shownWord(text));
}

std::string bits(std::uint8_t value) {
    std::string text(8, '0');
    for (int bit = 0; bit < 8; ++bit) {
        if ((value >> bit) & 1) {
            // Bit 0 belongs at the right end, index 7: 5 sets indexes 7 and 5, giving "00000101".
            text[std::size_t(7 - bit)] = '1';
        }
    }
    return text;
}

std::string bitsAndDecimal(std::uint8_t value) {
    return bits(value) + " " + std::to_string(value);
}

} // namespace console
