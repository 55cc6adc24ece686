// SPDX-License-Identifier: MIT
// The built program as a native Wayland client of a headless Weston, on the
// virtual port. Keys come from a test seat inside the compositor, so they
// travel the way a keyboard's do: compositor focus, xkb state, wl_keyboard.
#include "tests/hang_guard.h"

#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

constexpr int WestonLifetimeSeconds = 900;
const QString AppId = QStringLiteral("org.lptpanel.lptpanel");
const QString KeyboardSocket = QStringLiteral("test-keyboard");

struct PortReading {
    int data = -1;
    int statusReads = -1;
};

} // namespace

class TestProgramOnWayland : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;
    QString display_ = QStringLiteral("lptpanel-test-%1").arg(QCoreApplication::applicationPid());
    QProcess weston_;
    QLocalSocket keyboard_;
    // ctest runs this once more on a dense output.
    QString outputScale_ = qEnvironmentVariable("WAYLAND_TEST_OUTPUT_SCALE", "1");

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        return env;
    }

    std::optional<PortReading> readPort() const {
        QProcess lptsim;
        lptsim.setProcessEnvironment(environment());
        lptsim.start(LPTSIM_PATH, {});
        if (!lptsim.waitForFinished(HangGuardMs) || lptsim.exitCode() != 0) {
            return std::nullopt;
        }
        const QString shown = QString::fromUtf8(lptsim.readAllStandardOutput());
        const auto data =
            QRegularExpression(R"(^data +(\d+) )", QRegularExpression::MultilineOption)
                .match(shown);
        const auto reads = QRegularExpression(R"(status read (\d+) times)").match(shown);
        if (!data.hasMatch() || !reads.hasMatch()) {
            return std::nullopt;
        }
        return PortReading{data.captured(1).toInt(), reads.captured(1).toInt()};
    }

    int data() const { return readPort().value_or(PortReading{}).data; }
    int statusReads() const { return readPort().value_or(PortReading{}).statusReads; }

    QString ask(const QString& request) {
        keyboard_.write(request.toUtf8() + '\n');
        if (!keyboard_.waitForBytesWritten(HangGuardMs)) {
            return {};
        }
        while (!keyboard_.canReadLine()) {
            if (!keyboard_.waitForReadyRead(HangGuardMs)) {
                return {};
            }
        }
        return QString::fromUtf8(keyboard_.readLine()).trimmed();
    }

    QString focus() { return ask(QStringLiteral("focus")); }

    // The compositor listens once it has loaded its modules.
    bool connectKeyboard() {
        keyboard_.abort();
        keyboard_.connectToServer(runtime_.filePath(KeyboardSocket));
        return keyboard_.waitForConnected(200);
    }

private slots:
    void initTestCase() {
        QVERIFY(runtime_.isValid());
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_TEST_KEYBOARD_SOCKET", KeyboardSocket);
        env.remove("WAYLAND_DISPLAY");
        weston_.setProcessEnvironment(env);
        weston_.setProcessChannelMode(QProcess::MergedChannels);
        // timeout(1) ends the compositor even if this test never gets to.
        weston_.start(TIMEOUT_PATH,
                      {"--kill-after=5", QString::number(WestonLifetimeSeconds), WESTON_PATH,
                       "--backend=headless-backend.so", "--socket=" + display_, "--no-config",
                       "--idle-time=0", "--scale=" + outputScale_,
                       "--modules=" + QStringLiteral(KEYBOARD_MODULE_PATH)});
        QVERIFY(weston_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(connectKeyboard(), HangGuardMs);
        QCOMPARE(focus(), QString("focus none"));
    }

    void cleanupTestCase() {
        keyboard_.disconnectFromServer();
        weston_.terminate();
        QVERIFY(weston_.waitForFinished(HangGuardMs));
        QCOMPARE(weston_.exitStatus(), QProcess::NormalExit);
    }

    void init() { QFile::remove(runtime_.filePath("lptpanel-virtual-port")); }

    // Start up, poll, write what was typed on Alt+E, and end as asked: Alt+S writes 0
    // first; the compositor's close (a desktop's close button, Alt+F4) writes nothing.
    void pollsWritesOnAltEAndEnds_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("dataAtEnd");
        QTest::newRow("Alt+S") << "keys alt+s" << 0;
        QTest::newRow("closed by the compositor") << "close" << 0b10100101;
    }
    void pollsWritesOnAltEAndEnds() {
        QFETCH(QString, ending);
        QFETCH(int, dataAtEnd);
        QProcess program;
        QProcessEnvironment env = environment();
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("WAYLAND_DISPLAY", display_);
        env.remove("DISPLAY");
        env.insert("LD_LIBRARY_PATH", VIRTUAL_LIBRARY_DIR);
#ifdef LSAN_SUPPRESSIONS
        // Whole stacks, so that leaks inside Qt's Wayland plugin are known by their libraries.
        env.insert("LSAN_OPTIONS", "fast_unwind_on_malloc=0:suppressions=" LSAN_SUPPRESSIONS);
#endif
        program.setProcessEnvironment(env);
        program.start(LPTPANEL_PATH, {});
        QVERIFY(program.waitForStarted());
        auto stderrOnFailure = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
            if (QTest::currentTestFailed()) {
                qWarning("lptpanel said: %s\nweston said: %s",
                         program.readAllStandardError().data(), weston_.readAll().data());
            }
        });

        QTRY_COMPARE_WITH_TIMEOUT(focus(), "focus " + AppId, HangGuardMs);
        // Drawn at the output's scale, not scaled up by the compositor.
        QTRY_VERIFY_WITH_TIMEOUT(ask("surface").endsWith(" scale " + outputScale_), HangGuardMs);
        const int readsBefore = statusReads();
        QVERIFY(readsBefore >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(statusReads() >= readsBefore + 6, HangGuardMs);
        QCOMPARE(data(), 0);

        // The focus starts on the write button; Tab moves it to the entry.
        QCOMPARE(ask("keys tab 1 0 1 0 0 1 0 1 return"), QString("ok"));
        // A few ticks later the keys have long been served: Enter in the entry wrote nothing.
        const int readsAfterKeys = statusReads();
        QTRY_VERIFY_WITH_TIMEOUT(statusReads() >= readsAfterKeys + 4, HangGuardMs);
        QCOMPARE(data(), 0);
        QCOMPARE(ask("keys alt+e"), QString("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(data(), 0b10100101, HangGuardMs);

        QCOMPARE(ask(ending), QString("ok"));
        QVERIFY(program.waitForFinished(HangGuardMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(data(), dataAtEnd);
        QTRY_COMPARE_WITH_TIMEOUT(focus(), QString("focus none"), HangGuardMs);
    }
};

QTEST_GUILESS_MAIN(TestProgramOnWayland)
#include "test_program_on_wayland.moc"
