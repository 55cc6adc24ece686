// SPDX-License-Identifier: MIT
// An io.dll with a broken PortIn, as a user's own may have: built as
// io_fault.dll, whose PortIn writes to address 0 and leaves the fault
// unhandled, and as io_hang.dll (FAKE_IO_HANGS), whose PortIn never returns.
// PortOut does nothing; neither has PortLastError.
#include "io/port_io.h"

#include <windows.h>

#include <cstdint>

extern "C" {

void PORT_IO_CALL PortOut(uint16_t, uint8_t) {}

uint8_t PORT_IO_CALL PortIn(uint16_t) {
#ifdef FAKE_IO_HANGS
    for (;;) {
        Sleep(INFINITE);
    }
#else
    // Through a volatile address, which the compiler cannot see is 0.
    volatile std::uintptr_t nowhere = 0;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
    return 0;
#endif
}
}
