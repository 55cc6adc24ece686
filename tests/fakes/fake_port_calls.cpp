// SPDX-License-Identifier: MIT
// What the recording fake saw, read through the handle's control entry points.
#include "tests/fakes/fake_port.h"

std::vector<FakePortCall> FakePort::calls() const {
    std::vector<FakePortCall> all;
    for (std::size_t i = 0, count = callCount_(); i < count; ++i) {
        all.push_back(callAt_(i));
    }
    return all;
}

std::vector<std::pair<std::uint16_t, std::uint8_t>> FakePort::writes() const {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> outs;
    for (const FakePortCall& call : calls()) {
        if (call.operation == 'o') {
            outs.emplace_back(call.port, call.value);
        }
    }
    return outs;
}

std::size_t FakePort::readCount() const {
    std::size_t count = 0;
    for (const FakePortCall& call : calls()) {
        count += call.operation == 'i' ? 1 : 0;
    }
    return count;
}
