// SPDX-License-Identifier: MIT
#include "tools/lptport/interruption.h"

#include <windows.h>

namespace lptport {

namespace {

HANDLE endRequested = nullptr;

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
}

Interruption::~Interruption() {
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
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

} // namespace lptport
