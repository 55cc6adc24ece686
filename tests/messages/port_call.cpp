// SPDX-License-Identifier: MIT
// Loads the port library named on its command line, reads the status register
// once and prints what PortLastError then says: the library's own message, in
// the language it chooses.
#include "io/port_io.h"

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char* argv[]) {
    void* library = argc == 2 ? dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!library) {
        std::fprintf(stderr, "port_call: %s\n", argc == 2 ? dlerror() : "usage: port_call LIBRARY");
        return 2;
    }
    const auto portIn = reinterpret_cast<decltype(&PortIn)>(dlsym(library, "PortIn"));
    const auto lastError =
        reinterpret_cast<decltype(&PortLastError)>(dlsym(library, "PortLastError"));
    if (!portIn || !lastError) {
        std::fprintf(stderr, "port_call: %s\n", dlerror());
        return 2;
    }
    portIn(0x379);
    std::puts(lastError());
    return 0;
}
