// SPDX-License-Identifier: MIT
// The keyboard focus is visible on Form1's buttons with every style this Qt
// offers, however the focus got there: run once per scale factor.
#include "app/qt/error_report.h"
#include "app/qt/form1.h"
#include "port/port_library.h"
#include "tests/hang_guard.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

namespace {

// How many pixels two pictures of the same widget differ in.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y);
        }
    }
    return count;
}

} // namespace

class TestForm1Focus : public QObject {
    Q_OBJECT

private slots:
    void focusedButtonLooksFocused_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<Qt::FocusReason>("reason");
        const QStringList styles = QStyleFactory::keys();
        // Debian's Qt offers these two; a test that found fewer would prove less.
        QVERIFY2(styles.contains("Fusion") && styles.contains("Windows"),
                 qPrintable(styles.join(", ")));
        for (const QString& style : styles) {
            for (const auto& [name, reason] :
                 {std::pair{"start", Qt::OtherFocusReason}, std::pair{"tab", Qt::TabFocusReason},
                  std::pair{"mouse", Qt::MouseFocusReason}}) {
                QTest::addRow("%s, %s", qPrintable(style), name) << style << reason;
            }
        }
    }
    void focusedButtonLooksFocused() {
        QFETCH(QString, style);
        QFETCH(Qt::FocusReason, reason);
        QApplication::setStyle(style);
        port::PortLibrary library("/nonexistent/libio.so");
        Form1 form(library, {[](QWidget*, const QString&) {}, [](int) {}});
        form.findChild<QTimer*>("Timer1")->stop();
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form, HangGuardMs));
        auto& write = *form.findChild<QPushButton*>("Command1");
        auto& reset = *form.findChild<QPushButton*>("Command2");
        reset.setFocus(reason);
        QTRY_VERIFY_WITH_TIMEOUT(reset.hasFocus(), HangGuardMs);
        const QImage unfocused = write.grab().toImage();
        write.setFocus(reason);
        QTRY_VERIFY_WITH_TIMEOUT(write.hasFocus(), HangGuardMs);
        const QImage focused = write.grab().toImage();
        // A mark along the edge or around the caption, dotted at least, not a stray pixel.
        const int differing = differingPixels(focused, unfocused);
        const int perimeter = 2 * (focused.width() + focused.height());
        QVERIFY2(differing >= perimeter / 4, qPrintable(QStringLiteral("%1 pixels of %2x%3 differ")
                                                            .arg(differing)
                                                            .arg(focused.width())
                                                            .arg(focused.height())));
    }
};

QTEST_MAIN(TestForm1Focus)
#include "test_form1_focus.moc"
