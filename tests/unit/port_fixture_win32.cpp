// SPDX-License-Identifier: MIT
#include "tests/unit/port_fixture.h"

#include "tests/windows/run_process.h"
#include "tests/windows/temp_folder.h"
#include "text/windows_text.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>

namespace fixture {

namespace {

// Gives the port tests their Windows side: scratch folders, file operations, held locks, helper
// processes and a clock. Paths arrive as UTF-8 and pass through the conversion here before they
// reach a wide Win32 call. File helpers report failure in their return value, while making a
// scratch folder or starting the lock holder throws. The lock holder is driven by two pipes: its
// first output line says whether it has the lock, and the end of its input is its signal to
// finish. Programs under test are started from the folder of the running test.
std::wstring wide(const std::string& path) {
    return lptio::wideFromUtf8(path);
}

std::wstring programFolder() {
    wchar_t path[MAX_PATH];
    // The returned length bounds the string, and the buffer is filled before the constructor
    // copies from it.
    std::wstring folder(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    // Keeps the last backslash, so a file name can be appended directly: C:\t\a.exe gives C:\t\.
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

} // namespace

ScratchFolder::ScratchFolder(const std::string& name) {
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    const std::wstring base = std::wstring(temp, length) + wide(name) + L"-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-";
    // The process id in the base keeps concurrent test processes apart, and the serial separates
    // folders made within one process. A name already taken moves on to the next serial; another
    // error throws, as retrying could loop for ever.
    for (unsigned serial = GetTickCount();; ++serial) {
        const std::wstring path = base + std::to_wstring(serial);
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            path_ = lptio::utf8FromWide(path);
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            throw std::runtime_error("cannot make a scratch folder");
        }
    }
}

ScratchFolder::~ScratchFolder() {
    removeTree(wide(path_));
}

// Changes the environment of the whole test process, which a lock holder started afterwards
// inherits. Null removes the variable instead of setting it empty.
void setPortFolder(const char* folder) {
    SetEnvironmentVariableW(L"LOCALAPPDATA", folder ? wide(folder).c_str() : nullptr);
}

bool cutTo(const std::string& path, std::uint64_t size) {
    // OPEN_EXISTING makes a missing file a failure instead of creating it. Sharing everything lets
    // the cut happen while others have the file open, provided they share writing too.
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(size);
    // SetEndOfFile ends the file at the current position, so the pointer has to move first. A size
    // beyond the present end lengthens the file.
    const bool cut = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return cut;
}
bool removeFile(const std::string& path) {
    return DeleteFileW(wide(path).c_str());
}
bool renameOver(const std::string& from, const std::string& to) {
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING);
}
// Newer than Windows XP, so looked up: a test may use it, the program may not.
bool makeSymlink(const std::string& target, const std::string& link) {
    using CreateLink = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
    const auto create = reinterpret_cast<CreateLink>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkW")));
    // Wine says yes and makes nothing.
    return create && create(wide(link).c_str(), wide(target).c_str(), 0) && exists(link);
}
bool makeHardLink(const std::string& existing, const std::string& link) {
    // The Win32 call takes the new name first, the reverse of this function's parameters.
    return CreateHardLinkW(wide(link).c_str(), wide(existing).c_str(), nullptr);
}
bool makeFolder(const std::string& path) {
    return CreateDirectoryW(wide(path).c_str(), nullptr);
}
bool writeFile(const std::string& path, const std::string& bytes) {
    // Empties a file that already exists. With no sharing, the open fails while another handle to
    // the file is open.
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    CloseHandle(file);
    return whole;
}
// A file that cannot be opened and an empty one both give an empty string; a failed read ends the
// loop with the bytes gathered so far.
std::string readFile(const std::string& path) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof buffer, &got, nullptr) &&
           got > 0) {
        bytes.append(buffer, got);
    }
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return bytes;
}
bool exists(const std::string& path) {
    // True for folders as well, and for a symbolic link whose target is gone, since the attributes
    // are the link's own.
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Locks are held per handle: another open conflicts as another process would.
HeldLock::HeldLock(const std::string& path, bool exclusive)
    : file_(std::intptr_t(CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))),
      held_(false) {
    OVERLAPPED whole{};
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits for a conflicting lock to go, so the
    // constructor can block. Offset zero with both length halves at their maximum covers the whole
    // file.
    held_ = HANDLE(file_) != INVALID_HANDLE_VALUE &&
            LockFileEx(HANDLE(file_), exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD,
                       MAXDWORD, &whole);
}
HeldLock::~HeldLock() {
    if (HANDLE(file_) != INVALID_HANDLE_VALUE) {
        CloseHandle(HANDLE(file_));
    }
}

// Windows tells no holder's name to the port: name is not passed on.
HolderProcess::HolderProcess(const std::string& path, const std::string& kind, int holdMs,
                             bool spinning, const std::string&) {
    // Makes all four pipe ends inheritable; the two that stay on this side are taken out again
    // below.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE inputRead, inputWrite, outputRead, outputWrite;
    if (!CreatePipe(&inputRead, &inputWrite, &inherited, 0) ||
        !CreatePipe(&outputRead, &outputWrite, &inherited, 0)) {
        throw std::runtime_error("cannot make pipes for lock_holder");
    }
    // Were the child to inherit this write end, its input would never end when release() closes
    // ours, and the wait there would not return.
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    std::wstring line =
        L"\"" + programFolder() + L"lock_holder.exe\" \"" + wide(path) + L"\" " + wide(kind);
    // A negative time leaves the argument out, and spinning then has no effect. 200 with spinning
    // appends " 200 spin".
    if (holdMs >= 0) {
        line += L" " + std::to_wstring(holdMs) + (spinning ? L" spin" : L"");
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = outputWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, hence data() on a mutable string. Handle
    // inheritance must be on for the pipe ends to reach the child.
    const bool made = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     nullptr, &startup, &started);
    // The child has its own copies by now. Keeping the output's write end open here would leave
    // the read below waiting even after the child had ended.
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    if (!made) {
        CloseHandle(inputWrite);
        CloseHandle(outputRead);
        throw std::runtime_error("cannot start lock_holder");
    }
    CloseHandle(started.hThread);
    pid_ = long(started.dwProcessId);
    process_ = std::intptr_t(started.hProcess);
    input_ = std::intptr_t(inputWrite);
    // Its first line, once it has the lock; nothing, if it ends without.
    std::string said;
    char c;
    DWORD got = 0;
    // Reads byte by byte to stop right at the newline, and gives up after 16 characters.
    // "held\r\n" becomes "held"; a child that ends silently fails the read and leaves the text
    // empty.
    while (said.size() < 16 && ReadFile(outputRead, &c, 1, &got, nullptr) && got == 1 &&
           c != '\n') {
        if (c != '\r') {
            said += c;
        }
    }
    CloseHandle(outputRead);
    held_ = said == "held";
}

HolderProcess::~HolderProcess() {
    release();
}

bool HolderProcess::stop() {
    return false;
}

// Only the first call closes the input, waits without limit and collects the exit code. Later
// calls, including the destructor's, return the stored code and touch no closed handle.
int HolderProcess::release() {
    if (!ended_) {
        CloseHandle(HANDLE(input_));
        WaitForSingleObject(HANDLE(process_), INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(HANDLE(process_), &code);
        CloseHandle(HANDLE(process_));
        ended_ = true;
        exitCode_ = int(code);
    }
    return exitCode_;
}

int runCommand(const std::string& command) {
    return int(runProcess(L"cmd /c " + wide(command)).exitCode);
}

namespace {

// Each argument quoted as Windows programs split their command line.
Run runProgram(const char* program, const std::vector<std::string>& arguments) {
    std::wstring line = L"\"" + programFolder() + wide(program) + L"\"";
    for (const std::string& argument : arguments) {
        // The quotes keep an empty argument as "", which would otherwise vanish from the command
        // line.
        line += L" \"" + wide(argument) + L"\"";
    }
    const ProcessRun run = runProcess(line);
    return {run.exitCode, run.output, {}};
}

} // namespace

Run lptsim(const std::vector<std::string>& arguments) {
    return runProgram(LPTSIM_EXE, arguments);
}

Run lptport(const std::vector<std::string>& arguments) {
    return runProgram(LPTPORT_EXE, arguments);
}

// Hard links to one file give the same number, while a file replaced by another normally gives a
// different one. Zero stands for a file that could not be opened or queried.
std::uint64_t fileIdentity(const std::string& path) {
    HANDLE file =
        CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32: high 1
    // and low 2 give 0x100000002.
    return known ? std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow : 0;
}

std::string virtualLibrary() {
    return lptio::utf8FromWide(programFolder() + wide(VIRTUAL_IO_DLL));
}

std::uint64_t milliseconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    // Multiplying before dividing keeps the fractions of a second: 12,345,678 ticks at 10,000,000
    // per second give 1234. The starting point is arbitrary, so only differences mean anything.
    return std::uint64_t(now.QuadPart) * 1000 / std::uint64_t(frequency.QuadPart);
}

} // namespace fixture
