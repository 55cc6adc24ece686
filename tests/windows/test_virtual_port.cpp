// SPDX-License-Identifier: MIT
// The virtual port on Windows: its file under LOCALAPPDATA, and its io.dll
// as the program's binding loads it.
#include "io/port_access.h"
#include "io/virtual/virtual_access.h"
#include "io/virtual/virtual_port.h"
#include "port/port_error.h"
#include "port/port_library.h"
#include "tests/windows/temp_folder.h"
#include "text/windows_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using lptio::PortAccessError;
using lptio::VirtualAccess;
using lptio::VirtualPort;

namespace {

std::string utf8(const std::wstring& text) {
    return lptio::utf8FromWide(text);
}

std::string failureOpening(const std::string& path) {
    try {
        VirtualPort port(path);
    } catch (const PortAccessError& error) {
        return error.what();
    }
    return {};
}

// Every call on the port, each either answering or failing with a message;
// a crash ends the test instead.
std::vector<std::string> failuresOfEveryCall(VirtualPort& port) {
    std::vector<std::string> failures;
    const std::function<void()> calls[] = {
        [&] { port.data(); },          [&] { port.status(); },         [&] { port.control(); },
        [&] { port.statusReads(); },   [&] { port.readStatus(); },     [&] { port.setData(0x3C); },
        [&] { port.setStatus(0x42); }, [&] { port.setControl(0x0E); },
    };
    for (const auto& call : calls) {
        try {
            call();
        } catch (const PortAccessError& error) {
            failures.push_back(error.what());
        }
    }
    return failures;
}

void cutTo(const std::wstring& path, LONGLONG size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
}

std::wstring programFolder() {
    wchar_t path[MAX_PATH];
    std::wstring folder(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

} // namespace

class VirtualPortFile : public testing::Test {
protected:
    TempFolder appData_;
    std::wstring portFile_ = appData_.file(L"lptpanel-virtual-port");

    void SetUp() override { SetEnvironmentVariableW(L"LOCALAPPDATA", appData_.path().c_str()); }
    void replaceWithAnotherPort(std::uint8_t data) {
        const std::wstring other = appData_.file(L"other");
        VirtualPort(utf8(other)).setData(data);
        ASSERT_TRUE(MoveFileExW(other.c_str(), portFile_.c_str(), MOVEFILE_REPLACE_EXISTING));
    }
};

TEST_F(VirtualPortFile, FreshPortInLocalAppDataIsIdle) {
    VirtualPort port;
    EXPECT_EQ(port.path(), utf8(portFile_));
    EXPECT_NE(GetFileAttributesW(portFile_.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(port.data(), 0x00);
    EXPECT_EQ(port.status(), VirtualPort::IdleStatus);
    EXPECT_EQ(port.control(), VirtualPort::IdleControl);
    EXPECT_EQ(port.statusReads(), 0u);
}

TEST_F(VirtualPortFile, EveryOpenerSeesTheSameRegisters) {
    VirtualPort program;
    VirtualPort tool;
    program.setData(0xA5);
    tool.setStatus(0x3C);
    EXPECT_EQ(tool.data(), 0xA5);
    EXPECT_EQ(program.readStatus(), 0x3C);
    EXPECT_EQ(tool.statusReads(), 1u);
    EXPECT_EQ(VirtualPort{}.data(), 0xA5);
}

// The port's file is the user's to change at any time, with any tool.
class VirtualPortChanged : public VirtualPortFile,
                           public testing::WithParamInterface<const char*> {};

TEST_P(VirtualPortChanged, AnswersOrSaysWhyAfterItsFileIs) {
    const std::string change = GetParam();
    VirtualPort port;
    port.setData(0xA5);
    if (change == "emptied") {
        cutTo(portFile_, 0);
    } else if (change == "shrunk") {
        cutTo(portFile_, 3);
    } else if (change == "grown") {
        cutTo(portFile_, 1 << 20);
    } else if (change == "removed") {
        ASSERT_TRUE(DeleteFileW(portFile_.c_str()));
    } else {
        replaceWithAnotherPort(0x81);
    }
    for (const std::string& failure : failuresOfEveryCall(port)) {
        EXPECT_NE(failure.find(" the virtual parallel port " + utf8(portFile_) + ": "),
                  std::string::npos)
            << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(VirtualPort, VirtualPortChanged,
                         testing::Values("emptied", "shrunk", "grown", "removed", "replaced"));

TEST_F(VirtualPortFile, FollowsTheFileThePathNames) {
    for (const bool removed : {true, false}) {
        VirtualPort program;
        VirtualPort tool;
        program.setData(0xA5);
        program.readStatus();
        if (removed) {
            ASSERT_TRUE(DeleteFileW(portFile_.c_str()));
        } else {
            replaceWithAnotherPort(0x81);
        }
        const int expected = removed ? 0x00 : 0x81;
        EXPECT_EQ(program.data(), expected);
        EXPECT_EQ(tool.data(), expected);
        EXPECT_EQ(tool.statusReads(), 0u);
        program.setData(0x42);
        EXPECT_EQ(tool.data(), 0x42);
        EXPECT_EQ(VirtualPort{}.data(), 0x42);
    }
}

TEST_F(VirtualPortFile, RefusesAFileThatIsNoPort) {
    for (const bool folder : {false, true}) {
        if (folder) {
            ASSERT_TRUE(CreateDirectoryW(portFile_.c_str(), nullptr));
        } else {
            HANDLE file = CreateFileW(portFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            WriteFile(file, "ab", 2, &written, nullptr);
            CloseHandle(file);
        }
        const std::string message = failureOpening(utf8(portFile_));
        EXPECT_EQ(
            message.rfind("Cannot open the virtual parallel port " + utf8(portFile_) + ": ", 0), 0u)
            << message;
        EXPECT_NE(message.find("remove it"), std::string::npos) << message;
        folder ? RemoveDirectoryW(portFile_.c_str()) : DeleteFileW(portFile_.c_str());
    }
}

TEST_F(VirtualPortFile, SaysWhenThereIsNoLocalAppData) {
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    VirtualAccess access;
    try {
        access.read(0x379);
        FAIL() << "read without LOCALAPPDATA";
    } catch (const PortAccessError& error) {
        EXPECT_NE(std::string(error.what()).find("LOCALAPPDATA is not set"), std::string::npos)
            << error.what();
    }
    SetEnvironmentVariableW(L"LOCALAPPDATA", appData_.path().c_str());
    EXPECT_EQ(access.read(0x379), VirtualPort::IdleStatus); // tried again, now found
}

// The virtual io.dll, through the binding that the program uses.
TEST_F(VirtualPortFile, ItsIoDllServesTheLpt1RegistersThroughTheBinding) {
    port::PortLibrary library(utf8(programFolder()) + VIRTUAL_IO_DLL);
    VirtualPort port;
    library.PortOut(888, 0x81);
    EXPECT_EQ(port.data(), 0x81);
    port.setStatus(0x5A);
    EXPECT_EQ(library.PortIn(889), 0x5A);
    library.PortOut(0x37A, 0x0D);
    EXPECT_EQ(port.control(), 0x0D);
    EXPECT_EQ(port.statusReads(), 1u);
    try {
        library.PortOut(0x278, 1);
        FAIL() << "a write outside LPT1 reached nothing and said nothing";
    } catch (const port::PortError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot reach I/O port 0x278: ", 0), 0u)
            << error.what();
    }
    EXPECT_EQ(port.data(), 0x81);
}
