// SPDX-License-Identifier: MIT
#pragma once

#include "tests/hang_guard.h"

#include <chrono>
#include <functional>
#include <thread>

// Polls, leaving the CPU to what is awaited, until the state holds or the hang
// guard is up; whether it came.
inline bool waitFor(const std::function<bool()>& state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(HangGuardMs);
    while (std::chrono::steady_clock::now() < end) {
        if (state()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return state();
}
