// SPDX-License-Identifier: MIT
// The whole program on Windows: lptpanel.exe under Wine on a private X
// server, seen and driven from outside as a user sees and drives it.
#include "app/windows/error_box.h"
#include "app/windows/form1_window.h"
#include "app/windows/twips_layout.h"
#include "app/windows/utf16_text.h"
#include "form/form1_table.h"
#include "tests/windows/program_window.h"
#include "text/windows_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using Started = ProgramWindow::Setup;

namespace {

std::wstring className(HWND window) {
    wchar_t name[64];
    return std::wstring(name, GetClassNameW(window, name, 64));
}

std::string utf8(const std::wstring& text) {
    return lptio::utf8FromWide(text);
}

RECT inClient(HWND control, HWND window) {
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

int stackPosition(HWND control) {
    int position = 0;
    for (HWND above = GetWindow(control, GW_HWNDPREV); above;
         above = GetWindow(above, GW_HWNDPREV)) {
        ++position;
    }
    return position;
}

// The width a text needs in the system's message font at dpi, drawn as a label draws it.
int textWidth(std::wstring_view text, int dpi, UINT format) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, 96);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT box{};
    const std::wstring copy(text);
    DrawTextW(dc, copy.c_str(), int(copy.size()), &box, format | DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return box.right - box.left;
}

// The screen's DPI for programs started while it lives, as the display
// settings set it (Wine reads it at each program's start).
class SystemDpi {
public:
    explicit SystemDpi(DWORD dpi) {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key_, nullptr);
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                       sizeof dpi);
    }
    ~SystemDpi() {
        RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
    }
    SystemDpi(const SystemDpi&) = delete;
    SystemDpi& operator=(const SystemDpi&) = delete;

private:
    HKEY key_ = nullptr;
};

class WindowAtDpi : public testing::TestWithParam<int> {};

// The clipboard holding text, as a copy in another program leaves it.
class ClipboardText {
public:
    explicit ClipboardText(const std::wstring& text)
        : owner_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr)) {
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!owner_ || !memory || !OpenClipboard(owner_)) {
            throw std::runtime_error("cannot open the clipboard");
        }
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        const bool set = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
        if (!set) {
            throw std::runtime_error("cannot put text on the clipboard");
        }
    }
    ~ClipboardText() { DestroyWindow(owner_); }
    ClipboardText(const ClipboardText&) = delete;
    ClipboardText& operator=(const ClipboardText&) = delete;

private:
    HWND owner_;
};

// The length of a control's text once its program answers within a second;
// nullopt while it does not.
std::optional<LRESULT> answeredLength(HWND control) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length)) {
        return std::nullopt;
    }
    return LRESULT(length);
}

// COM for this thread, as a screen reader has it to ask for accessible objects.
struct ComApartment {
    ComApartment() { CoInitialize(nullptr); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// A file beside this test program.
std::wstring testFile(const char* name) {
    wchar_t path[MAX_PATH];
    std::wstring folder(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + lptio::wideFromUtf8(name);
}

} // namespace

// Reads fail at first, so that no tick fills a box before it is looked at.
TEST_P(WindowAtDpi, StartsWithEveryControlOfTheTableInPlace) {
    const int dpi = GetParam();
    const SystemDpi screen{DWORD(dpi)};
    ProgramWindow program(Started{.reads = "fail"});
    wchar_t caption[32];
    EXPECT_EQ(std::wstring(caption, GetWindowTextW(program.window(), caption, 32)), L"Form1");
    EXPECT_EQ(program.focus(), program.control("Command1"));
    EXPECT_NE(HIWORD(SendMessageW(program.window(), DM_GETDEFID, 0, 0)), DC_HASDEFID);

    RECT client;
    GetClientRect(program.window(), &client);
    const double scale = client.right * 1440.0 / (form::Form1.clientWidthTwips * dpi);
    EXPECT_GE(scale, 1.0);
    const RECT expectedClient = win32_form::toPixels(
        {0, 0, form::Form1.clientWidthTwips, form::Form1.clientHeightTwips}, dpi, scale);
    EXPECT_NEAR(client.bottom, expectedClient.bottom, 1);

    for (const form::Control& control : form::Form1Controls) {
        SCOPED_TRACE(std::string(control.name));
        const HWND shown = program.control(control.name);
        ASSERT_NE(shown, nullptr);
        const LONG style = GetWindowLongW(shown, GWL_STYLE);
        switch (control.kind) {
        case form::ControlKind::PushButton:
            EXPECT_EQ(CompareStringOrdinal(className(shown).c_str(), -1, L"Button", -1, TRUE),
                      CSTR_EQUAL);
            EXPECT_TRUE(style & WS_TABSTOP);
            break;
        case form::ControlKind::GroupFrame:
            EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX);
            EXPECT_FALSE(style & WS_TABSTOP);
            break;
        case form::ControlKind::TextBox:
            EXPECT_EQ(CompareStringOrdinal(className(shown).c_str(), -1, L"Edit", -1, TRUE),
                      CSTR_EQUAL);
            EXPECT_TRUE(style & ES_AUTOHSCROLL); // no limit to what fits
            EXPECT_FALSE(style & ES_READONLY);
            EXPECT_EQ(SendMessageW(shown, EM_GETLIMITTEXT, 0, 0), Form1Window::TextLimit);
            break;
        case form::ControlKind::Label: {
            EXPECT_EQ(CompareStringOrdinal(className(shown).c_str(), -1, L"Static", -1, TRUE),
                      CSTR_EQUAL);
            const LONG alignment = control.alignment == form::Alignment::Right    ? SS_RIGHT
                                   : control.alignment == form::Alignment::Centre ? SS_CENTER
                                                                                  : SS_LEFT;
            EXPECT_EQ(style & SS_TYPEMASK, alignment);
            break;
        }
        }
        EXPECT_EQ(utf8(program.text(shown)), utf8(toWide(control.caption)));

        const RECT expected = win32_form::toPixels(win32_form::inClientArea(control), dpi, scale);
        const RECT actual = inClient(shown, program.window());
        EXPECT_NEAR(actual.left, expected.left, 1);
        EXPECT_NEAR(actual.top, expected.top, 1);
        EXPECT_NEAR(actual.right, expected.right, 1);
        EXPECT_NEAR(actual.bottom, expected.bottom, 1);
        if (control.kind == form::ControlKind::Label && !control.wordWrap) {
            EXPECT_LE(textWidth(toWide(control.caption), dpi, DT_NOPREFIX),
                      actual.right - actual.left)
                << "the text is cut";
        }
        // A text box lies right under the label that names it, where screen readers look.
        if (control.heading) {
            EXPECT_EQ(stackPosition(program.control(form::control(*control.heading).name)) + 1,
                      stackPosition(shown));
        }
        // A frame's controls, and those that lie in it, are drawn above it.
        for (const form::Control& frame : form::Form1Controls) {
            const form::TwipsRect inner = win32_form::inClientArea(control);
            const form::TwipsRect outer = frame.twips;
            const bool inside = frame.kind == form::ControlKind::GroupFrame && &frame != &control &&
                                inner.left >= outer.left && inner.top >= outer.top &&
                                inner.left + inner.width <= outer.left + outer.width &&
                                inner.top + inner.height <= outer.top + outer.height;
            if (inside) {
                EXPECT_LT(stackPosition(shown), stackPosition(program.control(frame.name)))
                    << "below " << frame.name;
            }
        }
    }
}

// 15 twips a pixel at 96 dpi, and at one and a half times that.
INSTANTIATE_TEST_SUITE_P(Window, WindowAtDpi, testing::Values(96, 144));

TEST(Window, TabMovesTheFocusInTabIndexOrder) {
    ProgramWindow program(Started{});
    for (const char* next : {"Text1", "Text2", "Text3", "Command2", "Command1"}) {
        program.press(VK_TAB);
        EXPECT_TRUE(waitUntil([&] { return program.focus() == program.control(next); }))
            << "Tab to " << next;
    }
    program.press(VK_TAB, VK_SHIFT);
    EXPECT_TRUE(waitUntil([&] { return program.focus() == program.control("Command2"); }))
        << "Shift+Tab";
}

TEST(Window, WriteButtonWritesEachEntryAsItsByte) {
    struct Entry {
        const wchar_t* text;
        int byte;
    };
    const Entry entries[] = {
        {L"00000010", 2},          {L"", 0},           {L"1", 128}, {L"11111111", 255},
        {L"0000000111", 1},        {L" 1111111", 127}, {L"x1", 64}, {L"abc", 0},
        {L"\u00e91111111", 127},   // an accented letter is one position
        {L"\U0001F600111111", 63}, // a character beyond 16 bits takes two
    };
    ProgramWindow program(Started{});
    std::vector<std::string> expected;
    for (const Entry& entry : entries) {
        SCOPED_TRACE(utf8(entry.text));
        program.setText("Text1", entry.text);
        SendMessageW(program.control("Command1"), BM_CLICK, 0, 0);
        expected.push_back("out 888 " + std::to_string(entry.byte));
        EXPECT_EQ(program.writes(), expected);
        EXPECT_EQ(program.text("Label5"), std::to_wstring(entry.byte));
        EXPECT_EQ(program.text("Text1"), entry.text);
    }
}

TEST(Window, EveryAccessKeyPressWritesOnceAndEnterOrEscWriteNothing) {
    ProgramWindow program(Started{});
    program.press(VK_RETURN); // on Command1, which is no default button
    program.press(VK_TAB);
    ASSERT_TRUE(waitUntil([&] { return program.focus() == program.control("Text1"); }));
    EXPECT_TRUE(program.writes().empty()) << "Enter, read before the Tab after it";
    program.press('0');
    program.press('1');
    // Keys reach the program through the X server, which a loaded machine may delay.
    ASSERT_TRUE(waitUntil([&] { return program.text("Text1") == L"01"; }));
    program.press('E', VK_MENU);
    EXPECT_TRUE(waitUntil([&] { return program.writes().size() == 1; }));
    program.press('E', VK_MENU);
    EXPECT_TRUE(waitUntil([&] { return program.writes().size() == 2; }));
    EXPECT_EQ(program.writes(), (std::vector<std::string>{"out 888 64", "out 888 64"}));
    EXPECT_EQ(program.text("Label5"), L"64");
    EXPECT_EQ(program.focus(), program.control("Text1")) << "the entry keeps the focus";

    program.press(VK_RETURN);
    program.press(VK_ESCAPE);
    program.press(VK_TAB); // read after both: once it has moved the focus, so were they
    ASSERT_TRUE(waitUntil([&] { return program.focus() == program.control("Text2"); }));
    EXPECT_EQ(program.writes().size(), 2u);
    EXPECT_EQ(program.exitCode(0), STILL_ACTIVE);
}

namespace {

// An io.dll's calling convention: __stdcall as documented (false), or __cdecl
// (true) as some users' io.dll has.
class IoDllConvention : public testing::TestWithParam<bool> {};

} // namespace

// Reads, a typed pattern written with Alt+E and the reset on Alt+S, the program
// running on throughout.
TEST_P(IoDllConvention, ReadsWritesAndResetsAsUsual) {
    ProgramWindow program(Started{.reads = "3,5", .cdeclIoDll = GetParam()});
    EXPECT_TRUE(waitUntil([&] { return program.text("Text3") == L"5"; }));
    EXPECT_EQ(program.text("Text2"), L"00000011");
    program.press(VK_TAB);
    ASSERT_TRUE(waitUntil([&] { return program.focus() == program.control("Text1"); }));
    for (const char key : std::string_view("10100101")) {
        program.press(WORD(key));
    }
    ASSERT_TRUE(waitUntil([&] { return program.text("Text1") == L"10100101"; }));
    program.press('E', VK_MENU);
    EXPECT_TRUE(waitUntil([&] { return program.writes().size() == 1; }));
    EXPECT_EQ(program.text("Label5"), L"165");
    const std::size_t calls = program.calls().size();
    EXPECT_TRUE(waitUntil([&] { return program.calls().size() >= calls + 4; }))
        << "ticks go on after the write";
    ASSERT_EQ(program.exitCode(0), STILL_ACTIVE);
    program.press('S', VK_MENU);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(program.writes(), (std::vector<std::string>{"out 888 165", "out 888 0"}));
}

INSTANTIATE_TEST_SUITE_P(Window, IoDllConvention, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Cdecl" : "Stdcall";
                         });

TEST(Window, EachTickShowsTwoFreshReads) {
    ProgramWindow program(Started{.reads = "3,5"});
    EXPECT_TRUE(waitUntil([&] { return program.text("Text3") == L"5"; }));
    EXPECT_EQ(program.text("Text2"), L"00000011");
    program.setText("Text2", L"typed");
    EXPECT_TRUE(waitUntil([&] { return program.text("Text2") == L"00000011"; }));

    // The ticks go on, two status reads each; their pace is scripts/bench's to time.
    const std::size_t before = program.calls().size();
    EXPECT_TRUE(waitUntil([&] { return program.calls().size() >= before + 2 * 5; }))
        << "five more ticks";
    EXPECT_TRUE(program.writes().empty()) << "start-up and ticks write nothing";
}

TEST(Window, AFailedReadEmptiesItsOwnBox) {
    for (const char* reads : {"fail,7", "7,fail"}) {
        SCOPED_TRACE(reads);
        ProgramWindow program(Started{.reads = reads});
        const bool firstFails = reads[0] == 'f';
        const std::wstring binary = firstFails ? L"" : L"00000111";
        const std::wstring decimal = firstFails ? L"7" : L"";
        EXPECT_TRUE(waitUntil([&] { return !program.calls().empty(); }));
        program.setText("Text2", L"stale");
        program.setText("Text3", L"stale");
        EXPECT_TRUE(waitUntil(
            [&] { return program.text("Text2") == binary && program.text("Text3") == decimal; }));
    }
}

// A paste of a million characters: the entry takes its first ones, up to its
// limit, and the window goes on answering: the ticks go on, and Alt+E writes
// the first eight. The paste is posted, so that a window that stops answering
// fails the waits below instead of holding up the test.
TEST(Window, AMillionCharacterPasteLeavesTheWindowAnswering) {
    ProgramWindow program(Started{.reads = "3,5"});
    const std::wstring pasted = L"10100101" + std::wstring(1'000'000 - 8, L'0');
    const ClipboardText clipboard(pasted);
    ASSERT_TRUE(waitUntil([&] { return program.text("Text3") == L"5"; }));
    PostMessageW(program.control("Text1"), WM_PASTE, 0, 0);
    // A hang guard: the paste itself takes milliseconds.
    ASSERT_TRUE(waitUntil(
        [&] { return answeredLength(program.control("Text1")) == Form1Window::TextLimit; }, 60000))
        << "the window answers, with the entry full";
    EXPECT_EQ(program.text("Text1"), pasted.substr(0, Form1Window::TextLimit));

    const std::size_t calls = program.calls().size();
    EXPECT_TRUE(waitUntil([&] { return program.calls().size() >= calls + 4; })) << "ticks go on";
    program.press('E', VK_MENU);
    EXPECT_TRUE(waitUntil([&] { return program.writes().size() == 1; }));
    EXPECT_EQ(program.writes(), std::vector<std::string>{"out 888 165"});
    EXPECT_EQ(program.text("Label5"), L"165");
    EXPECT_EQ(program.exitCode(0), STILL_ACTIVE);
}

// Another program sets the entry's text to a million characters: the entry
// takes its first ones, up to its limit, as from a paste, and the window goes
// on answering.
TEST(Window, AMillionCharactersSetFromOutsideAreCutAtTheLimit) {
    ProgramWindow program(Started{.reads = "3,5"});
    const std::wstring sent = L"10100101" + std::wstring(1'000'000 - 8, L'0');
    ASSERT_TRUE(waitUntil([&] { return program.text("Text3") == L"5"; }));
    // A hang guard only: the window takes the text in milliseconds.
    DWORD_PTR set = 0;
    ASSERT_TRUE(SendMessageTimeoutW(program.control("Text1"), WM_SETTEXT, 0,
                                    reinterpret_cast<LPARAM>(sent.c_str()), SMTO_NORMAL,
                                    HangGuardMs, &set))
        << "error " << GetLastError();
    EXPECT_TRUE(waitUntil([&] { return answeredLength(program.control("Text1")).has_value(); }))
        << "the window answers";
    EXPECT_EQ(answeredLength(program.control("Text1")), Form1Window::TextLimit);
    EXPECT_EQ(program.text("Text1"), sent.substr(0, Form1Window::TextLimit));

    const std::size_t calls = program.calls().size();
    EXPECT_TRUE(waitUntil([&] { return program.calls().size() >= calls + 4; })) << "ticks go on";
    program.press('E', VK_MENU);
    EXPECT_TRUE(waitUntil([&] { return program.writes().size() == 1; }));
    EXPECT_EQ(program.writes(), std::vector<std::string>{"out 888 165"});
    EXPECT_EQ(program.exitCode(0), STILL_ACTIVE);
}

// Cut where it is cut, a character beyond 16 bits stays whole or goes.
TEST(Window, TextSetFromOutsideIsCutBeforeACharacterItWouldSplit) {
    ProgramWindow program(Started{});
    const std::wstring sent = std::wstring(Form1Window::TextLimit - 1, L'1') + L"\U0001F600";
    program.setText("Text1", sent);
    EXPECT_EQ(program.text("Text1"), sent.substr(0, Form1Window::TextLimit - 1));
    const std::wstring fits = std::wstring(Form1Window::TextLimit - 2, L'1') + L"\U0001F600";
    program.setText("Text1", fits);
    EXPECT_EQ(program.text("Text1"), fits);
}

TEST(Window, AltSWritesZeroAndEnds) {
    ProgramWindow program(Started{});
    program.press('S', VK_MENU);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(program.writes(), std::vector<std::string>{"out 888 0"});
}

TEST(Window, CloseBoxEndsWithoutWriting) {
    ProgramWindow program(Started{});
    PostMessageW(program.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_TRUE(program.writes().empty());
}

// The error report: a box captioned Form1 with the message, then exit status 1.
struct Reported {
    std::wstring caption;
    std::wstring message;
    DWORD exitCode;
};
Reported reportShown(ProgramWindow& program) {
    const HWND box = program.otherWindow();
    if (!box) {
        return {L"", L"", program.exitCode(0)};
    }
    wchar_t caption[32];
    Reported reported{std::wstring(caption, GetWindowTextW(box, caption, 32)),
                      program.text(GetDlgItem(box, 0xFFFF)), 0};
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    reported.exitCode = program.exitCode();
    return reported;
}
Reported reportAfterWriting(ProgramWindow& program) {
    PostMessageW(program.control("Command1"), BM_CLICK, 0, 0); // the box holds a sent message
    return reportShown(program);
}

TEST(Window, WithoutIoDllReadsShowNothingAndAWriteIsReported) {
    ProgramWindow program(Started{.withIoDll = false});
    // A tick's failed reads empty both boxes.
    program.setText("Text2", L"stale");
    program.setText("Text3", L"stale");
    EXPECT_TRUE(waitUntil([&] {
        return program.text("Text2").empty() && program.text("Text3").empty();
    })) << "a tick empties both boxes";
    const Reported reported = reportAfterWriting(program);
    EXPECT_EQ(reported.caption, L"Form1");
    const std::string message = utf8(reported.message);
    EXPECT_NE(message.find("io.dll was not found beside the program in "), std::string::npos)
        << message;
    EXPECT_NE(message.find(utf8(program.folder().substr(program.folder().rfind(L'\\') + 1))),
              std::string::npos)
        << message;
    EXPECT_EQ(reported.exitCode, 1u);
}

// Started from the menu without its io.dll, the read boxes say why they are
// empty, as tooltip and accessible description; once an io.dll is there, the
// next tick reads and the note goes.
TEST(Window, ReadBoxesSayWhyTheyAreEmpty) {
    const ComApartment apartment;
    ProgramWindow program(Started{.withIoDll = false});
    for (const char* box : {"Text2", "Text3"}) {
        SCOPED_TRACE(box);
        std::wstring tip;
        EXPECT_TRUE(waitUntil([&] { return !(tip = program.tooltip(box)).empty(); }, 30000));
        EXPECT_NE(utf8(tip).find("io.dll was not found beside the program in "), std::string::npos)
            << utf8(tip);
        EXPECT_EQ(program.accessibleDescription(box), tip);
    }
    const std::wstring fakeIo = program.folder() + L"\\io.dll";
    ASSERT_TRUE(CopyFileW(testFile(FAKE_IO_LOG_DLL).c_str(), fakeIo.c_str(), TRUE));
    EXPECT_TRUE(waitUntil([&] { return program.text("Text3") == L"120"; }, 30000));
    for (const char* box : {"Text2", "Text3"}) {
        SCOPED_TRACE(box);
        EXPECT_TRUE(waitUntil([&] { return program.tooltip(box).empty(); }, 30000));
        EXPECT_EQ(program.accessibleDescription(box), L"");
    }
}

TEST(Window, AFailureThatIoDllReportsIsReported) {
    const char* failure = "Cannot write to LPT1: the port card is gone: fit it again";
    ProgramWindow program(Started{.writeFailure = failure});
    const Reported reported = reportAfterWriting(program);
    EXPECT_EQ(reported.caption, L"Form1");
    EXPECT_EQ(utf8(reported.message), failure);
    EXPECT_EQ(reported.exitCode, 1u);
    EXPECT_TRUE(program.writes().empty());
    EXPECT_EQ(program.text("Label5"), L"");
}

// An io.dll whose PortIn faults, at the first tick: the error report names the
// file and the call, and the program ends with status 1 once it is read,
// rather than vanishing.
TEST(Window, AFaultInIoDllIsReportedWithItsFileAndCall) {
    ProgramWindow program(Started{.ioDll = FAKE_IO_FAULT_DLL});
    const Reported reported = reportShown(program);
    EXPECT_EQ(reported.caption, L"Form1");
    const std::string expected = "Cannot reach the parallel port: the port library " +
                                 utf8(program.folder()) +
                                 "\\io.dll crashed in its PortIn (access violation, code "
                                 "0xC0000005 at address ";
    EXPECT_EQ(utf8(reported.message).substr(0, expected.size()), expected)
        << utf8(reported.message);
    EXPECT_EQ(reported.exitCode, 1u);
}

// An io.dll whose PortIn never returns: the window freezes at the first tick,
// and the report says that io.dll does not answer; then status 1.
TEST(Window, AnIoDllThatDoesNotAnswerIsReported) {
    ProgramWindow program(Started{.ioDll = FAKE_IO_HANG_DLL});
    const Reported reported = reportShown(program);
    EXPECT_EQ(reported.caption, L"Form1");
    const std::string expected = "Cannot reach the parallel port: the port library " +
                                 utf8(program.folder()) +
                                 "\\io.dll does not answer: its PortIn has not returned "
                                 "within 5 seconds: ";
    EXPECT_EQ(utf8(reported.message).substr(0, expected.size()), expected)
        << utf8(reported.message);
    EXPECT_EQ(reported.exitCode, 1u);
}

namespace {

// Where a box lies against the screen's room, as a failure message says it.
struct OnScreen {
    RECT box;
    RECT okButton;
    RECT screen;
    std::wstring text;
};

OnScreen placeOf(HWND box, const std::wstring& text) {
    OnScreen place{{}, {}, {}, text};
    GetWindowRect(box, &place.box);
    GetWindowRect(GetDlgItem(box, IDOK), &place.okButton);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &monitor);
    place.screen = monitor.rcWork;
    return place;
}

bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
}

std::string described(const OnScreen& place) {
    return "box " + std::to_string(place.box.right - place.box.left) + "x" +
           std::to_string(place.box.bottom - place.box.top) + " at " +
           std::to_string(place.box.left) + "," + std::to_string(place.box.top) +
           " on a screen of " + std::to_string(place.screen.right - place.screen.left) + "x" +
           std::to_string(place.screen.bottom - place.screen.top);
}

void expectOnScreen(const OnScreen& place) {
    EXPECT_TRUE(inside(place.box, place.screen)) << described(place);
    EXPECT_TRUE(inside(place.okButton, place.screen)) << described(place);
    EXPECT_TRUE(place.text.ends_with(L"\u2026")) << utf8(place.text.substr(0, 80));
}

} // namespace

// 200 KB from io.dll: the box that reports it, and its OK button, lie on the screen.
TEST(Window, AHugeFailureThatIoDllReportsFitsTheScreen) {
    ProgramWindow program(
        Started{.writeFailure = "Cannot write to LPT1: too long ", .writeFailureBytes = 200000});
    PostMessageW(program.control("Command1"), BM_CLICK, 0, 0);
    const HWND box = program.otherWindow();
    ASSERT_NE(box, nullptr) << "awaited the error report";
    expectOnScreen(placeOf(box, program.text(GetDlgItem(box, 0xFFFF))));
    EXPECT_TRUE(
        utf8(program.text(GetDlgItem(box, 0xFFFF))).starts_with("Cannot write to LPT1: too"));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.exitCode(), 1u);
}

// However long a message of the program's own, the box fits: words, and one unbroken word.
TEST(Window, ErrorBoxFitsTheScreenWhateverTheMessage) {
    std::string words;
    while (words.size() < 200000) {
        words += "too long ";
    }
    for (const std::string& message : {words, std::string(200000, 'x')}) {
        const std::wstring caption = L"lptpanel error box test";
        std::thread shown([&] { showErrorBox(nullptr, message, caption); });
        HWND box = nullptr;
        waitUntil([&] { return (box = FindWindowW(L"#32770", caption.c_str())) != nullptr; },
                  30000);
        if (!box) {
            ADD_FAILURE() << "awaited the error box";
            shown.detach();
            return;
        }
        std::wstring text(std::size_t(GetWindowTextLengthW(GetDlgItem(box, 0xFFFF))) + 1, L'\0');
        text.resize(std::size_t(GetDlgItemTextW(box, 0xFFFF, text.data(), int(text.size()))));
        expectOnScreen(placeOf(box, text));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        shown.join();
    }
}
