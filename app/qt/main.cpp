// SPDX-License-Identifier: MIT
#include "app/qt/desktop_identity.h"
#include "app/qt/error_report.h"
#include "app/qt/form1.h"
#include "behaviour/form1_behaviour.h"
#include "port/port_library.h"
#include "qt_desktop/desktop_session.h"
#include "text/standard_streams.h"
#include "text/translate.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    lptio::openClosedStandardStreams();
    if (desktop_session::answeredInformationOption(
            argc, argv, "lptpanel", lptio::translate(R"(Usage: lptpanel [--help | --version]
   or: lptpanel-virtual [--help | --version]
Set the eight data lines of the first parallel port and watch its five status
lines, in one window. lptpanel-virtual runs the same window on the virtual
port, which lptboard and lptsim show and drive.

Qt's own options, such as -platform or -style, work too. See lptpanel(1).
)"))) {
        return 0;
    }
    if (!desktop_session::named("lptpanel")) {
        return 1;
    }
    desktop_session::routeQtMessages("lptpanel");
    QApplication application(argc, argv);
    desktop_session::opened();
    port::PortLibrary portLibrary(port::DefaultLibraryName, behaviour::withVirtualPortAdvice);
    Form1 window(portLibrary, ProgramEnding::forApplication());
    setDesktopIdentityAfterFirstPaint(window);
    window.show();
    desktop_session::endProcess(QApplication::exec());
}
