// SPDX-License-Identifier: MIT
// A library that looks like a port library but lacks PortIn.
#include "io/port_io.h"

extern "C" void PORT_IO_CALL PortOut(uint16_t, uint8_t) {}
