// SPDX-License-Identifier: MIT
#include "port/port_library.h"

#include "port/port_error.h"
#include "text/printable_text.h"
#include "text/translate.h"

#include <utility>

namespace port {

PortLibrary::PortLibrary(std::string fileName) : fileName_(std::move(fileName)) {}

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
    return entry;
}

// The message comes from the library, which on Windows may be anyone's.
void PortLibrary::throwFailure(const char* message) {
    throw PortError(lptio::Reason::PortReported, lptio::printableCut(message));
}

} // namespace port
