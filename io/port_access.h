// SPDX-License-Identifier: MIT
#pragma once

#include "io/lpt_registers.h"
#include "text/failure.h"

#include <cstdint>
#include <memory>

namespace lptio {

// A port access that failed; what() says what failed, why and what to do.
class PortAccessError : public Failure {
public:
    using Failure::Failure;
};

// One way of reaching I/O port registers. Calls come from one thread at a time.
class PortAccess {
public:
    virtual ~PortAccess() = default;
    virtual void write(std::uint16_t address, std::uint8_t value) = 0;
    virtual std::uint8_t read(std::uint16_t address) = 0;
};

// The back end this build of the library serves its entry points with.
std::unique_ptr<PortAccess> makePortAccess();

} // namespace lptio
