// SPDX-License-Identifier: MIT
// Another program on the virtual port: writes the data register as fast as it
// can until its standard input ends, then writes the byte it was given last.
// Usage: test_lptboard_writer FINAL
#include "io/virtual/virtual_port.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: test_lptboard_writer FINAL\n", stderr);
        return 2;
    }
    const auto final = static_cast<std::uint8_t>(std::strtoul(argv[1], nullptr, 0));
    lptio::VirtualPort port;
    std::puts("writing");
    std::fflush(stdout);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    unsigned long writes = 0;
    for (std::uint8_t value = 0;; ++value) {
        port.setData(value);
        ++writes;
        if (value == 0 && poll(&input, 1, 0) != 0) {
            break; // end of input, or a line: either way, stop
        }
    }
    port.setData(final);
    std::printf("%lu writes\n", writes + 1);
    return 0;
}
