// SPDX-License-Identifier: MIT
// Reads the status register once through the program's binding of the port
// library named on its command line, and prints the failure it reports.
#include "port/port_error.h"
#include "port/port_library.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: binding_call LIBRARY\n", stderr);
        return 2;
    }
    port::PortLibrary library(argv[1]);
    try {
        library.PortIn(0x379);
    } catch (const port::PortError& error) {
        std::puts(error.what());
    }
    return 0;
}
