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

// What a program adds to a failure of the kind "no parallel port": the way on
// that fits it (the window's virtual-port edition, a tool's option), as one
// message around the library's.
using NoPortAdvice = std::string (*)(const std::string& message);

// Run-time binding of the port-access library. Each entry point is resolved
// at its first call and kept for the run; a failed resolution throws
// PortError, keeps nothing and is tried again at the next call. A call the
// library reports as failed (through its optional PortLastError) throws too,
// with the reason its optional PortLastReason names.
class PortLibrary {
public:
    explicit PortLibrary(std::string fileName = DefaultLibraryName,
                         NoPortAdvice noPortAdvice = nullptr);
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
        void* lastError = nullptr;  // PortLastError, which a library may lack
        void* lastReason = nullptr; // PortLastReason, which users' io.dll lack
    };

    // Once resolved, a call costs two tests and the library's own calls.
    Entry& resolved(Entry& entry, const char* name) {
        return entry.function ? entry : resolve(entry, name);
    }
    void throwIfFailed(const Entry& entry) const {
        if (entry.lastError) {
            if (const char* message = platform::callPortLastError(entry.handle, entry.lastError);
                message && *message) {
                throwFailure(entry, message);
            }
        }
    }
    Entry& resolve(Entry& entry, const char* name);
    [[noreturn]] void throwFailure(const Entry& entry, const char* message) const;

    std::string fileName_;
    NoPortAdvice noPortAdvice_;
    Entry portOut_;
    Entry portIn_;
};

} // namespace port
