#include "error_report.h"
#include "form1.h"
#include "port_library.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    port::PortLibrary portLibrary;
    Form1 window(portLibrary, ProgramEnding::forApplication());
    window.show();
    return QApplication::exec();
}
