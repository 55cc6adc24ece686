// SPDX-License-Identifier: MIT
// Checks run inside the test guest against its emulated parallel port: the
// program's own binding loads the real port library, and /dev/port (root
// only) gives an independent view of the registers. Prints "ok - ..." or
// "not ok - ..." per check; exits non-zero when any check failed.
#include "port/port_error.h"
#include "port/port_library.h"
#include "tests/hardware/claim_interception.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint16_t Data = 0x378;
constexpr std::uint16_t Status = 0x379;
constexpr std::uint16_t Control = 0x37A;
// How long a wait for a state may last before a check calls it a hang: far more
// than a sanitizer build in QEMU without KVM on a loaded two-core machine needs.
constexpr std::chrono::seconds HangGuard{120};
int failures = 0;

void check(bool passed, const std::string& what, const std::string& detail = {}) {
    std::printf("%s - %s%s%s\n", passed ? "ok" : "not ok", what.c_str(), detail.empty() ? "" : ": ",
                detail.c_str());
    std::fflush(stdout);
    failures += passed ? 0 : 1;
}

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// The independent path to the registers.
std::uint8_t peek(std::uint16_t address) {
    const int fd = open("/dev/port", O_RDONLY | O_CLOEXEC);
    std::uint8_t value = 0;
    if (fd < 0 || pread(fd, &value, 1, address) != 1) {
        std::perror("/dev/port");
        std::exit(2);
    }
    close(fd);
    return value;
}

void poke(std::uint16_t address, std::uint8_t value) {
    const int fd = open("/dev/port", O_WRONLY | O_CLOEXEC);
    if (fd < 0 || pwrite(fd, &value, 1, address) != 1) {
        std::perror("/dev/port");
        std::exit(2);
    }
    close(fd);
}

void roundTrip() {
    port::PortLibrary library;
    for (unsigned value : {0x00u, 0x01u, 0x55u, 0xAAu, 0x80u, 0xFFu, 0x02u}) {
        library.PortOut(Data, std::uint8_t(value));
        const unsigned seen = peek(Data);
        check(seen == value, "PortOut(888, " + hex(value) + ") lands in the data register",
              "read " + hex(seen));
    }
    const unsigned data = library.PortIn(Data);
    check(data == peek(Data), "PortIn(888) reads the data register", hex(data));

    const unsigned idle = library.PortIn(Status);
    check(idle == peek(Status), "PortIn(889) reads the status register", hex(idle));

    library.PortOut(Control, 0x0D); // STROBE high: the emulated printer answers on status
    const unsigned strobed = library.PortIn(Status);
    const unsigned strobedSeen = peek(Status);
    check(strobed == strobedSeen && strobed != idle, "PortIn(889) follows a status change",
          hex(strobed) + " then " + hex(strobedSeen));
    // The kernel keeps the control register's direction and interrupt bits to
    // itself: ppdev reads and writes the four control lines, bits 0 to 3.
    const unsigned control = library.PortIn(Control);
    const unsigned controlSeen = peek(Control);
    check(control == (controlSeen & 0x0F) && control == 0x0D,
          "PortIn(890) reads the four control lines",
          hex(control) + ", register " + hex(controlSeen));

    library.PortOut(Control, 0x0C); // STROBE low: each status read advances the handshake
    const unsigned first = library.PortIn(Status);
    const unsigned second = peek(Status);
    const unsigned third = library.PortIn(Status);
    check(first != second && second != third, "every PortIn(889) is a fresh read of the register",
          hex(first) + ", " + hex(second) + ", " + hex(third));

    const unsigned statusBefore = peek(Status);
    library.PortOut(Status, 0x00);
    check(peek(Status) == statusBefore && peek(Data) == 0x02,
          "a write to the status register changes nothing");
}

void lifecycleKeepsLevel() {
    poke(Data, 0x5A);
    const pid_t child = fork();
    if (child == 0) {
        port::PortLibrary library;
        std::_Exit(library.PortIn(Data) == 0x5A && library.PortIn(Status) != 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    check(WIFEXITED(status) && WEXITSTATUS(status) == 0,
          "a new process reads the level another path set");
    check(peek(Data) == 0x5A, "opening, claiming and the process ending leave the data lines",
          "read " + hex(peek(Data)));
    {
        port::PortLibrary library;
        library.PortOut(Data, 0xC3);
    }
    check(peek(Data) == 0xC3, "unloading the library leaves the level last written",
          "read " + hex(peek(Data)));
}

void expectWrite(std::uint8_t value) {
    port::PortLibrary library;
    try {
        library.PortOut(Data, value);
        check(true, "uid " + std::to_string(getuid()) + " writes " + hex(value));
    } catch (const port::PortError& error) {
        check(false, "uid " + std::to_string(getuid()) + " writes " + hex(value), error.what());
    }
}

struct TimedCall {
    std::string failure; // "" when the call reached the port
    long milliseconds;
};

template <typename Call> TimedCall timed(Call call) {
    const auto started = std::chrono::steady_clock::now();
    std::string failure;
    try {
        call();
    } catch (const port::PortError& error) {
        failure = error.what();
    }
    return {failure, long(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count())};
}

// "# timed WHAT: N ms": a figure for the benchmark summary, never a check.
void printTime(const std::string& what, long milliseconds) {
    std::printf("# timed %s: %ld ms\n", what.c_str(), milliseconds);
    std::fflush(stdout);
}

// Holds the port and reads the status register every 2 ms until killed, as a
// window does; the watchdog ends it should nobody ever do so. A call that
// fails while another program takes turns with it fails the checks.
void hold(const char* marker) {
    alarm(unsigned(10 * HangGuard.count()));
    port::PortLibrary library;
    library.PortIn(Status);
    std::fclose(std::fopen(marker, "w"));
    for (bool told = false;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const TimedCall call = timed([&] { library.PortIn(Status); });
        if (!call.failure.empty() && !told) {
            check(false, "the holding program's calls go on while others take turns", call.failure);
            told = true;
        }
    }
}

// COUNT calls, writes and reads in turn, while the program of hold() polls the
// port: each reaches the port, and each write is read back. How long a call
// that takes its turn lasts is a figure.
void takeTurns(int count) {
    port::PortLibrary library;
    std::vector<long> micros;
    std::string wrong;
    for (int call = 0; call < count; ++call) {
        const auto value = std::uint8_t(call * 37);
        const auto started = std::chrono::steady_clock::now();
        std::uint8_t seen = 0;
        const TimedCall result = timed([&] {
            library.PortOut(Data, value);
            seen = library.PortIn(Data);
        });
        micros.push_back(long(std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count()));
        if (wrong.empty() && (!result.failure.empty() || seen != value)) {
            wrong = "call " + std::to_string(call) + ": " +
                    (result.failure.empty() ? "read " + hex(seen) + " for " + hex(value)
                                            : result.failure);
        }
        // A program that polls leaves time between its calls, in which the other takes its turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    check(wrong.empty(),
          std::to_string(count) + " writes and reads back while another program polls the port",
          wrong);
    std::sort(micros.begin(), micros.end());
    std::printf("# turns: a write and a read, another program polling every 2 ms: median %ld us, "
                "slowest %ld us, of %d\n",
                micros[micros.size() / 2], micros.back(), count);
    printTime("write and read taking turns with a program that polls", micros.back() / 1000);
}

void expectFailure(const std::vector<std::string>& words) {
    port::PortLibrary library;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TimedCall result = timed(
            [&] { attempt == 0 ? library.PortOut(Data, 0x11) : void(library.PortIn(Status)); });
        bool holdsAll = !result.failure.empty();
        for (const std::string& word : words) {
            holdsAll = holdsAll && result.failure.find(word) != std::string::npos;
        }
        const std::string call = attempt == 0 ? "PortOut" : "PortIn";
        check(holdsAll, call + " fails saying " + words.front(),
              result.failure.empty() ? "it did not fail" : result.failure);
        printTime(call + " failing with " + words.front(), result.milliseconds);
    }
}

std::string firstLine(const std::string& path) {
    std::string line;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, file)) {
            line = buffer;
        }
        std::fclose(file);
    }
    return line.substr(0, line.find('\n'));
}

// Whether the kernel shows the process stopped.
bool stopped(pid_t pid) {
    const std::string stat = firstLine("/proc/" + std::to_string(pid) + "/stat");
    const auto afterName = stat.rfind(") ");
    return afterName != std::string::npos && stat.compare(afterName + 2, 1, "T") == 0;
}

// Stops the program of hold() while it has the port claimed: it cannot give
// the port back then, so a write waits for it and says the port is busy. The
// holder goes on afterwards; the next program takes its turn as before.
void stoppedHolder(pid_t holder) {
    const std::string active = "/proc/sys/dev/parport/parport0/devices/active";
    const auto deadline = std::chrono::steady_clock::now() + HangGuard;
    for (;;) {
        kill(holder, SIGSTOP);
        while (!stopped(holder) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (firstLine(active) != "none" || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        kill(holder, SIGCONT); // stopped between two turns: again
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    check(stopped(holder) && firstLine(active) != "none",
          "the holding program is stopped with the port claimed");
    port::PortLibrary library;
    const TimedCall refused = timed([&] { library.PortOut(Data, 0x66); });
    kill(holder, SIGCONT);
    check(refused.failure.find("port busy") != std::string::npos,
          "a write while the holder is stopped says the port is busy",
          refused.failure.empty() ? "it did not fail" : refused.failure);
    std::printf("# a stopped holder was waited for %ld ms\n", refused.milliseconds);
}

bool appears(const std::string& path, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    struct stat info {};
    while (stat(path.c_str(), &info) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The other program: told to (SIGUSR1), it claims the port and holds it until
// it is killed. MARKER.ready appears when it waits to be told, MARKER once it
// holds the port.
void contend(const std::string& marker) {
    prctl(PR_SET_NAME, "claimer");
    alarm(unsigned(10 * HangGuard.count())); // should nobody ever end it
    sigset_t cue;
    sigemptyset(&cue);
    sigaddset(&cue, SIGUSR1);
    sigprocmask(SIG_BLOCK, &cue, nullptr);
    const int fd = open("/dev/parport0", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::perror("/dev/parport0");
        std::exit(2);
    }
    std::fclose(std::fopen((marker + ".ready").c_str(), "w"));
    int cued = 0;
    sigwait(&cue, &cued);
    if (ioctl(fd, PPCLAIM) != 0) {
        std::perror("PPCLAIM");
        std::exit(2);
    }
    std::fclose(std::fopen(marker.c_str(), "w"));
    for (;;) {
        pause();
    }
}

// The other program claims the port right after the library has seen it free
// and before the library's own claim: the interception parks the library's
// PPCLAIM until the other program holds the port, so the race is met every
// time. Every call must then return, saying the port is busy and who holds it,
// and once the other program has ended a call must reach the port. How fast
// they return is a figure for the benchmark summary.
void claimRace(pid_t contender, const std::string& marker) {
    // A claim left waiting would hold every ppdev call of the machine, the
    // other program's release too: end rather than hang the guest. Longer than
    // all the waits below together, so that it only ever means that.
    alarm(unsigned(4 * HangGuard.count()));
    if (!appears(marker + ".ready", HangGuard)) {
        check(false, "the other program waits to claim the port",
              "no " + marker + ".ready within " + std::to_string(HangGuard.count()) + " s");
        return;
    }
    static std::atomic<bool> held{false}; // set on the supervising thread
    const bool intercepted = interceptPortClaims([contender, marker] {
        if (claimsParked() == 1) {
            kill(contender, SIGUSR1);
            held = appears(marker, HangGuard);
        }
    });
    if (!intercepted) {
        check(false, "PPCLAIM can be intercepted", std::strerror(errno));
        return;
    }
    port::PortLibrary library;
    // Bind both entry points first, on an address no port has, so that only the calls count.
    timed([&] { library.PortOut(0x1234, 0); });
    timed([&] { library.PortIn(0x1234); });

    // The library gives a claim up after a short wait. One it gives up before the
    // interception holds it never reaches the kernel, and the next call claims
    // afresh: call until a claim has been parked.
    const std::string holder = "claimer (pid " + std::to_string(contender) + ")";
    const auto deadline = std::chrono::steady_clock::now() + HangGuard;
    TimedCall raced{"", 0};
    int early = 0;
    while (claimsParked() == 0 && std::chrono::steady_clock::now() < deadline) {
        raced = timed([&] { library.PortOut(Data, 0x11); });
        early += claimsParked() == 0 ? 1 : 0;
    }
    check(claimsParked() == 1,
          "the library's claim is parked while the other program takes the port",
          std::to_string(claimsParked()) + " claims parked, " + std::to_string(early) +
              " given up before");
    // The supervisor counts a claim it let through once the kernel has it back.
    while (claimsLetThrough() < claimsParked() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    check(held && claimsLetThrough() == 1, "the library's claim met the port already taken",
          std::string(held ? "" : "the other program never took the port; ") +
              std::to_string(claimsLetThrough()) + " claims went on to the kernel");
    std::printf("# %d calls gave their claim up before it was parked\n", early);
    printTime("call whose claim met the port taken", raced.milliseconds);

    std::string unexpected;
    const auto expectBusy = [&](const TimedCall& result, const std::string& which) {
        if (unexpected.empty() && (result.failure.find("port busy") == std::string::npos ||
                                   result.failure.find(holder) == std::string::npos)) {
            unexpected = which + ": " + (result.failure.empty() ? "it succeeded" : result.failure);
        }
    };
    expectBusy(raced, "the call that met the race");
    for (int call = 0; call < 10; ++call) {
        const TimedCall result = timed(
            [&] { call % 2 == 0 ? library.PortOut(Data, 0x11) : void(library.PortIn(Status)); });
        printTime("call with the port held", result.milliseconds);
        expectBusy(result, "call " + std::to_string(call));
    }
    check(unexpected.empty(), "every such call reports the port busy, held by " + holder,
          unexpected);

    kill(contender, SIGTERM);
    TimedCall last{"not tried", 0};
    const auto freed = std::chrono::steady_clock::now() + HangGuard;
    while (!last.failure.empty() && std::chrono::steady_clock::now() < freed) {
        last = timed([&] { library.PortOut(Data, 0x66); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    check(last.failure.empty(), "once the other program has ended, a call reaches the port",
          last.failure);
    printTime("call once the port is free", last.milliseconds);
}

// await PATH: waits until PATH exists; exits 1 after the hang guard.
int await(const std::string& path) {
    if (appears(path, HangGuard)) {
        return 0;
    }
    std::printf("# no %s within %lld s\n", path.c_str(), static_cast<long long>(HangGuard.count()));
    return 1;
}

// as UID GID GROUP[,GROUP...]|- COMMAND...: the checks of another user.
void dropPrivileges(const char* uid, const char* gid, const std::string& groups) {
    std::vector<gid_t> list;
    for (std::size_t start = 0; groups != "-" && start < groups.size();) {
        const std::size_t comma = groups.find(',', start);
        list.push_back(gid_t(std::stoul(groups.substr(start, comma - start))));
        start = comma == std::string::npos ? groups.size() : comma + 1;
    }
    if (setgroups(list.size(), list.data()) != 0 || setgid(gid_t(std::stoul(gid))) != 0 ||
        setuid(uid_t(std::stoul(uid))) != 0) {
        std::perror("dropping privileges");
        std::exit(2);
    }
}

int usage() {
    std::fprintf(stderr, "usage: hw_checks [as UID GID GROUPS] round-trip | lifecycle | "
                         "write VALUE | fails WORD... | hold MARKER | turns COUNT | await PATH | "
                         "data-is VALUE | contend MARKER | race PID MARKER | stopped PID\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 5 && args[0] == "as") {
        dropPrivileges(args[1].c_str(), args[2].c_str(), args[3]);
        args.erase(args.begin(), args.begin() + 4);
    }
    if (args.empty()) {
        return usage();
    }
    const std::string& command = args[0];
    if (command == "round-trip") {
        roundTrip();
    } else if (command == "lifecycle") {
        lifecycleKeepsLevel();
    } else if (command == "write" && args.size() == 2) {
        expectWrite(std::uint8_t(std::stoul(args[1], nullptr, 0)));
    } else if (command == "fails" && args.size() >= 2) {
        expectFailure({args.begin() + 1, args.end()});
    } else if (command == "hold" && args.size() == 2) {
        hold(args[1].c_str());
    } else if (command == "turns" && args.size() == 2) {
        takeTurns(std::stoi(args[1]));
    } else if (command == "await" && args.size() == 2) {
        return await(args[1]);
    } else if (command == "contend" && args.size() == 2) {
        contend(args[1]);
    } else if (command == "stopped" && args.size() == 2) {
        stoppedHolder(pid_t(std::stoi(args[1])));
    } else if (command == "race" && args.size() == 3) {
        claimRace(pid_t(std::stoi(args[1])), args[2]);
    } else if (command == "data-is" && args.size() == 2) {
        const unsigned expected = std::stoul(args[1], nullptr, 0);
        check(peek(Data) == expected, "the data register holds " + hex(expected),
              "read " + hex(peek(Data)));
    } else {
        return usage();
    }
    return failures == 0 ? 0 : 1;
}
