// SPDX-License-Identifier: MIT
// Outside text made fit to stand inside a message.
#include "tests/unit/table_rows.h"
#include "text/printable_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

struct Escape {
    const char* name;
    std::string_view outside;
    std::string_view shown;
};

class Printable : public testing::TestWithParam<Escape> {};

struct Prefix {
    const char* name;
    std::string_view text;
    std::size_t limit;
    std::string_view prefix;
};

class Utf8Prefix : public testing::TestWithParam<Prefix> {};

} // namespace

TEST_P(Printable, EscapesWhatCouldDriveOrHide) {
    EXPECT_EQ(lptio::printable(GetParam().outside), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Text, Printable,
    testing::Values(Escape{"PlainPath", "/run/user/1000", "/run/user/1000"},
                    Escape{"MarkupStaysText", "<h1>OK</h1>", "<h1>OK</h1>"},
                    Escape{"AccentedLetters", "año/número", "año/número"},
                    Escape{"NewlineAndTab", "a\nb\tc\r", "a\\nb\\tc\\r"},
                    Escape{"TerminalEscape", "\x1b[2Jx", "\\x1B[2Jx"},
                    Escape{"NulAndDel", "a\0b\x7f"sv, "a\\x00b\\x7F"},
                    Escape{"C1Control",
                           "a\xc2\x9b"
                           "1m",
                           "a\\u009B1m"},
                    Escape{"RightToLeftOverride",
                           "abc\xe2\x80\xae"
                           "fdp.exe",
                           "abc\\u202Efdp.exe"},
                    Escape{"StrayContinuationByte", "a\x80z", "a\\x80z"},
                    Escape{"CutSequenceAtTheEnd", "a\xc3", "a\\xC3"},
                    Escape{"OverlongSlash", "\xc0\xaf", "\\xC0\\xAF"},
                    Escape{"Surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                    Escape{"FourByteEmoji", "\xf0\x9f\x94\x8c", "\xf0\x9f\x94\x8c"}),
    [](const testing::TestParamInfo<Escape>& info) { return info.param.name; });

TEST_P(Utf8Prefix, NeverCutsACharacter) {
    EXPECT_EQ(lptio::utf8Prefix(GetParam().text, GetParam().limit), GetParam().prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Text, Utf8Prefix,
    testing::Values(Prefix{"ShortEnough", "abc", 8, "abc"}, Prefix{"AsciiCut", "abcdef", 3, "abc"},
                    Prefix{"BeforeATwoByteLetter", "ab\xc3\xb1", 3, "ab"},
                    Prefix{"AfterATwoByteLetter", "ab\xc3\xb1z", 4, "ab\xc3\xb1"},
                    Prefix{"InsideAFourByteOne", "a\xf0\x9f\x94\x8c", 3, "a"}),
    [](const testing::TestParamInfo<Prefix>& info) { return info.param.name; });
