// SPDX-License-Identifier: MIT
#include "port/install_layout.h"

#include "port/library_loader.h"
#include "port/port_error.h"
#include "text/translate.h"

#include <filesystem>

namespace port {

std::string virtualLibraryFile() {
    const std::string program = platform::programFile();
    if (program.empty()) {
        throw PortError(lptio::Reason::LibraryMissing,
                        lptio::translate("Cannot reach the virtual port: the program's own file is "
                                         "unknown: mount /proc, or start the program with "
                                         "LD_LIBRARY_PATH naming the virtual port's library "
                                         "folder"));
    }
    return (std::filesystem::path(program).parent_path() / ".." / LPTPANEL_PRIVATE_LIBDIR /
            "virtual" / platform::PortLibraryFileName)
        .lexically_normal()
        .string();
}

} // namespace port
