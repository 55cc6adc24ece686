#pragma once

#include <cstdint>
#include <string>

namespace port {

// The platform file name of the port-access library, found through the
// loader's usual search (LD_LIBRARY_PATH, then the executable's RUNPATH).
inline constexpr const char* DefaultLibraryName = "libio.so";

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

    void PortOut(std::uint16_t port, std::uint8_t value);
    std::uint8_t PortIn(std::uint16_t port);

private:
    using LastErrorFn = const char*();

    struct Entry {
        void* handle = nullptr;
        void* function = nullptr;
        LastErrorFn* lastError = nullptr;
    };

    Entry& resolved(Entry& entry, const char* name);
    static void throwIfFailed(const Entry& entry);

    std::string fileName_;
    Entry portOut_;
    Entry portIn_;
};

} // namespace port
