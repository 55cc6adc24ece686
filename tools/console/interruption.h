// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace lptport {

// Ctrl+C (and SIGTERM on Linux) as a request to end, taken only where the
// program waits, so that a write is never cut in half. Linux blocks the two
// signals and waits for them with sigtimedwait: one that comes between two
// waits is not lost. Windows has a console control handler set an event.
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

} // namespace lptport
