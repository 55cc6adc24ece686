// SPDX-License-Identifier: MIT
// The floor of lptpanel's own window: the same window, controls, icon and
// timer, rewriting its two boxes every tick, on a port library that does nothing.
#include "app/qt/desktop_identity.h"
#include "app/qt/error_report.h"
#include "app/qt/form1.h"
#include "port/port_library.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    port::PortLibrary portLibrary(STUB_PORT_PATH);
    Form1 window(portLibrary, ProgramEnding::forApplication());
    setDesktopIdentityAfterFirstPaint(window);
    window.show();
    return QApplication::exec();
}
