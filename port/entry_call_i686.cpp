// SPDX-License-Identifier: MIT
// The calls into a 32-bit io.dll, for __stdcall and __cdecl entry points alike:
// each thunk keeps its caller's stack pointer in EBP, which both conventions
// preserve, pushes the arguments as both expect them (each widened to 32 bits,
// the last first), calls, and then takes the stack pointer back from EBP, so
// that it does not matter who popped the arguments. The library is called with
// the stack 16-byte aligned, which no convention requires and some compilers'
// code assumes.
#include "port/entry_call.h"

#if !defined(_WIN32) || !defined(__i386__)
#error "entry_call_i686.cpp is for 32-bit Windows only"
#endif

namespace port::platform {

// Entered with [esp] the return address, [esp+4] function, [esp+8] port and
// [esp+12] value; after the first two instructions, [ebp+8], [ebp+12], [ebp+16].
__attribute__((naked)) void callPortOut(void*, std::uint16_t, std::uint8_t) {
    asm("pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "andl $-16, %esp\n\t"
        "subl $8, %esp\n\t"
        "movzbl 16(%ebp), %eax\n\t"
        "pushl %eax\n\t"
        "movzwl 12(%ebp), %eax\n\t"
        "pushl %eax\n\t"
        "call *8(%ebp)\n\t"
        "movl %ebp, %esp\n\t"
        "popl %ebp\n\t"
        "ret");
}

// The byte comes back in AL; the upper bits of EAX are the library's.
__attribute__((naked)) std::uint8_t callPortIn(void*, std::uint16_t) {
    asm("pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "andl $-16, %esp\n\t"
        "subl $12, %esp\n\t"
        "movzwl 12(%ebp), %eax\n\t"
        "pushl %eax\n\t"
        "call *8(%ebp)\n\t"
        "movzbl %al, %eax\n\t"
        "movl %ebp, %esp\n\t"
        "popl %ebp\n\t"
        "ret");
}

// No arguments, so no convention's difference; through the thunk all the same,
// so that no call into the library is made any other way.
__attribute__((naked)) const char* callPortLastError(void*) {
    asm("pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "andl $-16, %esp\n\t"
        "call *8(%ebp)\n\t"
        "movl %ebp, %esp\n\t"
        "popl %ebp\n\t"
        "ret");
}

} // namespace port::platform
