// SPDX-License-Identifier: MIT
// The run-time binding of the port library, against recording fakes loaded as
// the real library is: on Linux by absolute path, on Windows as io.dll.
#include "port/port_error.h"
#include "port/port_library.h"
#include "tests/fakes/fake_port.h"
#include "tests/unit/binding_platform.h"
#include "tests/unit/caught_failure.h"
#include "tests/unit/table_rows.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "port/library_search_win32.h"
#include "text/windows_text.h"

#include <windows.h>
#else
#include "port/library_search_posix.h"
#endif

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using binding_test::libraryFile;
using binding_test::Made;
using binding_test::PlacedLibrary;
using lptio::Reason;
using port::PortError;
using port::PortLibrary;

namespace {

using Writes = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const std::string Unreachable = "Cannot reach the parallel port: ";

} // namespace

TEST(Binding, LoadsNothingBeforeTheFirstCallAndRecordsCalls) {
    const PlacedLibrary placed(libraryFile("recording"), Made::Fake);
    PortLibrary library(placed.name());
    EXPECT_FALSE(binding_test::isLoaded(placed.path()));

    library.PortOut(888, 0xA5);
    EXPECT_TRUE(binding_test::isLoaded(placed.path()));
    FakePort fake(placed.path());
    fake.queueStatus(0x7F);
    EXPECT_EQ(library.PortIn(889), 0x7F);
    library.PortOut(888, 0xA5);

    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].operation, 'o');
    EXPECT_EQ(calls[0].port, 888);
    EXPECT_EQ(calls[0].value, 0xA5);
    EXPECT_EQ(calls[1].operation, 'i');
    EXPECT_EQ(calls[1].port, 889);
    EXPECT_EQ(calls[2].operation, 'o');
}

TEST(Binding, ResolvedEntryPointsStayResolved) {
    PlacedLibrary placed(libraryFile("kept"), Made::Fake);
    PortLibrary library(placed.name());
    library.PortOut(888, 1);
    library.PortIn(889);
    placed.moveAway();
    EXPECT_FALSE(failureOf<PortError>([&] { library.PortOut(888, 2); }));
    EXPECT_FALSE(failureOf<PortError>([&] { library.PortIn(889); }));
}

namespace {

// The libraries' calling conventions: on 32-bit Windows an io.dll's entry points
// are __stdcall (the library pops the arguments) or __cdecl (the caller does).
struct Convention {
    const char* name;
    Made made;
};

class EveryConvention : public testing::TestWithParam<Convention> {};

} // namespace

// Hundreds of calls: on Windows a call made for the wrong calling convention
// loses the stack within the first few in an optimised build.
TEST_P(EveryConvention, CarriesEveryByteAndPortAcrossTheBoundary) {
    const PlacedLibrary placed(libraryFile(std::string("boundary") + GetParam().name),
                               GetParam().made);
    PortLibrary library(placed.name());
    library.PortIn(889);
    FakePort fake(placed.path());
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
    fake.fail("Cannot reach LPT1: the driver is gone: start it");
    const auto failure = failureOf<PortError>([&] { library.PortOut(888, 1); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Cannot reach LPT1: the driver is gone: start it");
}

const Convention Conventions[] = {
#ifdef _WIN32
    {"Stdcall", Made::Fake},
    {"Cdecl", Made::FakeCdecl},
#else
    {"Native", Made::Fake},
#endif
};

INSTANTIATE_TEST_SUITE_P(Binding, EveryConvention, testing::ValuesIn(Conventions),
                         [](const testing::TestParamInfo<Convention>& info) {
                             return info.param.name;
                         });

namespace {

struct FailedResolution {
    const char* name;
    const char* stem;
    std::optional<const char*> contents; // nullopt: the file is made
    Made made;
    Reason reason;
    bool portOutWorks;
    std::string mentions;
};

class BindingFailure : public testing::TestWithParam<FailedResolution> {};

} // namespace

// PortOut and PortIn are resolved each on its own: without PortIn, PortOut still works.
TEST_P(BindingFailure, FailsEveryCallAndTriesAgain) {
    const FailedResolution& when = GetParam();
    const PlacedLibrary placed = when.contents
                                     ? PlacedLibrary(libraryFile(when.stem), *when.contents)
                                     : PlacedLibrary(libraryFile(when.stem), when.made);
    PortLibrary library(placed.name());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto failure = failureOf<PortError>([&] { library.PortIn(889); });
        ASSERT_TRUE(failure) << "attempt " << attempt;
        EXPECT_EQ(failure->reason, when.reason) << failure->message;
        EXPECT_TRUE(startsWith(failure->message, Unreachable)) << failure->message;
        EXPECT_TRUE(contains(failure->message, when.mentions)) << failure->message;
    }
    const auto outFailure = failureOf<PortError>([&] { library.PortOut(888, 1); });
    EXPECT_EQ(!outFailure, when.portOutWorks);
    if (outFailure) {
        EXPECT_EQ(outFailure->reason, when.reason) << outFailure->message;
    }
}

#ifdef _WIN32
const char* const NotALibrary = "not a DLL\r\n";
const char* const NotALibraryWhy = " could not be loaded (it is not a 32-bit DLL: ";
#else
const char* const NotALibrary = "not a shared object\n";
const char* const NotALibraryWhy = " could not be loaded (";
#endif

INSTANTIATE_TEST_SUITE_P(
    Binding, BindingFailure,
    testing::Values(FailedResolution{"Missing", "missing", std::nullopt, Made::Nothing,
                                     Reason::LibraryMissing, false, libraryFile("missing")},
                    FailedResolution{"NotALibrary", "text", NotALibrary, Made::Nothing,
                                     Reason::LibraryMissing, false,
                                     libraryFile("text") + NotALibraryWhy},
                    FailedResolution{"WithoutPortIn", "noportin", std::nullopt,
                                     Made::FakeWithoutPortIn, Reason::EntryPointMissing, true,
                                     libraryFile("noportin") + " has no entry point PortIn ("}),
    [](const testing::TestParamInfo<FailedResolution>& info) { return info.param.name; });

// A file name is outside text: escapes, not raw control characters, reach the message.
TEST(Binding, MessageShowsTheFileNamePrintably) {
    const PlacedLibrary absent(libraryFile("\x1B[2Jgone\n"), Made::Nothing);
    PortLibrary library(absent.name());
    const auto failure = failureOf<PortError>([&] { library.PortOut(888, 1); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, Reason::LibraryMissing);
    EXPECT_TRUE(contains(failure->message, libraryFile("\\x1B[2Jgone\\n"))) << failure->message;
    EXPECT_FALSE(contains(failure->message, "\x1B")) << failure->message;
    EXPECT_FALSE(contains(failure->message, "\n")) << failure->message;
}

TEST(Binding, FindsALibraryPlacedAfterAFailedCall) {
    PlacedLibrary late(libraryFile("late"), Made::Nothing); // outlives the library that loads it
    PortLibrary library(late.name());
    const auto failure = failureOf<PortError>([&] { library.PortOut(888, 3); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, Reason::LibraryMissing);
    late.place(Made::Fake);
    library.PortOut(888, 4);
    FakePort fake(late.path());
    EXPECT_EQ(fake.writes(), (Writes{{888, 4}}));
}

// The library's message is anyone's on Windows: it is shown as printable text.
TEST(Binding, FailsACallThatTheLibraryReportsFailed) {
    const PlacedLibrary placed(libraryFile("failing"), Made::Fake);
    PortLibrary library(placed.name());
    library.PortIn(889);
    FakePort fake(placed.path());
    const std::pair<const char*, const char*> reported[] = {
        {"Cannot open /dev/parport0: permission denied: join group lp",
         "Cannot open /dev/parport0: permission denied: join group lp"},
        {"Cannot reach LPT1: the driver is not started\x1b[2J: start it",
         "Cannot reach LPT1: the driver is not started\\x1B[2J: start it"}};
    for (const auto& [message, shown] : reported) {
        fake.fail(message);
        for (const auto& call : std::vector<std::function<void()>>{[&] { library.PortOut(888, 9); },
                                                                   [&] { library.PortIn(889); }}) {
            const auto failure = failureOf<PortError>(call);
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->reason, Reason::PortReported);
            EXPECT_EQ(failure->message, shown);
        }
    }
    fake.fail(nullptr);
    library.PortOut(888, 9);
    EXPECT_EQ(fake.writes(), (Writes{{888, 9}}));
}

// The reason a library names is the failure's; a program's way on is added
// where the machine has no port at all.
TEST(Binding, TakesTheReasonTheLibraryNames) {
    const PlacedLibrary placed(libraryFile("reasoned"), Made::Fake);
    PortLibrary library(placed.name(),
                        [](const std::string& message) { return message + ", or try elsewhere"; });
    library.PortIn(889);
    FakePort fake(placed.path());
    struct Named {
        const char* reason;
        Reason expected;
        const char* shown;
    };
    for (const Named& named : {Named{"busy", Reason::Busy, "No port: busy"},
                               Named{"permission", Reason::Permission, "No port: busy"},
                               Named{"no-port", Reason::NoPort, "No port: busy, or try elsewhere"},
                               // A name of no reason of ours, or none: the library's words only.
                               Named{"tomorrows-reason", Reason::PortReported, "No port: busy"},
                               Named{"", Reason::PortReported, "No port: busy"}}) {
        fake.fail("No port: busy", named.reason);
        const auto failure = failureOf<PortError>([&] { library.PortOut(888, 1); });
        ASSERT_TRUE(failure) << named.reason;
        EXPECT_EQ(failure->reason, named.expected) << named.reason;
        EXPECT_EQ(failure->message, named.shown) << named.reason;
    }
    fake.fail(nullptr);
    library.PortOut(888, 9);
    EXPECT_EQ(fake.writes(), (Writes{{888, 9}}));
}

// Most users' io.dll has only PortOut and PortIn, and reports nothing.
TEST(Binding, WorksWithALibraryThatHasNoPortLastError) {
    const PlacedLibrary placed(libraryFile("quiet"), Made::FakeWithoutLastError);
    PortLibrary library(placed.name());
    library.PortOut(888, 0x11);
    FakePort fake(placed.path());
    fake.queueStatus(0x22);
    EXPECT_EQ(library.PortIn(889), 0x22);
    fake.fail("unseen");
    EXPECT_NO_THROW(library.PortOut(888, 0x33));
    EXPECT_EQ(fake.writes(), (Writes{{888, 0x11}}));
}

// The default name is taken from the program's own folder for its libraries: on
// Linux below its prefix (the test runs from bin/ of a program folder laid out
// as installed), on Windows beside it. Linux looks there only once the
// LD_LIBRARY_PATH folders have no such file; this test names none.
TEST(Binding, FindsTheDefaultLibraryInTheProgramsOwnFolder) {
#ifndef _WIN32
    const binding_test::ScopedSearchPath unset(std::nullopt);
#endif
    const std::string path = binding_test::defaultLibraryPath();
    PortLibrary library;
    EXPECT_FALSE(binding_test::isLoaded(path));
    library.PortOut(888, 0x42);
    EXPECT_TRUE(binding_test::isLoaded(path));
    FakePort fake(path);
    fake.queueStatus(0x7F);
    EXPECT_EQ(library.PortIn(889), 0x7F);
    EXPECT_EQ(fake.writes(), (Writes{{888, 0x42}}));
    EXPECT_EQ(fake.readCount(), 1u);
}

// A library not found says which folders were searched, and only those.
TEST(Binding, MissingLibrarySaysWhereItLooked) {
    const std::string name = libraryFile("absent");
#ifdef _WIN32
    std::wstring own(MAX_PATH, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), MAX_PATH));
    own.resize(own.find_last_of(L'\\') + 1);
    const std::string searched = "the port library " + name +
                                 " was not found beside the program in " +
                                 lptio::utf8FromWide(own) + " nor in the system folder ";
#else
    const binding_test::ScopedSearchPath path(std::string("/nonexistent/one::relative"));
    const std::string own =
        std::filesystem::path(binding_test::defaultLibraryPath()).parent_path().string();
    const std::string searched = "the port library " + name +
                                 " is in none of the folders searched (/nonexistent/one, " + own +
                                 "): ";
#endif
    PortLibrary library(name);
    const auto failure = failureOf<PortError>([&] { library.PortIn(889); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, Reason::LibraryMissing);
    EXPECT_TRUE(startsWith(failure->message, Unreachable + searched)) << failure->message;
    EXPECT_FALSE(contains(failure->message, "relative")) << failure->message;
}

namespace {

// What the system's own loader is given beside the current folder: on Linux,
// LD_LIBRARY_PATH, whose empty and relative elements it takes from the current
// folder; on Windows, PATH with the current folder first.
struct Planting {
    const char* name;
    std::optional<std::string> ldLibraryPath;
};

class CurrentFolder : public testing::TestWithParam<Planting> {};

} // namespace

// The folder a program happens to run in is anyone's: the binding never loads
// the port library from there, although the system's own search would.
TEST_P(CurrentFolder, IsNeverSearched) {
    const binding_test::TemporaryFolder current;
    const std::string name = libraryFile("onlyhere");
    std::filesystem::create_directory(current.path() / "here");
    const std::filesystem::path copies[] = {current.path() / name, current.path() / "here" / name};
    for (const auto& copy : copies) {
        std::filesystem::copy_file(binding_test::defaultLibraryPath(), copy);
    }
    const binding_test::ScopedCurrentFolder inside(current.path());
#ifdef _WIN32
    const binding_test::ScopedSearchPath path(lptio::utf8FromWide(current.path().wstring()));
    // The fixture is real: the plain search does take the planted copy.
    HMODULE plainSearch = LoadLibraryW(lptio::wideFromUtf8(name).c_str());
    EXPECT_NE(plainSearch, nullptr);
    FreeLibrary(plainSearch);
#else
    const binding_test::ScopedSearchPath path(GetParam().ldLibraryPath);
#endif
    {
        PortLibrary library(name);
        const auto failure = failureOf<PortError>([&] { library.PortOut(888, 1); });
        ASSERT_TRUE(failure) << "a library in the current folder was loaded";
        EXPECT_EQ(failure->reason, Reason::LibraryMissing);
        for (const auto& copy : copies) {
            EXPECT_FALSE(binding_test::isLoaded(copy.string())) << copy.string();
        }
    }
#ifdef _WIN32
    // Nor does the search by full path, for a Windows that refuses the restricted one.
    const std::wstring wideName = lptio::wideFromUtf8(name);
    EXPECT_EQ(port::platform::loadFromProgramOrSystemFolder(wideName), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    HMODULE besideProgram = port::platform::loadFromProgramOrSystemFolder(L"io.dll");
    ASSERT_NE(besideProgram, nullptr);
    std::wstring loaded(MAX_PATH, L'\0');
    loaded.resize(GetModuleFileNameW(besideProgram, loaded.data(), MAX_PATH));
    EXPECT_EQ(lptio::utf8FromWide(loaded), binding_test::defaultLibraryPath());
    FreeLibrary(besideProgram);
#endif
}

const Planting Plantings[] = {
#ifdef _WIN32
    {"FirstOnPath", std::nullopt},
#else
    {"Unset", std::nullopt},
    {"Empty", ""},
    {"TrailingColon", "/usr/local/lib:"},
    {"LeadingColon", ":/usr/local/lib"},
    {"Dot", "."},
    {"RelativeFolder", "here"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Binding, CurrentFolder, testing::ValuesIn(Plantings),
                         [](const testing::TestParamInfo<Planting>& info) {
                             return info.param.name;
                         });

#ifndef _WIN32
// Linux's search order: each absolute LD_LIBRARY_PATH folder, then the program's own.
namespace {

struct Search {
    const char* name;
    const char* ldLibraryPath;
    const char* programFile;
    std::vector<std::string> folders;
};

class LibraryFolders : public testing::TestWithParam<Search> {};

} // namespace

TEST_P(LibraryFolders, AreTheAbsoluteOnesThenTheProgramsOwn) {
    EXPECT_EQ(
        port::libraryFolders(GetParam().ldLibraryPath, GetParam().programFile, "lib/lptpanel"),
        GetParam().folders);
}

INSTANTIATE_TEST_SUITE_P(
    Binding, LibraryFolders,
    testing::Values(
        Search{"UnsetOrEmpty", "", "/opt/lptpanel/bin/lptpanel", {"/opt/lptpanel/lib/lptpanel"}},
        Search{"TrailingColon",
               "/usr/local/lib:",
               "/opt/lptpanel/bin/lptpanel",
               {"/usr/local/lib", "/opt/lptpanel/lib/lptpanel"}},
        Search{"EmptyAndRelativeElements",
               ":.:lib::./x:/a;b;/c:",
               "/opt/lptpanel/bin/lptpanel",
               {"/a", "/c", "/opt/lptpanel/lib/lptpanel"}},
        Search{"TheProgramsFileUnknown", "/a", "", {"/a"}}),
    [](const testing::TestParamInfo<Search>& info) { return info.param.name; });

TEST(Binding, TakesTheFirstAbsoluteLibraryPathFolderFirst) {
    const binding_test::TemporaryFolder folder;
    const std::filesystem::path first = folder.path() / "first";
    std::filesystem::create_directory(first);
    const std::string path = (first / "libio.so").string();
    std::filesystem::copy_file(binding_test::defaultLibraryPath(), path);
    const binding_test::ScopedSearchPath search("relative::" + first.string());
    PortLibrary library;
    library.PortOut(888, 0x17);
    EXPECT_TRUE(binding_test::isLoaded(path));
    EXPECT_FALSE(binding_test::isLoaded(binding_test::defaultLibraryPath()));
    FakePort fake(path);
    EXPECT_EQ(fake.writes(), (Writes{{888, 0x17}}));
}
#endif
