// SPDX-License-Identifier: MIT
// lptport: the parallel port from a shell or a script, through the same
// binding and port library as lptpanel.
#include "port/port_error.h"
#include "port/port_library.h"
#include "port/registers.h"
#include "text/console_text.h"
#include "text/standard_streams.h"
#include "text/translate.h"
#include "tools/console/byte_value.h"
#include "tools/console/interruption.h"
#include "tools/console/standard_output.h"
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
using console::Done;
using console::Failed;
using console::Interruption;
using lptio::translate;
using Clock = std::chrono::steady_clock;

void printLine(std::uint8_t value, bool time) {
    const std::string stamp =
        time ? isoTime(std::chrono::system_clock::now()) + " " : std::string();
    console::print(stamp + console::bitsAndDecimal(value) + "\n");
}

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
                    trouble.attempt([&] { port.PortOut(port::DataPort, value); });
                } else {
                    port.PortOut(port::DataPort, value);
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
        port.PortOut(port::DataPort, 0);
    }
    if (late > 0) {
        tell(translate("%1 of %2 writes came late", std::to_string(late), std::to_string(n)));
    }
    return trouble.ending(Done);
}

int read(const Options& options, port::PortLibrary& port, Interruption& interruption) {
    if (!options.watch) {
        printLine(port.PortIn(port::StatusPort), options.time);
        return Done;
    }
    Pace pace(options.every);
    PortTrouble trouble;
    int shown = -1;
    for (bool first = true;; first = false) {
        std::uint8_t status = 0;
        if (trouble.attempt([&] { status = port.PortIn(port::StatusPort); }) &&
            (options.all || status != shown)) {
            printLine(status, options.time);
            shown = status;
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

int wait(const Options& options, port::PortLibrary& port, Interruption& interruption) {
    const Clock::time_point deadline =
        options.timeout ? console::after(Clock::now(), *options.timeout) : Clock::time_point::max();
    Pace pace(WaitInterval);
    PortTrouble trouble;
    for (bool first = true;; first = false) {
        std::uint8_t status = 0;
        if (trouble.attempt([&] { status = port.PortIn(port::StatusPort); }) &&
            lineHigh(*options.pin, status) == options.high) {
            return Done;
        }
        if (first) {
            pace.start(Clock::now());
        }
        if (Clock::now() >= deadline) {
            tell(translate("pin %1 (%2) did not go %3 before the timeout",
                           std::to_string(options.pin->number), options.pin->name,
                           options.high ? "high" : "low"));
            // A port that failed up to the end is the answer, not the timeout.
            return trouble.ending(TimedOut);
        }
        if (!interruption.sleepUntil(std::min(pace.next(), deadline))) {
            return WaitInterrupted;
        }
        pace.made(Clock::now());
    }
}

int pulse(const Options& options, port::PortLibrary& port, Interruption& interruption) {
    const std::uint8_t before = port.PortIn(port::DataPort);
    port.PortOut(port::DataPort, options.values[0]);
    // From the moment the value is on the lines: held at least as long as asked,
    // and never left there, also when a signal ends it early.
    interruption.sleepUntil(console::after(Clock::now(), options.hold));
    port.PortOut(port::DataPort, before);
    if (options.reset) {
        port.PortOut(port::DataPort, 0);
    }
    return Done;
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
    port::PortLibrary port(libraryFor(options.virtualPort), withVirtualOption);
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
