// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// Stops every PPCLAIM that this thread, and each thread it starts from now on,
// makes before it reaches the kernel, runs beforeClaim on a thread of its own,
// then lets the claim go on. Lets a check put another program's claim exactly
// between a look at the port and the claim. Once parked, a claim waits for
// beforeClaim whatever signal its caller gets, short of a fatal one; one that a
// signal ends before it is parked never reaches the kernel. Returns false when
// the kernel cannot intercept system calls (it needs Linux 5.19).
bool interceptPortClaims(std::function<void()> beforeClaim);

// How many claims have been parked: counted before beforeClaim runs for one.
int claimsParked();

// How many parked claims went on into the kernel.
int claimsLetThrough();
