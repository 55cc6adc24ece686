// SPDX-License-Identifier: MIT
#include "port/install_layout.h"

#include "port/library_loader.h"
#include "port/library_search_win32.h"
#include "text/windows_text.h"

namespace port {

std::string virtualLibraryFile() {
    return lptio::utf8FromWide(platform::programFolder()) + "virtual\\" +
           platform::PortLibraryFileName;
}

} // namespace port
