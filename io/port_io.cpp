// The library's C entry points: each call goes to the back end, and a failure
// becomes the calling thread's PortLastError message instead of an exception.
#include "port_io.h"

#include "port_access.h"

#include <exception>
#include <string>

namespace {

thread_local std::string lastError;

lptio::PortAccess& portAccess() {
    static const std::unique_ptr<lptio::PortAccess> access = lptio::makePortAccess();
    return *access;
}

template <typename Call> auto guarded(Call call) -> decltype(call()) {
    lastError.clear();
    try {
        return call();
    } catch (const std::exception& error) {
        lastError = error.what();
    } catch (...) {
        lastError = "Port access failed for an unknown reason: please report it";
    }
    return decltype(call())();
}

} // namespace

extern "C" {

void PortOut(uint16_t port, uint8_t value) {
    guarded([&] { portAccess().write(port, value); });
}

uint8_t PortIn(uint16_t port) {
    return guarded([&] { return portAccess().read(port); });
}

const char* PortLastError(void) {
    return lastError.c_str();
}
}
