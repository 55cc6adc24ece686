// SPDX-License-Identifier: MIT
#include "io/virtual/virtual_port.h"

#include "io/port_access.h"
#include "io/virtual/port_file_policy.h"
#include "io/virtual/virtual_port_file.h"
#include "text/translate.h"

#include <cstdlib>
#include <optional>
#include <span>

namespace lptio {

const VirtualPort::Registers VirtualPort::Fresh{0x00, IdleStatus, IdleControl,
                                                std::uint8_t(~IdleOutside), 0};
static_assert(std::uint8_t(~VirtualPort::IdleOutside) == 0, "an old file's 0 is nothing driven");

namespace {
constexpr unsigned Write = port_file::WritePatienceMs;
// How often a port that reads adds its reads to the file's count: a write of
// the file at every read would cost more than the read itself.
constexpr auto AddReadsEvery = std::chrono::seconds(1);
} // namespace

// Where the port lives: virtual_port_path_{posix,win32}.cpp.

VirtualPort::VirtualPort(const std::string& path)
    : path_(path), file_(std::make_unique<PortFile>(path, std::as_bytes(std::span(&Fresh, 1)))) {}

// The reads not yet counted go to the file, if it takes them within a write's wait.
VirtualPort::~VirtualPort() {
    if (uncounted_ > 0) {
        try {
            const std::lock_guard turn(turn_);
            addReads(true, 0);
        } catch (...) {
        }
    }
}

// A failed open keeps the old file, so the next call tries again.
PortFile& VirtualPort::file() const {
    if (!file_->isAtPath()) {
        file_ = std::make_unique<PortFile>(path_, std::as_bytes(std::span(&Fresh, 1)));
        known_.reset();
        uncounted_ = 0; // reads of a file that is gone
        lastCount_ = 0;
        added_.reset();
    }
    return *file_;
}

// A count lower than the one last seen: the port was reset since, and the
// reads made before it count no more.
void VirtualPort::seen(const Registers& registers) const {
    if (registers.statusReads < lastCount_) {
        uncounted_ = 0;
    }
    lastCount_ = registers.statusReads;
}

// The registers, from memory while nothing can have changed them since they
// were last read: no event on the file or its name, and no one holding the
// lock for a change, which is then waited for as a read waits. Otherwise the
// whole file under the shared lock, after the path's checks. Windows has no
// such events, and its ReadFile under Wine does not keep out a read of a range
// another handle has locked: there every read is the open, the checks and the
// locked read, with no write.
VirtualPort::Registers VirtualPort::current() const {
    if (file_->unchanged() && known_ && !file_->changing()) {
        return *known_;
    }
    known_.reset();
    known_ = load();
    return *known_;
}

// The whole file under the shared lock, which keeps a change from tearing it.
VirtualPort::Registers VirtualPort::load() const {
    const PortFile& port = file();
    Registers registers;
    const PortFile::Lock lock = port.sharedLock(port_file::ReadPatienceMs);
    port.read(std::as_writable_bytes(std::span(&registers, 1)));
    seen(registers);
    return registers;
}

// Adds the reads not yet counted and more to the file's count, under the
// exclusive lock, and gives the registers as written; none when the lock is
// not free and a read does not wait for it (it tries again at the next). No
// other port writes while the lock is held: a write seen by then is this one.
std::optional<VirtualPort::Registers> VirtualPort::addReads(bool wait, std::uint32_t more) {
    const PortFile& port = *file_;
    const PortFile::Lock lock = wait ? port.exclusiveLock(Write) : port.exclusiveLockIfFree();
    if (!lock.held()) {
        return std::nullopt;
    }
    known_.reset();
    Registers registers;
    port.read(std::as_writable_bytes(std::span(&registers, 1)));
    seen(registers);
    registers.statusReads += uncounted_ + more;
    port.write(std::as_bytes(std::span(&registers, 1)));
    uncounted_ = 0;
    lastCount_ = registers.statusReads;
    added_ = Clock::now();
    if (port.unchanged(true)) {
        known_ = registers;
    }
    return registers;
}

// The whole file is read and written back under the exclusive lock: no change
// of another process is lost, the reads not yet counted go with it, and a
// write that races the file being cut short puts back the registers it read
// instead of leaving zeros that nobody wrote.
template <typename Change> void VirtualPort::update(Change change, unsigned patienceMs) {
    const std::lock_guard turn(turn_);
    const PortFile& port = file();
    known_.reset();
    Registers registers;
    const PortFile::Lock lock = port.exclusiveLock(patienceMs);
    port.read(std::as_writable_bytes(std::span(&registers, 1)));
    seen(registers);
    registers.statusReads += uncounted_;
    change(registers);
    port.write(std::as_bytes(std::span(&registers, 1)));
    if (uncounted_ > 0) {
        added_ = Clock::now();
    }
    uncounted_ = 0;
    lastCount_ = registers.statusReads;
    if (port.unchanged(true)) {
        known_ = registers;
    }
}

std::uint8_t VirtualPort::data() const {
    const std::lock_guard turn(turn_);
    return current().data;
}
std::uint8_t VirtualPort::status() const {
    const std::lock_guard turn(turn_);
    return current().status;
}
std::uint8_t VirtualPort::control() const {
    const std::lock_guard turn(turn_);
    return current().control;
}
std::uint8_t VirtualPort::outside() const {
    const std::lock_guard turn(turn_);
    return std::uint8_t(~current().notOutside);
}
std::uint8_t VirtualPort::dataLines() const {
    return snapshot().dataLines();
}
VirtualPort::Snapshot VirtualPort::snapshot() const {
    const std::lock_guard turn(turn_);
    const Registers registers = current();
    return {registers.data, std::uint8_t(~registers.notOutside), registers.status,
            registers.control};
}
void VirtualPort::setData(std::uint8_t value) {
    update([&](Registers& registers) { registers.data = value; }, Write);
}
void VirtualPort::setStatus(std::uint8_t value) {
    update([&](Registers& registers) { registers.status = value; }, Write);
}
void VirtualPort::setStatusBits(std::uint8_t mask, std::uint8_t value) {
    update(
        [&](Registers& registers) {
            registers.status = std::uint8_t((registers.status & ~mask) | (value & mask));
        },
        Write);
}
void VirtualPort::flipStatusBits(std::uint8_t mask) {
    update([&](Registers& registers) { registers.status ^= mask; }, Write);
}
void VirtualPort::setControl(std::uint8_t value) {
    update([&](Registers& registers) { registers.control = value; }, Write);
}
void VirtualPort::setOutside(std::uint8_t value) {
    setOutsideBits(0xFF, value);
}
void VirtualPort::setOutsideBits(std::uint8_t mask, std::uint8_t value) {
    update(
        [&](Registers& registers) {
            const auto outside = std::uint8_t((~registers.notOutside & ~mask) | (value & mask));
            registers.notOutside = std::uint8_t(~outside);
        },
        Write);
}

// A read that is due to add the reads to the count does it in the same calls
// where it can: the lock for the change, then the file read and written.
std::uint8_t VirtualPort::readStatus() {
    const std::lock_guard turn(turn_);
    const bool due = !added_ || Clock::now() - *added_ >= AddReadsEvery;
    if (due && known_) {
        if (!file_->unchanged()) {
            known_.reset();
        } else if (const auto registers = addReads(false, 1)) {
            return registers->status;
        }
    }
    const std::uint8_t status = current().status;
    ++uncounted_;
    if (due) {
        try {
            addReads(false, 0);
        } catch (const PortAccessError&) {
            // The read itself worked: its count goes with a later one.
        }
    }
    return status;
}

std::uint32_t VirtualPort::statusReads() const {
    const std::lock_guard turn(turn_);
    return load().statusReads + uncounted_;
}

void VirtualPort::reset() {
    update([](Registers& registers) { registers = Fresh; }, Write);
}

} // namespace lptio
