#include "read_panel.h"

#include "bit_pattern.h"
#include "port_library.h"
#include "registers.h"

#include <QLineEdit>

#include <exception>

namespace panels {

void runReadPanel(QLineEdit& binaryBox, QLineEdit& decimalBox, port::PortLibrary& port) {
    try {
        binaryBox.setText(ByteToBitText(port.PortIn(port::StatusPort)));
    } catch (const std::exception&) {
        binaryBox.clear();
    }
    try {
        decimalBox.setText(QString::number(port.PortIn(port::StatusPort)));
    } catch (const std::exception&) {
        decimalBox.clear();
    }
}

} // namespace panels
