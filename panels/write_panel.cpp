#include "write_panel.h"

#include "bit_pattern.h"
#include "port_library.h"
#include "registers.h"

#include <QLabel>
#include <QLineEdit>

namespace panels {

void runWritePanel(const QLineEdit& entry, QLabel& decimalLabel, port::PortLibrary& port) {
    const QString snapshot = entry.text();
    const std::uint8_t value = BitTextToByte(snapshot);
    port.PortOut(port::DataPort, value);
    decimalLabel.setText(QString::number(value));
}

} // namespace panels
