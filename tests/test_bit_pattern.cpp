// SPDX-License-Identifier: MIT
#include "panels/bit_pattern.h"
#include "panels/decimal_text.h"

#include <QTest>

#include <string_view>

namespace {

// Checks the conversions between a byte and its text, in eight binary digits and in decimal.
// QString wrappers around the panels functions let QCOMPARE print readable differences. Fixed rows
// cover odd entries and chosen bytes, and a loop over all 256 byte values then ties the two binary
// directions together. The view returned by utf16 borrows the QString's buffer, so it must not
// outlive that string.
std::u16string_view utf16(const QString& text) {
    return {QStringView(text).utf16(), std::size_t(text.size())};
}

int BitTextToByte(const QString& text) {
    return panels::BitTextToByte(utf16(text));
}

// The cast keeps the low eight bits, so 256 would come out as the text of 0; the callers here stay
// within 0 to 255.
QString ByteToBitText(int value) {
    const std::u16string text = panels::ByteToBitText(static_cast<std::uint8_t>(value));
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

class TestBitPattern : public QObject {
    Q_OBJECT

private slots:
    void textToByte_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte");
        QTest::newRow("the instruction's example") << "00000010" << 2;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one character is the most significant bit") << "1" << 128;
        QTest::newRow("all ones") << "11111111" << 255;
        QTest::newRow("only eight characters count") << "0000000111" << 1;
        QTest::newRow("blank is a zero") << " 1111111" << 127;
        QTest::newRow("letter is a zero") << "x1" << 64;
        QTest::newRow("no ones at all") << "abc" << 0;
        // Precomposed é is one UTF-16 unit: a zero, then seven ones, which is 127.
        QTest::newRow("accented letter is one position") << QStringLiteral("é1111111") << 127;
        // Here e and U+0301 are two units, so the first eight are 00111111, or 63, and the seventh
        // one falls off the end.
        QTest::newRow("decomposed accent takes two positions")
            << QStringLiteral("e\u03011111111") << 63;
        // A surrogate pair fills two positions and the six ones fill the rest: 00111111.
        QTest::newRow("astral character takes two positions")
            << QStringLiteral("\U0001F600111111") << 63;
        QTest::newRow("other digits are zeros") << "21212121" << 0b01010101;
        QTest::newRow("fullwidth one is not a one") << QStringLiteral("\uFF11") << 0;
        QTest::newRow("ones after eight are ignored") << "000000001111" << 0;
    }
    void textToByte() {
        QFETCH(QString, text);
        QFETCH(int, byte);
        QCOMPARE(BitTextToByte(text), byte);
    }

    void byteToText_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00000000";
        QTest::newRow("1") << 1 << "00000001";
        QTest::newRow("120") << 120 << "01111000";
        QTest::newRow("128") << 128 << "10000000";
        QTest::newRow("255") << 255 << "11111111";
    }
    void byteToText() {
        QFETCH(int, byte);
        QFETCH(QString, text);
        QCOMPARE(ByteToBitText(byte), text);
    }

    void decimalTextHasNoLeadingZeros_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("9") << 9 << "9";
        QTest::newRow("10") << 10 << "10";
        QTest::newRow("100") << 100 << "100";
        QTest::newRow("255") << 255 << "255";
    }
    void decimalTextHasNoLeadingZeros() {
        QFETCH(int, byte);
        QFETCH(QString, text);
        const std::u16string decimal = panels::DecimalText(static_cast<std::uint8_t>(byte));
        QCOMPARE(QString::fromUtf16(decimal.data(), qsizetype(decimal.size())), text);
    }

    void everyByteSurvivesTheRoundTrip() {
        // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
        // not end.
        for (int byte = 0; byte < 256; ++byte) {
            const QString text = ByteToBitText(byte);
            QCOMPARE(text.size(), 8);
            QCOMPARE(BitTextToByte(text), byte);
        }
    }
};

QTEST_APPLESS_MAIN(TestBitPattern)
#include "test_bit_pattern.moc"
