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

// Checks three functions that make outside text fit for a message: one escapes it, one takes a
// prefix by byte count, one does both and marks the cut. Each has a table of rows, a fixture that
// carries one row, and a single test body that compares the function's answer with the row's
// expected text. The rows hold views of string literals, so nothing in them needs freeing. A last
// test builds one huge input and checks properties of the result instead of an exact text.
struct Escape {
    // Ends up in the test's name through the generator lambda, so it must be unique within its
    // table and hold only letters and digits.
    const char* name;
    // A view built from a plain literal stops at the first NUL, so a row with a NUL inside needs
    // the sv suffix.
    std::string_view outside;
    std::string_view shown;
};

class Printable : public testing::TestWithParam<Escape> {};

struct Prefix {
    const char* name;
    std::string_view text;
    // Counted in bytes, not characters: "ab\xc3\xb1" is three characters but four bytes long.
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
                    Escape{"FourByteEmoji", "\xf0\x9f\x94\x8c", "\xf0\x9f\x94\x8c"},
                    Escape{"ChineseAndJapanese", "端口/ポート", "端口/ポート"},
                    Escape{"HangulAndArabicLetters", "포트 منفذ", "포트 منفذ"},
                    Escape{"RightToLeftMark", "a\u200Fb", "a\\u200Fb"},
                    Escape{"RightToLeftIsolate", "a\u2067b", "a\\u2067b"},
                    Escape{"ArabicLetterMark", "ab\u061Ccd", "ab\\u061Ccd"},
                    Escape{"MongolianVowelSeparator", "a\u180Eb", "a\\u180Eb"},
                    Escape{"InterlinearAnnotationAnchor", "a\uFFF9b", "a\\uFFF9b"},
                    Escape{"HangulChoseongFiller", "a\u115Fb", "a\\u115Fb"},
                    Escape{"HangulFiller", "a\u3164b", "a\\u3164b"},
                    Escape{"MusicalSymbolBeginBeam", "a\U0001D173b", "a\\U0001D173b"},
                    Escape{"TagLatinCapitalA", "a\U000E0041b", "a\\U000E0041b"},
                    Escape{"UnassignedIgnorable", "a\U000E0FFFb", "a\\U000E0FFFb"},
                    Escape{"ParagraphSeparator", "a\u2029b", "a\\u2029b"},
                    Escape{"ZeroWidthJoiner", "a\u200Db", "a\\u200Db"},
                    Escape{"ByteOrderMark", "\uFEFFa", "\\uFEFFa"},
                    Escape{"NextToAnEscapedOne", "a\u2069\u206Ab", "a\\u2069\\u206Ab"}),
    [](const testing::TestParamInfo<Escape>& info) { return info.param.name; });

TEST_P(Utf8Prefix, NeverCutsACharacter) {
    EXPECT_EQ(lptio::utf8Prefix(GetParam().text, GetParam().limit), GetParam().prefix);
}

// A limit of 3 on "ab\xc3\xb1" falls inside the last letter, so the answer backs up to "ab". Stray
// continuation bytes belong to no letter and can be parted: stepping back over all of them would
// lose the whole text in the last two rows.
INSTANTIATE_TEST_SUITE_P(
    Text, Utf8Prefix,
    testing::Values(Prefix{"ShortEnough", "abc", 8, "abc"}, Prefix{"AsciiCut", "abcdef", 3, "abc"},
                    Prefix{"BeforeATwoByteLetter", "ab\xc3\xb1", 3, "ab"},
                    Prefix{"AfterATwoByteLetter", "ab\xc3\xb1z", 4, "ab\xc3\xb1"},
                    Prefix{"InsideAFourByteOne", "a\xf0\x9f\x94\x8c", 3, "a"},
                    Prefix{"AfterTheFirstOfThree", "ab\xe2\x80\xa6", 3, "ab"},
                    Prefix{"AfterTheSecondOfThree", "ab\xe2\x80\xa6", 4, "ab"},
                    Prefix{"RightAfterAThreeByteOne", "ab\xe2\x80\xa6z", 5, "ab\xe2\x80\xa6"},
                    Prefix{"AfterTheThirdOfFour", "a\xf0\x9f\x94\x8cz", 4, "a"},
                    Prefix{"RightAfterAFourByteOne", "a\xf0\x9f\x94\x8cz", 5, "a\xf0\x9f\x94\x8c"},
                    Prefix{"NothingFits", "\xc3\xb1", 1, ""}, Prefix{"ZeroBytes", "abc", 0, ""},
                    Prefix{"StrayContinuationAfterALetter", "\xc3\xb1\x80\x80", 3, "\xc3\xb1\x80"},
                    Prefix{"RunOfContinuationBytes", "a\x80\x80\x80\x80\x80\x80", 5,
                           "a\x80\x80\x80\x80"}),
    [](const testing::TestParamInfo<Prefix>& info) { return info.param.name; });

namespace {

struct Cut {
    const char* name;
    std::string_view outside;
    // Bounds the escaped text in bytes, without the ellipsis that marks a cut.
    std::size_t limit;
    std::string_view shown;
};

class PrintableCut : public testing::TestWithParam<Cut> {};

} // namespace

TEST_P(PrintableCut, KeepsWholeCharactersAndEscapesAndMarksTheCut) {
    EXPECT_EQ(lptio::printableCut(GetParam().outside, GetParam().limit), GetParam().shown);
}

// The override U+202E is three bytes outside but six once escaped: after "ab" it needs a limit of
// 8, and at 6 it is dropped whole. Text that fits exactly, as "a\n" does at 3, gets no ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Text, PrintableCut,
    testing::Values(Cut{"ShortEnough", "abc", 3, "abc"},
                    Cut{"LongAscii", "abcdef", 4, "abcd\u2026"},
                    Cut{"BeforeAThreeByteLetter", "abc\u20ACd", 5, "abc\u2026"},
                    Cut{"AfterAThreeByteLetter", "abc\u20ACd", 6, "abc\u20AC\u2026"},
                    Cut{"BeforeAnEscape", "ab\x1b[2J", 4, "ab\u2026"},
                    Cut{"AfterAnEscape", "ab\x1b[2J", 6, "ab\\x1B\u2026"},
                    Cut{"EscapeOfAWholeCharacter", "ab\u202Ecd", 8, "ab\\u202E\u2026"},
                    Cut{"EscapeWouldOverrun", "ab\u202Ecd", 6, "ab\u2026"},
                    Cut{"EscapedNotCut", "a\n", 3, "a\\n"}),
    [](const testing::TestParamInfo<Cut>& info) { return info.param.name; });

// A port library's message of any length fills a few lines of a report at most.
TEST(PrintableCut, BoundsAHugeMessage) {
    std::string huge;
    while (huge.size() < 200000) {
        // Pairs a two-byte letter with a byte that grows to a four-byte escape, so a careless cut
        // could split either.
        huge += "\xc3\xb1\x1b";
    }
    const std::string shown = lptio::printableCut(huge);
    // The ellipsis comes on top of the limit and adds three bytes.
    EXPECT_LE(shown.size(), lptio::OutsideTextLimit + std::string_view("\u2026").size());
    EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
    // Half a letter left before the ellipsis would be escaped here and change the text.
    // Backslashes pass through as they are, so finished escapes stay the same.
    EXPECT_EQ(lptio::printable(shown), shown);
}
