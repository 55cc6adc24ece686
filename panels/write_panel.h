#pragma once

class QLabel;
class QLineEdit;

namespace port {
class PortLibrary;
}

namespace panels {

// The write button: the entry's bit pattern goes to the data register and its
// decimal value to decimalLabel. A failed write throws before the label changes.
void runWritePanel(const QLineEdit& entry, QLabel& decimalLabel, port::PortLibrary& port);

} // namespace panels
