// SPDX-License-Identifier: MIT
// The messages of lptsim, the port library and the binding as a user meets
// them: in the language the locale asks for, Spanish where it asks for
// neither, and in English where no catalog is installed beside the program.
#include "tests/hang_guard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Without XDG_RUNTIME_DIR the virtual port cannot even be found.
const QString SpanishNoFolder = "No se puede abrir el puerto paralelo virtual "
                                "lptpanel-virtual-port: XDG_RUNTIME_DIR no indica una carpeta: ";
const QString EnglishNoFolder = "Cannot open the virtual parallel port lptpanel-virtual-port: "
                                "XDG_RUNTIME_DIR is not set to a folder: ";

// "NAME=value NAME=value" over an environment with no locale of its own.
QProcessEnvironment environment(const QString& settings) {
    // The rest of the environment is kept. The variables that choose a language go, so that the
    // tester's own locale cannot decide a row; XDG_RUNTIME_DIR goes too, as its absence brings
    // about the failure whose message most rows look for.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "XDG_RUNTIME_DIR"}) {
        env.remove(name);
    }
    // Settings are split at blanks, so no value may hold one. "LANGUAGE=en LANG=es_ES.UTF-8" sets
    // two variables, and an empty string sets none, as the row with no locale at all needs.
    for (const QString& setting : settings.split(' ', Qt::SkipEmptyParts)) {
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    }
    return env;
}

// Returns standard output followed by standard error, whichever was written first; the exit code
// is not looked at. A program that cannot be started or outlasts HangGuardMs yields "did not
// finish", which holds none of the expected texts, so the row fails and shows it.
QString run(const QString& program, const QStringList& arguments, const QString& settings,
            const QString& folder = QDir::rootPath()) {
    QProcess process;
    process.setProcessEnvironment(environment(settings));
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(HangGuardMs)) {
        return "did not finish";
    }
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Creates the missing folders above the target first. QFile::copy refuses to replace an existing
// file, so a second copy to the same place returns false. The source's permissions are set on the
// result because a copied program has to be executable.
bool copy(const QString& from, const QString& to) {
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::permissions(from));
}

// Gives both the source and the target of a copy: prefix "/p" and language "es" make
// /p/share/locale/es/LC_MESSAGES/lptpanel.mo.
QString catalog(const QString& prefix, const char* language) {
    return prefix + "/share/locale/" + language + "/LC_MESSAGES/lptpanel.mo";
}

} // namespace

class TestMessagesInLanguage : public QObject {
    Q_OBJECT

    QTemporaryDir scratch_;

private slots:
    void followsTheLocale_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("says");
        const QString lptsim = LPTSIM_PATH;
        const QStringList none;
        QTest::newRow("Spanish") << lptsim << none << "LANG=es_ES.UTF-8"
                                 << "lptsim: " + SpanishNoFolder;
        QTest::newRow("English") << lptsim << none << "LANG=en_US.UTF-8"
                                 << "lptsim: " + EnglishNoFolder;
        QTest::newRow("C locale") << lptsim << none << "LANG=C" << SpanishNoFolder;
        QTest::newRow("C.UTF-8 locale") << lptsim << none << "LC_ALL=C.UTF-8" << SpanishNoFolder;
        QTest::newRow("no locale at all") << lptsim << none << "" << SpanishNoFolder;
        QTest::newRow("another language")
            << lptsim << none << "LANG=fr_FR.UTF-8" << SpanishNoFolder;
        // In gettext's order LC_MESSAGES outranks LANG, LC_ALL outranks LC_MESSAGES, and LANGUAGE
        // is consulted before them. Each of these three rows sets two variables that disagree and
        // expects the language of the stronger one.
        QTest::newRow("LC_MESSAGES over LANG")
            << lptsim << none << "LANG=es_ES.UTF-8 LC_MESSAGES=en_GB.UTF-8" << EnglishNoFolder;
        QTest::newRow("LC_ALL over LC_MESSAGES")
            << lptsim << none << "LC_ALL=es_MX.UTF-8 LC_MESSAGES=en_GB.UTF-8" << SpanishNoFolder;
        QTest::newRow("LANGUAGE over LANG")
            << lptsim << none << "LANGUAGE=en LANG=es_ES.UTF-8" << EnglishNoFolder;
        // The argument holds a real escape byte; the doubled backslash in the expected text stands
        // for the four visible characters \x1B that must replace it.
        QTest::newRow("lptsim's own message, outside text still printable")
            << lptsim << QStringList{"\x1B[2Jblink"} << "LANG=es_ES.UTF-8"
            << "lptsim: orden desconocida '\\x1B[2Jblink'\nPrueba 'lptsim --help'.\n";
        QTest::newRow("lptsim's help") << lptsim << QStringList{"--help"} << "LANG=C"
                                       << "lptsim status VALOR    fija el registro de estado";
        QTest::newRow("the library, in Spanish")
            << PORT_CALL_PATH << QStringList{VIRTUAL_LIBRARY_PATH} << "LANG=es_ES.UTF-8"
            << SpanishNoFolder;
        QTest::newRow("the library, in English")
            << PORT_CALL_PATH << QStringList{VIRTUAL_LIBRARY_PATH} << "LANG=en_US.UTF-8"
            << EnglishNoFolder;
        QTest::newRow("the library through the binding")
            << BINDING_CALL_PATH << QStringList{VIRTUAL_LIBRARY_PATH} << "LANG=es_ES.UTF-8"
            << SpanishNoFolder;
        // The expected text stops at the opening bracket because the folders listed after it
        // depend on where the test runs.
        QTest::newRow("the binding's own message, in Spanish")
            << BINDING_CALL_PATH << QStringList{"libnone.so"} << "LANG=es_ES.UTF-8"
            << "No se puede acceder al puerto paralelo: la biblioteca de puerto libnone.so no "
               "está en ninguna de las carpetas buscadas (";
        QTest::newRow("the binding's own message, in English")
            << BINDING_CALL_PATH << QStringList{"libnone.so"} << "LANG=en_US.UTF-8"
            << "Cannot reach the parallel port: the port library libnone.so is in none of the "
               "folders searched (";
    }
    void followsTheLocale() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, settings);
        QFETCH(QString, says);
        const QString said = run(program, arguments, settings);
        QVERIFY2(said.contains(says), qPrintable(said));
    }

    // Programs and libraries copied into installations of their own: each finds
    // the catalogs under its own prefix, and only there.
    void catalogIsFoundUnderTheOwnPrefix_data() {
        QTest::addColumn<QString>("file");   // copied from the build tree
        QTest::addColumn<QString>("placed"); // below the new prefix
        QTest::addColumn<bool>("catalogs");  // installed under the new prefix
        QTest::addColumn<QString>("says");
        const QString lptsim = LPTSIM_PATH;
        const QString library = VIRTUAL_LIBRARY_PATH;
        // Each row runs with a Spanish locale, so an English message here points to a missing
        // catalog and not to the settings.
        QTest::newRow("program with catalogs") << lptsim << "bin/lptsim" << true << SpanishNoFolder;
        QTest::newRow("program without") << lptsim << "bin/lptsim" << false << EnglishNoFolder;
        QTest::newRow("library with catalogs")
            << library << "lib/lptpanel/virtual/libio.so" << true << SpanishNoFolder;
        QTest::newRow("library without")
            << library << "lib/lptpanel/virtual/libio.so" << false << EnglishNoFolder;
    }
    void catalogIsFoundUnderTheOwnPrefix() {
        QFETCH(QString, file);
        QFETCH(QString, placed);
        QFETCH(bool, catalogs);
        QFETCH(QString, says);
        // The row's name becomes the prefix, so each row has an installation of its own: "program
        // without" does not see the catalog copied for "program with catalogs".
        const QString prefix = scratch_.filePath(QTest::currentDataTag());
        QVERIFY(copy(file, prefix + "/" + placed));
        if (catalogs) {
            QVERIFY(copy(catalog(CATALOG_PREFIX, "es"), catalog(prefix, "es")));
        }
        // A catalog where the program runs is none of its own.
        const QString elsewhere = scratch_.filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere + "/bin"));
        // The rows share this folder and it outlives each of them, while copy() fails on an
        // existing file; hence only the first row to run puts the catalog here.
        if (!QFile::exists(catalog(elsewhere, "es"))) {
            QVERIFY(copy(catalog(CATALOG_PREFIX, "es"), catalog(elsewhere, "es")));
        }
        const bool isLibrary = placed.startsWith("lib/");
        // A program is run as it stands; a library needs PORT_CALL_PATH to load it, with the
        // copy's path as the argument. Both start in elsewhere/bin, where a search relative to the
        // working directory would find Spanish and break the two rows that expect English.
        const QString said = run(isLibrary ? PORT_CALL_PATH : prefix + "/" + placed,
                                 isLibrary ? QStringList{prefix + "/" + placed} : QStringList{},
                                 "LANG=es_ES.UTF-8", elsewhere + "/bin");
        QVERIFY2(said.contains(says), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestMessagesInLanguage)
#include "test_messages_in_language.moc"
