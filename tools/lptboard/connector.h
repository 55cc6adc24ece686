// SPDX-License-Identifier: MIT
#pragma once

#include "io/lpt_registers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lptboard {

// The signals of the 25-pin connector that the board shows, and where each
// stands in its register.

// D0-D7 are pins 2-9, in the data register's bits 0-7.
constexpr int dataLinePin(int bit) {
    return 2 + bit;
}

constexpr bool dataLineIsHigh(std::uint8_t data, int bit) {
    return (data >> bit) & 1;
}

// The control lines from the port's one table, in the control register's
// bit order: STROBE, AUTOFEED, INIT, SELECT-IN, each with its inversion.
inline constexpr auto ControlLines = [] {
    std::array<lptio::lpt::Line, 4> found{};
    std::size_t at = 0;
    for (const lptio::lpt::Line& line : lptio::lpt::Lines) {
        if (line.offset == lptio::lpt::ControlOffset) {
            found[at++] = line;
        }
    }
    return found;
}();
static_assert(ControlLines[3].bit == lptio::lpt::SelectInBit);

// A status input and its bit in the status register.
struct StatusInput {
    std::string_view name;
    int pin;
    int bit;
    // The register shows the line's level inverted, as a real port does BUSY's.
    bool inverted;
};

// In the order the board shows them and keys 1-5 toggle them: most
// significant bit first, as the register reads.
constexpr StatusInput statusInput(std::string_view name, int pin, int bit) {
    return {name, pin, bit, ((lptio::lpt::InvertedStatusBits >> bit) & 1) != 0};
}
inline constexpr std::array<StatusInput, 5> StatusInputs{{
    statusInput("BUSY", 11, lptio::lpt::BusyBit),
    statusInput("ACK", 10, lptio::lpt::AckBit),
    statusInput("PAPER-OUT", 12, lptio::lpt::PaperOutBit),
    statusInput("SELECT", 13, lptio::lpt::SelectBit),
    statusInput("ERROR", 15, lptio::lpt::ErrorBit),
}};

// The bit that the register shows for the line at this level.
constexpr bool registerBit(const StatusInput& input, bool lineHigh) {
    return lineHigh != input.inverted;
}

constexpr bool lineIsHigh(std::uint8_t status, const StatusInput& input) {
    return registerBit(input, (status >> input.bit) & 1);
}

// The status register with one line set to a level and every other bit kept.
constexpr std::uint8_t withLine(std::uint8_t status, const StatusInput& input, bool high) {
    const auto mask = std::uint8_t(1u << input.bit);
    return registerBit(input, high) ? std::uint8_t(status | mask) : std::uint8_t(status & ~mask);
}

} // namespace lptboard
