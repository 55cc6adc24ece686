// SPDX-License-Identifier: MIT
// The binding of io.dll on Windows, against recording fakes built as io.dll.
#include "port/library_search_win32.h"
#include "port/port_error.h"
#include "port/port_library.h"
#include "tests/fakes/fake_port.h"
#include "text/windows_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using port::PortError;
using port::PortLibrary;

namespace {

using Writes = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

std::wstring programFolder() {
    wchar_t path[MAX_PATH];
    std::wstring folder(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::string utf8(const std::wstring& text) {
    return lptio::utf8FromWide(text);
}

bool isLoaded(const wchar_t* name) {
    return GetModuleHandleW(name) != nullptr;
}

// The PortError's message, or empty when the call did not throw one.
std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PortError& error) {
        return error.what();
    }
    return {};
}

// A file in the test program's own folder for the length of a test.
class PlacedFile {
public:
    PlacedFile(const std::wstring& name, const std::wstring& copyOf)
        : path_(programFolder() + name) {
        if (!CopyFileW((programFolder() + copyOf).c_str(), path_.c_str(), FALSE)) {
            throw std::runtime_error("cannot place " + utf8(path_));
        }
    }
    PlacedFile(const std::wstring& name, const std::string& contents)
        : path_(programFolder() + name) {
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, contents.data(), DWORD(contents.size()), &written, nullptr);
        CloseHandle(file);
    }
    ~PlacedFile() { DeleteFileW(path_.c_str()); }
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;

    std::string path() const { return utf8(path_); }

private:
    std::wstring path_;
};

const std::string FakeIoPath = utf8(programFolder() + L"io.dll");

} // namespace

TEST(Binding, LoadsIoDllFromTheProgramFolderAtTheFirstCall) {
    PortLibrary library;
    EXPECT_FALSE(isLoaded(L"io.dll"));

    library.PortOut(888, 0xA5);
    HMODULE module = GetModuleHandleW(L"io.dll");
    ASSERT_NE(module, nullptr);
    wchar_t path[MAX_PATH];
    const std::wstring loaded(path, GetModuleFileNameW(module, path, MAX_PATH));
    EXPECT_EQ(
        CompareStringOrdinal(loaded.c_str(), -1, (programFolder() + L"io.dll").c_str(), -1, TRUE),
        CSTR_EQUAL)
        << utf8(loaded);

    FakePort fake(FakeIoPath);
    fake.queueStatus(0x7F);
    EXPECT_EQ(library.PortIn(889), 0x7F);
    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, 'o');
    EXPECT_EQ(calls[0].port, 888);
    EXPECT_EQ(calls[0].value, 0xA5);
    EXPECT_EQ(calls[1].operation, 'i');
    EXPECT_EQ(calls[1].port, 889);
}

// Hundreds of __stdcall calls: a pointer of the wrong convention loses the
// stack within the first few in an optimised build.
TEST(Binding, EveryByteAndPortCrossesTheBoundary) {
    PortLibrary library;
    library.PortIn(889);
    FakePort fake(FakeIoPath);
    fake.reset();
    Writes expected;
    for (int value = 0; value < 256; ++value) {
        library.PortOut(888, std::uint8_t(value));
        fake.queueStatus(std::uint8_t(255 - value));
        ASSERT_EQ(library.PortIn(889), 255 - value);
        expected.emplace_back(888, std::uint8_t(value));
    }
    for (std::uint16_t port : {0, 0x37A, 0x7FFF, 0x8000, 0xFFFF}) {
        library.PortOut(port, 0x5A);
        expected.emplace_back(port, 0x5A);
    }
    EXPECT_EQ(fake.writes(), expected);
    EXPECT_EQ(fake.readCount(), 256u);
}

TEST(Binding, NeverLoadsACopyPlantedInTheCurrentDirectoryOrOnPath) {
    wchar_t temp[MAX_PATH];
    const std::wstring folder = std::wstring(temp, GetTempPathW(MAX_PATH, temp)) +
                                L"lptpanel-planted-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring planted = folder + L"\\planted.dll";
    ASSERT_TRUE(CopyFileW((programFolder() + L"io.dll").c_str(), planted.c_str(), FALSE));
    wchar_t previousFolder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previousFolder);
    std::wstring previousPath(32767, L'\0');
    previousPath.resize(GetEnvironmentVariableW(L"PATH", previousPath.data(), 32767));
    SetCurrentDirectoryW(folder.c_str());
    SetEnvironmentVariableW(L"PATH", (folder + L";" + previousPath).c_str());

    // The fixture is real: the plain search does take the planted copy.
    HMODULE plainSearch = LoadLibraryW(L"planted.dll");
    EXPECT_NE(plainSearch, nullptr);
    FreeLibrary(plainSearch);
    std::string message;
    {
        PortLibrary library("planted.dll");
        message = failureOf([&] { library.PortOut(888, 1); });
        EXPECT_FALSE(isLoaded(L"planted.dll"));
    }
    // Nor does the search by full path for a Windows that refuses the restricted one.
    EXPECT_EQ(port::platform::loadFromProgramOrSystemFolder(L"planted.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    HMODULE besideProgram = port::platform::loadFromProgramOrSystemFolder(L"io.dll");
    ASSERT_NE(besideProgram, nullptr);
    wchar_t loaded[MAX_PATH];
    EXPECT_EQ(utf8(std::wstring(loaded, GetModuleFileNameW(besideProgram, loaded, MAX_PATH))),
              FakeIoPath);
    FreeLibrary(besideProgram);

    SetCurrentDirectoryW(previousFolder);
    SetEnvironmentVariableW(L"PATH", previousPath.c_str());
    DeleteFileW(planted.c_str());
    RemoveDirectoryW(folder.c_str());
    EXPECT_NE(message.find("planted.dll was not found"), std::string::npos) << message;
}

struct FailedResolution {
    const char* name;
    const wchar_t* fileName;
    const char* contents; // nullptr: the file is what the build made, if anything
    bool portOutWorks;
    std::string mentions;
};

class BindingFailure : public testing::TestWithParam<FailedResolution> {};

TEST_P(BindingFailure, FailsEveryCallAndTriesAgain) {
    const FailedResolution& when = GetParam();
    std::unique_ptr<PlacedFile> file;
    if (when.contents) {
        file = std::make_unique<PlacedFile>(when.fileName, std::string(when.contents));
    }
    PortLibrary library(utf8(when.fileName));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string message = failureOf([&] { library.PortIn(889); });
        EXPECT_EQ(message.rfind("Cannot reach the parallel port: ", 0), 0u) << message;
        EXPECT_NE(message.find(when.mentions), std::string::npos) << message;
    }
    EXPECT_EQ(failureOf([&] { library.PortOut(888, 1); }).empty(), when.portOutWorks);
}

INSTANTIATE_TEST_SUITE_P(
    Binding, BindingFailure,
    testing::Values(FailedResolution{"Missing", L"absent.dll", nullptr, false,
                                     "absent.dll was not found beside the program in " +
                                         utf8(programFolder()) + " nor in the system folder "},
                    FailedResolution{"NotADll", L"text.dll", "not a DLL\r\n", false,
                                     utf8(programFolder()) +
                                         "text.dll could not be loaded (it is not a "
                                         "32-bit DLL: "},
                    FailedResolution{"WithoutPortIn", L"io_without_portin.dll", nullptr, true,
                                     "io_without_portin.dll has no entry point PortIn ("}),
    [](const testing::TestParamInfo<FailedResolution>& info) { return info.param.name; });

TEST(Binding, FindsALibraryPlacedAfterAFailedCall) {
    std::optional<PlacedFile> late; // outlives the library that loads it
    PortLibrary library("late.dll");
    EXPECT_FALSE(failureOf([&] { library.PortOut(888, 3); }).empty());
    late.emplace(L"late.dll", std::wstring(L"io.dll"));
    library.PortOut(888, 4);
    FakePort fake(late->path());
    EXPECT_EQ(fake.writes(), (Writes{{888, 4}}));
}

TEST(Binding, ReportsAFailureThatTheLibraryReportsAsPrintableText) {
    PortLibrary library;
    library.PortIn(889);
    FakePort fake(FakeIoPath);
    fake.fail("Cannot reach LPT1: the driver is not started\x1b[2J: start it");
    const std::string shown = "Cannot reach LPT1: the driver is not started\\x1B[2J: start it";
    EXPECT_EQ(failureOf([&] { library.PortOut(888, 9); }), shown);
    EXPECT_EQ(failureOf([&] { library.PortIn(889); }), shown);
    fake.fail(nullptr);
    library.PortOut(888, 9);
    EXPECT_EQ(fake.writes(), (Writes{{888, 9}}));
}

// Most users' io.dll has only PortOut and PortIn, and reports nothing.
TEST(Binding, WorksWithALibraryThatHasNoPortLastError) {
    PortLibrary library("io_without_last_error.dll");
    library.PortOut(888, 0x11);
    FakePort fake(utf8(programFolder() + L"io_without_last_error.dll"));
    fake.queueStatus(0x22);
    EXPECT_EQ(library.PortIn(889), 0x22);
    fake.fail("unseen");
    EXPECT_NO_THROW(library.PortOut(888, 0x33));
    EXPECT_EQ(fake.writes(), (Writes{{888, 0x11}}));
}
