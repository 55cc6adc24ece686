// SPDX-License-Identifier: MIT
// lptsim.exe as its users run it: a separate command on the shared virtual port.
#include "io/virtual/virtual_port.h"
#include "tests/windows/run_process.h"
#include "tests/windows/temp_folder.h"
#include "text/windows_text.h"

#include <gtest/gtest.h>

#include <windows.h>

using lptio::VirtualPort;

namespace {

struct Command {
    const char* arguments;
    unsigned long exitCode;
    int status; // -1: unchanged
    const char* says;
};

ProcessRun lptsim(const char* arguments) {
    wchar_t self[MAX_PATH];
    std::wstring folder(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    folder.resize(folder.find_last_of(L'\\') + 1);
    return runProcess(L"\"" + folder + lptio::wideFromUtf8(LPTSIM_EXE) + L"\" " +
                      lptio::wideFromUtf8(arguments));
}

// Each test on a port of its own, in a LOCALAPPDATA of its own.
class Lptsim : public testing::Test {
protected:
    TempFolder appData_;
    void SetUp() override { SetEnvironmentVariableW(L"LOCALAPPDATA", appData_.path().c_str()); }
};

class LptsimCommand : public Lptsim, public testing::WithParamInterface<Command> {};

} // namespace

TEST_P(LptsimCommand, RunsItsCommandOnTheSharedPort) {
    const Command& command = GetParam();
    const ProcessRun run = lptsim(command.arguments);
    EXPECT_EQ(run.exitCode, command.exitCode) << run.output;
    EXPECT_NE(run.output.find(command.says), std::string::npos) << run.output;
    if (command.exitCode != 0) {
        EXPECT_NE(run.output.find("Try 'lptsim --help'"), std::string::npos) << run.output;
    }
    VirtualPort port;
    EXPECT_EQ(port.status(), command.status < 0 ? VirtualPort::IdleStatus : command.status);
}

INSTANTIATE_TEST_SUITE_P(
    Lptsim, LptsimCommand,
    testing::Values(Command{"", 0, -1, "status   120  01111000"},
                    Command{"status 10000001", 0, 0x81, "status   129  10000001"},
                    Command{"status 255", 0, 255, "255"}, Command{"status 0", 0, 0, "00000000"},
                    Command{"status 256", 2, -1, "no status byte"},
                    Command{"status 0x10", 2, -1, "no status byte"},
                    Command{"status", 2, -1, "one value"},
                    Command{"blink", 2, -1, "unknown command 'blink'"},
                    Command{"--help", 0, -1, "%LOCALAPPDATA%\\lptpanel-virtual-port"}));

TEST_F(Lptsim, SeesWhatAnotherProgramDidAndResetsTheSameFile) {
    VirtualPort port;
    port.setData(0xC1);
    port.readStatus();
    ProcessRun run = lptsim("");
    EXPECT_NE(run.output.find("data     193  11000001"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("status read 1 times; port file " + port.path()), std::string::npos)
        << run.output;

    run = lptsim("reset");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(port.data(), 0x00); // this program's port is still the one lptsim reset
    EXPECT_EQ(port.status(), VirtualPort::IdleStatus);
    EXPECT_EQ(port.statusReads(), 0u);
}
