// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace console {

// A request to end, taken only where the program waits, so that a write is
// never cut in half: on Linux SIGINT, SIGTERM, SIGHUP and SIGQUIT, blocked and
// waited for with sigtimedwait, so that one that comes between two waits is
// not lost; on Windows the console's events, which a control handler turns
// into an event the waits see.
class Interruption {
public:
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // Waits until due on the monotonic clock: false, at once, once asked to end.
    bool sleepUntil(std::chrono::steady_clock::time_point due);
    // Whether asked to end, without waiting.
    bool asked();

private:
    bool asked_ = false;
};

} // namespace console
