// SPDX-License-Identifier: MIT
#include "text/catalog_location.h"
#include "text/message_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <map>
#include <string>

// Checks which message language the environment variables select and where the catalog file for
// that language lies. Each language row is a small made-up environment, parsed into a map and read
// through a lookup function, so the process's real environment plays no part. The folder rows map
// a module's path to its install prefix, from which the catalog path is then built. The last test
// compares the module path found at run time with the one Qt reports.
Q_DECLARE_METATYPE(lptio::Layout)

namespace {

// "NAME=value NAME=value", as a shell would set them.
std::map<std::string, std::string> variables(const QByteArray& settings) {
    std::map<std::string, std::string> result;
    for (const QByteArray& setting : settings.split(' ')) {
        // An entry without '=' gives -1 and one without a name gives 0; both are skipped. The
        // empty environment splits into one empty entry, so it ends as an empty map.
        if (const auto equals = setting.indexOf('='); equals > 0) {
            // "LC_ALL=" is stored as an empty string, which keeps a variable that is set but empty
            // apart from one that is absent.
            result[setting.left(equals).toStdString()] = setting.mid(equals + 1).toStdString();
        }
    }
    return result;
}

// Gives an absent choice a text of its own, so that a row can expect "(system)" as plainly as "es"
// or "en". The language code is read up to its terminating null.
QString shown(std::optional<lptio::Language> language) {
    if (!language) {
        return QStringLiteral("(system)");
    }
    return QString::fromLatin1(lptio::languageCode(*language).data());
}

} // namespace

class TestCatalogChoice : public QObject {
    Q_OBJECT

private slots:
    void languageFollowsTheLocale_data() {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("language");
        QTest::newRow("nothing set") << QByteArray("") << "(system)";
        QTest::newRow("only empty variables") << QByteArray("LC_ALL= LANG=") << "(system)";
        QTest::newRow("Spanish") << QByteArray("LANG=es_ES.UTF-8") << "es";
        QTest::newRow("another Spanish") << QByteArray("LANG=es_MX") << "es";
        QTest::newRow("English") << QByteArray("LANG=en_US.UTF-8") << "en";
        QTest::newRow("bare language") << QByteArray("LANG=en") << "en";
        QTest::newRow("with a modifier") << QByteArray("LANG=en@quot") << "en";
        // The C and POSIX locales expect Spanish, as does a locale of some third language. Only an
        // environment that names nothing at all leaves the choice to the system.
        QTest::newRow("C") << QByteArray("LANG=C") << "es";
        QTest::newRow("C.UTF-8") << QByteArray("LANG=C.UTF-8") << "es";
        QTest::newRow("POSIX") << QByteArray("LANG=POSIX") << "es";
        QTest::newRow("another language") << QByteArray("LANG=de_DE.UTF-8") << "es";
        // Begins with "en" but is no code for English, so comparing just the first two letters
        // would fail this row.
        QTest::newRow("not a language code") << QByteArray("LANG=english") << "es";
        QTest::newRow("LC_MESSAGES over LANG")
            << QByteArray("LANG=es_ES.UTF-8 LC_MESSAGES=en_GB.UTF-8") << "en";
        QTest::newRow("LC_ALL over LC_MESSAGES")
            << QByteArray("LC_ALL=es_ES.UTF-8 LC_MESSAGES=en_GB.UTF-8") << "es";
        QTest::newRow("empty LC_ALL does not count")
            << QByteArray("LC_ALL= LC_MESSAGES=en_GB.UTF-8 LANG=es_ES") << "en";
        // LC_ALL is set and not empty, so it decides alone; LANG is not asked although it names a
        // known language.
        QTest::newRow("LC_ALL=C over an English LANG")
            << QByteArray("LC_ALL=C LANG=en_US.UTF-8") << "es";
        QTest::newRow("LANGUAGE over the locale")
            << QByteArray("LANGUAGE=en LANG=es_ES.UTF-8") << "en";
        QTest::newRow("LANGUAGE over LC_ALL")
            << QByteArray("LANGUAGE=es LC_ALL=en_US.UTF-8") << "es";
        // fr is passed over and en_GB comes before es, so the order of the list decides.
        QTest::newRow("LANGUAGE's first known one")
            << QByteArray("LANGUAGE=fr:en_GB:es LANG=de_DE.UTF-8") << "en";
        QTest::newRow("LANGUAGE with neither leaves it to the locale")
            << QByteArray("LANGUAGE=fr:de LANG=en_US.UTF-8") << "en";
        QTest::newRow("LANGUAGE with empty entries")
            << QByteArray("LANGUAGE=::es: LANG=en_US.UTF-8") << "es";
        QTest::newRow("empty LANGUAGE does not count")
            << QByteArray("LANGUAGE= LANG=en_US.UTF-8") << "en";
        // GNU gettext ignores LANGUAGE in the C locale; this row expects it to count there too.
        QTest::newRow("LANGUAGE in the C locale") << QByteArray("LANGUAGE=en LC_ALL=C") << "en";
        QTest::newRow("LANGUAGE alone") << QByteArray("LANGUAGE=en") << "en";
        // An unknown language in LANGUAGE is no choice, whereas LANG=de_DE.UTF-8 above means
        // Spanish.
        QTest::newRow("LANGUAGE alone with neither") << QByteArray("LANGUAGE=fr") << "(system)";
    }
    void languageFollowsTheLocale() {
        QFETCH(QByteArray, environment);
        QFETCH(QString, language);
        const auto set = variables(environment);
        // Answers like getenv: null when unset, "" when set but empty. The pointers lead into the
        // map's strings, so the map has to stay alive and unchanged during the call.
        const auto lookup = [&](const char* name) -> const char* {
            const auto found = set.find(name);
            return found == set.end() ? nullptr : found->second.c_str();
        };
        QCOMPARE(shown(lptio::localeLanguage(lookup)), language);
    }

    void catalogsAreUnderTheModulesPrefix_data() {
        QTest::addColumn<lptio::Layout>("layout");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("prefix");
        const auto posix = lptio::Layout::Posix;
        const auto windows = lptio::Layout::Windows;
        QTest::newRow("program") << posix << "/usr/bin/lptsim"
                                 << "/usr";
        QTest::newRow("port library") << posix << "/usr/lib/lptpanel/libio.so"
                                      << "/usr";
        QTest::newRow("virtual port library") << posix << "/opt/lp/lib/lptpanel/virtual/libio.so"
                                              << "/opt/lp";
        // Here virtual is just a folder of the user's. Only bin is taken off, so the name must not
        // be dropped wherever it appears.
        QTest::newRow("some other virtual folder") << posix << "/home/u/virtual/bin/lptsim"
                                                   << "/home/u/virtual";
        QTest::newRow("build tree's program") << posix << "/b/tools/lptsim"
                                              << "/b";
        QTest::newRow("build tree's test") << posix << "/b/tests/test_x"
                                           << "/b";
        QTest::newRow("build tree's library") << posix << "/b/lib/lptpanel/libio.so"
                                              << "/b";
        // In the Windows layout the program's own folder is the prefix; a virtual folder below it
        // is taken off as well.
        QTest::newRow("Windows program") << windows << "/c/lptpanel/lptpanel.exe"
                                         << "/c/lptpanel";
        QTest::newRow("Windows virtual port") << windows << "/c/lptpanel/virtual/io.dll"
                                              << "/c/lptpanel";
        QTest::newRow("Windows program on the virtual port")
            << windows << "/c/lptpanel/virtual/lptsim.exe"
            << "/c/lptpanel";
    }
    void catalogsAreUnderTheModulesPrefix() {
        QFETCH(lptio::Layout, layout);
        QFETCH(QString, module);
        QFETCH(QString, prefix);
        QCOMPARE(QString::fromStdString(lptio::installPrefix(module.toStdString(), layout)),
                 prefix);
    }

    void catalogFileIsGettexts() {
        QCOMPARE(QString::fromStdString(lptio::catalogFile("/usr", lptio::Language::Spanish)),
                 QStringLiteral("/usr/share/locale/es/LC_MESSAGES/lptpanel.mo"));
        QCOMPARE(QString::fromStdString(lptio::catalogFile("/usr", lptio::Language::English)),
                 QStringLiteral("/usr/share/locale/en/LC_MESSAGES/lptpanel.mo"));
    }

    // Wherever the test is started from: the program's own file, not the current folder.
    void moduleIsTheProgramItself() {
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        // The canonical path has symbolic links resolved, so thisModuleFile must resolve them too
        // when the build folder is reached through one.
        QCOMPARE(QString::fromStdString(lptio::thisModuleFile()),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }
};

// applicationFilePath needs an application object; this main creates a QCoreApplication and no
// display is required.
QTEST_GUILESS_MAIN(TestCatalogChoice)
#include "test_catalog_choice.moc"
