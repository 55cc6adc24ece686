// SPDX-License-Identifier: MIT
#pragma once

#include "io/lpt_registers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The port's lines by name and pin, as every console tool reads and shows them.
namespace console {

using lptio::lpt::Line;

// A line by its name in any case (paper-out, Select-In; _ for -), by its pin
// (9), or as "pin 9".
std::optional<Line> lineNamed(std::string_view text);

// Why text is no line, and the lines there are; why a status line cannot be
// driven, and the lines that can.
std::string notALine(std::string_view text);
std::string notDriven(const Line& line);
// Why a data or control line cannot be set from outside, as a status line is,
// and what can: the program on the port drives it.
std::string notFromOutside(const Line& line);

// The lines of one register, in the table's order.
std::vector<Line> linesOf(int offset);

// "data", "status" or "control".
std::string_view registerName(int offset);

// Every line of a register with its level: "ERROR=1 SELECT=1 PAPER-OUT=1 ACK=1 BUSY=1".
std::string namedLevels(int offset, std::uint8_t value);

// The bits of a register that are lines: the others (status 2-0, control 7-4)
// are never a change of a line.
std::uint8_t lineBits(int offset);

// The names of the lines whose level differs between two values of a register.
std::vector<std::string_view> changedLines(int offset, std::uint8_t before, std::uint8_t after);

} // namespace console
