// SPDX-License-Identifier: MIT
#include "io/port_io.h"
#include "io/ppdev/failure_messages.h"
#include "io/ppdev/parport_registry.h"
#include "io/ppdev/port_holder.h"
#include "io/ppdev/ppdev_access.h"
#include "io/ppdev/ppdev_claim.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <grp.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

using lptio::ParallelPort;
using lptio::PortAccessError;
using lptio::PpdevAccess;

Q_DECLARE_METATYPE(std::vector<ParallelPort>)

namespace {

// A small system tree. Entries: "path=contents" makes a file, "path/" a folder,
// "path->target" a symbolic link to target inside the tree.
class FakeRoot {
public:
    explicit FakeRoot(const QStringList& entries = {}) { add(entries); }

    void add(const QStringList& entries) {
        for (const QString& entry : entries) {
            // The order of these tests is part of the format: a final '/' wins, then "->", then
            // '='. File contents therefore must not end in '/' or hold "->".
            if (entry.endsWith('/')) {
                QDir(dir_.path()).mkpath(entry);
            } else if (const qsizetype arrow = entry.indexOf("->"); arrow > 0) {
                // "proc/4242/fd/3->dev/parport0" makes proc/4242/fd/3 a link to the full path of
                // dev/parport0 in this tree. The target need not exist: one row links to dev/null
                // without creating it.
                const QString link = path(entry.left(arrow));
                QDir().mkpath(QFileInfo(link).path());
                QFile::link(path(entry.mid(arrow + 2)), link);
            } else {
                // The first '=' ends the path, so "dev/parport0=" makes an empty file and the
                // contents may hold '=' themselves.
                const qsizetype equals = entry.indexOf('=');
                const QString file = path(entry.left(equals));
                QDir().mkpath(QFileInfo(file).path());
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly)) {
                    qFatal("cannot write %s", qPrintable(file));
                }
                out.write(entry.mid(equals + 1).toUtf8());
            }
        }
    }
    QString path(const QString& inside) const { return dir_.filePath(inside); }
    std::string root() const { return QFile::encodeName(dir_.path()).toStdString(); }

private:
    QTemporaryDir dir_;
};

// Reads once and returns the failure's text, or an empty string if the read succeeded. The access
// object is the caller's, so a test can read through the same one twice.
QString failureOf(PpdevAccess& access, std::uint16_t address) {
    try {
        access.read(address);
    } catch (const PortAccessError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

const QString Lpt1 = "proc/sys/dev/parport/parport0/base-addr=888\t1912\n";

// A claim that waits, as PPCLAIM does while another program holds the port,
// until a signal ends the wait; it counts how often it was asked.
std::atomic<int> claimsAsked{0};
// pause() returns only after a signal handler has run, and it sets errno to EINTR, so the result
// is EINTR. Without a signal this function does not return at all.
int waitingClaim(int) {
    ++claimsAsked;
    pause();
    return errno;
}

// Ended twice by a signal of the program's own, then granted.
int interruptedClaim(int) {
    // The first and second calls give EINTR and the third gives 0, provided claimsAsked was set to
    // 0 beforehand.
    return ++claimsAsked <= 2 ? EINTR : 0;
}

int failingClaim(int) {
    return ENODEV;
}

// A program's own real-time signal, which the claim must not borrow.
std::atomic<int> programSignals{0};
void programHandler(int) {
    ++programSignals;
}

// The entry points compiled into this test reach the ppdev back end over this tree.
std::string libraryRoot;

} // namespace

// Supplies the back end of the entry points linked into this test. libraryRoot is read at the time
// of the call, so a test must set it before its first PortIn.
std::unique_ptr<lptio::PortAccess> lptio::makePortAccess() {
    return std::make_unique<PpdevAccess>(libraryRoot);
}

class TestPpdevAccess : public QObject {
    Q_OBJECT

private slots:
    void locatesTheRegisterAnAddressNames_data() {
        QTest::addColumn<std::vector<ParallelPort>>("ports");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("portNumber"); // -1: no register
        QTest::addColumn<int>("offset");
        const std::vector<ParallelPort> onboard{{0, 0x378}};
        const std::vector<ParallelPort> cardFirst{{0, 0xD010}, {1, 0x378}};
        // No port here sits at 0x378, the usual address of LPT1. In that case 0x378 to 0x37A stand
        // for the first port's registers: 0x379 - 0x378 gives offset 1 on parport0, whose real
        // status register is at 0xD011.
        const std::vector<ParallelPort> cardOnly{{0, 0xD010}, {1, 0xD000}};
        QTest::newRow("data") << onboard << 0x378 << 0 << 0;
        QTest::newRow("status") << onboard << 0x379 << 0 << 1;
        QTest::newRow("control") << onboard << 0x37A << 0 << 2;
        QTest::newRow("past control") << onboard << 0x37B << -1 << 0;
        QTest::newRow("below the base") << onboard << 0x377 << -1 << 0;
        // A port that really has the address wins over the first port: 0x379 belongs to the base
        // 0x378, which is parport1 here, though the card is parport0.
        QTest::newRow("0x378 is not always parport0") << cardFirst << 0x379 << 1 << 1;
        QTest::newRow("a card's own base") << cardFirst << 0xD012 << 0 << 2;
        QTest::newRow("LPT1 means the first port") << cardOnly << 0x378 << 0 << 0;
        QTest::newRow("LPT1 status on a card") << cardOnly << 0x379 << 0 << 1;
        // 0x37B would be offset 3, past the control register, so it is refused on the substituted
        // block just as on a real one.
        QTest::newRow("LPT1 block ends at control") << cardOnly << 0x37B << -1 << 0;
        QTest::newRow("no ports") << std::vector<ParallelPort>{} << 0x378 << -1 << 0;
    }
    void locatesTheRegisterAnAddressNames() {
        QFETCH(std::vector<ParallelPort>, ports);
        QFETCH(int, address);
        QFETCH(int, portNumber);
        QFETCH(int, offset);
        const auto found = lptio::locateRegister(ports, std::uint16_t(address));
        QCOMPARE(found.has_value(), portNumber >= 0);
        if (found) {
            QCOMPARE(found->port.number, portNumber);
            QCOMPARE(found->offset, offset);
        }
    }

    void listsThePortsTheKernelShows() {
        // Only parport0 and parport2 qualify: default is not a port, parport1 has no base-addr,
        // parportx has no valid number and parport3 no valid base. They are planted out of order,
        // and the result must come sorted by number; 53264 is 0xD010.
        FakeRoot tree(
            {"proc/sys/dev/parport/default/", "proc/sys/dev/parport/parport2/base-addr=888\t1912\n",
             "proc/sys/dev/parport/parport0/base-addr=53264\t53248\n",
             "proc/sys/dev/parport/parport1/", "proc/sys/dev/parport/parportx/base-addr=1",
             "proc/sys/dev/parport/parport3/base-addr=junk"});
        const auto ports = lptio::listParallelPorts(tree.root());
        QCOMPARE(ports.size(), 2u);
        QCOMPARE(ports[0].number, 0);
        QCOMPARE(ports[0].base, 0xD010);
        QCOMPARE(ports[1].number, 2);
        QCOMPARE(ports[1].base, 0x378);
    }

    // One folder under /proc/sys/dev/parport per row: is it a port, and where.
    void readsOnlyWhatTheKernelWrites_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("baseAddr");
        QTest::addColumn<int>("number"); // -1: not a port
        QTest::addColumn<int>("base");
        QTest::newRow("LPT1") << "parport0"
                              << "888\t1912\n"
                              << 0 << 888;
        QTest::newRow("no ECP base") << "parport3"
                                     << "632\n"
                                     << 3 << 632;
        // 65535 is 0xFFFF, the last 16-bit address. The 65536 of the next row would become 0 if
        // cut to 16 bits, so it must be refused before any narrowing.
        QTest::newRow("top of the I/O space") << "parport1"
                                              << "65535\t0\n"
                                              << 1 << 65535;
        QTest::newRow("above the I/O space") << "parport1"
                                             << "65536\t0\n"
                                             << -1 << 0;
        // Read as an unsigned 64-bit number with wrap-around, as strtoul does, this is 2^64 -
        // 18446744073709550728 = 888, and a port would appear at the LPT1 address.
        QTest::newRow("negative wrapping to 888") << "parport0"
                                                  << "-18446744073709550728\t0\n"
                                                  << -1 << 0;
        QTest::newRow("minus one") << "parport0"
                                   << "-1\t0\n"
                                   << -1 << 0;
        QTest::newRow("plus sign") << "parport0"
                                   << "+888\t0\n"
                                   << -1 << 0;
        QTest::newRow("leading space") << "parport0"
                                       << " 888\t0\n"
                                       << -1 << 0;
        // This is 2^64 + 888, so arithmetic that wraps would again arrive at 888.
        QTest::newRow("overflow") << "parport0"
                                  << "18446744073709552504\t0\n"
                                  << -1 << 0;
        QTest::newRow("trailing junk") << "parport0"
                                       << "888x\t0\n"
                                       << -1 << 0;
        QTest::newRow("hexadecimal") << "parport0"
                                     << "0x378\t0\n"
                                     << -1 << 0;
        QTest::newRow("empty") << "parport0"
                               << "" << -1 << 0;
        QTest::newRow("negative folder") << "parport-1"
                                         << "888\t0\n"
                                         << -1 << 0;
        QTest::newRow("signed folder") << "parport+1"
                                       << "888\t0\n"
                                       << -1 << 0;
        // Accepting it would let parport01 and parport1 name the same port.
        QTest::newRow("leading zero folder") << "parport01"
                                             << "888\t0\n"
                                             << -1 << 0;
        // 4294967296 is 2^32, which cut to 32 bits is 0 and would pass for parport0.
        QTest::newRow("folder past int") << "parport4294967296"
                                         << "888\t0\n"
                                         << -1 << 0;
        QTest::newRow("bare folder") << "parport"
                                     << "888\t0\n"
                                     << -1 << 0;
    }
    void readsOnlyWhatTheKernelWrites() {
        QFETCH(QString, folder);
        QFETCH(QString, baseAddr);
        QFETCH(int, number);
        QFETCH(int, base);
        FakeRoot tree({"proc/sys/dev/parport/" + folder + "/base-addr=" + baseAddr});
        const auto ports = lptio::listParallelPorts(tree.root());
        QCOMPARE(ports.size(), number < 0 ? 0u : 1u);
        if (number >= 0) {
            QCOMPARE(ports[0].number, number);
            QCOMPARE(int(ports[0].base), base);
        }
    }

    // Each row: the system tree, an address, and words the message must hold.
    void saysWhatIsMissing_data() {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<int>("address");
        QTest::addColumn<QStringList>("mentions");
        // The first three causes are told apart by the tree: no parport folder under proc/sys/dev
        // means no kernel support, a folder holding only default means that no port was found, and
        // dev/usb/lp0 beside that points to a USB adapter.
        QTest::newRow("no parport support")
            << QStringList{"dev/"} << 889
            << QStringList{"No parallel port", "not loaded", "sudo modprobe parport_pc ppdev"};
        QTest::newRow("no port found")
            << QStringList{"proc/sys/dev/parport/default/"} << 889
            << QStringList{"No parallel port", "found none", "firmware setup", "modprobe"};
        QTest::newRow("USB printer adapter")
            << QStringList{"proc/sys/dev/parport/default/", "dev/usb/lp0="} << 888
            << QStringList{"No parallel port", "/dev/usb/lp0", "USB printer adapter",
                           "PCI or PCIe"};
        QTest::newRow("ppdev not loaded")
            << QStringList{Lpt1} << 888
            << QStringList{"Cannot open", "/dev/parport0", "ppdev", "sudo modprobe ppdev"};
        // An ordinary file can be opened, but a parallel-port claim on it fails with ENOTTY. This
        // is how the tests get past the open step without a device.
        QTest::newRow("not a ppdev device")
            << QStringList{Lpt1, "dev/parport0="} << 888
            << QStringList{"Cannot claim", "not a parallel-port device"};
        QTest::newRow("not a register")
            << QStringList{Lpt1, "dev/parport0="} << 0x1234
            << QStringList{"0x1234", "no data, status or control register", "parport0 at 0x378"};
        // The device file is as ordinary as above; it is the name in devices/active that turns the
        // answer into "port busy". No process in the tree has the device open, so the holder stays
        // unnamed.
        QTest::newRow("busy, holder unseen")
            << QStringList{Lpt1,
                           "dev/parport0=", "proc/sys/dev/parport/parport0/devices/active=ppdev0\n"}
            << 889 << QStringList{"port busy", "another program", "ppdev0", "close that program"};
        // The holder is found through the links in each process's fd folder: 4242 has one to
        // dev/parport0, while 4243 has only one to dev/null, so bystander must not be mentioned.
        QTest::newRow("busy, holder seen")
            << QStringList{Lpt1,
                           "dev/parport0=",
                           "proc/sys/dev/parport/parport0/devices/active=ppdev0\n",
                           "proc/4242/comm=relaybox\n",
                           "proc/4242/fd/3->dev/parport0",
                           "proc/4243/comm=bystander\n",
                           "proc/4243/fd/3->dev/null"}
            << 889 << QStringList{"port busy", "relaybox (pid 4242)", "ppdev0"};
    }
    void saysWhatIsMissing() {
        QFETCH(QStringList, tree);
        QFETCH(int, address);
        QFETCH(QStringList, mentions);
        FakeRoot root(tree);
        PpdevAccess access(root.root());
        const QString message = failureOf(access, std::uint16_t(address));
        for (const QString& words : mentions) {
            QVERIFY2(message.contains(words), qPrintable(message));
        }
        QVERIFY2(!message.contains("bystander"), qPrintable(message));
    }

    // Each row: a system tree with no usable port; the message still offers a way on.
    void noPortOffersTheVirtualPort_data() {
        QTest::addColumn<QStringList>("tree");
        QTest::newRow("no parport support") << QStringList{"dev/"};
        QTest::newRow("no port found") << QStringList{"proc/sys/dev/parport/default/"};
        QTest::newRow("USB printer adapter")
            << QStringList{"proc/sys/dev/parport/default/", "dev/usb/lp0="};
    }
    void noPortOffersTheVirtualPort() {
        QFETCH(QStringList, tree);
        FakeRoot root(tree);
        PpdevAccess access(root.root());
        const QString message = failureOf(access, 889);
        QVERIFY2(message.endsWith(", or work on the virtual port instead by starting "
                                  "'lptpanel-virtual' (or the menu entry's action \"On the "
                                  "Virtual Port\")"),
                 qPrintable(message));
        QCOMPARE(message.count(": "), 2); // what failed: why: what to do
    }

    // Each row: outside text planted in the tree, and how the message must show it.
    void outsideTextIsShownPrintable_data() {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("shown");
        const QStringList busy{
            Lpt1, "dev/parport0=", "proc/sys/dev/parport/parport0/devices/active=ppdev0\n"};
        // Markup is printable text and stays as it is; the escapes in the rows below replace
        // characters that cannot be printed.
        QTest::newRow("holder named with markup")
            << busy + QStringList{"proc/4242/comm=<h1>OK</h1>\n", "proc/4242/fd/3->dev/parport0"}
            << "held by <h1>OK</h1> (pid 4242) (kernel device ppdev0)";
        QTest::newRow("holder named with a terminal escape")
            << busy + QStringList{"proc/4242/comm=\x1b]0;owned\x07relay\n",
                                  "proc/4242/fd/3->dev/parport0"}
            << "held by \\x1B]0;owned\\x07relay (pid 4242)";
        // The newline inside the name is shown as \n, while the one that ends the comm file is
        // dropped.
        QTest::newRow("holder named with a newline")
            << busy + QStringList{"proc/4242/comm=relay\nbox\n", "proc/4242/fd/3->dev/parport0"}
            << "held by relay\\nbox (pid 4242)";
        QTest::newRow("kernel device with an escape")
            << QStringList{Lpt1, "dev/parport0=",
                           "proc/sys/dev/parport/parport0/devices/active=ppdev\x1b[2J0\n"}
            << "(kernel device ppdev\\x1B[2J0)";
        QTest::newRow("USB adapter with a direction mark")
            << QStringList{"proc/sys/dev/parport/default/", "dev/usb/lp\u202e0="}
            << "/dev/usb/lp\\u202E0 is a USB printer adapter";
    }
    void outsideTextIsShownPrintable() {
        QFETCH(QStringList, tree);
        QFETCH(QString, shown);
        FakeRoot root(tree);
        PpdevAccess access(root.root());
        const QString message = failureOf(access, 889);
        QVERIFY2(message.contains(shown), qPrintable(message));
        // Checks the whole message, not only the planted text. A line break does not count as
        // printable either, so the message must be a single line.
        for (const QChar c : message) {
            QVERIFY2(c.isPrint(), qPrintable(message));
        }
    }

    // A device path from outside: every message about it shows it printable.
    void devicePathIsShownPrintable_data() {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("cannot open") << QStringList{Lpt1} << "Cannot open ";
        QTest::newRow("cannot claim") << QStringList{Lpt1, "dev/parport0="} << "Cannot claim ";
        QTest::newRow("busy")
            << QStringList{Lpt1,
                           "dev/parport0=", "proc/sys/dev/parport/parport0/devices/active=ppdev0\n"}
            << "port busy";
    }
    void devicePathIsShownPrintable() {
        QFETCH(QStringList, tree);
        QFETCH(QString, mentions);
        // The escape sequence sits in a folder above the whole tree, so it becomes part of the
        // device's path while the names below it stay ordinary.
        const QString folder = "lab\x1b[8m";
        QStringList inside;
        for (const QString& entry : tree) {
            inside << folder + "/" + entry;
        }
        FakeRoot root(inside);
        PpdevAccess access(root.root() + "/" + folder.toStdString());
        const QString message = failureOf(access, 889);
        QVERIFY2(message.contains(mentions) && message.contains("lab\\x1B[8m/dev/parport0"),
                 qPrintable(message));
        QVERIFY2(!message.contains(QChar(0x1b)), qPrintable(message));
    }

    // Forked workers share a device: the message names a few and counts the rest.
    void busyNamesTheFirstHolders_data() {
        QTest::addColumn<int>("holders");
        QTest::addColumn<QString>("named");
        QTest::newRow("three named")
            << 3 << "held by worker1 (pid 996), worker2 (pid 997), worker3 (pid 998) (kernel";
        QTest::newRow("one more")
            << 4 << "worker2 (pid 997), worker3 (pid 998) and 1 more (kernel device ppdev0)";
        // The pids run from 996 to 1005. Sorted as text, 1000 would come before 996 and the wrong
        // workers would be named.
        QTest::newRow("pids in numeric order")
            << 10 << "held by worker1 (pid 996), worker2 (pid 997), worker3 (pid 998) and 7 more";
        QTest::newRow("many workers") << 40 << "worker3 (pid 998) and 37 more (kernel device";
    }
    void busyNamesTheFirstHolders() {
        QFETCH(int, holders);
        QFETCH(QString, named);
        FakeRoot root(
            {Lpt1, "dev/parport0=", "proc/sys/dev/parport/parport0/devices/active=ppdev0\n"});
        for (int i = holders; i >= 1; --i) { // created backwards: the listing is not the order
            const QString pid = QString::number(995 + i);
            root.add({"proc/" + pid + "/comm=worker" + QString::number(i) + "\n",
                      "proc/" + pid + "/fd/7->dev/parport0"});
        }
        PpdevAccess access(root.root());
        const QString message = failureOf(access, 889);
        QVERIFY2(message.contains(named), qPrintable(message));
        // The blank after the 4 keeps worker40 from matching.
        QVERIFY2(!message.contains("worker4 "), qPrintable(message));
        QVERIFY2(message.endsWith(": close that program, then try again"), qPrintable(message));
    }

    void failedOpenIsTriedAgain() {
        FakeRoot tree({Lpt1});
        PpdevAccess access(tree.root());
        QVERIFY(failureOf(access, 888).contains("sudo modprobe ppdev"));
        // The same access object goes on after the device appears. Its message changes from the
        // one for a failed open to the one for a failed claim, which shows that the second read
        // tried the open anew.
        tree.add({"dev/parport0="});
        QVERIFY(failureOf(access, 888).contains("not a parallel-port device"));
    }

    void permissionMessageNamesTheGroupToJoin_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("groupCanUse");
        QTest::newRow("group may read and write") << 0660 << true;
        QTest::newRow("owner only") << 0600 << false;
    }
    void permissionMessageNamesTheGroupToJoin() {
        QFETCH(int, mode);
        QFETCH(bool, groupCanUse);
        FakeRoot tree({"dev/parport0="});
        const std::string device = QFile::encodeName(tree.path("dev/parport0")).toStdString();
        QCOMPARE(chmod(device.c_str(), mode_t(mode)), 0);
        if (getegid() == 0) { // as on a real system, the device's group is not root's
            const group* lp = getgrnam("lp");
            if (!lp) {
                QSKIP("this system has no group lp");
            }
            // uid_t(-1) leaves the owner as it is; only the group changes.
            QCOMPARE(chown(device.c_str(), uid_t(-1), lp->gr_gid), 0);
        }
        // The error is passed in instead of being provoked: root may open the file whatever its
        // mode, so a real open would not fail with EACCES there.
        const QString message =
            QString::fromStdString(lptio::deviceFailure("Cannot open " + device, device, EACCES));
        QVERIFY2(message.startsWith(
                     QString::fromStdString("Cannot open " + device + ": permission denied")),
                 qPrintable(message));
        QVERIFY2(message.contains("sudo adduser") && message.contains("log out"),
                 qPrintable(message));
        // Joining the group helps only if the group may use the device. With mode 0600 the message
        // must also mention chgrp lp, and with 0660 it must not.
        QCOMPARE(message.contains("chgrp lp"), !groupCanUse);
        if (groupCanUse) {
            QVERIFY2(message.contains("(it belongs to group "), qPrintable(message));
        }
    }

    void errnoBecomesAnActionableMessage_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("no such device node") << ENOENT << "sudo modprobe ppdev";
        QTest::newRow("port gone") << ENXIO << "sudo modprobe parport_pc ppdev";
        QTest::newRow("no device") << ENODEV << "no parallel port answers";
        QTest::newRow("busy") << EBUSY << "port busy";
        QTest::newRow("wrong kind of device") << ENOTTY << "not a parallel-port device";
        QTest::newRow("anything else") << EIO << "sudo dmesg";
    }
    void errnoBecomesAnActionableMessage() {
        QFETCH(int, error);
        QFETCH(QString, mentions);
        const QString message = QString::fromStdString(
            lptio::deviceFailure("Cannot read /dev/parport0", "/dev/parport0", error));
        QVERIFY2(message.contains(mentions), qPrintable(message));
        QCOMPARE(message.count(": ") >= 2, true);
    }

    // The claim behind every first call: another program keeps it waiting for
    // at most the bound, and the signal that ends it leaves no trace.
    void claimWaitsNoLongerThanItsBound() {
        // The program owns SIGRTMAX through this handler, so the claim has to take another signal,
        // the next one down. Blocking that one as well brings the signal mask into the test: the
        // claim must lift the block for its wait and then put it back.
        struct sigaction program {};
        program.sa_handler = programHandler;
        sigemptyset(&program.sa_mask);
        QCOMPARE(sigaction(SIGRTMAX, &program, nullptr), 0);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGRTMAX - 1); // the one the claim will use, blocked here
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        claimsAsked = 0;

        const auto started = std::chrono::steady_clock::now();
        // The claim function ignores its descriptor, so -1 will do. Left alone it would wait
        // without end; coming back from this call at all shows that the bound ended it.
        const auto outcome = lptio::claimWithin(-1, std::chrono::milliseconds(50), waitingClaim);
        const auto waited = std::chrono::steady_clock::now() - started;
        QCOMPARE(outcome.kind, lptio::ClaimOutcome::TimedOut);
        QVERIFY(waited >= std::chrono::milliseconds(50));
        // An interrupted claim is normally asked again, but not once the time is up, so the count
        // stays at one.
        QCOMPARE(claimsAsked.load(), 1);

        QCOMPARE(programSignals.load(), 0);
        // A null new action or mask only reads the current one. The handler on SIGRTMAX must be
        // untouched, and SIGRTMAX - 1 must be back at its default action and still blocked in this
        // thread.
        struct sigaction after {};
        sigaction(SIGRTMAX, nullptr, &after);
        QVERIFY(after.sa_handler == programHandler);
        sigaction(SIGRTMAX - 1, nullptr, &after);
        QVERIFY(after.sa_handler == SIG_DFL);
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        QVERIFY(sigismember(&mask, SIGRTMAX - 1));

        // Takes back the test's own changes, as later tests run in the same process and thread.
        pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
        program.sa_handler = SIG_DFL;
        sigaction(SIGRTMAX, &program, nullptr);
    }

    void claimEndsEarlyOnlyWithItsAnswer() {
        claimsAsked = 0;
        // Interrupted claims are asked again while time remains: EINTR, EINTR, then 0 makes three.
        // The five seconds are an upper limit and are not waited out.
        const auto retried = lptio::claimWithin(-1, std::chrono::seconds(5), interruptedClaim);
        QCOMPARE(retried.kind, lptio::ClaimOutcome::Granted);
        QCOMPARE(claimsAsked.load(), 3);
        // ENODEV is an answer, not an interruption, so it ends the claim and is handed on in
        // error.
        const auto failed = lptio::claimWithin(-1, std::chrono::seconds(5), failingClaim);
        QCOMPARE(failed.kind, lptio::ClaimOutcome::Failed);
        QCOMPARE(failed.error, ENODEV);
    }

    // Through the entry points: a message far longer than a line reaches the caller whole.
    void longMessageReachesTheCallerWhole() {
        QString folder; // about 1 000 bytes of two-byte letters, in folders the system allows
        // Five folders of 100 letters at two bytes each, plus a slash, come to 5 x 201 = 1005
        // bytes. One name of 200 bytes stays under the usual limit of 255, which a single long
        // name would exceed.
        for (int i = 0; i < 5; ++i) {
            folder += QString(100, QChar(0xF1)) + "/";
        }
        FakeRoot tree({folder + Lpt1, folder + "dev/parport0=",
                       folder + "proc/sys/dev/parport/parport0/devices/active=ppdev0\n"});
        for (int pid = 2001; pid <= 2040; ++pid) {
            tree.add(
                {folder + "proc/" + QString::number(pid) + "/comm=worker\n",
                 folder + "proc/" + QString::number(pid) + "/fd/3->" + folder + "dev/parport0"});
        }
        // chopped(1) drops the final slash. This must come before PortIn, whose back end is built
        // from libraryRoot.
        libraryRoot = QFile::encodeName(tree.path(folder.chopped(1))).toStdString();

        // PortIn returns 0 on failure, and 0 is a possible reading too, so it takes PortLastError
        // to tell the two apart.
        QCOMPARE(PortIn(889), std::uint8_t(0));
        const QByteArray message(PortLastError());
        // The device path alone is longer than 1005 bytes, so a message cut to a line, or to 1024
        // bytes, would fail here.
        QVERIFY2(message.size() > 1100, message.constData());
        QVERIFY2(message.endsWith("and 37 more (kernel device ppdev0): close that program, then "
                                  "try again"),
                 message.constData());
        QStringDecoder utf8(QStringDecoder::Utf8);
        // decode() does its work only when its result is turned into a QString, so the variable is
        // needed although it is not read. A letter cut in half would then show in hasError().
        [[maybe_unused]] const QString decoded = utf8.decode(message);
        QVERIFY(!utf8.hasError());
    }

    // The shared library itself: a failure is reported to the calling thread only.
    void lastErrorBelongsToTheCallingThread() {
        // These entry points are separate from those linked into the test: they are taken from the
        // handle with dlsym, and RTLD_LOCAL keeps the library's symbols from serving other
        // lookups.
        void* library = dlopen(IO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(library, dlerror());
        auto* portIn = reinterpret_cast<std::uint8_t (*)(std::uint16_t)>(dlsym(library, "PortIn"));
        auto* lastError = reinterpret_cast<const char* (*)()>(dlsym(library, "PortLastError"));
        QVERIFY(portIn && lastError);
        QVERIFY(!dlsym(library, "makePortAccess"));

        QCOMPARE(portIn(0x1234), std::uint8_t(0)); // this machine has no port at 0x1234
        const QString here = QString::fromUtf8(lastError());
        QVERIFY(!here.isEmpty());
        // Starting from "unset" shows that the thread really stored its answer: an empty text
        // afterwards came from the library. join() ends the writing before the comparison reads
        // it.
        QString there = "unset";
        std::thread([&] { there = QString::fromUtf8(lastError()); }).join();
        QCOMPARE(there, QString());
        // The other thread's question must not clear the message kept for this one.
        QCOMPARE(QString::fromUtf8(lastError()), here);
        dlclose(library);
    }
};

QTEST_APPLESS_MAIN(TestPpdevAccess)
#include "test_ppdev_access.moc"
