// SPDX-License-Identifier: MIT
#pragma once

#include "io/lpt_registers.h"

#include <cstdint>

namespace port {

// The registers the program uses, at LPT1's fixed legacy addresses.
inline constexpr std::uint16_t DataPort = lptio::lpt::DataAddress;     // 888, written
inline constexpr std::uint16_t StatusPort = lptio::lpt::StatusAddress; // 889, read

} // namespace port
