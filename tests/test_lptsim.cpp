// SPDX-License-Identifier: MIT
// lptsim as its users run it: a separate command on the shared virtual port.
#include "io/virtual/virtual_port.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <utility>

// Runs the lptsim executable as a child process and checks its output, its exit code and what it
// leaves on the virtual port. Test and child meet in one file, lptpanel-virtual-port, in a
// temporary folder: init() points this process there through XDG_RUNTIME_DIR, and environment()
// does so for the child. QTest calls init() before each test function and each data row, so no
// test may count on a port left by another. One-shot commands go through lptsim(), which waits for
// their end; the watch tests keep a QProcess alive, change the port under it and stop it with
// SIGINT.
class TestLptsim : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;

    // An empty runtime stands for the shared temporary folder; printsThePortsPathAsPlainText()
    // passes a folder of its own. Everything else is inherited from the test's environment.
    QProcessEnvironment environment(const QString& runtime = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.isEmpty() ? runtime_.path() : runtime);
        return env;
    }

    // Keeps the two streams apart, so that a test can insist that a message came on standard
    // error.
    struct Run {
        int exitCode;
        QString out;
        QString err;
    };
    // No shell is involved, so an argument holding an escape or a space reaches lptsim as it
    // stands. Blocks for up to ten seconds, which suits commands that end by themselves; watch
    // needs a signal to end and is started by its tests directly.
    Run lptsim(const QStringList& arguments, const QString& runtime = {}) const {
        QProcess process;
        process.setProcessEnvironment(environment(runtime));
        process.start(LPTSIM_PATH, arguments);
        process.waitForFinished(10000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The inode tells whether a path still names the same file, which equal contents would not
    // show. 0 stands for a failed stat.
    static ino_t inode(const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }

private slots:
    void init() {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        // Nothing a failed test spoilt is left for the next.
        const QString file = runtime_.filePath("lptpanel-virtual-port");
        // The path may hold a folder (from the mkdir damage) or a plain file. Each call deals with
        // one of the two and leaves the other alone, so neither result is checked.
        QDir(file).removeRecursively();
        QFile::remove(file);
    }

    // In these rows exit code 0 is a command carried out and 2 a command line refused. Each
    // refused row has status -1: a bad argument must not touch the port.
    void commands_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("status"); // -1: unchanged
        QTest::addColumn<QString>("says");
        // There is no port file yet, so these are the registers of a fresh port: 64 + 32 + 16 + 8
        // = 120.
        QTest::newRow("no command prints the registers")
            << QStringList{} << 0 << -1 << "status   120  01111000";
        // Eight digits of 0 and 1 are read as binary: 128 + 1 = 129, or 0x81.
        QTest::newRow("binary status")
            << QStringList{"status", "10000001"} << 0 << 0x81 << "status   129  10000001";
        QTest::newRow("decimal status") << QStringList{"status", "255"} << 0 << 255 << "255";
        // Three digits are too few for the binary form, so this is one hundred and one, not 5.
        QTest::newRow("short binary is decimal")
            << QStringList{"status", "101"} << 0 << 101 << "101";
        QTest::newRow("zero") << QStringList{"status", "0"} << 0 << 0 << "00000000";
        QTest::newRow("too large") << QStringList{"status", "256"} << 2 << -1 << "no status byte";
        // One digit too many for binary, and as a decimal number it is far above 255.
        QTest::newRow("nine digits")
            << QStringList{"status", "010101010"} << 2 << -1 << "no status byte";
        QTest::newRow("negative") << QStringList{"status", "-1"} << 2 << -1 << "no status byte";
        QTest::newRow("hexadecimal")
            << QStringList{"status", "0x10"} << 2 << -1 << "no status byte";
        QTest::newRow("no value") << QStringList{"status"} << 2 << -1 << "one value";
        QTest::newRow("unknown") << QStringList{"blink"} << 2 << -1 << "unknown command 'blink'";
        QTest::newRow("watch with an argument")
            << QStringList{"watch", "x"} << 2 << -1 << "watch takes no argument";
        QTest::newRow("reset with an argument")
            << QStringList{"reset", "now"} << 2 << -1 << "reset takes no argument";
        QTest::newRow("status with two values")
            << QStringList{"status", "1", "2"} << 2 << -1 << "status takes one value";
        // lptsim is given a real ESC byte, but the expected text spells it as a backslash, x, 1
        // and B: what a user typed is echoed in printable form.
        QTest::newRow("unknown, with a terminal escape")
            << QStringList{"\x1B[2Jblink"} << 2 << -1 << "unknown command '\\x1B[2Jblink'";
        QTest::newRow("no status byte, with a terminal escape")
            << QStringList{"status", "\x1B[2J"} << 2 << -1 << "'\\x1B[2J' is no status byte";
        QTest::newRow("help") << QStringList{"--help"} << 0 << -1 << "lptsim status VALUE";
    }
    void commands() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(int, status);
        QFETCH(QString, says);
        QFile::remove(runtime_.filePath("lptpanel-virtual-port"));
        const Run run = lptsim(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Both streams are searched as one, so a row need not say where its text appears.
        QVERIFY2((run.out + run.err).contains(says), qPrintable(run.out + run.err));
        QVERIFY(!(run.out + run.err).contains('\x1B'));
        if (exitCode != 0) {
            QVERIFY(run.err.contains("Try 'lptsim --help'"));
        }
        // Opened after the run, so the status is read from the port itself and not taken from
        // lptsim's words.
        lptio::VirtualPort port;
        QCOMPARE(int(port.status()), status < 0 ? int(lptio::VirtualPort::IdleStatus) : status);
    }

    void resetPutsTheIdlePortBackInPlace() {
        lptio::VirtualPort port;
        // Every register is written and one status read is made, so that the checks below see the
        // work of the reset and not a port nobody used.
        port.setData(0xFF);
        port.setStatus(0x00);
        port.setControl(0x01);
        port.readStatus();
        const ino_t before = inode(port.path());
        const Run run = lptsim({"reset"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("data       0  00000000"), qPrintable(run.out));
        QVERIFY2(run.out.contains("status read 0 times"), qPrintable(run.out));
        // Read through the object opened before the reset: a program already on the port has to
        // see the idle values too.
        QCOMPARE(port.data(), 0x00);
        QCOMPARE(port.status(), lptio::VirtualPort::IdleStatus);
        QCOMPARE(port.control(), lptio::VirtualPort::IdleControl);
        // Holds only if status(), called just above, looks at the register without being counted
        // as a read.
        QCOMPARE(port.statusReads(), 0u);
        QCOMPARE(inode(port.path()), before); // the same file, so nothing on the port is split
    }

    void printsThePortsPathAsPlainText() {
        // ESC ] 0 ; text BEL is the sequence that sets a terminal's title. The path comes from the
        // environment, so it can carry such bytes into lptsim's messages.
        const QString folder = runtime_.filePath("\x1B]0;title\x07");
        QVERIFY(QDir().mkdir(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto run = [&] {
            const Run run = lptsim({}, folder);
            return run.out + run.err;
        };
        // Each control byte is expected as a backslash, x and two upper-case hex digits; the other
        // characters stay as they are.
        const QString shown = runtime_.path() + "/\\x1B]0;title\\x07/lptpanel-virtual-port";
        const QString said = run();
        QVERIFY2(said.contains("port file " + shown), qPrintable(said));
        // The first run created the file. Letting others read it makes the second run refuse it,
        // which brings the path into the error message as well.
        QVERIFY(QFile::setPermissions(folder + "/lptpanel-virtual-port",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const QString refused = run();
        QVERIFY2(refused.contains("Cannot open the virtual parallel port " + shown + ": "),
                 qPrintable(refused));
        // The checks above would still pass if the raw bytes were printed somewhere besides the
        // escaped path.
        QVERIFY(!(said + refused).contains('\x1B') && !(said + refused).contains('\x07'));
        QDir(folder).removeRecursively();
    }

    void watchShowsEveryChangeUntilInterrupted() {
        lptio::VirtualPort port;
        port.setData(0x00);
        QProcess watcher;
        watcher.setProcessEnvironment(environment());
        watcher.start(LPTSIM_PATH, {"watch"});
        QVERIFY(watcher.waitForStarted());
        // peek() leaves the output in the buffer, so each retry searches it from the start and
        // finds a text that arrived in two pieces.
        QTRY_VERIFY(watcher.bytesAvailable() > 0 &&
                    QString(watcher.peek(4096)).contains("00000000"));
        // 0xC1 is 128 + 64 + 1 = 193. The lamps run from bit 7 on the left to bit 0 on the right,
        // so the first two and the last are lit.
        port.setData(0xC1);
        QTRY_VERIFY(
            QString(watcher.peek(4096))
                .contains(QStringLiteral(
                    "\u25CF \u25CF \u25CB \u25CB \u25CB \u25CB \u25CB \u25CF   193  11000001")));
        ::kill(pid_t(watcher.processId()), SIGINT);
        QVERIFY(watcher.waitForFinished(5000));
        // A process killed by SIGINT would be reported as CrashExit; a normal exit shows that
        // lptsim handled the signal and ended by itself.
        QCOMPARE(watcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watcher.exitCode(), 0);
    }

    // What is done to the port's file before lptsim starts.
    void spoil(const QString& damage) const {
        const QString file = runtime_.filePath("lptpanel-virtual-port");
        QFile::remove(file);
        if (damage == "mkdir") {
            QVERIFY(QDir().mkdir(file));
            return;
        }
        // Writing through a short-lived port creates a sound file, so that just one thing about it
        // is wrong afterwards.
        lptio::VirtualPort{}.setData(0x00);
        if (damage == "chmod 644") {
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
        } else {
            QVERIFY(QFile::resize(file, 0));
        }
    }
    // Undoes spoil() for the same damage. Only the chmod case keeps the file; the others leave the
    // path empty, and the next VirtualPort has to create it. QTest runs no slot that takes
    // parameters, so spoil() and cure() are plain helpers although they stand among the slots.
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

    // The damage texts are keys that spoil() and cure() compare; no such shell command is run. The
    // second column is the reason expected on standard error.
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

    // Commands that answer once say why they cannot, and end.
    void commandsFailAtOnceOnAPortThatDoesNotAnswer_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QStringList>("arguments");
        const std::pair<QString, QString> damages[] = {{"truncate 0", "it is 0 bytes long"},
                                                       {"mkdir", "it is a folder"}};
        const QStringList commands[] = {{}, {"status", "1"}, {"reset"}};
        // Two damages times three commands make six rows, with names such as "mkdir, lptsim status
        // 1".
        for (const auto& [damage, says] : damages) {
            for (const QStringList& arguments : commands) {
                QTest::addRow("%s, lptsim %s", qPrintable(damage), qPrintable(arguments.join(' ')))
                    << damage << says << arguments;
            }
        }
    }
    void commandsFailAtOnceOnAPortThatDoesNotAnswer() {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        QFETCH(QStringList, arguments);
        spoil(damage);
        const Run run = lptsim(arguments);
        // 1 is a port that cannot be opened, as against 2 for a command line that is refused.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("lptsim: Cannot open the virtual parallel port ") &&
                     run.err.contains(says),
                 qPrintable(run.err));
        cure(damage);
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
        // readAllStandardError() empties the buffer, so every retry appends to err; the count at
        // the end needs the whole text.
        QTRY_VERIFY2((err += QString::fromUtf8(watcher.readAllStandardError())).contains(says),
                     qPrintable(err));
        QCOMPARE(watcher.state(), QProcess::Running);

        cure(damage);
        // Creates the file where cure() left none. 0x5A is 64 + 16 + 8 + 2 = 90.
        lptio::VirtualPort{}.setData(0x5A);
        QTRY_VERIFY2(
            (out += QString::fromUtf8(watcher.readAllStandardOutput())).contains(" 90  01011010"),
            qPrintable(out));

        ::kill(pid_t(watcher.processId()), SIGINT);
        QVERIFY(watcher.waitForFinished(5000));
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
        // out keeps everything shown since the start, so each stage must wait for a value that no
        // earlier one displayed: 0, then 17, then 34.
        const auto shows = [&](const QString& text) {
            out += QString::fromUtf8(watcher.readAllStandardOutput());
            return out.contains(text);
        };
        // No file existed at the start, so watch has to create the port itself; the resize below
        // needs that file.
        QTRY_VERIFY(shows("  0  00000000"));

        QVERIFY(QFile::resize(file, 0));
        QTRY_VERIFY((err += QString::fromUtf8(watcher.readAllStandardError()))
                        .contains("it is 0 bytes long"));
        QCOMPARE(watcher.state(), QProcess::Running);

        // The new file has the old name but is another file. 17 (0x11) can appear only if watch
        // goes back to the path instead of staying with the file it had open.
        QVERIFY(QFile::remove(file));
        lptio::VirtualPort{}.setData(0x11);
        QTRY_VERIFY(shows(" 17  00010001"));

        // Prepared under another name and then moved over the port, so here the path never stops
        // naming a file.
        lptio::VirtualPort(QFile::encodeName(runtime_.filePath("other")).toStdString())
            .setData(0x22);
        // std::rename replaces an existing target on POSIX systems, whereas QFile::rename refuses
        // to.
        QVERIFY(std::rename(QFile::encodeName(runtime_.filePath("other")).constData(),
                            QFile::encodeName(file).constData()) == 0);
        QTRY_VERIFY(shows(" 34  00100010"));

        ::kill(pid_t(watcher.processId()), SIGINT);
        QVERIFY(watcher.waitForFinished(5000));
        QCOMPARE(watcher.exitCode(), 0);
        err += QString::fromUtf8(watcher.readAllStandardError());
        QCOMPARE(err.count("lptsim: "), 1); // told once, not at every look
    }
};

// Builds a main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLptsim)
#include "test_lptsim.moc"
