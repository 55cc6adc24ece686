// SPDX-License-Identifier: MIT
// lptsim: see and drive the virtual parallel port that lptpanel uses on
// machines without a real one.
#include "io/lpt_registers.h"
#include "io/port_access.h"
#include "io/virtual/virtual_port.h"
#include "text/console_text.h"
#include "text/standard_streams.h"
#include "text/translate.h"
#include "tools/console/byte_value.h"
#include "tools/console/interruption.h"
#include "tools/console/port_lines.h"
#include "tools/console/standard_output.h"
#include "tools/console/usage.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using lptio::translate;
using lptio::writeText;

#if defined(_WIN32)
// Only the help text uses this unexpanded form; the register printout and the watch heading show
// the path in real use.
constexpr const char* PortFileShown = "%LOCALAPPDATA%\\lptpanel-virtual-port";
#else
constexpr const char* PortFileShown = "$XDG_RUNTIME_DIR/lptpanel-virtual-port";
#endif

std::string help() {
    return translate(R"(Usage: lptsim [COMMAND]
See and drive the virtual parallel port that lptpanel uses when it runs with
its virtual port library.

  lptsim                 print the data, status and control registers
  lptsim watch           show the eight data lines as lamps, live, until Ctrl+C
  lptsim status VALUE    set the status register: exactly eight binary digits,
                         most significant first (01111000), a number 0-255
                         without leading zeros (120), or 0x00-0xFF (0x78)
  lptsim set LINE...     put status lines high, the others kept: ERROR,
                         SELECT, PAPER-OUT, ACK or BUSY in any case, or a pin
                         (15, 13, 12, 10, 11, or "pin 11")
  lptsim clear LINE...   put status lines low
  lptsim toggle LINE...  put status lines at their other level
  lptsim inputs VALUE    drive the data lines from outside, as switches on
                         them would: what a program reads from them while it
                         makes them inputs (control bit 5), a value as above
  lptsim reset           put the port back as a fresh one: data 00000000, status
                         01111000, control 00001100, nothing driven from
                         outside (inputs 11111111), no status reads counted
  lptsim --help          show this help
  lptsim --version       show the version

BUSY reads inverted in the status register: set, clear and toggle speak of the
lines' levels, as lptport does.
The port lives in %1, private to you.
Exit status: 0 done, 1 the port or the output failed, 2 a wrong command line.
)",
                     PortFileShown);
}

// printf's formatting, for writeText.
[[gnu::format(printf, 1, 2)]] std::string printed(const char* format, ...) {
    // The first vsnprintf pass only measures, the second writes. A va_list can't be reused once
    // vsnprintf has consumed it, so the second pass needs its own copy, taken before the first.
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    // A negative length means a formatting error; the text is then empty and the second pass has
    // room for the terminator alone.
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(arguments);
    return text;
}

using console::bits;
using lptio::lpt::DirectionBit;

// "NAME  VALUE  BITS": the names stay as they are, as scripts read these lines.
std::string registerLine(const char* name, std::uint8_t value) {
    return printed("%-8s %3u  %s\n", name, value, bits(value).c_str());
}

void printRegisters(const lptio::VirtualPort& port) {
    const lptio::VirtualPort::Snapshot registers = port.snapshot();
    console::print(registerLine("data", registers.data) + registerLine("status", registers.status) +
                   registerLine("control", registers.control));
    if (registers.control & DirectionBit) {
        console::print(registerLine("inputs", registers.outside) +
                       translate("the data lines are inputs (control bit 5): a program reads "
                                 "inputs from them, and data is driven on them again once they "
                                 "are outputs") +
                       "\n");
    }
    console::print(translate("status read %1 times; port file %2",
                             std::to_string(port.statusReads()), port.path()) +
                   "\n");
}

// set, clear and toggle: the status lines named, each at its level, in one change.
enum class Drive { Set, Clear, Toggle };

std::optional<Drive> driveNamed(const std::string& command) {
    if (command == "set") {
        return Drive::Set;
    }
    if (command == "clear") {
        return Drive::Clear;
    }
    if (command == "toggle") {
        return Drive::Toggle;
    }
    return std::nullopt;
}

// The status lines of the command line, or why one is none.
struct StatusLines {
    std::vector<console::Line> lines;
    std::string problem;
};

StatusLines statusLinesOf(int argc, char* argv[]) {
    StatusLines found;
    for (int at = 2; at < argc; ++at) {
        const std::optional<console::Line> line = console::lineNamed(argv[at]);
        if (!line) {
            found.problem = console::notALine(argv[at]);
            return found;
        }
        if (line->offset != lptio::lpt::StatusOffset) {
            found.problem = console::notFromOutside(*line);
            return found;
        }
        found.lines.push_back(*line);
    }
    return found;
}

void drive(lptio::VirtualPort& port, Drive how, const std::vector<console::Line>& lines) {
    std::uint8_t mask = 0;
    std::uint8_t levels = 0;
    for (const console::Line& line : lines) {
        const auto bit = std::uint8_t(1u << line.bit);
        // A line named twice is toggled twice, as lptport does.
        mask = how == Drive::Toggle ? std::uint8_t(mask ^ bit) : std::uint8_t(mask | bit);
        levels = line.withLevel(levels, how == Drive::Set);
    }
    if (how == Drive::Toggle) {
        port.flipStatusBits(mask);
    } else {
        port.setStatusBits(mask, levels);
    }
    console::print(registerLine("status", port.status()));
}

// What the outside drives on the data lines is there whichever way they are:
// a program reads it once it makes them inputs, as it would read switches
// wired to them.
void driveInputs(lptio::VirtualPort& port, std::uint8_t value) {
    port.setOutside(value);
    console::print(registerLine("inputs", value));
    if (!(port.control() & DirectionBit)) {
        console::print(translate("the data lines are outputs now: a program reads these inputs "
                                 "from them once it makes them inputs (control bit 5)") +
                       "\n");
    }
}

// The port's file may be removed, replaced or spoilt before or while
// watching: each failure is told once and watching goes on, so the lamps
// come (back) as soon as the port answers. A signal ends it; output that
// fails ends it too, with the reason.
void watch(const std::string& path) {
    console::Interruption interruption;
    const bool terminal = lptio::isConsole(stdout);
    // A lamp lit and a lamp dark. A Windows console's raster fonts lack the
    // circles: there, a block and a dot, which their code pages 437 and 850 and
    // the TrueType console fonts have, or plain characters in any other.
#if defined(_WIN32)
    const bool blocks = terminal && lptio::consoleShows(stdout, "\u2588\u00B7");
    const std::string lit = !terminal ? "\u25CF" : blocks ? "\u2588" : "#";
    const std::string dark = !terminal ? "\u25CB" : blocks ? "\u00B7" : ".";
#else
    const std::string lit = "\u25CF";
    const std::string dark = "\u25CB";
#endif
    console::print(translate("data lines D7..D0 of %1 (Ctrl+C ends)", path) + "\n");
    std::unique_ptr<lptio::VirtualPort> port;
    int shown = -1;
    std::string failure;
    // Twenty milliseconds between looks: a lamp as quick as the eye.
    const auto look = std::chrono::milliseconds(20);
    do {
        try {
            if (!port) {
                port = std::make_unique<lptio::VirtualPort>(path);
            }
            const lptio::VirtualPort::Snapshot registers = port->snapshot();
            const std::uint8_t data = registers.dataLines();
            const bool inputs = (registers.control & DirectionBit) != 0;
            failure.clear();
            if (data + (inputs ? 0x100 : 0) != shown) {
                std::string lamps;
                for (int bit = 7; bit >= 0; --bit) {
                    lamps += ((data >> bit) & 1 ? lit : dark) + " ";
                }
                // On a terminal the mark's room is blanked when it goes.
                const char* mark = inputs ? "  inputs" : terminal ? "        " : "";
                console::print(printed(terminal ? "\r%s  %3u  %s%s" : "%s  %3u  %s%s\n",
                                       lamps.c_str(), data, bits(data).c_str(), mark));
                shown = data + (inputs ? 0x100 : 0);
            }
        } catch (const lptio::PortAccessError& error) {
            if (failure != error.what()) {
                failure = error.what();
                writeText(stderr, std::string(terminal && shown >= 0 ? "\n" : "") +
                                      "lptsim: " + error.what() + "\n");
                shown = -1;
            }
        }
    } while (interruption.sleepUntil(std::chrono::steady_clock::now() + look));
    if (terminal) {
        console::print("\n");
    }
}

// What is wrong with the command line, if anything.
std::optional<std::string> misuse(int argc, char* argv[]) {
    if (argc == 1) {
        return std::nullopt;
    }
    const std::string command = argv[1];
    const int given = argc - 2;
    if (command == "watch" || command == "reset") {
        return given == 0 ? std::nullopt
                          : std::optional(translate("%1 takes no argument", command));
    }
    if (command == "status") {
        return given == 1 ? std::nullopt : std::optional(translate("status takes one value"));
    }
    if (command == "inputs") {
        return given == 1 ? std::nullopt : std::optional(translate("inputs takes one value"));
    }
    if (driveNamed(command)) {
        return given > 0 ? std::nullopt
                         : std::optional(
                               translate("%1 needs a status line, as %1 ACK or %1 busy", command));
    }
    return translate("unknown command '%1'", console::shownWord(command));
}

int run(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        console::print(help());
        return console::Done;
    }
    if (command == "--version") {
        console::print(console::versionText("lptsim"));
        return console::Done;
    }
    if (const std::optional<std::string> problem = misuse(argc, argv)) {
        return console::usageFailure("lptsim", *problem);
    }
    std::optional<std::uint8_t> status;
    if (command == "status" && !(status = console::parseByte(argv[2]))) {
        return console::usageFailure("lptsim", console::notAStatusByte(argv[2]));
    }
    std::optional<std::uint8_t> inputs;
    if (command == "inputs" && !(inputs = console::parseByte(argv[2]))) {
        return console::usageFailure("lptsim", console::notAByte(argv[2]));
    }
    const std::optional<Drive> how = driveNamed(command);
    StatusLines lines;
    if (how && !(lines = statusLinesOf(argc, argv)).problem.empty()) {
        return console::usageFailure("lptsim", lines.problem);
    }
    if (command == "watch") {
        watch(lptio::VirtualPort::defaultPath());
        return console::Done;
    }
    lptio::VirtualPort port;
    if (command == "reset") {
        port.reset();
        printRegisters(port);
    } else if (status) {
        port.setStatus(*status);
        console::print(registerLine("status", *status));
    } else if (inputs) {
        driveInputs(port, *inputs);
    } else if (how) {
        drive(port, *how, lines.lines);
    } else {
        printRegisters(port);
    }
    return console::Done;
}

} // namespace

int main(int argc, char* argv[]) {
    // Before anything opens a file: a closed stream must not become the port's.
    lptio::openClosedStandardStreams();
    try {
        const int status = run(argc, argv);
        console::finishOutput();
        return status;
    } catch (const lptio::Failure& failure) {
        std::fflush(stdout);
        writeText(stderr, std::string("lptsim: ") + failure.what() + "\n");
        return console::Failed;
    }
}
