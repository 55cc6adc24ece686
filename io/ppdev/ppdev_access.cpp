// SPDX-License-Identifier: MIT
#include "io/ppdev/ppdev_access.h"

#include "io/lpt_registers.h"
#include "io/posix_files.h"
#include "io/ppdev/failure_messages.h"
#include "io/ppdev/port_holder.h"
#include "io/ppdev/ppdev_claim.h"
#include "text/printable_text.h"
#include "text/translate.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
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

PpdevAccess::PpdevAccess(std::string root) : root_(std::move(root)) {}

// Closing releases the claim and leaves every line as it is.
PpdevAccess::~PpdevAccess() {
    for (const auto& [number, fd] : claimedPorts_) {
        close(fd);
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

// A port that is already claimed fails at once; one taken between that look
// and PPCLAIM fails after ClaimWait. PPEXCL is not used: it refuses the port
// whenever any other driver is registered, the idle printer driver too.
int PpdevAccess::claim(const ParallelPort& port) {
    if (const auto open = claimedPorts_.find(port.number); open != claimedPorts_.end()) {
        return open->second;
    }
    const std::string device = deviceNode(root_, port.number);
    const int fd = openAboveStandardStreams(device, O_RDWR);
    if (fd < 0) {
        const int error = errno;
        throw PortAccessError(
            reasonOfErrno(error),
            deviceFailure(translate("Cannot open %1", printableCut(device)), device, error));
    }
    if (const std::string holder = activeDevice(root_, port.number); !holder.empty()) {
        close(fd);
        throw PortAccessError(Reason::Busy,
                              portBusy(device, describeHolder(root_, device, holder)));
    }
    const ClaimOutcome claimed = claimWithin(fd, ClaimWait);
    if (claimed.kind != ClaimOutcome::Granted) {
        close(fd); // takes a claim that was given up off the port's queue
        if (claimed.kind == ClaimOutcome::Failed) {
            throw PortAccessError(reasonOfErrno(claimed.error),
                                  deviceFailure(translate("Cannot claim %1", printableCut(device)),
                                                device, claimed.error));
        }
        throw PortAccessError(
            Reason::Busy,
            portBusy(device, describeHolder(root_, device, activeDevice(root_, port.number))));
    }
    claimedPorts_.emplace(port.number, fd);
    return fd;
}

// A transfer that fails drops the port, so that the next call starts afresh.
void PpdevAccess::failTransfer(bool writing, const Target& failed, int error) {
    const std::string device = deviceNode(root_, failed.portNumber);
    const std::string action = transferFailed(writing, failed.offset, device);
    const int number = failed.portNumber;
    close(claimedPorts_.at(number));
    claimedPorts_.erase(number);
    dataInputs_.erase(number);
    std::erase_if(targets_, [number](const Target& entry) { return entry.portNumber == number; });
    throw PortAccessError(reasonOfErrno(error), deviceFailure(action, device, error));
}

void PpdevAccess::write(std::uint16_t address, std::uint8_t value) {
    const Target& to = target(address);
    if (to.offset == lpt::StatusOffset) {
        return; // read-only on the hardware too: a write there changes nothing
    }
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
    const Target& from = target(address);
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
