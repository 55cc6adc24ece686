// SPDX-License-Identifier: MIT
#include "io/virtual/virtual_access.h"

#include "text/translate.h"

#include <cstdio>
#include <string>

namespace lptio {

namespace {

int registerAt(std::uint16_t address) {
    if (address < LegacyLpt1Base || address - LegacyLpt1Base > 2) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%X", address);
        throw PortAccessError(Reason::NotARegister,
                              translate("Cannot reach I/O port %1: the virtual parallel port has "
                                        "only LPT1's data, status and control registers: use "
                                        "0x378, 0x379 or 0x37A",
                                        text));
    }
    return address - LegacyLpt1Base;
}

} // namespace

VirtualPort& VirtualAccess::port() {
    if (!port_) {
        port_ = std::make_unique<VirtualPort>();
    }
    return *port_;
}

void VirtualAccess::write(std::uint16_t address, std::uint8_t value) {
    switch (registerAt(address)) {
    case 0:
        port().setData(value);
        break;
    case 1:
        port(); // read-only, as on the hardware: the write changes nothing
        break;
    default:
        port().setControl(value);
        break;
    }
}

std::uint8_t VirtualAccess::read(std::uint16_t address) {
    switch (registerAt(address)) {
    case 0:
        return port().data();
    case 1:
        return port().readStatus();
    default:
        return port().control();
    }
}

} // namespace lptio
