// SPDX-License-Identifier: MIT
#include "io/virtual/port_file_policy.h"
#include "io/virtual/virtual_port.h"

#include "text/windows_text.h"

#include <windows.h>

namespace lptio {

// LOCALAPPDATA: the user's own, never roaming to another machine.
std::string VirtualPort::defaultPath() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        port_file::noRuntimeFolder(port_file::System::Windows, FileName, nullptr);
    }
    return utf8FromWide(std::wstring(folder, length)) + "\\" + FileName;
}

} // namespace lptio
