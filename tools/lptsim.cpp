// SPDX-License-Identifier: MIT
// lptsim: see and drive the virtual parallel port that lptpanel uses on
// machines without a real one.
#include "io/port_access.h"
#include "io/virtual/virtual_port.h"
#include "text/console_text.h"
#include "text/standard_streams.h"
#include "text/translate.h"
#include "tools/console/byte_value.h"
#include "tools/console/interruption.h"
#include "tools/console/standard_output.h"
#include "tools/console/usage.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using lptio::translate;
using lptio::writeText;

#if defined(_WIN32)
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
  lptsim reset           put the port back as a fresh one: data 00000000, status
                         01111000, control 00001100, no status reads counted
  lptsim --help          show this help
  lptsim --version       show the version

The port lives in %1, private to you.
Exit status: 0 done, 1 the port or the output failed, 2 a wrong command line.
)",
                     PortFileShown);
}

// printf's formatting, for writeText.
[[gnu::format(printf, 1, 2)]] std::string printed(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(arguments);
    return text;
}

using console::bits;

void printRegisters(const lptio::VirtualPort& port) {
    const std::uint8_t data = port.data();
    const std::uint8_t status = port.status();
    const std::uint8_t control = port.control();
    console::print(printed("data     %3u  %s\nstatus   %3u  %s\ncontrol  %3u  %s\n", data,
                           bits(data).c_str(), status, bits(status).c_str(), control,
                           bits(control).c_str()));
    // The register names stay as they are: scripts read these lines.
    console::print(translate("status read %1 times; port file %2",
                             std::to_string(port.statusReads()), port.path()) +
                   "\n");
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
            const std::uint8_t data = port->data();
            failure.clear();
            if (data != shown) {
                std::string lamps;
                for (int bit = 7; bit >= 0; --bit) {
                    lamps += ((data >> bit) & 1 ? lit : dark) + " ";
                }
                console::print(printed(terminal ? "\r%s  %3u  %s" : "%s  %3u  %s\n", lamps.c_str(),
                                       data, bits(data).c_str()));
                shown = data;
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
        console::print(printed("status   %3u  %s\n", *status, bits(*status).c_str()));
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
