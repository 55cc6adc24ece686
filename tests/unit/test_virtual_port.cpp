// SPDX-License-Identifier: MIT
// The virtual port as every program on it meets it, on both systems: its
// registers, its file's life, its lock, its refusals and its advice.
#include "io/port_access.h"
#include "io/virtual/virtual_access.h"
#include "io/virtual/virtual_port.h"
#include "port/port_error.h"
#include "port/port_library.h"
#include "tests/hang_guard.h"
#include "tests/unit/caught_failure.h"
#include "tests/unit/port_fixture.h"
#if !defined(_WIN32)
#include "tests/unit/closed_streams.h"
#endif
#include "text/printable_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using lptio::PortAccessError;
using lptio::Reason;
using lptio::VirtualAccess;
using lptio::VirtualPort;

namespace {

#if defined(_WIN32)
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

std::optional<CaughtFailure> failureOpening(const std::string& path) {
    return failureOf<PortAccessError>([&] { VirtualPort port(path); });
}

// Every call on the port.
std::vector<std::function<void()>> everyCall(VirtualPort& port) {
    return {
        [&] { port.data(); },
        [&] { port.status(); },
        [&] { port.control(); },
        [&] { port.outside(); },
        [&] { port.dataLines(); },
        [&] { port.statusReads(); },
        [&] { port.readStatus(); },
        [&] { port.setData(0x3C); },
        [&] { port.setStatus(0x42); },
        [&] { port.setControl(0x0E); },
        [&] { port.setOutside(0x24); },
        [&] { port.setStatusBits(0x08, 0x00); },
        [&] { port.setOutsideBits(0x01, 0x01); },
        [&] { port.flipStatusBits(0x10); },
    };
}

// Every call on the port, each either answering or failing; a crash ends the test instead.
std::vector<CaughtFailure> failuresOfEveryCall(VirtualPort& port) {
    std::vector<CaughtFailure> failures;
    for (const auto& call : everyCall(port)) {
        if (auto failure = failureOf<PortAccessError>(call)) {
            failures.push_back(*failure);
        }
    }
    return failures;
}

// The command of the advice in message that starts with name, up to the end of
// its quoted argument; empty when there is none.
std::string commandIn(const std::string& message, const std::string& name) {
    const std::size_t start = message.find(name + " " + fixture::Quote);
    if (start == std::string::npos) {
        return {};
    }
    for (std::size_t quote = start + name.size() + 1;;) {
        quote = message.find(fixture::Quote, quote + 1);
        if (quote == std::string::npos) {
            return {};
        }
        if (OnWindows || message.compare(quote, 4, "'\\''") != 0) {
            return message.substr(start, quote + 1 - start);
        }
        quote += 3;
    }
}

// A case's words as a test name: letters and digits, the rest '_'.
std::string caseName(std::string words) {
    std::replace_if(
        words.begin(), words.end(), [](char c) { return !std::isalnum((unsigned char)c); }, '_');
    return words;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// Each test on a port of its own, in a folder of its own.
class VirtualPortTest : public testing::Test {
protected:
    fixture::ScratchFolder folder_;
    std::string file_ = folder_.file("lptpanel-virtual-port");
    std::string other_ = folder_.file("other");
    void SetUp() override { fixture::setPortFolder(folder_.path().c_str()); }
    void replaceWithAnotherPort(std::uint8_t data) {
        VirtualPort(other_).setData(data);
        ASSERT_TRUE(fixture::renameOver(other_, file_));
    }
};

TEST_F(VirtualPortTest, FreshPortIsIdle) {
    VirtualPort port;
    EXPECT_EQ(port.path(), file_);
    EXPECT_TRUE(fixture::exists(file_));
    EXPECT_EQ(port.data(), 0x00);
    EXPECT_EQ(port.status(), VirtualPort::IdleStatus);
    EXPECT_EQ(port.control(), VirtualPort::IdleControl);
    EXPECT_EQ(port.outside(), 0xFF); // nothing drives the data lines from outside
    EXPECT_EQ(port.dataLines(), 0x00);
    EXPECT_EQ(port.statusReads(), 0u);
#if !defined(_WIN32)
    struct stat info {};
    ASSERT_EQ(stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
}

TEST_F(VirtualPortTest, EveryOpenerSeesTheSameRegisters) {
    VirtualPort program;
    VirtualPort tool;
    program.setData(0xA5);
    tool.setStatus(0x3C);
    tool.setOutside(0x81);
    EXPECT_EQ(tool.data(), 0xA5);
    EXPECT_EQ(program.readStatus(), 0x3C);
    EXPECT_EQ(program.outside(), 0x81);
    EXPECT_EQ(tool.statusReads(), 1u);
    EXPECT_EQ(VirtualPort{}.data(), 0xA5);
}

TEST_F(VirtualPortTest, ResetPutsTheIdleRegistersBackInTheSameFile) {
    VirtualPort port;
    VirtualPort other;
    port.setData(0xFF);
    port.setStatus(0x00);
    port.setControl(0x21); // the data lines as inputs too
    port.setOutside(0x00);
    port.readStatus();
    ASSERT_TRUE(fixture::makeHardLink(file_, other_)); // a second name: the same file or not
    ASSERT_TRUE(fixture::removeFile(other_));
    other.reset();
    EXPECT_EQ(port.data(), 0x00);
    EXPECT_EQ(port.status(), VirtualPort::IdleStatus);
    EXPECT_EQ(port.control(), VirtualPort::IdleControl);
    EXPECT_EQ(port.outside(), VirtualPort::IdleOutside);
    EXPECT_EQ(port.statusReads(), 0u);
}

// A port file made before the port had inputs: its fourth byte was always 0,
// which reads as nothing driving the data lines; the rest is as it was.
TEST_F(VirtualPortTest, AFileMadeBeforeTheDataLinesHadInputsReadsAsItWas) {
    const std::uint32_t reads = 7;
    std::string bytes = {'\xA5', '\x58', '\x0C', '\x00', 0, 0, 0, 0};
    std::memcpy(bytes.data() + 4, &reads, sizeof reads); // in this machine's byte order
    ASSERT_TRUE(fixture::writeFile(file_, bytes));
    VirtualPort port;
    EXPECT_EQ(port.data(), 0xA5);
    EXPECT_EQ(port.status(), 0x58);
    EXPECT_EQ(port.control(), 0x0C);
    EXPECT_EQ(port.outside(), 0xFF);
    EXPECT_EQ(port.dataLines(), 0xA5);
    EXPECT_EQ(port.statusReads(), reads);
    port.setControl(0x2C);
    EXPECT_EQ(port.dataLines(), 0xFF);
    EXPECT_EQ(fixture::readFile(file_).size(), 8u); // the same size as ever
}

// The data register reads what was written while the port drives the data
// lines, and what the outside drives while bit 5 of the control register
// makes them inputs; the other bits of the control register play no part.
struct Direction {
    const char* name;
    std::uint8_t control;
    std::uint8_t reads; // with 0xA5 written and 0x3C driven from outside
};

class VirtualPortDirection : public VirtualPortTest,
                             public testing::WithParamInterface<Direction> {};

TEST_P(VirtualPortDirection, TheDataRegisterReadsTheLinesAsTheyAreDriven) {
    const Direction& row = GetParam();
    VirtualAccess access;
    VirtualPort port;
    port.setOutside(0x3C);
    access.write(0x378, 0xA5);
    access.write(0x37A, row.control);
    EXPECT_EQ(access.read(0x37A), row.control); // bit 5 read back as written
    EXPECT_EQ(access.read(0x378), row.reads);
    EXPECT_EQ(port.dataLines(), row.reads);
    EXPECT_EQ(port.data(), 0xA5);
    EXPECT_EQ(port.outside(), 0x3C);
}

INSTANTIATE_TEST_SUITE_P(
    VirtualPort, VirtualPortDirection,
    testing::Values(Direction{"FreshControl", 0x0C, 0xA5}, Direction{"Bit5", 0x2C, 0x3C},
                    Direction{"Bit5Alone", 0x20, 0x3C}, Direction{"EveryBit", 0xFF, 0x3C},
                    Direction{"EveryBitButBit5", 0xDF, 0xA5}),
    [](const testing::TestParamInfo<Direction>& info) { return std::string(info.param.name); });

// While the data lines are inputs a write changes what the port keeps, not
// what it reads; once they are outputs again the port drives the last write.
TEST_F(VirtualPortTest, KeepsTheLastWriteWhileTheDataLinesAreInputs) {
    VirtualAccess access;
    VirtualPort outside;
    access.write(0x378, 0x81);
    access.write(0x37A, 0x2C);
    EXPECT_EQ(access.read(0x378), 0xFF); // nothing drives them yet
    outside.setOutside(0x3C);
    EXPECT_EQ(access.read(0x378), 0x3C);
    access.write(0x378, 0x42);
    EXPECT_EQ(access.read(0x378), 0x3C);
    EXPECT_EQ(outside.data(), 0x42);
    outside.setOutsideBits(0x03, 0x01); // one switch closed, one opened, the rest kept
    EXPECT_EQ(access.read(0x378), 0x3D);
    access.write(0x37A, 0x0C);
    EXPECT_EQ(access.read(0x378), 0x42);
    EXPECT_EQ(outside.outside(), 0x3D); // still there for the next time they are inputs
    access.write(0x37A, 0x2C);
    EXPECT_EQ(access.read(0x378), 0x3D);
}

// The port's file is the user's to change at any time, with any tool: the
// calls that follow either all work or all say what became of the file.
struct Change {
    const char* name;
    const char* says; // empty: every call works
    bool onWindows;
};

class VirtualPortFileChanged : public VirtualPortTest,
                               public testing::WithParamInterface<Change> {};

TEST_P(VirtualPortFileChanged, AnswersOrSaysWhy) {
    const std::string change = GetParam().name;
    const std::string says = GetParam().says;
    if (OnWindows && !GetParam().onWindows) {
        GTEST_SKIP() << "Windows has no such change";
    }
    VirtualPort port;
    port.setData(0xA5);
    if (change == "emptied") {
        ASSERT_TRUE(fixture::cutTo(file_, 0));
    } else if (change == "shrunk") {
        ASSERT_TRUE(fixture::cutTo(file_, 3));
    } else if (change == "grown") {
        ASSERT_TRUE(fixture::cutTo(file_, 1 << 20));
    } else if (change == "removed") {
        ASSERT_TRUE(fixture::removeFile(file_));
    } else if (change == "replaced") {
        replaceWithAnotherPort(0x81);
    } else if (change == "replaced by a link") {
        VirtualPort(other_).setData(0x81);
        ASSERT_TRUE(fixture::removeFile(file_));
        if (!fixture::makeSymlink(other_, file_)) {
            GTEST_SKIP() << "no symbolic links here";
        }
    } else if (change == "given a second name") {
        ASSERT_TRUE(fixture::makeHardLink(file_, other_));
    } else if (change == "made a folder") {
        ASSERT_TRUE(fixture::removeFile(file_));
        ASSERT_TRUE(fixture::makeFolder(file_));
    } else {
#if !defined(_WIN32)
        ASSERT_EQ(chmod(file_.c_str(), 0), 0);
#endif
    }
    const std::vector<CaughtFailure> failures = failuresOfEveryCall(port);
    EXPECT_EQ(failures.size(), says.empty() ? 0u : everyCall(port).size());
    for (const CaughtFailure& failure : failures) {
        EXPECT_EQ(failure.reason, Reason::FileRefused) << failure.message;
        EXPECT_TRUE(contains(failure.message, " the virtual parallel port " + file_ + ": " + says))
            << failure.message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    VirtualPort, VirtualPortFileChanged,
    testing::Values(Change{"emptied", "it is 0 bytes long, not the 8 of a virtual port", true},
                    Change{"shrunk", "it is 3 bytes long", true},
                    Change{"grown", "it is 1048576 bytes long", true}, Change{"removed", "", true},
                    Change{"replaced", "", true},
                    Change{"replaced by a link", "it is a symbolic link", true},
                    Change{"given a second name", "it has 2 hard links", true},
                    Change{"made a folder", "it is a folder", true},
                    Change{"made unreadable", "its mode is 0000, not 0600", false}),
    [](const testing::TestParamInfo<Change>& info) { return caseName(info.param.name); });

// Two programs on the port stay on one port whatever becomes of the file.
TEST_F(VirtualPortTest, FollowsTheFileThePathNames) {
    for (const bool removed : {true, false}) {
        VirtualPort program;
        VirtualPort tool;
        program.setData(0xA5);
        program.readStatus();
        if (removed) {
            ASSERT_TRUE(fixture::removeFile(file_));
        } else {
            replaceWithAnotherPort(0x81);
        }
        const int expected = removed ? 0x00 : 0x81;
        EXPECT_EQ(program.data(), expected);
        EXPECT_EQ(tool.data(), expected);
        EXPECT_EQ(tool.statusReads(), 0u);
        program.setData(0x42);
        program.readStatus();
        EXPECT_EQ(tool.data(), 0x42);
        EXPECT_EQ(tool.statusReads(), 1u);
        EXPECT_EQ(VirtualPort{}.data(), 0x42);
    }
}

TEST_F(VirtualPortTest, SharedByThreadsOfOneProcess) {
    constexpr int Rounds = 2000;
    VirtualPort port;
    const auto poll = [&] {
        for (int round = 0; round < Rounds; ++round) {
            port.readStatus();
        }
    };
    std::thread other(poll);
    poll();
    other.join();
    EXPECT_EQ(port.statusReads(), std::uint32_t(2 * Rounds));
}

// Another program that holds the lock and stops, as one paused in a debugger
// does, makes the calls that need it fail soon and say why, not hang.
struct Held {
    bool forAChange;
    bool change;
    bool busy;
};

class VirtualPortLockHeld : public VirtualPortTest, public testing::WithParamInterface<Held> {};

TEST_P(VirtualPortLockHeld, SaysThePortIsBusyRatherThanWaiting) {
    const Held held = GetParam();
    VirtualPort port;
    port.setData(0x5A);
    std::optional<CaughtFailure> failure;
    std::uint64_t waited = 0;
    {
        const fixture::HeldLock lock(file_, held.forAChange);
        ASSERT_TRUE(lock.held());
        const std::uint64_t start = fixture::milliseconds();
        failure = failureOf<PortAccessError>(
            [&] { held.change ? port.setData(0xA5) : void(port.data()); });
        waited = fixture::milliseconds() - start;
    }
    EXPECT_LT(waited, std::uint64_t(HangGuardMs)); // a hang, not a figure
    if (held.busy) {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason, Reason::Busy) << failure->message;
        EXPECT_TRUE(contains(failure->message, "The virtual parallel port " + file_ + " is busy: "))
            << failure->message;
        EXPECT_TRUE(contains(failure->message,
                             held.change ? "for more than 1000 ms: " : "for more than 250 ms: "))
            << failure->message;
    } else {
        EXPECT_FALSE(failure) << failure->message;
    }
    EXPECT_FALSE(
        failureOf<PortAccessError>([&] { port.data(); })); // released: the port answers again
    EXPECT_EQ(int(port.data()), held.busy && held.change ? 0x5A : held.change ? 0xA5 : 0x5A);
}

INSTANTIATE_TEST_SUITE_P(VirtualPort, VirtualPortLockHeld,
                         testing::Values(Held{true, false, true}, Held{true, true, true},
                                         Held{false, true, true}, Held{false, false, false}),
                         [](const testing::TestParamInfo<Held>& info) {
                             return std::string(info.param.forAChange ? "HeldForAChange"
                                                                      : "HeldForARead") +
                                    (info.param.change ? "_Changed" : "_Read");
                         });

// The same for a program that polls, which answers from memory while nothing
// is done to the file: a lock held for a change, with nothing written yet,
// still makes its reads wait and say so, as lptport read --watch tells a user
// who has a program stopped on the port.
TEST_F(VirtualPortTest, APollingReadFacingALockHeldForAChangeSaysThePortIsBusy) {
    VirtualPort port;
    port.setStatus(0x30);
    for (int read = 0; read < 10; ++read) { // watched from its eighth question on
        port.readStatus();
    }
    {
        const fixture::HeldLock lock(file_, true);
        ASSERT_TRUE(lock.held());
        const auto failure = failureOf<PortAccessError>([&] { port.readStatus(); });
        ASSERT_TRUE(failure) << "answered from memory past the lock";
        EXPECT_EQ(failure->reason, Reason::Busy) << failure->message;
    }
    EXPECT_EQ(int(port.readStatus()), 0x30);
}

// A program that reads on adds its reads to the file within a second, and
// one that ends adds the rest: the count loses none.
TEST_F(VirtualPortTest, TheReadsOfAProgramThatReadsOnReachTheFile) {
    VirtualPort tool;
    std::uint32_t made = 0;
    {
        VirtualPort program;
        for (; made < 20; ++made) {
            program.readStatus();
        }
        const std::uint64_t giveUp = fixture::milliseconds() + HangGuardMs; // a hang, not a figure
        while (tool.statusReads() < made && fixture::milliseconds() < giveUp) {
            program.readStatus();
            ++made;
        }
        EXPECT_GE(tool.statusReads(), 20u);
        EXPECT_EQ(program.statusReads(), made); // its own, counted or not yet
        program.readStatus();
        ++made;
    }
    EXPECT_EQ(tool.statusReads(), made);
}

// A reset counts from nothing, even for the reads a program had not yet added.
TEST_F(VirtualPortTest, AResetDropsTheReadsNotYetCounted) {
    VirtualPort tool;
    {
        VirtualPort program;
        for (int read = 0; read < 20; ++read) {
            program.readStatus();
        }
        tool.reset();
        program.readStatus();
    }
    EXPECT_EQ(tool.statusReads(), 1u);
}

// Another process holds the lock: one that lets go within the wait of a
// write is waited for; one that keeps it is named, with what to do.
struct Holding {
    const char* name;
    const char* kind; // of lock_holder's lock
    int holdMs;       // -1: until the test releases it, after the call
    bool spinning;    // on the CPU while it holds, as a program that runs on
    bool stopped;
    bool change; // a write, or a read of the status register
    // What the call says, with FILE, PID and the holder's words (HOLDER) in
    // it; empty when it answers.
    const char* says;
};

class VirtualPortHolder : public VirtualPortTest, public testing::WithParamInterface<Holding> {};

TEST_P(VirtualPortHolder, WaitsForItOrNamesIt) {
    const Holding holding = GetParam();
    VirtualPort port;
    port.setData(0x5A);
    std::optional<CaughtFailure> failure;
    long pid = 0;
    {
        fixture::HolderProcess holder(file_, holding.kind, holding.holdMs, holding.spinning);
        ASSERT_TRUE(holder.held());
        pid = holder.pid();
        if (holding.stopped) {
            ASSERT_TRUE(holder.stop());
        }
        failure = failureOf<PortAccessError>(
            [&] { holding.change ? port.setData(0xA5) : void(port.readStatus()); });
        EXPECT_EQ(holder.release(), 0);
    }
    std::string says = holding.says;
    const auto put = [&](const std::string& mark, const std::string& text) {
        for (std::size_t at; (at = says.find(mark)) != std::string::npos;) {
            says.replace(at, mark.size(), text);
        }
    };
    put("HOLDER", OnWindows ? "another program" : "lock_holder (process PID)");
    put("FILE", file_);
    put("PID", std::to_string(pid));
    if (says.empty()) {
        EXPECT_FALSE(failure) << failure->message;
    } else {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason, Reason::Busy);
        EXPECT_EQ(failure->message, says);
    }
    EXPECT_FALSE(failureOf<PortAccessError>([&] { port.data(); })); // let go: it answers again
    EXPECT_EQ(int(port.data()), holding.change && says.empty() ? 0xA5 : 0x5A);
}

std::vector<Holding> holdings() {
    constexpr const char* Running =
        "The virtual parallel port FILE is busy: HOLDER has held its lock for more than %s ms: "
        "close that program if it does not let go; the port is free again as soon as it does";
    static const std::string write =
        std::string(Running).replace(std::string(Running).find("%s"), 2, "1000");
    static const std::string read =
        std::string(Running).replace(std::string(Running).find("%s"), 2, "250");
    std::vector<Holding> cases = {
        {"LetGoWithinTheWaitOfAWrite", "ofd", 200, false, false, true, ""},
        {"KeptThroughAWrite", "ofd", -1, false, false, true, write.c_str()},
        {"KeptThroughARead", "ofd", -1, false, false, false, read.c_str()},
        {"KeptAsAClassicLock", "posix", -1, false, false, true, write.c_str()},
        {"SharedKeptThroughAWrite", "shared", -1, false, false, true, write.c_str()},
    };
    if (!OnWindows) {
        // Where the system tells that the holder runs, it is waited for longer.
        cases.push_back({"RunningPastTheWaitOfAWrite", "ofd", 1500, true, false, true, ""});
        // But not one that has the CPU and keeps the lock through it.
        cases.push_back({"SpinningThroughAWrite", "ofd", 120000, true, false, true, write.c_str()});
        cases.push_back({"StoppedThroughAWrite", "ofd", -1, false, true, true,
                         "The virtual parallel port FILE is busy: lock_holder (process PID) holds "
                         "its lock and is stopped: let it run on (fg in its shell, or kill -CONT "
                         "PID) or close it; the port is free again as soon as it lets go"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(VirtualPort, VirtualPortHolder, testing::ValuesIn(holdings()),
                         [](const testing::TestParamInfo<Holding>& info) {
                             return std::string(info.param.name);
                         });

#if !defined(_WIN32)
// The holder's name as the system gives it (the whole of /proc/PID/comm, less
// its last newline), and as the message shows it: escaped, never cut short at
// a newline of its own.
struct HolderName {
    const char* name;
    const char* given; // to prctl, which keeps 15 bytes
    const char* shown;
};

class VirtualPortHolderName : public VirtualPortTest,
                              public testing::WithParamInterface<HolderName> {};

TEST_P(VirtualPortHolderName, IsShownWholeAndPrintable) {
    VirtualPort port;
    std::optional<CaughtFailure> failure;
    long pid = 0;
    {
        fixture::HolderProcess holder(file_, "ofd", -1, false, GetParam().given);
        ASSERT_TRUE(holder.held());
        pid = holder.pid();
        failure = failureOf<PortAccessError>([&] { port.readStatus(); });
        EXPECT_EQ(holder.release(), 0);
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, Reason::Busy);
    const std::string named =
        std::string(" is busy: ") + GetParam().shown + " (process " + std::to_string(pid) + ") ";
    EXPECT_TRUE(contains(failure->message, named)) << failure->message;
}

INSTANTIATE_TEST_SUITE_P(
    VirtualPort, VirtualPortHolderName,
    testing::Values(HolderName{"Plain", "relaybox", "relaybox"},
                    HolderName{"NewlineInside", "AB\nCD", "AB\\nCD"},
                    HolderName{"StartingWithANewline", "\nhidden", "\\nhidden"},
                    HolderName{"LongerThanTheSystemKeeps", "a-name-longer-than-15-bytes",
                               "a-name-longer-t"},
                    HolderName{"TerminalControls",
                               "\x1b[2J\x07"
                               "bell",
                               "\\x1B[2J\\x07bell"},
                    HolderName{"DirectionMark", "\u202Eevil", "\\u202Eevil"}),
    [](const testing::TestParamInfo<HolderName>& info) { return std::string(info.param.name); });
#endif

// Only a private file of the user's own, in a folder only they can write, is
// taken for the port; each refusal names the problem and a cure that works,
// pasted as the user would, and never advises removing what removing does not mend.
struct Refusal {
    const char* setup;
    const char* says; // FOLDER stands for the port's folder
    const char* cure; // the advised command, for POSIX and Windows
    const char* windowsCure;
};

class VirtualPortRefuses : public testing::Test, public testing::WithParamInterface<Refusal> {};

TEST_P(VirtualPortRefuses, WhatIsNotAPrivatePort) {
    const Refusal refusal = GetParam();
    const std::string setup = refusal.setup;
    const std::string cure = OnWindows ? refusal.windowsCure : refusal.cure;
    if (cure.empty()) {
        GTEST_SKIP() << "no such file on this system";
    }
#if !defined(_WIN32)
    if ((setup == "chown" || setup == "folder of another") && geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    if (setup == "folder 0600" && geteuid() == 0) {
        GTEST_SKIP() << "root searches any folder";
    }
#endif
    // A space and a quote in the path, which the advised commands must keep.
    fixture::ScratchFolder top(OnWindows ? "port folder" : "port's folder");
    std::string home = top.path();
#if !defined(_WIN32)
    if (setup == "long path") { // short enough for the folder, too long with the port's name
        while (home.size() < 4080) {
            home += '/' + std::string(std::min<std::size_t>(250, 4080 - home.size() - 1), 'd');
            ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        }
    }
    // Longer than the system takes in one path, as 50 folders of 200 characters
    // are: made and removed one step at a time, each in the one above.
    std::vector<int> levels; // levels[n] holds folder n + 1
    struct Deep {
        std::vector<int>& levels;
        std::string name(std::size_t step) const {
            return std::to_string(step) + std::string(198, 'd');
        }
        ~Deep() {
            for (std::size_t step = levels.size(); step-- > 1;) {
                unlinkat(levels[step - 1], name(step).c_str(), AT_REMOVEDIR);
            }
            for (const int level : levels) {
                close(level);
            }
        }
    } deep{levels};
    if (setup == "long folder path") {
        levels.push_back(open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (std::size_t step = 1; step <= 50; ++step) {
            ASSERT_EQ(mkdirat(levels.back(), deep.name(step).c_str(), 0700), 0);
            levels.push_back(
                openat(levels.back(), deep.name(step).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_GE(levels.back(), 0);
            home += '/' + deep.name(step);
        }
    }
#endif
    const std::string file = home + fixture::Separator + "lptpanel-virtual-port";
    const std::string elsewhere = home + fixture::Separator + "elsewhere";
    if (setup.starts_with("chmod")) {
        VirtualPort{file}.setData(0xA5);
#if !defined(_WIN32)
        ASSERT_EQ(chmod(file.c_str(), std::stoul(setup.substr(6), nullptr, 8)), 0);
#endif
    } else if (setup == "symlink") {
        VirtualPort{elsewhere};
        if (!fixture::makeSymlink(elsewhere, file)) {
            GTEST_SKIP() << "no symbolic links here";
        }
    } else if (setup.starts_with("size")) {
        ASSERT_TRUE(fixture::writeFile(file, std::string(std::stoul(setup.substr(5)), 'x')));
    } else if (setup.starts_with("mkdir")) {
        ASSERT_TRUE(fixture::makeFolder(file));
        if (setup.ends_with("file")) {
            ASSERT_TRUE(fixture::writeFile(file + fixture::Separator + "kept", ""));
        }
    } else if (setup == "hard link") {
        ASSERT_TRUE(fixture::writeFile(elsewhere, "eight by"));
        ASSERT_TRUE(fixture::makeHardLink(elsewhere, file));
#if !defined(_WIN32)
    } else if (setup == "mkfifo") {
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    } else if (setup == "chown") {
        VirtualPort{file};
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    } else if (setup.starts_with("folder 1") || setup.starts_with("folder 0")) {
        ASSERT_EQ(chmod(home.c_str(), std::stoul(setup.substr(7), nullptr, 8)), 0);
    } else if (setup == "folder of another") {
        ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
#endif
    }

    const std::optional<CaughtFailure> failure = failureOpening(file);
    ASSERT_TRUE(failure);
    const std::string& message = failure->message;
    std::string says = refusal.says;
    // Paths as a message shows outside text: cut where they are longer than it shows.
    if (const std::size_t at = says.find("FOLDER"); at != std::string::npos) {
        says.replace(at, 6, lptio::printableCut(home));
    }
    EXPECT_EQ(message.rfind("Cannot open the virtual parallel port " + lptio::printableCut(file) +
                                ": " + says,
                            0),
              0u)
        << message;
    EXPECT_EQ(contains(message, "remove"), cure.starts_with("rm") || cure.starts_with("del"))
        << message;
    std::string cured = file;
    fixture::ScratchFolder another;
    if (cure == "another folder" || cure == "shorter path") {
        EXPECT_EQ(failure->reason,
                  cure == "another folder" ? Reason::FileRefused : Reason::DeviceFailed);
        EXPECT_TRUE(contains(message, cure == "another folder"
                                          ? ": set XDG_RUNTIME_DIR to a folder that is yours alone"
                                          : ": use a folder with a shorter path"))
            << message;
        cured = another.file("lptpanel-virtual-port");
    } else {
        EXPECT_EQ(failure->reason,
                  setup == "folder 0600" ? Reason::Permission : Reason::FileRefused)
            << message;
        const std::string command = commandIn(message, cure);
        ASSERT_FALSE(command.empty()) << message;
        EXPECT_EQ(fixture::runCommand(command), 0) << command;
    }
    VirtualPort port(cured);
    EXPECT_EQ(int(port.data()), setup.starts_with("chmod") ? 0xA5 : 0x00); // kept when it can be
    if (setup == "hard link") {
        EXPECT_EQ(fixture::readFile(elsewhere), "eight by");
    }
}

INSTANTIATE_TEST_SUITE_P(
    VirtualPort, VirtualPortRefuses,
    testing::Values(
        Refusal{"chmod 644", "its mode is 0644, not 0600", "chmod 600", ""},
        Refusal{"chmod 000", "its mode is 0000, not 0600", "chmod 600", ""},
        Refusal{"symlink", "it is a symbolic link", "rm", "del"},
        Refusal{"size 2", "it is 2 bytes long, not the 8 of a virtual port", "rm", "del"},
        Refusal{"size 1048576", "it is 1048576 bytes long", "rm", "del"},
        Refusal{"mkdir", "it is a folder", "rmdir", "rmdir"},
        Refusal{"mkdir, with a file", "it is a folder", "rm -r", "rmdir /s /q"},
        Refusal{"mkfifo", "it is not a plain file", "rm", ""},
        Refusal{"hard link",
                "it has 2 hard links, so its registers would be written into "
                "another file",
                "rm", "del"},
        Refusal{"chown", "it belongs to another user (uid 65534)", "rm", ""},
        Refusal{"folder 0777", "its folder FOLDER can be written by others (mode 0777)",
                "chmod 700", ""},
        Refusal{"folder 0600", "Permission denied", "chmod 700", ""},
        Refusal{"long path", "File name too long", "shorter path", ""},
        Refusal{"long folder path", "its folder FOLDER cannot be reached (File name too long)",
                "shorter path", ""},
        Refusal{"folder of another", "its folder FOLDER belongs to another user (uid 65534)",
                "another folder", ""},
        Refusal{"folder 1777", "its folder FOLDER is shared with other users (mode 1777)",
                "another folder", ""}),
    [](const testing::TestParamInfo<Refusal>& info) { return caseName(info.param.setup); });

struct NoFolder {
    const char* value; // null: unset
    const char* says;
};

class VirtualPortWithoutFolder : public VirtualPortTest,
                                 public testing::WithParamInterface<NoFolder> {};

TEST_P(VirtualPortWithoutFolder, SaysSoAndFindsItLater) {
    const NoFolder setting = GetParam();
    if (OnWindows && setting.value && setting.value[0] != '\0') {
        GTEST_SKIP() << "Windows takes any LOCALAPPDATA for a folder";
    }
    fixture::setPortFolder(setting.value);
    VirtualAccess access;
    const std::optional<CaughtFailure> failure =
        failureOf<PortAccessError>([&] { access.read(0x379); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, Reason::NoRuntimeFolder);
    EXPECT_TRUE(contains(failure->message,
                         OnWindows ? "LOCALAPPDATA is not set to a folder" : setting.says))
        << failure->message;
    fixture::setPortFolder(folder_.path().c_str());
    EXPECT_EQ(access.read(0x379), VirtualPort::IdleStatus); // tried again, now found
}

INSTANTIATE_TEST_SUITE_P(
    VirtualPort, VirtualPortWithoutFolder,
    testing::Values(NoFolder{nullptr, "XDG_RUNTIME_DIR is not set to a folder"},
                    NoFolder{"", "XDG_RUNTIME_DIR is not set to a folder"},
                    NoFolder{"run/user", "XDG_RUNTIME_DIR is set to run/user, which is not an "
                                         "absolute path"}));

TEST_F(VirtualPortTest, ServesTheLpt1Registers) {
    VirtualAccess access;
    VirtualPort port;
    access.write(0x378, 0x81);
    EXPECT_EQ(port.data(), 0x81);
    EXPECT_EQ(access.read(0x378), 0x81);
    port.setStatus(0x5A);
    access.write(0x379, 0x00);
    EXPECT_EQ(access.read(0x379), 0x5A);
    access.write(0x37A, 0x0D);
    EXPECT_EQ(port.control(), 0x0D);
    EXPECT_EQ(access.read(0x37A), 0x0D);
    EXPECT_EQ(port.statusReads(), 1u);
    for (std::uint16_t outside : {0x377, 0x37B, 0x278}) {
        const std::optional<CaughtFailure> failure =
            failureOf<PortAccessError>([&] { access.read(outside); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason, Reason::NotARegister);
    }
}

// The port library that serves the virtual port, through the binding the program uses.
TEST_F(VirtualPortTest, ItsLibraryServesTheLpt1RegistersThroughTheBinding) {
    port::PortLibrary library(fixture::virtualLibrary());
    VirtualPort port;
    library.PortOut(888, 0x81);
    EXPECT_EQ(port.data(), 0x81);
    port.setStatus(0x5A);
    EXPECT_EQ(library.PortIn(889), 0x5A);
    library.PortOut(0x37A, 0x0D);
    EXPECT_EQ(port.control(), 0x0D);
    EXPECT_EQ(port.statusReads(), 1u);
    port.setOutside(0x5A);
    library.PortOut(0x37A, 0x2D); // the data lines as inputs
    EXPECT_EQ(library.PortIn(0x37A), 0x2D);
    EXPECT_EQ(library.PortIn(888), 0x5A);
    library.PortOut(0x37A, 0x0D);
    try {
        library.PortOut(0x278, 1);
        FAIL() << "a write outside LPT1 reached nothing and said nothing";
    } catch (const port::PortError& error) {
        EXPECT_EQ(error.reason(), Reason::NotARegister); // the library's own reason
        EXPECT_EQ(std::string(error.what()).rfind("Cannot reach I/O port 0x278: ", 0), 0u)
            << error.what();
    }
#if !defined(_WIN32)
    // The same library, as the binding loaded it, names the reason beside its words.
    void* loaded = dlopen(fixture::virtualLibrary().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(loaded) << dlerror();
    auto* lastReason = reinterpret_cast<const char* (*)()>(dlsym(loaded, "PortLastReason"));
    ASSERT_TRUE(lastReason);
    EXPECT_STREQ(lastReason(), "not-a-register");
    EXPECT_EQ(library.PortIn(888), 0x81);
    EXPECT_STREQ(lastReason(), "");
    dlclose(loaded);
#endif
    EXPECT_EQ(port.data(), 0x81);
}

// Another process on the same port: lptsim, as a user runs it beside the program.
TEST_F(VirtualPortTest, AnotherProcessSeesAWriteAndChangesTheSameFile) {
    VirtualPort port;
    port.setData(0xC1);
    port.readStatus();
    fixture::Run run = fixture::lptsim({});
    EXPECT_EQ(run.exitCode, 0u) << run.all();
    EXPECT_TRUE(contains(run.out, "data     193  11000001")) << run.all();
    EXPECT_TRUE(contains(run.out, "status read 1 times; port file " + file_)) << run.all();
    run = fixture::lptsim({"status", "10000001"});
    EXPECT_EQ(run.exitCode, 0u) << run.all();
    EXPECT_EQ(port.status(), 0x81);
}

#if !defined(_WIN32)
// What needs fork, umask or inotify: processes started together, and how the
// port is made.
namespace {

// Runs body(0) .. body(count - 1) in child processes released together, and
// gives their exit codes (-1 for one that did not exit normally).
std::vector<int> inChildProcesses(int count, const std::function<int(int)>& body) {
    int start[2];
    if (pipe(start) != 0) {
        return {};
    }
    std::vector<pid_t> children;
    for (int index = 0; index < count; ++index) {
        const pid_t child = fork();
        if (child == 0) {
            close(start[1]);
            char ignored;
            (void)!read(start[0], &ignored, 1); // returns when the parent closes its end
            int code = 3;
            try {
                code = body(index);
            } catch (const PortAccessError&) {
                code = 2;
            }
            _exit(code);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    std::vector<int> codes;
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

} // namespace

// A program started with its standard streams closed (lptport data >&-): the
// port keeps its file off their numbers, so what the program then prints
// there goes nowhere, never into the port.
TEST_F(VirtualPortTest, KeepsItsFileOffClosedStandardStreams) {
    const auto isOpen = [](int fd) { return fcntl(fd, F_GETFD) != -1; };
    std::vector<bool> before(1024);
    for (int fd = 0; fd < int(before.size()); ++fd) {
        before[std::size_t(fd)] = fd > 2 && isOpen(fd);
    }
    const std::string said = fixture::inChildWithoutStandardStreams([&] {
        std::string wrong;
        VirtualPort port; // makes the file, then opens it
        port.setData(0xA5);
        port.readStatus();
        for (int fd = 0; fd < int(before.size()); ++fd) {
            if (isOpen(fd) && !before[std::size_t(fd)] &&
                (fd <= 2 || !(fcntl(fd, F_GETFD) & FD_CLOEXEC))) {
                wrong += "the port keeps descriptor " + std::to_string(fd) +
                         (fd <= 2 ? "\n" : ", not close-on-exec\n");
            }
        }
        return wrong;
    });
    EXPECT_EQ(said, "");
    const std::optional<CaughtFailure> failure = failureOf<PortAccessError>([&] {
        VirtualPort port;
        EXPECT_EQ(int(port.data()), 0xA5);
        EXPECT_EQ(port.status(), VirtualPort::IdleStatus);
        EXPECT_EQ(port.statusReads(), 1u);
    });
    EXPECT_FALSE(failure) << failure->message;
}

// A program that polls answers from the registers it read while its file
// says nothing changed: a write by any tool, without the lock, is seen at once.
TEST_F(VirtualPortTest, APollingProgramSeesAWriteMadeWithoutTheLock) {
    VirtualPort program;
    for (int read = 0; read < 20; ++read) {
        EXPECT_EQ(program.readStatus(), VirtualPort::IdleStatus);
    }
    const int other = open(file_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    const unsigned char registers[2] = {0xC3, 0x15};
    EXPECT_EQ(pwrite(other, registers, 2, 0), 2);
    close(other);
    EXPECT_EQ(program.readStatus(), 0x15);
    EXPECT_EQ(program.data(), 0xC3);
}

// Outside text of any length (here a variable's value) is cut short in the message.
TEST_F(VirtualPortTest, LongOutsideTextIsCutShort) {
    const std::string megabyte(1 << 20, 'x');
    fixture::setPortFolder(megabyte.c_str()); // relative: no folder of the user's
    VirtualAccess access;
    const std::optional<CaughtFailure> failure =
        failureOf<PortAccessError>([&] { access.read(0x379); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, Reason::NoRuntimeFolder);
    EXPECT_LT(failure->message.size(), 4000u) << failure->message.substr(0, 200);
    EXPECT_TRUE(contains(failure->message, "is set to xxxxxxxxxx"))
        << failure->message.substr(0, 200);
    EXPECT_TRUE(contains(failure->message, "x\u2026, which is not an absolute path"))
        << failure->message.substr(0, 4000);
}

// A strict umask must not leave the user a port the port itself refuses.
TEST_F(VirtualPortTest, FreshPortIsMode0600WhateverTheUmask) {
    const mode_t before = umask(0377);
    const std::optional<CaughtFailure> refused = failureOpening(file_);
    umask(before);
    EXPECT_FALSE(refused) << refused->message;
    struct stat info {};
    ASSERT_EQ(stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Several processes at once: every value read is one that was written, and the
// status-read counter loses no read.
TEST_F(VirtualPortTest, SharedByConcurrentProcesses) {
    constexpr int Readers = 3;
    constexpr int Rounds = 2000;
    constexpr std::uint8_t Written[] = {0x0F, 0xF0, 0x33, 0xCC};
    const auto written = [&](std::uint8_t value) {
        return std::find(std::begin(Written), std::end(Written), value) != std::end(Written);
    };
    {
        VirtualPort port;
        port.setData(Written[0]);
        port.setStatus(Written[0]);
    }
    const std::vector<int> codes = inChildProcesses(Readers + 2, [&](int index) {
        VirtualPort port;
        std::uint32_t counted = 0;
        for (int round = 0; round < Rounds; ++round) {
            if (index >= Readers) { // a writer
                port.setData(Written[(round + index) % 4]);
                port.setStatus(Written[round % 4]);
                continue;
            }
            const std::uint32_t seen = port.statusReads();
            if (!written(port.readStatus()) || !written(port.data()) || seen < counted ||
                seen >= Readers * Rounds) {
                return 1;
            }
            counted = seen;
        }
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(Readers + 2, 0));
    EXPECT_EQ(VirtualPort{}.statusReads(), std::uint32_t(Readers * Rounds));
}

// Each process flips its own status line, as a switch does: none undoes another's.
TEST_F(VirtualPortTest, StatusLinesSetApartLoseNoChange) {
    constexpr int Switches = 5;
    constexpr int Flips = 401; // odd: each line ends the other way up
    VirtualPort{}.setStatus(0x00);
    VirtualPort{}.setOutside(0x00);
    const std::vector<int> codes = inChildProcesses(Switches, [&](int index) {
        VirtualPort port;
        const auto line = std::uint8_t(0x08u << index);
        const auto input = std::uint8_t(1u << index); // a switch on a data line too
        for (int flip = 1; flip <= Flips; ++flip) {
            if (flip % 2) {
                port.setStatusBits(line, line);
            } else {
                port.flipStatusBits(line);
            }
            port.setOutsideBits(input, flip % 2 ? input : 0);
        }
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(Switches, 0));
    EXPECT_EQ(VirtualPort{}.status(), 0xF8);
    EXPECT_EQ(VirtualPort{}.outside(), 0x1F);
}

// Processes that start together on no port all end up on one whole port.
TEST_F(VirtualPortTest, ProcessesRacingToMakeThePortSeeAWholeOne) {
    constexpr int Racers = 6;
    for (int round = 0; round < 20; ++round) {
        unlink(file_.c_str());
        const std::vector<int> codes = inChildProcesses(Racers, [](int) {
            VirtualPort port;
            const bool whole = port.data() == 0x00 && port.status() == VirtualPort::IdleStatus &&
                               port.control() == VirtualPort::IdleControl &&
                               port.outside() == VirtualPort::IdleOutside;
            port.readStatus();
            return whole ? 0 : 1;
        });
        EXPECT_EQ(codes, std::vector<int>(Racers, 0));
        EXPECT_EQ(VirtualPort{}.statusReads(), std::uint32_t(Racers)); // all on one file
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"lptpanel-virtual-port"});
}

// The port appears under its own name and no other, so a process killed while
// making it leaves nothing behind.
TEST_F(VirtualPortTest, MakesThePortWithoutAScratchName) {
    if (const int nameless = open(folder_.path().c_str(), O_TMPFILE | O_RDWR, 0600);
        nameless >= 0) {
        close(nameless);
    } else {
        GTEST_SKIP() << "this file system makes no nameless files";
    }
    const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(inotify_add_watch(events, folder_.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    VirtualPort{};
    std::vector<std::string> named;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(events, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            named.push_back(event->name);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    close(events);
    EXPECT_EQ(named, std::vector<std::string>{"lptpanel-virtual-port"});
}
#endif
