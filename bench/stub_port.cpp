// SPDX-License-Identifier: MIT
// A port library that costs nothing: every read gives an idle port's status.
#include "io/port_io.h"

extern "C" {
void PortOut(uint16_t, uint8_t) {}
uint8_t PortIn(uint16_t) {
    return 0x78;
}
const char* PortLastError(void) {
    return "";
}
}
