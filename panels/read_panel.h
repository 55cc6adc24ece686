#pragma once

class QLineEdit;

namespace port {
class PortLibrary;
}

namespace panels {

// One poll of the status register: a read shown in binary, then a second,
// fresh read shown in decimal. A read that fails empties its own box, so a box
// never shows a value that was not read; nothing escapes.
void runReadPanel(QLineEdit& binaryBox, QLineEdit& decimalBox, port::PortLibrary& port);

} // namespace panels
