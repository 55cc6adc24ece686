// SPDX-License-Identifier: MIT
#include "io/ppdev/ppdev_access.h"

#include "io/lpt_registers.h"
#include "io/posix_files.h"
#include "io/ppdev/failure_messages.h"
#include "io/ppdev/port_holder.h"
#include "io/ppdev/ppdev_claim.h"
#include "io/ppdev/turn_keeper.h"
#include "text/printable_text.h"
#include "text/translate.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

namespace lptio {

namespace {

// Whole sentences, so that a translation can word each as its language needs.
std::string transferFailed(bool writing, int offset, const std::string& raw) {
    const std::string device = printableCut(raw);
    switch (offset) {
    case lpt::DataOffset:
        return writing ? translate("Cannot write the data register of %1", device)
                       : translate("Cannot read the data register of %1", device);
    case lpt::StatusOffset:
        return translate("Cannot read the status register of %1", device);
    default:
        return writing ? translate("Cannot write the control register of %1", device)
                       : translate("Cannot read the control register of %1", device);
    }
}

} // namespace

PpdevAccess::PpdevAccess(std::string root)
    : root_(std::move(root)),
      keeper_(std::make_unique<TurnKeeper>([this](int number) { giveBack(number); })) {}

// Closing releases the claim and leaves every line as it is.
PpdevAccess::~PpdevAccess() {
    keeper_.reset(); // no giving back once the devices start to close
    for (const auto& [number, device] : claimedPorts_) {
        close(device.fd);
    }
}

const PpdevAccess::Target& PpdevAccess::target(std::uint16_t address) {
    for (const Target& known : targets_) {
        if (known.address == address) {
            return known;
        }
    }
    const std::vector<ParallelPort> ports = listParallelPorts(root_);
    if (ports.empty()) {
        throw PortAccessError(Reason::NoPort, noParallelPort(root_));
    }
    const std::optional<PortRegister> where = locateRegister(ports, address);
    if (!where) {
        throw PortAccessError(Reason::NotARegister, notARegister(address, ports));
    }
    const int fd = claim(where->port);
    return targets_.emplace_back(Target{address, fd, where->offset, where->port.number});
}

// Opening the device is this program's first knock. PPEXCL is not used: it
// refuses the port whenever any other driver is registered, the idle printer
// driver too.
int PpdevAccess::claim(const ParallelPort& port) {
    if (const auto open = claimedPorts_.find(port.number); open != claimedPorts_.end()) {
        return open->second.fd;
    }
    const std::string device = deviceNode(root_, port.number);
    const int fd = openAboveStandardStreams(device, O_RDWR);
    if (fd < 0) {
        const int error = errno;
        throw PortAccessError(
            reasonOfErrno(error),
            deviceFailure(translate("Cannot open %1", printableCut(device)), device, error));
    }
    bool fromAnother = false;
    try {
        fromAnother = takeTurn(port.number, fd, {});
    } catch (...) {
        close(fd); // takes a claim that was given up off the port's queue
        throw;
    }
    claimedPorts_.emplace(port.number, Device{fd, true, {}});
    keeper_->watch(port.number, device, fromAnother);
    return fd;
}

namespace {

// The turn lock: the whole device, for writing, as a program that has the port
// claimed holds it. Where the system has no such locks, every program counts
// as taking it, and turns are asked for by knocks alone.
flock wholeDevice(short type) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

bool takeTurnLock(int fd) {
    flock lock = wholeDevice(F_WRLCK);
    while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR) {
            return errno != EAGAIN && errno != EACCES;
        }
    }
    return true;
}

void letTurnLockGo(int fd) {
    flock lock = wholeDevice(F_UNLCK);
    fcntl(fd, F_OFD_SETLK, &lock);
}

bool turnLockHeldElsewhere(int fd) {
    flock lock = wholeDevice(F_WRLCK);
    return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Short sleeps, growing to longest.
class Pause {
public:
    explicit Pause(std::chrono::microseconds longest) : longest_(longest) {}
    void operator()() {
        std::this_thread::sleep_for(next_);
        next_ = std::min(next_ * 2, longest_);
    }

private:
    std::chrono::microseconds longest_;
    std::chrono::microseconds next_{50};
};
// The turn lock is one cheap call to try, and its holder lets it go a fraction
// of a millisecond after a knock: tried often, it is taken soon after. A look
// at /proc costs more, and a holder that does not take turns is seldom quick.
constexpr std::chrono::microseconds LockTries{200};
constexpr std::chrono::microseconds ProcLooks{1000};

} // namespace

// Lets the program that asked claim the port first, until yieldUntil; then
// takes the turn lock, asking a holder that takes turns for the port by a
// knock every KnockEvery; then waits until no one has the port claimed, and
// claims it. Returns whether another program had it. PPCLAIM itself is made
// only on a free port: while it waits it holds the kernel's one lock of every
// ppdev device, so the holder could not give the port back. One taken between
// that look and PPCLAIM fails after ClaimWait.
bool PpdevAccess::takeTurn(int number, int fd, Clock::time_point yieldUntil) {
    const std::string device = deviceNode(root_, number);
    const bool gaveBack = yieldUntil != Clock::time_point{};
    Pause yieldPause(ProcLooks);
    while (gaveBack && Clock::now() < yieldUntil && !turnLockHeldElsewhere(fd) &&
           activeDevice(root_, number).empty()) {
        yieldPause();
    }
    const Clock::time_point started = Clock::now();
    const auto refusal = refused_.find(number);
    const bool patient = refusal == refused_.end() || started >= refusal->second.until;
    bool fromAnother = false;
    // Opening the device for a first claim has just knocked.
    Clock::time_point nextKnock = gaveBack ? started : started + KnockEvery;
    // Knocks go on while the holder's claim is seen too: where there is no
    // turn lock, they are what asks for the port.
    const auto waitFor = [&](Clock::duration patience, Pause& pause) {
        fromAnother = true;
        const Clock::time_point now = Clock::now();
        if (!patient || now - started >= patience) {
            refuse(number, now);
        }
        if (now >= nextKnock) {
            keeper_->knock(number, device);
            nextKnock = now + KnockEvery;
        }
        pause();
    };
    Pause lockPause(LockTries);
    while (!takeTurnLock(fd)) {
        waitFor(PartnerWait, lockPause);
    }
    try {
        Pause claimPause(ProcLooks);
        const Clock::time_point locked = Clock::now();
        while (!activeDevice(root_, number).empty()) {
            waitFor(locked - started + TurnWait, claimPause);
        }
        const ClaimOutcome claimed = claimWithin(fd, ClaimWait);
        if (claimed.kind == ClaimOutcome::Failed) {
            throw PortAccessError(reasonOfErrno(claimed.error),
                                  deviceFailure(translate("Cannot claim %1", printableCut(device)),
                                                device, claimed.error));
        }
        if (claimed.kind == ClaimOutcome::TimedOut) {
            refuse(number, Clock::now());
        }
    } catch (...) {
        letTurnLockGo(fd);
        throw;
    }
    refused_.erase(number);
    return fromAnother;
}

// Names the holder; the next calls do not wait for the port for a while, the
// longer the more often in a row it was refused.
void PpdevAccess::refuse(int number, Clock::time_point now) {
    const auto [found, first] = refused_.try_emplace(number, Refusal{now + RefusedFor, RefusedFor});
    if (Refusal& refusal = found->second; !first && now >= refusal.until) {
        refusal.lasts = std::min<Clock::duration>(refusal.lasts * 2, RefusedAtMost);
        refusal.until = now + refusal.lasts;
    }
    const std::string device = deviceNode(root_, number);
    throw PortAccessError(
        Reason::Busy, portBusy(device, describeHolder(root_, device, activeDevice(root_, number))));
}

// A port given back to another program is claimed again before a transfer.
void PpdevAccess::holdTurn(const Target& to) {
    Device& device = claimedPorts_.at(to.portNumber);
    if (device.held) {
        return;
    }
    try {
        takeTurn(to.portNumber, device.fd, device.givenBack + YieldFor);
    } catch (...) {
        dropPort(to.portNumber); // a claim given up stays queued until its device closes
        throw;
    }
    device.held = true;
}

// On the keeper's thread. PPRELEASE, as a program's own control lines come
// back with its next claim only so; a program whose PPCLAIM already waits for
// the port (one that does not take turns) holds every ppdev call back until it
// is granted, this one too.
void PpdevAccess::giveBack(int number) {
    asked_.fetch_or(std::uint64_t(1) << (number & 63));
    settleAsked();
}

// Whoever finds no call running gives the asked ports back: the keeper, or a
// call as it ends (the fences make one of them see the other's part).
void PpdevAccess::settleAsked() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    while (asked_.load() != 0 && turn_.try_lock()) {
        const std::uint64_t asked = asked_.exchange(0);
        for (auto& [number, device] : claimedPorts_) {
            if ((asked >> (number & 63)) & 1 && device.held && ioctl(device.fd, PPRELEASE) == 0) {
                // After the release, so that whoever takes the lock finds the port free.
                letTurnLockGo(device.fd);
                device.held = false;
                device.givenBack = Clock::now();
            }
        }
        turn_.unlock();
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
}

void PpdevAccess::dropPort(int number) {
    keeper_->unwatch(number);
    close(claimedPorts_.at(number).fd);
    claimedPorts_.erase(number);
    dataInputs_.erase(number);
    std::erase_if(targets_, [number](const Target& entry) { return entry.portNumber == number; });
}

// A transfer that fails drops the port, so that the next call starts afresh.
void PpdevAccess::failTransfer(bool writing, const Target& failed, int error) {
    const std::string device = deviceNode(root_, failed.portNumber);
    const std::string action = transferFailed(writing, failed.offset, device);
    dropPort(failed.portNumber);
    throw PortAccessError(reasonOfErrno(error), deviceFailure(action, device, error));
}

void PpdevAccess::write(std::uint16_t address, std::uint8_t value) {
    const Settle settle{*this}; // after the call, once its lock is let go
    const std::lock_guard<std::mutex> hold(turn_);
    const Target& to = target(address);
    if (to.offset == lpt::StatusOffset) {
        return; // read-only on the hardware too: a write there changes nothing
    }
    holdTurn(to);
    if (to.offset == lpt::ControlOffset) {
        setDataDirection(to, (value & lpt::DirectionBit) != 0);
    }
    unsigned char byte = to.offset == lpt::ControlOffset ? value & ~lpt::DirectionBit : value;
    const unsigned long request = to.offset == lpt::DataOffset ? PPWDATA : PPWCONTROL;
    if (ioctl(to.fd, request, &byte) != 0) {
        failTransfer(true, to, errno);
    }
}

// The kernel turns the data lines round with PPDATADIR only: PPWCONTROL keeps
// the control register's bit 5 to itself. A port without a bidirectional mode
// would take the request and still drive the lines, so it is refused first.
void PpdevAccess::setDataDirection(const Target& to, bool inputs) {
    bool& current = dataInputs_[to.portNumber];
    if (current == inputs) {
        return;
    }
    if (inputs) {
        const std::string modes = portModes(root_, to.portNumber);
        if (!hasBidirectionalData(modes)) {
            throw PortAccessError(Reason::NotSupported,
                                  noBidirectionalData(deviceNode(root_, to.portNumber), modes));
        }
    }
    int reverse = inputs ? 1 : 0;
    if (ioctl(to.fd, PPDATADIR, &reverse) != 0) {
        failTransfer(true, to, errno);
    }
    current = inputs;
}

std::uint8_t PpdevAccess::read(std::uint16_t address) {
    const Settle settle{*this}; // after the call, once its lock is let go
    const std::lock_guard<std::mutex> hold(turn_);
    const Target& from = target(address);
    holdTurn(from);
    static constexpr unsigned long requests[] = {PPRDATA, PPRSTATUS, PPRCONTROL};
    unsigned char byte = 0;
    if (ioctl(from.fd, requests[from.offset], &byte) != 0) {
        failTransfer(false, from, errno);
    }
    if (from.offset == lpt::ControlOffset && dataInputs_[from.portNumber]) {
        byte |= lpt::DirectionBit;
    }
    return byte;
}

} // namespace lptio
