// SPDX-License-Identifier: MIT
// The .mo reader on a fixture that msgfmt wrote in both byte orders, damaged and
// hostile catalogs, and the messages made from a catalog's translations.
#include "tests/unit/table_rows.h"
#include "text/message_catalog.h"
#include "text/message_format.h"
#include "text/mo_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The fixture's catalog in the given byte order ("little", "big"). Under Wine the
// build tree is no path of the test's: the catalogs are found from its own folder.
std::string fixtureFile(const std::string& order) {
    const std::string name = "fixture-" + order + ".mo";
#ifdef _WIN32
    // GetModuleFileNameW with a null module gives the path of the running program and returns its
    // length without the NUL, so the resize trims the buffer to the path itself.
    std::wstring program(MAX_PATH, L'\0');
    program.resize(GetModuleFileNameW(nullptr, program.data(), MAX_PATH));
    return (std::filesystem::path(program).parent_path() / FIXTURE_CATALOG_DIR / name).string();
#else
    return FIXTURE_CATALOG_DIR "/" + name;
#endif
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which a MoFile reads as an empty catalog, so callers check the catalog before they trust
// a failed lookup.
std::string fixtureBytes(const std::string& order) {
    std::ifstream file(std::filesystem::path(fixtureFile(order)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Puts the number together lowest byte first, whatever the host's own order: 2C 01 00 00 gives
// 0x12C. The cast to unsigned char keeps a byte above 0x7F from spreading its sign over the higher
// bits. All four bytes must lie inside the string.
std::uint32_t peek32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// The inverse of peek32, lowest byte first too, so both fit the "little" fixture and not the "big"
// one.
void poke32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

std::string found(const lptio::MoFile& catalog, const std::string& msgid) {
    const auto translation = catalog.find(msgid);
    return translation ? std::string(*translation) : "(none)";
}

struct Lookup {
    const char* name;
    const char* msgid;
    const char* translation; // "(none)" where there is none
};

// The original strings of a .mo file are sorted, so the rows try both ends of the search. "Read"
// and "Ready." differ from "Ready" only in length, which catches a comparison that stops at the
// shorter string. The empty msgid holds the file's header, and a plural entry is stored as
// singular, NUL, plural, so "File" alone is not its key. The translation that adds %2 still comes
// back here: whether it fits is judged by MessageCatalog.
const Lookup Lookups[] = {
    {"Plain", "Ready", "Listo"},
    {"Placeholders", "Cannot open %1: %2", "No se puede abrir %1: %2"},
    {"FirstOfTheTable", "Adds a value: %1", "Añade un valor: %1 y %2"},
    {"NearTheEnd", "Repeats %1", "%1, y otra vez %1"},
    {"BeforeTheFirst", "AAA", "(none)"},
    {"AfterTheLast", "zzz", "(none)"},
    {"APrefixOfOne", "Read", "(none)"},
    {"OneExtended", "Ready.", "(none)"},
    {"TheHeaderIsNoMessage", "", "(none)"},
    {"PluralEntry", "File", "(none)"},
    {"Untranslated", "Untranslated", "(none)"},
    {"Fuzzy", "Fuzzy", "(none)"},
};

// Combine pairs each of the 2 byte orders with each of the 12 lookups, which makes 24 tests.
class Fixture : public testing::TestWithParam<std::tuple<const char*, Lookup>> {};

} // namespace

TEST_P(Fixture, FindsWhatMsgfmtWrote) {
    const auto& [order, lookup] = GetParam();
    const lptio::MoFile catalog(fixtureBytes(order));
    // Without this stop, a fixture that could not be read would still pass the rows that expect
    // "(none)".
    ASSERT_FALSE(catalog.empty()) << fixtureFile(order);
    EXPECT_EQ(found(catalog, lookup.msgid), lookup.translation);
}

INSTANTIATE_TEST_SUITE_P(MoFile, Fixture,
                         testing::Combine(testing::Values("little", "big"),
                                          testing::ValuesIn(Lookups)),
                         [](const testing::TestParamInfo<Fixture::ParamType>& info) {
                             // The string suffix on "_" makes this a std::string concatenation;
                             // two plain character pointers could not be added. A name reads
                             // "little_Plain".
                             return std::get<0>(info.param) + "_"s + std::get<1>(info.param).name;
                         });

namespace {

struct Damage {
    const char* name;
    // Changes the good bytes, given the offsets of the tables of originals and
    // translations and the number of strings.
    std::function<void(std::string&, std::uint32_t originals, std::uint32_t translations,
                       std::uint32_t count)>
        change;
};

class Damaged : public testing::TestWithParam<Damage> {};

} // namespace

// Each a way a file can be cut or damaged: read as no catalog at all, without
// reading outside the file (the sanitizer build checks that).
TEST_P(Damaged, IsNoCatalog) {
    std::string bytes = fixtureBytes("little");
    // Shows that the bytes are good before the change, so that the failure below can only come
    // from the damage.
    ASSERT_TRUE(lptio::MoFile(bytes).find("Ready"));
    // The header holds the number of strings at byte 8 and the offsets of the two tables at 12 and
    // 16. They are read before the change runs, since a row may shorten or empty the bytes.
    GetParam().change(bytes, peek32(bytes, 12), peek32(bytes, 16), peek32(bytes, 8));
    const lptio::MoFile catalog(bytes);
    EXPECT_TRUE(catalog.empty());
    EXPECT_FALSE(catalog.find("Ready"));
}

// The header is seven 32-bit numbers, 28 bytes, so 27 is one too few. The revision is at byte 4
// with its major half in the upper 16 bits, which puts the lowest byte of the major number at 6.
// An originals table that starts 4 bytes before the end has no room for one 8-byte entry.
INSTANTIATE_TEST_SUITE_P(
    MoFile, Damaged,
    testing::Values(
        Damage{"Empty", [](std::string& b, auto, auto, auto) { b.clear(); }},
        Damage{"ShorterThanItsHeader", [](std::string& b, auto, auto, auto) { b.resize(27); }},
        Damage{"CutAtTheEnd", [](std::string& b, auto, auto, auto) { b.resize(b.size() - 10); }},
        Damage{"AnotherMagicNumber", [](std::string& b, auto, auto, auto) { b[0] = 'X'; }},
        Damage{"MajorRevision2", [](std::string& b, auto, auto, auto) { b[6] = 2; }},
        Damage{"MoreStringsThanTheFileHolds",
               [](std::string& b, auto, auto, auto) { poke32(b, 8, 0xFFFFFFFF); }},
        Damage{
            "OriginalsTablePastTheEnd",
            [](std::string& b, auto, auto, auto) { poke32(b, 12, std::uint32_t(b.size() - 4)); }},
        Damage{"TranslationsTablePastTheEnd",
               [](std::string& b, auto, auto, std::uint32_t count) {
                   // Each table entry is a length and an offset, 8 bytes together. The table now
                   // starts inside the file and ends 8 bytes past it, so only its last entry is
                   // outside.
                   poke32(b, 16, std::uint32_t(b.size() - count * 8 + 8));
               }},
        Damage{"AnOriginalPastTheEnd",
               [](std::string& b, std::uint32_t originals, auto, auto) {
                   // Changes the offset of the first entry, which follows its 4-byte length. Even
                   // a string of length zero would then have its NUL outside the file.
                   poke32(b, originals + 4, std::uint32_t(b.size()));
               }},
        Damage{"ALengthThatWrapsAround", [](std::string& b, std::uint32_t originals, auto,
                                            auto) { poke32(b, originals + 8, 0xFFFFFFF0); }},
        Damage{"ATranslationWithoutItsNul",
               [](std::string& b, auto, std::uint32_t translations, auto) {
                   // The length now takes in the NUL itself, so the byte where a terminator must
                   // stand belongs to whatever comes next.
                   poke32(b, translations, peek32(b, translations) + 1);
               }}),
    [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST(MoFile, ReadsOnlyARegularFile) {
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const long process = getpid();
#endif
    // The process number keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("lptpanel-catalog-test-" + std::to_string(process));
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(lptio::MoFile::read((folder / "missing.mo").string()).empty());
    EXPECT_TRUE(lptio::MoFile::read(folder.string()).empty());
#ifndef _WIN32
    // A FIFO would block the first message for ever.
    const std::string fifo = (folder / "fifo.mo").string();
    // Opening a FIFO to read waits for a writer, and there is none here, so a reader that did not
    // refuse it would hang the test.
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(lptio::MoFile::read(fifo).empty());
#endif
    std::filesystem::remove_all(folder);
    const lptio::MoFile file = lptio::MoFile::read(fixtureFile("little"));
    EXPECT_EQ(found(file, "Ready"), "Listo");
}

namespace {

struct Shown {
    const char* name;
    const char* msgid;
    std::vector<std::string_view> values;
    const char* shown;
};

class Translation : public testing::TestWithParam<Shown> {};

// Taking a vector lets the tests write the values as a braced list, also an empty one.
std::string message(const lptio::MessageCatalog& catalog, const char* msgid,
                    const std::vector<std::string_view>& args) {
    return catalog.message(msgid, args);
}

} // namespace

TEST_P(Translation, IsUsedOnlyWhenFit) {
    const lptio::MessageCatalog catalog(lptio::MoFile(fixtureBytes("little")));
    EXPECT_EQ(message(catalog, GetParam().msgid, GetParam().values), GetParam().shown);
}

// A translation that lacks a value, adds one, or would upset the terminal gives way to the English
// text, still with its values filled in. The values are made printable as well: a newline becomes
// the two characters \n. A value is put in once and not searched again, so "%2" as the first value
// stays "%2" and does not turn into "x".
INSTANTIATE_TEST_SUITE_P(
    MessageCatalog, Translation,
    testing::Values(
        Shown{"Translated",
              "Cannot open %1: %2",
              {"/dev/parport0", "busy"},
              "No se puede abrir /dev/parport0: busy"},
        Shown{"ValuesReordered", "Port %1 of %2", {"1", "parport0"}, "parport0: puerto 1"},
        Shown{"AValueTwice", "Repeats %1", {"x"}, "x, y otra vez x"},
        Shown{"TranslationLacksAValue",
              "Lacks a value: %1 and %2",
              {"a", "b"},
              "Lacks a value: a and b"},
        Shown{"TranslationAddsAValue", "Adds a value: %1", {"a"}, "Adds a value: a"},
        Shown{"TranslationAddsPercentZero",
              "Adds placeholder zero: %1",
              {"a"},
              "Adds placeholder zero: a"},
        Shown{"TranslationWithATerminalEscape", "Drives the terminal", {}, "Drives the terminal"},
        Shown{"TranslationNotUtf8", "Not UTF-8", {}, "Not UTF-8"},
        Shown{"LinesWhereTheEnglishHasThem",
              "Usage: lptsim\nSees the port.\n",
              {},
              "Uso: lptsim\nVe el puerto.\n"},
        Shown{"TranslationBreaksALine", "One line", {}, "One line"},
        Shown{"TranslationWithATab", "Two\nlines", {}, "Two\nlines"},
        Shown{"NotInTheCatalog", "No such port: %1", {"parport9"}, "No such port: parport9"},
        Shown{"OutsideTextShownPrintable",
              "Cannot open %1: %2",
              {"/run/a\nb\x1b[2J", "x"},
              "No se puede abrir /run/a\\nb\\x1B[2J: x"},
        Shown{
            "AValueIsNeverAPattern", "Cannot open %1: %2", {"%2", "x"}, "No se puede abrir %2: x"}),
    [](const testing::TestParamInfo<Shown>& info) { return info.param.name; });

TEST(MessageCatalog, WithoutCatalogMessagesStayEnglish) {
    const lptio::MessageCatalog none;
    EXPECT_EQ(message(none, "Cannot open %1: %2", {"/dev/parport0", "busy"}),
              "Cannot open /dev/parport0: busy");
    EXPECT_EQ(message(none, "Ready", {}), "Ready");
}

namespace {

struct Filled {
    const char* name;
    const char* pattern;
    const char* shown;
};

class Placeholders : public testing::TestWithParam<Filled> {};

} // namespace

TEST_P(Placeholders, AreFilledWithTheValues) {
    const std::vector<std::string_view> args = {"a", "b"};
    EXPECT_EQ(lptio::formatMessage(GetParam().pattern, args), GetParam().shown);
}

// A percent sign with no matching value is plain text, and doubling it is no escape: in "%%1" the
// first sign stays and %1 is filled, giving "%a". The digits are read as one number, so "%12" with
// two values stays as it is and does not become "a2".
INSTANTIATE_TEST_SUITE_P(MessageFormat, Placeholders,
                         testing::Values(Filled{"InOrder", "%1 then %2", "a then b"},
                                         Filled{"Reordered", "%2 before %1", "b before a"},
                                         Filled{"SideBySide", "%1%2", "ab"},
                                         Filled{"PercentSignIsText", "100% of %1", "100% of a"},
                                         Filled{"PercentAtTheEnd", "%1 %", "a %"},
                                         Filled{"PercentBeforeAPlaceholder", "%%1", "%a"},
                                         Filled{"NoValueForIt", "%1 %3", "a %3"},
                                         Filled{"ZeroHasNoValue", "%0 %1", "%0 a"},
                                         Filled{"TwoDigits", "%12", "%12"}),
                         [](const testing::TestParamInfo<Filled>& info) {
                             return info.param.name;
                         });

namespace {

struct Rule {
    const char* name;
    const char* msgid;
    std::size_t values;
    bool fits;
};

class MsgidRule : public testing::TestWithParam<Rule> {};

} // namespace

// The rule every msgid is held to as the code compiles.
TEST_P(MsgidRule, WantsAPlaceholderForEachValue) {
    EXPECT_EQ(lptio::hasPlaceholdersUpTo(GetParam().msgid, GetParam().values), GetParam().fits);
}

// The placeholders used must be exactly %1 up to the number of values, in any order and as often
// as wanted. "%1 and %3" with 3 values fails because %2 is not there, and "%0" fails because
// counting starts at 1.
INSTANTIATE_TEST_SUITE_P(MessageFormat, MsgidRule,
                         testing::Values(Rule{"NoneForNone", "Ready", 0, true},
                                         Rule{"LiteralPercent", "100%", 0, true},
                                         Rule{"OneForOne", "Cannot open %1", 1, true},
                                         Rule{"TwoInAnyOrder", "%2 of %1", 2, true},
                                         Rule{"OneUsedTwice", "%1 and %1", 1, true},
                                         Rule{"AValueLeftOut", "Cannot open %1", 2, false},
                                         Rule{"AGap", "%1 and %3", 3, false},
                                         Rule{"OneTooMany", "%1 and %2", 1, false},
                                         Rule{"Zero", "%0", 1, false}),
                         [](const testing::TestParamInfo<Rule>& info) { return info.param.name; });
