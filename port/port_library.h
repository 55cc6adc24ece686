// SPDX-License-Identifier: MIT
#pragma once

#include "port/entry_call.h"
#include "port/library_loader.h"

#include <cstdint>
#include <string>

namespace port {

// The port-access library's file name, found where the platform keeps the
// program's libraries (see platform::loadLibrary).
inline constexpr const char* DefaultLibraryName = platform::PortLibraryFileName;

// Run-time binding of the port-access library. Each entry point is resolved
// at its first call and kept for the run; a failed resolution throws
// PortError, keeps nothing and is tried again at the next call. A call the
// library reports as failed (through its optional PortLastError) throws too.
class PortLibrary {
public:
    explicit PortLibrary(std::string fileName = DefaultLibraryName);
    ~PortLibrary();
    PortLibrary(const PortLibrary&) = delete;
    PortLibrary& operator=(const PortLibrary&) = delete;

    void PortOut(std::uint16_t port, std::uint8_t value) {
        const Entry& entry = resolved(portOut_, "PortOut");
        platform::callPortOut(entry.handle, entry.function, port, value);
        throwIfFailed(entry);
    }

    std::uint8_t PortIn(std::uint16_t port) {
        const Entry& entry = resolved(portIn_, "PortIn");
        const std::uint8_t value = platform::callPortIn(entry.handle, entry.function, port);
        throwIfFailed(entry);
        return value;
    }

private:
    struct Entry {
        void* handle = nullptr;
        void* function = nullptr;
        void* lastError = nullptr; // PortLastError, which a library may lack
    };

    // Once resolved, a call costs two tests and the library's own calls.
    Entry& resolved(Entry& entry, const char* name) {
        return entry.function ? entry : resolve(entry, name);
    }
    static void throwIfFailed(const Entry& entry) {
        if (entry.lastError) {
            if (const char* message = platform::callPortLastError(entry.handle, entry.lastError);
                message && *message) {
                throwFailure(message);
            }
        }
    }
    Entry& resolve(Entry& entry, const char* name);
    [[noreturn]] static void throwFailure(const char* message);

    std::string fileName_;
    Entry portOut_;
    Entry portIn_;
};

} // namespace port
