// SPDX-License-Identifier: MIT
// A port library that records every call instead of reaching hardware.
#include "io/port_io.h"
#include "tests/fakes/fake_port_control.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

struct QueuedRead {
    std::uint8_t value;
    std::optional<std::string> failure;
};

struct FakeState {
    std::vector<FakePortCall> calls;
    std::deque<QueuedRead> queued;
    std::uint8_t steady = 0;
    std::optional<std::string> failure;
    std::string reason;
    std::string lastError;
    std::string lastReason;
};

FakeState& state() {
    static FakeState fake;
    return fake;
}

bool failing() {
    FakeState& fake = state();
    fake.lastError = fake.failure.value_or(std::string());
    fake.lastReason = fake.failure ? fake.reason : std::string();
    return fake.failure.has_value();
}

} // namespace

extern "C" {

void PORT_IO_CALL PortOut(uint16_t port, uint8_t value) {
    if (!failing()) {
        state().calls.push_back({'o', port, value});
    }
}

uint8_t PORT_IO_CALL PortIn(uint16_t port) {
    if (failing()) {
        return 0;
    }
    FakeState& fake = state();
    std::uint8_t value = fake.steady;
    if (!fake.queued.empty()) {
        const QueuedRead next = fake.queued.front();
        fake.queued.pop_front();
        if (next.failure) {
            fake.lastError = *next.failure;
            return 0;
        }
        value = next.value;
    }
    fake.calls.push_back({'i', port, value});
    return value;
}

// Most users' io.dll has no PortLastError: a fake built so has none either.
#ifndef FAKE_PORT_WITHOUT_LAST_ERROR
const char* PORT_IO_CALL PortLastError(void) {
    return state().lastError.c_str();
}

const char* PORT_IO_CALL PortLastReason(void) {
    return state().lastReason.c_str();
}
#endif

void FakePortReset(void) {
    state() = FakeState{};
}

size_t FakePortCallCount(void) {
    return state().calls.size();
}

FakePortCall FakePortCallAt(size_t index) {
    return state().calls.at(index);
}

void FakePortSetStatus(uint8_t value) {
    state().steady = value;
}

void FakePortQueueStatus(uint8_t value) {
    state().queued.push_back({value, std::nullopt});
}

void FakePortQueueFailure(const char* message) {
    state().queued.push_back({0, std::string(message)});
}

void FakePortFail(const char* message) {
    FakePortFailBecause(message, "");
}

void FakePortFailBecause(const char* message, const char* reason) {
    state().failure = message ? std::optional<std::string>(message) : std::nullopt;
    state().reason = reason;
}
}
