// SPDX-License-Identifier: MIT
#pragma once

// How long a test waits for a state (a window shown, a text arrived, a process
// ended) before it calls that a hang: far more than a sanitizer build on a
// loaded two-core machine needs, so that it only ever catches one.
constexpr int HangGuardMs = 60000;
