// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A byte as every console tool reads and prints it.
namespace console {

// Whether text is not empty and holds only characters.
bool allOf(std::string_view text, std::string_view characters);

// The value of digits already checked to be of base (2, 10 or 16, either case).
unsigned valueOf(std::string_view digits, unsigned base);

// Exactly eight binary digits (00000101), 0x and one or two hexadecimal digits
// (0x05), or a decimal number 0-255 without leading zeros (5). Eight digits of
// 0 and 1 are always binary; any other number with a leading zero is refused,
// so that a binary value short of a digit (0000101) is never taken as decimal.
std::optional<std::uint8_t> parseByte(std::string_view text);

// Why text is no byte, and the forms that are: for a usage error, of a value
// for the data lines and of one for the status lines.
std::string notAByte(std::string_view text);
std::string notAStatusByte(std::string_view text);

// Eight binary digits, most significant first: "01111000".
std::string bits(std::uint8_t value);

// "BINARY DECIMAL", as scripts read it: "01111000 120".
std::string bitsAndDecimal(std::uint8_t value);

} // namespace console
