// SPDX-License-Identifier: MIT
#pragma once

// A program started without its standard streams (lptport data >&-), as a
// child process of the test. Linux only.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace fixture {

// Runs body in a child with descriptors 0, 1 and 2 closed; body returns what
// went wrong, "" for nothing, and may throw. Then writes what a program would
// print to each of 0, 1 and 2. Returns "" when the child ended well, otherwise
// what it said and how it ended.
inline std::string inChildWithoutStandardStreams(const std::function<std::string()>& body) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0 || report[1] <= 2) {
        return "no pipe for the child's report above descriptor 2";
    }
    const pid_t child = fork();
    if (child == -1) {
        return "cannot fork";
    }
    if (child == 0) {
        close(report[0]);
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        std::string said;
        try {
            said = body();
            for (int fd = 0; fd <= 2; ++fd) { // what the program prints
                (void)!write(fd, "10100101 165\n", 13);
            }
        } catch (const std::exception& error) {
            said += error.what();
        }
        _exit(write(report[1], said.data(), said.size()) == ssize_t(said.size()) && said.empty()
                  ? 0
                  : 1);
    }
    close(report[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, std::size_t(got));
    }
    close(report[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return "the child was lost: " + said;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0
               ? said
               : "status " + std::to_string(status) + ": " + said;
}

} // namespace fixture
