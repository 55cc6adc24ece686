// SPDX-License-Identifier: MIT
#pragma once

#include "io/port_access.h"
#include "io/ppdev/parport_registry.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace lptio {

// Reaches a port through the kernel's parallel-port device, /dev/parportN,
// which a user in group lp may use without root. The device is opened and
// claimed at the first call that needs it and kept for the run; opening,
// claiming and closing never touch the data register. A claim that another
// program keeps waiting for longer than ClaimWait is given up: the call
// reports the port busy, and the next call tries afresh. The control register
// reads and writes the four control lines (bits 0 to 3) and, as a PC's own
// register does, the data lines' direction (bit 5, ppdev's PPDATADIR) on a
// port that has a bidirectional mode; the kernel keeps the interrupt bit.
class PpdevAccess : public PortAccess {
public:
    // A free port is claimed in well under a millisecond. Short, because every
    // other ppdev call of the machine waits behind a waiting claim, and so that
    // a call which then names the holder stays within about 100 ms.
    static constexpr std::chrono::milliseconds ClaimWait{20};

    // root is "" on a real system; tests point it at a tree of their own.
    explicit PpdevAccess(std::string root = {});
    ~PpdevAccess() override;
    PpdevAccess(const PpdevAccess&) = delete;
    PpdevAccess& operator=(const PpdevAccess&) = delete;

    void write(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t read(std::uint16_t address) override;

private:
    struct Target {
        std::uint16_t address;
        int fd;
        int offset;
        int portNumber;
    };

    const Target& target(std::uint16_t address);
    int claim(const ParallelPort& port);
    [[noreturn]] void failTransfer(bool writing, const Target& target, int error);
    void setDataDirection(const Target& to, bool inputs);

    std::string root_;
    std::map<int, int> claimedPorts_; // port number -> claimed device
    std::map<int, bool> dataInputs_;  // port number -> data lines turned into inputs
    std::vector<Target> targets_;     // the few addresses in use, searched on every call
};

} // namespace lptio
