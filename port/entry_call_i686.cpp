// SPDX-License-Identifier: MIT
// The calls into a 32-bit io.dll, for __stdcall and __cdecl entry points alike:
// each thunk keeps its caller's stack pointer in EBP, which both conventions
// preserve, pushes the arguments as both expect them (each widened to 32 bits,
// the last first), calls, and then takes the stack pointer back from EBP, so
// that it does not matter who popped the arguments. The library is called with
// the stack 16-byte aligned, which no convention requires and some compilers'
// code assumes.
//
// Around the call each thunk links an exception registration of its own into
// the thread's chain (FS:[0]), the one the system walks on a fault, as
// MinGW's own __try1 does: [next, handler, the IoDllCall]. io.dll's own
// handlers, registered inside the call, come first; the io.dll guard's
// handler sees only a fault that io.dll left unhandled, which would otherwise
// end the program without a word.
#include "port/entry_call.h"

#include "port/io_dll_guard_win32.h"

#if !defined(_WIN32) || !defined(__i386__)
#error "entry_call_i686.cpp is for 32-bit Windows only"
#endif

namespace port::platform {

namespace {

// Entered with [esp] the return address, [esp+4] the call, [esp+8] function,
// [esp+12] port and [esp+16] value; after the first two instructions, [ebp+8]
// on. The registration lies at [ebp-12] while the library runs.
__attribute__((naked, noinline)) void guardedPortOut(const IoDllCall*, void*, std::uint16_t,
                                                     std::uint8_t) {
    asm("pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "pushl 8(%ebp)\n\t"
        "pushl $lptpanel_io_dll_fault\n\t"
        "pushl %fs:0\n\t"
        "movl %esp, %fs:0\n\t"
        "andl $-16, %esp\n\t"
        "subl $8, %esp\n\t"
        "movzbl 20(%ebp), %eax\n\t"
        "pushl %eax\n\t"
        "movzwl 16(%ebp), %eax\n\t"
        "pushl %eax\n\t"
        "call *12(%ebp)\n\t"
        "leal -12(%ebp), %esp\n\t"
        "popl %fs:0\n\t"
        "movl %ebp, %esp\n\t"
        "popl %ebp\n\t"
        "ret");
}

// The byte comes back in AL; the upper bits of EAX are the library's.
__attribute__((naked, noinline)) std::uint8_t guardedPortIn(const IoDllCall*, void*,
                                                            std::uint16_t) {
    asm("pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "pushl 8(%ebp)\n\t"
        "pushl $lptpanel_io_dll_fault\n\t"
        "pushl %fs:0\n\t"
        "movl %esp, %fs:0\n\t"
        "andl $-16, %esp\n\t"
        "subl $12, %esp\n\t"
        "movzwl 16(%ebp), %eax\n\t"
        "pushl %eax\n\t"
        "call *12(%ebp)\n\t"
        "movzbl %al, %eax\n\t"
        "leal -12(%ebp), %esp\n\t"
        "popl %fs:0\n\t"
        "movl %ebp, %esp\n\t"
        "popl %ebp\n\t"
        "ret");
}

// No arguments, so no convention's difference; through a thunk all the same,
// so that no call into the library is made any other way.
__attribute__((naked, noinline)) const char* guardedPortLastError(const IoDllCall*, void*) {
    asm("pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "pushl 8(%ebp)\n\t"
        "pushl $lptpanel_io_dll_fault\n\t"
        "pushl %fs:0\n\t"
        "movl %esp, %fs:0\n\t"
        "andl $-16, %esp\n\t"
        "call *12(%ebp)\n\t"
        "leal -12(%ebp), %esp\n\t"
        "popl %fs:0\n\t"
        "movl %ebp, %esp\n\t"
        "popl %ebp\n\t"
        "ret");
}

} // namespace

void callPortOut(void* library, void* function, std::uint16_t port, std::uint8_t value) {
    const IoDllCall call("PortOut", library);
    guardedPortOut(&call, function, port, value);
}

std::uint8_t callPortIn(void* library, void* function, std::uint16_t port) {
    const IoDllCall call("PortIn", library);
    return guardedPortIn(&call, function, port);
}

const char* callPortLastError(void* library, void* function) {
    const IoDllCall call("PortLastError", library);
    return guardedPortLastError(&call, function);
}

// PortLastReason has PortLastError's form: the same thunk serves it.
const char* callPortLastReason(void* library, void* function) {
    const IoDllCall call("PortLastReason", library);
    return guardedPortLastError(&call, function);
}

} // namespace port::platform
