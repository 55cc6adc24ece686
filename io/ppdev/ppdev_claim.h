// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace lptio {

struct ClaimOutcome {
    enum Kind { Granted, TimedOut, Failed } kind;
    int error; // the errno of a Failed claim
};

// Claims fd, returning 0 or an errno; it may block.
using Claimer = int (*)(int fd);
int claimPort(int fd);

// PPCLAIM waits for as long as another program holds the port, and holds the
// kernel's one lock of every ppdev device while it waits: the holder's own
// PPRELEASE waits behind it. So no claim is left waiting: a timer signal to
// this thread ends it after bound, and the caller closes fd, which takes the
// claim off the port's queue. Uses the highest real-time signal that the
// program leaves at its default and this thread does not block, and restores
// its disposition and this thread's mask; with none free, the claim is made
// without a bound, which the first such claim of a run says on stderr.
ClaimOutcome claimWithin(int fd, std::chrono::milliseconds bound, Claimer claimer = claimPort);

} // namespace lptio
