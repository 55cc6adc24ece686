// SPDX-License-Identifier: MIT
// The test board as its users run it: a window on a private virtual port,
// driven through its keys and switches, beside other programs on that port.
#include "app/qt/desktop_identity.h"
#include "app/qt/error_report.h"
#include "app/qt/form1.h"
#include "io/virtual/virtual_port.h"
#include "port/port_library.h"
#include "tests/hang_guard.h"
#include "text/printable_text.h"
#include "tools/lptboard/board_identity.h"
#include "tools/lptboard/board_window.h"
#include "tools/lptboard/lamp.h"
#include "tools/lptboard/timing_strip.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Pads to eight binary digits so that the text matches the register labels character for
// character: 0x0D gives "00001101".
QString bits(std::uint8_t value) {
    return QStringLiteral("%1").arg(value, 8, 2, QLatin1Char('0'));
}

// The order is a contract. controlLampsLit builds its string in it, the "lit" column of the
// control register rows is written in it, and the pins 1, 14, 16, 17 are matched to it by index.
// Each name is also the tail of a lamp's object name, "lamp" + name.
const QStringList ControlLines{"STROBE", "AUTOFEED", "INIT", "SELECT-IN"};

// A line's place in the port's table, as the timing strip counts its rows.
std::size_t lineAt(std::string_view name) {
    // A linear search that stops at the first match. A name that is not in the table yields
    // Lines.size(), which is no row at all, so callers must pass a name spelled as the table
    // spells it.
    std::size_t line = 0;
    while (line < lptio::lpt::Lines.size() && lptio::lpt::Lines[line].name != name) {
        ++line;
    }
    return line;
}

// The board's window, shown and active so that its keys reach it.
struct Board {
    // The window is built together with Board and has already read the port by then: the idle port
    // test checks lamps and labels without ever showing it. XDG_RUNTIME_DIR, and whatever the port
    // should hold at the start, must therefore be set before a Board is declared.
    BoardWindow window;

    // Key events sent to the window, and focus, depend on it being active, so tests that press
    // keys call this first. It returns false when the window is not active within HangGuardMs,
    // hence the QVERIFY around each call.
    bool showActive() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, HangGuardMs);
    }
    // The int overload finds a data lamp, "lampD0" to "lampD7"; the QString one finds a control
    // lamp, such as "lampSTROBE". Both dereference what findChild returns, and that is null for a
    // name no child has, so the bit must be 0 to 7 and the line one of ControlLines.
    Lamp& lamp(int bit) { return *window.findChild<Lamp*>(QStringLiteral("lampD%1").arg(bit)); }
    Lamp& lamp(const QString& line) { return *window.findChild<Lamp*>("lamp" + line); }
    TimingStrip& strip() { return *window.findChild<TimingStrip*>("timingStrip"); }
    // The control lines as their lamps show them: STROBE AUTOFEED INIT SELECT-IN.
    QString controlLampsLit() {
        // One character per line, '1' for lit, in the order of ControlLines. A fresh port gives
        // "1110": STROBE, AUTOFEED and INIT are lit and SELECT-IN is dark.
        QString lit;
        for (const QString& line : ControlLines) {
            lit += lamp(line).isLit() ? '1' : '0';
        }
        return lit;
    }
    QCheckBox& toggle(const QString& signal) {
        return *window.findChild<QCheckBox*>(QStringLiteral("switch") + signal);
    }
    QString label(const char* name) { return window.findChild<QLabel*>(name)->text(); }
    QString problem() {
        // An empty string stands for "no problem shown". isVisible is also false while the window
        // itself is not shown, so a message can be read here only once the window is up.
        const auto* problem = window.findChild<QLabel*>("problem");
        return problem->isVisible() ? problem->text() : QString();
    }
    // The data lines as the lamps show them, as a byte.
    int lampsLit() {
        // Lamp Dn becomes bit n, so the result compares directly with a data register value: D0
        // and D7 lit give 0x01 | 0x80 = 0x81.
        int lit = 0;
        for (int bit = 0; bit < 8; ++bit) {
            lit |= int(lamp(bit).isLit()) << bit;
        }
        return lit;
    }
};

// Reads the state a screen reader would get rather than the widget's own property, so the tests
// can check that the two agree. It serves lamps and switches alike.
bool accessiblyChecked(QWidget& widget) {
    return QAccessible::queryAccessibleInterface(&widget)->state().checked;
}

// In the order of the keys 1 to 5 and of the status bits from 7 down to 3. The strings of expected
// switch positions list the switches in this order too.
const QStringList Signals{"BUSY", "ACK", "PAPER-OUT", "SELECT", "ERROR"};

// The strip's history of one line, by name, as it last read it.
std::optional<bool> stripShowsHigh(TimingStrip& strip, const char* name) {
    // There are three answers: high, low, and no value while the port is unknown. Comparing the
    // result with true or false therefore also demands that the latest reading was a known one.
    // Bit n of the levels belongs to row n of the table, so the shift by lineAt(name) brings the
    // wanted line down to bit 0.
    const std::optional<lptboard::Levels> levels = strip.history().latest();
    if (!levels) {
        return std::nullopt;
    }
    return (*levels >> lineAt(name) & 1u) != 0;
}

} // namespace

// Each test works on a port file in a temporary folder of its own, reached through
// XDG_RUNTIME_DIR. It changes the port from one side, such as VirtualPort, lptsim, the loaded
// library or the file itself, and checks the other side in the window, or the reverse. The folder
// lasts for the whole run while init renews the environment and the port file, so other files and
// folders a test makes stay for the tests after it unless it removes them.
class TestLptboard : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;

    // The path in force after init. Tests that point XDG_RUNTIME_DIR at another folder build their
    // own path, because this one still names the file in runtime_.
    QString portFile() const { return runtime_.filePath("lptpanel-virtual-port"); }

    // Runs the tool as a separate process, which inherits the environment as it is at the call and
    // so finds the same port file as the board. A failed check here returns from this helper only:
    // the test is marked as failed, but its remaining lines still run.
    void lptsim(const QStringList& arguments) const {
        QProcess process;
        process.start(LPTSIM_PATH, arguments);
        QVERIFY(process.waitForFinished(HangGuardMs));
        QCOMPARE(process.exitCode(), 0);
    }

private slots:
    void init() {
        // Qt Test calls init before each test function and again before each of its data rows. The
        // variable is set anew each time because some tests redirect it and one unsets it.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        // Lets each row start from a fresh port with status 0x78 and data 0x00. The result is
        // ignored, since there may be no file to remove yet.
        QFile::remove(portFile());
    }

    // Run from a build tree, no icon theme has the programs' icons: each
    // carries its own, and its windows show it.
    void bothProgramsCarryTheirIconWhereNoThemeHasIt_data() {
        QTest::addColumn<bool>("board");
        QTest::newRow("lptpanel") << false;
        QTest::newRow("lptboard") << true;
    }
    void bothProgramsCarryTheirIconWhereNoThemeHasIt() {
        QFETCH(bool, board);
        const QStringList searched = QIcon::themeSearchPaths();
        // The search paths and the window icon belong to the whole application. The guard puts
        // them back even when a failed QVERIFY returns early, so later tests do not run with the
        // empty theme folder.
        const auto restore = qScopeGuard([&] {
            QIcon::setThemeSearchPaths(searched);
            QApplication::setWindowIcon(QIcon());
        });
        const QTemporaryDir noThemes;
        // An empty folder is made the sole place to look for themes, so that an icon installed on
        // the machine cannot stand in for the one the program carries.
        QIcon::setThemeSearchPaths({noThemes.path()});
        // Clears the icon first. Otherwise one left over from an earlier row or from startup could
        // pass for the one the identity call below has to set.
        QApplication::setWindowIcon(QIcon());
        board ? setBoardIdentity() : setDesktopIdentity();
        const QString name = board ? "org.lptpanel.lptboard" : "org.lptpanel.lptpanel";
        QVERIFY(!QIcon::hasThemeIcon(name));
        QCOMPARE(QGuiApplication::desktopFileName(), name);
        const QImage shown = QApplication::windowIcon().pixmap(QSize(48, 48)).toImage();
        QVERIFY(!shown.isNull());
        // The SVG's own pixels, not a blank square.
        QCOMPARE(shown, QIcon(":/icons/" + name + ".svg").pixmap(QSize(48, 48)).toImage());
        // Two equal pictures could both be fully transparent, so the comparison above is not
        // enough. The scan stops at the first pixel with any opacity.
        bool drawn = false;
        for (int y = 0; y < shown.height() && !drawn; ++y) {
            for (int x = 0; x < shown.width() && !drawn; ++x) {
                drawn = shown.pixelColor(x, y).alpha() > 0;
            }
        }
        QVERIFY(drawn);
    }

    void idlePortIsAllLinesHighAndLampsDark() {
        Board board;
        QCOMPARE(board.lampsLit(), 0);
        for (const QString& signal : Signals) {
            // BUSY is inverted in the register and the other four are not. In the idle status
            // 01111000, bit 7 is clear, which means BUSY high, and bits 6 to 3 are set, which
            // means high as well, so all five switches are on.
            QVERIFY2(board.toggle(signal).isChecked(), qPrintable(signal));
        }
        QCOMPARE(board.label("statusRegister"), QString("Status register (889):  01111000 = 120"));
        QCOMPARE(board.label("dataRegister"), QString("Data register (888):  00000000 =   0"));
        QCOMPARE(board.problem(), QString());
    }

    void lampsShowEachByteWritten_data() {
        QTest::addColumn<int>("data");
        for (int data : {0x01, 0x02, 0x80, 0x55, 0xAA, 0xC1, 0xFF, 0x00}) {
            QTest::addRow("%s", qPrintable(bits(std::uint8_t(data)))) << data;
        }
    }
    void lampsShowEachByteWritten() {
        QFETCH(int, data);
        lptio::VirtualPort other;
        other.setData(0xFF ^ std::uint8_t(data)); // every lamp starts the other way
        Board board;
        QVERIFY(board.showActive());
        // The first reading needs no waiting, so this is a plain comparison. Starting from the
        // complement, 0xAA for a data value of 0x55, means that all eight lamps must change before
        // the check below can pass.
        QCOMPARE(board.lampsLit(), 0xFF ^ data);
        other.setData(std::uint8_t(data));
        // The write comes from outside the window, and the board notices it in its own time while
        // the event loop runs, so this check has to retry.
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), data, HangGuardMs);
        for (int bit = 0; bit < 8; ++bit) {
            Lamp& lamp = board.lamp(bit);
            const bool lit = (data >> bit) & 1;
            // The data lines sit on consecutive pins from pin 2 on: D0 is pin 2 and D7 is pin 9.
            QCOMPARE(lamp.accessibleName(), QStringLiteral("D%1, pin %2").arg(bit).arg(bit + 2));
            QCOMPARE(accessiblyChecked(lamp), lit);
            QVERIFY2(lamp.accessibleDescription().startsWith(lit ? "lit" : "dark"),
                     qPrintable(lamp.accessibleDescription()));
        }
        QCOMPARE(board.label("dataRegister"),
                 QStringLiteral("Data register (888):  %1 = %2").arg(bits(data)).arg(data, 3));
    }

    // A fresh port's control register, 00001100, has STROBE, AUTOFEED and INIT
    // high and SELECT-IN low: the three inverted in the register.
    void controlLampsShowEachControlRegister_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("lit"); // STROBE AUTOFEED INIT SELECT-IN
        QTest::newRow("fresh port") << 0x0C << "1110";
        QTest::newRow("all bits clear") << 0x00 << "1101";
        // 1111 in bits 3 to 0: STROBE, AUTOFEED and SELECT-IN are inverted, so their set bits mean
        // low, while INIT's set bit means high. In the order of the column that reads "0010".
        QTest::newRow("bits 0-3 set") << 0x0F << "0010";
        QTest::newRow("STROBE low") << 0x0D << "0110";
        QTest::newRow("AUTOFEED low") << 0x0E << "1010";
        QTest::newRow("INIT low") << 0x08 << "1100";
        QTest::newRow("SELECT-IN high") << 0x04 << "1111";
        // The low four bits are 1100 as on a fresh port, so the control lamps must not change. Bit
        // 5 is set here, however, so this is the row in which the data lines become inputs and all
        // eight data lamps light.
        QTest::newRow("bits 4-7 are no lines") << 0xFC << "1110";
    }
    void controlLampsShowEachControlRegister() {
        QFETCH(int, control);
        QFETCH(QString, lit);
        lptio::VirtualPort port;
        Board board;
        QVERIFY(board.showActive());
        QCOMPARE(board.controlLampsLit(), QString("1110"));
        QCOMPARE(board.label("controlRegister"),
                 QString("Control register (890):  00001100 =  12"));
        port.setControl(std::uint8_t(control));
        // Waits for the register label and then compares the lamps once, without retrying. That
        // relies on the window updating label and lamps from the same reading, so the label must
        // not run ahead of the lamps.
        QTRY_COMPARE_WITH_TIMEOUT(board.label("controlRegister"),
                                  QStringLiteral("Control register (890):  %1 = %2")
                                      .arg(bits(std::uint8_t(control)))
                                      .arg(control, 3),
                                  HangGuardMs);
        QCOMPARE(board.controlLampsLit(), lit);
        // Connector pins in the order of ControlLines: STROBE 1, AUTOFEED 14, INIT 16, SELECT-IN
        // 17.
        const int pins[] = {1, 14, 16, 17};
        for (int at = 0; at < 4; ++at) {
            Lamp& lamp = board.lamp(ControlLines[at]);
            const bool high = lit[at] == '1';
            QCOMPARE(lamp.accessibleName(),
                     QStringLiteral("%1, pin %2").arg(ControlLines[at]).arg(pins[at]));
            QCOMPARE(QAccessible::queryAccessibleInterface(&lamp)->role(), QAccessible::Graphic);
            QCOMPARE(accessiblyChecked(lamp), high);
            QVERIFY2(lamp.accessibleDescription().startsWith(high ? "lit" : "dark"),
                     qPrintable(lamp.accessibleDescription()));
        }
        // The data lines stay as they were; bit 5 makes them inputs, which
        // nothing drives from outside: high.
        QCOMPARE(board.lampsLit(), control & 0x20 ? 0xFF : 0);
        QCOMPARE(board.window.findChild<QLabel*>("controlInversion")->text(),
                 QString("Inverted: STROBE, AUTOFEED, SELECT-IN"));
    }

    // While a program makes the data lines inputs, their lamps are switches
    // that drive them from outside, by mouse, Space or a screen reader, and
    // the program reads them; its own write waits meanwhile. Outputs again,
    // they are lamps that nothing flips.
    void dataLampsAreSwitchesWhileTheDataLinesAreInputs_data() {
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("way");
        const char* ways[] = {"click", "Space", "screen reader"};
        for (int bit = 0; bit < 8; ++bit) {
            // Gives each bit one way of flipping instead of all three, which makes 8 rows rather
            // than 24. D0, D3 and D6 are clicked, D1, D4 and D7 use Space, and D2 and D5 use the
            // screen reader.
            QTest::addRow("D%d by %s", bit, ways[bit % 3]) << bit << QString(ways[bit % 3]);
        }
    }
    void dataLampsAreSwitchesWhileTheDataLinesAreInputs() {
        QFETCH(int, bit);
        QFETCH(QString, way);
        // Plays the program that uses the port: it goes through the library's PortIn and PortOut
        // at 888 for data and 890 for control. The VirtualPort below looks at the same file
        // directly, which lets the test tell the byte driven from outside from the byte the
        // program wrote.
        port::PortLibrary program(VIRTUAL_LIBRARY_PATH);
        program.PortOut(888, 0xA5);
        lptsim({"inputs", "0x3C"}); // kept while the port drives the lines
        lptio::VirtualPort port;
        Board board;
        QVERIFY(board.showActive());
        Lamp& lamp = board.lamp(bit);
        // Fetched once and kept through both changes of direction. The same interface must report
        // Graphic, then CheckBox, then Graphic again, so a screen reader that holds on to it is
        // not left with a stale role.
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(&lamp);
        const auto dataTitle = [&] { return lamp.parentWidget()->property("title").toString(); };
        const auto flip = [&] {
            if (way == "click") {
                QTest::mouseClick(&lamp, Qt::LeftButton);
            } else if (way == "Space") {
                lamp.setFocus(Qt::TabFocusReason);
                // The key goes to whichever widget holds the focus, as a real key press would, so
                // the setFocus before it is part of what is tested.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            } else {
                seen->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            }
        };
        QCOMPARE(board.lampsLit(), 0xA5);
        QCOMPARE(seen->role(), QAccessible::Graphic);
        QCOMPARE(lamp.focusPolicy(), Qt::NoFocus);
        QCOMPARE(dataTitle(), QString("Data lines: outputs, an LED on each"));
        QCOMPARE(board.label("dataDirection"), QString("Driven by the port (control bit 5 clear)"));
        const QSize size = board.window.size();

        // 0x2C is the fresh control value 0x0C with bit 5 (0x20) added, so the direction changes
        // and the control lines stay as they were. The lamps then leave the written 0xA5 and show
        // 0x3C, which was set from outside beforehand.
        program.PortOut(890, 0x2C);
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), 0x3C, HangGuardMs);
        QCOMPARE(board.window.size(), size); // the board does not jump
        // 0x3C is 00111100, so D2 to D5 start high and D0, D1, D6 and D7 start low. The rows thus
        // cover flips in both directions.
        const bool high = (0x3C >> bit) & 1;
        QVERIFY(lamp.isSwitch());
        QCOMPARE(lamp.accessibleName(), QStringLiteral("D%1, pin %2").arg(bit).arg(bit + 2));
        QCOMPARE(seen->role(), QAccessible::CheckBox);
        QVERIFY(!seen->state().readOnly);
        QVERIFY(seen->state().focusable);
        QCOMPARE(lamp.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(accessiblyChecked(lamp), high);
        QVERIFY2(lamp.accessibleDescription().startsWith(high ? "switch on, line high"
                                                              : "switch off, line low"),
                 qPrintable(lamp.accessibleDescription()));
        QVERIFY(seen->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        QCOMPARE(dataTitle(), QString("Data lines: inputs, a switch on each"));
        QCOMPARE(board.label("dataRegister"), QString("Data register (888):  00111100 =  60"));
        QCOMPARE(board.label("dataDirection"),
                 QString("Driven from outside (control bit 5 set); written: 10100101"));

        flip();
        // For bit 3 this is 0x3C ^ 0x08 = 0x34. The checks that follow do not retry: the port, the
        // lamps, the accessible state and the strip must all have the new level when the flip
        // returns. The written byte must remain 0xA5, since a switch changes the outside levels
        // alone.
        const int flipped = 0x3C ^ (1 << bit);
        QCOMPARE(int(program.PortIn(888)), flipped);
        QCOMPARE(int(port.outside()), flipped);
        QCOMPARE(int(port.data()), 0xA5);
        QCOMPARE(board.lampsLit(), flipped);
        QCOMPARE(accessiblyChecked(lamp), !high);
        const std::string line = "D" + std::to_string(bit);
        QCOMPARE(stripShowsHigh(board.strip(), line.c_str()), !high);
        // Flips the line back, so that the outside byte is 0x3C again. The check after the lines
        // have become outputs relies on that value to show that a further flip did nothing.
        flip();
        QCOMPARE(int(program.PortIn(888)), 0x3C);

        // Clearing bit 5 makes the port drive the lines again, and the 0xA5 written at the start
        // reappears without being written a second time.
        program.PortOut(890, 0x0C);
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), 0xA5, HangGuardMs);
        QVERIFY(!lamp.isSwitch());
        QCOMPARE(seen->role(), QAccessible::Graphic);
        QVERIFY(seen->state().readOnly);
        flip(); // a lamp again: nothing changes
        QCOMPARE(int(port.outside()), 0x3C);
        QCOMPARE(int(program.PortIn(888)), 0xA5);
        QCOMPARE(board.lampsLit(), 0xA5);
        QCOMPARE(board.label("dataDirection"), QString("Driven by the port (control bit 5 clear)"));
    }

    // The strip records what the board reads: a change of a control line, a
    // data line and a status input, and the port unknown while it does not answer.
    void theStripRecordsEachChange() {
        lptio::VirtualPort port(QFile::encodeName(portFile()).toStdString());
        Board board;
        QVERIFY(board.showActive());
        TimingStrip& strip = board.strip();
        // The history grows with changes and not with readings: there is one entry once the window
        // is open, and two after the single control write below.
        QCOMPARE(strip.history().size(), std::size_t(1));
        QCOMPARE(stripShowsHigh(strip, "STROBE"), true);
        QCOMPARE(stripShowsHigh(strip, "SELECT-IN"), false);

        port.setControl(0x0D); // STROBE low
        QTRY_COMPARE_WITH_TIMEOUT(stripShowsHigh(strip, "STROBE"), false, HangGuardMs);
        QCOMPARE(strip.history().size(), std::size_t(2));
        // The default time point is the clock's epoch. Asking for stretches from there takes in
        // the whole history, so the high stretch before the write and the low one after it are
        // both returned.
        const std::vector<lptboard::Stretch> strobe =
            strip.history().stretches(lineAt("STROBE"), lptboard::Clock::time_point{});
        QCOMPARE(strobe.size(), std::size_t(2));
        QCOMPARE(strobe[0].level, lptboard::Level::High);
        QCOMPARE(strobe[1].level, lptboard::Level::Low);

        port.setData(0x80);
        QTRY_COMPARE_WITH_TIMEOUT(stripShowsHigh(strip, "D7"), true, HangGuardMs);
        // ERROR starts high, so one press takes it low. The strip is compared without retrying,
        // because the board records its own switch at once and does not wait to notice the file
        // change.
        QTest::keyClick(&board.window, Qt::Key_5); // ERROR low
        QCOMPARE(stripShowsHigh(strip, "ERROR"), false);

        // With mode 0644 the board refuses the file although its owner could still read it. That
        // is a simple way to make the port stop answering without touching its contents.
        QVERIFY(::chmod(QFile::encodeName(portFile()).constData(), 0644) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!board.problem().isEmpty(), HangGuardMs);
        QVERIFY(!strip.history().latest());
        QVERIFY(!board.lamp("STROBE").isKnown());
        QCOMPARE(board.label("controlRegister"), QString("Control register (890):  unknown"));
        QVERIFY(::chmod(QFile::encodeName(portFile()).constData(), 0600) == 0);
        // The contents survived the change of mode, so STROBE must come back as low, the level set
        // by the 0x0D above, and not as the fresh port's high.
        QTRY_COMPARE_WITH_TIMEOUT(stripShowsHigh(strip, "STROBE"), false, HangGuardMs);
        QVERIFY(board.lamp("STROBE").isKnown());
    }

    // The strip draws what it recorded, and scrolls: the trace begins at
    // the right edge with the first reading and moves left as time passes.
    void theStripDrawsEachLineAtItsLevelAndScrolls() {
        lptio::VirtualPort port;
        port.setControl(0x0D); // STROBE low, AUTOFEED high
        Board board;
        QVERIFY(board.showActive());
        TimingStrip& strip = board.strip();
        QCOMPARE(stripShowsHigh(strip, "STROBE"), false);
        const std::size_t strobe = lineAt("STROBE");
        const std::size_t autofeed = lineAt("AUTOFEED");
        const lptboard::Rows rows = strip.rows();
        // Declared outside the lambda, which captures it by reference, so that each retry below
        // can put a new picture here for ink to look at.
        QImage drawn;
        // Ink in the text's colour, which the traces are drawn in, near a row's level.
        const auto ink = [&](int x, double y) {
            const QColor text = strip.palette().text().color();
            // Rows and axis are in logical pixels while the picture is in device pixels, so both
            // coordinates are scaled. At a ratio of 2, y = 30.5 becomes row 61, and rows 60 to 62
            // are searched to allow for rounding.
            const double scale = drawn.devicePixelRatio();
            for (int dy = -1; dy <= 1; ++dy) {
                if (drawn.pixelColor(int(x * scale), int(y * scale) + dy) == text) {
                    return true;
                }
            }
            return false;
        };
        // Five pixels left of the edge at which new readings enter. The trace needs a moment to
        // scroll this far, which is why the first check retries.
        const int x = int(strip.axis().right()) - 5;
        // The comma expression grabs a fresh picture on each attempt and then tests it; the outer
        // parentheses keep the macro from taking it for two arguments. The three checks that
        // follow use the picture with which the last attempt succeeded.
        QTRY_VERIFY_WITH_TIMEOUT((drawn = strip.grab().toImage(), ink(x, rows.low(strobe))),
                                 HangGuardMs);
        QVERIFY(!ink(x, rows.high(strobe)));
        QVERIFY(ink(x, rows.high(autofeed)));
        QVERIFY(!ink(x, rows.low(autofeed)));
    }

    // To a screen reader the strip is a picture that says what it shows; the
    // lines as they are now it hears from the lamps and switches.
    void theStripIsAPictureToScreenReaders() {
        Board board;
        QVERIFY(board.showActive());
        TimingStrip& strip = board.strip();
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(&strip);
        QCOMPARE(seen->role(), QAccessible::Graphic);
        QCOMPARE(seen->text(QAccessible::Name), QString("Timing diagram of the lines"));
        QVERIFY2(seen->text(QAccessible::Description).contains("last 10 seconds"),
                 qPrintable(seen->text(QAccessible::Description)));
        QVERIFY(!seen->textInterface());
        QVERIFY(!seen->state().focusable);
        QCOMPARE(seen->childCount(), 0);
        QCOMPARE(strip.focusPolicy(), Qt::NoFocus);
    }

    void eachSwitchSetsExactlyItsBit_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("pin");
        QTest::addColumn<int>("bit");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<int>("start");
        const struct {
            const char* signal;
            int pin;
            int bit;
            bool inverted;
        } inputs[] = {{"BUSY", 11, 7, true},
                      {"ACK", 10, 6, false},
                      {"PAPER-OUT", 12, 5, false},
                      {"SELECT", 13, 4, false},
                      {"ERROR", 15, 3, false}};
        // Counted up once per signal, not once per row, so both start values of a signal share its
        // key: BUSY is 1 and ERROR is 5. The table's order must therefore stay that of the keys.
        int key = Qt::Key_1;
        for (const auto& input : inputs) {
            // From the idle port, and from its opposite with bits 0-2 set.
            for (int start : {0x78, 0x87}) {
                QTest::addRow("%s from %s", input.signal, qPrintable(bits(std::uint8_t(start))))
                    << key << input.signal << input.pin << input.bit << input.inverted << start;
            }
            ++key;
        }
    }
    void eachSwitchSetsExactlyItsBit() {
        QFETCH(int, key);
        QFETCH(QString, signal);
        QFETCH(int, pin);
        QFETCH(int, bit);
        QFETCH(bool, inverted);
        QFETCH(int, start);
        lptio::VirtualPort port;
        port.setStatus(std::uint8_t(start));
        Board board;
        QVERIFY(board.showActive());
        QCheckBox& toggle = board.toggle(signal);
        QCOMPARE(toggle.accessibleName(), QStringLiteral("%1, pin %2").arg(signal).arg(pin));
        QCOMPARE(QAccessible::queryAccessibleInterface(&toggle)->role(), QAccessible::CheckBox);
        // A line is high when its bit differs from its inversion flag. From 0x78, BUSY has bit 0
        // and is inverted, so it is high; from 0x87, ACK has bit 0 and is not inverted, so it is
        // low.
        const bool high = bool((start >> bit) & 1) != inverted;
        QCOMPARE(toggle.isChecked(), high);

        QTest::keyClick(&board.window, Qt::Key(key));
        // Exactly one bit may change. For BUSY from 0x78 this is 0x78 ^ 0x80 = 0xF8, shown as
        // 11111000 = 248. A wrong write to any other bit, including the unused bits 0 to 2, would
        // fail the comparison.
        const int toggled = start ^ (1 << bit);
        QCOMPARE(int(port.status()), toggled);
        QCOMPARE(toggle.isChecked(), !high);
        QCOMPARE(accessiblyChecked(toggle), !high);
        QCOMPARE(board.label("statusRegister"), QStringLiteral("Status register (889):  %1 = %2")
                                                    .arg(bits(std::uint8_t(toggled)))
                                                    .arg(toggled, 3));

        // Aims close to the left edge, at the box itself. A checkbox reacts over its box and
        // caption, and the middle of a widget that the layout has stretched may be neither.
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(4, toggle.height() / 2));
        QCOMPARE(int(port.status()), start);
        // Digits typed on the numeric keypad arrive with this modifier and have to work like the
        // ones in the main row. The four flips, by key, mouse, keypad and screen reader, take the
        // status back and forth between its two values.
        QTest::keyClick(&board.window, Qt::Key(key), Qt::KeypadModifier);
        QCOMPARE(int(port.status()), toggled);
        QAccessible::queryAccessibleInterface(&toggle)->actionInterface()->doAction(
            QAccessibleActionInterface::toggleAction());
        QCOMPARE(int(port.status()), start);
    }

    void switchesFollowTheStatusSetElsewhere_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("checked"); // BUSY ACK PAPER-OUT SELECT ERROR
        QTest::newRow("all bits clear") << "00000000"
                                        << "10000";
        QTest::newRow("all bits set") << "11111111"
                                      << "01111";
        QTest::newRow("BUSY line low only") << "11111000"
                                            << "01111";
        // Bit 7 is clear, so the inverted BUSY is high; bits 6 and 3 are set, so ACK and ERROR are
        // high; bits 5 and 4 are clear, so PAPER-OUT and SELECT are low. That gives "11001".
        QTest::newRow("ACK and ERROR high") << "01001000"
                                            << "11001";
    }
    void switchesFollowTheStatusSetElsewhere() {
        QFETCH(QString, status);
        QFETCH(QString, checked);
        Board board;
        QVERIFY(board.showActive());
        lptsim({"status", status});
        QString shown;
        // The lambda collects the five switch positions anew on each attempt, so a retry sees the
        // current state. The extra parentheses keep the whole assignment a single macro argument.
        QTRY_COMPARE_WITH_TIMEOUT((shown =
                                       [&] {
                                           QString text;
                                           for (const QString& signal : Signals) {
                                               text += board.toggle(signal).isChecked() ? '1' : '0';
                                           }
                                           return text;
                                       }()),
                                  checked, HangGuardMs);
    }

    void aSwitchReachesLptpanelAndLptpanelsWritesLightTheLamps() {
        QStringList failures;
        port::PortLibrary library(VIRTUAL_LIBRARY_PATH);
        Form1 form(library,
                   {[&](QWidget*, const QString& message) { failures << message; }, [](int) {}});
        form.show();
        Board board;
        QVERIFY(board.showActive());
        auto* text2 = form.findChild<QLineEdit*>("Text2");
        QTRY_COMPARE_WITH_TIMEOUT(text2->text(), QString("01111000"), HangGuardMs);

        QTest::keyClick(&board.window, Qt::Key_2); // ACK low
        QTRY_COMPARE_WITH_TIMEOUT(text2->text(), QString("00111000"), HangGuardMs);
        // 00111000 is 32 + 16 + 8 = 56. It is compared once, as Text3 is expected to change
        // together with Text2.
        QCOMPARE(form.findChild<QLineEdit*>("Text3")->text(), QString("56"));

        form.findChild<QLineEdit*>("Text1")->setText("00000010");
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), 0x02, HangGuardMs);
    }

    void togglingWhileAnotherProcessWritesLosesNothing() {
        Board board;
        QVERIFY(board.showActive());
        QProcess writer;
        writer.start(WRITER_PATH, {"0x3C"});
        // Waits for the writer's first line, so that the key presses begin while the other process
        // is already writing.
        QVERIFY(writer.waitForReadyRead(HangGuardMs));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("writing"));

        lptio::VirtualPort port;
        std::uint8_t expected = port.status();
        const int bitOfKey[] = {7, 6, 5, 4, 3};
        for (int press = 0; press < 101; ++press) {
            // Steps through the switches as 0, 3, 1, 4, 2 and round again, so neighbouring presses
            // hit different bits and all five get used. 101 presses are 20 full rounds and one
            // more for BUSY, which leaves the status at 0x78 ^ 0x80 = 0xF8.
            const int row = (press * 3) % 5;
            QTest::keyClick(&board.window, Qt::Key(Qt::Key_1 + row));
            expected ^= std::uint8_t(1 << bitOfKey[row]);
            // Checked after each press and not just at the end. A flip lost to the other process
            // and later made up for by another flip would otherwise go unnoticed.
            QCOMPARE(port.status(), expected);
            // Gives the board a chance to react to the writer's changes between presses, so that
            // its own refreshes mix with the flips.
            QCoreApplication::processEvents();
        }
        writer.write("stop\n");
        QVERIFY(writer.waitForFinished(HangGuardMs));
        QCOMPARE(writer.exitCode(), 0);
        const QByteArray writes = writer.readAll();
        // The first word of the writer's output is its count of writes. Requiring more than 1000
        // makes sure that the two processes really did compete; with an idle writer the test would
        // prove little.
        QVERIFY2(writes.split(' ').value(0).toULong() > 1000, writes.constData());

        QTest::keyClick(&board.window, Qt::Key_5);
        // Bit 3 belongs to ERROR, so the status goes from 0xF8 to 0xF0. This press comes after the
        // writer has ended, and it must leave the writer's data byte 0x3C alone.
        expected ^= 1 << 3;
        QCOMPARE(int(port.data()), 0x3C);
        QCOMPARE(port.status(), expected);
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), 0x3C, HangGuardMs);
        // The board reads the status register without counting as one who polls it.
        QCOMPARE(port.statusReads(), 0u);
        QCOMPARE(
            board.label("statusRegister"),
            QStringLiteral("Status register (889):  %1 = %2").arg(bits(expected)).arg(expected, 3));
    }

    void followsWhatBecomesOfThePortFile_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("status");
        QTest::newRow("reset") << "reset" << 0x00 << 0x78;
        QTest::newRow("removed") << "remove" << 0x00 << 0x78;
        QTest::newRow("replaced") << "replace" << 0xC3 << 0x40;
        QTest::newRow("emptied, then removed") << "empty" << 0x00 << 0x78;
    }
    void followsWhatBecomesOfThePortFile() {
        QFETCH(QString, change);
        QFETCH(int, data);
        QFETCH(int, status);
        const std::string path = QFile::encodeName(portFile()).toStdString();
        lptio::VirtualPort port(path);
        port.setData(0x5A);
        // The starting pair, 0x5A and 0x00, differs from the expected pair of each row in both
        // registers, so a board that went on showing the old state could not pass.
        port.setStatus(0x00);
        Board board;
        QVERIFY(board.showActive());
        QCOMPARE(board.lampsLit(), 0x5A);

        if (change == "reset") {
            port.reset();
        } else if (change == "remove") {
            QVERIFY(QFile::remove(portFile()));
        } else if (change == "replace") {
            const QString other = runtime_.filePath("other");
            lptio::VirtualPort replacement(QFile::encodeName(other).toStdString());
            replacement.setData(0xC3);
            replacement.setStatus(0x40);
            // The replacement is made in the same folder and renamed over the port's file. The
            // path then leads to a different file without having been missing in between, so the
            // board cannot rely on seeing it disappear.
            QVERIFY(std::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(portFile()).constData()) == 0);
        } else {
            QVERIFY(QFile::resize(portFile(), 0));
            // The removal has to wait until the board has noticed the empty file. Without this
            // step the file could be gone before the board ever looked at it, and the row would
            // test the same as "removed".
            QTRY_VERIFY_WITH_TIMEOUT(board.problem().contains("0 bytes long"), HangGuardMs);
            QVERIFY(!board.toggle("BUSY").isEnabled());
            QVERIFY(QFile::remove(portFile()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), data, HangGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(board.label("statusRegister"),
                                  QStringLiteral("Status register (889):  %1 = %2")
                                      .arg(bits(std::uint8_t(status)))
                                      .arg(status, 3),
                                  HangGuardMs);
        QCOMPARE(board.problem(), QString());

        // It goes on following the file the path names now, and its switches drive it.
        lptio::VirtualPort(path).setData(0x81);
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), 0x81, HangGuardMs);
        // Key 3 is PAPER-OUT, bit 5. The expected status is 0x78 ^ 0x20 = 0x58, or 0x40 ^ 0x20 =
        // 0x60 in the row with the replaced file.
        QTest::keyClick(&board.window, Qt::Key_3);
        // Opens the path afresh for each check, because the earlier port object was opened before
        // the file was changed.
        QCOMPARE(int(lptio::VirtualPort(path).status()), status ^ 0x20);
        QCOMPARE(int(lptio::VirtualPort(path).data()), 0x81);
    }

    void followsItsFolderRemovedAndMadeAgain_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("removed") << "remove";
        QTest::newRow("renamed away") << "rename";
        QTest::newRow("removed with the folder above") << "remove above";
    }
    void followsItsFolderRemovedAndMadeAgain() {
        QFETCH(QString, change);
        const QString above = runtime_.filePath("above");
        const QString folder = above + "/runtime";
        const QString renamed = above + "/runtime.old";
        // Clears what the row before left behind, including a renamed folder. On the first row
        // there is nothing to remove, which removeRecursively also counts as success.
        QVERIFY(QDir(above).removeRecursively());
        QVERIFY(::mkdir(QFile::encodeName(above).constData(), 0700) == 0);
        QVERIFY(::mkdir(QFile::encodeName(folder).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        const std::string path = QFile::encodeName(folder + "/lptpanel-virtual-port").toStdString();
        lptio::VirtualPort(path).setData(0x5A);
        Board board;
        QVERIFY(board.showActive());
        QCOMPARE(board.lampsLit(), 0x5A);

        if (change == "remove") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (change == "rename") {
            // The old folder and its port file live on under another name. The board has to follow
            // the path and must not keep showing the file that moved away.
            QVERIFY(QDir().rename(folder, renamed));
        } else {
            QVERIFY(QDir(above).removeRecursively());
        }
        QTRY_VERIFY2_WITH_TIMEOUT(board.problem().contains("cannot be reached"),
                                  qPrintable(board.problem()), HangGuardMs);
        QVERIFY(!board.toggle("BUSY").isEnabled());

        // The other two rows leave the upper folder in place, where a second mkdir would fail, so
        // it is made again in this row alone.
        if (change == "remove above") {
            QVERIFY(::mkdir(QFile::encodeName(above).constData(), 0700) == 0);
        }
        QVERIFY(::mkdir(QFile::encodeName(folder).constData(), 0700) == 0);
        lptsim({"status", "0"});
        QTRY_COMPARE_WITH_TIMEOUT(board.label("statusRegister"),
                                  QString("Status register (889):  00000000 =   0"), HangGuardMs);
        QCOMPARE(board.problem(), QString());
        // A second change in the new folder: picking up the port once after the folder returns is
        // not enough, the board has to keep following it.
        lptsim({"status", "255"});
        QTRY_COMPARE_WITH_TIMEOUT(board.label("statusRegister"),
                                  QString("Status register (889):  11111111 = 255"), HangGuardMs);
        lptio::VirtualPort(path).setData(0x81);
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), 0x81, HangGuardMs);
        QVERIFY(board.toggle("ACK").isEnabled());
        QTest::keyClick(&board.window, Qt::Key_2);
        // The status is 255 by now, so taking ACK (bit 6) low gives 0xFF ^ 0x40 = 0xBF.
        QCOMPARE(int(lptio::VirtualPort(path).status()), 0xBF);

        // It watches the new folder too: a file put in place of the port's is followed.
        const QString other = folder + "/other";
        lptio::VirtualPort(QFile::encodeName(other).toStdString()).setData(0x3C);
        QVERIFY(std::rename(QFile::encodeName(other).constData(), path.c_str()) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), 0x3C, HangGuardMs);
        lptio::VirtualPort(path).setData(0xC3);
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), 0xC3, HangGuardMs);
    }

    void switchesKeepTheirSizeWhileAProblemIsShown_data() {
        QTest::addColumn<QString>("folder");
        // 18 characters eight times make 144, and 29 six times make 174 in the row below. Both fit
        // the 255 bytes a file name may have on Linux and are still far wider than the window's
        // text. The first offers no spaces to wrap at, the second many.
        QTest::newRow("one long word") << QString("a-long-folder-name").repeated(8);
        QTest::newRow("many words") << QString("a folder named in many words ").repeated(6);
    }
    void switchesKeepTheirSizeWhileAProblemIsShown() {
        QFETCH(QString, folder);
        const QString runtime = runtime_.filePath(folder);
        QVERIFY(::mkdir(QFile::encodeName(runtime).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString file = runtime + "/lptpanel-virtual-port";
        // The object is dropped at once; it is there to make the file, which the chmod calls below
        // need to exist.
        lptio::VirtualPort(QFile::encodeName(file).toStdString());
        Board board;
        QVERIFY(board.showActive());
        QCOMPARE(board.problem(), QString());
        const QSize before = board.window.size();

        const auto* problem = board.window.findChild<QLabel*>("problem");
        // A control that was squeezed to make room for the message would be smaller than its size
        // hint in one direction at least.
        const auto fits = [](const QWidget* widget) {
            return widget->width() >= widget->sizeHint().width() &&
                   widget->height() >= widget->sizeHint().height();
        };
        // Twice: the second time the label has its least height already.
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
            QTRY_VERIFY_WITH_TIMEOUT(problem->toolTip().contains(file),
                                     HangGuardMs); // whole there; a long word is elided
            // The window grows to the message's lines; the controls give up nothing.
            QTRY_VERIFY_WITH_TIMEOUT(problem->height() >= problem->heightForWidth(problem->width()),
                                     HangGuardMs);
            for (const QString& signal : Signals) {
                const QCheckBox& toggle = board.toggle(signal);
                QVERIFY2(fits(&toggle),
                         qPrintable(QStringLiteral("round %1, %2: %3x%4, needs %5x%6")
                                        .arg(round)
                                        .arg(signal)
                                        .arg(toggle.width())
                                        .arg(toggle.height())
                                        .arg(toggle.sizeHint().width())
                                        .arg(toggle.sizeHint().height())));
            }

            // Its room goes with the message.
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0600) == 0);
            QTRY_COMPARE_WITH_TIMEOUT(board.problem(), QString(), HangGuardMs);
            QTRY_COMPARE_WITH_TIMEOUT(board.window.size(), before, HangGuardMs);
        }
    }

    void saysWhichFileItShowsAndFollowsIt_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("plain") << "plain";
        // The folder holds a real tab and a real escape character, and the label must show them as
        // visible text: the tab as \t and the escape as \x1B. The characters after them are
        // printable and stay as they are.
        QTest::newRow("control characters")
            << QByteArray("tab\there\x1b[2J") << "tab\\there\\x1B[2J";
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << "caf\\xE9";
    }
    void saysWhichFileItShowsAndFollowsIt() {
        QFETCH(QByteArray, folder);
        QFETCH(QString, shown);
        // The path is kept as bytes from here on. The last row's name ends in the single byte
        // 0xE9, which is not valid UTF-8 and could not be counted on to survive a trip through
        // QString.
        const QByteArray runtime = QFile::encodeName(runtime_.path()) + "/" + folder;
        QVERIFY(::mkdir(runtime.constData(), 0700) == 0);
        // QTemporaryDir cannot remove a name that is not UTF-8: it would stay behind.
        const auto removeFolder = qScopeGuard([&runtime] {
            ::unlink((runtime + "/lptpanel-virtual-port").constData());
            ::rmdir(runtime.constData());
        });
        qputenv("XDG_RUNTIME_DIR", runtime);
        Board board;
        QVERIFY(board.showActive());
        QVERIFY(board.window.windowTitle().contains("virtual port"));
        QCOMPARE(board.label("portFile"),
                 "Port file: " + runtime_.filePath(shown) + "/lptpanel-virtual-port");
        QCOMPARE(board.problem(), QString());
        lptio::VirtualPort((runtime + "/lptpanel-virtual-port").toStdString()).setData(0x81);
        QTRY_COMPARE_WITH_TIMEOUT(board.lampsLit(), 0x81, HangGuardMs);
    }

    // A switch flipped while another program keeps the port's lock: the board
    // shows the port unknown meanwhile, then as it is once the lock is let go.
    void aSwitchFlippedWhileThePortIsBusyShowsThePortOnceItAnswers() {
        lptio::VirtualPort port(QFile::encodeName(portFile()).toStdString());
        Board board;
        QVERIFY(board.showActive());
        QCheckBox& paperOut = board.toggle("PAPER-OUT");
        QVERIFY(paperOut.isChecked());
        QProcess holder;
        holder.start(LOCK_HOLDER_PATH, {portFile(), "ofd"});
        // Output may arrive in pieces, so this waits until a whole line is there. Once "held" has
        // been read the lock is in place, and the key press below is sure to meet it.
        while (!holder.canReadLine()) {
            QVERIFY2(holder.waitForReadyRead(HangGuardMs),
                     qPrintable(holder.readAllStandardError()));
        }
        QCOMPARE(holder.readLine(), QByteArray("held\n"));

        QTest::keyClick(&board.window, Qt::Key_3);
        QTRY_VERIFY2_WITH_TIMEOUT(
            board.problem().contains(QStringLiteral("lock_holder (process %1) has held its lock")
                                         .arg(holder.processId())),
            qPrintable(board.problem()), HangGuardMs);
        // The third state of the checkbox stands for "unknown", so that neither high nor low is
        // claimed while the port cannot be read.
        QCOMPARE(paperOut.checkState(), Qt::PartiallyChecked);
        QVERIFY(!paperOut.isEnabled());
        QCOMPARE(board.label("statusRegister"), QString("Status register (889):  unknown"));
        QCOMPARE(board.label("dataRegister"), QString("Data register (888):  unknown"));
        QVERIFY(!board.lamp(0).isKnown());
        QVERIFY2(board.lamp(0).accessibleDescription().startsWith("unknown"),
                 qPrintable(board.lamp(0).accessibleDescription()));

        // The end of its input is the holder's signal to finish, which lets go of the lock.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(HangGuardMs));
        QCOMPARE(holder.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(board.problem(), QString(), HangGuardMs);
        QCOMPARE(paperOut.checkState(), Qt::Checked); // the write did not happen
        QVERIFY(paperOut.isEnabled());
        QVERIFY(board.lamp(0).isKnown());
        QCOMPARE(board.label("statusRegister"), QString("Status register (889):  01111000 = 120"));

        QTest::keyClick(&board.window, Qt::Key_3);
        // The same key now takes effect: 0x78 ^ 0x20 = 0x58, which is 88. This shows that the flip
        // attempted under the lock was dropped and not kept for later, since otherwise the two
        // would have cancelled out.
        QCOMPARE(int(port.status()), 0x58);
        QCOMPARE(paperOut.checkState(), Qt::Unchecked);
        QCOMPARE(board.label("statusRegister"), QString("Status register (889):  01011000 =  88"));
        QTest::keyClick(&board.window, Qt::Key_3);
        QCOMPARE(int(port.status()), 0x78);
        QVERIFY(paperOut.isChecked());
    }

    // XDG_RUNTIME_DIR of 50 folders of 200 characters, longer than the system
    // takes: the board stays within the screen and says what helps.
    void aPathTooLongForTheSystemIsElidedAndSaidSo() {
        QByteArray path = QFile::encodeName(runtime_.path());
        // One open descriptor per folder, starting with the temporary one. The whole path comes to
        // about 10,000 characters, beyond the 4096 Linux takes in one call, so each folder is made
        // and opened relative to the one before it.
        std::vector<int> levels{::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        const auto name = [](int step) { return QByteArray::number(step) + QByteArray(198, 'd'); };
        const auto removeFolders = qScopeGuard([&] {
            // Works from the innermost folder outwards, since a folder must be empty to be
            // removed. With 51 descriptors, step runs from 50 down to 1, and levels[step - 1] is
            // the parent of folder number step. It also holds when a check fails halfway, as it
            // covers just the folders entered so far.
            for (std::size_t step = levels.size(); step-- > 1;) {
                ::unlinkat(levels[step - 1], name(int(step)).constData(), AT_REMOVEDIR);
            }
            for (const int level : levels) {
                ::close(level);
            }
        });
        for (int step = 1; step <= 50; ++step) {
            QVERIFY(::mkdirat(levels.back(), name(step).constData(), 0700) == 0);
            levels.push_back(::openat(levels.back(), name(step).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            // The descriptor is stored before it is checked, so the folder just made is still
            // removed by the guard if opening it failed.
            QVERIFY(levels.back() >= 0);
            path += "/" + name(step);
        }
        qputenv("XDG_RUNTIME_DIR", path);
        Board board;
        QVERIFY(board.showActive());
        const QString file = QFile::decodeName(path) + "/lptpanel-virtual-port";
        QVERIFY2(board.problem().endsWith(": use a folder with a shorter path"),
                 qPrintable(board.problem()));
        const auto* problem = board.window.findChild<QLabel*>("problem");
        // The port's message quotes the path as it does any outside text: cut.
        const QString quoted =
            QString::fromStdString(lptio::printableCut(QFile::encodeName(file).toStdString()));
        QVERIFY2(quoted.endsWith(QChar(0x2026)), qPrintable(quoted));
        QVERIFY2(problem->toolTip().contains(quoted), qPrintable(problem->toolTip()));
        QCOMPARE(problem->accessibleDescription(), problem->toolTip());
        const auto* shown = board.window.findChild<QLabel*>("portFile");
        QVERIFY2(shown->text().contains(QChar(0x2026)), qPrintable(shown->text()));
        // The label is shortened in the middle: the start of the path and the file's name both
        // remain, and the full path is left to the tooltip and the accessible description.
        QVERIFY(shown->text().startsWith("Port file: " + runtime_.path()));
        QVERIFY(shown->text().endsWith("/lptpanel-virtual-port"));
        QCOMPARE(shown->toolTip(), "Port file: " + file);
        QCOMPARE(shown->accessibleDescription(), shown->toolTip());
        const QRect screen = board.window.screen()->availableGeometry();
        QVERIFY2(board.window.width() <= screen.width() && board.window.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2 on a %3x%4 screen")
                                .arg(board.window.width())
                                .arg(board.window.height())
                                .arg(screen.width())
                                .arg(screen.height())));
    }

    void withoutARuntimeFolderItSaysWhy() {
        // Undoes what init has just set; the next call of init sets it again for the tests that
        // follow.
        qunsetenv("XDG_RUNTIME_DIR");
        Board board;
        QVERIFY(board.showActive());
        QVERIFY2(board.problem().contains("XDG_RUNTIME_DIR"), qPrintable(board.problem()));
        QCheckBox& busy = board.toggle("BUSY");
        QVERIFY(!busy.isEnabled());
        // Remembers whatever the switch shows without a port instead of assuming a position. What
        // matters is that the key changes nothing while the switch is disabled.
        const bool checked = busy.isChecked();
        QTest::keyClick(&board.window, Qt::Key_1);
        QCOMPARE(busy.isChecked(), checked);
    }

    void aPortFileItMayNotUseIsShownUntilFixed() {
        lptio::VirtualPort(); // makes the file
        // The mode is changed before the window is built, so the board meets the problem at its
        // very first reading; other tests bring it about while the board is running.
        QVERIFY(::chmod(QFile::encodeName(portFile()).constData(), 0644) == 0);
        Board board;
        QVERIFY(board.showActive());
        QVERIFY2(board.problem().contains(portFile()), qPrintable(board.problem()));
        QVERIFY(!board.toggle("ACK").isEnabled());
        QVERIFY(!board.lamp(0).isEnabled());

        QVERIFY(::chmod(QFile::encodeName(portFile()).constData(), 0600) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(board.problem(), QString(), HangGuardMs);
        QVERIFY(board.toggle("ACK").isEnabled());
        QTest::keyClick(&board.window, Qt::Key_2);
        // ACK is bit 6, so the fresh status 0x78 becomes 0x38. The switches must drive the port
        // again after the mode is put right, without the window being opened anew.
        QCOMPARE(int(lptio::VirtualPort().status()), 0x38);
    }
};

QTEST_MAIN(TestLptboard)
#include "test_lptboard.moc"
