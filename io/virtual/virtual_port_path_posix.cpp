// SPDX-License-Identifier: MIT
#include "io/virtual/port_file_policy.h"
#include "io/virtual/virtual_port.h"

#include <cstdlib>

namespace lptio {

// XDG_RUNTIME_DIR: the user's own, private, made for files like this one.
std::string VirtualPort::defaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        port_file::noRuntimeFolder(port_file::System::Posix, FileName, runtime);
    }
    return std::string(runtime) + "/" + FileName;
}

} // namespace lptio
