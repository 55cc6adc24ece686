// SPDX-License-Identifier: MIT
#include "tests/fakes/fake_port.h"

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
    failBecause_ = symbol<decltype(failBecause_)>(handle_, "FakePortFailBecause");
}

FakePort::~FakePort() {
    dlclose(handle_);
}
