// SPDX-License-Identifier: MIT
#include "io/port_access.h"
#include "io/virtual/virtual_access.h"
#include "io/virtual/virtual_port.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using lptio::PortAccessError;
using lptio::VirtualAccess;
using lptio::VirtualPort;

namespace {

// The shell command of the advice in message that starts with name, up to the
// end of its single-quoted argument; empty when there is none.
QString commandIn(const QString& message, const QString& name) {
    // The space and quote after name keep "rm" from matching "rm -r '...'" or "rmdir '...'".
    const qsizetype start = message.indexOf(name + " '");
    if (start < 0) {
        return {};
    }
    // Starts on the opening quote, so that the search below begins just after it. For "rm 'a'",
    // start is 0 and the name has 2 characters, which gives index 3.
    for (qsizetype quote = start + name.size() + 1;;) {
        quote = message.indexOf('\'', quote + 1);
        // An argument that is never closed counts as no command, and the caller's check for an
        // empty result then fails.
        if (quote < 0) {
            return {};
        }
        // Inside single quotes the shell writes a quote as the four characters '\'' (close,
        // escaped quote, open again). Such a quote does not end the argument.
        if (message.mid(quote, 4) != "'\\''") {
            return message.mid(start, quote + 1 - start);
        }
        // Moves to the last of the four characters, so the next search goes on behind it.
        quote += 3;
    }
}

// Opens the port at path and closes it again. An empty result means that it opened, in which case
// a missing port has been made as a side effect.
QString failureOpening(const std::string& path) {
    try {
        VirtualPort port(path);
    } catch (const PortAccessError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Runs body(0) .. body(count - 1) in child processes released together, and
// gives their exit codes (-1 for one that did not exit normally).
std::vector<int> inChildProcesses(int count, const std::function<int(int)>& body) {
    // The pipe is a starting gate: no byte is ever written to it. The children block in read()
    // until the last write end is closed, which they see as end of file.
    int start[2];
    if (pipe(start) != 0) {
        // An empty list fails the callers' comparison with one code per child.
        return {};
    }
    std::vector<pid_t> children;
    for (int index = 0; index < count; ++index) {
        const pid_t child = fork();
        if (child == 0) {
            // Each child must close its inherited copy of the write end. One copy left open would
            // keep the gate shut for all of them.
            close(start[1]);
            char ignored;
            (void)!read(start[0], &ignored, 1); // returns when the parent closes its end
            int code = 3;
            try {
                code = body(index);
            } catch (const PortAccessError&) {
                // 2 stands for a port that failed, apart from the 1 that the bodies here return
                // for a wrong value.
                code = 2;
            }
            // _exit() ends the child on the spot. It must not return into the test run it was
            // copied from, nor run the parent's exit handlers or flush its buffered output a
            // second time.
            _exit(code);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    std::vector<int> codes;
    // Waiting in the order of the forks keeps the codes in that order, so codes[i] belongs to
    // body(i).
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

// Every call on the port, each either answering or failing with a message
// that names the port; a crash ends the test instead.
QStringList failuresOfEveryCall(VirtualPort& port) {
    QStringList failures;
    const std::function<void()> calls[] = {
        [&] { port.data(); },          [&] { port.status(); },         [&] { port.control(); },
        [&] { port.statusReads(); },   [&] { port.readStatus(); },     [&] { port.setData(0x3C); },
        [&] { port.setStatus(0x42); }, [&] { port.setControl(0x0E); },
    };
    // Each call has its own try, so one that fails does not keep the later ones from being made.
    for (const auto& call : calls) {
        try {
            call();
        } catch (const PortAccessError& error) {
            failures << QString::fromUtf8(error.what());
        }
    }
    return failures;
}

} // namespace

// Checks the virtual port as a file that several openers share: how it is made, what is refused,
// how registers and the count of status reads behave between objects, threads and processes, and
// what the errors say. init() gives each test the folder runtime_ without a port in it, and
// VirtualPort objects made without a path find it through XDG_RUNTIME_DIR. The folder itself lives
// as long as the class, so a test that makes other files there has to remove them.
class TestVirtualPort : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;
    std::string path(const char* name = "lptpanel-virtual-port") const {
        return QFile::encodeName(runtime_.filePath(name)).toStdString();
    }

private slots:
    void init() {
        // Qt Test runs init() before each data row as well, so no row sees the registers of the
        // one before.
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

    // A strict umask must not leave the user a port the port itself refuses.
    void freshPortIsMode0600WhateverTheUmask() {
        // With this mask a file created as 0600 would come out as 0400, because 0377 takes away
        // the owner's write bit.
        const mode_t before = umask(0377);
        const QString refused = failureOpening(path());
        // Put back before any check, since a failing check returns from the test and would leave
        // the mask on for the later ones.
        umask(before);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        struct stat info {};
        QCOMPARE(stat(path().c_str(), &info), 0);
        // The wider mask 07777 also shows a set-user-ID, set-group-ID or sticky bit, which must
        // not be there either.
        QCOMPARE(info.st_mode & 07777, 0600u);
    }

    void everyOpenerSeesTheSameRegisters() {
        VirtualPort program;
        VirtualPort tool;
        program.setData(0xA5);
        tool.setStatus(0x3C);
        QCOMPARE(tool.data(), 0xA5);
        // Counts as a status read. The count is kept with the port and not in the object, so tool
        // sees it on the next line.
        QCOMPARE(program.readStatus(), 0x3C);
        QCOMPARE(tool.statusReads(), 1u);
        // Opening a port that exists must leave its registers alone.
        VirtualPort later;
        QCOMPARE(later.data(), 0xA5);
    }

    // The port's file is the user's to change at any time, with any tool: the
    // calls that follow either work or say what became of the file.
    void survivesWhateverIsDoneToItsFile_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("says"); // empty: every call works
        QTest::newRow("emptied") << "truncate 0"
                                 << "it is 0 bytes long, not the 8 of a virtual port";
        QTest::newRow("shrunk") << "truncate 3"
                                << "it is 3 bytes long";
        QTest::newRow("grown") << "truncate 1048576"
                               << "it is 1048576 bytes long";
        QTest::newRow("removed") << "remove"
                                 << "";
        QTest::newRow("replaced") << "replace"
                                  << "";
        QTest::newRow("replaced by a link") << "symlink"
                                            << "it is a symbolic link";
        QTest::newRow("given a second name") << "link"
                                             << "it has 2 hard links";
        QTest::newRow("made unreadable") << "chmod 000"
                                         << "its mode is 0000, not 0600";
    }
    void survivesWhateverIsDoneToItsFile() {
        QFETCH(QString, change);
        QFETCH(QString, says);
        VirtualPort port;
        port.setData(0xA5);
        const QByteArray file = QFile::encodeName(runtime_.filePath("lptpanel-virtual-port"));
        const QByteArray other = QFile::encodeName(runtime_.filePath("other"));
        if (change.startsWith("truncate")) {
            // section(' ', 1) is the part after the first space, so "truncate 3" cuts the file to
            // 3 bytes.
            QCOMPARE(truncate(file.constData(), change.section(' ', 1).toLong()), 0);
        } else if (change == "remove") {
            QVERIFY(QFile::remove(file));
        } else if (change == "replace" || change == "symlink") {
            // The file put in place is a whole port of its own, so in the "replaced" row the calls
            // must work, and in the link row only the link can be the reason for refusal.
            VirtualPort{path("other")}.setData(0x81);
            // Both branches give 0 on success. The || makes the link only once unlink() has
            // returned 0, and yields 0 only if symlink() does so too.
            QCOMPARE(change == "replace" ? rename(other.constData(), file.constData())
                                         : (unlink(file.constData()) ||
                                            symlink(other.constData(), file.constData())),
                     0);
        } else if (change == "link") {
            QCOMPARE(link(file.constData(), other.constData()), 0);
        } else {
            QCOMPARE(chmod(file.constData(), 0), 0);
        }
        const QStringList failures = failuresOfEveryCall(port);
        // All or none must fail: 8 is the number of calls in failuresOfEveryCall(), so the two
        // change together.
        QCOMPARE(failures.size(), says.isEmpty() ? 0 : 8);
        for (const QString& failure : failures) {
            // Only the part from the space on is compared, which leaves the words before it free
            // to differ between calls.
            QVERIFY2(failure.contains(" the virtual parallel port " + QFile::decodeName(file) +
                                      ": " + says),
                     qPrintable(failure));
        }
        QFile::remove(file);
        // init() removes only the port's own file. Left behind, this name would make link() fail
        // in a later row and would show up in tests that list the folder.
        QFile::remove(other);
    }

    // Two programs on the port stay on one port whatever becomes of the file.
    void followsTheFileThePathNames_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("data"); // what both then read
        QTest::newRow("removed: a fresh port") << "remove" << 0x00;
        QTest::newRow("replaced by another port") << "replace" << 0x81;
    }
    void followsTheFileThePathNames() {
        QFETCH(QString, change);
        QFETCH(int, data);
        VirtualPort program;
        VirtualPort tool;
        // The old file gets data 0xA5 and one counted read, so that a caller still using it would
        // give itself away below.
        program.setData(0xA5);
        program.readStatus();
        const QByteArray file = QFile::encodeName(runtime_.filePath("lptpanel-virtual-port"));
        if (change == "remove") {
            QVERIFY(QFile::remove(file));
        } else {
            VirtualPort other(path("other"));
            other.setData(0x81);
            // Takes the port's name away from the old file while program and tool both have used
            // it.
            QCOMPARE(
                rename(QFile::encodeName(runtime_.filePath("other")).constData(), file.constData()),
                0);
        }
        QCOMPARE(int(program.data()), data);
        QCOMPARE(int(tool.data()), data);
        // The count belongs to the file now named by the path, so the read made on the old one is
        // gone.
        QCOMPARE(tool.statusReads(), 0u);
        program.setData(0x42);
        program.readStatus();
        QCOMPARE(tool.data(), 0x42);
        QCOMPARE(tool.statusReads(), 1u);
        // A third opener, which knows nothing of the old file, must see the same register. Without
        // this, the two could agree on a file that the path no longer names.
        QCOMPARE(VirtualPort{}.data(), 0x42);
    }

    void resetPutsTheIdleRegistersBackInTheSameFile() {
        VirtualPort port;
        VirtualPort other;
        struct stat before {};
        QCOMPARE(stat(port.path().c_str(), &before), 0);
        port.setData(0xFF);
        port.setStatus(0x00);
        port.setControl(0x01);
        port.readStatus();
        // Called through the other object, so the checks show that port sees a reset it did not
        // make.
        other.reset();
        QCOMPARE(port.data(), 0x00);
        QCOMPARE(port.status(), VirtualPort::IdleStatus);
        QCOMPARE(port.control(), VirtualPort::IdleControl);
        QCOMPARE(port.statusReads(), 0u);
        struct stat after {};
        QCOMPARE(stat(port.path().c_str(), &after), 0);
        // The same inode number means that reset() wrote into the file and did not put a new one
        // in its place.
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // Several processes at once: every value read is one that was written, and
    // the status-read counter loses no read.
    void sharedByConcurrentProcesses() {
        constexpr int Readers = 3;
        constexpr int Rounds = 2000;
        // The readers accept these four values and no others, so a mixture or a leftover idle
        // value shows up as a failure.
        constexpr std::uint8_t Written[] = {0x0F, 0xF0, 0x33, 0xCC};
        const auto written = [&](std::uint8_t value) {
            return std::find(std::begin(Written), std::end(Written), value) != std::end(Written);
        };
        {
            VirtualPort port;
            // Both registers start with an accepted value, because a reader may well run before
            // the first write.
            port.setData(Written[0]);
            port.setStatus(Written[0]);
        }
        // Indexes 0 to 2 read, and 3 and 4 write. Each process opens the port for itself.
        const std::vector<int> codes = inChildProcesses(Readers + 2, [&](int index) {
            VirtualPort port;
            std::uint32_t counted = 0;
            for (int round = 0; round < Rounds; ++round) {
                if (index >= Readers) { // a writer
                    // Adding index sets the writers apart: in round 0, writer 3 sets 0xCC and
                    // writer 4 sets 0x0F.
                    port.setData(Written[(round + index) % 4]);
                    port.setStatus(Written[round % 4]);
                    continue;
                }
                // Taken before this round's own read, so at least one read is still to come and
                // seen stays below 3 * 2000 = 6000. It must not fall from one round to the next
                // either.
                const std::uint32_t seen = port.statusReads();
                if (!written(port.readStatus()) || !written(port.data()) || seen < counted ||
                    seen >= Readers * Rounds) {
                    return 1;
                }
                counted = seen;
            }
            return 0;
        });
        QCOMPARE(codes, std::vector<int>(Readers + 2, 0));
        // Only readStatus() counts, not data() or statusReads(), so the three readers leave
        // exactly 6000.
        QCOMPARE(VirtualPort{}.statusReads(), std::uint32_t(Readers * Rounds));
    }

    // Each process flips its own status line, as a switch does: none undoes another's.
    void statusLinesSetApartLoseNoChange() {
        constexpr int Switches = 5;
        constexpr int Flips = 401; // odd: each line ends the other way up
        VirtualPort{}.setStatus(0x00);
        const std::vector<int> codes = inChildProcesses(Switches, [&](int index) {
            VirtualPort port;
            // Index 0 gives 0x08 and index 4 gives 0x80, so the five processes own bits 3 to 7,
            // one each.
            const auto line = std::uint8_t(0x08u << index);
            for (int flip = 1; flip <= Flips; ++flip) {
                // The first argument picks the bits to change and the second gives their new
                // value: odd flips set the line, even ones clear it. Reading the status and
                // writing it back whole in two steps would undo another process's flip.
                port.setStatusBits(line, flip % 2 ? line : 0);
            }
            return 0;
        });
        QCOMPARE(codes, std::vector<int>(Switches, 0));
        // Flip 401 sets each line: 0x08 + 0x10 + 0x20 + 0x40 + 0x80 = 0xF8.
        QCOMPARE(VirtualPort{}.status(), 0xF8);
    }

    // Processes that start together on no port all end up on one whole port.
    void processesRacingToMakeThePortSeeAWholeOne() {
        constexpr int Racers = 6;
        // Repeated because a single start may happen not to bring the processes together at the
        // critical moment.
        for (int round = 0; round < 20; ++round) {
            QFile::remove(runtime_.filePath("lptpanel-virtual-port"));
            const std::vector<int> codes = inChildProcesses(Racers, [](int) {
                VirtualPort port;
                // Checked before this process changes anything. The racers only add to the read
                // count, so the three registers must be idle for all of them.
                const bool whole = port.data() == 0x00 &&
                                   port.status() == VirtualPort::IdleStatus &&
                                   port.control() == VirtualPort::IdleControl;
                port.readStatus();
                return whole ? 0 : 1;
            });
            QCOMPARE(codes, std::vector<int>(Racers, 0));
            // A racer that had made a port of its own would have its read counted there, and the
            // sum here would be below 6.
            QCOMPARE(VirtualPort{}.statusReads(), std::uint32_t(Racers)); // all on one file
        }
        // Shows that no helper file is left over. It also relies on the earlier tests having
        // cleaned up the shared folder.
        QCOMPARE(QDir(runtime_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"lptpanel-virtual-port"});
    }

    // The port appears under its own name and no other, so a process killed
    // while making it leaves nothing behind.
    void makesThePortWithoutAScratchName() {
        const QByteArray folder = QFile::encodeName(runtime_.path());
        // Tries whether the file system supports O_TMPFILE at all, since the test makes sense only
        // where a file can exist before it has a name.
        if (const int nameless = open(folder.constData(), O_TMPFILE | O_RDWR, 0600);
            nameless >= 0) {
            close(nameless);
        } else {
            QSKIP("this file system makes no nameless files");
        }
        // Non-blocking, so that the loop below ends when no events are left, where a blocking
        // read() would wait forever.
        const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(events >= 0);
        // The watch must be in place before the port is made. It reports names that are created
        // and names that arrive by a rename, so a scratch name renamed later would be listed as
        // well.
        QVERIFY(inotify_add_watch(events, folder.constData(), IN_CREATE | IN_MOVED_TO) >= 0);
        VirtualPort{};
        QStringList named;
        // The buffer is read as inotify_event structures, so it needs their alignment.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(events, buffer, sizeof buffer)) > 0;) {
            // One read() can return several events packed one after the other.
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                named << QFile::decodeName(event->name);
                // Events differ in length: len counts the name with its padding, so the next event
                // starts after the fixed part plus len.
                at += sizeof(inotify_event) + event->len;
            }
        }
        close(events);
        QCOMPARE(named, QStringList{"lptpanel-virtual-port"});
    }

    void sharedByThreadsOfOneProcess() {
        constexpr int Rounds = 5000;
        // Both threads use this one object, unlike the tests with processes, where each has its
        // own.
        VirtualPort port;
        const auto poll = [&] {
            for (int round = 0; round < Rounds; ++round) {
                port.readStatus();
            }
        };
        std::thread other(poll);
        poll();
        other.join();
        // 2 * 5000 = 10000. An unprotected read, add and write back would lose some of them.
        QCOMPARE(port.statusReads(), std::uint32_t(2 * Rounds));
    }

    // A process that holds the lock and stops, as one paused in a debugger
    // does, makes the calls that need it fail soon and say why, not hang.
    void saysWhenAnotherProgramKeepsTheLock_data() {
        QTest::addColumn<bool>("heldForAChange");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("busy");
        // The rows follow from how the locks combine: a lock for a change excludes everyone, while
        // locks for reading can be held together. Only the read under a read lock goes through.
        QTest::newRow("held for a change, read") << true << false << true;
        QTest::newRow("held for a change, changed") << true << true << true;
        QTest::newRow("held for a read, changed") << false << true << true;
        QTest::newRow("held for a read, read") << false << false << false;
    }
    void saysWhenAnotherProgramKeepsTheLock() {
        QFETCH(bool, heldForAChange);
        QFETCH(bool, change);
        QFETCH(bool, busy);
        VirtualPort port;
        port.setData(0x5A);
        // Two pipes keep the processes in step: held tells the test that the lock is taken, and
        // release tells the child to let go.
        int held[2], release[2];
        QCOMPARE(pipe(held), 0);
        QCOMPARE(pipe(release), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            close(held[0]);
            // Without this the child would itself keep the pipe open and would not notice the
            // parent closing it.
            close(release[1]);
            // Opened anew because an F_OFD_SETLK lock belongs to the open file description. A
            // descriptor inherited from port would share its description, and the two would not
            // conflict.
            const int fd = open(port.path().c_str(), O_RDWR);
            // Zeroed, so the start and length are 0, which locks the whole file, and l_pid is 0,
            // as this kind of lock requires.
            struct flock lock {};
            lock.l_type = heldForAChange ? F_WRLCK : F_RDLCK;
            lock.l_whence = SEEK_SET;
            const char taken = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
            (void)!write(held[1], &taken, 1);
            // Until told, or a while past any bound the test checks, so that a
            // call that waits for the lock ends up failing the test, not hanging it.
            pollfd told{release[0], POLLIN, 0};
            // Returns as soon as the parent closes its end of release, or after 5 seconds. The
            // exit that follows drops the lock.
            poll(&told, 1, 5000);
            _exit(0);
        }
        // With its own copy closed, the parent gets end of file, and not an endless wait, if the
        // child dies before it answers.
        close(held[1]);
        close(release[0]);
        char taken = 0;
        // Waits until the child has tried for the lock, so the timed call below cannot get in
        // first.
        QCOMPARE(read(held[0], &taken, 1), ssize_t(1));
        close(held[0]);
        QCOMPARE(taken, 'y');
        // Called twice: once while the lock is held and once after its release. An empty result
        // means that the call worked.
        const auto call = [&] {
            QString failure;
            try {
                if (change) {
                    port.setData(0xA5);
                } else {
                    port.data();
                }
            } catch (const PortAccessError& error) {
                failure = QString::fromUtf8(error.what());
            }
            return failure;
        };
        QElapsedTimer clock;
        clock.start();
        const QString failure = call();
        const qint64 waited = clock.elapsed();
        // The child is released and collected before the checks, because a failing check returns
        // at once and would leave it behind.
        close(release[1]);
        waitpid(holder, nullptr, 0);
        // The message speaks of 100 ms. The bound here is wider, so a slow machine does not fail
        // the test, yet far below the 5 seconds the child would hold on.
        QVERIFY2(waited < 1000, qPrintable(QString::number(waited) + " ms"));
        if (busy) {
            QCOMPARE(failure, "The virtual parallel port " + QString::fromStdString(port.path()) +
                                  " is busy: another program has held its lock for more than "
                                  "100 ms: try again, or close that program");
        } else {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        QCOMPARE(call(), QString()); // released: the port answers again
        // The second call has written 0xA5 in the rows with a change, and in the others the value
        // from the start is untouched.
        QCOMPARE(int(port.data()), change ? 0xA5 : 0x5A);
    }

    // Only a private file of the user's own, in a folder only they can write,
    // is taken for the port; each refusal names the problem and a cure that
    // works, and never advises removing what removing does not mend.
    void refusesWhatIsNotAPrivatePort_data() {
        // setup is a small command that the test takes apart, with a mode or size behind the
        // space. cure is either the start of the shell command expected in the message or one of
        // the two phrases "another folder" and "shorter path".
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("says"); // FOLDER stands for the port's folder
        QTest::addColumn<QString>("cure");
        QTest::newRow("readable by others") << "chmod 644"
                                            << "its mode is 0644, not 0600"
                                            << "chmod 600";
        QTest::newRow("unreadable") << "chmod 000"
                                    << "its mode is 0000, not 0600"
                                    << "chmod 600";
        QTest::newRow("a symbolic link") << "symlink"
                                         << "it is a symbolic link"
                                         << "rm";
        QTest::newRow("too short") << "size 2"
                                   << "it is 2 bytes long, not the 8 of a virtual port"
                                   << "rm";
        QTest::newRow("too long") << "size 1048576"
                                  << "it is 1048576 bytes long"
                                  << "rm";
        QTest::newRow("a folder") << "mkdir"
                                  << "it is a folder"
                                  << "rmdir";
        QTest::newRow("a folder with files in it") << "mkdir, with a file"
                                                   << "it is a folder"
                                                   << "rm -r";
        QTest::newRow("a named pipe") << "mkfifo"
                                      << "it is not a plain file"
                                      << "rm";
        QTest::newRow("a second name of another file")
            << "hard link"
            << "it has 2 hard links, so its registers would be written into "
               "another file"
            << "rm";
        QTest::newRow("another user's file") << "chown"
                                             << "it belongs to another user (uid 65534)"
                                             << "rm";
        QTest::newRow("a folder others can write")
            << "folder 0777"
            << "its folder FOLDER can be written by others (mode 0777)"
            << "chmod 700";
        // Here and in the next row the expected text is the system's own wording for the error.
        QTest::newRow("a folder that cannot be searched") << "folder 0600"
                                                          << "Permission denied"
                                                          << "chmod 700";
        QTest::newRow("a path too long to look up") << "long path"
                                                    << "File name too long"
                                                    << "shorter path";
        QTest::newRow("another user's folder")
            << "folder of another"
            << "its folder FOLDER belongs to another user (uid 65534)"
            << "another folder";
        QTest::newRow("a shared folder, as /tmp is")
            << "folder 1777"
            << "its folder FOLDER is shared with other users (mode 1777)"
            << "another folder";
    }
    void refusesWhatIsNotAPrivatePort() {
        QFETCH(QString, setup);
        QFETCH(QString, says);
        QFETCH(QString, cure);
        if ((setup == "chown" || setup == "folder of another") && geteuid() != 0) {
            QSKIP("giving a file to another user needs root");
        }
        if (setup == "folder 0600" && geteuid() == 0) {
            QSKIP("root searches any folder");
        }
        // A space and a quote in the path, which the advised commands must keep.
        QTemporaryDir top(QDir::tempPath() + "/port's folder-XXXXXX");
        QString home = top.path();
        if (setup == "long path") { // short enough for the folder, too long with the port's name
            // The 1 taken off is for the slash, so the last step ends at 4080, and each name stays
            // under the usual limit of 255. "/lptpanel-virtual-port" adds 22 more, which makes
            // 4102, beyond the 4095 characters that Linux accepts in a path.
            while (home.size() < 4080) {
                home += '/' + QString(std::min<qsizetype>(250, 4080 - home.size() - 1), 'd');
                QCOMPARE(mkdir(QFile::encodeName(home).constData(), 0700), 0);
            }
        }
        const QDir folder(home);
        const QString target = folder.filePath("lptpanel-virtual-port");
        const QByteArray file = QFile::encodeName(target);
        const QByteArray elsewhere = QFile::encodeName(folder.filePath("elsewhere"));
        const QByteArray folderName = QFile::encodeName(folder.path());
        if (setup.startsWith("chmod")) {
            // A real port holding 0xA5 comes first, so the end of the test can tell whether the
            // cure kept its contents.
            VirtualPort{file.toStdString()}.setData(0xA5);
            // The base 8 is needed because "644" is meant as the mode 0644.
            QCOMPARE(chmod(file.constData(), setup.section(' ', 1).toUInt(nullptr, 8)), 0);
        } else if (setup == "symlink") {
            // The link leads to a proper port, so being a link is the only thing wrong.
            VirtualPort{elsewhere.toStdString()};
            QCOMPARE(symlink(elsewhere.constData(), file.constData()), 0);
        } else if (setup.startsWith("size")) {
            QFile made(target);
            QVERIFY(made.open(QIODevice::WriteOnly));
            QVERIFY(made.resize(setup.section(' ', 1).toLongLong()));
            // Sets the mode to 0600 whatever the umask gave, which leaves the length as the only
            // fault.
            QVERIFY(made.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        } else if (setup.startsWith("mkdir")) {
            QCOMPARE(mkdir(file.constData(), 0700), 0);
            // With a file inside, rmdir would fail, so the advice has to be rm -r for the cure to
            // work.
            if (setup.endsWith("file")) {
                QFile inside(target + "/kept");
                QVERIFY(inside.open(QIODevice::WriteOnly));
            }
        } else if (setup == "mkfifo") {
            QCOMPARE(mkfifo(file.constData(), 0600), 0);
        } else if (setup == "hard link") {
            QFile mine(folder.filePath("elsewhere"));
            QVERIFY(mine.open(QIODevice::WriteOnly));
            // Eight bytes, the length of a port, and with mode 0600 below. Only the second name
            // tells this file from a port, and opening it as one would overwrite the user's text.
            mine.write("eight by");
            mine.close();
            QCOMPARE(chmod(elsewhere.constData(), 0600), 0);
            QCOMPARE(link(elsewhere.constData(), file.constData()), 0);
        } else if (setup == "chown") {
            VirtualPort{file.toStdString()};
            QCOMPARE(chown(file.constData(), 65534, 65534), 0);
        } else if (setup.startsWith("folder 1") || setup.startsWith("folder 0")) {
            QCOMPARE(chmod(folderName.constData(), setup.section(' ', 1).toUInt(nullptr, 8)), 0);
        } else if (setup != "long path") {
            QCOMPARE(chown(folderName.constData(), 65534, 65534), 0);
        }

        const QString message = failureOpening(file.toStdString());
        // Compares the start of the message, so the advice that follows is free here and checked
        // separately below.
        QVERIFY2(message.startsWith("Cannot open the virtual parallel port " + target + ": " +
                                    QString(says).replace("FOLDER", folder.path())),
                 qPrintable(message));
        // Works both ways: the word must appear when the cure is rm, rmdir or rm -r, and must not
        // when the file could be kept or the fault lies in the folder.
        QCOMPARE(message.contains("remove"), cure.startsWith("rm"));
        // The path to open after the cure. It stays the same unless the advice is to go to another
        // folder.
        std::string cured = file.toStdString();
        QTemporaryDir another;
        if (cure == "another folder" || cure == "shorter path") {
            QVERIFY2(message.contains(cure == "another folder"
                                          ? ": set XDG_RUNTIME_DIR to a folder that is yours alone"
                                          : ": use a folder with a shorter path"),
                     qPrintable(message));
            cured = QFile::encodeName(another.filePath("lptpanel-virtual-port")).toStdString();
        } else { // as the user would: pasted into a shell
            const QString command = commandIn(message, cure);
            QVERIFY2(!command.isEmpty(), qPrintable(message));
            // Runs through the shell, so a wrongly quoted space or apostrophe in the folder's name
            // would make the command miss its target.
            QCOMPARE(std::system(QFile::encodeName(command).constData()), 0);
        }
        VirtualPort port(cured);
        QCOMPARE(int(port.data()), setup.startsWith("chmod") ? 0xA5 : 0x00); // kept when it can be
        // The advised rm must take away only the second name: the user's own file still has its
        // eight bytes.
        if (setup == "hard link") {
            QFile mine(folder.filePath("elsewhere"));
            QVERIFY(mine.open(QIODevice::ReadOnly));
            QCOMPARE(mine.readAll(), QByteArray("eight by"));
        }
    }

    void saysWhenThereIsNoRuntimeFolder_data() {
        QTest::addColumn<QByteArray>("runtime"); // null: unset
        QTest::addColumn<QString>("says");
        // A QByteArray made without an argument is null and stands for an unset variable, while
        // the one made from "" in the next row is empty but not null.
        QTest::newRow("unset") << QByteArray() << "XDG_RUNTIME_DIR is not set to a folder";
        QTest::newRow("empty") << QByteArray("") << "XDG_RUNTIME_DIR is not set to a folder";
        QTest::newRow("relative") << QByteArray("run/user")
                                  << "XDG_RUNTIME_DIR is set to run/user, which is not an "
                                     "absolute path";
    }
    void saysWhenThereIsNoRuntimeFolder() {
        QFETCH(QByteArray, runtime);
        QFETCH(QString, says);
        if (runtime.isNull()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", runtime);
        }
        // Made outside the try, since construction must succeed without a folder. The error comes
        // with the first read.
        VirtualAccess access;
        try {
            access.read(0x379);
            QFAIL("read without a usable XDG_RUNTIME_DIR");
        } catch (const PortAccessError& error) {
            QVERIFY2(QString(error.what()).contains(says), error.what());
        }
        // The same object is used again, so a failed first attempt must not be remembered.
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
        // A write to the status register is accepted but changes nothing, as the next line shows.
        access.write(0x379, 0x00);
        QCOMPARE(access.read(0x379), 0x5A);
        access.write(0x37A, 0x0D);
        QCOMPARE(port.control(), 0x0D);
        QCOMPARE(access.read(0x37A), 0x0D);
        // Of the three reads through access, only the one at 0x379 counts as a status read.
        QCOMPARE(port.statusReads(), 1u);
        // 0x377 and 0x37B lie just outside the three registers from 0x378 to 0x37A, and 0x278 is
        // far from them.
        for (std::uint16_t outside : {0x377, 0x37B, 0x278}) {
            QVERIFY_THROWS_EXCEPTION(PortAccessError, access.read(outside));
        }
    }
};

QTEST_APPLESS_MAIN(TestVirtualPort)
#include "test_virtual_port.moc"
