// SPDX-License-Identifier: MIT
#include "qt_desktop/desktop_session.h"

#include "text/printable_text.h"
#include "text/translate.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace desktop_session {

namespace {

const char* programName = "";
std::mutex turn;
bool isOpen = false;
std::vector<std::string> held;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

void say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    std::string line = lptio::printable(message.toStdString());
    if (context.category && std::strcmp(context.category, "default") != 0) {
        line = std::string(context.category) + ": " + line;
    }
    const std::lock_guard lock(turn);
    if (isOpen) {
        say(line);
        if (type == QtFatalMsg) {
            std::abort();
        }
        return;
    }
    if (type != QtFatalMsg) {
        held.push_back(line);
        return;
    }
    // What Qt said first names the display that did not answer.
    const std::string reason = held.empty() ? line : held.front();
    say(std::string(programName) + ": " +
        lptio::translate("cannot open its window: the graphical desktop does not answer (%1): "
                         "check DISPLAY and WAYLAND_DISPLAY, or start it from a desktop session",
                         reason));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

bool answeredInformationOption(int argc, char* argv[], const char* program,
                               const std::string& help) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(help.c_str(), stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s (lptpanel) %s\n%s\n", program, LPTPANEL_VERSION,
                        lptio::translate("MIT licence: free to use, change and share, with no "
                                         "warranty.")
                            .c_str());
            return true;
        }
    }
    return false;
}

bool named(const char* program) {
    if (isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY")) {
        return true;
    }
    say(std::string(program) + ": " +
        lptio::translate("cannot open its window: no graphical desktop (neither DISPLAY nor "
                         "WAYLAND_DISPLAY is set): start it from a desktop session"));
    return false;
}

void routeQtMessages(const char* program) {
    programName = program;
    qInstallMessageHandler(handle);
}

void opened() {
    const std::lock_guard lock(turn);
    isOpen = true;
    for (const std::string& line : held) {
        say(line);
    }
    held.clear();
}

void endProcess(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace desktop_session
