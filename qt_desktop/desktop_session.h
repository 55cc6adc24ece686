// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What a Qt program of lptpanel's says about its desktop session, on stderr.
namespace desktop_session {

// --help or --version anywhere among the arguments: the help (already
// translated) or the version on stdout, and true. Answered before any
// display is looked for, so that they work without one too.
bool answeredInformationOption(int argc, char* argv[], const char* program,
                               const std::string& help);

// False, after one line on stderr, when no desktop is named at all (neither
// DISPLAY nor WAYLAND_DISPLAY, nor a Qt platform chosen outright).
bool named(const char* program);

// Qt's own messages go to stderr as printable text. Until opened() is called,
// they are held back; if Qt gives up meanwhile (the display named does not
// answer), the program says so in one line and exits with status 1 instead of
// Qt's abort with its advice to reinstall.
void routeQtMessages(const char* program);

// The application object exists: held messages are shown, and later ones at once.
void opened();

// Ends the process with status once the event loop has returned, without
// tearing Qt down: Qt 6.4's Wayland client now and then deadlocks there, joining
// its event thread, and a program that hangs on its way out keeps the port it
// claimed. The system closes every file and device the process holds.
[[noreturn]] void endProcess(int status);

} // namespace desktop_session
