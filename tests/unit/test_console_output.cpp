// SPDX-License-Identifier: MIT
// The console tools' standard streams as a shell may hand them over: full, a
// pipe nobody reads, or closed. Linux: Windows has no /dev/full, and its
// handles are no lowest-free numbers that a port's file could take.
#include "io/virtual/virtual_port.h"
#include "tests/hang_guard.h"
#include "tests/unit/port_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

struct Tool {
    const char* name;
    std::string program; // lptsim or lptport
    std::vector<std::string> arguments;
};

Tool lptport(const char* name, std::vector<std::string> arguments) {
    arguments.push_back("--virtual");
    return {name, "lptport", arguments};
}
Tool lptsim(const char* name, std::vector<std::string> arguments) {
    return {name, "lptsim", arguments};
}

std::string pathOf(const Tool& tool) {
    return tool.program == "lptport" ? fixture::lptportPath() : fixture::lptsimPath();
}

class Streams : public testing::Test {
protected:
    fixture::ScratchFolder folder_;
    std::string errors_ = folder_.file("errors");
    void SetUp() override { fixture::setPortFolder(folder_.path().c_str()); }

    // The tool run by sh with these redirections: its exit status, 137 if the
    // hang guard had to kill it.
    int runWith(const Tool& tool, const std::string& redirections) const {
        return fixture::runCommand("timeout -s KILL " + std::to_string(HangGuardMs / 1000) + " " +
                                   fixture::commandLine(pathOf(tool), tool.arguments) + " " +
                                   redirections);
    }

    // The tool with its standard output a pipe whose reader has gone, and
    // SIGPIPE ignored as some shells and services leave it: its exit status.
    int runIntoADeadPipe(const Tool& tool) const {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return -1;
        }
        close(ends[0]);
        const std::string script = "trap '' PIPE; exec timeout -s KILL " +
                                   std::to_string(HangGuardMs / 1000) + " " +
                                   fixture::commandLine(pathOf(tool), tool.arguments) + " 2>" +
                                   fixture::commandLine(errors_, {});
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, "/bin/sh", &actions, nullptr,
                                       const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        int status = 0;
        return failed || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)
                   ? -1
                   : WEXITSTATUS(status);
    }
};

class FullOutput : public Streams, public testing::WithParamInterface<Tool> {};
class DeadPipe : public Streams, public testing::WithParamInterface<Tool> {};

std::vector<Tool> printingTools() {
    return {lptport("read", {"read"}),
            lptport("data_time", {"data", "--time"}),
            lptport("help", {"--help"}),
            lptport("version", {"--version"}),
            lptport("read_watch", {"read", "--watch", "--every", "1ms"}),
            lptport("read_watch_all", {"read", "--watch", "--all", "--every", "1ms"}),
            lptsim("registers", {}),
            lptsim("help", {"--help"}),
            lptsim("version", {"--version"}),
            lptsim("status", {"status", "1"}),
            lptsim("reset", {"reset"}),
            lptsim("watch", {"watch"})};
}

} // namespace

#include "tests/unit/table_rows.h"

// A full disk ends the tool, watching ones too, with the reason on one line.
TEST_P(FullOutput, EndsTheToolSayingWhy) {
    const Tool& tool = GetParam();
    EXPECT_EQ(runWith(tool, ">/dev/full 2>" + fixture::commandLine(errors_, {})), 1);
    EXPECT_EQ(fixture::readFile(errors_),
              tool.program + ": writing to standard output failed: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Tools, FullOutput, testing::ValuesIn(printingTools()));

// Nobody reads any more, and SIGPIPE does not end the tool: the write's error does.
TEST_P(DeadPipe, EndsTheToolSayingWhy) {
    const Tool& tool = GetParam();
    EXPECT_EQ(runIntoADeadPipe(tool), 1);
    EXPECT_EQ(fixture::readFile(errors_),
              tool.program + ": writing to standard output failed: Broken pipe\n");
}

INSTANTIATE_TEST_SUITE_P(Tools, DeadPipe, testing::ValuesIn(printingTools()));

namespace {

struct ClosedCase {
    const char* name;
    Tool tool;
    const char* redirections; // which of the standard streams sh closes
    int exitStatus;
};

class ClosedStream : public Streams, public testing::WithParamInterface<ClosedCase> {};

} // namespace

// A closed stream is /dev/null to the tool: its text never lands in the port's
// file, which would take the lowest free descriptor.
TEST_P(ClosedStream, NeverMakesThePortFileTheOutput) {
    const ClosedCase& row = GetParam();
    lptio::VirtualPort port;
    port.setData(0xA5);
    const std::string file = port.path();
    const std::size_t size = fixture::readFile(file).size();
    EXPECT_EQ(runWith(row.tool, row.redirections), row.exitStatus);
    EXPECT_EQ(fixture::readFile(file).size(), size);
    EXPECT_EQ(int(port.data()), 0xA5);
    EXPECT_EQ(int(port.status()), lptio::VirtualPort::IdleStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ClosedStream,
    testing::Values(ClosedCase{"data_stdout", lptport("data", {"data"}), ">&-", 0},
                    ClosedCase{"read_both", lptport("read", {"read"}), ">&- 2>&-", 0},
                    // Its timeout is told on stderr after the port's file was opened.
                    ClosedCase{"wait_stderr",
                               lptport("wait", {"wait", "error", "low", "--timeout", "0"}), "2>&-",
                               124},
                    ClosedCase{"lptsim_stdout", lptsim("registers", {}), ">&-", 0},
                    ClosedCase{"lptsim_all", lptsim("registers", {}), "<&- >&- 2>&-", 0}));
