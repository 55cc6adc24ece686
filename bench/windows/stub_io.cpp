// SPDX-License-Identifier: MIT
// An io.dll that costs nothing: every read gives an idle port's status. Beside
// a copy of lptpanel.exe, it shows what the window itself costs.
#include "io/port_io.h"

extern "C" {
void PORT_IO_CALL PortOut(uint16_t, uint8_t) {}
uint8_t PORT_IO_CALL PortIn(uint16_t) {
    return 0x78;
}
const char* PORT_IO_CALL PortLastError(void) {
    return "";
}
const char* PORT_IO_CALL PortLastReason(void) {
    return "";
}
}
