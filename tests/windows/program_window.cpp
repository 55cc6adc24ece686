// SPDX-License-Identifier: MIT
#include "tests/windows/program_window.h"

#include "app/windows/form1_window.h"
#include "text/windows_text.h"

#include <commctrl.h>
#include <oleacc.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace {

std::wstring testFolder() {
    wchar_t path[MAX_PATH];
    std::wstring folder(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

struct Search {
    DWORD processId;
    HWND skip;
    const wchar_t* className; // or any
    HWND found;
};

BOOL CALLBACK findWindowOf(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64];
    if (owner == search.processId && window != search.skip && IsWindowVisible(window) &&
        (!search.className ||
         std::wstring(name, GetClassNameW(window, name, 64)) == search.className)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of the process, until it ends.
HWND windowOf(const PROCESS_INFORMATION& process, HWND skip, const wchar_t* className,
              DWORD waitMs) {
    Search search{process.dwProcessId, skip, className, nullptr};
    waitUntil(
        [&] {
            EnumWindows(findWindowOf, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr ||
                   WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
        },
        waitMs);
    return search.found;
}

} // namespace

ProgramWindow::ProgramWindow(const Setup& setup) : log_(folder_.file(L"calls.log")) {
    const std::wstring program = folder_.file(L"lptpanel.exe");
    const char* ioDll = setup.ioDll        ? setup.ioDll
                        : setup.cdeclIoDll ? FAKE_IO_LOG_CDECL_DLL
                                           : FAKE_IO_LOG_DLL;
    if (!CopyFileW((testFolder() + lptio::wideFromUtf8(LPTPANEL_EXE)).c_str(), program.c_str(),
                   FALSE) ||
        (setup.withIoDll && !CopyFileW((testFolder() + lptio::wideFromUtf8(ioDll)).c_str(),
                                       folder_.file(L"io.dll").c_str(), FALSE))) {
        throw std::runtime_error("cannot place the program under test");
    }
    SetEnvironmentVariableW(L"LPTPANEL_FAKE_LOG", log_.c_str());
    SetEnvironmentVariableW(L"LPTPANEL_FAKE_READS", lptio::wideFromUtf8(setup.reads).c_str());
    SetEnvironmentVariableW(L"LPTPANEL_FAKE_WRITE_FAILURE",
                            lptio::wideFromUtf8(setup.writeFailure).c_str());
    SetEnvironmentVariableW(L"LPTPANEL_FAKE_FAILURE_BYTES",
                            std::to_wstring(setup.writeFailureBytes).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder_.path().c_str(), &startup, &process_)) {
        throw std::runtime_error("cannot start the program under test");
    }
    WaitForInputIdle(process_.hProcess, HangGuardMs);
    // Its own window by its class: a box may come first.
    window_ = windowOf(process_, nullptr, L"lptpanel.Form1", HangGuardMs);
    if (!window_) {
        throw std::runtime_error("the program under test shows no window within " +
                                 std::to_string(HangGuardMs / 1000) + " s (exit code " +
                                 std::to_string(exitCode(0)) + ")");
    }
}

ProgramWindow::~ProgramWindow() {
    if (exitCode(0) == STILL_ACTIVE) {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, HangGuardMs);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

HWND ProgramWindow::control(std::string_view name) const {
    return GetDlgItem(window_, Form1Window::controlId(name));
}

std::wstring ProgramWindow::text(HWND control) const {
    // WM_GETTEXT, not GetWindowTextW: only the message reaches into another process's controls.
    const auto length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto got = SendMessageW(control, WM_GETTEXT, WPARAM(text.size()),
                                  reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

void ProgramWindow::setText(std::string_view name, const std::wstring& text) const {
    SendMessageW(control(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

GUITHREADINFO ProgramWindow::threadInfo() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(process_.dwThreadId, &info)) {
        info = GUITHREADINFO{};
    }
    return info;
}

HWND ProgramWindow::focus() const {
    return threadInfo().hwndFocus;
}

namespace {

struct TooltipSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK findTooltipOf(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<TooltipSearch*>(parameter);
    wchar_t name[64];
    const std::wstring className(name, GetClassNameW(window, name, 64));
    if (className == TOOLTIPS_CLASSW && GetWindow(window, GW_OWNER) == search.owner) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// A tooltip control answers in its own process's memory: the question and its
// answer's room are placed there.
std::wstring ProgramWindow::tooltip(std::string_view name) const {
    TooltipSearch search{window_, nullptr};
    EnumWindows(findTooltipOf, reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
        return {}; // made with the first note: none yet
    }
    constexpr std::size_t Room = 4096;
    struct Question {
        TTTOOLINFOW tool;
        wchar_t text[Room];
    };
    auto* remote = static_cast<Question*>(VirtualAllocEx(
        process_.hProcess, nullptr, sizeof(Question), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!remote) {
        throw std::runtime_error("cannot place memory in the program under test");
    }
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control(name));
    tool.lpszText = remote->text;
    const wchar_t none = L'\0';
    std::wstring text(Room, L'\0');
    SIZE_T moved = 0;
    if (WriteProcessMemory(process_.hProcess, &remote->tool, &tool, sizeof tool, &moved) &&
        WriteProcessMemory(process_.hProcess, remote->text, &none, sizeof none, &moved)) {
        SendMessageW(search.found, TTM_GETTEXTW, Room, reinterpret_cast<LPARAM>(&remote->tool));
        ReadProcessMemory(process_.hProcess, remote->text, text.data(), Room * sizeof(wchar_t),
                          &moved);
    }
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    text.resize(text.find(L'\0'));
    return text;
}

std::wstring ProgramWindow::accessibleDescription(std::string_view name) const {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control(name), DWORD(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible)))) {
        throw std::runtime_error("the control has no accessible object");
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR description = nullptr;
    const HRESULT result = accessible->get_accDescription(self, &description);
    accessible->Release();
    std::wstring text;
    if (SUCCEEDED(result) && description) {
        text.assign(description, SysStringLen(description));
    }
    SysFreeString(description);
    return text;
}

// Keys go to the foreground thread's focus as the system queues them: a key
// sent before the program has taken the activation is lost, not late.
void ProgramWindow::press(WORD key, WORD modifier) const {
    const auto hasTheKeyboard = [&] {
        const GUITHREADINFO info = threadInfo();
        return GetForegroundWindow() == window_ && info.hwndActive == window_ &&
               info.hwndFocus != nullptr;
    };
    if (!hasTheKeyboard()) {
        SetForegroundWindow(window_);
        if (!waitUntil(hasTheKeyboard)) {
            throw std::runtime_error("the program's window did not take the keyboard within " +
                                     std::to_string(HangGuardMs / 1000) + " s");
        }
    }
    std::vector<INPUT> inputs;
    const auto add = [&](WORD virtualKey, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (modifier) {
        add(modifier, false);
    }
    add(key, false);
    add(key, true);
    if (modifier) {
        add(modifier, true);
    }
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    // Keys reach the program through the X server, in order but at no set time:
    // a check that nothing happened presses a key whose effect shows afterwards.
}

std::vector<std::string> ProgramWindow::calls() const {
    std::ifstream file(lptio::utf8FromWide(log_));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ProgramWindow::writes() const {
    std::vector<std::string> outs;
    for (const std::string& line : calls()) {
        if (line.rfind("out ", 0) == 0) {
            outs.push_back(line);
        }
    }
    return outs;
}

DWORD ProgramWindow::exitCode(DWORD waitMs) const {
    WaitForSingleObject(process_.hProcess, waitMs);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

HWND ProgramWindow::otherWindow(DWORD waitMs) const {
    return windowOf(process_, window_, nullptr, waitMs);
}
