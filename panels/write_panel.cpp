// SPDX-License-Identifier: MIT
#include "panels/write_panel.h"

#include "panels/bit_pattern.h"
#include "port/port_library.h"
#include "port/registers.h"

namespace panels {

std::uint8_t runWritePanel(std::u16string_view entry, port::PortLibrary& port) {
    const std::uint8_t value = BitTextToByte(entry);
    port.PortOut(port::DataPort, value);
    return value;
}

} // namespace panels
