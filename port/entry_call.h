// SPDX-License-Identifier: MIT
#pragma once

#include "io/port_io.h"

#include <cstdint>

// Calls into the port library at the addresses the loader found. On 32-bit
// Windows a user's io.dll may have __stdcall entry points, as documented, where
// the library pops the arguments, or __cdecl ones, where the caller does: a call
// made for the one into the other leaves the stack pointer off by the
// arguments' size and the program crashes. There every call goes through a
// thunk that restores the stack pointer it had before the call
// (entry_call_i686.cpp), which serves both, under the watch of the io.dll
// guard (io_dll_guard_win32.h). Elsewhere there is one convention. library is
// the loaded library that holds function.
namespace port::platform {

#if defined(_WIN32) && defined(__i386__)
void callPortOut(void* library, void* function, std::uint16_t port, std::uint8_t value);
std::uint8_t callPortIn(void* library, void* function, std::uint16_t port);
const char* callPortLastError(void* library, void* function);
const char* callPortLastReason(void* library, void* function);
#else
inline void callPortOut(void*, void* function, std::uint16_t port, std::uint8_t value) {
    reinterpret_cast<decltype(&::PortOut)>(function)(port, value);
}
inline std::uint8_t callPortIn(void*, void* function, std::uint16_t port) {
    return reinterpret_cast<decltype(&::PortIn)>(function)(port);
}
inline const char* callPortLastError(void*, void* function) {
    return reinterpret_cast<decltype(&::PortLastError)>(function)();
}
inline const char* callPortLastReason(void*, void* function) {
    return reinterpret_cast<decltype(&::PortLastReason)>(function)();
}
#endif

} // namespace port::platform
