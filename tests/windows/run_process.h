// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// A program run to its end, as a user runs it from a console.
struct ProcessRun {
    unsigned long exitCode;
    std::string output; // standard output and error together, CRLF as written
};

// Runs commandLine (program and arguments, quoted as Windows wants them) and
// waits at most timeoutMs; a program still running then is ended, with code 259.
ProcessRun runProcess(const std::wstring& commandLine, unsigned long timeoutMs = 120000);
