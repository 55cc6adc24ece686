// SPDX-License-Identifier: MIT
#include "panels/read_panel.h"

#include "panels/bit_pattern.h"
#include "panels/decimal_text.h"
#include "port/port_library.h"
#include "port/registers.h"

#include <exception>

namespace panels {

namespace {

// One read, turned into the text of its box; a failure leaves no text and
// keeps its reason unless an earlier read of the poll already failed.
template <typename Show>
std::optional<std::u16string> readInto(port::PortLibrary& port, Show show, std::string& failure) {
    try {
        return show(port.PortIn(port::StatusPort));
    } catch (const std::exception& error) {
        if (failure.empty()) {
            failure = error.what();
        }
    }
    return std::nullopt;
}

} // namespace

StatusReading runReadPanel(port::PortLibrary& port) {
    StatusReading reading;
    reading.binary = readInto(port, ByteToBitText, reading.failure);
    reading.decimal = readInto(port, DecimalText, reading.failure);
    return reading;
}

} // namespace panels
