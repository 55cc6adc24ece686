// SPDX-License-Identifier: MIT
// The library's C entry points: each call goes to the back end, and a failure
// becomes the calling thread's PortLastError message and PortLastReason name
// instead of an exception.
#include "io/port_io.h"

#include "io/port_access.h"
#include "text/translate.h"

#include <exception>
#include <string>

namespace {

// The whole message, however long: its advice comes last. Touched only when a
// call fails or the caller asks, so its initialisation check stays off the
// path of a call that succeeds.
thread_local std::string lastError;
// Read on every call: one byte of the static TLS block, reached without the
// __tls_get_addr call that the message of a dlopen'ed library costs.
__attribute__((tls_model("initial-exec"))) thread_local bool failed;
// A name of reasonName's, a string literal: written only when a call fails.
__attribute__((tls_model("initial-exec"))) thread_local const char* lastReason;

void setLastError(lptio::Reason reason, const char* message) {
    lastError = message;
    lastReason = lptio::reasonName(reason).data();
    failed = true;
}

lptio::PortAccess& portAccess() {
    static const std::unique_ptr<lptio::PortAccess> access = lptio::makePortAccess();
    return *access;
}

template <typename Call> auto guarded(Call call) -> decltype(call()) {
    failed = false;
    try {
        return call();
    } catch (const lptio::Failure& error) {
        setLastError(error.reason(), error.what());
    } catch (const std::exception& error) {
        setLastError(lptio::Reason::Unknown, error.what());
    } catch (...) {
        setLastError(
            lptio::Reason::Unknown,
            lptio::translate("Port access failed for an unknown reason: please report it").c_str());
    }
    return decltype(call())();
}

} // namespace

extern "C" {

void PORT_IO_CALL PortOut(uint16_t port, uint8_t value) {
    guarded([&] { portAccess().write(port, value); });
}

uint8_t PORT_IO_CALL PortIn(uint16_t port) {
    return guarded([&] { return portAccess().read(port); });
}

const char* PORT_IO_CALL PortLastError(void) {
    return failed ? lastError.c_str() : "";
}

const char* PORT_IO_CALL PortLastReason(void) {
    return failed ? lastReason : "";
}
}
