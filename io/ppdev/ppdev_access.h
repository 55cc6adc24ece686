// SPDX-License-Identifier: MIT
#pragma once

#include "io/port_access.h"
#include "io/ppdev/parport_registry.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lptio {

class TurnKeeper;

// Reaches a port through the kernel's parallel-port device, /dev/parportN,
// which a user in group lp may use without root. The device is opened and
// claimed at the first call that needs it and kept for the run, and the claim
// is given back whenever another program opens the device to ask for it
// (TurnKeeper): the next call then claims it again in turn, so that several
// programs can take turns on one port. While a program has the port claimed it
// also holds a lock on the device (an open-file-description lock, which every
// user of the device may take and which the kernel lets go when the program
// ends): the lock says that the holder takes turns, and its release that the
// port is free again. Each claim gives the control lines and data direction
// back as this program left them (the kernel keeps them per program); opening,
// claiming and closing never touch the data register. A port that another
// program keeps for longer than its wait (PartnerWait for one that takes turns,
// TurnWait for one that does not), or whose claim waits for longer than
// ClaimWait, is reported busy, and the next calls try afresh without waiting
// for a while (RefusedFor, doubled at each refusal in a row up to
// RefusedAtMost), so that a program which polls is told at once. The control
// register reads and writes the four control lines (bits 0 to 3) and, as a
// PC's own register does, the data lines' direction (bit 5, ppdev's
// PPDATADIR) on a port that has a bidirectional mode; the kernel keeps the
// interrupt bit.
class PpdevAccess : public PortAccess {
public:
    // A free port is claimed in well under a millisecond. Short, because every
    // other ppdev call of the machine waits behind a waiting claim, and so that
    // a call which then names the holder stays within about 100 ms.
    static constexpr std::chrono::milliseconds ClaimWait{20};
    // A holder that does not take turns (another ppdev program, the printer
    // driver printing) is named after this long.
    static constexpr std::chrono::milliseconds TurnWait{60};
    // One that takes turns gives the port back within a millisecond or so of
    // a knock on an idle machine. This bound is for a loaded or emulated one,
    // and for a holder that was stopped (Ctrl+Z in its terminal).
    static constexpr std::chrono::seconds PartnerWait{2};
    static constexpr std::chrono::milliseconds KnockEvery{10};
    // A program that gave the port back lets the one that asked claim it
    // first, for up to this long, so that one which polls fast cannot take
    // the port straight back at each call and keep the other waiting.
    static constexpr std::chrono::milliseconds YieldFor{20};
    static constexpr std::chrono::seconds RefusedFor{1};
    static constexpr std::chrono::seconds RefusedAtMost{8};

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

    using Clock = std::chrono::steady_clock;
    struct Device {
        int fd;
        bool held; // claimed now, not given back
        Clock::time_point givenBack;
    };

    const Target& target(std::uint16_t address);
    int claim(const ParallelPort& port);
    bool takeTurn(int portNumber, int fd, Clock::time_point yieldUntil);
    [[noreturn]] void refuse(int portNumber, Clock::time_point now);
    void holdTurn(const Target& target);
    void giveBack(int portNumber);
    void settleAsked();
    struct Settle {
        PpdevAccess& access;
        ~Settle() { access.settleAsked(); }
    };
    void dropPort(int portNumber);
    [[noreturn]] void failTransfer(bool writing, const Target& target, int error);
    void setDataDirection(const Target& to, bool inputs);

    std::string root_;
    std::mutex turn_; // a call and the keeper's giving back take turns
    // Ports another program asked for, by bit: given back by the keeper when no
    // call runs, else by the call as it ends, so that the keeper never waits.
    std::atomic<std::uint64_t> asked_{0};
    std::map<int, Device> claimedPorts_; // port number -> its device
    std::map<int, bool> dataInputs_;     // port number -> data lines turned into inputs
    struct Refusal {
        Clock::time_point until; // when to wait for the port again
        Clock::duration lasts;
    };
    std::map<int, Refusal> refused_; // port number -> its refusal
    std::vector<Target> targets_;    // the few addresses in use, searched on every call
    std::unique_ptr<TurnKeeper> keeper_;
};

} // namespace lptio
