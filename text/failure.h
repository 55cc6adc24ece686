// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lptio {

// Why something failed, beside the sentence that tells the user: what tests and
// tools tell failures apart by, whatever language the sentence is in.
enum class Reason {
    Unknown,           // no more is known than the sentence says
    NoPort,            // the machine shows no parallel port, or its device is missing
    NotARegister,      // an address that no port of the machine has
    Permission,        // the user may not use the device or the file
    Busy,              // another program holds the port or its file
    DeviceFailed,      // the device or the file system refused a call
    FileRefused,       // the virtual port's file or folder is not fit to be the port
    NoRuntimeFolder,   // no private folder of the user's to keep the virtual port in
    LibraryMissing,    // the port library is not found or does not load
    EntryPointMissing, // the port library lacks PortOut or PortIn
    PortReported,      // the port library reported a failed access in its own words
    LibraryCrashed,    // a call into the port library faulted (Windows: the user's io.dll)
    LibraryHung,       // a call into the port library did not return
    WindowFailed,      // the window could not be made
    OutputFailed,      // a console tool could not write its standard output
    NotSupported,      // the port cannot do what was asked (data lines as inputs); the
                       // last, as reasonNamed counts
};

// The reason's stable name, as PortLastReason and the tests give it: "busy", "file-refused".
std::string_view reasonName(Reason reason);

// The reason a stable name stands for, as a port library reports it across its
// C interface; none for a name that no reason has.
std::optional<Reason> reasonNamed(std::string_view name);

// A failure a user can act on: what() says what failed, why and what to do.
class Failure : public std::runtime_error {
public:
    Failure(Reason reason, const std::string& message)
        : std::runtime_error(message), reason_(reason) {}
    Reason reason() const noexcept { return reason_; }

private:
    Reason reason_;
};

// The reason an errno of a device or file call gives.
Reason reasonOfErrno(int error);

} // namespace lptio
