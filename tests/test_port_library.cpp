// SPDX-License-Identifier: MIT
#include "port/library_search_posix.h"
#include "port/port_error.h"
#include "port/port_library.h"
#include "tests/fakes/fake_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <optional>

using port::PortError;
using port::PortLibrary;

namespace {

// RTLD_NOLOAD returns a handle only if the library is already in the process, so asking does not
// load it. The handle counts as one more reference and is closed again, or the check itself would
// keep the library loaded.
bool isLoaded(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// Runs call and returns the PortError's message, failing the test if it did not throw.
QString failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PortError& error) {
        return QString::fromUtf8(error.what());
    }
    // An empty string tells the caller that nothing was thrown. The tests use it both ways, to
    // demand a failure and to demand success.
    return {};
}

// Sets LD_LIBRARY_PATH (or unsets it, for nullopt) for one test and puts it back after.
class ScopedLibraryPath {
public:
    explicit ScopedLibraryPath(const std::optional<QByteArray>& value) {
        // The value is copied because setenv may invalidate the pointer that getenv returned.
        // Where the variable was unset, previous_ stays nullopt and the destructor unsets it again
        // instead of leaving it empty.
        if (const char* previous = std::getenv("LD_LIBRARY_PATH")) {
            previous_ = QByteArray(previous);
        }
        set(value);
    }
    ~ScopedLibraryPath() { set(previous_); }
    ScopedLibraryPath(const ScopedLibraryPath&) = delete;
    ScopedLibraryPath& operator=(const ScopedLibraryPath&) = delete;

private:
    static void set(const std::optional<QByteArray>& value) {
        if (value) {
            setenv("LD_LIBRARY_PATH", value->constData(), 1);
        } else {
            unsetenv("LD_LIBRARY_PATH");
        }
    }
    std::optional<QByteArray> previous_;
};

// The test program runs from bin/ of a program folder; its own library folder is beside it.
QString programLibraryFolder() {
    // cleanPath folds the ".." in the text: with lib/x as PRIVATE_LIBDIR, /p/bin becomes /p/lib/x.
    // A message under test is compared with this string, so its spelling matters and not just the
    // folder it leads to.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../" + PRIVATE_LIBDIR);
}

} // namespace

class TestPortLibrary : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // A private copy, so that each test loads a library of its own.
    QString copyOfFake(const QString& fileName, const QString& source = FAKE_PORT_PATH) {
        const QString path = dir_.filePath(fileName);
        // A real copy is needed, not a link: the dynamic loader recognises a file it has already
        // loaded and would hand back the same library, earlier recorded calls included. QVERIFY
        // does not fit in a function that returns a value, hence qFatal.
        if (!QFile::copy(source, path)) {
            qFatal("cannot copy the fake port library");
        }
        return path;
    }

private slots:
    void loadsNothingBeforeTheFirstCallAndRecordsCalls() {
        const QString path = copyOfFake("librecording.so");
        PortLibrary library(QFile::encodeName(path).toStdString());
        QVERIFY(!isLoaded(path));

        library.PortOut(888, 0xA5);
        QVERIFY(isLoaded(path));
        // Although created after the first PortOut, the fake shows that call among the three
        // below: the binding and the fake meet in one loaded library, found by the same path.
        FakePort fake(path.toStdString());
        fake.queueStatus(0x7F);
        QCOMPARE(int(library.PortIn(889)), 0x7F);
        library.PortOut(888, 0xA5);

        const auto calls = fake.calls();
        QCOMPARE(calls.size(), 3u);
        QCOMPARE(calls[0].operation, 'o');
        QCOMPARE(calls[0].port, 888);
        QCOMPARE(calls[0].value, 0xA5);
        QCOMPARE(calls[1].operation, 'i');
        QCOMPARE(calls[1].port, 889);
        QCOMPARE(calls[2].operation, 'o');
    }

    void resolvedEntryPointsStayResolved() {
        const QString path = copyOfFake("libkept.so");
        PortLibrary library(QFile::encodeName(path).toStdString());
        library.PortOut(888, 1);
        // Both entry points must be used before the file goes, because each is resolved on its
        // own, as the "no PortIn" row below shows. After the removal the calls have to do without
        // the file.
        library.PortIn(889);
        QVERIFY(QFile::remove(path));
        library.PortOut(888, 2);
        library.PortIn(889);
    }

    // The contents column chooses the case: empty creates no file, a leading '/' names a library
    // to copy, and anything else is written as the file's text.
    void failedResolutionThrowsEveryTime_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("contents");
        QTest::addColumn<bool>("portOutWorks");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("missing") << "libmissing.so" << QString() << false << "libmissing.so";
        QTest::newRow("not a library") << "libtext.so"
                                       << "not a shared object\n"
                                       << false << "libtext.so";
        QTest::newRow("no PortIn")
            << "libnoportin.so" << FAKE_PORT_WITHOUT_PORTIN_PATH << true << "PortIn";
    }
    void failedResolutionThrowsEveryTime() {
        QFETCH(QString, fileName);
        QFETCH(QString, contents);
        QFETCH(bool, portOutWorks);
        QFETCH(QString, mentions);
        QString path = dir_.filePath(fileName);
        if (contents.startsWith('/')) {
            path = copyOfFake(fileName, contents);
        } else if (!contents.isEmpty()) {
            // The file is closed, and its buffer flushed, at the end of this block, before the
            // library is first loaded below.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents.toUtf8());
        }
        PortLibrary library(QFile::encodeName(path).toStdString());
        // The second attempt shows that a failed lookup is not remembered as done: it must throw
        // again, with a message that meets the same conditions.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const QString message = failureOf([&] { library.PortIn(889); });
            QVERIFY2(message.contains(mentions), qPrintable(message));
            QVERIFY2(message.startsWith("Cannot reach the parallel port: "), qPrintable(message));
        }
        const QString outFailure = failureOf([&] { library.PortOut(888, 1); });
        // PortOut can work although PortIn is missing, as the two are resolved separately; only
        // the "no PortIn" row expects that.
        QCOMPARE(outFailure.isEmpty(), portOutWorks);
    }

    // A file name is outside text: escapes, not raw control characters, reach the message.
    void messageShowsTheFileNamePrintably() {
        const QString path = dir_.filePath(QString::fromUtf8("lib\x1B[2Jgone\n.so"));
        PortLibrary library(QFile::encodeName(path).toStdString());
        const QString message = failureOf([&] { library.PortOut(888, 1); });
        QVERIFY2(message.contains("lib\\x1B[2Jgone\\n.so"), qPrintable(message));
        QVERIFY2(!message.contains(QChar(0x1B)) && !message.contains('\n'), qPrintable(message));
    }

    void libraryThatAppearsLaterIsFound() {
        const QString path = dir_.filePath("liblate.so");
        PortLibrary library(QFile::encodeName(path).toStdString());
        // The write of 3 fails as there is no file yet, and it is not repeated later: the fake
        // records the 4 alone.
        QVERIFY(!failureOf([&] { library.PortOut(888, 3); }).isEmpty());
        copyOfFake("liblate.so");
        library.PortOut(888, 4);
        FakePort fake(path.toStdString());
        QCOMPARE(fake.writes(), (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{888, 4}}));
    }

    void reportedFailureFailsTheCall() {
        const QString path = copyOfFake("libfailing.so");
        PortLibrary library(QFile::encodeName(path).toStdString());
        // This call loads the library before the fake is attached to it. From then on fail() makes
        // both operations report the given message, which must arrive word for word, without the
        // "Cannot reach" opening of a failed load; fail(nullptr) ends that.
        library.PortIn(889);
        FakePort fake(path.toStdString());
        const char* message = "Cannot open /dev/parport0: permission denied: join group lp";
        fake.fail(message);
        QCOMPARE(failureOf([&] { library.PortOut(888, 9); }), QString(message));
        QCOMPARE(failureOf([&] { library.PortIn(889); }), QString(message));
        fake.fail(nullptr);
        library.PortOut(888, 9);
        // One write, not two: the refused PortOut left no record.
        QCOMPARE(fake.writes().size(), 1u);
    }

    void searchesAbsoluteFoldersThenTheProgramsOwn_data() {
        QTest::addColumn<QString>("ldLibraryPath");
        QTest::addColumn<QString>("programFile");
        QTest::addColumn<QStringList>("folders");
        const QStringList own{"/opt/lptpanel/lib/lptpanel"};
        QTest::newRow("unset or empty") << ""
                                        << "/opt/lptpanel/bin/lptpanel" << own;
        QTest::newRow("trailing colon: the common case")
            << "/usr/local/lib:"
            << "/opt/lptpanel/bin/lptpanel" << QStringList{"/usr/local/lib", own[0]};
        // Split at both ':' and ';', as the dynamic loader does, this gives "", ".", "lib", "",
        // "./x", "/a", "b", "/c" and ""; only /a and /c are absolute.
        QTest::newRow("empty and relative elements")
            << ":.:lib::./x:/a;b;/c:"
            << "/opt/lptpanel/bin/lptpanel" << QStringList{"/a", "/c", own[0]};
        QTest::newRow("the program's file unknown") << "/a"
                                                    << "" << QStringList{"/a"};
    }
    void searchesAbsoluteFoldersThenTheProgramsOwn() {
        QFETCH(QString, ldLibraryPath);
        QFETCH(QString, programFile);
        QFETCH(QStringList, folders);
        QStringList found;
        // The variable's value and the program's file are passed as arguments, so no row has to
        // touch the environment. From /opt/lptpanel/bin/lptpanel the result goes up past bin and
        // adds lib/lptpanel.
        for (const std::string& folder : port::libraryFolders(
                 ldLibraryPath.toStdString(), programFile.toStdString(), "lib/lptpanel")) {
            found << QString::fromStdString(folder);
        }
        QCOMPARE(found, folders);
    }

    // With no LD_LIBRARY_PATH the default name comes from the program's own
    // library folder, found from the running program's file (in the build
    // tree as when installed), whatever the sanitizers do to dlopen.
    void bareNameIsFoundInTheProgramsOwnLibraryFolder() {
        ScopedLibraryPath unset(std::nullopt);
        QCOMPARE(QFileInfo(PROGRAM_FOLDER_FAKE_PATH).absolutePath(), programLibraryFolder());
        PortLibrary library;
        library.PortOut(888, 0x42);
        FakePort fake(PROGRAM_FOLDER_FAKE_PATH);
        // Only the last write is compared: this fake is the one in the program's own folder, not a
        // private copy, so it may hold writes from elsewhere in the process.
        QCOMPARE(fake.writes().back(), (std::pair<std::uint16_t, std::uint8_t>{888, 0x42}));
    }

    void absoluteLibraryPathFolderComesFirst() {
        QVERIFY(QDir(dir_.path()).mkpath("first"));
        const QString path = copyOfFake("first/libio.so");
        // The relative and the empty element come first and must be passed over. The copy is
        // called libio.so because a PortLibrary built without a name looks for that file.
        ScopedLibraryPath first("relative::" + QFile::encodeName(dir_.filePath("first")));
        PortLibrary library;
        library.PortOut(888, 0x17);
        QVERIFY(isLoaded(path));
        FakePort fake(path.toStdString());
        QCOMPARE(fake.writes(), (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{888, 0x17}}));
    }

    void missingLibrarySaysWhereItLooked() {
        ScopedLibraryPath path(QByteArray("/nonexistent/one::relative"));
        PortLibrary library("libabsent.so");
        const QString message = failureOf([&] { library.PortIn(889); });
        QVERIFY2(message.startsWith("Cannot reach the parallel port: the port library "
                                    "libabsent.so is in none of the folders searched (" +
                                    QString("/nonexistent/one, ") + programLibraryFolder() + ")"),
                 qPrintable(message));
        QVERIFY2(!message.contains("relative"), qPrintable(message));
    }

    // The dynamic loader takes an empty or relative LD_LIBRARY_PATH element
    // from the current directory; the binding never does.
    void bareNameIgnoresTheCurrentDirectory_data() {
        QTest::addColumn<std::optional<QByteArray>>("ldLibraryPath");
        QTest::newRow("unset") << std::optional<QByteArray>();
        QTest::newRow("empty") << std::optional<QByteArray>("");
        QTest::newRow("trailing colon") << std::optional<QByteArray>("/usr/local/lib:");
        QTest::newRow("leading colon") << std::optional<QByteArray>(":/usr/local/lib");
        QTest::newRow("dot") << std::optional<QByteArray>(".");
        QTest::newRow("relative folder") << std::optional<QByteArray>("here");
    }
    void bareNameIgnoresTheCurrentDirectory() {
        QFETCH(std::optional<QByteArray>, ldLibraryPath);
        QTemporaryDir current;
        QVERIFY(QDir(current.path()).mkpath("here"));
        const QString copy = current.filePath("libonlyhere.so");
        const QString nested = current.filePath("here/libonlyhere.so");
        QVERIFY(QFile::copy(FAKE_PORT_PATH, copy) && QFile::copy(FAKE_PORT_PATH, nested));
        ScopedLibraryPath path(ldLibraryPath);
        const QString previous = QDir::currentPath();
        // The folder holds the library both directly and in "here", so a search of the current
        // directory, or of "here" below it, would find one.
        QDir::setCurrent(current.path());
        PortLibrary library("libonlyhere.so");
        const QString message = failureOf([&] { library.PortOut(888, 1); });
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // later tests in a folder that is about to be deleted.
        QDir::setCurrent(previous);
        QVERIFY2(!message.isEmpty(), "a library in the current directory was loaded");
        QVERIFY(!isLoaded(copy) && !isLoaded(nested));
    }
};

// applicationDirPath needs the QCoreApplication that this macro creates.
QTEST_GUILESS_MAIN(TestPortLibrary)
#include "test_port_library.moc"
