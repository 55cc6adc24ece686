#include "bit_pattern.h"

#include <QTest>

using panels::BitTextToByte;
using panels::ByteToBitText;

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
        QTest::newRow("accented letter is one position") << QStringLiteral("é1111111") << 127;
        QTest::newRow("decomposed accent takes two positions")
            << QStringLiteral("e\u03011111111") << 63;
        QTest::newRow("astral character takes two positions")
            << QStringLiteral("\U0001F600111111") << 63;
        QTest::newRow("other digits are zeros") << "21212121" << 0b01010101;
        QTest::newRow("fullwidth one is not a one") << QStringLiteral("\uFF11") << 0;
        QTest::newRow("ones after eight are ignored") << "000000001111" << 0;
    }
    void textToByte() {
        QFETCH(QString, text);
        QFETCH(int, byte);
        QCOMPARE(int(BitTextToByte(text)), byte);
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
        QCOMPARE(ByteToBitText(static_cast<std::uint8_t>(byte)), text);
    }

    void everyByteSurvivesTheRoundTrip() {
        for (int byte = 0; byte < 256; ++byte) {
            const QString text = ByteToBitText(static_cast<std::uint8_t>(byte));
            QCOMPARE(text.size(), 8);
            QCOMPARE(int(BitTextToByte(text)), byte);
        }
    }
};

QTEST_APPLESS_MAIN(TestBitPattern)
#include "test_bit_pattern.moc"
