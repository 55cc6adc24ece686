// SPDX-License-Identifier: MIT
// lptport: the parallel port from a shell or a script, through the same
// binding and port library as lptpanel.
#include "port/port_error.h"
#include "port/port_library.h"
#include "port/registers.h"
#include "text/console_text.h"
#include "text/translate.h"
#include "tools/console/interruption.h"
#include "tools/lptport/lptport_core.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include "port/library_search_win32.h"
#include "text/windows_text.h"
#else
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#endif

namespace {

using namespace lptport;
using lptio::translate;
using lptio::writeText;
using Clock = std::chrono::steady_clock;

// Exit statuses.
constexpr int Done = 0;
constexpr int PortFailed = 1; // also: wait timed out
constexpr int Misused = 2;
constexpr int WaitInterrupted = 130; // as a shell reports a command ended by Ctrl+C

int usageError(const std::string& message) {
    writeText(stderr, "lptport: " + message + "\n" + translate("Try 'lptport --help'.") + "\n");
    return Misused;
}

void printLine(std::uint8_t value, bool time) {
    const std::string stamp =
        time ? isoTime(std::chrono::system_clock::now()) + " " : std::string();
    writeText(stdout, stamp + formatByte(value) + "\n");
    std::fflush(stdout);
}

// The port library's name: the virtual port's is found first as lptpanel-virtual
// finds it, its folder put before the others.
std::string libraryFor(bool virtualPort) {
#ifdef _WIN32
    if (virtualPort) {
        return lptio::utf8FromWide(port::platform::programFolder()) + "virtual\\" +
               port::DefaultLibraryName;
    }
#else
    if (virtualPort) {
        std::error_code error;
        const std::filesystem::path program =
            std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            throw port::PortError(
                lptio::Reason::LibraryMissing,
                translate("Cannot reach the virtual port: the program's own file is unknown "
                          "(%1): mount /proc, or start lptport with "
                          "LD_LIBRARY_PATH naming the virtual port's "
                          "library folder",
                          error.message()));
        }
        const std::string folder =
            (program.parent_path() / ".." / LPTPANEL_PRIVATE_LIBDIR / "virtual")
                .lexically_normal()
                .string();
        const char* old = std::getenv("LD_LIBRARY_PATH");
        const std::string path = old && *old ? folder + ":" + old : folder;
        setenv("LD_LIBRARY_PATH", path.c_str(), 1);
    }
#endif
    return port::DefaultLibraryName;
}

int write(const Options& options, port::PortLibrary& port, Interruption& interruption) {
    Schedule schedule{Clock::now(), options.every};
    std::uint64_t n = 0;
    std::uint64_t late = 0;
    const auto writeAll = [&] {
        for (std::uint64_t round = 0; !options.repeat || round < *options.repeat; ++round) {
            for (const std::uint8_t value : options.values) {
                // Behind time nothing waits: every 256th write looks for Ctrl+C, a
                // system call that would otherwise cost a fifth of the top speed.
                if (n > 0 && (!interruption.sleepUntil(schedule.due(n)) ||
                              (n % 256 == 0 && interruption.asked()))) {
                    return;
                }
                late += schedule.late(n, Clock::now());
                port.PortOut(port::DataPort, value);
                if (n == 0) {
                    // From the first write on: its call also loaded the port library.
                    schedule.start = Clock::now();
                }
                ++n;
            }
        }
    };
    writeAll();
    if (options.reset) {
        port.PortOut(port::DataPort, 0);
    }
    if (late > 0) {
        writeText(stderr, "lptport: " +
                              translate("%1 of %2 writes came late", std::to_string(late),
                                        std::to_string(n)) +
                              "\n");
    }
    return Done;
}

int read(const Options& options, port::PortLibrary& port, Interruption& interruption) {
    if (!options.watch) {
        printLine(port.PortIn(port::StatusPort), options.time);
        return Done;
    }
    const Schedule schedule{Clock::now(), options.every};
    int shown = -1;
    for (std::uint64_t n = 1;; ++n) {
        const std::uint8_t status = port.PortIn(port::StatusPort);
        if (options.all || status != shown) {
            printLine(status, options.time);
            shown = status;
        }
        if (!interruption.sleepUntil(schedule.due(n)) || interruption.asked()) {
            return Done;
        }
    }
}

int wait(const Options& options, port::PortLibrary& port, Interruption& interruption) {
    const Clock::time_point start = Clock::now();
    const Schedule schedule{start, WaitInterval};
    for (std::uint64_t n = 1;; ++n) {
        if (lineHigh(*options.pin, port.PortIn(port::StatusPort)) == options.high) {
            return Done;
        }
        Clock::time_point next = schedule.due(n);
        if (options.timeout) {
            const Clock::time_point deadline =
                start + std::chrono::duration_cast<Clock::duration>(*options.timeout);
            if (Clock::now() >= deadline) {
                writeText(stderr, "lptport: " +
                                      translate("pin %1 (%2) did not go %3 before the timeout",
                                                std::to_string(options.pin->number),
                                                options.pin->name, options.high ? "high" : "low") +
                                      "\n");
                return PortFailed;
            }
            next = std::min(next, deadline);
        }
        if (!interruption.sleepUntil(next)) {
            return WaitInterrupted;
        }
    }
}

int pulse(const Options& options, port::PortLibrary& port, Interruption& interruption) {
    const std::uint8_t before = port.PortIn(port::DataPort);
    port.PortOut(port::DataPort, options.values[0]);
    // From the moment the value is on the lines: held at least as long as asked.
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(options.hold);
    if (interruption.sleepUntil(end)) {
        port.PortOut(port::DataPort, before);
    }
    if (options.reset) {
        port.PortOut(port::DataPort, 0);
    }
    return Done;
}

int run(const Options& options) {
    // Before the port is reached: Ctrl+C from here on ends the command where it waits.
    Interruption interruption;
    port::PortLibrary port(libraryFor(options.virtualPort));
    switch (options.command) {
    case Command::Write:
        return write(options, port, interruption);
    case Command::Read:
        return read(options, port, interruption);
    case Command::Wait:
        return wait(options, port, interruption);
    case Command::Pulse:
        return pulse(options, port, interruption);
    case Command::Data:
        printLine(port.PortIn(port::DataPort), options.time);
        return Done;
    default:
        return Misused;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    Options options;
    try {
        options = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        return usageError(error.what());
    }
    if (options.command == Command::Help) {
        writeText(stdout, helpText());
        return Done;
    }
    if (options.command == Command::Version) {
        writeText(stdout, "lptport " LPTPANEL_VERSION "\n");
        return Done;
    }
    try {
        return run(options);
    } catch (const lptio::Failure& failure) {
        std::fflush(stdout);
        writeText(stderr, std::string("lptport: ") + failure.what() + "\n");
        return PortFailed;
    }
}
