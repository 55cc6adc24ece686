// SPDX-License-Identifier: MIT
#pragma once

#include "io/lpt_registers.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// A trace of every line of the port as a value change dump (IEEE 1364), the
// format that PulseView, sigrok-cli and GTKWave open: one 1-bit wire per
// line, named by its signal, integer time stamps from the trace's start in a
// unit a tenth of the sampling period or finer (a power of ten of a
// microsecond: sigrok makes the unit its sample rate, so a finer one only
// swells a long trace), #0 before $dumpvars (sigrok drops what comes before
// the first time stamp), and a last time stamp for the trace's length.
namespace lptport {

// What a port's data, status and control registers read, in that order.
using RegisterValues = std::array<std::uint8_t, lptio::lpt::RegisterCount>;

class VcdTrace {
public:
    // The comment names the port and the sampling period.
    VcdTrace(const std::string& port, std::chrono::microseconds period, const std::string& date);

    // The header, up to and with $enddefinitions.
    const std::string& header() const { return header_; }

    // What a look at the registers at microsecond at of the trace adds: the
    // first gives #0 and every line; later ones the lines whose level changed.
    std::string sample(std::chrono::microseconds at, const RegisterValues& registers);

    // The closing time stamp: the trace lasted until at.
    std::string end(std::chrono::microseconds at) const;

    // The time stamps' unit.
    std::chrono::microseconds tick() const { return tick_; }

private:
    std::chrono::microseconds tick_{1};
    std::string header_;
    std::optional<RegisterValues> last_;
    std::int64_t lastStamp_ = -1; // in ticks
};

} // namespace lptport
