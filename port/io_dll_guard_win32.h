// SPDX-License-Identifier: MIT
#pragma once

#include "text/failure.h"

// The user's io.dll is anyone's code, run inside the program. A call into it
// that faults (an access violation, an illegal instruction, ...) and that
// io.dll does not handle itself, or that does not return within
// IoDllAnswerMs, ends the program with status 1 after a message that names
// io.dll's file and the call: the program's state after such a call is
// unknown, and without this it would vanish without a word or freeze. The
// policy (what is said, and when) is here; how it is said is the program's.
namespace port::platform {

// Far beyond any real port access (an I/O instruction or a driver's call
// takes microseconds; the virtual port waits at most a second for its
// file), and still short enough that a frozen window is explained soon.
inline constexpr unsigned IoDllAnswerMs = 5000;

// How the program tells its user about a failure that ends it: called once,
// from a thread of the guard's own, while the call stays where it is; the
// program ends with status 1 when it returns.
using IoDllReporter = void (*)(const lptio::Failure& failure);

// Without a reporter of the program's own, the message goes to standard error
// as a console tool says it: "PROGRAM: MESSAGE", PROGRAM the program file's
// name without ".exe".
void setIoDllReporter(IoDllReporter reporter);

// One call into io.dll while it lives, for the guard's watch (entry_call_i686.cpp).
class IoDllCall {
public:
    IoDllCall(const char* name, void* library);
    ~IoDllCall();
    IoDllCall(const IoDllCall&) = delete;
    IoDllCall& operator=(const IoDllCall&) = delete;

    const char* name() const { return name_; }
    void* library() const { return library_; }

private:
    const char* name_; // "PortOut", "PortIn", "PortLastError" or "PortLastReason"
    void* library_;    // the io.dll it goes into
};

} // namespace port::platform
