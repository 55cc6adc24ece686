// SPDX-License-Identifier: MIT
// The conversions between a byte and its texts, over UTF-16.
#include "panels/bit_pattern.h"
#include "panels/decimal_text.h"

#include <gtest/gtest.h>

using panels::BitTextToByte;
using panels::ByteToBitText;
using panels::DecimalText;

namespace {

struct Pattern {
    const char16_t* text;
    int byte;
};

class BitTextToByteCase : public testing::TestWithParam<Pattern> {};

} // namespace

TEST_P(BitTextToByteCase, ReadsTheFirstEightPositions) {
    EXPECT_EQ(BitTextToByte(GetParam().text), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(
    BitText, BitTextToByteCase,
    testing::Values(Pattern{u"00000010", 2}, Pattern{u"", 0}, Pattern{u"1", 128},
                    Pattern{u"11111111", 255}, Pattern{u"0000000111", 1}, Pattern{u" 1111111", 127},
                    Pattern{u"x1", 64}, Pattern{u"abc", 0},
                    Pattern{u"\u00e91111111", 127},   // an accented letter is one position
                    Pattern{u"e\u03011111111", 63},   // a decomposed accent takes two
                    Pattern{u"\U0001F600111111", 63}, // so does a character past 16 bits
                    Pattern{u"21212121", 0b01010101}, // other digits are zeros
                    Pattern{u"\uFF11", 0},            // a fullwidth one is no one
                    Pattern{u"000000001111", 0},
                    // the examples in lptpanel(1), the README and the wiring guide
                    Pattern{u"101", 160}, Pattern{u"101010101", 170}, Pattern{u"1a1b1c1d", 170}));

TEST(BitText, ByteToBitTextGivesEightDigitsMostSignificantFirst) {
    EXPECT_EQ(ByteToBitText(0), u"00000000");
    EXPECT_EQ(ByteToBitText(1), u"00000001");
    EXPECT_EQ(ByteToBitText(120), u"01111000");
    EXPECT_EQ(ByteToBitText(128), u"10000000");
    EXPECT_EQ(ByteToBitText(255), u"11111111");
}

TEST(BitText, DecimalTextHasNoSignNorLeadingZeros) {
    EXPECT_EQ(DecimalText(0), u"0");
    EXPECT_EQ(DecimalText(7), u"7");
    EXPECT_EQ(DecimalText(10), u"10");
    EXPECT_EQ(DecimalText(100), u"100");
    EXPECT_EQ(DecimalText(120), u"120");
    EXPECT_EQ(DecimalText(255), u"255");
}

TEST(BitText, EveryByteSurvivesTheRoundTrip) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::u16string text = ByteToBitText(static_cast<std::uint8_t>(byte));
        ASSERT_EQ(text.size(), 8u);
        ASSERT_EQ(BitTextToByte(text), byte);
    }
}
