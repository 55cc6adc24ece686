// SPDX-License-Identifier: MIT
#include "tests/unit/binding_platform.h"

#include "text/windows_text.h"

#include <windows.h>

#include <stdexcept>

namespace binding_test {

namespace {

// The trailing backslash is kept, so callers append a file name directly: C:\t\a.exe gives C:\t\.
std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The fakes the build made, beside the test program.
const wchar_t* madeFrom(Made made) {
    switch (made) {
    case Made::Fake:
        return L"io.dll";
    case Made::FakeWithoutPortIn:
        return L"io_without_portin.dll";
    case Made::FakeWithoutLastError:
        return L"io_without_last_error.dll";
    case Made::FakeCdecl:
        return L"io_cdecl.dll";
    // Null tells place() to copy nothing.
    case Made::Nothing:
        break;
    }
    return nullptr;
}

std::wstring variable(const wchar_t* name) {
    // 32767 characters is the system's limit for a variable. The call returns the length without
    // the terminator, or 0 if the variable is not set, so that case reads as an empty string.
    std::wstring value(32767, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), DWORD(value.size())));
    return value;
}

} // namespace

std::string libraryFile(std::string_view stem) {
    return std::string(stem) + ".dll";
}

// The name is converted from UTF-8 explicitly, since a path built from a narrow string would be
// read in the system's code page.
PlacedLibrary::PlacedLibrary(std::string_view fileName, Made made)
    : file_(programFolder() + lptio::wideFromUtf8(std::string(fileName))), name_(fileName) {
    place(made);
}

PlacedLibrary::PlacedLibrary(std::string_view fileName, std::string_view contents)
    : PlacedLibrary(fileName, Made::Nothing) {
    HANDLE file = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // The chain stops at the first failure, so WriteFile never gets an invalid handle, and the
    // last test catches a short write.
    const bool wrote =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, contents.data(), DWORD(contents.size()), &written, nullptr) &&
        written == contents.size();
    // Closed before the throw: the file was opened without sharing, so the destructor, which runs
    // after a throw here, could not delete it while the handle was open.
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!wrote) {
        throw std::runtime_error("cannot write " + path());
    }
}

// DeleteFileW fails on a DLL that is still loaded, and the result is ignored, so the library must
// be unloaded before this runs for the file to go.
PlacedLibrary::~PlacedLibrary() {
    DeleteFileW(file_.c_str());
    if (!movedTo_.empty()) {
        DeleteFileW(movedTo_.c_str());
    }
}

std::string PlacedLibrary::path() const {
    return lptio::utf8FromWide(file_.wstring());
}

// FALSE lets the copy replace an existing file. A loaded DLL cannot be overwritten, so call
// moveAway() first to put another in its place.
void PlacedLibrary::place(Made made) {
    if (const wchar_t* source = madeFrom(made)) {
        if (!CopyFileW((programFolder() + source).c_str(), file_.c_str(), FALSE)) {
            throw std::runtime_error("cannot place " + path());
        }
    }
}

// A loaded DLL cannot be deleted, but it can be renamed.
void PlacedLibrary::moveAway() {
    movedTo_ = file_.wstring() + L".moved";
    if (!MoveFileExW(file_.c_str(), movedTo_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        throw std::runtime_error("cannot rename " + path());
    }
}

bool isLoaded(const std::string& path) {
    // GetModuleHandleW adds no reference, so there is nothing to release. With a full path, a DLL
    // of the same name from another folder does not count.
    return GetModuleHandleW(lptio::wideFromUtf8(path).c_str()) != nullptr;
}

std::string defaultLibraryPath() {
    return lptio::utf8FromWide(programFolder() + L"io.dll");
}

ScopedSearchPath::ScopedSearchPath(const std::optional<std::string>& value) {
    // previous_ is filled even when value is nullopt and PATH stays as it is, because the
    // destructor dereferences it without a check.
    const std::wstring previous = variable(L"PATH");
    previous_ = lptio::utf8FromWide(previous);
    if (value) {
        SetEnvironmentVariableW(L"PATH", (lptio::wideFromUtf8(*value) + L";" + previous).c_str());
    }
}

ScopedSearchPath::~ScopedSearchPath() {
    SetEnvironmentVariableW(L"PATH", lptio::wideFromUtf8(*previous_).c_str());
}

TemporaryFolder::TemporaryFolder() {
    // The process ID keeps apart programs running at once, and the count keeps apart folders
    // within one: process 1234 makes lptpanel-test-1234-1, then lptpanel-test-1234-2.
    static unsigned count = 0;
    std::wstring temp(MAX_PATH, L'\0');
    temp.resize(GetTempPathW(MAX_PATH, temp.data()));
    const std::wstring folder = temp + L"lptpanel-test-" + std::to_wstring(GetCurrentProcessId()) +
                                L"-" + std::to_wstring(++count);
    // Fails if the folder already exists, so one left over with files in it is not reused.
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = folder;
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code overload reports a failure instead of throwing, which would end the program
    // in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace binding_test
