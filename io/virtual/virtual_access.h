// SPDX-License-Identifier: MIT
#pragma once

#include "io/port_access.h"
#include "io/virtual/virtual_port.h"

#include <memory>

namespace lptio {

// Serves the LPT1 addresses (0x378 data, 0x379 status, 0x37A control) from the
// virtual port, opened at the first call; a failed open is tried again next time.
class VirtualAccess : public PortAccess {
public:
    void write(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t read(std::uint16_t address) override;

private:
    VirtualPort& port();
    std::unique_ptr<VirtualPort> port_;
};

} // namespace lptio
