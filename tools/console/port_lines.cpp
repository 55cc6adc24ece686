// SPDX-License-Identifier: MIT
#include "tools/console/port_lines.h"

#include "text/translate.h"
#include "tools/console/usage.h"

namespace console {

namespace {

// Upper-cases ASCII letters by clearing bit 0x20 and turns _ into -, leaving digits and spaces
// alone: "paper_out" becomes "PAPER-OUT" and "pin 9" becomes "PIN 9". No locale takes part.
std::string normalised(std::string_view text) {
    std::string name;
    for (const char c : text) {
        name += c == '_' ? '-' : c >= 'a' && c <= 'z' ? char(c & ~0x20) : c;
    }
    return name;
}

// Takes text that normalised() has already upper-cased, as it looks for "PIN " in capitals only.
std::optional<int> pinNumber(std::string_view text) {
    if (text.starts_with("PIN ")) {
        text.remove_prefix(4);
    }
    // Two digits at most, so the sum below cannot overflow; "09" is refused, and so is "PIN " with
    // nothing after it.
    if (text.empty() || text.size() > 2 || (text.size() == 2 && text[0] == '0')) {
        return std::nullopt;
    }
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace

// Compares the normalised text with each name in the table, and its number, if it is one, with
// each pin: "pin 9" gives 9 and so D7. A number that is no line's pin, such as 0 or 99, passes
// pinNumber() but matches nothing here.
std::optional<Line> lineNamed(std::string_view text) {
    const std::string name = normalised(text);
    const std::optional<int> pin = pinNumber(name);
    for (const Line& line : lptio::lpt::Lines) {
        if (name == line.name || (pin && *pin == line.pin)) {
            return line;
        }
    }
    return std::nullopt;
}

std::string notALine(std::string_view text) {
    return lptio::translate(
        "'%1' is no line of the parallel port: name a data line D0-D7 (pins 2-9), a status "
        "line ERROR, SELECT, PAPER-OUT, ACK or BUSY (pins 15, 13, 12, 10, 11) or a control line "
        "STROBE, AUTOFEED, INIT or SELECT-IN (pins 1, 14, 16, 17), or its pin",
        shownWord(text));
}

std::string notDriven(const Line& line) {
    return lptio::translate("%1 is a status line, which only the outside drives: set, clear, "
                            "toggle and pulse drive the data lines D0-D7 (pins 2-9) and the "
                            "control lines STROBE, AUTOFEED, INIT and SELECT-IN (pins 1, 14, 16, "
                            "17)",
                            std::string(line.name));
}

// Only the data register is told apart; a line of any other gets the control wording, so a status
// line must not be passed.
std::string notFromOutside(const Line& line) {
    const std::string name(line.name);
    if (line.offset == lptio::lpt::DataOffset) {
        return lptio::translate(
            "%1 is a data line, which the program on the port drives: inputs VALUE drives "
            "the data lines from outside, for a program that makes them inputs; set, clear and "
            "toggle drive the status lines ERROR, SELECT, PAPER-OUT, ACK and BUSY (pins 15, 13, "
            "12, 10, 11)",
            name);
    }
    return lptio::translate("%1 is a control line, which only the program on the port drives: "
                            "set, clear and toggle drive the status lines ERROR, SELECT, "
                            "PAPER-OUT, ACK and BUSY (pins 15, 13, 12, 10, 11)",
                            name);
}

std::vector<Line> linesOf(int offset) {
    std::vector<Line> lines;
    for (const Line& line : lptio::lpt::Lines) {
        if (line.offset == offset) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string_view registerName(int offset) {
    switch (offset) {
    case lptio::lpt::DataOffset:
        return "data";
    case lptio::lpt::StatusOffset:
        return "status";
    // Any offset other than data and status is named control, with no check.
    default:
        return "control";
    }
}

std::string namedLevels(int offset, std::uint8_t value) {
    std::string text;
    // The space goes before each name but the first, so the text neither starts nor ends with one.
    for (const Line& line : linesOf(offset)) {
        if (!text.empty()) {
            text += ' ';
        }
        text.append(line.name);
        text += line.highIn(value) ? "=1" : "=0";
    }
    return text;
}

// Sets one bit for each line in the register: status, with lines on bits 7-3, gives 0xF8, and
// control, with lines on bits 3-0, gives 0x0F. An offset with no lines gives 0.
std::uint8_t lineBits(int offset) {
    std::uint8_t bits = 0;
    for (const Line& line : lptio::lpt::Lines) {
        if (line.offset == offset) {
            bits = std::uint8_t(bits | (1u << line.bit));
        }
    }
    return bits;
}

std::vector<std::string_view> changedLines(int offset, std::uint8_t before, std::uint8_t after) {
    std::vector<std::string_view> changed;
    for (const Line& line : linesOf(offset)) {
        // Compares line by line, not the bytes whole, so a change in a bit that carries no line
        // adds no name, and two different values can give an empty list.
        if (line.highIn(before) != line.highIn(after)) {
            changed.push_back(line.name);
        }
    }
    return changed;
}

} // namespace console
