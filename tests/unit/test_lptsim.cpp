// SPDX-License-Identifier: MIT
// lptsim as its users run it, on both systems: a separate command on the
// shared virtual port. Watching it live is tests/test_lptsim_watch.cpp's.
#include "io/virtual/virtual_port.h"
#include "tests/unit/port_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using lptio::VirtualPort;

namespace {

#if defined(_WIN32)
constexpr const char* PortFileShown = "%LOCALAPPDATA%\\lptpanel-virtual-port";
#else
constexpr const char* PortFileShown = "$XDG_RUNTIME_DIR/lptpanel-virtual-port";
#endif

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// lptsim's run, its lines ending in LF as on Linux: Windows ends them with CRLF.
fixture::Run lptsim(const std::vector<std::string>& arguments) {
    fixture::Run run = fixture::lptsim(arguments);
    for (std::string* text : {&run.out, &run.err}) {
        std::erase(*text, '\r');
    }
    return run;
}

struct Command {
    std::vector<std::string> arguments;
    unsigned long exitCode;
    int status; // after; -1: unchanged
    std::string says;
    int outside = -1;      // after; -1: unchanged, nothing driven
    int statusBefore = -1; // -1: a fresh port's
};

// Each test on a port of its own, in a folder of its own.
class Lptsim : public testing::Test {
protected:
    fixture::ScratchFolder folder_;
    std::string file_ = folder_.file("lptpanel-virtual-port");
    void SetUp() override { fixture::setPortFolder(folder_.path().c_str()); }
};

class LptsimCommand : public Lptsim, public testing::WithParamInterface<Command> {};

} // namespace

TEST_P(LptsimCommand, RunsItsCommandOnTheSharedPort) {
    const Command& command = GetParam();
    if (command.statusBefore >= 0) {
        VirtualPort{}.setStatus(std::uint8_t(command.statusBefore));
    }
    const int statusBefore =
        command.statusBefore < 0 ? VirtualPort::IdleStatus : command.statusBefore;
    const fixture::Run run = lptsim(command.arguments);
    EXPECT_EQ(run.exitCode, command.exitCode) << run.all();
    EXPECT_TRUE(contains(run.all(), command.says)) << run.all();
    EXPECT_FALSE(contains(run.all(), "\x1B")) << run.all(); // outside text made printable
    if (command.exitCode != 0) {
        EXPECT_TRUE(contains(fixture::SeparateErrors ? run.err : run.all(), "Try 'lptsim --help'"))
            << run.all();
    }
    VirtualPort port;
    EXPECT_EQ(int(port.status()), command.status < 0 ? statusBefore : command.status);
    EXPECT_EQ(int(port.outside()),
              command.outside < 0 ? VirtualPort::IdleOutside : command.outside);
    EXPECT_EQ(int(port.data()), 0); // the program's to drive
}

INSTANTIATE_TEST_SUITE_P(
    Lptsim, LptsimCommand,
    testing::Values(Command{{}, 0, -1, "status   120  01111000"},
                    Command{{"status", "10000001"}, 0, 0x81, "status   129  10000001"},
                    Command{{"status", "255"}, 0, 255, "255"},
                    Command{{"status", "101"}, 0, 101, "101"}, // short binary is decimal
                    Command{{"status", "0"}, 0, 0, "00000000"},
                    Command{{"status", "256"}, 2, -1, "no status byte"},
                    Command{{"status", "010101010"}, 2, -1, "no status byte"},
                    Command{{"status", "-1"}, 2, -1, "no status byte"},
                    Command{{"status", "0x10"}, 0, 0x10, "status    16  00010000"},
                    Command{{"status", "007"}, 2, -1, "no status byte"},
                    Command{{"status"}, 2, -1, "one value"},
                    Command{{"blink"}, 2, -1, "unknown command 'blink'"},
                    Command{{"watch", "x"}, 2, -1, "watch takes no argument"},
                    Command{{"reset", "now"}, 2, -1, "reset takes no argument"},
                    Command{{"status", "1", "2"}, 2, -1, "status takes one value"},
                    Command{{"\x1B[2Jblink"}, 2, -1, "unknown command '\\x1B[2Jblink'"},
                    Command{{"status", "\x1B[2J"}, 2, -1, "'\\x1B[2J' is no status byte"},
                    Command{{"--help"}, 0, -1, "lptsim status VALUE"},
                    Command{{"--help"}, 0, -1, "lptsim toggle LINE..."},
                    Command{{"--help"}, 0, -1, "lptsim inputs VALUE"},
                    Command{{"--help"}, 0, -1, PortFileShown},
                    // Status lines by level, as lptport names them: BUSY reads inverted.
                    Command{{"clear", "BUSY"}, 0, 0xF8, "status   248  11111000"},
                    Command{{"clear", "ack", "Error"}, 0, 0x30, "status    48  00110000"},
                    Command{{"clear", "pin 12"}, 0, 0x58, "status    88  01011000"},
                    Command{{"clear", "13"}, 0, 0x68, "01101000"},
                    Command{{"clear", "paper_out"}, 0, 0x58, "01011000"},
                    Command{{"set", "busy", "ACK"}, 0, 0x47, "status    71  01000111", -1, 0x87},
                    Command{{"set", "SELECT"}, 0, 0x78, "status   120  01111000"},
                    Command{{"toggle", "Busy"}, 0, 0xF8, "11111000"},
                    Command{{"toggle", "ack", "error"}, 0, 0x30, "00110000"},
                    Command{{"toggle", "ack", "pin 10"}, 0, 0x78, "01111000"}, // twice
                    Command{{"set"}, 2, -1, "set needs a status line, as set ACK or set busy"},
                    Command{{"toggle"}, 2, -1, "toggle needs a status line"},
                    Command{{"clear", "ack", "18"}, 2, -1, "'18' is no line of the parallel port"},
                    Command{{"set", "\x1B[2J"}, 2, -1, "'\\x1B[2J' is no line"},
                    Command{{"set", "D0"},
                            2,
                            -1,
                            "D0 is a data line, which the program on the port drives: inputs "
                            "VALUE drives the data lines from outside"},
                    Command{{"clear", "pin 9"}, 2, -1, "D7 is a data line"},
                    Command{{"toggle", "strobe"},
                            2,
                            -1,
                            "STROBE is a control line, which only the program on the port "
                            "drives: set, clear and toggle drive the status lines"},
                    Command{{"set", "ack", "17"}, 2, -1, "SELECT-IN is a control line"},
                    // The data lines driven from outside, kept while the port drives them.
                    Command{{"inputs", "00111100"},
                            0,
                            -1,
                            "inputs    60  00111100\nthe data lines are outputs now: a program "
                            "reads these inputs from them once it makes them inputs",
                            0x3C},
                    Command{{"inputs", "0"}, 0, -1, "inputs     0  00000000", 0},
                    Command{{"inputs", "0xff"}, 0, -1, "255", 0xFF},
                    Command{{"inputs", "256"}, 2, -1, "'256' is no byte: give eight binary digits"},
                    Command{{"inputs", "busy"}, 2, -1, "'busy' is no byte"},
                    Command{{"inputs"}, 2, -1, "inputs takes one value"},
                    Command{{"inputs", "1", "2"}, 2, -1, "inputs takes one value"}));

// While a program has made the data lines inputs, lptsim shows what they
// read beside what the program wrote, and drives them at once.
TEST_F(Lptsim, ShowsAndDrivesTheDataLinesWhileTheyAreInputs) {
    VirtualPort port;
    port.setData(0xA5);
    port.setControl(0x2C);
    fixture::Run run = lptsim({});
    EXPECT_EQ(run.exitCode, 0u) << run.all();
    EXPECT_TRUE(contains(run.out, "data     165  10100101\n")) << run.all();
    EXPECT_TRUE(contains(run.out, "control   44  00101100\ninputs   255  11111111\nthe data "
                                  "lines are inputs (control bit 5): a program reads inputs"))
        << run.all();
    EXPECT_EQ(int(port.dataLines()), 0xFF); // nothing drives them yet

    run = lptsim({"inputs", "0x3C"});
    EXPECT_EQ(run.exitCode, 0u) << run.all();
    EXPECT_FALSE(contains(run.out, "outputs now")) << run.all();
    EXPECT_EQ(int(port.dataLines()), 0x3C);
    EXPECT_EQ(int(port.data()), 0xA5);
    EXPECT_TRUE(contains(lptsim({}).out, "inputs    60  00111100\n"));

    port.setControl(0x0C);
    run = lptsim({});
    EXPECT_FALSE(contains(run.out, "inputs")) << run.all();
    EXPECT_EQ(int(port.dataLines()), 0xA5);
    EXPECT_EQ(int(port.outside()), 0x3C); // there for the next time

    run = lptsim({"reset"});
    EXPECT_EQ(run.exitCode, 0u) << run.all();
    EXPECT_EQ(int(port.outside()), VirtualPort::IdleOutside);
}

// A program's changes are lptsim's to see, and lptsim's reset is the program's:
// the same file, so nothing on the port is split.
TEST_F(Lptsim, SeesWhatAnotherProgramDidAndResetsTheSameFile) {
    VirtualPort port;
    port.setData(0xC1);
    port.setControl(0x01);
    port.readStatus();
    const std::uint64_t before = fixture::fileIdentity(file_);
    fixture::Run run = lptsim({});
    EXPECT_TRUE(contains(run.out, "data     193  11000001")) << run.all();
    EXPECT_TRUE(contains(run.out, "status read 1 times; port file " + port.path())) << run.all();

    run = lptsim({"reset"});
    EXPECT_EQ(run.exitCode, 0u) << run.all();
    EXPECT_TRUE(contains(run.out, "data       0  00000000")) << run.all();
    EXPECT_TRUE(contains(run.out, "status read 0 times")) << run.all();
    EXPECT_EQ(port.data(), 0x00); // this program's port is still the one lptsim reset
    EXPECT_EQ(port.status(), VirtualPort::IdleStatus);
    EXPECT_EQ(port.control(), VirtualPort::IdleControl);
    EXPECT_EQ(port.statusReads(), 0u);
    EXPECT_EQ(fixture::fileIdentity(file_), before);
}

// Commands that answer once say why they cannot, and end.
struct Damage {
    const char* damage;
    const char* says;
    std::vector<std::string> arguments;
};

class LptsimOnASpoiltPort : public Lptsim, public testing::WithParamInterface<Damage> {};

TEST_P(LptsimOnASpoiltPort, FailsAtOnceAndSaysWhy) {
    const Damage& damage = GetParam();
    if (std::string(damage.damage) == "mkdir") {
        ASSERT_TRUE(fixture::makeFolder(file_));
    } else {
        VirtualPort{}.setData(0x00);
        ASSERT_TRUE(fixture::cutTo(file_, 0));
    }
    const fixture::Run run = lptsim(damage.arguments);
    EXPECT_EQ(run.exitCode, 1u) << run.all();
    const std::string& said = fixture::SeparateErrors ? run.err : run.all();
    EXPECT_EQ(said.rfind("lptsim: Cannot open the virtual parallel port ", 0), 0u) << run.all();
    EXPECT_TRUE(contains(said, damage.says)) << run.all();
}

INSTANTIATE_TEST_SUITE_P(Lptsim, LptsimOnASpoiltPort,
                         testing::Values(Damage{"truncate 0", "it is 0 bytes long", {}},
                                         Damage{
                                             "truncate 0", "it is 0 bytes long", {"status", "1"}},
                                         Damage{"truncate 0", "it is 0 bytes long", {"reset"}},
                                         Damage{"mkdir", "it is a folder", {}},
                                         Damage{"mkdir", "it is a folder", {"status", "1"}},
                                         Damage{"mkdir", "it is a folder", {"reset"}}));

#if !defined(_WIN32) // Windows file names hold no control characters
TEST_F(Lptsim, PrintsThePortsPathAsPlainText) {
    const std::string folder = folder_.file("\x1B]0;title\x07");
    ASSERT_TRUE(fixture::makeFolder(folder));
    fixture::setPortFolder(folder.c_str());
    const std::string shown = folder_.path() + "/\\x1B]0;title\\x07/lptpanel-virtual-port";
    const std::string said = lptsim({}).all();
    EXPECT_TRUE(contains(said, "port file " + shown)) << said;
    ASSERT_EQ(chmod((folder + "/lptpanel-virtual-port").c_str(), 0604), 0);
    const std::string refused = lptsim({}).all();
    EXPECT_TRUE(contains(refused, "Cannot open the virtual parallel port " + shown + ": "))
        << refused;
    EXPECT_FALSE(contains(said + refused, "\x1B") || contains(said + refused, "\x07"));
}
#endif
