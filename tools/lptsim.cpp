// SPDX-License-Identifier: MIT
// lptsim: see and drive the virtual parallel port that lptpanel uses on
// machines without a real one.
#include "io/port_access.h"
#include "io/virtual/virtual_port.h"
#include "text/console_text.h"
#include "text/translate.h"

#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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
  lptsim status VALUE    set the status register: eight binary digits, most
                         significant first (01111000), or a number 0-255
  lptsim reset           put the port back as a fresh one: data 00000000, status
                         01111000, control 00001100, no status reads counted
  lptsim --help          show this help
  lptsim --version       show the version

The port lives in %1, private to you.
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

// Most significant bit first, so 120 gives 01111000, the same order parseStatus reads.
std::string bits(std::uint8_t value) {
    std::string text;
    for (int bit = 7; bit >= 0; --bit) {
        text += (value >> bit) & 1 ? '1' : '0';
    }
    return text;
}

// Eight binary digits, or a decimal number from 0 to 255.
std::optional<std::uint8_t> parseStatus(const std::string& text) {
    // Length decides the base: 00000101 is binary and gives 5, while 101 falls through to the
    // decimal branch and gives 101.
    if (text.size() == 8 && text.find_first_not_of("01") == std::string::npos) {
        return static_cast<std::uint8_t>(std::stoul(text, nullptr, 2));
    }
    // std::stoul would accept leading blanks and signs and throws on empty or huge input. Letting
    // through only one to three digits rules all of that out, leaving 999 as the largest value to
    // range-check.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long value = std::stoul(text);
    return value <= 255 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(value))
                        : std::nullopt;
}

void printRegisters(const lptio::VirtualPort& port) {
    // Each register is read once, so its number and its binary digits on a line agree even if the
    // port changes meanwhile.
    const std::uint8_t data = port.data();
    const std::uint8_t status = port.status();
    const std::uint8_t control = port.control();
    writeText(stdout, printed("data     %3u  %s\nstatus   %3u  %s\ncontrol  %3u  %s\n", data,
                              bits(data).c_str(), status, bits(status).c_str(), control,
                              bits(control).c_str()));
    // The register names stay as they are: scripts read these lines.
    writeText(stdout, translate("status read %1 times; port file %2",
                                std::to_string(port.statusReads()), port.path()) +
                          "\n");
}

// Set by the signal handlers and polled by the loop in watch. A handler may portably write little
// beyond a volatile sig_atomic_t, so the handlers do nothing else.
volatile std::sig_atomic_t interrupted = 0;

// The port's file may be removed, replaced or spoilt before or while
// watching: each failure is told once and watching goes on, so the lamps
// come (back) as soon as the port answers.
void watch(const std::string& path) {
    std::signal(SIGINT, [](int) { interrupted = 1; });
    std::signal(SIGTERM, [](int) { interrupted = 1; });
    // On a terminal one line is redrawn in place; into a file or pipe each change gets its own
    // line.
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
    writeText(stdout, translate("data lines D7..D0 of %1 (Ctrl+C ends)", path) + "\n");
    std::fflush(stdout); // before any failure on stderr
    // Stays null while opening fails, so every pass tries again; once opened, the same object is
    // kept.
    std::unique_ptr<lptio::VirtualPort> port;
    // No byte equals -1, so the first successful read is drawn even when the data is 0.
    int shown = -1;
    std::string failure;
    while (!interrupted) {
        try {
            if (!port) {
                port = std::make_unique<lptio::VirtualPort>(path);
            }
            const std::uint8_t data = port->data();
            // Cleared only after a successful read, so the same failure is told again if it
            // returns after a recovery.
            failure.clear();
            if (data != shown) {
                std::string lamps;
                for (int bit = 7; bit >= 0; --bit) {
                    lamps += ((data >> bit) & 1 ? lit : dark) + " ";
                }
                // The number is padded to three places and the rest has a fixed count of
                // characters, so the text after \r covers the previous one completely.
                writeText(stdout, printed(terminal ? "\r%s  %3u  %s" : "%s  %3u  %s\n",
                                          lamps.c_str(), data, bits(data).c_str()));
                std::fflush(stdout);
                shown = data;
            }
        } catch (const lptio::PortAccessError& error) {
            if (failure != error.what()) {
                failure = error.what();
                // The cursor still stands at the end of the lamp line if one was drawn, so the
                // message first moves to a new line.
                writeText(stderr, std::string(terminal && shown >= 0 ? "\n" : "") +
                                      "lptsim: " + error.what() + "\n");
                // Forces a redraw after recovery even if the data lines have not changed.
                shown = -1;
            }
        }
        // Changes that come and go between two reads are not shown; the pause also sets roughly
        // how long an interrupt waits to be noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (terminal) {
        writeText(stdout, "\n");
    }
}

// Exit code 2 marks a wrong command line, apart from the 1 that main returns for port failures.
int usageError(const std::string& message) {
    writeText(stderr, "lptsim: " + message + "\n" + translate("Try 'lptsim --help'.") + "\n");
    return 2;
}

// What is wrong with the command line, if anything.
std::optional<std::string> misuse(int argc, char* argv[]) {
    if (argc == 1) {
        return std::nullopt;
    }
    const std::string command = argv[1];
    // Counts the arguments after the command itself.
    const int given = argc - 2;
    if (command == "watch" || command == "reset") {
        return given == 0 ? std::nullopt
                          : std::optional(translate("%1 takes no argument", command));
    }
    if (command == "status") {
        return given == 1 ? std::nullopt : std::optional(translate("status takes one value"));
    }
    return translate("unknown command '%1'", command);
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        writeText(stdout, help());
        return 0;
    }
    if (command == "--version") {
        writeText(stdout, "lptsim (lptpanel) " LPTPANEL_VERSION "\n" +
                              translate("MIT licence: free to use, change and share, with no "
                                        "warranty.") +
                              "\n");
        return 0;
    }
    // Must come before argv[2] is read below: once it passes, the status command is known to have
    // exactly one value.
    if (const std::optional<std::string> problem = misuse(argc, argv)) {
        return usageError(*problem);
    }
    // Filled only for the status command, so its presence later selects that branch; a value of 0
    // still counts as present.
    std::optional<std::uint8_t> status;
    if (command == "status" && !(status = parseStatus(argv[2]))) {
        return usageError(translate(
            "'%1' is no status byte: give eight binary digits or a number 0-255", argv[2]));
    }
    try {
        // Handled before a port is opened here, because watch opens its own and retries, whereas a
        // failure to open below ends the program with 1.
        if (command == "watch") {
            watch(lptio::VirtualPort::defaultPath());
            return 0;
        }
        lptio::VirtualPort port;
        if (command == "reset") {
            port.reset();
            printRegisters(port);
        } else if (status) {
            port.setStatus(*status);
            writeText(stdout, printed("status   %3u  %s\n", *status, bits(*status).c_str()));
        } else {
            // Reached only without a command, since misuse has turned away unknown ones.
            printRegisters(port);
        }
    } catch (const lptio::PortAccessError& error) {
        writeText(stderr, std::string("lptsim: ") + error.what() + "\n");
        return 1;
    }
    return 0;
}
