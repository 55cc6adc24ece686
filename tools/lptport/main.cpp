// SPDX-License-Identifier: MIT
// lptport: the parallel port from a shell or a script, through the same
// binding and port library as lptpanel.
#include "io/lpt_registers.h"
#include "port/install_layout.h"
#include "port/port_error.h"
#include "port/port_library.h"
#include "text/console_text.h"
#include "text/printable_text.h"
#include "text/standard_streams.h"
#include "text/translate.h"
#include "tools/console/byte_value.h"
#include "tools/console/interruption.h"
#include "tools/console/standard_output.h"
#include "tools/lptport/lptport_core.h"
#include "tools/lptport/vcd_trace.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "text/windows_text.h"
#else
#include "io/posix_files.h"
#endif

namespace {

using namespace lptport;
using console::Done;
using console::Failed;
using console::Interruption;
using lptio::translate;
using Clock = std::chrono::steady_clock;

void tell(const std::string& message) {
    lptio::writeText(stderr, "lptport: " + message + "\n");
}

// A command with no end of its own rides through a port that fails for a
// while (another program holding it, a driver reloaded): it says once that
// the port fails and why, once when it answers again, and goes on.
class PortTrouble {
public:
    // Runs one port call: false when it did not reach the port.
    template <typename Call> bool attempt(Call call) {
        try {
            call();
        } catch (const port::PortError& error) {
            if (!failing_) {
                failing_ = true;
                tell(error.what());
            }
            return false;
        }
        if (failing_) {
            failing_ = false;
            tell(translate("the port answers again"));
        }
        return true;
    }
    // The status to end with: a port still failing is no success.
    int ending(int status) const { return failing_ ? Failed : status; }

private:
    bool failing_ = false;
};

// No parallel port: lptport's way on is its own --virtual.
std::string withVirtualOption(const std::string& message) {
    return translate("%1, or try the command on the virtual port first: add --virtual", message);
}

// The registers of the port the options name: the first, the N-th (on Linux
// at the base the kernel gives it), or the one at an address.
class Registers {
public:
    explicit Registers(const Options& options) : base_(baseOf(options)) {}
    std::uint16_t at(int offset) const { return std::uint16_t(base_ + offset); }
    std::uint16_t data() const { return at(lptio::lpt::DataOffset); }

private:
    static std::uint16_t baseOf(const Options& options) {
        if (options.address) {
            return *options.address;
        }
        const int number = options.portNumber.value_or(0);
        if (number == 0) {
            return lptio::lpt::Base; // the library finds the first port at LPT1's addresses
        }
#ifdef _WIN32
        static constexpr std::uint16_t Bases[] = {0x378, 0x278, 0x3BC};
        if (number < 3) {
            return Bases[number];
        }
        throw port::PortError(lptio::Reason::NoPort,
                              translate("Cannot reach parallel port %1: Windows numbers only "
                                        "LPT1 to LPT3 (--port 0 to 2): give another port by its "
                                        "base address, as --address 0xD010",
                                        std::to_string(number)));
#else
        const std::string table = "/proc/sys/dev/parport/parport" + std::to_string(number);
        const std::string line = lptio::firstLineOf(table + "/base-addr");
        unsigned base = 0;
        std::size_t digits = 0;
        while (digits < line.size() && digits < 6 && line[digits] >= '0' && line[digits] <= '9') {
            base = base * 10 + unsigned(line[digits++] - '0');
        }
        if (digits == 0 || base == 0 || base > 0xFFFD) {
            throw port::PortError(
                lptio::Reason::NoPort,
                translate("Cannot reach parallel port %1 (/dev/parport%1): the kernel has no such "
                          "port: see the ports it has in /proc/sys/dev/parport, or leave --port "
                          "out for the first",
                          std::to_string(number)));
        }
        return std::uint16_t(base);
#endif
    }

    std::uint16_t base_;
};

int write(const Options& options, port::PortLibrary& port, const Registers& registers,
          Interruption& interruption) {
    Pace pace(options.every);
    PortTrouble trouble;
    std::uint64_t n = 0;
    std::uint64_t late = 0;
    const auto writeAll = [&] {
        for (std::uint64_t round = 0; !options.repeat || round < *options.repeat; ++round) {
            for (const std::uint8_t value : options.values) {
                // Behind time nothing waits: every 256th write looks for a signal, a
                // system call that would otherwise cost a fifth of the top speed.
                if (n > 0) {
                    if (!interruption.sleepUntil(pace.next()) ||
                        (n % 256 == 0 && interruption.asked())) {
                        return;
                    }
                    late += pace.made(Clock::now());
                }
                if (options.openEnded()) {
                    trouble.attempt([&] { port.PortOut(registers.data(), value); });
                } else {
                    port.PortOut(registers.data(), value);
                }
                if (n == 0) {
                    // From the first write on: its call also loaded the port library.
                    pace.start(Clock::now());
                }
                ++n;
            }
        }
    };
    writeAll();
    if (options.reset) {
        port.PortOut(registers.data(), 0);
    }
    if (late > 0) {
        tell(translate("%1 of %2 writes came late", std::to_string(late), std::to_string(n)));
    }
    return trouble.ending(Done);
}

// data --input: the data lines as inputs for the command, outputs again at its
// end, however it ends; the port library refuses a port that cannot.
class DataInputs {
public:
    DataInputs(bool wanted, port::PortLibrary& port, const Registers& registers)
        : port_(port), control_(registers.at(lptio::lpt::ControlOffset)), wanted_(wanted) {
        if (wanted_) {
            const std::uint8_t control = port_.PortIn(control_);
            port_.PortOut(control_, control | lptio::lpt::DirectionBit);
        }
    }
    ~DataInputs() {
        if (wanted_) {
            try {
                const std::uint8_t control = port_.PortIn(control_);
                port_.PortOut(control_, control & ~lptio::lpt::DirectionBit);
            } catch (const port::PortError& error) {
                tell(error.what());
            }
        }
    }
    DataInputs(const DataInputs&) = delete;
    DataInputs& operator=(const DataInputs&) = delete;

private:
    port::PortLibrary& port_;
    std::uint16_t control_;
    bool wanted_;
};

// read, data and control: the register once, or watched.
int show(const Options& options, port::PortLibrary& port, const Registers& registers,
         Interruption& interruption) {
    const DataInputs inputs(options.input, port, registers);
    const int offset = shownRegister(options.command);
    const std::uint16_t address = registers.at(offset);
    const std::uint8_t lines = console::lineBits(offset);
    if (!options.watch) {
        const std::uint8_t value = port.PortIn(address);
        console::print(
            registerLine(options, offset, value, std::nullopt, std::chrono::system_clock::now()) +
            "\n");
        return Done;
    }
    Pace pace(options.every);
    PortTrouble trouble;
    std::optional<std::uint8_t> shown;
    for (bool first = true;; first = false) {
        std::uint8_t value = 0;
        // Bits that are no lines (status 2-0, control 7-4) are no change.
        if (trouble.attempt([&] { value = port.PortIn(address); }) &&
            (options.all || !shown || ((*shown ^ value) & lines) != 0)) {
            console::print(
                registerLine(options, offset, value, shown, std::chrono::system_clock::now()) +
                "\n");
            shown = value;
        }
        if (first) {
            pace.start(Clock::now());
        }
        if (!interruption.sleepUntil(pace.next()) || interruption.asked()) {
            return trouble.ending(Done);
        }
        pace.made(Clock::now());
    }
}

// set, clear and toggle: each register read once and written once.
int drive(const Options& options, port::PortLibrary& port, const Registers& registers) {
    for (const int offset : {lptio::lpt::DataOffset, lptio::lpt::ControlOffset}) {
        const bool touched = std::any_of(options.lines.begin(), options.lines.end(),
                                         [&](const Line& line) { return line.offset == offset; });
        if (!touched) {
            continue;
        }
        std::uint8_t value = port.PortIn(registers.at(offset));
        for (const Line& line : options.lines) {
            if (line.offset == offset) {
                const bool high = options.command == Command::Set     ? true
                                  : options.command == Command::Clear ? false
                                                                      : !line.highIn(value);
                value = line.withLevel(value, high);
            }
        }
        port.PortOut(registers.at(offset), value);
    }
    return Done;
}

// What the port's three registers read: for a wait on any line.
RegisterValues allRegisters(port::PortLibrary& port, const Registers& registers) {
    RegisterValues values{};
    for (int offset = 0; offset < lptio::lpt::RegisterCount; ++offset) {
        values[std::size_t(offset)] = port.PortIn(registers.at(offset));
    }
    return values;
}

bool anyLineChanged(const RegisterValues& before, const RegisterValues& now) {
    for (int offset = 0; offset < lptio::lpt::RegisterCount; ++offset) {
        const std::size_t at = std::size_t(offset);
        if (((before[at] ^ now[at]) & console::lineBits(offset)) != 0) {
            return true;
        }
    }
    return false;
}

int wait(const Options& options, port::PortLibrary& port, const Registers& registers,
         Interruption& interruption) {
    const Clock::time_point deadline =
        options.timeout ? console::after(Clock::now(), *options.timeout) : Clock::time_point::max();
    Pace pace(WaitInterval);
    PortTrouble trouble;
    const Line* line = options.lines.empty() ? nullptr : &options.lines[0];
    // What a change is measured from: the first look that reached the port.
    std::optional<RegisterValues> first;
    for (bool firstLook = true;; firstLook = false) {
        RegisterValues now{};
        const bool looked = trouble.attempt([&] {
            if (line) {
                now[std::size_t(line->offset)] = port.PortIn(registers.at(line->offset));
            } else {
                now = allRegisters(port, registers);
            }
        });
        if (looked) {
            if (!first) {
                first = now;
            }
            const bool done = options.until == Until::Change
                                  ? (line ? line->highIn(now[std::size_t(line->offset)]) !=
                                                line->highIn((*first)[std::size_t(line->offset)])
                                          : anyLineChanged(*first, now))
                                  : line->highIn(now[std::size_t(line->offset)]) ==
                                        (options.until == Until::High);
            if (done) {
                return Done;
            }
        }
        if (firstLook) {
            pace.start(Clock::now());
        }
        if (Clock::now() >= deadline) {
            if (!line) {
                tell(translate("no line changed before the timeout"));
            } else if (options.until == Until::Change) {
                tell(translate("pin %1 (%2) did not change before the timeout",
                               std::to_string(line->pin), lowered(line->name)));
            } else {
                tell(translate("pin %1 (%2) did not go %3 before the timeout",
                               std::to_string(line->pin), lowered(line->name),
                               options.until == Until::High ? "high" : "low"));
            }
            // A port that failed up to the end is the answer, not the timeout.
            return trouble.ending(TimedOut);
        }
        if (!interruption.sleepUntil(std::min(pace.next(), deadline))) {
            return WaitInterrupted;
        }
        pace.made(Clock::now());
    }
}

// A value on the data lines, or one line at its other level, held, then put back.
int pulse(const Options& options, port::PortLibrary& port, const Registers& registers,
          Interruption& interruption) {
    const bool ofLine = !options.lines.empty();
    const std::uint16_t address = ofLine ? registers.at(options.lines[0].offset) : registers.data();
    const std::uint8_t before = port.PortIn(address);
    const std::uint8_t held =
        ofLine ? options.lines[0].withLevel(before, !options.lines[0].highIn(before))
               : options.values[0];
    port.PortOut(address, held);
    // From the moment the value is on the lines: held at least as long as asked,
    // and never left there, also when a signal ends it early.
    interruption.sleepUntil(console::after(Clock::now(), options.hold));
    port.PortOut(address, before);
    if (options.reset) {
        port.PortOut(registers.data(), 0);
    }
    return Done;
}

// Where a trace goes: a file of the user's, or standard output; every write checked.
class TraceOutput {
public:
    explicit TraceOutput(const std::string& path) : path_(path) {
        if (path_ != "-") {
#ifdef _WIN32
            // The command line's UTF-8 path, as Windows names files: in UTF-16.
            file_ = _wfopen(lptio::wideFromUtf8(path_).c_str(), L"wb");
#else
            file_ = std::fopen(path_.c_str(), "wb");
#endif
            if (!file_) {
                failed(errno);
            }
        }
    }
    ~TraceOutput() {
        if (file_) {
            std::fclose(file_);
        }
    }
    TraceOutput(const TraceOutput&) = delete;
    TraceOutput& operator=(const TraceOutput&) = delete;

    // Each look's lines at once, so that a viewer or a pipe has them.
    void write(const std::string& text) {
        if (text.empty()) {
            return;
        }
        if (!file_) {
            console::print(text);
            return;
        }
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
            std::fflush(file_) != 0) {
            failed(errno);
        }
    }

    void finish() {
        if (file_) {
            std::FILE* file = std::exchange(file_, nullptr);
            if (std::fclose(file) != 0) {
                failed(errno);
            }
        }
    }

private:
    [[noreturn]] void failed(int error) const {
        throw lptio::Failure(lptio::Reason::OutputFailed,
                             translate("Cannot write the trace to %1: %2: choose a file in a "
                                       "folder you can write, on a disk with room",
                                       lptio::printableCut(path_, 200), std::strerror(error)));
    }

    std::string path_;
    std::FILE* file_ = nullptr;
};

std::string portDescription(const Options& options) {
    if (options.virtualPort) {
        return "the virtual port";
    }
    char text[40];
    if (options.address) {
        std::snprintf(text, sizeof text, "the port at 0x%X", unsigned(*options.address));
        return text;
    }
#ifdef _WIN32
    std::snprintf(text, sizeof text, "LPT%d", options.portNumber.value_or(0) + 1);
#else
    std::snprintf(text, sizeof text, "/dev/parport%d", options.portNumber.value_or(0));
#endif
    return text;
}

// Every line, looked at every --every, as a value change dump, until --for or a signal.
int trace(const Options& options, port::PortLibrary& port, const Registers& registers,
          Interruption& interruption) {
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    TraceOutput output(options.output);
    VcdTrace vcd(portDescription(options), duration_cast<microseconds>(options.every),
                 isoTime(std::chrono::system_clock::now()));
    output.write(vcd.header());
    // The first look must reach the port, as any command's first call must.
    const Clock::time_point start = Clock::now();
    output.write(vcd.sample(microseconds::zero(), allRegisters(port, registers)));
    const Clock::time_point deadline = options.hold > Duration::zero()
                                           ? console::after(start, options.hold)
                                           : Clock::time_point::max();
    Pace pace(options.every);
    pace.start(start);
    PortTrouble trouble;
    while (Clock::now() < deadline) {
        if (!interruption.sleepUntil(std::min(pace.next(), deadline)) || interruption.asked()) {
            break;
        }
        const Clock::time_point looked = Clock::now();
        if (looked >= deadline) {
            break;
        }
        pace.made(looked);
        RegisterValues now{};
        if (trouble.attempt([&] { now = allRegisters(port, registers); })) {
            output.write(vcd.sample(duration_cast<microseconds>(looked - start), now));
        }
    }
    const Clock::time_point ended = std::min(Clock::now(), deadline);
    output.write(vcd.end(duration_cast<microseconds>(ended - start)));
    output.finish();
    return trouble.ending(Done);
}

int run(const Options& options) {
    if (options.command == Command::Help) {
        console::print(helpText());
        return Done;
    }
    if (options.command == Command::Version) {
        console::print(console::versionText("lptport"));
        return Done;
    }
    // Before the port is reached: a signal from here on ends the command where it waits.
    Interruption interruption;
    const Registers registers(options);
    port::PortLibrary port(options.virtualPort ? port::virtualLibraryFile()
                                               : std::string(port::DefaultLibraryName),
                           withVirtualOption);
    switch (options.command) {
    case Command::Write:
        return write(options, port, registers, interruption);
    case Command::Read:
    case Command::Data:
    case Command::Control:
        return show(options, port, registers, interruption);
    case Command::Set:
    case Command::Clear:
    case Command::Toggle:
        return drive(options, port, registers);
    case Command::Wait:
        return wait(options, port, registers, interruption);
    case Command::Pulse:
        return pulse(options, port, registers, interruption);
    case Command::Trace:
        return trace(options, port, registers, interruption);
    case Command::Help:
    case Command::Version:
        break;
    }
    return Done;
}

} // namespace

int main(int argc, char* argv[]) {
    // Before anything opens a file: a closed stream must not become the port's.
    lptio::openClosedStandardStreams();
    try {
        const Options options = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
        const int status = run(options);
        console::finishOutput();
        return status;
    } catch (const UsageError& error) {
        return console::usageFailure("lptport", error.what());
    } catch (const lptio::Failure& failure) {
        std::fflush(stdout);
        tell(failure.what());
        return Failed;
    }
}
