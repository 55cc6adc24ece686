// SPDX-License-Identifier: MIT
// Which catalog a program or library takes: the language its environment asks
// for, and the catalogs below its own installation prefix.
#include "tests/unit/table_rows.h"
#include "text/catalog_location.h"
#include "text/message_language.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

namespace {

// "NAME=value NAME=value", as a shell would set them.
std::map<std::string, std::string> variables(const std::string& settings) {
    // Splits on whitespace, so a value in the tables can't hold a space. A word without an equals
    // sign, or with nothing before it, is dropped, and a name given twice keeps its last value.
    std::map<std::string, std::string> result;
    std::istringstream words(settings);
    for (std::string setting; words >> setting;) {
        // "NAME=" is a variable set empty.
        if (const auto equals = setting.find('='); equals != std::string::npos && equals > 0) {
            // The split is at the first equals sign: "LC_ALL=" stores an empty value under LC_ALL,
            // which is not the same as leaving LC_ALL out of the map.
            result[setting.substr(0, equals)] = setting.substr(equals + 1);
        }
    }
    return result;
}

// Gives the absent choice a text of its own, so a row can expect "no language named" in the same
// column as a language code.
std::string shown(std::optional<lptio::Language> language) {
    return language ? std::string(lptio::languageCode(*language)) : "(system)";
}

// One row of the language table. The name becomes part of the test's name, so it has to be unique
// in the table and made of letters, digits and underscores.
struct Asked {
    const char* name;
    const char* environment;
    const char* language; // "es", "en", or "(system)" where it is the system's to say
};

// The order of the variables in a row doesn't matter, only their names do. In
// "LANGUAGE=fr:en_GB:es LANG=de_DE.UTF-8" the list is read from the left: fr is passed over, en_GB
// gives "en", and neither es nor LANG is reached. A plain C locale gives "es", while no usable
// variable at all gives no language.
const Asked Environments[] = {
    {"NothingSet", "", "(system)"},
    {"OnlyEmptyVariables", "LC_ALL= LANG=", "(system)"},
    {"Spanish", "LANG=es_ES.UTF-8", "es"},
    {"AnotherSpanish", "LANG=es_MX", "es"},
    {"English", "LANG=en_US.UTF-8", "en"},
    {"BareLanguage", "LANG=en", "en"},
    {"WithAModifier", "LANG=en@quot", "en"},
    {"C", "LANG=C", "es"},
    {"CUtf8", "LANG=C.UTF-8", "es"},
    {"Posix", "LANG=POSIX", "es"},
    {"AnotherLanguage", "LANG=de_DE.UTF-8", "es"},
    {"NotALanguageCode", "LANG=english", "es"},
    {"LcMessagesOverLang", "LANG=es_ES.UTF-8 LC_MESSAGES=en_GB.UTF-8", "en"},
    {"LcAllOverLcMessages", "LC_ALL=es_ES.UTF-8 LC_MESSAGES=en_GB.UTF-8", "es"},
    {"EmptyLcAllDoesNotCount", "LC_ALL= LC_MESSAGES=en_GB.UTF-8 LANG=es_ES", "en"},
    {"LcAllCOverAnEnglishLang", "LC_ALL=C LANG=en_US.UTF-8", "es"},
    {"LanguageOverTheLocale", "LANGUAGE=en LANG=es_ES.UTF-8", "en"},
    {"LanguageOverLcAll", "LANGUAGE=es LC_ALL=en_US.UTF-8", "es"},
    {"LanguagesFirstKnownOne", "LANGUAGE=fr:en_GB:es LANG=de_DE.UTF-8", "en"},
    {"LanguageWithNeitherLeavesItToTheLocale", "LANGUAGE=fr:de LANG=en_US.UTF-8", "en"},
    {"LanguageWithEmptyEntries", "LANGUAGE=::es: LANG=en_US.UTF-8", "es"},
    {"EmptyLanguageDoesNotCount", "LANGUAGE= LANG=en_US.UTF-8", "en"},
    {"LanguageInTheCLocale", "LANGUAGE=en LC_ALL=C", "en"},
    {"LanguageAlone", "LANGUAGE=en", "en"},
    {"LanguageAloneWithNeither", "LANGUAGE=fr", "(system)"},
};

class Environment : public testing::TestWithParam<Asked> {};

} // namespace

TEST_P(Environment, ChoosesTheLanguage) {
    const auto set = variables(GetParam().environment);
    // Stands in for getenv, so these rows don't depend on the environment the tests run in. It
    // keeps getenv's distinction: null for a variable that is not set, an empty string for one set
    // empty. The returned pointers point into the map, which therefore has to stay alive and
    // unchanged during the call.
    const auto lookup = [&](const char* name) -> const char* {
        const auto found = set.find(name);
        return found == set.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(shown(lptio::localeLanguage(lookup)), GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(Language, Environment, testing::ValuesIn(Environments),
                         [](const testing::TestParamInfo<Asked>& info) { return info.param.name; });

namespace {

// Sets (or, for nullptr, removes) a variable of this process for a scope.
class ScopedVariable {
public:
    // Keeps the name as a pointer, so the caller's string must outlive the object; the tests pass
    // literals. The old value is read before the new one is set, because afterwards it would be
    // gone.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* previous = std::getenv(name)) {
            // Copied into a string, since the pointer from getenv may stop being valid once the
            // variable is changed.
            previous_ = previous;
        }
        set(value);
    }
    // A variable that didn't exist before is removed again, not left set empty. Nested scopes on
    // the same name unwind correctly because destructors run in reverse order of construction.
    ~ScopedVariable() { set(previous_ ? previous_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const char* value) {
#ifdef _WIN32
        // An empty value removes the variable.
        _putenv_s(name_, value ? value : "");
#else
        // The 1 tells setenv to overwrite; with 0 a variable already present would keep its old
        // value and the row would test the wrong setting.
        value ? setenv(name_, value, 1) : unsetenv(name_);
#endif
    }
    const char* name_;
    std::optional<std::string> previous_;
};

// One row for the real environment. A null pointer means the variable is removed for the test, so
// a row states what is absent as well as what is set.
struct Process {
    const char* name;
    const char* language;
    const char* lcAll;
    const char* lang;
    lptio::Language chosen;
};

class ProcessEnvironment : public testing::TestWithParam<Process> {};

} // namespace

// The process's own variables choose its messages' language: LANGUAGE first on
// both systems, then on Linux the locale variables; where they name none, the
// system's language is the choice.
TEST_P(ProcessEnvironment, ChoosesItsMessagesLanguage) {
    const ScopedVariable language("LANGUAGE", GetParam().language);
    const ScopedVariable lcAll("LC_ALL", GetParam().lcAll);
    // No row sets this one, but it ranks between LC_ALL and LANG: a value inherited from the
    // developer's shell would otherwise decide the "Lang" row.
    const ScopedVariable lcMessages("LC_MESSAGES", nullptr);
    const ScopedVariable lang("LANG", GetParam().lang);
    EXPECT_EQ(lptio::userLanguage(), GetParam().chosen);
}

const Process Processes[] = {
    {"English", "en", nullptr, nullptr, lptio::Language::English},
    {"Spanish", "es", nullptr, nullptr, lptio::Language::Spanish},
    {"LanguageOverLang", "es", nullptr, "en_US.UTF-8", lptio::Language::Spanish},
    {"LanguageOverLcAll", "en", "es_ES.UTF-8", nullptr, lptio::Language::English},
#ifndef _WIN32
    {"Lang", nullptr, nullptr, "en_US.UTF-8", lptio::Language::English},
    {"CLocale", nullptr, "C", "en_US.UTF-8", lptio::Language::Spanish},
#endif
};

INSTANTIATE_TEST_SUITE_P(Language, ProcessEnvironment, testing::ValuesIn(Processes),
                         [](const testing::TestParamInfo<Process>& info) {
                             return info.param.name;
                         });

#ifdef _WIN32
// On Windows the locale variables are not the user's choice (under Wine they are
// the Unix side's): without LANGUAGE, the display language alone decides.
TEST(ProcessEnvironment, WindowsIgnoresTheLocaleVariables) {
    const ScopedVariable language("LANGUAGE", nullptr);
    const ScopedVariable lcMessages("LC_MESSAGES", nullptr);
    lptio::Language withoutThem{};
    {
        // The inner scope takes the reference answer with both variables removed, then puts them
        // back before the loop sets its own values.
        const ScopedVariable lcAll("LC_ALL", nullptr);
        const ScopedVariable lang("LANG", nullptr);
        withoutThem = lptio::userLanguage();
    }
    // An English and a Spanish locale are both tried, so if the variables did count, at least one
    // of them would differ from the reference, whatever the display language is.
    for (const char* locale : {"C", "en_US.UTF-8", "es_ES.UTF-8"}) {
        const ScopedVariable lcAll("LC_ALL", locale);
        const ScopedVariable lang("LANG", locale);
        EXPECT_EQ(lptio::userLanguage(), withoutThem) << locale;
    }
}
#endif

namespace {

// One row of the prefix table: a module's path, the layout to read it by, and the prefix expected.
// The test doesn't create these files.
struct Module {
    const char* name;
    lptio::Layout layout;
    const char* file;
    const char* prefix;
};

class InstallPrefix : public testing::TestWithParam<Module> {};

constexpr auto Posix = lptio::Layout::Posix;
constexpr auto Windows = lptio::Layout::Windows;

// What is cut off depends on the layout. In the Posix rows "/usr/lib/lptpanel/libio.so" loses its
// file name, lptpanel and lib, leaving "/usr", yet "/home/u/virtual/bin/lptsim" keeps its virtual
// folder, as only bin goes. In the Windows rows the virtual folder beside the programs is cut as
// well.
const Module Modules[] = {
#ifndef _WIN32
    // The Linux build's layout: the Windows build has no private library folder.
    {"Program", Posix, "/usr/bin/lptsim", "/usr"},
    {"PortLibrary", Posix, "/usr/lib/lptpanel/libio.so", "/usr"},
    {"VirtualPortLibrary", Posix, "/opt/lp/lib/lptpanel/virtual/libio.so", "/opt/lp"},
    {"SomeOtherVirtualFolder", Posix, "/home/u/virtual/bin/lptsim", "/home/u/virtual"},
    {"BuildTreesProgram", Posix, "/b/tools/lptsim", "/b"},
    {"BuildTreesTest", Posix, "/b/tests/test_x", "/b"},
    {"BuildTreesLibrary", Posix, "/b/lib/lptpanel/libio.so", "/b"},
#endif
    {"WindowsProgram", Windows, "/c/lptpanel/lptpanel.exe", "/c/lptpanel"},
    {"WindowsVirtualPort", Windows, "/c/lptpanel/virtual/io.dll", "/c/lptpanel"},
    {"WindowsProgramOnTheVirtualPort", Windows, "/c/lptpanel/virtual/lptsim.exe", "/c/lptpanel"},
#ifdef _WIN32
    // As Windows names them.
    {"WindowsProgramOnADrive", Windows, "C:\\Program Files\\lptpanel\\lptpanel.exe",
     "C:\\Program Files\\lptpanel"},
    {"WindowsVirtualPortOnADrive", Windows, "C:\\lptpanel\\virtual\\io.dll", "C:\\lptpanel"},
    {"WindowsProgramOnAShare", Windows, "\\\\server\\tools\\lptpanel\\virtual\\lptsim.exe",
     "\\\\server\\tools\\lptpanel"},
#endif
};

} // namespace

TEST_P(InstallPrefix, HoldsTheModule) {
    // Both sides are compared as paths, not as strings, so on Windows a slash and a backslash
    // count as the same separator.
    EXPECT_EQ(std::filesystem::path(lptio::installPrefix(GetParam().file, GetParam().layout)),
              std::filesystem::path(GetParam().prefix));
}

INSTANTIATE_TEST_SUITE_P(Catalogs, InstallPrefix, testing::ValuesIn(Modules),
                         [](const testing::TestParamInfo<Module>& info) {
                             return info.param.name;
                         });

TEST(Catalogs, FileIsWhereGettextHasIt) {
    EXPECT_EQ(std::filesystem::path(lptio::catalogFile("/usr", lptio::Language::Spanish)),
              std::filesystem::path("/usr/share/locale/es/LC_MESSAGES/lptpanel.mo"));
    EXPECT_EQ(std::filesystem::path(lptio::catalogFile("/usr", lptio::Language::English)),
              std::filesystem::path("/usr/share/locale/en/LC_MESSAGES/lptpanel.mo"));
}

// Wherever the test is started from: the program's own file, not the current folder.
TEST(Catalogs, ModuleIsTheProgramItself) {
#ifdef _WIN32
    std::wstring program(MAX_PATH, L'\0');
    // GetModuleFileNameW returns the length it wrote, without the terminating null; resizing to it
    // cuts off the unused rest, which would otherwise make the comparison fail.
    program.resize(GetModuleFileNameW(nullptr, program.data(), MAX_PATH));
#else
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
#endif
    const std::filesystem::path previous = std::filesystem::current_path();
    // The root exists wherever the tests run and is not the program's folder, so an answer built
    // from the current folder would come out wrong. The current folder belongs to the whole
    // process, hence it is restored before the check.
    std::filesystem::current_path(std::filesystem::path(program).root_path());
    const std::filesystem::path module = lptio::thisModuleFile();
    std::filesystem::current_path(previous);
    EXPECT_EQ(module, std::filesystem::path(program));
}
