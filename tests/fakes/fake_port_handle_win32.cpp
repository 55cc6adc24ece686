// SPDX-License-Identifier: MIT
// The test-side handle on Windows: the same DLL file that the binding loaded
// is the same module, so both see one state.
#include "tests/fakes/fake_port.h"

#include "text/windows_text.h"

#include <windows.h>

#include <stdexcept>

namespace {

template <typename Function> Function symbol(void* handle, const char* name) {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(handle), name);
    if (!address) {
        throw std::runtime_error(std::string("fake port library lacks ") + name);
    }
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

} // namespace

FakePort::FakePort(const std::string& path)
    : handle_(LoadLibraryW(lptio::wideFromUtf8(path).c_str())) {
    if (!handle_) {
        throw std::runtime_error("cannot load the fake port library " + path);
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
    FreeLibrary(static_cast<HMODULE>(handle_));
}
