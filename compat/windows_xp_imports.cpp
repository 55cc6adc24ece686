// SPDX-License-Identifier: MIT
// Windows XP lacks GetTickCount64, and a program or DLL that imports it does
// not start there. winpthreads, which C++'s threads and guarded statics use,
// imports it; this import slot of our own takes the place of kernel32's, and
// the function is found at run time, with the performance counter where the
// system has none. Linked into every program and DLL of the Windows build.
#include <windows.h>

#include <atomic>

namespace {

using TickCount = ULONGLONG WINAPI();

// Milliseconds from the performance counter, which XP always has.
ULONGLONG WINAPI fromPerformanceCounter() {
    LARGE_INTEGER count{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    const ULONGLONG ticks = ULONGLONG(count.QuadPart);
    const ULONGLONG perSecond = ULONGLONG(frequency.QuadPart);
    return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

// No function-local static: its guard would wait on winpthreads, the caller.
std::atomic<TickCount*> found{nullptr};

ULONGLONG WINAPI tickCount64() {
    TickCount* function = found.load(std::memory_order_relaxed);
    if (!function) {
        function = reinterpret_cast<TickCount*>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
        if (!function) {
            function = fromPerformanceCounter;
        }
        found.store(function, std::memory_order_relaxed);
    }
    return function();
}

} // namespace

// The slot a dllimport call reads, under the name the linker looks for.
extern "C" TickCount* importedTickCount64 __asm__("__imp__GetTickCount64@0");
TickCount* importedTickCount64 = tickCount64;
