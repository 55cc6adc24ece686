// SPDX-License-Identifier: MIT
// The program on the virtual port's library: in-process through the window,
// and as the built executable started by itself.
#include "app/qt/error_report.h"
#include "app/qt/form1.h"
#include "io/virtual/virtual_port.h"
#include "port/port_library.h"
#include "tests/hang_guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <csignal>
#include <cstdio>

// Checks the program and the virtual port's library together, once in-process by clicking through
// Form1 and otherwise as the built executable in a child process. The tests look at the port from
// outside, through lptsim or a VirtualPort of their own, over the file in the runtime folder that
// init selects. Tests of the started program wait on the port's count of status reads to know that
// it is polling, then end it with SIGTERM and judge the ending by endedByTerm.
class TestProgramOnVirtualPort : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;

    // Runs lptsim to its end and returns its standard output. A failure is added to that text
    // instead of failing here, so it shows up in the caller's message.
    QString lptsim(const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        process.setProcessEnvironment(env);
        process.start(LPTSIM_PATH, arguments);
        const bool finished = process.waitForFinished(HangGuardMs);
        QString shown = QString::fromUtf8(process.readAllStandardOutput());
        // What a failing lptsim said goes into whatever check reads its report.
        if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            // Status -1 stands for a run that did not finish in time.
            shown += QString("\nlptsim %1 failed (status %2):\n%3")
                         .arg(arguments.join(' '))
                         .arg(finished ? process.exitCode() : -1)
                         .arg(QString::fromUtf8(process.readAllStandardError()));
        }
        return shown;
    }

    // Ends the program as a logout does: "" when SIGTERM alone ended it, else
    // how it ended and all it said (a crash or a sanitizer's report before).
    static QString endedByTerm(QProcess& program) {
        // On Unix terminate sends SIGTERM. Two endings count as good: death by that signal, which
        // QProcess reports as CrashExit with the signal's number as exit code, or a handled signal
        // and exit code 0.
        program.terminate();
        const bool finished = program.waitForFinished(HangGuardMs);
        const QString said = QString::fromUtf8(program.readAllStandardError());
        const bool byTerm = program.exitStatus() == QProcess::CrashExit
                                ? program.exitCode() == SIGTERM
                                : program.exitCode() == 0;
        // The undefined behaviour sanitizer can print its runtime error and let the program run
        // on, so a good exit code alone is not enough.
        if (finished && byTerm && !said.contains("Sanitizer") && !said.contains("runtime error")) {
            return {};
        }
        return QString("%1, %2 status %3; its stderr:\n%4")
            .arg(finished ? "it ended" : "it did not end")
            .arg(program.exitStatus() == QProcess::CrashExit ? "signal" : "exit")
            .arg(program.exitCode())
            .arg(said);
    }

    // The built program, by itself, on the virtual port's library.
    void start(QProcess& program) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the program open its window on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        // The loader searches this folder ahead of the system's, so a library asked for by bare
        // name is found here first. insert replaces an inherited value.
        env.insert("LD_LIBRARY_PATH", VIRTUAL_LIBRARY_DIR);
        program.setProcessEnvironment(env);
        program.start(LPTPANEL_PATH, {});
    }

private slots:
    void init() {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        // The count of reads is kept with the port's file; one left by an earlier test would
        // satisfy the waits below before the program had polled.
        QFile::remove(runtime_.filePath("lptpanel-virtual-port"));
    }

    void writesLandAndStatusReachesTheReadPanel() {
        QStringList failures;
        port::PortLibrary library(VIRTUAL_LIBRARY_PATH);
        // Messages go into failures, where the test can check them. library is declared before
        // form and so outlives it.
        Form1 form(library,
                   {[&](QWidget*, const QString& message) { failures << message; }, [](int) {}});
        form.show();
        auto* text1 = form.findChild<QLineEdit*>("Text1");
        auto* text2 = form.findChild<QLineEdit*>("Text2");
        auto* text3 = form.findChild<QLineEdit*>("Text3");

        text1->setText("10101010");
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(form.findChild<QLabel*>("Label5")->text(), QString("170"));
        // Another process reads the port here, so a match proves that the click's write (128 + 32
        // + 8 + 2 = 170) left the form and reached the shared file.
        QVERIFY2(lptsim({}).contains("data     170  10101010"), qPrintable(lptsim({})));

        // No one has set a status yet, so this is a new port's own value, which reaches the panel
        // without a click.
        QTRY_COMPARE_WITH_TIMEOUT(text2->text(), QString("01111000"), HangGuardMs);
        lptsim({"status", "00000001"});
        QTRY_COMPARE_WITH_TIMEOUT(text2->text(), QString("00000001"), HangGuardMs);
        QCOMPARE(text3->text(), QString("1"));
    }

    void startedProgramPollsAndWritesNothingAtStart() {
        lptio::VirtualPort port;
        // Written before the program starts, so that a write of its own at start would show as a
        // changed value.
        port.setData(0x5A);
        QProcess program;
        start(program);
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(port.statusReads() >= 4, HangGuardMs);
        QCOMPARE(port.data(), 0x5A);
        const QString ended = endedByTerm(program);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
        // Compared again after the end, since a write on the way out would be just as wrong.
        QCOMPARE(port.data(), 0x5A);
    }

    // Started with its standard streams closed (lptpanel-virtual >&- 2>&-), it
    // runs with /dev/null there, so that no file it opens takes their place.
    void startedWithClosedStandardStreamsHasDevNullThere() {
        lptio::VirtualPort port;
        QProcess program;
        // This runs in the child after QProcess has set up its pipes and before exec, so the
        // closed descriptors stay closed. After a fork only calls such as close may be made here.
        program.setChildProcessModifier([] {
            close(STDIN_FILENO);
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        });
        start(program);
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(port.statusReads() >= 2, HangGuardMs); // running its ticks
        for (int stream = 0; stream <= 2; ++stream) {
            // Each entry in /proc/PID/fd is a symbolic link to what the descriptor has open.
            const QString fd = QString("/proc/%1/fd/%2").arg(program.processId()).arg(stream);
            QCOMPARE(QFile::symLinkTarget(fd), QString("/dev/null"));
        }
        // With its standard error closed the program can report nothing, so here only the way it
        // ended counts.
        const QString ended = endedByTerm(program);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
    }

    // The port's file emptied, removed, then replaced under the running
    // program: it keeps running and polls whichever file the path names.
    void startedProgramFollowsThePortWhatBecomesOfItsFile() {
        const QString file = runtime_.filePath("lptpanel-virtual-port");
        const std::string path = QFile::encodeName(file).toStdString();
        QProcess program;
        start(program);
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(lptio::VirtualPort(path).statusReads() >= 2, HangGuardMs);

        QVERIFY(QFile::resize(file, 0));
        QTest::qWait(350); // three ticks on the emptied file
        // qWait ran the event loop, without which QProcess would not notice an exit and would
        // still say Running.
        QCOMPARE(program.state(), QProcess::Running);

        QVERIFY(QFile::remove(file));
        // Each look opens the path afresh. Reads counted in the removed file are gone with it, so
        // these two were made since.
        QTRY_VERIFY_WITH_TIMEOUT(lptio::VirtualPort(path).statusReads() >= 2, HangGuardMs);

        const std::string other = QFile::encodeName(runtime_.filePath("other")).toStdString();
        lptio::VirtualPort(other).setData(0x5A);
        QCOMPARE(std::rename(other.c_str(), path.c_str()), 0);
        // Opened after the rename, so it is the replacement. The program never saw that file under
        // its old name, so the reads counted in it come after the move.
        lptio::VirtualPort replaced(path);
        QTRY_VERIFY_WITH_TIMEOUT(replaced.statusReads() >= 2, HangGuardMs);
        QCOMPARE(replaced.data(), 0x5A);
        QCOMPARE(program.state(), QProcess::Running);
        const QString ended = endedByTerm(program);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
    }
};

// The in-process test shows widgets, which need a QApplication.
QTEST_MAIN(TestProgramOnVirtualPort)
#include "test_program_on_virtual_port.moc"
