// SPDX-License-Identifier: MIT
// lptport.exe on a logging fake io.dll beside it, as on a user's own: which
// calls reach the port, what it prints, and a missing or failing io.dll.
#include "tests/hang_guard.h"
#include "tests/windows/run_process.h"
#include "tests/windows/temp_folder.h"
#include "text/windows_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

std::wstring testFolder() {
    wchar_t self[MAX_PATH];
    std::wstring folder(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder;
}

std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

struct Case {
    const char* name;
    const wchar_t* arguments;
    const wchar_t* reads;        // LPTPANEL_FAKE_READS
    const wchar_t* writeFailure; // LPTPANEL_FAKE_WRITE_FAILURE
    unsigned long exitCode;
    const char* output; // standard output and error together
    const char* calls;  // the fake's log
};

#include "tests/unit/table_rows.h"

// lptport.exe and the fake as io.dll in a folder of their own.
class LptportOnIoDll : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileW((testFolder() + lptio::wideFromUtf8(LPTPORT_EXE)).c_str(),
                              program_.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW((testFolder() + lptio::wideFromUtf8(FAKE_IO_LOG_DLL)).c_str(),
                              folder_.file(L"io.dll").c_str(), FALSE));
        SetEnvironmentVariableW(L"LPTPANEL_FAKE_LOG", log_.c_str());
        SetEnvironmentVariableW(L"LANGUAGE", L"en");
    }
    std::string calls() const {
        std::string text;
        if (std::FILE* file = _wfopen(log_.c_str(), L"rb")) {
            for (int c; (c = std::fgetc(file)) != EOF;) {
                text += char(c);
            }
            std::fclose(file);
        }
        return withoutCarriageReturns(text);
    }
    TempFolder folder_;
    const std::wstring program_ = folder_.file(L"lptport.exe");
    const std::wstring log_ = folder_.file(L"calls.log");
};

} // namespace

TEST_P(LptportOnIoDll, MakesTheCallsItSays) {
    const Case& row = GetParam();
    SetEnvironmentVariableW(L"LPTPANEL_FAKE_READS", row.reads);
    SetEnvironmentVariableW(L"LPTPANEL_FAKE_WRITE_FAILURE", row.writeFailure);
    const ProcessRun run = runProcess(L"\"" + program_ + L"\" " + row.arguments);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
    EXPECT_EQ(withoutCarriageReturns(run.output), row.output);
    EXPECT_EQ(calls(), row.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, LptportOnIoDll,
    testing::Values(
        Case{"write", L"write 10100101", L"", L"", 0, "", "out 888 165\n"},
        Case{"sequence", L"write 1 2 4 --repeat 2 --reset", L"", L"", 0, "",
             "out 888 1\nout 888 2\nout 888 4\nout 888 1\nout 888 2\nout 888 4\nout 888 0\n"},
        Case{"read", L"read", L"120", L"", 0, "01111000 120\n", "in 889 120\n"},
        Case{"data", L"data", L"165", L"", 0, "10100101 165\n", "in 888 165\n"},
        Case{"pulse", L"pulse 5 --for 1ms", L"17", L"", 0, "",
             "in 888 17\nout 888 5\nout 888 17\n"},
        // BUSY high reads 0 in bit 7: the first read is low, the second high.
        Case{"wait", L"wait busy high", L"128,0", L"", 0, "", "in 889 128\nin 889 0\n"},
        Case{"failed_read", L"read", L"fail", L"", 1,
             "lptport: Cannot read the status: the scripted read fails: none\n", ""},
        Case{"failed_write", L"write 1", L"", L"Cannot write: the fake says so: fix it", 1,
             "lptport: Cannot write: the fake says so: fix it\n", ""}));

// Without an io.dll beside it or in the system folder: the window's message, one line.
TEST(LptportWithoutIoDll, SaysWhereItLooked) {
    TempFolder folder;
    const std::wstring program = folder.file(L"lptport.exe");
    ASSERT_TRUE(CopyFileW((testFolder() + lptio::wideFromUtf8(LPTPORT_EXE)).c_str(),
                          program.c_str(), FALSE));
    SetEnvironmentVariableW(L"LANGUAGE", L"en");
    const ProcessRun run = runProcess(L"\"" + program + L"\" write 1");
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    const std::string output = withoutCarriageReturns(run.output);
    EXPECT_EQ(output.rfind("lptport: Cannot reach the parallel port: the port library io.dll was "
                           "not found beside the program in ",
                           0),
              0u)
        << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

namespace {

struct Broken {
    const char* name;
    const char* ioDll; // the broken fake, placed as io.dll
    const char* says;  // after "the port library PATH"
};

void PrintTo(const Broken& broken, std::ostream* out) {
    *out << broken.name;
}

class LptportOnBrokenIoDll : public testing::TestWithParam<Broken> {};

} // namespace

// An io.dll whose PortIn faults or never returns: one line that names the file
// and the call, and exit status 1, rather than a crash without a word or a
// hang.
TEST_P(LptportOnBrokenIoDll, SaysWhichCallFailedAndEnds) {
    TempFolder folder;
    const std::wstring program = folder.file(L"lptport.exe");
    ASSERT_TRUE(CopyFileW((testFolder() + lptio::wideFromUtf8(LPTPORT_EXE)).c_str(),
                          program.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((testFolder() + lptio::wideFromUtf8(GetParam().ioDll)).c_str(),
                          folder.file(L"io.dll").c_str(), FALSE));
    SetEnvironmentVariableW(L"LANGUAGE", L"en");
    // A hang guard only: the hang is told after 5 s.
    const ProcessRun run = runProcess(L"\"" + program + L"\" read", HangGuardMs);
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    const std::string output = withoutCarriageReturns(run.output);
    const std::string expected = "lptport: Cannot reach the parallel port: the port library " +
                                 lptio::utf8FromWide(folder.file(L"io.dll")) + GetParam().says;
    EXPECT_EQ(output.substr(0, expected.size()), expected) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, LptportOnBrokenIoDll,
    testing::Values(Broken{"fault", FAKE_IO_FAULT_DLL,
                           " crashed in its PortIn (access violation, code 0xC0000005 at address "},
                    Broken{"hang", FAKE_IO_HANG_DLL,
                           " does not answer: its PortIn has not returned within 5 seconds: "}),
    [](const testing::TestParamInfo<Broken>& info) { return info.param.name; });
