// SPDX-License-Identifier: MIT
#include "tools/console/interruption.h"

#include <windows.h>

#include <string>

namespace console {

namespace {

HANDLE endRequested = nullptr;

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

BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        SetEvent(endRequested);
        return TRUE; // ends at the next wait, after the write in hand
    default:
        return FALSE;
    }
}

} // namespace

Interruption::Interruption() {
    endRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    if (const TimePeriod begin = timePeriodCall("timeBeginPeriod")) {
        begin(1);
    }
}

Interruption::~Interruption() {
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    if (const TimePeriod end = timePeriodCall("timeEndPeriod")) {
        end(1);
    }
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
