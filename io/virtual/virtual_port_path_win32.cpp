// SPDX-License-Identifier: MIT
#include "io/virtual/virtual_port.h"

#include "io/port_access.h"
#include "text/windows_text.h"

#include <windows.h>

namespace lptio {

// LOCALAPPDATA: the user's own, never roaming to another machine.
std::string VirtualPort::defaultPath() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        throw PortAccessError(
            Reason::NoRuntimeFolder,
            std::string("Cannot open the virtual parallel port ") + FileName +
                ": LOCALAPPDATA is not set to a folder: start the program from your "
                "own Windows session, or set LOCALAPPDATA to a folder of yours");
    }
    return utf8FromWide(std::wstring(folder, length)) + "\\" + FileName;
}

} // namespace lptio
