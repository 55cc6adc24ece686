// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The first parallel port's registers, as every PC since the first has them:
// what the library, the program and the tools all mean by LPT1.
namespace lptio::lpt {

// LPT1's legacy base address: data, status and control follow it.
inline constexpr std::uint16_t Base = 0x378;

// Each register's offset from the base.
inline constexpr int DataOffset = 0;    // D0-D7, pins 2-9: written
inline constexpr int StatusOffset = 1;  // the five status inputs: read only
inline constexpr int ControlOffset = 2; // strobe, autofeed, init, select-in, IRQ enable
inline constexpr int RegisterCount = 3;

inline constexpr std::uint16_t DataAddress = Base + DataOffset;       // 888
inline constexpr std::uint16_t StatusAddress = Base + StatusOffset;   // 889
inline constexpr std::uint16_t ControlAddress = Base + ControlOffset; // 890

// The status inputs' bits in the status register; bits 2-0 are not wired.
inline constexpr int ErrorBit = 3;    // pin 15
inline constexpr int SelectBit = 4;   // pin 13
inline constexpr int PaperOutBit = 5; // pin 12
inline constexpr int AckBit = 6;      // pin 10
inline constexpr int BusyBit = 7;     // pin 11
// The register shows BUSY's line inverted: a high line reads 0.
inline constexpr std::uint8_t InvertedStatusBits = 1u << BusyBit;

// What a port with nothing plugged in reads: its four pulled-up inputs high,
// BUSY high too (read inverted), so 01111000.
inline constexpr std::uint8_t IdleStatus =
    (1u << ErrorBit) | (1u << SelectBit) | (1u << PaperOutBit) | (1u << AckBit);
static_assert(IdleStatus == 0x78);
// The control register as a port comes up: bits 2 (INIT) and 3 (SELECT IN)
// set, 00001100.
inline constexpr std::uint8_t IdleControl = 0x0C;

// The control lines' bits in the control register; bits 4-7 are no lines.
inline constexpr int StrobeBit = 0;   // pin 1
inline constexpr int AutofeedBit = 1; // pin 14
inline constexpr int InitBit = 2;     // pin 16
inline constexpr int SelectInBit = 3; // pin 17
// Set on a bidirectional port, the data lines are inputs: the port stops
// driving them and the data register reads what an outside circuit drives.
inline constexpr std::uint8_t DirectionBit = 1u << 5;
// What the data lines read as inputs with nothing driving them: each reads
// high, as a TTL input left open does, so 11111111.
inline constexpr std::uint8_t IdleDataInputs = 0xFF;
// What a read of the data register gives: the byte last written while the port
// drives the data lines, what the outside drives on them while they are inputs.
constexpr std::uint8_t dataRead(std::uint8_t written, std::uint8_t outside, std::uint8_t control) {
    return (control & DirectionBit) != 0 ? outside : written;
}
// The register shows STROBE, AUTOFEED and SELECT-IN inverted: a 1 drives the line low.
inline constexpr std::uint8_t InvertedControlBits =
    (1u << StrobeBit) | (1u << AutofeedBit) | (1u << SelectInBit);

// One signal line of the 25-pin connector. A line is high at about 5 V on its pin;
// an inverted one shows the opposite of its level in its register.
struct Line {
    std::string_view name;
    int pin;
    int offset; // its register: DataOffset, StatusOffset or ControlOffset
    int bit;
    bool inverted;

    bool driven() const { return offset != StatusOffset; }
    // The line's level when its register reads value.
    bool highIn(std::uint8_t value) const { return ((value >> bit & 1) != 0) != inverted; }
    // value with this line at the level high, the other bits kept.
    std::uint8_t withLevel(std::uint8_t value, bool high) const {
        const auto mask = std::uint8_t(1u << bit);
        return high != inverted ? std::uint8_t(value | mask) : std::uint8_t(value & ~mask);
    }
};

// Every line, by register: the data lines, the status inputs, the control lines.
inline constexpr std::array<Line, 17> Lines{{
    {"D0", 2, DataOffset, 0, false},
    {"D1", 3, DataOffset, 1, false},
    {"D2", 4, DataOffset, 2, false},
    {"D3", 5, DataOffset, 3, false},
    {"D4", 6, DataOffset, 4, false},
    {"D5", 7, DataOffset, 5, false},
    {"D6", 8, DataOffset, 6, false},
    {"D7", 9, DataOffset, 7, false},
    {"ERROR", 15, StatusOffset, ErrorBit, false},
    {"SELECT", 13, StatusOffset, SelectBit, false},
    {"PAPER-OUT", 12, StatusOffset, PaperOutBit, false},
    {"ACK", 10, StatusOffset, AckBit, false},
    {"BUSY", 11, StatusOffset, BusyBit, (InvertedStatusBits >> BusyBit & 1) != 0},
    {"STROBE", 1, ControlOffset, StrobeBit, true},
    {"AUTOFEED", 14, ControlOffset, AutofeedBit, true},
    {"INIT", 16, ControlOffset, InitBit, false},
    {"SELECT-IN", 17, ControlOffset, SelectInBit, true},
}};

} // namespace lptio::lpt
