// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/windows/temp_folder.h"

// How long a wait for a state may last before the test calls it a hang: far
// more than a loaded two-core machine needs, so that it only ever catches one.
constexpr DWORD HangGuardMs = 60000;

// lptpanel.exe started the way a user starts it, from a folder of its own
// with or without an io.dll beside it, seen and driven from outside.
class ProgramWindow {
public:
    struct Setup {
        bool withIoDll = true;
        const char* reads = "120";         // the fake io.dll's scripted status reads
        const char* writeFailure = "";     // its failure for every write, if any
        std::size_t writeFailureBytes = 0; // that failure repeated to this length
        bool cdeclIoDll = false;           // the fake built with __cdecl entry points
        const char* ioDll = nullptr;       // another fake instead, beside the test
    };
    explicit ProgramWindow(const Setup& setup);
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    HWND window() const { return window_; }
    HWND control(std::string_view name) const;
    std::wstring folder() const { return folder_.path(); }

    std::wstring text(HWND control) const;
    std::wstring text(std::string_view name) const { return text(control(name)); }
    void setText(std::string_view name, const std::wstring& text) const;
    HWND focus() const;
    // What a control's tooltip says, read from the program's tooltip control
    // (none before the first note: nothing), and what its accessible object
    // gives screen readers as its description.
    std::wstring tooltip(std::string_view name) const;
    std::wstring accessibleDescription(std::string_view name) const;

    // Keys as the keyboard gives them, to the window brought to the front.
    void press(WORD key, WORD modifier = 0) const;

    // The fake io.dll's log: "out 888 2", "in 889 120", in order.
    std::vector<std::string> calls() const;
    std::vector<std::string> writes() const;

    // The exit code, or STILL_ACTIVE when the program is still running then.
    DWORD exitCode(DWORD waitMs = HangGuardMs) const;
    // A top-level window of the program's other than its own, such as a
    // message box; nullptr once the program has ended without one.
    HWND otherWindow(DWORD waitMs = HangGuardMs) const;

private:
    // The program's window thread as the system sees it: its active and focused windows.
    GUITHREADINFO threadInfo() const;

    TempFolder folder_;
    std::wstring log_;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// Polls condition every 10 ms until it holds or waitMs have passed.
bool waitUntil(const auto& condition, DWORD waitMs = HangGuardMs) {
    const ULONGLONG end = GetTickCount64() + waitMs;
    while (!condition()) {
        if (GetTickCount64() > end) {
            return false;
        }
        Sleep(10);
    }
    return true;
}
