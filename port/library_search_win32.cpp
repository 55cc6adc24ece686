// SPDX-License-Identifier: MIT
#include "port/library_search_win32.h"

namespace port::platform {

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    path.resize(path.find_last_of(L"\\/") + 1);
    return path;
}

std::wstring systemFolder() {
    wchar_t path[MAX_PATH];
    UINT length = GetSystemWow64DirectoryW(path, MAX_PATH); // fails on 32-bit Windows
    if (length == 0 || length >= MAX_PATH) {
        length = GetSystemDirectoryW(path, MAX_PATH);
    }
    return length > 0 && length < MAX_PATH ? std::wstring(path, length) + L"\\" : std::wstring();
}

HMODULE loadFromProgramOrSystemFolder(const std::wstring& name) {
    SetDllDirectoryW(L""); // takes the current directory out of the search for imports
    for (const std::wstring& folder : {programFolder(), systemFolder()}) {
        const std::wstring path = folder + name;
        if (!folder.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

} // namespace port::platform
