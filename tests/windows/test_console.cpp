// SPDX-License-Identifier: MIT
// lptsim.exe in a console, as its user reads it: what it wrote is read back
// from the console's screen buffer, in Spanish with its accents, and with the
// lamps that the console's code page can show.
#include "io/virtual/virtual_port.h"
#include "tests/windows/temp_folder.h"
#include "text/windows_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace {

// Only catches a hang: Wine starts a console host the first time, and a busy
// two-core machine takes seconds for that.
constexpr DWORD Deadline = 60000;

std::wstring programCommand(const char* program, const wchar_t* arguments) {
    wchar_t self[MAX_PATH];
    std::wstring folder(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    folder.resize(folder.find_last_of(L'\\') + 1);
    return L"\"" + folder + lptio::wideFromUtf8(program) + L"\" " + arguments;
}

// Swallows the Ctrl+C that ends lptsim watch, which reaches this process too.
BOOL WINAPI ignoreControlC(DWORD event) {
    return event == CTRL_C_EVENT;
}

// A screen buffer of this process's console, wide enough that no line wraps,
// given to a program as its standard output and error.
class ScreenBuffer {
public:
    ScreenBuffer() {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        const auto create = [&] {
            return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                             CONSOLE_TEXTMODE_BUFFER, nullptr);
        };
        // Run from a test runner under Wine, the process has a console that
        // has no screen buffers (Wine's for a process without a terminal):
        // one of its own takes its place.
        handle_ = create();
        if (handle_ == INVALID_HANDLE_VALUE) {
            FreeConsole();
            if (AllocConsole()) {
                handle_ = create();
            }
        }
    }
    ~ScreenBuffer() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;

    HANDLE handle() const { return handle_; }
    bool widened() const { return SetConsoleScreenBufferSize(handle_, {Width, 60}); }

    // Its rows, without the spaces that fill each to the buffer's width.
    std::wstring text() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(handle_, &info)) {
            return L"(the screen buffer cannot be read)";
        }
        const SHORT width = info.dwSize.X;
        std::wstring cells(std::size_t(width) * std::size_t(info.dwSize.Y), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(handle_, cells.data(), DWORD(cells.size()), {0, 0}, &read);
        std::wstring rows;
        for (std::size_t at = 0; at < read; at += std::size_t(width)) {
            std::wstring row = cells.substr(at, std::size_t(width));
            row.erase(row.find_last_not_of(L' ') + 1);
            rows += row + L"\n";
        }
        rows.erase(rows.find_last_not_of(L'\n') + 1);
        return rows;
    }

    static constexpr SHORT Width = 300;

private:
    HANDLE handle_;
};

// A console program (lptsim unless told) running with the screen buffer as its console output.
class ConsoleRun {
public:
    ConsoleRun(const ScreenBuffer& screen, const wchar_t* arguments,
               const char* program = LPTSIM_EXE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = screen.handle();
        startup.hStdError = screen.handle();
        std::wstring line = programCommand(program, arguments);
        started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process_);
    }
    ~ConsoleRun() {
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_.hProcess, STILL_ACTIVE);
            }
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }
    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;

    bool started() const { return started_; }
    HANDLE process() const { return process_.hProcess; }

    // Polls the screen until it holds what is wanted or the process has ended.
    bool waitForScreen(const ScreenBuffer& screen,
                       const std::function<bool(const std::wstring&)>& wanted) const {
        const DWORD start = GetTickCount();
        for (;;) {
            if (wanted(screen.text())) {
                return true;
            }
            // Paced by the process: this returns at once when it ends.
            const bool ended = WaitForSingleObject(process_.hProcess, 10) == WAIT_OBJECT_0;
            if (ended || GetTickCount() - start > Deadline) {
                return wanted(screen.text());
            }
        }
    }

    // Its exit code once it has ended; STILL_ACTIVE if it did not within the deadline.
    DWORD exitCode() const {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process_.hProcess, Deadline) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process_.hProcess, &code);
        }
        return code;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

std::string shown(const std::wstring& text) {
    return lptio::utf8FromWide(text);
}

// Each test in a console of its own code page, on a port of its own in a
// LOCALAPPDATA whose name is not ASCII, with messages in Spanish.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(screen_.handle(), INVALID_HANDLE_VALUE)
            << "no console screen buffer: error " << GetLastError();
        ASSERT_TRUE(screen_.widened()) << "error " << GetLastError();
        ASSERT_TRUE(CreateDirectoryW(appData_.c_str(), nullptr));
        SetEnvironmentVariableW(L"LOCALAPPDATA", appData_.c_str());
        SetEnvironmentVariableW(L"LANGUAGE", L"es");
    }

    TempFolder temp_;
    const std::wstring appData_ = temp_.file(L"a\u00F1o");
    const std::wstring portFile_ = appData_ + L"\\lptpanel-virtual-port";
    ScreenBuffer screen_;
};

struct Case {
    const wchar_t* arguments;
    DWORD exitCode;
    const wchar_t* lines; // the screen's text, the port's file at %F
    const char* program = LPTSIM_EXE;
};

class ConsoleCommand : public ConsoleTest, public testing::WithParamInterface<Case> {};

} // namespace

TEST_P(ConsoleCommand, ShowsItsTextWhole) {
    const Case& given = GetParam();
    std::wstring expected = given.lines;
    if (const std::size_t at = expected.find(L"%F"); at != std::wstring::npos) {
        expected.replace(at, 2, portFile_);
    }
    const ConsoleRun run(screen_, given.arguments, given.program);
    ASSERT_TRUE(run.started()) << "error " << GetLastError();
    EXPECT_EQ(run.exitCode(), given.exitCode) << shown(screen_.text());
    EXPECT_EQ(shown(screen_.text()), shown(expected));
}

INSTANTIATE_TEST_SUITE_P(Lptsim, ConsoleCommand,
                         testing::Values(Case{L"", 0,
                                              L"data       0  00000000\n"
                                              L"status   120  01111000\n"
                                              L"control   12  00001100\n"
                                              L"estado le\u00EDdo 0 veces; archivo del puerto %F"},
                                         Case{L"bogus", 2,
                                              L"lptsim: orden desconocida 'bogus'\n"
                                              L"Prueba 'lptsim --help'."},
                                         Case{L"--version", 0,
                                              L"lptsim (lptpanel) " LPTPANEL_VERSION "\n"
                                              L"Licencia MIT: libre para usar, cambiar y "
                                              L"compartir, sin garant\u00EDa."}));

struct Lamps {
    UINT codePage;
    wchar_t lit;
    wchar_t dark;
};

class ConsoleLamps : public ConsoleTest, public testing::WithParamInterface<Lamps> {};

// Raster fonts show only the console's code page: 437 and 850 have a block and
// a dot, 1252 has no block, and plain characters take their place there.
TEST_P(ConsoleLamps, ShowLitAndDarkLinesInGlyphsTheConsoleHas) {
    const Lamps& lamps = GetParam();
    ASSERT_TRUE(SetConsoleOutputCP(lamps.codePage)) << "error " << GetLastError();
    lptio::VirtualPort port(lptio::utf8FromWide(portFile_));
    port.setData(0xA5);
    const std::wstring lit{lamps.lit, L' '};
    const std::wstring dark{lamps.dark, L' '};
    const std::wstring lampLine =
        lit + dark + lit + dark + dark + lit + dark + lit + L"  165  10100101";

    ASSERT_TRUE(SetConsoleCtrlHandler(ignoreControlC, TRUE));
    const ConsoleRun run(screen_, L"watch");
    ASSERT_TRUE(run.started()) << "error " << GetLastError();
    const bool shown = run.waitForScreen(screen_, [&](const std::wstring& text) {
        return text.find(L"10100101") != std::wstring::npos;
    });
    EXPECT_TRUE(shown) << ::shown(screen_.text());
    // Ctrl+C ends it as it ends it for its user.
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << GetLastError();
    EXPECT_EQ(run.exitCode(), 0u) << ::shown(screen_.text());
    SetConsoleCtrlHandler(ignoreControlC, FALSE);
    EXPECT_EQ(::shown(screen_.text()), ::shown(L"l\u00EDneas de datos D7..D0 de " + portFile_ +
                                               L" (Ctrl+C termina)\n" + lampLine));
}

INSTANTIATE_TEST_SUITE_P(Lptsim, ConsoleLamps,
                         testing::Values(Lamps{437, L'\u2588', L'\u00B7'},
                                         Lamps{850, L'\u2588', L'\u00B7'},
                                         Lamps{1252, L'#', L'.'}));

// lptport's messages and lines in the console, in Spanish with its accents.
INSTANTIATE_TEST_SUITE_P(
    Lptport, ConsoleCommand,
    testing::Values(Case{L"read --virtual", 0, L"01111000 120", LPTPORT_EXE},
                    Case{L"write 1 --every 5 --virtual", 2,
                         L"lptport: '5' no es una duraci\u00F3n: da un n\u00FAmero y su unidad, "
                         L"como 100ms, 30s o 1m, hasta una semana (10080m)\nPrueba 'lptport "
                         L"--help'.",
                         LPTPORT_EXE},
                    Case{L"wait busy low --timeout 0 --virtual", 124,
                         L"lptport: la patilla 11 (busy) no pas\u00F3 a low antes de agotarse el "
                         L"tiempo",
                         LPTPORT_EXE}));

struct Ending {
    const wchar_t* arguments;
    int dataAfter; // -1: the value the command had on the lines
};

class ConsoleEnding : public ConsoleTest, public testing::WithParamInterface<Ending> {};

// Ctrl+C ends lptport where it waits: the data lines stay, or --reset writes 0.
TEST_P(ConsoleEnding, LeavesTheDataLinesOrResetsThem) {
    lptio::VirtualPort port(lptio::utf8FromWide(portFile_));
    ASSERT_TRUE(SetConsoleCtrlHandler(ignoreControlC, TRUE));
    const ConsoleRun run(screen_, GetParam().arguments, LPTPORT_EXE);
    ASSERT_TRUE(run.started()) << "error " << GetLastError();
    const DWORD start = GetTickCount();
    while (port.data() != 0x81 && port.data() != 0x42 && GetTickCount() - start < Deadline) {
    }
    ASSERT_TRUE(port.data() == 0x81 || port.data() == 0x42) << shown(screen_.text());
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << GetLastError();
    EXPECT_EQ(run.exitCode(), 0u) << shown(screen_.text());
    SetConsoleCtrlHandler(ignoreControlC, FALSE);
    const int after = port.data();
    if (GetParam().dataAfter < 0) {
        EXPECT_TRUE(after == 0x81 || after == 0x42) << after;
    } else {
        EXPECT_EQ(after, GetParam().dataAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, ConsoleEnding,
    testing::Values(Ending{L"write 0x81 0x42 --every 5ms --repeat forever --virtual", -1},
                    Ending{L"write 0x81 0x42 --every 5ms --repeat forever --reset --virtual", 0},
                    // A pulse puts back what the lines had: 0 on a fresh port.
                    Ending{L"pulse 0x42 --for 1m --virtual", 0}));

namespace {

struct DeliveredEvent {
    DWORD event;
    const wchar_t* name;
    const wchar_t* arguments;
    int dataAfter; // -1: the value the command had on the lines
};

void PrintTo(const DeliveredEvent& ending, std::ostream* out) {
    *out << shown(ending.name) << " to " << shown(ending.arguments);
}

class ConsoleEvent : public ConsoleTest, public testing::WithParamInterface<DeliveredEvent> {};

} // namespace

// Console events delivered as the system delivers them: the console host
// starts a thread in the program at kernel32's CtrlRoutine with the event
// (Wine's GenerateConsoleCtrlEvent sends no Ctrl+Break, and nothing sends
// the others). After closing the console window, logoff and shutdown the host
// ends the program as soon as that thread returns: by then lptport has ended
// its command, --reset written. After Ctrl+Break it ends by itself.
TEST_P(ConsoleEvent, EndsTheCommandBeforeItsHandlerReturns) {
    lptio::VirtualPort port(lptio::utf8FromWide(portFile_));
    const ConsoleRun run(screen_, GetParam().arguments, LPTPORT_EXE);
    ASSERT_TRUE(run.started()) << "error " << GetLastError();
    const DWORD start = GetTickCount();
    while (port.data() != 0x81 && port.data() != 0x42 && GetTickCount() - start < Deadline) {
    }
    ASSERT_TRUE(port.data() == 0x81 || port.data() == 0x42) << shown(screen_.text());
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    ASSERT_NE(routine, nullptr);
    const HANDLE handler =
        CreateRemoteThread(run.process(), nullptr, 0, routine,
                           reinterpret_cast<void*>(std::uintptr_t(GetParam().event)), 0, nullptr);
    ASSERT_NE(handler, nullptr) << "error " << GetLastError();
    EXPECT_EQ(WaitForSingleObject(handler, Deadline), WAIT_OBJECT_0);
    CloseHandle(handler);
    if (GetParam().event != CTRL_BREAK_EVENT) {
        // The port as the handler leaves it, and the end as soon as it has
        // returned, as the console host ends the program.
        const int left = port.data();
        TerminateProcess(run.process(), STATUS_CONTROL_C_EXIT);
        if (GetParam().dataAfter >= 0) {
            EXPECT_EQ(left, GetParam().dataAfter) << "when the handler returned";
        }
    }
    const DWORD exitCode = run.exitCode();
    EXPECT_TRUE(exitCode == 0 || exitCode == STATUS_CONTROL_C_EXIT) << exitCode << "\n"
                                                                    << shown(screen_.text());
    const int after = port.data();
    if (GetParam().dataAfter < 0) {
        EXPECT_TRUE(after == 0x81 || after == 0x42) << after;
    } else {
        EXPECT_EQ(after, GetParam().dataAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, ConsoleEvent,
    testing::Values(
        DeliveredEvent{CTRL_BREAK_EVENT, L"Ctrl+Break",
                       L"write 0x81 0x42 --every 5ms --repeat forever --reset --virtual", 0},
        DeliveredEvent{CTRL_BREAK_EVENT, L"Ctrl+Break",
                       L"write 0x81 0x42 --every 5ms --repeat forever --virtual", -1},
        DeliveredEvent{CTRL_CLOSE_EVENT, L"close",
                       L"write 0x81 0x42 --every 5ms --repeat forever --reset --virtual", 0},
        DeliveredEvent{CTRL_LOGOFF_EVENT, L"logoff",
                       L"write 0x81 0x42 --every 5ms --repeat forever --reset --virtual", 0},
        DeliveredEvent{CTRL_SHUTDOWN_EVENT, L"shutdown",
                       L"write 0x81 0x42 --every 5ms --repeat forever --reset --virtual", 0},
        DeliveredEvent{CTRL_CLOSE_EVENT, L"close",
                       L"write 0x81 0x42 --every 5ms --repeat forever --virtual", -1},
        DeliveredEvent{CTRL_SHUTDOWN_EVENT, L"shutdown", L"pulse 0x42 --for 1m --reset --virtual",
                       0}));
