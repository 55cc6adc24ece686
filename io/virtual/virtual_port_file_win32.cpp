// SPDX-License-Identifier: MIT
#include "io/virtual/virtual_port_file.h"

#include "io/port_access.h"
#include "io/virtual/port_file_policy.h"
#include "text/windows_error.h"
#include "text/windows_text.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <memory>
#include <optional>

namespace lptio {

namespace {

using namespace port_file;
constexpr System Windows = System::Windows;

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct HandleCloser {
    void operator()(void* handle) const {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::string lastError() {
    return windowsErrorText(GetLastError());
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The owner of file, when it is not this process's user: its SID as text.
std::optional<std::string> otherOwner(HANDLE file) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return lastError();
    }
    alignas(TOKEN_USER) unsigned char buffer[256];
    DWORD length = 0;
    const bool known = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length);
    CloseHandle(token);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!known) {
        return lastError();
    }
    if (const DWORD error = GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                            &owner, nullptr, nullptr, nullptr, &descriptor);
        error != ERROR_SUCCESS) {
        return windowsErrorText(error);
    }
    std::optional<std::string> other;
    if (!EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid)) {
        char* text = nullptr;
        other = ConvertSidToStringSidA(owner, &text) ? text : "?";
        LocalFree(text);
    }
    LocalFree(descriptor);
    return other;
}

bool isEmptyFolder(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool empty = true;
    do {
        const std::wstring name = entry.cFileName;
        empty = name == L"." || name == L"..";
    } while (empty && FindNextFileW(search, &entry));
    FindClose(search);
    return empty;
}

// What each call asks of the open file. GetFileInformationByHandle says it
// too, but also asks the volume: under Wine that costs most of a call.
struct FileState {
    DWORD attributes;
    std::uint64_t size;
    std::uint64_t links;
    std::uint64_t index; // tells files of one volume apart
};

// ntdll's own layouts of FileBasicInformation (4), FileStandardInformation (5)
// and FileInternalInformation (6), which Windows has answered since NT.
struct BasicInformation {
    LARGE_INTEGER times[4];
    ULONG attributes;
};
struct StandardInformation {
    LARGE_INTEGER allocated;
    LARGE_INTEGER size;
    ULONG links;
    BOOLEAN deletePending;
    BOOLEAN directory;
};
using QueryInformationFile = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);

bool queryFile(HANDLE file, FileState& state) {
    static const auto query = reinterpret_cast<QueryInformationFile>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    IO_STATUS_BLOCK status;
    BasicInformation basic{};
    StandardInformation standard{};
    LARGE_INTEGER index{};
    if (query && query(file, &status, &basic, sizeof basic, 4) >= 0 &&
        query(file, &status, &standard, sizeof standard, 5) >= 0 &&
        query(file, &status, &index, sizeof index, 6) >= 0) {
        state = {basic.attributes, std::uint64_t(standard.size.QuadPart), standard.links,
                 std::uint64_t(index.QuadPart)};
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        return false;
    }
    state = {info.dwFileAttributes, std::uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow,
             info.nNumberOfLinks, std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    return true;
}

FileFacts::Kind kindOf(DWORD attributes) {
    return attributes & FILE_ATTRIBUTE_REPARSE_POINT ? FileFacts::Kind::Link
           : attributes & FILE_ATTRIBUTE_DIRECTORY   ? FileFacts::Kind::Folder
           : attributes & FILE_ATTRIBUTE_DEVICE      ? FileFacts::Kind::Other
                                                     : FileFacts::Kind::Plain;
}

// What stands at the name when it would not open as a file: a folder or a link
// is refused as such; anything else says the system's reason.
[[noreturn]] void refuseUnopened(Step step, const std::string& path, const std::wstring& widePath,
                                 DWORD error) {
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && kindOf(attributes) != FileFacts::Kind::Plain) {
        FileFacts facts;
        facts.kind = kindOf(attributes);
        facts.emptyFolder = facts.kind == FileFacts::Kind::Folder && isEmptyFolder(widePath);
        checkFile(Windows, step, path, facts, 0);
    }
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE ||
        error == ERROR_INVALID_NAME) {
        lookupFailed(Windows, Reason::FileRefused, step, path, folderOf(path),
                     error == ERROR_FILENAME_EXCED_RANGE ? Lookup::NameTooLong : Lookup::Other,
                     windowsErrorText(error));
    }
    const Reason reason = error == ERROR_ACCESS_DENIED       ? Reason::Permission
                          : error == ERROR_SHARING_VIOLATION ? Reason::Busy
                                                             : Reason::DeviceFailed;
    if (step == Step::Open) {
        cannotOpen(reason, path, windowsErrorText(error));
    }
    lookupFailed(Windows, reason, step, path, folderOf(path), Lookup::FolderClosed,
                 windowsErrorText(error));
}

// Writes a complete fresh port beside the final name, then moves it into
// place without replacing: a second process that races us sees either no
// file or a whole one.
void createFresh(const std::string& path, const std::wstring& widePath,
                 std::span<const std::byte> fresh) {
    const std::wstring scratch = widePath + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(GetTickCount());
    Handle file(CreateFileW(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        cannotMake(path, folderOf(path), lastError());
    }
    DWORD written = 0;
    const bool whole = WriteFile(file.get(), fresh.data(), DWORD(fresh.size()), &written, nullptr);
    const std::string why = whole ? std::string() : lastError();
    file.reset();
    const bool moved = whole && written == fresh.size() &&
                       (MoveFileExW(scratch.c_str(), widePath.c_str(), 0) ||
                        GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string moveWhy = whole && !moved ? lastError() : why;
    DeleteFileW(scratch.c_str());
    if (!moved) {
        cannotMake(path, folderOf(path), moveWhy.empty() ? lastError() : moveWhy);
    }
}

} // namespace

// Opens the file the path names now into handle_ and checks that it is fit to
// be the port; false when there is no file there. Whose it is, the dearest
// question, is asked only of a file not seen before.
bool PortFile::openNamed(bool first) const {
    const Step step = first ? Step::Open : Step::Use;
    // Never through a link: a reparse point is opened as itself, and refused.
    Handle file(CreateFileW(widePath_.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return false;
        }
        refuseUnopened(step, path_, widePath_, error);
    }
    FileState state{};
    if (!queryFile(file.get(), state)) {
        cannotOpen(Reason::DeviceFailed, path_, lastError());
    }
    const bool seen = !first && state.index == index_;
    FileFacts facts;
    facts.kind = kindOf(state.attributes);
    facts.emptyFolder = facts.kind == FileFacts::Kind::Folder && isEmptyFolder(widePath_);
    if (!seen && facts.kind == FileFacts::Kind::Plain) {
        facts.otherOwner = otherOwner(file.get());
    }
    facts.links = state.links;
    facts.size = state.size;
    checkFile(Windows, step, path_, facts, size_);
    index_ = state.index;
    handle_ = file.release();
    return true;
}

PortFile::PortFile(const std::string& path, std::span<const std::byte> fresh)
    : path_(path), size_(fresh.size()), widePath_(wideFromUtf8(path)),
      handle_(INVALID_HANDLE_VALUE), index_(0) {
    // A few rounds, since another process may make, remove or replace the file meanwhile.
    for (int round = 0; round < 5; ++round) {
        if (openNamed(true)) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
            return;
        }
        createFresh(path, widePath_, fresh);
    }
    keptChanging(path);
}

PortFile::~PortFile() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
    }
}

// The one open of the call: false once the file is gone, so that the caller
// makes a fresh one, and once another has replaced it, so that the caller
// opens that one as a new port (whose reads are counted anew).
bool PortFile::isAtPath() const {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    const std::uint64_t before = index_;
    return openNamed(false) && index_ == before;
}

// A change notification on the folder would need a handle of its own asked at
// each call, at the same cost as the open: every call opens and looks instead.
bool PortFile::unchanged(bool) const {
    return false;
}

bool PortFile::changing() const {
    return true;
}

// Locks on the whole range, held per open handle: two ports of one process
// exclude each other as two processes do; released when a process ends.
PortFile::Lock::Lock(const PortFile& file, bool exclusive, unsigned patienceMs) : file_(file) {
    if (file.handle_ == INVALID_HANDLE_VALUE && !file.openNamed(false)) {
        keptChanging(file.path_); // removed since the port was opened
    }
    Handle handle(file.handle_);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    const DWORD start = GetTickCount(); // wraps every 49 days: only differences count
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(handle.get(), flags, 0, MAXDWORD, MAXDWORD, &whole)) {
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION) {
            file.handle_ = INVALID_HANDLE_VALUE;
            lockFailed(Windows, file.path_, windowsErrorText(error));
        }
        if (GetTickCount() - start >= patienceMs) {
            file.handle_ = INVALID_HANDLE_VALUE;
            // Windows tells no one who holds a lock on a file.
            busy(Windows, file.path_, patienceMs, std::nullopt);
        }
        Sleep(1);
    }
    handle.release();
}

PortFile::Lock::Lock(const PortFile& file, Once) : file_(file) {
    try {
        if (file.handle_ == INVALID_HANDLE_VALUE && !file.openNamed(false)) {
            held_ = false;
            return;
        }
    } catch (const PortAccessError&) {
        held_ = false;
        return;
    }
    OVERLAPPED whole{};
    held_ = LockFileEx(file.handle_, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0,
                       MAXDWORD, MAXDWORD, &whole);
    if (!held_) {
        CloseHandle(file.handle_);
        file.handle_ = INVALID_HANDLE_VALUE;
    }
}

PortFile::Lock::~Lock() {
    if (!held_) {
        return;
    }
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
        readFailed(path_, lastError());
    }
    if (got != bytes.size()) { // cut short since the check of its size
        readShort(Windows, path_, got, bytes.size());
    }
}

void PortFile::write(std::span<const std::byte> bytes) const {
    OVERLAPPED atStart{};
    DWORD put = 0;
    const bool written = WriteFile(handle_, bytes.data(), DWORD(bytes.size()), &put, &atStart);
    if (!written || put != bytes.size()) {
        writeFailed(path_, written ? std::string() : lastError());
    }
}

} // namespace lptio
