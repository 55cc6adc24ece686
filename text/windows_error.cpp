// SPDX-License-Identifier: MIT
#include "text/windows_error.h"

#include "text/translate.h"
#include "text/windows_text.h"

#include <windows.h>

#include <string>

namespace lptio {

std::string windowsErrorText(unsigned long error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    const std::string code = translate("error %1", std::to_string(error));
    return text.empty() ? code : utf8FromWide(text) + " (" + code + ")";
}

} // namespace lptio
