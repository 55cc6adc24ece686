// SPDX-License-Identifier: MIT
#include "app/qt/desktop_identity.h"
#include "app/qt/error_report.h"
#include "app/qt/form1.h"
#include "port/port_library.h"
#include "qt_desktop/desktop_session.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (!desktop_session::named("lptpanel")) {
        return 1;
    }
    desktop_session::routeQtMessages("lptpanel");
    QApplication application(argc, argv);
    desktop_session::opened();
    setDesktopIdentity();
    port::PortLibrary portLibrary;
    Form1 window(portLibrary, ProgramEnding::forApplication());
    window.show();
    desktop_session::endProcess(QApplication::exec());
}
