// SPDX-License-Identifier: MIT
// lptport as its users run it, on the virtual port (--virtual) of a folder of
// the test's own, on both systems; what it leaves is read from the port's file.
#include "io/virtual/virtual_port.h"
#include "tests/hang_guard.h"
#include "tests/unit/port_fixture.h"
#include "tests/unit/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

extern char** environ;
#endif

using lptio::VirtualPort;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Windows writes text with CRLF line ends; the tests read them as LF.
fixture::Run lptport(const std::vector<std::string>& arguments) {
    fixture::Run run = fixture::lptport(arguments);
    for (std::string* text : {&run.out, &run.err}) {
        std::erase(*text, '\r');
    }
    return run;
}

std::vector<std::string> onVirtualPort(std::vector<std::string> arguments) {
    arguments.push_back("--virtual");
    return arguments;
}

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int dataBefore;
    int statusBefore;
    unsigned long exitCode;
    std::string out; // all of standard output
    std::string err; // a part of standard error
    int dataAfter;
};

class Lptport : public testing::Test {
protected:
    fixture::ScratchFolder folder_;
    void SetUp() override { fixture::setPortFolder(folder_.path().c_str()); }
};

class LptportCommand : public Lptport, public testing::WithParamInterface<Case> {};

} // namespace

#include "tests/unit/table_rows.h"

TEST_P(LptportCommand, DoesWhatItSaysOnThePort) {
    const Case& row = GetParam();
    {
        VirtualPort port;
        port.setData(std::uint8_t(row.dataBefore));
        port.setStatus(std::uint8_t(row.statusBefore));
    }
    const fixture::Run run = lptport(onVirtualPort(row.arguments));
    EXPECT_EQ(run.exitCode, row.exitCode) << run.all();
    if (fixture::SeparateErrors) {
        // A loaded machine may make a spaced write late, which lptport reports:
        // a fact about the machine, not about the command.
        const std::string err = std::regex_replace(
            run.err, std::regex("lptport: [0-9]+ of [0-9]+ writes came late\n"), "");
        EXPECT_EQ(run.out, row.out) << run.all();
        EXPECT_TRUE(contains(err, row.err)) << run.all();
        EXPECT_EQ(err.empty(), row.err.empty()) << run.all();
    } else {
        EXPECT_TRUE(contains(run.all(), row.out + row.err)) << run.all();
    }
    EXPECT_EQ(int(VirtualPort().data()), row.dataAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, LptportCommand,
    testing::Values(
        Case{"write_binary", {"write", "10100101"}, 0, 0x78, 0, "", "", 0xA5},
        Case{"write_decimal", {"write", "165"}, 0, 0x78, 0, "", "", 0xA5},
        Case{"write_hex", {"write", "0xa5"}, 0, 0x78, 0, "", "", 0xA5},
        Case{"sequence_ends_on_its_last",
             {"write", "1", "2", "4", "--repeat", "3"},
             0,
             0x78,
             0,
             "",
             "",
             4},
        Case{"spaced_sequence", {"write", "8", "16", "--every", "1ms"}, 0, 0x78, 0, "", "", 16},
        Case{"reset_at_the_end", {"write", "1", "2", "--reset"}, 0x11, 0x78, 0, "", "", 0},
        Case{"data", {"data"}, 0x5A, 0x78, 0, "01011010 90\n", "", 0x5A},
        Case{"read", {"read"}, 0, 0x78, 0, "01111000 120\n", "", 0},
        Case{"read_as_the_register_has_it", {"read"}, 0, 0x87, 0, "10000111 135\n", "", 0},
        Case{"pulse_puts_back", {"pulse", "255", "--for", "5ms"}, 0x11, 0x78, 0, "", "", 0x11},
        Case{"pulse_with_reset",
             {"pulse", "255", "--for", "1ms", "--reset"},
             0x11,
             0x78,
             0,
             "",
             "",
             0},
        // BUSY reads inverted: bit 7 at 0 is a high line.
        Case{"wait_busy_high", {"wait", "busy", "high"}, 0, 0x78, 0, "", "", 0},
        Case{"wait_busy_low", {"wait", "11", "low"}, 0, 0xF8, 0, "", "", 0},
        Case{"wait_error_low", {"wait", "error", "low"}, 0, 0x70, 0, "", "", 0},
        Case{"wait_times_out",
             {"wait", "busy", "low", "--timeout", "20ms"},
             0,
             0x78,
             124,
             "",
             "lptport: pin 11 (busy) did not go low before the timeout\n",
             0},
        Case{"wait_at_once",
             {"wait", "15", "low", "--timeout", "0"},
             0,
             0x78,
             124,
             "",
             "pin 15 (error) did not go low",
             0},
        Case{"unknown_command",
             {"blink"},
             3,
             0x78,
             2,
             "",
             "lptport: unknown command 'blink'\nTry 'lptport --help'.\n",
             3},
        Case{"no_byte", {"write", "256"}, 3, 0x78, 2, "", "'256' is no byte", 3},
        Case{
            "no_duration", {"write", "1", "--every", "5"}, 3, 0x78, 2, "", "'5' is no duration", 3},
        Case{"no_line", {"wait", "18", "high"}, 3, 0x78, 2, "", "'18' is no line", 3},
        Case{"set_keeps_the_others", {"set", "D0", "pin 9"}, 0x10, 0x78, 0, "", "", 0x91},
        Case{"clear_keeps_the_others", {"clear", "d4", "3"}, 0x13, 0x78, 0, "", "", 0x01},
        Case{"toggle_each", {"toggle", "D0", "D1"}, 0x01, 0x78, 0, "", "", 0x02},
        Case{
            "pulse_a_line_puts_it_back", {"pulse", "D7", "--for", "1ms"}, 0x01, 0x78, 0, "", "", 1},
        Case{"status_lines_are_not_driven",
             {"set", "busy"},
             3,
             0x78,
             2,
             "",
             "BUSY is a status line, which only the outside drives",
             3},
        Case{"data_by_names",
             {"data", "--format", "names"},
             0x81,
             0x78,
             0,
             "D0=1 D1=0 D2=0 D3=0 D4=0 D5=0 D6=0 D7=1\n",
             "",
             0x81},
        Case{"read_by_names",
             {"read", "--format", "names"},
             0,
             0xF0,
             0,
             "ERROR=0 SELECT=1 PAPER-OUT=1 ACK=1 BUSY=0\n",
             "",
             0},
        Case{"control", {"control"}, 0, 0x78, 0, "00001100 12\n", "", 0},
        // Nothing drives the data lines from outside: as inputs they read high,
        // and the byte written stays for when they are outputs again.
        Case{"data_as_inputs_with_nothing_driving_them",
             {"data", "--input"},
             0x5A,
             0x78,
             0,
             "11111111 255\n",
             "",
             0x5A},
        Case{"wait_change_times_out",
             {"wait", "change", "--timeout", "5ms"},
             0,
             0x78,
             124,
             "",
             "lptport: no line changed before the timeout\n",
             0},
        Case{"wait_line_change_times_out",
             {"wait", "ack", "change", "--timeout", "0"},
             0,
             0x78,
             124,
             "",
             "pin 10 (ack) did not change before the timeout",
             0},
        Case{"no_level", {"wait", "ack", "on"}, 3, 0x78, 2, "", "'on' is no level", 3},
        Case{"pulse_without_time", {"pulse", "1"}, 3, 0x78, 2, "", "pulse needs --for", 3},
        Case{"wrong_option",
             {"read", "--repeat", "2"},
             3,
             0x78,
             2,
             "",
             "--repeat does not go with read",
             3}));

TEST_F(Lptport, UsageErrorsPointAtHelpAndPrintNothingElse) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"write"}, {"read", "x"}, {"--bogus"}}) {
        const fixture::Run run = lptport(arguments);
        EXPECT_EQ(run.exitCode, 2u) << run.all();
        EXPECT_TRUE(contains(run.all(), "Try 'lptport --help'.")) << run.all();
        if (fixture::SeparateErrors) {
            EXPECT_EQ(run.out, "") << run.all();
        }
    }
    const fixture::Run help = lptport({"--help"});
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(help.out.rfind("Usage: lptport COMMAND [OPTION...]", 0), 0u) << help.all();
    const fixture::Run version = lptport({"--version"});
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_EQ(version.out.rfind("lptport ", 0), 0u) << version.all();
}

TEST_F(Lptport, StampsReadsWithTheTime) {
    const fixture::Run run = lptport(onVirtualPort({"read", "--time"}));
    EXPECT_EQ(run.exitCode, 0u) << run.all();
    // 2026-03-01T09:05:07.042Z 01111000 120
    ASSERT_EQ(run.out.size(), 38u) << run.out;
    EXPECT_EQ(run.out.substr(10, 1), "T");
    EXPECT_EQ(run.out.substr(19, 1), ".");
    EXPECT_EQ(run.out.substr(23), "Z 01111000 120\n");
}

// A port that fails: exit status 1 and the port's own message, on one line.
TEST_F(Lptport, SaysWhyThePortFailedOnOneLine) {
    fixture::setPortFolder(nullptr);
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"write", "1"}, {"read"}, {"data"}}) {
        const fixture::Run run = lptport(onVirtualPort(arguments));
        EXPECT_EQ(run.exitCode, 1u) << run.all();
        const std::string said = fixture::SeparateErrors ? run.err : run.all();
        EXPECT_EQ(said.rfind("lptport: ", 0), 0u) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        if (fixture::SeparateErrors) {
            EXPECT_EQ(run.out, "");
        }
    }
}

#if !defined(_WIN32)

namespace {

// lptport running in the background, its standard output and error on pipes.
class Running {
public:
    explicit Running(const std::vector<std::string>& arguments) {
        int outEnds[2];
        int errEnds[2];
        if (pipe2(outEnds, O_CLOEXEC) != 0 || pipe2(errEnds, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errEnds[1], 2);
        std::vector<std::string> words = onVirtualPort(arguments);
        words.insert(words.begin(), LPTPORT_PATH);
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const int failed =
            posix_spawn(&pid_, LPTPORT_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(outEnds[1]);
        close(errEnds[1]);
        out_.fd = outEnds[0];
        err_.fd = errEnds[0];
        fcntl(out_.fd, F_SETFL, O_NONBLOCK);
        fcntl(err_.fd, F_SETFL, O_NONBLOCK);
        if (failed) {
            throw std::runtime_error("cannot start lptport");
        }
    }
    ~Running() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_.fd);
        close(err_.fd);
    }
    void signal(int number) { kill(pid_, number); }
    // Its exit status once it ended, or -1 when it has not before the deadline.
    int exitStatus() {
        int status = 0;
        ended_ = ended_ || waitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
        return ended_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // What it wrote on standard output, and on standard error, so far.
    const std::string& output() { return out_.text(); }
    const std::string& errors() { return err_.text(); }

private:
    struct Received {
        int fd = -1;
        std::string got;
        const std::string& text() {
            char buffer[256];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
                got.append(buffer, std::size_t(n));
            }
            return got;
        }
    };
    pid_t pid_ = -1;
    Received out_;
    Received err_;
    bool ended_ = false;
};

struct Ending {
    std::string name;
    std::vector<std::string> arguments;
    int signal;
    int dataAfter; // -1: a value the command had on the lines
    int exitStatus;
};

class LptportEnding : public Lptport, public testing::WithParamInterface<Ending> {};

// Every signal that ends a command, with every command that has lines to leave.
std::vector<Ending> endings() {
    const std::vector<std::string> forever = {"write", "0x81",     "0x42",   "--every",
                                              "5ms",   "--repeat", "forever"};
    const auto with = [](std::vector<std::string> words, const char* more) {
        words.push_back(more);
        return words;
    };
    std::vector<Ending> rows;
    for (const auto& [signal, name] : std::vector<std::pair<int, std::string>>{
             {SIGINT, "sigint"}, {SIGTERM, "sigterm"}, {SIGHUP, "sighup"}, {SIGQUIT, "sigquit"}}) {
        rows.push_back({"sequence_" + name, forever, signal, -1, 0});
        rows.push_back({"sequence_reset_" + name, with(forever, "--reset"), signal, 0, 0});
        rows.push_back(
            {"slow_sequence_" + name, {"write", "0x81", "0x42", "--every", "1m"}, signal, 0x81, 0});
        // A pulse is never left on the lines: what they had comes back, then --reset.
        rows.push_back({"pulse_" + name, {"pulse", "0x42", "--for", "1m"}, signal, 0x05, 0});
        rows.push_back(
            {"pulse_reset_" + name, {"pulse", "0x42", "--for", "1m", "--reset"}, signal, 0, 0});
        rows.push_back({"wait_" + name, {"wait", "error", "low"}, signal, 0x05, 130});
    }
    return rows;
}

} // namespace

// A signal ends a command where it waits: the lines stay as they are, a pulse
// puts back what they had, --reset writes 0.
TEST_P(LptportEnding, LeavesTheLinesOrResetsThem) {
    const Ending& row = GetParam();
    VirtualPort port;
    port.setData(0x05);
    const std::uint32_t readsBefore = port.statusReads();
    Running lptport(row.arguments);
    ASSERT_TRUE(waitFor([&] {
        return row.arguments[0] == "wait" ? port.statusReads() > readsBefore
                                          : port.data() == 0x81 || port.data() == 0x42;
    }));
    lptport.signal(row.signal);
    ASSERT_EQ(lptport.exitStatus(), row.exitStatus);
    const std::uint8_t after = port.data();
    if (row.dataAfter < 0) {
        EXPECT_TRUE(after == 0x81 || after == 0x42) << int(after);
    } else {
        EXPECT_EQ(int(after), row.dataAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Lptport, LptportEnding, testing::ValuesIn(endings()),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return info.param.name;
                         });

// Each value of a spaced sequence reaches the port, in order.
TEST_F(Lptport, WritesASequenceInOrder) {
    VirtualPort port;
    Running lptport({"write", "1", "2", "4", "8", "16", "32", "64", "128", "--every", "200ms"});
    std::vector<int> seen;
    const auto ended = [&] {
        const int data = port.data();
        if (data != 0 && (seen.empty() || seen.back() != data)) {
            seen.push_back(data);
        }
        return seen.size() == 8;
    };
    ASSERT_TRUE(waitFor(ended));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 8, 16, 32, 64, 128}));
    EXPECT_EQ(lptport.exitStatus(), 0);
}

// read --watch: a line at first, then one at each change, until Ctrl+C.
TEST_F(Lptport, WatchesTheStatusLines) {
    VirtualPort port;
    Running lptport({"read", "--watch", "--every", "1ms"});
    ASSERT_TRUE(waitFor([&] { return lptport.output() == "01111000 120\n"; })) << lptport.output();
    port.setStatus(0x80);
    ASSERT_TRUE(waitFor([&] { return lptport.output() == "01111000 120\n10000000 128\n"; }))
        << lptport.output();
    lptport.signal(SIGINT);
    EXPECT_EQ(lptport.exitStatus(), 0);
}

// The control lines by level: STROBE, AUTOFEED and SELECT-IN show inverted.
TEST_F(Lptport, DrivesTheControlLinesByLevel) {
    const auto control = [] { return int(VirtualPort().control()); };
    ASSERT_EQ(control(), 0x0C);
    EXPECT_EQ(lptport(onVirtualPort({"clear", "strobe", "INIT"})).exitCode, 0u);
    EXPECT_EQ(control(), 0x09);
    EXPECT_EQ(lptport(onVirtualPort({"set", "1", "select-in", "D0"})).exitCode, 0u);
    EXPECT_EQ(control(), 0x00);
    EXPECT_EQ(int(VirtualPort().data()), 1);
    EXPECT_EQ(lptport(onVirtualPort({"toggle", "autofeed"})).exitCode, 0u);
    EXPECT_EQ(control(), 0x02);
    EXPECT_EQ(lptport(onVirtualPort({"pulse", "autofeed", "--for", "1ms"})).exitCode, 0u);
    EXPECT_EQ(control(), 0x02);
    const fixture::Run shown = lptport(onVirtualPort({"control", "--format", "names"}));
    EXPECT_EQ(shown.out, "STROBE=1 AUTOFEED=0 INIT=0 SELECT-IN=1\n") << shown.all();
}

TEST_F(Lptport, WatchesTheDataLinesAsJsonLines) {
    VirtualPort port;
    Running lptport({"data", "--watch", "--every", "1ms", "--format", "json"});
    ASSERT_TRUE(waitFor([&] { return contains(lptport.output(), "\"changed\":[]}\n"); }))
        << lptport.output();
    port.setData(0x01);
    ASSERT_TRUE(waitFor([&] { return contains(lptport.output(), "\"changed\":[\"D0\"]}\n"); }))
        << lptport.output();
    EXPECT_TRUE(
        contains(lptport.output(), "\"register\":\"data\",\"value\":1,\"lines\":{\"D0\":1,"))
        << lptport.output();
    lptport.signal(SIGINT);
    EXPECT_EQ(lptport.exitStatus(), 0);
}

// data --input: what the outside drives, and each change of it, while the
// port keeps its write; the data lines outputs again once a signal ends it.
TEST_F(Lptport, WatchesTheDataLinesAsInputsAndLeavesThemOutputs) {
    VirtualPort port;
    port.setData(0x5A);
    port.setOutside(0x3C);
    Running lptport({"data", "--input", "--watch", "--every", "1ms"});
    ASSERT_TRUE(waitFor([&] { return lptport.output() == "00111100 60\n"; })) << lptport.output();
    EXPECT_EQ(int(port.control()), 0x2C);
    port.setOutsideBits(0x01, 0x01);
    ASSERT_TRUE(waitFor([&] { return lptport.output() == "00111100 60\n00111101 61\n"; }))
        << lptport.output();
    lptport.signal(SIGINT);
    EXPECT_EQ(lptport.exitStatus(), 0);
    EXPECT_EQ(int(port.control()), 0x0C);
    EXPECT_EQ(int(port.dataLines()), 0x5A);
}

std::string readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A trace until Ctrl+C, with a change made while it runs, read back by sigrok.
TEST_F(Lptport, TracesEveryLineForAWaveformViewer) {
    VirtualPort port;
    port.setData(0x80);
    const std::string vcd = folder_.path() + "/trace.vcd";
    Running lptport({"trace", "--every", "1ms", "--output", vcd});
    ASSERT_TRUE(waitFor([&] { return contains(readAll(vcd), "$dumpvars"); })) << lptport.output();
    port.setData(0x81);
    port.setControl(0x0D); // STROBE low
    // Both changes in the trace (D0 high, STROBE low), which may take two looks.
    ASSERT_TRUE(waitFor([&] {
        const std::string text = readAll(vcd);
        return contains(text, "\n1!\n") && contains(text, "\n0.\n");
    })) << readAll(vcd);
    lptport.signal(SIGINT);
    EXPECT_EQ(lptport.exitStatus(), 0) << lptport.output();
    const std::string text = readAll(vcd);
    EXPECT_TRUE(std::regex_search(text, std::regex("\n#[0-9]+\n$"))) << text;

    // sigrok's CSV: a header, then one row of 17 levels a sample, in the wires' order.
    const std::string command = std::string(SIGROK_CLI) + " -I vcd -i '" + vcd + "' -O csv 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string csv;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        csv.append(chunk, n);
    }
    ASSERT_EQ(pclose(pipe), 0) << csv;
    EXPECT_TRUE(contains(csv, "; Channels (17/17): D0, D1, D2, D3, D4, D5, D6, D7, ERROR, SELECT, "
                              "PAPER-OUT, ACK, BUSY, STROBE, AUTOFEED, INIT, SELECT-IN"))
        << csv.substr(0, 400);
    const std::string before = "0,0,0,0,0,0,0,1,1,1,1,1,1,1,1,1,0\n";
    const std::string after = "1,0,0,0,0,0,0,1,1,1,1,1,1,0,1,1,0\n";
    const std::size_t first = csv.find(before);
    ASSERT_NE(first, std::string::npos) << csv.substr(0, 600);
    EXPECT_NE(csv.find(after, first), std::string::npos) << csv.substr(0, 600);
}

TEST_F(Lptport, WaitsForAnyLineToChange) {
    VirtualPort port;
    const std::uint32_t readsBefore = port.statusReads();
    Running lptport({"wait", "change"});
    ASSERT_TRUE(waitFor([&] { return port.statusReads() > readsBefore + 2; }));
    port.setControl(0x0D);
    EXPECT_EQ(lptport.exitStatus(), 0);
}

// wait ends when the test changes the line, not before.
TEST_F(Lptport, WaitsForTheLineToChange) {
    VirtualPort port;
    const std::uint32_t readsBefore = port.statusReads();
    Running lptport({"wait", "error", "low"});
    ASSERT_TRUE(waitFor([&] { return port.statusReads() > readsBefore + 2; }));
    port.setStatus(0x70);
    EXPECT_EQ(lptport.exitStatus(), 0);
}

namespace {

struct RideThrough {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus; // once the test has let the port go, and ended the command
};

class LptportRidesThrough : public Lptport, public testing::WithParamInterface<RideThrough> {};

} // namespace

// A command with no end of its own says once that the port fails and why, once
// that it answers again, and goes on; one-shot commands fail at once.
TEST_P(LptportRidesThrough, APortThatFailsForAWhile) {
    const RideThrough& row = GetParam();
    VirtualPort port;
    port.setData(0x05);
    const std::uint32_t readsBefore = port.statusReads();
    Running lptport(row.arguments);
    ASSERT_TRUE(waitFor([&] { return port.statusReads() > readsBefore || port.data() != 0x05; }))
        << lptport.errors();
    {
        // Another program holds the port, as one stopped in a debugger would;
        // it takes the lock between two of lptport's looks.
        std::unique_ptr<fixture::HolderProcess> holder;
        ASSERT_TRUE(waitFor([&] {
            holder = std::make_unique<fixture::HolderProcess>(port.path(), "ofd");
            return holder->held();
        }));
        ASSERT_TRUE(waitFor([&] { return contains(lptport.errors(), "is busy"); }))
            << lptport.errors();
        ASSERT_EQ(holder->release(), 0);
    }
    ASSERT_TRUE(waitFor([&] { return contains(lptport.errors(), "the port answers again"); }))
        << lptport.errors();
    const std::string said = lptport.errors();
    EXPECT_EQ(said.rfind("lptport: The virtual parallel port ", 0), 0u) << said;
    EXPECT_TRUE(said.ends_with("lptport: the port answers again\n")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said; // once each
    if (row.arguments[0] == "wait") {
        port.setStatus(0x70); // ERROR low: what it waited for
    } else {
        const std::uint32_t readsNow = port.statusReads();
        ASSERT_TRUE(waitFor([&] {
            return row.arguments[0] == "read" ? port.statusReads() > readsNow + 2
                                              : port.data() == 0x81 || port.data() == 0x42;
        }));
        lptport.signal(SIGINT);
    }
    EXPECT_EQ(lptport.exitStatus(), row.exitStatus) << lptport.errors();
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, LptportRidesThrough,
    testing::Values(RideThrough{"read_watch", {"read", "--watch", "--every", "1ms"}, 0},
                    RideThrough{"write_forever",
                                {"write", "0x81", "0x42", "--every", "5ms", "--repeat", "forever"},
                                0},
                    RideThrough{"wait", {"wait", "error", "low"}, 0}));

// Only a timeout gives 124; one-shot commands still fail at once, with 1.
TEST_F(Lptport, FailsAtOnceWhereTheCommandHasAnEnd) {
    VirtualPort port;
    fixture::HolderProcess holder(port.path(), "ofd");
    ASSERT_TRUE(holder.held());
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"read"}, {"write", "1", "2", "--repeat", "2"}}) {
        const fixture::Run run = lptport(onVirtualPort(arguments));
        EXPECT_EQ(run.exitCode, 1u) << run.all();
        EXPECT_TRUE(contains(run.err, "is busy")) << run.all();
    }
}

#endif
