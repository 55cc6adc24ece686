// SPDX-License-Identifier: MIT
#pragma once

#include "text/failure.h"

#include <optional>
#include <string>

// What a failure that a test provoked said: its reason, and its sentence.
struct CaughtFailure {
    lptio::Reason reason;
    std::string message;
};

// The Error that call threw, or nothing when it did not throw; any other
// exception goes on to the test, which it fails.
template <typename Error, typename Call> std::optional<CaughtFailure> failureOf(Call&& call) {
    try {
        call();
    } catch (const Error& error) {
        return CaughtFailure{error.reason(), error.what()};
    }
    return std::nullopt;
}
