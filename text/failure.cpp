// SPDX-License-Identifier: MIT
#include "text/failure.h"

#include <cerrno>

namespace lptio {

std::string_view reasonName(Reason reason) {
    switch (reason) {
    case Reason::Unknown:
        break;
    case Reason::NoPort:
        return "no-port";
    case Reason::NotARegister:
        return "not-a-register";
    case Reason::Permission:
        return "permission";
    case Reason::Busy:
        return "busy";
    case Reason::DeviceFailed:
        return "device-failed";
    case Reason::FileRefused:
        return "file-refused";
    case Reason::NoRuntimeFolder:
        return "no-runtime-folder";
    case Reason::LibraryMissing:
        return "library-missing";
    case Reason::EntryPointMissing:
        return "entry-point-missing";
    case Reason::PortReported:
        return "port-reported";
    case Reason::LibraryCrashed:
        return "library-crashed";
    case Reason::LibraryHung:
        return "library-hung";
    case Reason::WindowFailed:
        return "window-failed";
    case Reason::OutputFailed:
        return "output-failed";
    case Reason::NotSupported:
        return "not-supported";
    }
    return "unknown";
}

std::optional<Reason> reasonNamed(std::string_view name) {
    for (int value = int(Reason::Unknown); value <= int(Reason::NotSupported); ++value) {
        if (reasonName(Reason(value)) == name) {
            return Reason(value);
        }
    }
    return std::nullopt;
}

Reason reasonOfErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return Reason::Permission;
    case EBUSY:
        return Reason::Busy;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return Reason::NoPort;
    default:
        return Reason::DeviceFailed;
    }
}

} // namespace lptio
