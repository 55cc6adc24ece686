// SPDX-License-Identifier: MIT
#include "tools/console/interruption.h"

#include <cerrno>
#include <csignal>
#include <ctime>

namespace console {

namespace {

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    // Ctrl+C, kill, a closed terminal and Ctrl+\ alike: each ends the command
    // the way it asks to end (its --reset, a pulse put back).
    for (const int ending : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&set, ending);
    }
    return set;
}

} // namespace

Interruption::Interruption() {
    const sigset_t set = endingSignals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

Interruption::~Interruption() = default;

bool Interruption::sleepUntil(std::chrono::steady_clock::time_point due) {
    using namespace std::chrono;
    const sigset_t set = endingSignals();
    while (!asked_) {
        const auto left = due - steady_clock::now();
        if (left <= steady_clock::duration::zero()) {
            return true;
        }
        const auto seconds = duration_cast<std::chrono::seconds>(left);
        const timespec wait{time_t(seconds.count()),
                            long(duration_cast<nanoseconds>(left - seconds).count())};
        // Early returns (another signal, EAGAIN a hair before due) go round again.
        if (sigtimedwait(&set, nullptr, &wait) > 0) {
            asked_ = true;
        }
    }
    return false;
}

bool Interruption::asked() {
    if (!asked_) {
        const sigset_t set = endingSignals();
        const timespec now{0, 0};
        asked_ = sigtimedwait(&set, nullptr, &now) > 0;
    }
    return asked_;
}

} // namespace console
