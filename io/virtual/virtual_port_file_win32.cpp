// SPDX-License-Identifier: MIT
#include "io/virtual/virtual_port_file.h"

#include "io/port_access.h"
#include "text/printable_text.h"
#include "text/windows_error.h"
#include "text/windows_text.h"

#include <windows.h>

#include <aclapi.h>

#include <memory>

namespace lptio {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void fail(Reason reason, const std::string& action, const std::string& path,
                       const std::string& why, const std::string& fix) {
    throw PortAccessError(reason, action + " the virtual parallel port " + printable(path) + ": " +
                                      why + ": " + fix);
}

[[noreturn]] void refuse(Reason reason, const std::string& path, const std::string& why,
                         const std::string& fix) {
    fail(reason, "Cannot open", path, why, fix);
}

std::string lastError() {
    return windowsErrorText(GetLastError());
}

struct HandleCloser {
    void operator()(void* handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Never through a link: a reparse point is opened as itself, and refused.
HANDLE openFile(const std::wstring& path, DWORD access, DWORD flags = 0) {
    return CreateFileW(path.c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
}

bool isOwnedByUser(HANDLE file) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    alignas(TOKEN_USER) unsigned char buffer[256];
    DWORD length = 0;
    const bool known = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length);
    CloseHandle(token);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!known || GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                  nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool own = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
    LocalFree(descriptor);
    return own;
}

// Writes a complete fresh port beside the final name, then moves it into
// place without replacing: a second process that races us sees either no
// file or a whole one.
void createFresh(const std::string& path, const std::wstring& widePath,
                 std::span<const std::byte> fresh) {
    const std::wstring scratch = widePath + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(GetTickCount());
    HANDLE file = CreateFileW(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        refuse(Reason::DeviceFailed, path, lastError(),
               "check that LOCALAPPDATA is a folder you can write");
    }
    DWORD written = 0;
    const bool whole = WriteFile(file, fresh.data(), DWORD(fresh.size()), &written, nullptr) &&
                       written == fresh.size();
    CloseHandle(file);
    if (whole && !MoveFileExW(scratch.c_str(), widePath.c_str(), 0) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        const std::string why = lastError();
        DeleteFileW(scratch.c_str());
        refuse(Reason::DeviceFailed, path, why,
               "check that LOCALAPPDATA is a folder you can write");
    }
    DeleteFileW(scratch.c_str());
    if (!whole) {
        refuse(Reason::DeviceFailed, path, "cannot write the fresh port's registers",
               "check the free space there");
    }
}

// Opens the file as a port: a plain file of the user's, at least size bytes;
// INVALID_HANDLE_VALUE with GetLastError() when there is none at path. Whose
// it is, the dearest question, is asked when the port is first opened.
enum class Owner { Check, Checked };
HANDLE openPort(const std::string& path, const std::wstring& widePath, std::size_t size,
                Owner owner) {
    Handle file(openFile(widePath, GENERIC_READ | GENERIC_WRITE));
    if (file.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        file.release();
        if (error != ERROR_FILE_NOT_FOUND) {
            refuse(Reason::DeviceFailed, path, windowsErrorText(error),
                   "remove it, and it is made afresh at the next call");
        }
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool isPort =
        GetFileInformationByHandle(file.get(), &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        (info.nFileSizeHigh > 0 || info.nFileSizeLow >= size) &&
        (owner == Owner::Checked || isOwnedByUser(file.get()));
    if (!isPort) {
        refuse(Reason::FileRefused, path,
               "it is not a file of yours, of the size a virtual port has",
               "remove it, and it is made afresh at the next call");
    }
    return file.release();
}

} // namespace

// Windows keeps a file that is open from being removed or replaced (Wine even
// keeps it in place), so the file is open only while a call holds its lock,
// and every call reaches the file that the path names at that moment.
PortFile::PortFile(const std::string& path, std::span<const std::byte> fresh)
    : path_(path), size_(fresh.size()), handle_(INVALID_HANDLE_VALUE) {
    const std::wstring widePath = wideFromUtf8(path);
    HANDLE file = openPort(path, widePath, size_, Owner::Check);
    if (file == INVALID_HANDLE_VALUE) {
        createFresh(path, widePath, fresh);
        file = openPort(path, widePath, size_, Owner::Check);
    }
    if (file == INVALID_HANDLE_VALUE) {
        refuse(Reason::FileRefused, path, lastError(),
               "remove it, and it is made afresh at the next call");
    }
    CloseHandle(file);
}

PortFile::~PortFile() = default;

// False once the file is gone, so that the caller makes a fresh one.
bool PortFile::isAtPath() const {
    if (GetFileAttributesW(wideFromUtf8(path_).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
        return false;
    }
    refuse(Reason::Permission, path_, windowsErrorText(error),
           "check that its folder is yours and open to you");
}

// Locks on the whole range, held per open handle: two ports of one process
// exclude each other as two processes do; released when a process ends.
PortFile::Lock::Lock(const PortFile& file, bool exclusive) : file_(file) {
    HANDLE handle = openPort(file.path_, wideFromUtf8(file.path_), file.size_, Owner::Checked);
    if (handle == INVALID_HANDLE_VALUE) {
        fail(Reason::Busy, "Cannot open", file.path_, "it was removed during the call",
             "try again");
    }
    // Never waited for without a bound: a process that holds the lock and
    // stops (one paused in a debugger) must not freeze the caller's window.
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    // GetTickCount, which wraps after 49 days, as XP has no GetTickCount64: the
    // unsigned difference is right across the wrap.
    const DWORD start = GetTickCount();
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION || GetTickCount() - start >= 100) {
            CloseHandle(handle);
            if (error == ERROR_LOCK_VIOLATION) {
                throw PortAccessError(Reason::Busy,
                                      "The virtual parallel port " + printable(file.path_) +
                                          " is busy: another program has held its lock for more "
                                          "than 100 ms: try again, or close that program");
            }
            fail(Reason::DeviceFailed, "Cannot lock", file.path_, windowsErrorText(error),
                 "keep LOCALAPPDATA on a local disk");
        }
        Sleep(1);
    }
    file.handle_ = handle;
}

PortFile::Lock::~Lock() {
    OVERLAPPED whole{};
    UnlockFileEx(file_.handle_, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file_.handle_);
    file_.handle_ = INVALID_HANDLE_VALUE;
}

void PortFile::read(std::span<std::byte> bytes) const {
    OVERLAPPED atStart{};
    DWORD got = 0;
    if (!ReadFile(handle_, bytes.data(), DWORD(bytes.size()), &got, &atStart) &&
        GetLastError() != ERROR_HANDLE_EOF) {
        fail(Reason::DeviceFailed, "Cannot read", path_, lastError(), "check the disk it is on");
    }
    if (got != bytes.size()) {
        fail(Reason::FileRefused, "Cannot read", path_, "it has been cut short",
             "remove it, and it is made afresh at the next call");
    }
}

void PortFile::write(std::span<const std::byte> bytes) const {
    OVERLAPPED atStart{};
    DWORD put = 0;
    const bool written = WriteFile(handle_, bytes.data(), DWORD(bytes.size()), &put, &atStart);
    if (!written || put != bytes.size()) {
        fail(Reason::DeviceFailed, "Cannot write", path_,
             written ? "the file system took part of it" : lastError(),
             "check the free space there");
    }
}

} // namespace lptio
