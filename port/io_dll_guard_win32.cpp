// SPDX-License-Identifier: MIT
// The io.dll guard: a fault that io.dll leaves unhandled reaches the handler
// that each thunk registers around its call (entry_call_i686.cpp); a call
// that does not return is seen by a watch thread, started at the first call.
// Either way the watch thread, with a stack of its own, says so and ends the
// program: the faulting or stuck thread is left where it is, as io.dll's
// state is unknown, and no call that returns meanwhile runs on.
#include "port/io_dll_guard_win32.h"

#include "text/console_text.h"
#include "text/printable_text.h"
#include "text/translate.h"
#include "text/windows_text.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace port::platform {

namespace {

// How long the watch waits for a window of a stuck call's thread to answer.
constexpr UINT AnswerMs = 1000;

std::atomic<IoDllReporter> reporter{nullptr};

// The calls, counted as they start and end, and the latest to start: the
// watch needs no system call of the caller's, whose writes may come a million
// a second.
std::atomic<std::uint32_t> started{0};
std::atomic<std::uint32_t> ended{0};
std::atomic<const char*> latestName{nullptr};
std::atomic<void*> latestLibrary{nullptr};
std::atomic<DWORD> latestThread{0};
// When it started, in GetTickCount's milliseconds: read from memory that the
// system keeps, no system call either.
std::atomic<DWORD> latestStart{0};

// Set once the program ends from here: no call returns into it after that.
std::atomic<bool> ending{false};

struct Fault {
    DWORD code = 0;
    void* address = nullptr;
    const char* name = nullptr;
    void* library = nullptr;
};
Fault fault;              // written before faulted is set
HANDLE faulted = nullptr; // an event, set when a call faulted

enum Watch { NotStarted, Starting, Running };
std::atomic<int> watch{NotStarted};

[[noreturn]] void waitForTheEnd() {
    for (;;) {
        Sleep(INFINITE);
    }
}

std::wstring modulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return L"io.dll";
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string libraryPath(void* library) {
    return lptio::printableCut(lptio::utf8FromWide(modulePath(static_cast<HMODULE>(library))));
}

std::string hex(std::uintptr_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

std::string faultKind(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return lptio::translate("access violation");
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return lptio::translate("illegal instruction");
    case EXCEPTION_PRIV_INSTRUCTION:
        return lptio::translate("privileged instruction");
    case EXCEPTION_STACK_OVERFLOW:
        return lptio::translate("stack overflow");
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return lptio::translate("division by zero");
    default:
        return lptio::translate("exception");
    }
}

lptio::Failure crashed(const Fault& fault) {
    return lptio::Failure(
        lptio::Reason::LibraryCrashed,
        lptio::translate("Cannot reach the parallel port: the port library %1 crashed in its "
                         "%2 (%3, code %4 at address %5): the program ends here; replace it "
                         "with the io.dll that came with your port card",
                         libraryPath(fault.library), fault.name, faultKind(fault.code),
                         hex(fault.code), hex(reinterpret_cast<std::uintptr_t>(fault.address))));
}

lptio::Failure hung(const char* name, void* library) {
    return lptio::Failure(
        lptio::Reason::LibraryHung,
        lptio::translate("Cannot reach the parallel port: the port library %1 does not answer: "
                         "its %2 has not returned within %3 seconds: the program ends here; "
                         "check the port card and its driver, or replace it with the io.dll "
                         "that came with your port card",
                         libraryPath(library), name, std::to_string(IoDllAnswerMs / 1000)));
}

// "lptport: MESSAGE", as the console tools say it.
void toStandardError(const lptio::Failure& failure) {
    std::wstring name = modulePath(nullptr);
    name.erase(0, name.find_last_of(L"\\/") + 1);
    if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) {
        name.resize(name.size() - 4);
    }
    std::fflush(stdout);
    lptio::writeText(stderr, lptio::utf8FromWide(name) + ": " + failure.what() + "\n");
    std::fflush(stderr);
}

[[noreturn]] void end(const lptio::Failure& failure) noexcept {
    try {
        if (const IoDllReporter report = reporter.load()) {
            report(failure);
        } else {
            toStandardError(failure);
        }
    } catch (...) {
        // Ends all the same: the report is what could not be made.
    }
    // At once: io.dll's code, stuck or broken, runs no more, its detach included.
    TerminateProcess(GetCurrentProcess(), 1);
    waitForTheEnd();
}

using Enumerate = BOOL(WINAPI*)(DWORD, WNDENUMPROC, LPARAM);
using Visible = BOOL(WINAPI*)(HWND);
using Send = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);

struct Question {
    Visible visible;
    Send send;
    bool answered;
};

BOOL CALLBACK askWindow(HWND window, LPARAM parameter) {
    auto& question = *reinterpret_cast<Question*>(parameter);
    DWORD_PTR result = 0;
    question.answered = question.visible(window) &&
                        question.send(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, AnswerMs, &result);
    return !question.answered;
}

// A stuck call whose thread still answers its windows is waiting for its
// user (io.dll asking something in a box of its own), not hung. Only a
// program with windows has user32.dll loaded; the console tool, which
// imports nothing of it, stays a console program for logoff and shutdown.
bool threadAnswers(DWORD thread) {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) {
        return false;
    }
    const auto find = [&](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(user32, name));
    };
    Question question{reinterpret_cast<Visible>(find("IsWindowVisible")),
                      reinterpret_cast<Send>(find("SendMessageTimeoutW")), false};
    const auto enumerate = reinterpret_cast<Enumerate>(find("EnumThreadWindows"));
    if (!enumerate || !question.visible || !question.send) {
        return false;
    }
    enumerate(thread, askWindow, reinterpret_cast<LPARAM>(&question));
    return question.answered;
}

// The watch sleeps until the call under way would be overdue, or, with none
// under way, for as long as one that starts now would take to be: it wakes once
// in IoDllAnswerMs while the program polls, instead of every few hundred ms.
DWORD WINAPI watchCalls(void*) {
    std::uint32_t seenStarted = 0;
    DWORD wait = IoDllAnswerMs;
    for (;;) {
        if (WaitForSingleObject(faulted, wait) == WAIT_OBJECT_0) {
            end(crashed(fault));
        }
        const std::uint32_t nowStarted = started.load(std::memory_order_acquire);
        const std::uint32_t nowEnded = ended.load(std::memory_order_acquire);
        wait = IoDllAnswerMs;
        if (nowStarted == nowEnded) {
            continue;
        }
        if (nowStarted != seenStarted) { // another call: due IoDllAnswerMs from its start
            seenStarted = nowStarted;
            const DWORD under = GetTickCount() - latestStart.load(std::memory_order_relaxed);
            if (under < IoDllAnswerMs) {
                wait = IoDllAnswerMs - under;
                continue;
            }
        }
        if (threadAnswers(latestThread.load(std::memory_order_relaxed))) {
            continue; // asked again IoDllAnswerMs from now
        }
        if (!ending.exchange(true)) {
            end(hung(latestName.load(std::memory_order_relaxed),
                     latestLibrary.load(std::memory_order_relaxed)));
        }
        // A fault came first: it is being handed over.
        WaitForSingleObject(faulted, INFINITE);
        end(crashed(fault));
    }
}

void startWatch() {
    int expected = NotStarted;
    if (!watch.compare_exchange_strong(expected, Starting)) {
        return;
    }
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event) {
        faulted = event;
        if (HANDLE thread = CreateThread(nullptr, 0, watchCalls, nullptr, 0, nullptr)) {
            CloseHandle(thread);
        } else {
            faulted = nullptr;
            CloseHandle(event);
        }
    }
    // Tried once: without the watch a fault is reported from its own thread.
    watch.store(Running, std::memory_order_release);
}

// A fault in a call: handed to the watch, or said from here without one.
[[noreturn]] void faultIn(const IoDllCall& call, DWORD code, void* address) {
    if (!ending.exchange(true)) {
        fault = Fault{code, address, call.name(), call.library()};
        if (faulted && SetEvent(faulted)) {
            waitForTheEnd();
        }
        end(crashed(fault));
    }
    waitForTheEnd();
}

} // namespace

void setIoDllReporter(IoDllReporter report) {
    reporter.store(report);
}

IoDllCall::IoDllCall(const char* name, void* library) : name_(name), library_(library) {
    if (watch.load(std::memory_order_acquire) != Running) {
        startWatch();
    }
    latestName.store(name, std::memory_order_relaxed);
    latestLibrary.store(library, std::memory_order_relaxed);
    latestThread.store(GetCurrentThreadId(), std::memory_order_relaxed);
    latestStart.store(GetTickCount(), std::memory_order_relaxed);
    started.fetch_add(1, std::memory_order_release);
}

IoDllCall::~IoDllCall() {
    ended.fetch_add(1, std::memory_order_release);
    if (ending.load(std::memory_order_acquire)) {
        waitForTheEnd();
    }
}

} // namespace port::platform

// The handler that the thunks register, called by the system with the
// registration as frame: [next, handler, the IoDllCall]. During an unwind it
// has nothing to do.
extern "C" EXCEPTION_DISPOSITION __cdecl ioDllFault(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                    void*) __asm__("lptpanel_io_dll_fault");
extern "C" EXCEPTION_DISPOSITION __cdecl ioDllFault(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                    void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    const auto* call = static_cast<const port::platform::IoDllCall* const*>(frame)[2];
    port::platform::faultIn(*call, record->ExceptionCode, record->ExceptionAddress);
}
