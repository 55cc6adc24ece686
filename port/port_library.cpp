// SPDX-License-Identifier: MIT
#include "port/port_library.h"

#include "port/port_error.h"
#include "text/printable_text.h"
#include "text/translate.h"

#include <optional>
#include <utility>

namespace port {

PortLibrary::PortLibrary(std::string fileName, NoPortAdvice noPortAdvice)
    : fileName_(std::move(fileName)), noPortAdvice_(noPortAdvice) {}

PortLibrary::~PortLibrary() {
    for (Entry* entry : {&portOut_, &portIn_}) {
        if (entry->handle) {
            platform::unloadLibrary(entry->handle);
        }
    }
}

PortLibrary::Entry& PortLibrary::resolve(Entry& entry, const char* name) {
    void* handle = platform::loadLibrary(fileName_);
    std::string why;
    void* function = platform::findEntryPoint(handle, name, why);
    if (!function) {
        platform::unloadLibrary(handle);
#ifdef _WIN32
        throw PortError(lptio::Reason::EntryPointMissing,
                        lptio::translate("Cannot reach the parallel port: the port library %1 has "
                                         "no entry point %2 (%3): it is not a port library with "
                                         "PortOut and PortIn: replace it with the io.dll that "
                                         "came with your port card",
                                         fileName_, name, why));
#else
        throw PortError(lptio::Reason::EntryPointMissing,
                        lptio::translate("Cannot reach the parallel port: the port library %1 has "
                                         "no entry point %2 (%3): it is not lptpanel's port "
                                         "library; reinstall lptpanel",
                                         fileName_, name, why));
#endif
    }
    std::string ignored;
    entry.handle = handle;
    entry.function = function;
    entry.lastError = platform::findEntryPoint(handle, "PortLastError", ignored);
    entry.lastReason = platform::findEntryPoint(handle, "PortLastReason", ignored);
    return entry;
}

// The message comes from the library, which on Windows may be anyone's; so
// may its reason, which counts only where it is one of ours.
void PortLibrary::throwFailure(const Entry& entry, const char* message) const {
    std::optional<lptio::Reason> reason;
    if (entry.lastReason) {
        if (const char* name = platform::callPortLastReason(entry.handle, entry.lastReason)) {
            reason = lptio::reasonNamed(name);
        }
    }
    const std::string said = lptio::printableCut(message);
    if (reason == lptio::Reason::NoPort && noPortAdvice_) {
        throw PortError(*reason, noPortAdvice_(said));
    }
    throw PortError(reason.value_or(lptio::Reason::PortReported), said);
}

} // namespace port
