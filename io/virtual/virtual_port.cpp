// SPDX-License-Identifier: MIT
#include "io/virtual/virtual_port.h"

#include "io/port_access.h"
#include "io/virtual/port_file_policy.h"
#include "io/virtual/virtual_port_file.h"
#include "text/translate.h"

#include <cstdlib>
#include <span>

namespace lptio {

// The file's layout, in this machine's byte order.
struct VirtualPort::Registers {
    std::uint8_t data;
    std::uint8_t status;
    std::uint8_t control;
    std::uint8_t reserved;
    std::uint32_t statusReads;
};

const VirtualPort::Registers VirtualPort::Fresh{0x00, IdleStatus, IdleControl, 0, 0};

namespace {
constexpr unsigned Write = port_file::WritePatienceMs;
}

// Where the port lives: virtual_port_path_{posix,win32}.cpp.

VirtualPort::VirtualPort(const std::string& path)
    : path_(path), file_(std::make_unique<PortFile>(path, std::as_bytes(std::span(&Fresh, 1)))) {}

VirtualPort::~VirtualPort() = default;

// A failed open keeps the old file, so the next call tries again.
PortFile& VirtualPort::file() const {
    if (!file_->isAtPath()) {
        file_ = std::make_unique<PortFile>(path_, std::as_bytes(std::span(&Fresh, 1)));
    }
    return *file_;
}

VirtualPort::Registers VirtualPort::load() const {
    const std::lock_guard turn(turn_);
    const PortFile& port = file();
    Registers registers;
    const PortFile::Lock lock = port.sharedLock(port_file::ReadPatienceMs);
    port.read(std::as_writable_bytes(std::span(&registers, 1)));
    return registers;
}

// The whole file is read and written back under the exclusive lock: no change
// of another process is lost, the counter counts every read, and a write that
// races the file being cut short puts back the registers it read instead of
// leaving zeros that nobody wrote.
template <typename Change> void VirtualPort::update(Change change, unsigned patienceMs) {
    const std::lock_guard turn(turn_);
    const PortFile& port = file();
    Registers registers;
    const PortFile::Lock lock = port.exclusiveLock(patienceMs);
    port.read(std::as_writable_bytes(std::span(&registers, 1)));
    change(registers);
    port.write(std::as_bytes(std::span(&registers, 1)));
}

std::uint8_t VirtualPort::data() const {
    return load().data;
}
std::uint8_t VirtualPort::status() const {
    return load().status;
}
std::uint8_t VirtualPort::control() const {
    return load().control;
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
void VirtualPort::setControl(std::uint8_t value) {
    update([&](Registers& registers) { registers.control = value; }, Write);
}

std::uint8_t VirtualPort::readStatus() {
    std::uint8_t status = 0;
    update(
        [&](Registers& registers) {
            ++registers.statusReads;
            status = registers.status;
        },
        port_file::ReadPatienceMs); // a read, though it counts itself
    return status;
}

std::uint32_t VirtualPort::statusReads() const {
    return load().statusReads;
}

void VirtualPort::reset() {
    update([](Registers& registers) { registers = Fresh; }, Write);
}

} // namespace lptio
