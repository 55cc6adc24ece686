// SPDX-License-Identifier: MIT
// The wiring guide's drawings: each one well-formed, self-contained (a forge's page
// shows an SVG as an image, with no scripts and nothing fetched), rendered by
// rsvg-convert to a picture that is neither blank nor cut at its edges, and shown
// by the guide.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QStringList Drawings{"connector.svg", "leds.svg", "switch.svg", "drivers.svg",
                           "whole-circuit.svg"};

QString drawingPath(const QString& name) {
    return QStringLiteral(WIRING_DIR "/wiring/") + name;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWiringDrawings : public QObject {
    Q_OBJECT

    QTemporaryDir renders_;

private slots:
    void drawingIsSelfContainedSvg_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : Drawings) {
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    void drawingIsSelfContainedSvg() {
        QFETCH(QString, name);
        const QByteArray source = readFile(drawingPath(name));
        QVERIFY(!source.isEmpty());
        QXmlStreamReader xml(source);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name(), QStringLiteral("svg"));
        QCOMPARE(xml.namespaceUri(), QStringLiteral("http://www.w3.org/2000/svg"));
        QVERIFY2(xml.attributes().hasAttribute("viewBox"), "no viewBox: it would not scale");
        bool titled = false;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            QVERIFY2(xml.name() != QStringLiteral("script"), "scripts do not run in an image");
            titled = titled || xml.name() == QStringLiteral("title");
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name() == QStringLiteral("href")) {
                    QVERIFY2(attribute.value().startsWith('#'),
                             qPrintable("fetches " + attribute.value().toString()));
                }
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(titled, "no title for readers who cannot see the drawing");
        QVERIFY(!source.contains("url(http"));
    }

    void drawingRendersWhole_data() { drawingIsSelfContainedSvg_data(); }
    void drawingRendersWhole() {
        QFETCH(QString, name);
        const QString png = renders_.filePath(name + ".png");
        QProcess rsvg;
        rsvg.start(RSVG_CONVERT_PATH, {drawingPath(name), "-o", png});
        QVERIFY(rsvg.waitForFinished(30000));
        QVERIFY2(rsvg.exitStatus() == QProcess::NormalExit && rsvg.exitCode() == 0,
                 rsvg.readAllStandardError().constData());
        const QImage image(png);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 400 && image.height() >= 300);

        // The corner is the background; a drawing covers a fair share of the rest, and
        // leaves its border free, or something reaches past the canvas and is cut.
        const QRgb background = image.pixel(0, 0);
        qsizetype drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == background) {
                    continue;
                }
                ++drawn;
                const bool border =
                    x < 4 || y < 4 || x >= image.width() - 4 || y >= image.height() - 4;
                QVERIFY2(!border,
                         qPrintable(QStringLiteral("drawn at the edge, %1,%2").arg(x).arg(y)));
            }
        }
        QVERIFY2(drawn > qsizetype(image.width()) * image.height() / 50, "nearly blank");
    }

    // Every drawing in the folder is shown by the guide, and every one it shows exists.
    void guideShowsEveryDrawing() {
        const QString guide = QString::fromUtf8(readFile(QStringLiteral(WIRING_DIR "/wiring.md")));
        QVERIFY(!guide.isEmpty());
        QStringList shown;
        const QRegularExpression image(R"(!\[[^\]]+\]\(wiring/([^)]+\.svg)\))");
        for (const auto& match : image.globalMatch(guide)) {
            shown << match.captured(1);
        }
        shown.sort();
        QStringList present = QDir(QStringLiteral(WIRING_DIR "/wiring")).entryList({"*.svg"});
        present.sort();
        QStringList listed = Drawings;
        listed.sort();
        QCOMPARE(present, listed);
        shown.removeDuplicates();
        QCOMPARE(shown, listed);
    }
};

QTEST_GUILESS_MAIN(TestWiringDrawings)
#include "test_wiring_drawings.moc"
