// SPDX-License-Identifier: MIT
#pragma once

#include "io/lpt_registers.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace lptio {

class PortFile;

// A parallel port that exists only as a small file, so that every process of
// the user sees the same registers: $XDG_RUNTIME_DIR/lptpanel-virtual-port,
// mode 0600, made on first use. It never touches hardware. A change is made in
// the file itself, under a lock shared by every process that uses it, and every
// call first follows the path: when the file has been removed or replaced, the
// call opens the one the path names now, making a fresh one if there is none.
// A read answers from the registers it last read while the system tells that
// nothing has been done to the file or its name since (Linux) and no one holds
// the lock for a change; otherwise it reads the file again.
// Threads of one process may share a port: its calls take turns.
class VirtualPort {
public:
    // What a real port reads with nothing plugged in: its four pulled-up
    // status inputs high, BUSY high too, which the register shows inverted.
    static constexpr std::uint8_t IdleStatus = lpt::IdleStatus;
    static constexpr std::uint8_t IdleControl = lpt::IdleControl;
    // What the outside drives on the data lines of a fresh port: nothing, so
    // they read high while they are inputs.
    static constexpr std::uint8_t IdleOutside = lpt::IdleDataInputs;

    static constexpr const char* FileName = "lptpanel-virtual-port";

    // The file in XDG_RUNTIME_DIR (LOCALAPPDATA on Windows); throws
    // PortAccessError when there is no such folder.
    static std::string defaultPath();

    // Opens the port's file, making it first if there is none; throws
    // PortAccessError when it cannot, or when it is anything but a private
    // file of the user's own (mode 0600, one link, the port's size) in a folder
    // of theirs that no one else can write.
    explicit VirtualPort(const std::string& path = defaultPath());
    ~VirtualPort();
    VirtualPort(const VirtualPort&) = delete;
    VirtualPort& operator=(const VirtualPort&) = delete;

    const std::string& path() const { return path_; }

    // Each throws PortAccessError when the file cannot be read or written, or
    // when another process keeps it locked for longer than a call waits:
    // a second for a change, a quarter of one for a read, and up to eight
    // times as long while the system shows the holder waiting for a CPU.
    // data() is the byte last written to the data register, kept while the
    // control register's bit 5 (lpt::DirectionBit) makes the data lines inputs
    // and driven on them again once they are outputs. outside() is what an
    // outside circuit drives on them, which they carry while they are inputs.
    std::uint8_t data() const;
    std::uint8_t status() const;
    std::uint8_t control() const;
    std::uint8_t outside() const;
    // The data lines' levels, as a read of the data register gives them: data()
    // while they are outputs, outside() while they are inputs.
    std::uint8_t dataLines() const;
    // All of the above from one look at the file, for a view that shows them
    // together: never torn by a change between two calls.
    struct Snapshot {
        std::uint8_t data;
        std::uint8_t outside;
        std::uint8_t status;
        std::uint8_t control;
        std::uint8_t dataLines() const { return lpt::dataRead(data, outside, control); }
    };
    Snapshot snapshot() const;
    void setData(std::uint8_t value);
    void setStatus(std::uint8_t value);
    void setControl(std::uint8_t value);
    void setOutside(std::uint8_t value);
    // Each sets the bits in mask to those of value and keeps the others, in
    // one step, so that a change another process makes meanwhile is not lost.
    void setStatusBits(std::uint8_t mask, std::uint8_t value);
    void setOutsideBits(std::uint8_t mask, std::uint8_t value);
    // Turns the status bits in mask over, in one step.
    void flipStatusBits(std::uint8_t mask);

    // Counts every read of the status register, as a sign of who is polling.
    // The count is kept in memory and added to the file's at the first read of
    // a file, then at most once a second, with every change made through this
    // port, and when the port is destroyed: the file's count lags a reading
    // program by at most a second and loses no read of one that reads on or
    // ends normally, whatever the number of programs. A count the file shows
    // lower than before (lptsim reset) drops the reads not yet added.
    std::uint8_t readStatus();
    // The file's count and this port's reads not yet added to it.
    std::uint32_t statusReads() const;

    // Puts the idle registers back, nothing driven from outside and the
    // counter to 0, in the same file.
    void reset();

private:
    // The file's layout, in this machine's byte order.
    struct Registers {
        std::uint8_t data;
        std::uint8_t status;
        std::uint8_t control;
        // outside() inverted: a file made before the port had inputs holds 0
        // here, which reads as nothing driving them, as a fresh port's does.
        std::uint8_t notOutside;
        std::uint32_t statusReads;
    };
    static const Registers Fresh;
    using Clock = std::chrono::steady_clock;
    PortFile& file() const;
    Registers current() const;
    Registers load() const;
    void seen(const Registers& registers) const;
    std::optional<Registers> addReads(bool wait, std::uint32_t more);
    template <typename Change> void update(Change change, unsigned patienceMs);
    std::string path_;
    // The file lock excludes other opens of the file, not threads sharing this one.
    mutable std::mutex turn_;
    mutable std::unique_ptr<PortFile> file_;
    // The registers as last read or written, while the file tells that they still are.
    mutable std::optional<Registers> known_;
    // Status reads not yet added to the file's count, the count last seen in
    // the file, and when reads were last added (never, for a file just opened).
    mutable std::uint32_t uncounted_ = 0;
    mutable std::uint32_t lastCount_ = 0;
    mutable std::optional<Clock::time_point> added_;
};

} // namespace lptio
