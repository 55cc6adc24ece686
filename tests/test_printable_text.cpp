// SPDX-License-Identifier: MIT
#include "text/printable_text.h"

#include <QTest>

#include <string>

using namespace std::string_literals;

// Table-driven checks of lptio::printable() and lptio::utf8Prefix(). Each _data method fills a
// table of rows, and Qt Test then runs the method of the same name once per row, which fetches its
// columns by name, calls the function on the raw bytes and compares the bytes that come back.
class TestPrintableText : public QObject {
    Q_OBJECT

private slots:
    void escapesWhatCouldDriveOrHide_data() {
        QTest::addColumn<QByteArray>("outside");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("plain path") << QByteArray("/run/user/1000") << QByteArray("/run/user/1000");
        QTest::newRow("markup stays text")
            << QByteArray("<h1>OK</h1>") << QByteArray("<h1>OK</h1>");
        QTest::newRow("accented letters") << QByteArray("año/número") << QByteArray("año/número");
        QTest::newRow("newline and tab") << QByteArray("a\nb\tc\r") << QByteArray("a\\nb\\tc\\r");
        QTest::newRow("terminal escape") << QByteArray("\x1b[2Jx") << QByteArray("\\x1B[2Jx");
        // The length 4 is given because a QByteArray made from a bare literal would stop at the
        // NUL and hold only "a".
        QTest::newRow("NUL and DEL") << QByteArray("a\0b\x7f", 4) << QByteArray("a\\x00b\\x7F");
        // The literal is split because a hex escape takes every hex digit after it: "\x9b1m" would
        // read as \x9b1. The bytes C2 9B encode U+009B.
        QTest::newRow("C1 control") << QByteArray("a\xc2\x9b"
                                                  "1m")
                                    << QByteArray("a\\u009B1m");
        // Split for the same reason, since "f" and "d" are hex digits too.
        QTest::newRow("right-to-left override") << QByteArray("abc\xe2\x80\xae"
                                                              "fdp.exe")
                                                << QByteArray("abc\\u202Efdp.exe");
        QTest::newRow("stray continuation byte") << QByteArray("a\x80z") << QByteArray("a\\x80z");
        QTest::newRow("cut sequence at the end") << QByteArray("a\xc3") << QByteArray("a\\xC3");
        // C0 AF would decode to 0x2F, a slash, in two bytes where one is enough, so each byte is
        // escaped by itself.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xC0\\xAF");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\\xED\\xA0\\x80");
        QTest::newRow("four-byte emoji")
            << QByteArray("\xf0\x9f\x94\x8c") << QByteArray("\xf0\x9f\x94\x8c");
    }
    void escapesWhatCouldDriveOrHide() {
        QFETCH(QByteArray, outside);
        QFETCH(QByteArray, shown);
        const std::string result =
            lptio::printable(std::string_view(outside.data(), outside.size()));
        QCOMPARE(QByteArray::fromStdString(result), shown);
    }

    void prefixNeverCutsACharacter_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("short enough") << QByteArray("abc") << 8 << QByteArray("abc");
        QTest::newRow("ascii cut") << QByteArray("abcdef") << 3 << QByteArray("abc");
        // The limit counts bytes: 3 falls between C3 and B1, so the prefix goes back to 2.
        QTest::newRow("before a two-byte letter")
            << QByteArray("ab\xc3\xb1") << 3 << QByteArray("ab");
        QTest::newRow("after a two-byte letter")
            << QByteArray("ab\xc3\xb1z") << 4 << QByteArray("ab\xc3\xb1");
        // Limit 3 falls after F0 9F, and the whole character goes, leaving 1 byte.
        QTest::newRow("inside a four-byte one")
            << QByteArray("a\xf0\x9f\x94\x8c") << 3 << QByteArray("a");
    }
    void prefixNeverCutsACharacter() {
        QFETCH(QByteArray, text);
        QFETCH(int, limit);
        QFETCH(QByteArray, prefix);
        const auto result = lptio::utf8Prefix(std::string_view(text.data(), text.size()), limit);
        QCOMPARE(QByteArray(result.data(), qsizetype(result.size())), prefix);
    }
};

QTEST_GUILESS_MAIN(TestPrintableText)
#include "test_printable_text.moc"
