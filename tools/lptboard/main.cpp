// SPDX-License-Identifier: MIT
// lptboard: the virtual parallel port as a test board, lamps on the data and
// control lines, switches on the status inputs, and a timing diagram of them all.
#include "qt_desktop/desktop_session.h"
#include "text/standard_streams.h"
#include "text/translate.h"
#include "tools/lptboard/board_identity.h"
#include "tools/lptboard/board_window.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using lptio::translate;

std::string help() {
    return translate(R"(Usage: lptboard [--help | --version]
Show the virtual parallel port as a test board: a lamp on each data and
control line, lit while the line is high, a switch on each status input,
and below them the last 10 seconds of every line as a timing diagram.
Start lptpanel on the same port with lptpanel-virtual.

Keys 1-5 toggle the switches BUSY, ACK, PAPER-OUT, SELECT and ERROR. While
a program makes the data lines inputs, their lamps are switches: a click, or
Space, drives the line from outside.
The port lives in $XDG_RUNTIME_DIR/lptpanel-virtual-port, private to you.
Qt's own options, such as -platform or -style, work too. See lptboard(1).
)");
}

void say(const std::string& message) {
    std::fprintf(stderr, "lptboard: %s\n", message.c_str());
}

} // namespace

int main(int argc, char* argv[]) {
    lptio::openClosedStandardStreams();
    if (desktop_session::answeredInformationOption(argc, argv, "lptboard", help())) {
        return 0;
    }
    if (!desktop_session::named("lptboard")) {
        return 1;
    }
    desktop_session::routeQtMessages("lptboard");
    QApplication application(argc, argv); // takes Qt's own options out of argv
    desktop_session::opened();
    if (argc > 1) {
        say(translate("it takes no arguments"));
        std::fprintf(stderr, "%s\n", translate("Try 'lptboard --help'.").c_str());
        return 2;
    }
    setBoardIdentity();
    BoardWindow window;
    window.show();
    desktop_session::endProcess(QApplication::exec());
}
