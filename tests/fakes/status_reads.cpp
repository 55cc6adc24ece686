// SPDX-License-Identifier: MIT
// Reads the virtual port's status register as lptpanel does, through the port
// library's PortIn and PortLastError, in rounds that a write to no descriptor
// marks, so that a tracer can count the system calls of each round:
//   status_reads LIBRARY ROUNDS READS
#include "io/port_io.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: status_reads LIBRARY ROUNDS READS\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "status_reads: %s\n", dlerror());
        return 1;
    }
    using PortInCall = std::uint8_t (*)(std::uint16_t);
    const auto portIn = reinterpret_cast<PortInCall>(dlsym(library, "PortIn"));
    const auto lastError = reinterpret_cast<const char* (*)()>(dlsym(library, "PortLastError"));
    if (!portIn || !lastError) {
        std::fprintf(stderr, "status_reads: no PortIn or PortLastError\n");
        return 1;
    }
    const auto read = [&] {
        portIn(0x379);
        if (*lastError() != '\0') {
            std::fprintf(stderr, "status_reads: %s\n", lastError());
            std::exit(1);
        }
    };
    read(); // opens the port
    read();
    const int rounds = std::atoi(argv[2]);
    const int reads = std::atoi(argv[3]);
    for (int round = 0; round < rounds; ++round) {
        (void)!write(-1, "round", 5);
        for (int index = 0; index < reads; ++index) {
            read();
        }
    }
    (void)!write(-1, "end", 3);
    return 0;
}
