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

struct Command {
    std::vector<std::string> arguments;
    unsigned long exitCode;
    int status; // -1: unchanged
    std::string says;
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
    const fixture::Run run = fixture::lptsim(command.arguments);
    EXPECT_EQ(run.exitCode, command.exitCode) << run.all();
    EXPECT_TRUE(contains(run.all(), command.says)) << run.all();
    EXPECT_FALSE(contains(run.all(), "\x1B")) << run.all(); // outside text made printable
    if (command.exitCode != 0) {
        EXPECT_TRUE(contains(fixture::SeparateErrors ? run.err : run.all(), "Try 'lptsim --help'"))
            << run.all();
    }
    VirtualPort port;
    EXPECT_EQ(int(port.status()), command.status < 0 ? VirtualPort::IdleStatus : command.status);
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
                    Command{{"--help"}, 0, -1, PortFileShown}));

// A program's changes are lptsim's to see, and lptsim's reset is the program's:
// the same file, so nothing on the port is split.
TEST_F(Lptsim, SeesWhatAnotherProgramDidAndResetsTheSameFile) {
    VirtualPort port;
    port.setData(0xC1);
    port.setControl(0x01);
    port.readStatus();
    const std::uint64_t before = fixture::fileIdentity(file_);
    fixture::Run run = fixture::lptsim({});
    EXPECT_TRUE(contains(run.out, "data     193  11000001")) << run.all();
    EXPECT_TRUE(contains(run.out, "status read 1 times; port file " + port.path())) << run.all();

    run = fixture::lptsim({"reset"});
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
    const fixture::Run run = fixture::lptsim(damage.arguments);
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
    const std::string said = fixture::lptsim({}).all();
    EXPECT_TRUE(contains(said, "port file " + shown)) << said;
    ASSERT_EQ(chmod((folder + "/lptpanel-virtual-port").c_str(), 0604), 0);
    const std::string refused = fixture::lptsim({}).all();
    EXPECT_TRUE(contains(refused, "Cannot open the virtual parallel port " + shown + ": "))
        << refused;
    EXPECT_FALSE(contains(said + refused, "\x1B") || contains(said + refused, "\x07"));
}
#endif
