#include "port_access.h"
#include "virtual_access.h"
#include "virtual_port.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using lptio::PortAccessError;
using lptio::VirtualAccess;
using lptio::VirtualPort;

namespace {

QString failureOpening(const std::string& path) {
    try {
        VirtualPort port(path);
    } catch (const PortAccessError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class TestVirtualPort : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;
    std::string path(const char* name = "lptpanel-virtual-port") const {
        return QFile::encodeName(runtime_.filePath(name)).toStdString();
    }

private slots:
    void init() {
        QFile::remove(runtime_.filePath("lptpanel-virtual-port"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }

    void freshPortIsPrivateAndIdle() {
        VirtualPort port;
        QCOMPARE(QString::fromStdString(port.path()), runtime_.filePath("lptpanel-virtual-port"));
        struct stat info {};
        QCOMPARE(stat(port.path().c_str(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(port.data(), 0x00);
        QCOMPARE(port.status(), VirtualPort::IdleStatus);
        QCOMPARE(port.control(), VirtualPort::IdleControl);
        QCOMPARE(port.statusReads(), 0u);
    }

    void everyOpenerSeesTheSameRegisters() {
        VirtualPort program;
        VirtualPort tool;
        program.setData(0xA5);
        tool.setStatus(0x3C);
        QCOMPARE(tool.data(), 0xA5);
        QCOMPARE(program.readStatus(), 0x3C);
        QCOMPARE(tool.statusReads(), 1u);
        VirtualPort later;
        QCOMPARE(later.data(), 0xA5);
    }

    void refusesAFileThatIsNotPrivate_data() {
        QTest::addColumn<QString>("setup");
        QTest::newRow("readable by others") << "mode 0644";
        QTest::newRow("a link") << "symlink";
        QTest::newRow("too short") << "short";
        QTest::newRow("a folder") << "folder";
    }
    void refusesAFileThatIsNotPrivate() {
        QFETCH(QString, setup);
        const QString target = runtime_.filePath("lptpanel-virtual-port");
        if (setup == "mode 0644") {
            VirtualPort{}.setData(1);
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ReadGroup | QFile::ReadOther));
        } else if (setup == "symlink") {
            VirtualPort elsewhere(path("elsewhere"));
            QVERIFY(QFile::link(runtime_.filePath("elsewhere"), target));
        } else if (setup == "short") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("ab");
            file.close();
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        } else {
            QVERIFY(QDir(runtime_.path()).mkdir("lptpanel-virtual-port"));
        }
        const QString message = failureOpening(path());
        QVERIFY2(message.startsWith("Cannot open the virtual parallel port " + target + ": "),
                 qPrintable(message));
        QVERIFY2(message.contains("remove it"), qPrintable(message));
        QDir(target).removeRecursively();
        QFile::remove(target);
        QFile::remove(runtime_.filePath("elsewhere"));
    }

    void saysWhenThereIsNoRuntimeFolder() {
        qunsetenv("XDG_RUNTIME_DIR");
        VirtualAccess access;
        try {
            access.read(0x379);
            QFAIL("read without XDG_RUNTIME_DIR");
        } catch (const PortAccessError& error) {
            QVERIFY2(QString(error.what()).contains("XDG_RUNTIME_DIR is not set"), error.what());
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        QCOMPARE(access.read(0x379), VirtualPort::IdleStatus); // tried again, now found
    }

    void servesTheLpt1Registers() {
        VirtualAccess access;
        VirtualPort port;
        access.write(0x378, 0x81);
        QCOMPARE(port.data(), 0x81);
        QCOMPARE(access.read(0x378), 0x81);
        port.setStatus(0x5A);
        access.write(0x379, 0x00);
        QCOMPARE(access.read(0x379), 0x5A);
        access.write(0x37A, 0x0D);
        QCOMPARE(port.control(), 0x0D);
        QCOMPARE(access.read(0x37A), 0x0D);
        QCOMPARE(port.statusReads(), 1u);
        for (std::uint16_t outside : {0x377, 0x37B, 0x278}) {
            QVERIFY_THROWS_EXCEPTION(PortAccessError, access.read(outside));
        }
    }
};

QTEST_APPLESS_MAIN(TestVirtualPort)
#include "test_virtual_port.moc"
