#include "fake_port.h"

#include <dlfcn.h>

#include <stdexcept>

namespace {

template <typename Function> Function symbol(void* handle, const char* name) {
    void* address = dlsym(handle, name);
    if (!address) {
        throw std::runtime_error(std::string("fake port library lacks ") + name);
    }
    return reinterpret_cast<Function>(address);
}

} // namespace

FakePort::FakePort(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {
    if (!handle_) {
        throw std::runtime_error("cannot load the fake port library " + path + ": " + dlerror());
    }
    reset_ = symbol<decltype(reset_)>(handle_, "FakePortReset");
    callCount_ = symbol<decltype(callCount_)>(handle_, "FakePortCallCount");
    callAt_ = symbol<decltype(callAt_)>(handle_, "FakePortCallAt");
    setStatus_ = symbol<decltype(setStatus_)>(handle_, "FakePortSetStatus");
    queueStatus_ = symbol<decltype(queueStatus_)>(handle_, "FakePortQueueStatus");
    queueFailure_ = symbol<decltype(queueFailure_)>(handle_, "FakePortQueueFailure");
    fail_ = symbol<decltype(fail_)>(handle_, "FakePortFail");
}

FakePort::~FakePort() {
    dlclose(handle_);
}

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
