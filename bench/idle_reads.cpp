// SPDX-License-Identifier: MIT
// The window's poll without the window: both status reads of a tick, every
// 100 ms, on the port library named by the argument, until stopped. Run by
// scripts/bench at idle on the virtual port's library and on the stub, the two
// the window's idle rows compare, so that what the port's reads cost a tick,
// each made cold after 100 ms, is seen apart from what the window costs.
#include "panels/read_panel.h"
#include "port/port_library.h"

#include <cstdio>
#include <ctime>
#include <exception>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT-LIBRARY\n", argv[0]);
        return 2;
    }
    try {
        port::PortLibrary library(argv[1]);
        timespec due{};
        clock_gettime(CLOCK_MONOTONIC, &due);
        for (;;) {
            due.tv_nsec += 100'000'000;
            if (due.tv_nsec >= 1'000'000'000) {
                due.tv_nsec -= 1'000'000'000;
                ++due.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
            if (const panels::StatusReading reading = panels::runReadPanel(library);
                !reading.failure.empty()) {
                std::fprintf(stderr, "idle_reads: %s\n", reading.failure.c_str());
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "idle_reads: %s\n", error.what());
        return 1;
    }
}
