// SPDX-License-Identifier: MIT
#include "io/virtual/virtual_access.h"

#include "io/lpt_registers.h"
#include "text/translate.h"

#include <cstdio>
#include <string>

namespace lptio {

namespace {

// Turns an address into the register offset that read and write switch on. With the base at 0x378,
// 0x37A gives 2, while 0x37B gives 3 and is refused.
int registerAt(std::uint16_t address) {
    if (address < lpt::Base || address - lpt::Base >= lpt::RegisterCount) {
        // The longest text, "0xFFFF", takes seven bytes with its terminator.
        char text[8];
        std::snprintf(text, sizeof text, "0x%X", address);
        throw PortAccessError(Reason::NotARegister,
                              translate("Cannot reach I/O port %1: the virtual parallel port has "
                                        "only LPT1's data, status and control registers: use "
                                        "0x378, 0x379 or 0x37A",
                                        text));
    }
    return address - lpt::Base;
}

} // namespace

VirtualPort& VirtualAccess::port() {
    if (!port_) {
        // A throwing constructor leaves port_ null, which is what lets the next call retry.
        port_ = std::make_unique<VirtualPort>();
    }
    return *port_;
}

void VirtualAccess::write(std::uint16_t address, std::uint8_t value) {
    switch (registerAt(address)) {
    case lpt::DataOffset:
        port().setData(value);
        break;
    case lpt::StatusOffset:
        // Still called, so that a port that cannot be opened throws here too.
        port(); // read-only, as on the hardware: the write changes nothing
        break;
    // Only control is left, since registerAt has thrown for addresses outside the three.
    default:
        // Bit 5 makes the data lines inputs, as on a bidirectional port: the
        // data register then reads what lptsim or lptboard drives from outside.
        port().setControl(value);
        break;
    }
}

std::uint8_t VirtualAccess::read(std::uint16_t address) {
    switch (registerAt(address)) {
    case lpt::DataOffset:
        return port().dataLines();
    case lpt::StatusOffset:
        return port().readStatus();
    default:
        return port().control();
    }
}

} // namespace lptio
