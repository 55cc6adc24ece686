// SPDX-License-Identifier: MIT
// The binding's Windows loader: LoadLibraryExW, searching only the program's
// own folder and the system folder, never the current directory or PATH,
// where anyone's io.dll could be planted.
#include "port/library_loader.h"

#include "port/library_search_win32.h"
#include "port/port_error.h"
#include "text/printable_text.h"
#include "text/translate.h"
#include "text/windows_error.h"
#include "text/windows_text.h"

#include <windows.h>

namespace port::platform {

namespace {

constexpr DWORD SearchFlags = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// Microsoft's documented test for the LOAD_LIBRARY_SEARCH_ flags, asked before
// passing them: Windows 7 without update KB2533623 refuses them, but what XP
// does with flags it does not know is not documented.
bool searchFlagsKnown() {
    return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory") != nullptr;
}

std::wstring modulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string shown(const std::wstring& text) {
    return lptio::printableCut(lptio::utf8FromWide(text));
}

// The file the loader took, in its search order, for a message about it.
std::wstring foundFile(const std::wstring& name) {
    for (const std::wstring& folder : {programFolder(), systemFolder()}) {
        if (GetFileAttributesW((folder + name).c_str()) != INVALID_FILE_ATTRIBUTES) {
            return folder + name;
        }
    }
    return name;
}

std::string notLoaded(const std::wstring& name, DWORD error) {
    const std::string shownName = shown(name);
    if (error == ERROR_MOD_NOT_FOUND && foundFile(name) == name) {
        return lptio::translate("Cannot reach the parallel port: the port library %1 was not "
                                "found beside the program in %2 nor in the system folder %3: "
                                "place the %1 that came with your port card in one of these "
                                "folders",
                                shownName, shown(programFolder()), shown(systemFolder()));
    }
    if (error == ERROR_BAD_EXE_FORMAT) {
        return lptio::translate("Cannot reach the parallel port: the port library %1 could not "
                                "be loaded (it is not a 32-bit DLL: %2): replace it with the "
                                "32-bit %3 that came with your port card",
                                shown(foundFile(name)), lptio::windowsErrorText(error), shownName);
    }
    return lptio::translate("Cannot reach the parallel port: the port library %1 could not be "
                            "loaded (%2): replace it with the 32-bit %3 that came with your port "
                            "card",
                            shown(foundFile(name)), lptio::windowsErrorText(error), shownName);
}

} // namespace

LibraryHandle loadLibrary(const std::string& fileName) {
    const std::wstring wideName = lptio::wideFromUtf8(fileName);
    // No error dialog of the system's own for a broken DLL: the message is ours.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = nullptr;
    DWORD error = ERROR_INVALID_PARAMETER;
    if (searchFlagsKnown()) {
        module = LoadLibraryExW(wideName.c_str(), nullptr, SearchFlags);
        error = GetLastError();
    }
    // Without the flags (XP, Vista, 7 without KB2533623, which would also say
    // ERROR_INVALID_PARAMETER): the same two folders, by full path.
    if (!module && error == ERROR_INVALID_PARAMETER) {
        // A full path (lptport --virtual) is taken as it stands, its imports beside it.
        module = wideName.find_first_of(L"\\/:") == std::wstring::npos
                     ? loadFromProgramOrSystemFolder(wideName)
                     : LoadLibraryExW(wideName.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        error = GetLastError();
    }
    SetErrorMode(previousMode);
    if (!module) {
        throw PortError(lptio::Reason::LibraryMissing, notLoaded(wideName, error));
    }
    return module;
}

void* findEntryPoint(LibraryHandle library, const char* name, std::string& why) {
    // Through void*: FARPROC's own type matches no entry point's.
    void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
    if (!address) {
        why = shown(modulePath(static_cast<HMODULE>(library))) + ": " +
              lptio::windowsErrorText(GetLastError());
    }
    return address;
}

void unloadLibrary(LibraryHandle library) noexcept {
    FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace port::platform
