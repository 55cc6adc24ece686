// SPDX-License-Identifier: MIT
#pragma once

#include "tests/fakes/fake_port_control.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Test-side handle on a loaded recording fake: the same object the binding
// under test loads from the same path, so both see one state.
class FakePort {
public:
    explicit FakePort(const std::string& path);
    ~FakePort();
    FakePort(const FakePort&) = delete;
    FakePort& operator=(const FakePort&) = delete;

    void reset() { reset_(); }
    void setStatus(std::uint8_t value) { setStatus_(value); }
    void queueStatus(std::uint8_t value) { queueStatus_(value); }
    void queueFailure(const char* message) { queueFailure_(message); }
    void fail(const char* message) { fail_(message); }
    void fail(const char* message, const char* reason) { failBecause_(message, reason); }

    std::vector<FakePortCall> calls() const;
    // (port, value) of every PortOut that reached the port, in order.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes() const;
    std::size_t readCount() const;

private:
    void* handle_;
    decltype(&FakePortReset) reset_;
    decltype(&FakePortCallCount) callCount_;
    decltype(&FakePortCallAt) callAt_;
    decltype(&FakePortSetStatus) setStatus_;
    decltype(&FakePortQueueStatus) queueStatus_;
    decltype(&FakePortQueueFailure) queueFailure_;
    decltype(&FakePortFail) fail_;
    decltype(&FakePortFailBecause) failBecause_;
};
