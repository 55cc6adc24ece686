// SPDX-License-Identifier: MIT
// Measures a Windows program from outside, as Windows sees it:
//   bench_process startup PROGRAM    ms from CreateProcess to its window shown
//   bench_process paste PROGRAM      ms from a paste of a million characters into
//                                    lptpanel's entry to its Alt+E handled
// Prints a "key value" line; nothing here passes or fails on a figure.
#include "app/windows/form1_window.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK visibleWindowOf(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.processId && IsWindowVisible(window)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

constexpr double ShowHangGuardMs = 120000;

double milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Starts program and returns once its window is shown, or after 10 s.
bool startShown(const wchar_t* program, PROCESS_INFORMATION& process, double& shownMs,
                HWND* window = nullptr) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = std::wstring(L"\"") + program + L"\"";
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    Search search{process.dwProcessId, nullptr};
    // Only a hang guard: Wine may take long to start a program on a busy machine.
    do {
        EnumWindows(visibleWindowOf, reinterpret_cast<LPARAM>(&search));
        QueryPerformanceCounter(&now);
        if (!search.found) {
            Sleep(0);
        }
    } while (!search.found && milliseconds(start, now) < ShowHangGuardMs);
    shownMs = milliseconds(start, now);
    if (window) {
        *window = search.found;
    }
    return search.found != nullptr;
}

void stop(PROCESS_INFORMATION& process) {
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

std::wstring textOf(HWND control) {
    wchar_t text[64] = L"";
    DWORD_PTR length = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        1000, &length);
    return std::wstring(text, length);
}

bool putOnClipboard(const std::wstring& text) {
    HWND owner =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!owner || !memory || !OpenClipboard(owner)) {
        return false;
    }
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    const bool set = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    return set;
}

// The paste and Alt+E, posted in turn as the keyboard would queue them; done
// when Label5 shows the byte of the entry's first eight characters.
int pasteThenWrite(const wchar_t* program) {
    using form::ControlId;
    PROCESS_INFORMATION process{};
    double shownMs = 0;
    HWND window = nullptr;
    if (!startShown(program, process, shownMs, &window) ||
        !putOnClipboard(L"10100101" + std::wstring(999'992, L'0'))) {
        if (process.hProcess) {
            stop(process);
        }
        std::fputs("the program showed no window within 120 s, or the clipboard took no text\n",
                   stderr);
        return 1;
    }
    HWND label5 = GetDlgItem(window, Form1Window::controlId(ControlId::Label5));
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    PostMessageW(GetDlgItem(window, Form1Window::controlId(ControlId::Text1)), WM_PASTE, 0, 0);
    PostMessageW(window, WM_SYSCHAR, L'e', 1 << 29);
    bool written = false;
    do {
        written = textOf(label5) == L"165";
        QueryPerformanceCounter(&now);
    } while (!written && milliseconds(start, now) < 600000);
    stop(process);
    if (!written) {
        std::fputs("Alt+E was not handled within 10 minutes of the paste\n", stderr);
        return 1;
    }
    std::printf("paste_to_write_ms %.2f\n", milliseconds(start, now));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"startup" && argc == 3) {
        PROCESS_INFORMATION process{};
        double shownMs = 0;
        const bool shown = startShown(argv[2], process, shownMs);
        if (process.hProcess) {
            stop(process);
        }
        if (!shown) {
            std::fputs("the program showed no window within 120 s\n", stderr);
            return 1;
        }
        std::printf("startup_ms %.2f\n", shownMs);
        return 0;
    }
    if (mode == L"paste" && argc == 3) {
        return pasteThenWrite(argv[2]);
    }
    std::fputs("usage: bench_process startup|paste PROGRAM\n", stderr);
    return 2;
}
