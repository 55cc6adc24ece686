// SPDX-License-Identifier: MIT
#include "text/message_catalog.h"
#include "text/message_format.h"
#include "text/mo_file.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The fixture's catalog as msgfmt writes it, in the given byte order.
std::string fixtureBytes(const char* order) {
    // The order, "little" or "big", completes the file name. Binary mode and a stream buffer
    // iterator hand over every byte unchanged, white space and NULs included.
    std::ifstream file(FIXTURE_CATALOG_DIR "/fixture-"s + order + ".mo", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Reads four bytes with the lowest first, whatever the host's own order, so it suits the
// little-endian fixture only. The cast to unsigned char keeps a byte above 0x7F from being
// sign-extended over the higher ones. The caller must make sure that at + 4 is within the string.
std::uint32_t peek32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// The inverse of peek32(): 0xFFFFFFF0 is stored as F0 FF FF FF. Overwrites in place and never
// lengthens the string.
void poke32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// Turns a missing translation into the text "(none)", so that a row can expect it like any other
// result and a failure prints readably.
QString found(const lptio::MoFile& catalog, const QByteArray& msgid) {
    const auto translation = catalog.find(msgid.toStdString());
    return translation ? QString::fromUtf8(translation->data(), translation->size())
                       : QStringLiteral("(none)");
}

// Taking a vector lets callers write the values as a braced list. The views must stay valid until
// the call returns.
std::string message(const lptio::MessageCatalog& catalog, const char* msgid,
                    const std::vector<std::string_view>& args) {
    return catalog.message(msgid, args);
}

} // namespace

// Tests the translation of messages from the file upwards: MoFile reads a gettext catalog and
// looks up a msgid, MessageCatalog decides whether the translation found may be shown or the
// English must stand in, and formatMessage() puts the values into the text. hasPlaceholdersUpTo()
// is the check on the msgid itself. Much of the data is held as QByteArray because file contents
// and some texts are raw bytes, not necessarily UTF-8.
class TestMessageCatalog : public QObject {
    Q_OBJECT

private slots:
    // Makes the same twelve rows for each byte order, as a catalog may be written in either. AAA
    // and zzz probe beyond both ends of the sorted table, while Read and Ready. differ from an
    // existing msgid only in length. msgfmt leaves untranslated and fuzzy entries out by default.
    void findsWhatMsgfmtWrote_data() {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QByteArray>("msgid");
        QTest::addColumn<QString>("translation");
        for (const char* order : {"little", "big"}) {
            // Starts a row and fills its first column, so the lines below add just msgid and
            // translation. It returns a pointer because a lambda's deduced return type would drop
            // the reference and ask for a copy of the row, which QTestData does not allow.
            const auto row = [&](const char* name) {
                return &(QTest::newRow((order + ": "s + name).c_str()) << QByteArray(order));
            };
            *row("plain") << QByteArray("Ready") << "Listo";
            *row("placeholders") << QByteArray("Cannot open %1: %2") << "No se puede abrir %1: %2";
            *row("first of the table")
                << QByteArray("Adds a value: %1") << "Añade un valor: %1 y %2";
            *row("near the end") << QByteArray("Repeats %1") << "%1, y otra vez %1";
            *row("before the first") << QByteArray("AAA") << "(none)";
            *row("after the last") << QByteArray("zzz") << "(none)";
            *row("a prefix of one") << QByteArray("Read") << "(none)";
            *row("one extended") << QByteArray("Ready.") << "(none)";
            *row("the header is no message") << QByteArray("") << "(none)";
            *row("plural entry") << QByteArray("File") << "(none)";
            *row("untranslated") << QByteArray("Untranslated") << "(none)";
            *row("fuzzy") << QByteArray("Fuzzy") << "(none)";
        }
    }
    void findsWhatMsgfmtWrote() {
        QFETCH(QByteArray, order);
        QFETCH(QByteArray, msgid);
        QFETCH(QString, translation);
        const lptio::MoFile catalog(fixtureBytes(order.constData()));
        // Without this, the rows expecting "(none)" would also pass on a catalog that failed to
        // load.
        QVERIFY(!catalog.empty());
        QCOMPARE(found(catalog, msgid), translation);
    }

    // Each a way a file can be cut or damaged: read as no catalog at all,
    // without reading outside the file (the sanitizer build checks that).
    void damagedFileIsNoCatalog_data() {
        QTest::addColumn<QByteArray>("bytes");
        const std::string good = fixtureBytes("little");
        // Shows that the undamaged bytes are accepted, so that a refusal below is due to the
        // damage.
        QVERIFY(lptio::MoFile(good).find("Ready"));
        // A MO header holds the number of strings at byte 8 and the places of the two tables at 12
        // and 16. A table entry is eight bytes: the string's length, then its offset.
        const std::uint32_t count = peek32(good, 8);
        const std::uint32_t originals = peek32(good, 12);
        const std::uint32_t translations = peek32(good, 16);
        // Every change works on a fresh copy, so damages do not add up from row to row.
        const auto damaged = [&](const char* name, auto change) {
            std::string bytes = good;
            change(bytes);
            QTest::newRow(name) << QByteArray::fromStdString(bytes);
        };
        damaged("empty", [](std::string& b) { b.clear(); });
        // One byte short of the header's seven 32-bit words, 28 bytes.
        damaged("shorter than its header", [](std::string& b) { b.resize(27); });
        damaged("cut at the end", [](std::string& b) { b.resize(b.size() - 10); });
        damaged("another magic number", [](std::string& b) { b[0] = 'X'; });
        // The revision word is at byte 4 with the major number in its upper half, so in
        // little-endian order byte 6 is the low byte of the major number.
        damaged("major revision 2", [](std::string& b) { b[6] = 2; });
        // At eight bytes an entry, this count would need a table of about 32 GiB.
        damaged("more strings than the file holds",
                [](std::string& b) { poke32(b, 8, 0xFFFFFFFF); });
        // Four bytes from the end there is room for only half an entry.
        damaged("originals' table past the end",
                [](std::string& b) { poke32(b, 12, std::uint32_t(b.size() - 4)); });
        // The table needs count * 8 bytes and gets eight fewer, so just its last entry lies
        // outside. With five strings, 40 bytes would be needed and 32 are left.
        damaged("translations' table past the end",
                [&](std::string& b) { poke32(b, 16, std::uint32_t(b.size() - count * 8 + 8)); });
        // Changes the offset in the first entry to the file's size, one past the last byte, so not
        // even a closing NUL can be inside.
        damaged("an original past the end",
                [&](std::string& b) { poke32(b, originals + 4, std::uint32_t(b.size())); });
        // Changes the length in the second entry. Added to an offset of, say, 0x200 in 32 bits, it
        // gives 0x1F0, which looks like a place inside the file; the sum has to be checked without
        // wrapping.
        damaged("a length that wraps around",
                [&](std::string& b) { poke32(b, originals + 8, 0xFFFFFFF0); });
        // A stored length does not count the closing NUL. One more takes that NUL into the string,
        // and the byte behind it is then no terminator.
        damaged("a translation without its NUL",
                [&](std::string& b) { poke32(b, translations, peek32(b, translations) + 1); });
    }
    void damagedFileIsNoCatalog() {
        QFETCH(QByteArray, bytes);
        const lptio::MoFile catalog(bytes.toStdString());
        QVERIFY(catalog.empty());
        // Looking something up in a refused catalog must still be possible and find nothing.
        QVERIFY(!catalog.find("Ready"));
    }

    void readsOnlyARegularFile() {
        QTemporaryDir folder;
        const std::string missing = folder.filePath("missing.mo").toStdString();
        // Neither a missing file nor a folder is an error to the caller: both read as an empty
        // catalog.
        QVERIFY(lptio::MoFile::read(missing).empty());
        QVERIFY(lptio::MoFile::read(folder.path().toStdString()).empty());
        // A FIFO would block the first message for ever.
        const std::string fifo = folder.filePath("fifo.mo").toStdString();
        QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
        QVERIFY(lptio::MoFile::read(fifo).empty());
        // The counterpart to the refusals above: a regular file read by its path does give its
        // translations.
        const lptio::MoFile file = lptio::MoFile::read(FIXTURE_CATALOG_DIR "/fixture-little.mo");
        QCOMPARE(found(file, "Ready"), QStringLiteral("Listo"));
    }

    // The last column is the finished message: the Spanish if the translation fits, otherwise the
    // English msgid filled with the same values.
    void usesOnlyAFitTranslation_data() {
        QTest::addColumn<QByteArray>("msgid");
        QTest::addColumn<QByteArrayList>("values");
        QTest::addColumn<QByteArray>("shown");
        const QByteArrayList two = {"/dev/parport0", "busy"};
        QTest::newRow("translated") << QByteArray("Cannot open %1: %2") << two
                                    << QByteArray("No se puede abrir /dev/parport0: busy");
        // The values keep their numbers though the translation uses them in another order: %1 is 1
        // and %2 is parport0.
        QTest::newRow("values reordered")
            << QByteArray("Port %1 of %2") << QByteArrayList{"1", "parport0"}
            << QByteArray("parport0: puerto 1");
        QTest::newRow("a value twice")
            << QByteArray("Repeats %1") << QByteArrayList{"x"} << QByteArray("x, y otra vez x");
        QTest::newRow("translation lacks a value")
            << QByteArray("Lacks a value: %1 and %2") << QByteArrayList{"a", "b"}
            << QByteArray("Lacks a value: a and b");
        // The catalog has "Añade un valor: %1 y %2" for this msgid. With a single value its %2
        // could not be filled, so the English is used.
        QTest::newRow("translation adds a value")
            << QByteArray("Adds a value: %1") << QByteArrayList{"a"}
            << QByteArray("Adds a value: a");
        QTest::newRow("translation adds %0")
            << QByteArray("Adds placeholder zero: %1") << QByteArrayList{"a"}
            << QByteArray("Adds placeholder zero: a");
        QTest::newRow("translation with a terminal escape")
            << QByteArray("Drives the terminal") << QByteArrayList{}
            << QByteArray("Drives the terminal");
        QTest::newRow("translation not UTF-8")
            << QByteArray("Not UTF-8") << QByteArrayList{} << QByteArray("Not UTF-8");
        // Line breaks as such are allowed when the msgid has them too; the next row has one only
        // in the translation and falls back to English.
        QTest::newRow("lines where the English has them")
            << QByteArray("Usage: lptsim\nSees the port.\n") << QByteArrayList{}
            << QByteArray("Uso: lptsim\nVe el puerto.\n");
        QTest::newRow("translation breaks a line")
            << QByteArray("One line") << QByteArrayList{} << QByteArray("One line");
        // The msgid has a line break of its own, but that does not let a tab through.
        QTest::newRow("translation with a tab")
            << QByteArray("Two\nlines") << QByteArrayList{} << QByteArray("Two\nlines");
        QTest::newRow("not in the catalog")
            << QByteArray("No such port: %1") << QByteArrayList{"parport9"}
            << QByteArray("No such port: parport9");
        // The line break and the ESC inside the value come out as visible text, so a value cannot
        // start a new line or steer the terminal.
        QTest::newRow("outside text shown printable")
            << QByteArray("Cannot open %1: %2") << QByteArrayList{"/run/a\nb\x1b[2J", "x"}
            << QByteArray("No se puede abrir /run/a\\nb\\x1B[2J: x");
        // Filling %1 first and then searching the result for %2 would give "x: x". The text of a
        // value must not be scanned for placeholders.
        QTest::newRow("a value is never a pattern")
            << QByteArray("Cannot open %1: %2") << QByteArrayList{"%2", "x"}
            << QByteArray("No se puede abrir %2: x");
    }
    void usesOnlyAFitTranslation() {
        QFETCH(QByteArray, msgid);
        QFETCH(QByteArrayList, values);
        QFETCH(QByteArray, shown);
        const lptio::MessageCatalog catalog(lptio::MoFile(fixtureBytes("little")));
        // The views point into values, which outlives the call to message().
        std::vector<std::string_view> args;
        for (const QByteArray& value : values) {
            args.emplace_back(value.constData(), value.size());
        }
        QCOMPARE(QByteArray::fromStdString(message(catalog, msgid.constData(), args)), shown);
    }

    void withoutCatalogMessagesStayEnglish() {
        // A default-constructed catalog has no translations, yet the placeholders in the English
        // text are still filled.
        const lptio::MessageCatalog none;
        QCOMPARE(message(none, "Cannot open %1: %2", {"/dev/parport0", "busy"}),
                 "Cannot open /dev/parport0: busy"s);
        QCOMPARE(message(none, "Ready", {}), "Ready"s);
    }

    // All rows are filled with the same two values, a for %1 and b for %2.
    void fillsPlaceholders_data() {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("in order") << QByteArray("%1 then %2") << QByteArray("a then b");
        QTest::newRow("reordered") << QByteArray("%2 before %1") << QByteArray("b before a");
        QTest::newRow("side by side") << QByteArray("%1%2") << QByteArray("ab");
        QTest::newRow("percent sign is text")
            << QByteArray("100% of %1") << QByteArray("100% of a");
        QTest::newRow("percent at the end") << QByteArray("%1 %") << QByteArray("a %");
        // There is no doubled-percent escape: the first sign is plain text and the %1 after it is
        // filled.
        QTest::newRow("percent before a placeholder") << QByteArray("%%1") << QByteArray("%a");
        // A placeholder without a value stays visible in the text instead of vanishing.
        QTest::newRow("no value for it") << QByteArray("%1 %3") << QByteArray("a %3");
        QTest::newRow("zero has no value") << QByteArray("%0 %1") << QByteArray("%0 a");
        // Two digits make no placeholder at all; reading %1 followed by a 2 would give "a2".
        QTest::newRow("two digits") << QByteArray("%12") << QByteArray("%12");
    }
    void fillsPlaceholders() {
        QFETCH(QByteArray, pattern);
        QFETCH(QByteArray, shown);
        const std::vector<std::string_view> args = {"a", "b"};
        QCOMPARE(QByteArray::fromStdString(lptio::formatMessage(pattern.toStdString(), args)),
                 shown);
    }

    // The rule every msgid is held to as the code compiles.
    void msgidHasAPlaceholderForEachValue_data() {
        // A msgid fits if each number from 1 to the count of values occurs at least once and no
        // other placeholder does. Order and repetition do not matter.
        QTest::addColumn<QByteArray>("msgid");
        QTest::addColumn<int>("values");
        QTest::addColumn<bool>("fits");
        QTest::newRow("none for none") << QByteArray("Ready") << 0 << true;
        QTest::newRow("literal percent") << QByteArray("100%") << 0 << true;
        QTest::newRow("one for one") << QByteArray("Cannot open %1") << 1 << true;
        QTest::newRow("two in any order") << QByteArray("%2 of %1") << 2 << true;
        QTest::newRow("one used twice") << QByteArray("%1 and %1") << 1 << true;
        QTest::newRow("a value left out") << QByteArray("Cannot open %1") << 2 << false;
        // Three values are given but %2 is never used, so one of them would be lost.
        QTest::newRow("a gap") << QByteArray("%1 and %3") << 3 << false;
        QTest::newRow("one too many") << QByteArray("%1 and %2") << 1 << false;
        // Numbering starts at 1, so %0 names no value and the one given is left without a place.
        QTest::newRow("zero") << QByteArray("%0") << 1 << false;
    }
    void msgidHasAPlaceholderForEachValue() {
        QFETCH(QByteArray, msgid);
        QFETCH(int, values);
        QFETCH(bool, fits);
        QCOMPARE(lptio::hasPlaceholdersUpTo(msgid.toStdString(), values), fits);
    }
};

// These tests need no window system, so the main() made here creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestMessageCatalog)
#include "test_message_catalog.moc"
