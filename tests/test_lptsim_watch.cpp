// SPDX-License-Identifier: MIT
// lptsim watch as its users run it: live beside the programs on the virtual
// port, until Ctrl+C. Its one-shot commands are tests/unit/test_lptsim.cpp's.
#include "io/virtual/virtual_port.h"
#include "tests/hang_guard.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

// Runs the built lptsim watch as a child process and checks what it prints while the test changes
// the virtual port under it. Test and watcher meet only through the file lptpanel-virtual-port in
// a private runtime folder, which both find by XDG_RUNTIME_DIR. Each test starts the watcher,
// polls its output up to a deadline, then sends SIGINT and expects exit code 0. One folder serves
// the whole run, so init clears the port's file before each test and must point the environment
// there before a port is opened.
class TestLptsimWatch : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;

    // An empty runtime, the default, means the test's own folder; everything else is inherited
    // from the test.
    QProcessEnvironment environment(const QString& runtime = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.isEmpty() ? runtime_.path() : runtime);
        return env;
    }

private slots:
    void init() {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        // Nothing a failed test spoilt is left for the next.
        const QString file = runtime_.filePath("lptpanel-virtual-port");
        // The mkdir damage can leave a folder at this path, which QFile::remove does not delete,
        // while removeRecursively does nothing to a plain file. So both are tried, and the one
        // that does not fit has no effect.
        QDir(file).removeRecursively();
        QFile::remove(file);
    }

    void watchShowsEveryChangeUntilInterrupted() {
        lptio::VirtualPort port;
        port.setData(0x00);
        QProcess watcher;
        watcher.setProcessEnvironment(environment());
        watcher.start(LPTSIM_PATH, {"watch"});
        QVERIFY(watcher.waitForStarted());
        // Seeing the first lamps before the next write proves that what follows is shown as a
        // change, not as the start state. peek leaves the output in the buffer, so each later
        // check sees it from the beginning, up to 4096 bytes.
        QTRY_VERIFY_WITH_TIMEOUT(watcher.bytesAvailable() > 0 &&
                                     QString(watcher.peek(4096)).contains("00000000"),
                                 HangGuardMs);
        port.setData(0xC1);
        // 0xC1 is 193, or 11000001: bits 7, 6 and 0 are set, so with the highest bit first the
        // lamps one, two and eight are filled.
        QTRY_VERIFY_WITH_TIMEOUT(
            QString(watcher.peek(4096))
                .contains(QStringLiteral(
                    "\u25CF \u25CF \u25CB \u25CB \u25CB \u25CB \u25CB \u25CF   193  11000001")),
            HangGuardMs);
        ::kill(pid_t(watcher.processId()), SIGINT);
        QVERIFY(watcher.waitForFinished(HangGuardMs));
        // Left to itself SIGINT would kill the process, which QProcess reports as CrashExit;
        // NormalExit means that the watcher caught it.
        QCOMPARE(watcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watcher.exitCode(), 0);
    }

    // While a program makes the data lines inputs, the lamps show what the
    // outside drives on them, marked so, and the program's write once they
    // are outputs again.
    void watchShowsTheInputsWhileTheDataLinesAreInputs() {
        lptio::VirtualPort port;
        port.setData(0xC1);
        // The outside value is set while the lines are still outputs, so the first check also
        // shows that it stays hidden until then.
        port.setOutside(0x3C);
        QProcess watcher;
        watcher.setProcessEnvironment(environment());
        watcher.start(LPTSIM_PATH, {"watch"});
        QVERIFY(watcher.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QString(watcher.peek(4096)).contains(" 193  11000001\n"),
                                 HangGuardMs);
        // Bit 5 of a PC parallel port's control register (0x20) turns the data lines into inputs:
        // 0x0C with it is 0x2C. The lamps change from 193 to the outside's 0x3C, 60 or 00111100.
        port.setControl(0x2C);
        QTRY_VERIFY_WITH_TIMEOUT(QString(watcher.peek(4096))
                                     .contains(QStringLiteral("\u25CB \u25CB \u25CF \u25CF "
                                                              "\u25CF \u25CF \u25CB \u25CB    60  "
                                                              "00111100  inputs\n")),
                                 HangGuardMs);
        port.setControl(0x0C);
        // The 193 line from the start is still in the peeked buffer, so contains would pass at
        // once; endsWith demands a new one.
        QTRY_VERIFY_WITH_TIMEOUT(QString(watcher.peek(4096)).endsWith(" 193  11000001\n"),
                                 HangGuardMs);
        ::kill(pid_t(watcher.processId()), SIGINT);
        QVERIFY(watcher.waitForFinished(HangGuardMs));
        QCOMPARE(watcher.exitCode(), 0);
    }

    // What is done to the port's file before lptsim starts.
    void spoil(const QString& damage) const {
        const QString file = runtime_.filePath("lptpanel-virtual-port");
        QFile::remove(file);
        if (damage == "mkdir") {
            // A failed QVERIFY in this helper returns from the helper only; the test that called
            // it goes on, already marked as failed.
            QVERIFY(QDir().mkdir(file));
            return;
        }
        // The write makes a proper port file first, so that there is something to damage.
        lptio::VirtualPort{}.setData(0x00);
        if (damage == "chmod 644") {
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
        } else {
            QVERIFY(QFile::resize(file, 0));
        }
    }
    // Undoes spoil case by case. An emptied file is deleted, not refilled, so the test's next
    // write starts a new one.
    void cure(const QString& damage) const {
        const QString file = runtime_.filePath("lptpanel-virtual-port");
        if (damage == "mkdir") {
            QVERIFY(QDir().rmdir(file));
        } else if (damage == "chmod 644") {
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        } else {
            QVERIFY(QFile::remove(file));
        }
    }

    // damage tells spoil and cure what to do, says is the text expected on standard error. The
    // _data ending keeps QTest from running this as a test of its own.
    void damage_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");
        QTest::newRow("emptied") << "truncate 0"
                                 << "it is 0 bytes long";
        QTest::newRow("readable by others") << "chmod 644"
                                            << "its mode is 0644, not 0600";
        QTest::newRow("a folder in its place") << "mkdir"
                                               << "it is a folder";
    }

    // Started on a port whose file is spoilt, watch says so once and shows the
    // lamps as soon as the file is mended.
    void watchWaitsForAPortThatDoesNotAnswerYet_data() { damage_data(); }
    void watchWaitsForAPortThatDoesNotAnswerYet() {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        spoil(damage);
        QProcess watcher;
        watcher.setProcessEnvironment(environment());
        watcher.start(LPTSIM_PATH, {"watch"});
        QVERIFY(watcher.waitForStarted());
        QString out, err;
        // readAllStandardError empties the buffer and a message may arrive in pieces, so each look
        // appends to err, which is also counted at the end.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (err += QString::fromUtf8(watcher.readAllStandardError())).contains(says),
            qPrintable(err), HangGuardMs);
        QCOMPARE(watcher.state(), QProcess::Running);

        cure(damage);
        lptio::VirtualPort{}.setData(0x5A);
        QTRY_VERIFY2_WITH_TIMEOUT(
            (out += QString::fromUtf8(watcher.readAllStandardOutput())).contains(" 90  01011010"),
            qPrintable(out), HangGuardMs);

        ::kill(pid_t(watcher.processId()), SIGINT);
        QVERIFY(watcher.waitForFinished(HangGuardMs));
        QCOMPARE(watcher.exitCode(), 0);
        err += QString::fromUtf8(watcher.readAllStandardError());
        QCOMPARE(err.count("lptsim: "), 1); // told once, not at every look
    }

    // Emptied, removed, replaced: watch says what is wrong and keeps showing
    // the port that the path names.
    void watchKeepsFollowingThePortWhatBecomesOfItsFile() {
        const QString file = runtime_.filePath("lptpanel-virtual-port");
        QFile::remove(file);
        QProcess watcher;
        watcher.setProcessEnvironment(environment());
        watcher.start(LPTSIM_PATH, {"watch"});
        QVERIFY(watcher.waitForStarted());
        QString out, err;
        // out keeps all that was ever shown, so each step below must wait for a value not seen
        // before: 0, then 17, then 34.
        const auto shows = [&](const QString& text) {
            out += QString::fromUtf8(watcher.readAllStandardOutput());
            return out.contains(text);
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows("  0  00000000"), HangGuardMs);

        // This test has opened no port yet, so the file cut here can only have come from the
        // watcher.
        QVERIFY(QFile::resize(file, 0));
        QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(watcher.readAllStandardError()))
                                     .contains("it is 0 bytes long"),
                                 HangGuardMs);
        QCOMPARE(watcher.state(), QProcess::Running);

        QVERIFY(QFile::remove(file));
        lptio::VirtualPort{}.setData(0x11);
        QTRY_VERIFY_WITH_TIMEOUT(shows(" 17  00010001"), HangGuardMs);

        lptio::VirtualPort(QFile::encodeName(runtime_.filePath("other")).toStdString())
            .setData(0x22);
        // std::rename replaces the existing file in one step, where QFile::rename would refuse to
        // overwrite it.
        QVERIFY(std::rename(QFile::encodeName(runtime_.filePath("other")).constData(),
                            QFile::encodeName(file).constData()) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(shows(" 34  00100010"), HangGuardMs);

        ::kill(pid_t(watcher.processId()), SIGINT);
        QVERIFY(watcher.waitForFinished(HangGuardMs));
        QCOMPARE(watcher.exitCode(), 0);
        err += QString::fromUtf8(watcher.readAllStandardError());
        QCOMPARE(err.count("lptsim: "), 1); // told once, not at every look
    }
};

QTEST_GUILESS_MAIN(TestLptsimWatch)
#include "test_lptsim_watch.moc"
