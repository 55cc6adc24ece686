// SPDX-License-Identifier: MIT
#include "tools/console/interruption.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace console {

namespace {

// Set by the console events; the command sees it where it waits.
HANDLE endRequested = nullptr;
// Set once the command has ended, its reset written (~Interruption).
HANDLE commandEnded = nullptr;
// Whether an Interruption lives: only then does the handler take the events.
std::atomic<bool> active{false};

// Closing the console window, logoff and shutdown end the process as soon as
// the handler returns, and at the latest after 5 s (the close), so it waits
// for the command's end up to a little less than that.
constexpr DWORD EndingMs = 4000;

// Waits end on the system's timer tick, 15.6 ms unless a program asks for 1 ms
// with winmm's timeBeginPeriod; winmm.dll is taken from the system folder at
// run time, so that the program imports only what every Windows has loaded.
using TimePeriod = UINT(WINAPI*)(UINT);
HMODULE winmm = nullptr;

TimePeriod timePeriodCall(const char* name) {
    if (!winmm) {
        wchar_t folder[MAX_PATH];
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH - 12) {
            return nullptr;
        }
        winmm = LoadLibraryW((std::wstring(folder, length) + L"\\winmm.dll").c_str());
    }
    return winmm
               ? reinterpret_cast<TimePeriod>(reinterpret_cast<void*>(GetProcAddress(winmm, name)))
               : nullptr;
}

// Runs on a thread that the system starts for the event. Every event ends the
// command at its next wait, after the write in hand, and --reset is written.
// Logoff and shutdown reach a console program only while it has loaded no
// user32.dll (which lptport imports nothing of), and a service never.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (!active.load()) {
        return FALSE; // as without a handler of ours
    }
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        SetEvent(endRequested);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        SetEvent(endRequested);
        WaitForSingleObject(commandEnded, EndingMs);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// The handler is set once and stays: while it runs, the system holds the lock
// that SetConsoleCtrlHandler takes, and a destructor that removed it would
// wait for the handler that waits for the destructor.
Interruption::Interruption() {
    static const bool handlerSet = [] {
        endRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        commandEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return SetConsoleCtrlHandler(onConsoleControl, TRUE) != FALSE;
    }();
    (void)handlerSet;
    ResetEvent(endRequested);
    ResetEvent(commandEnded);
    active.store(true);
    if (const TimePeriod begin = timePeriodCall("timeBeginPeriod")) {
        begin(1);
    }
}

Interruption::~Interruption() {
    if (const TimePeriod end = timePeriodCall("timeEndPeriod")) {
        end(1);
    }
    active.store(false);
    SetEvent(commandEnded);
}

bool Interruption::sleepUntil(std::chrono::steady_clock::time_point due) {
    using namespace std::chrono;
    while (!asked_) {
        const auto left = due - steady_clock::now();
        if (left <= steady_clock::duration::zero()) {
            return true;
        }
        // Whole milliseconds, rounded up: never before due.
        const auto wait = ceil<milliseconds>(left).count();
        asked_ = WaitForSingleObject(endRequested, DWORD(wait)) == WAIT_OBJECT_0;
    }
    return false;
}

bool Interruption::asked() {
    if (!asked_) {
        asked_ = WaitForSingleObject(endRequested, 0) == WAIT_OBJECT_0;
    }
    return asked_;
}

} // namespace console
