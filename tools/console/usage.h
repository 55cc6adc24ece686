// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// What every console tool says about its command line, its version and its
// exit statuses.
namespace console {

// A command line that cannot run; what() says why, in the user's language.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Exit statuses that every tool gives the same meaning.
inline constexpr int Done = 0;
inline constexpr int Failed = 1;  // the port, or the output, failed: one line on stderr says why
inline constexpr int Misused = 2; // a wrong command line

// A word of the command line as a message quotes it: printable, and cut.
std::string shownWord(std::string_view word);

// "PROGRAM: MESSAGE" and a pointer to --help on stderr; Misused.
int usageFailure(std::string_view program, const std::string& message);

// "PROGRAM (lptpanel) VERSION" and the licence, for --version.
std::string versionText(std::string_view program);

} // namespace console
