// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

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

} // namespace lptio::lpt
