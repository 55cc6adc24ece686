// SPDX-License-Identifier: MIT
// The ppdev back end on a system tree of the test's own: /proc/sys/dev/parport,
// /dev/parportN and the processes that hold a port.
#include "io/port_io.h"
#include "io/ppdev/failure_messages.h"
#include "io/ppdev/parport_registry.h"
#include "io/ppdev/port_holder.h"
#include "io/ppdev/ppdev_access.h"
#include "io/ppdev/ppdev_claim.h"
#include "io/ppdev/turn_keeper.h"
#include "tests/hang_guard.h"
#include "tests/unit/caught_failure.h"
#include "tests/unit/table_rows.h"
#include "tests/unit/wait_for.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using lptio::ParallelPort;
using lptio::PortAccessError;
using lptio::PpdevAccess;
using lptio::Reason;

namespace {

// A small system tree. Entries: "path=contents" makes a file, "path/" a folder,
// "path->target" a symbolic link to target inside the tree.
class FakeRoot {
public:
    // Makes the root folder first and fills it second, because path() puts root_ in front of each
    // entry. With no entries the tree is an empty folder.
    explicit FakeRoot(const std::vector<std::string>& entries = {}) {
        std::string pattern = (std::filesystem::temp_directory_path() / "lptpanel-root-XXXXXX");
        // mkdtemp writes the chosen name over the X's in the string's own buffer, so from here on
        // pattern holds the path of the folder that was made. It has to be a writable string that
        // ends in six X's.
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        root_ = pattern;
        add(entries);
    }
    ~FakeRoot() {
        // The error_code form of remove_all reports a failure through its argument. The throwing
        // form could let an exception out of the destructor, which would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // The destructor deletes the folder on disk, so a copy would delete the tree of the object it
    // was copied from.
    FakeRoot(const FakeRoot&) = delete;
    FakeRoot& operator=(const FakeRoot&) = delete;

    // The kinds are tried in the order folder, link, file. An entry that ends in a slash is
    // therefore a folder even if it holds "=", and contents with "->" in them would make the entry
    // a link. Parent folders are made as needed, so the order of entries is free. An existing file
    // is overwritten, which a test uses to change the tree while a call runs. The method is const
    // because it changes the disk and not the object.
    void add(const std::vector<std::string>& entries) const {
        for (const std::string& entry : entries) {
            if (entry.ends_with('/')) {
                std::filesystem::create_directories(path(entry));
            } else if (const auto arrow = entry.find("->"); arrow != std::string::npos) {
                const std::filesystem::path link = path(entry.substr(0, arrow));
                std::filesystem::create_directories(link.parent_path());
                // The target is written as a full path inside the tree:
                // "proc/4242/fd/3->dev/parport0" links to root_ + "/dev/parport0". It stands in
                // for the descriptor links of a real /proc and leads back to the tree's device,
                // not the machine's. The target need not exist yet.
                std::filesystem::create_symlink(path(entry.substr(arrow + 2)), link);
            } else {
                const auto equals = entry.find('=');
                const std::filesystem::path file = path(entry.substr(0, equals));
                std::filesystem::create_directories(file.parent_path());
                FILE* out = std::fopen(file.c_str(), "wb");
                // The split is at the first "=", so the contents may hold more of them, and
                // nothing after it gives an empty file, as in "dev/parport0=".
                const std::string contents = entry.substr(equals + 1);
                if (!out ||
                    std::fwrite(contents.data(), 1, contents.size(), out) != contents.size()) {
                    throw std::runtime_error("cannot write " + file.string());
                }
                std::fclose(out);
            }
        }
    }
    std::string path(const std::string& inside) const { return root_ + "/" + inside; }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// Tries one register read and hands back the reason and message of the PortAccessError it threw.
// The devices in these trees are plain files, which can be opened but not claimed, so the tests
// that call this expect a failure and assert that there is one before they look into it.
std::optional<CaughtFailure> readFailure(PpdevAccess& access, std::uint16_t address) {
    return failureOf<PortAccessError>([&] { access.read(address); });
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The search goes on one character past the last match, so overlapping matches count too: "aa" is
// found twice in "aaa". For the parts counted here, which cannot overlap themselves, it is the
// plain number of occurrences.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// Whether text is valid UTF-8 with nothing that could drive a terminal or hide
// text: no control character (C0, DEL, C1) and no invisible formatting or
// direction mark.
bool printableUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // The lead byte gives the length of the sequence. 0x80 to 0xC1 gives 0 and is refused:
        // those are continuation bytes with no lead, and the two leads 0xC0 and 0xC1 that could
        // only spell an ASCII character the long way.
        const int length = byte < 0x80    ? 1
                           : byte >= 0xF0 ? 4
                           : byte >= 0xE0 ? 3
                           : byte >= 0xC2 ? 2
                                          : 0;
        // A sequence that runs past the end is refused here, before the loop below reads its
        // continuation bytes. A message cut in the middle of a letter fails at this point.
        if (length == 0 || at + length > text.size()) {
            return false;
        }
        // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. The bytes E2 80 AE give 2, then 2 << 6 | 0 = 0x80, then 0x80 << 6 | 0x2E
        // = 0x202E, a direction mark that the ranges below refuse.
        char32_t point = length == 1 ? byte : byte & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = point << 6 | (next & 0x3F);
        }
        // Newline and tab are below 0x20 and are refused as well, so a message has to be a single
        // line. The ellipsis U+2026 lies between the ranges that end at 0x200F and start at
        // 0x2028, so it passes; the messages that are cut short depend on that.
        if (point < 0x20 || (point >= 0x7F && point < 0xA0) ||
            (point >= 0x200B && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
            (point >= 0x2060 && point <= 0x206F) || point == 0xFEFF ||
            (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        at += std::size_t(length);
    }
    return true;
}

// The first number is the base in decimal: 888 is 0x378. Reads of 888 in the tests below therefore
// mean the data register at offset 0, and reads of 889 the status register at offset 1.
const std::string Lpt1 = "proc/sys/dev/parport/parport0/base-addr=888\t1912\n";
// An active device named here makes the port count as held. A test that lets the port go
// overwrites the same file with "none".
const std::string Busy = "proc/sys/dev/parport/parport0/devices/active=ppdev0\n";

// A claim that waits, as PPCLAIM does while another program holds the port,
// until a signal ends the wait; it counts how often it was asked.
std::atomic<int> claimsAsked{0};
// pause returns only after a signal handler has run, and then errno is EINTR. The claim therefore
// lasts until the signal of claimWithin arrives, and without that signal it would not return. The
// descriptor is ignored, which is why the tests can pass -1.
int waitingClaim(int) {
    ++claimsAsked;
    pause();
    return errno;
}

// Ended twice by a signal of the program's own, then granted.
int interruptedClaim(int) {
    // The counter goes up before the comparison: calls 1 and 2 answer EINTR and call 3 answers 0.
    // A test has to set claimsAsked to 0 first, or the claim is granted too early.
    return ++claimsAsked <= 2 ? EINTR : 0;
}

int failingClaim(int) {
    return ENODEV;
}

// A program's own real-time signal, which the claim must not borrow.
std::atomic<int> programSignals{0};
// Runs in a signal handler, so it does no more than raise an atomic counter.
void programHandler(int) {
    ++programSignals;
}

// The entry points compiled into this test reach the ppdev back end over this tree.
std::string libraryRoot;

} // namespace

// Defines the library's factory for this test program, so that PortIn and the other entry points
// work on a FakeRoot. libraryRoot is read when the factory is called, so a test sets it before it
// uses an entry point. The definition stands between the two unnamed namespaces because a function
// of lptio cannot be defined inside one.
std::unique_ptr<lptio::PortAccess> lptio::makePortAccess() {
    return std::make_unique<PpdevAccess>(libraryRoot);
}

namespace {

struct Address {
    const char* name;
    std::vector<ParallelPort> ports;
    std::uint16_t address;
    int portNumber; // -1: no register
    // Counted from the base of the port: 0 is data, 1 status, 2 control. It is not compared in
    // rows whose portNumber is -1.
    int offset;
};

class LocateRegister : public testing::TestWithParam<Address> {};

const std::vector<ParallelPort> Onboard{{0, 0x378}};
// Here 0x378 is the real base of parport1, so an address in that block has to find port 1 and not
// the first port in the list.
const std::vector<ParallelPort> CardFirst{{0, 0xD010}, {1, 0x378}};
// No port sits at 0x378 here, so 0x378 to 0x37A stand for the registers of the first port: 0x379
// is offset 1 of parport0, which is really at 0xD011.
const std::vector<ParallelPort> CardOnly{{0, 0xD010}, {1, 0xD000}};

} // namespace

TEST_P(LocateRegister, FindsTheRegisterAnAddressNames) {
    const Address& row = GetParam();
    const auto found = lptio::locateRegister(row.ports, row.address);
    // Checked with an assertion that ends the test, and the block below still asks whether
    // something was found, since the rows without a register have nothing to compare.
    ASSERT_EQ(found.has_value(), row.portNumber >= 0);
    if (found) {
        EXPECT_EQ(found->port.number, row.portNumber);
        EXPECT_EQ(found->offset, row.offset);
    }
}

// Each block is three registers long: 0x37B is 0x378 + 3 and finds nothing, whether 0x378 is a
// real base or stands for the first port. The last argument turns the row's name into the test's
// name, so the names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ppdev, LocateRegister,
    testing::Values(Address{"Data", Onboard, 0x378, 0, 0}, Address{"Status", Onboard, 0x379, 0, 1},
                    Address{"Control", Onboard, 0x37A, 0, 2},
                    Address{"PastControl", Onboard, 0x37B, -1, 0},
                    Address{"BelowTheBase", Onboard, 0x377, -1, 0},
                    Address{"Address378IsNotAlwaysParport0", CardFirst, 0x379, 1, 1},
                    Address{"ACardsOwnBase", CardFirst, 0xD012, 0, 2},
                    Address{"Lpt1MeansTheFirstPort", CardOnly, 0x378, 0, 0},
                    Address{"Lpt1StatusOnACard", CardOnly, 0x379, 0, 1},
                    Address{"Lpt1BlockEndsAtControl", CardOnly, 0x37B, -1, 0},
                    Address{"NoPorts", {}, 0x378, -1, 0}),
    [](const testing::TestParamInfo<Address>& info) { return info.param.name; });

// Of six folders two are ports. "default" and "parportx" carry no number, parport1 has no
// base-addr file, and the one of parport3 is not a number. The entries name parport2 before
// parport0, and the result must come out by number. 53264 is 0xD010.
TEST(Ppdev, ListsThePortsTheKernelShows) {
    const FakeRoot tree(
        {"proc/sys/dev/parport/default/", "proc/sys/dev/parport/parport2/base-addr=888\t1912\n",
         "proc/sys/dev/parport/parport0/base-addr=53264\t53248\n", "proc/sys/dev/parport/parport1/",
         "proc/sys/dev/parport/parportx/base-addr=1",
         "proc/sys/dev/parport/parport3/base-addr=junk"});
    const auto ports = lptio::listParallelPorts(tree.root());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].number, 0);
    EXPECT_EQ(ports[0].base, 0xD010);
    EXPECT_EQ(ports[1].number, 2);
    EXPECT_EQ(ports[1].base, 0x378);
}

namespace {

// One folder under /proc/sys/dev/parport: is it a port, and where.
struct Folder {
    const char* name;
    const char* folder;
    // The raw contents of the file, with the tab and newline where the row has them; the empty
    // string makes an empty file.
    const char* baseAddr;
    int number; // -1: not a port
    int base;
};

class KernelFolder : public testing::TestWithParam<Folder> {};

} // namespace

TEST_P(KernelFolder, IsReadOnlyAsTheKernelWritesIt) {
    const Folder& row = GetParam();
    const FakeRoot tree(
        {"proc/sys/dev/parport/" + std::string(row.folder) + "/base-addr=" + row.baseAddr});
    const auto ports = lptio::listParallelPorts(tree.root());
    // The tree has one folder, so the list has one port or none. The size is asserted before
    // ports[0] is touched.
    ASSERT_EQ(ports.size(), row.number < 0 ? 0u : 1u);
    if (row.number >= 0) {
        EXPECT_EQ(ports[0].number, row.number);
        EXPECT_EQ(int(ports[0].base), row.base);
    }
}

// The long numbers are chosen to wrap round. 18446744073709552504 is 2^64 + 888, and
// -18446744073709550728 negated in 64 bits is 888 again, so a parser that lets them wrap would
// report a port at 0x378. In the same way 4294967296 is 2^32, which is 0 when cut to 32 bits.
// 65535 is the highest base that fits the 16-bit address, and 65536 is one too many.
INSTANTIATE_TEST_SUITE_P(
    Ppdev, KernelFolder,
    testing::Values(Folder{"Lpt1", "parport0", "888\t1912\n", 0, 888},
                    Folder{"NoEcpBase", "parport3", "632\n", 3, 632},
                    Folder{"TopOfTheIoSpace", "parport1", "65535\t0\n", 1, 65535},
                    Folder{"AboveTheIoSpace", "parport1", "65536\t0\n", -1, 0},
                    Folder{"NegativeWrappingTo888", "parport0", "-18446744073709550728\t0\n", -1,
                           0},
                    Folder{"MinusOne", "parport0", "-1\t0\n", -1, 0},
                    Folder{"PlusSign", "parport0", "+888\t0\n", -1, 0},
                    Folder{"LeadingSpace", "parport0", " 888\t0\n", -1, 0},
                    Folder{"Overflow", "parport0", "18446744073709552504\t0\n", -1, 0},
                    Folder{"TrailingJunk", "parport0", "888x\t0\n", -1, 0},
                    Folder{"Hexadecimal", "parport0", "0x378\t0\n", -1, 0},
                    Folder{"Empty", "parport0", "", -1, 0},
                    Folder{"NegativeFolder", "parport-1", "888\t0\n", -1, 0},
                    Folder{"SignedFolder", "parport+1", "888\t0\n", -1, 0},
                    Folder{"LeadingZeroFolder", "parport01", "888\t0\n", -1, 0},
                    Folder{"FolderPastInt", "parport4294967296", "888\t0\n", -1, 0},
                    Folder{"BareFolder", "parport", "888\t0\n", -1, 0}),
    [](const testing::TestParamInfo<Folder>& info) { return info.param.name; });

namespace {

// A system tree, an address, the kind of failure, and words the message must hold.
struct Missing {
    const char* name;
    std::vector<std::string> tree;
    std::uint16_t address;
    Reason reason;
    // Parts of the message, looked for one by one and in no fixed order, so the wording between
    // them is free to change.
    std::vector<std::string> mentions;
};

class Failure : public testing::TestWithParam<Missing> {};

} // namespace

TEST_P(Failure, SaysWhatIsMissing) {
    const Missing& row = GetParam();
    const FakeRoot root(row.tree);
    // Constructed outside readFailure, which catches only what the read throws. An access to a
    // tree without a port has to be constructible, and the failure has to come with the first
    // read.
    PpdevAccess access(root.root());
    const auto failure = readFailure(access, row.address);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, row.reason) << failure->message;
    for (const std::string& words : row.mentions) {
        EXPECT_TRUE(contains(failure->message, words)) << words << " in " << failure->message;
    }
    // "bystander" is the process in the BusyHolderSeen tree whose descriptor leads to dev/null. It
    // must not be named as a holder of the port; the other rows pass this check trivially.
    EXPECT_FALSE(contains(failure->message, "bystander")) << failure->message;
}

// Without proc/sys/dev/parport the support is "not loaded"; with the folder but no port in it the
// kernel "found none". A USB printer is found in three places: dev/usb/lpN, sys/class/usbmisc/lpN,
// or an interface of class 07 under sys/bus/usb/devices. Class 03 and hiddev0 must not count as
// one. An empty dev/parport0 can be opened but is no device, so the failure moves from the open to
// the claim.
INSTANTIATE_TEST_SUITE_P(
    Ppdev, Failure,
    testing::Values(Missing{"NoParportSupport",
                            {"dev/"},
                            889,
                            Reason::NoPort,
                            {"No parallel port", "not loaded", "sudo modprobe parport_pc ppdev"}},
                    Missing{"NoPortFound",
                            {"proc/sys/dev/parport/default/"},
                            889,
                            Reason::NoPort,
                            {"No parallel port", "found none", "firmware setup", "modprobe"}},
                    Missing{"UsbPrinterAdapter",
                            {"proc/sys/dev/parport/default/", "dev/usb/lp0="},
                            888,
                            Reason::NoPort,
                            {"No parallel port", "/dev/usb/lp0 is a USB printer adapter",
                             "cannot set or read single lines", "PCI or PCIe",
                             "machine that has a parallel port"}},
                    Missing{"UsbPrinterAdapterWithoutParportSupport",
                            {"dev/usb/lp0="},
                            889,
                            Reason::NoPort,
                            {"not loaded", "/dev/usb/lp0 is a USB printer adapter",
                             "cannot set or read single lines", "PCI or PCIe",
                             "sudo modprobe parport_pc ppdev"}},
                    Missing{"UsbPrinterAdapterOnlyInSysfs",
                            {"proc/sys/dev/parport/default/", "sys/class/usbmisc/lp1/"},
                            889,
                            Reason::NoPort,
                            {"/dev/usb/lp1 is a USB printer adapter", "PCI or PCIe"}},
                    Missing{"UsbPrinterAdapterWithoutItsDriver",
                            {"dev/", "sys/bus/usb/devices/1-2:1.0/bInterfaceClass=07\n",
                             "sys/bus/usb/devices/1-2/product=IEEE-1284 Controller\n",
                             "sys/bus/usb/devices/1-1:1.0/bInterfaceClass=03\n"},
                            889,
                            Reason::NoPort,
                            {"the USB printer 1-2:1.0 (IEEE-1284 Controller) is a USB printer "
                             "adapter",
                             "cannot set or read single lines"}},
                    Missing{"UsbDeviceOfAnotherClass",
                            {"proc/sys/dev/parport/default/",
                             "sys/bus/usb/devices/1-1:1.0/bInterfaceClass=03\n",
                             "dev/usb/hiddev0="},
                            889,
                            Reason::NoPort,
                            {"found none", "firmware setup"}},
                    Missing{"PpdevNotLoaded",
                            {Lpt1},
                            888,
                            Reason::NoPort,
                            {"Cannot open", "/dev/parport0", "ppdev", "sudo modprobe ppdev"}},
                    Missing{"NotAPpdevDevice",
                            {Lpt1, "dev/parport0="},
                            888,
                            Reason::DeviceFailed,
                            {"Cannot claim", "not a parallel-port device"}},
                    Missing{"NotARegister",
                            {Lpt1, "dev/parport0="},
                            0x1234,
                            Reason::NotARegister,
                            {"0x1234", "no data, status or control register", "parport0 at 0x378"}},
                    Missing{"BusyHolderUnseen",
                            {Lpt1, "dev/parport0=", Busy},
                            889,
                            Reason::Busy,
                            {"port busy", "another program", "ppdev0", "close that program"}},
                    Missing{"BusyHolderSeen",
                            {Lpt1, "dev/parport0=", Busy, "proc/4242/comm=relaybox\n",
                             "proc/4242/fd/3->dev/parport0", "proc/4243/comm=bystander\n",
                             "proc/4243/fd/3->dev/null"},
                            889,
                            Reason::Busy,
                            {"port busy", "relaybox (pid 4242)", "ppdev0"}}),
    [](const testing::TestParamInfo<Missing>& info) { return info.param.name; });

// The user may not open the device. Root may open any file: run as root, the
// test makes the call from a child process that has given up root.
TEST(Ppdev, DeviceTheUserMayNotOpenIsAPermissionFailure) {
    const FakeRoot tree({Lpt1, "dev/parport0="});
    ASSERT_EQ(chmod(tree.path("dev/parport0").c_str(), 0600), 0);
    // mkdtemp gives the folder mode 0700. The child that has given up root must be able to pass
    // through it, or the path itself would be refused before the device's own mode matters.
    ASSERT_EQ(chmod(tree.root().c_str(), 0755), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(pipeEnds[0]);
        // The group goes first: once setuid has given up root, the process may no longer change
        // its group. Exit status 3 tells the parent that this step failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(3);
        }
        PpdevAccess access(tree.root());
        const auto failure = readFailure(access, 888);
        const std::string report =
            failure ? std::string(lptio::reasonName(failure->reason)) + "\n" + failure->message
                    : "no failure";
        // _exit ends the child on the spot. Returning from the test body would run the destructor
        // of its copy of tree, which deletes the folder the parent still uses, and would go on
        // with the rest of the tests in a second process. Status 4 means the report was not
        // written whole.
        _exit(write(pipeEnds[1], report.data(), report.size()) == ssize_t(report.size()) ? 0 : 4);
    }
    // As long as the parent holds a write end itself, the read loop below cannot see the end of
    // the pipe and would wait for ever.
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    // The pipe is emptied before waitpid, so a child with a long report cannot block on a full
    // pipe while the parent waits for it to end.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, std::size_t(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child ended with status " << status << ": " << report;
    EXPECT_TRUE(report.starts_with("permission\nCannot open ")) << report;
    EXPECT_TRUE(contains(report, "permission denied")) << report;
}

namespace {

class NoPort : public testing::TestWithParam<std::pair<const char*, std::vector<std::string>>> {};

} // namespace

// A system tree with no usable port: a failure of its own reason, by which the
// program that shows it adds its own way on (the virtual port, as that program
// starts it); the library names no program.
TEST_P(NoPort, LeavesTheWayOnToTheProgram) {
    const FakeRoot root(GetParam().second);
    PpdevAccess access(root.root());
    const auto failure = readFailure(access, 889);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, Reason::NoPort);
    EXPECT_FALSE(contains(failure->message, "virtual")) << failure->message;
    EXPECT_FALSE(contains(failure->message, "lptpanel")) << failure->message;
    // Holds the message to three parts. The USB interface name 1-2:1.0 has a colon with no space
    // after it, so it does not count as a separator.
    EXPECT_EQ(count(failure->message, ": "), 2u)
        << failure->message; // what failed: why: what to do
}

INSTANTIATE_TEST_SUITE_P(
    Ppdev, NoPort,
    testing::Values(
        std::pair{"NoParportSupport", std::vector<std::string>{"dev/"}},
        std::pair{"NoPortFound", std::vector<std::string>{"proc/sys/dev/parport/default/"}},
        std::pair{"UsbPrinterAdapter",
                  std::vector<std::string>{"proc/sys/dev/parport/default/", "dev/usb/lp0="}},
        std::pair{"UsbPrinterAdapterWithoutParportSupport",
                  std::vector<std::string>{"dev/usb/lp0="}},
        std::pair{"UsbPrinterAdapterWithoutItsDriver",
                  std::vector<std::string>{"dev/", "sys/bus/usb/devices/1-2:1.0/bInterfaceClass=07",
                                           "sys/bus/usb/devices/1-2/product=Cable"}}),
    [](const auto& info) { return std::string(info.param.first); });

namespace {

// Outside text planted in the tree, and how the message must show it.
struct Planted {
    const char* name;
    std::vector<std::string> tree;
    // The text as the reader sees it, with each escape spelled out in ordinary characters. The
    // tests with long text take it as the words that come right before that text.
    const char* shown;
};

class OutsideText : public testing::TestWithParam<Planted> {};

// Puts the given entries after those of a held port, so that the read fails as busy and the
// message has to name the holder and the kernel device. Later entries win if they name the same
// file.
std::vector<std::string> busyWith(const std::vector<std::string>& more) {
    std::vector<std::string> tree{Lpt1, "dev/parport0=", Busy};
    tree.insert(tree.end(), more.begin(), more.end());
    return tree;
}

} // namespace

TEST_P(OutsideText, IsShownPrintable) {
    const FakeRoot root(GetParam().tree);
    PpdevAccess access(root.root());
    const auto failure = readFailure(access, 889);
    ASSERT_TRUE(failure);
    // The two checks need each other: the first wants the planted text to be there in its visible
    // form, the second wants no raw copy of it left anywhere in the message.
    EXPECT_TRUE(contains(failure->message, GetParam().shown)) << failure->message;
    EXPECT_TRUE(printableUtf8(failure->message)) << failure->message;
}

INSTANTIATE_TEST_SUITE_P(
    Ppdev, OutsideText,
    testing::Values(
        Planted{"HolderNamedWithMarkup",
                busyWith({"proc/4242/comm=<h1>OK</h1>\n", "proc/4242/fd/3->dev/parport0"}),
                "held by <h1>OK</h1> (pid 4242) (kernel device ppdev0)"},
        Planted{
            "HolderNamedWithATerminalEscape",
            busyWith({"proc/4242/comm=\x1b]0;owned\x07relay\n", "proc/4242/fd/3->dev/parport0"}),
            "held by \\x1B]0;owned\\x07relay (pid 4242)"},
        Planted{"HolderNamedWithANewline",
                busyWith({"proc/4242/comm=relay\nbox\n", "proc/4242/fd/3->dev/parport0"}),
                "held by relay\\nbox (pid 4242)"},
        Planted{
            "KernelDeviceWithAnEscape",
            {Lpt1, "dev/parport0=", "proc/sys/dev/parport/parport0/devices/active=ppdev\x1b[2J0\n"},
            "(kernel device ppdev\\x1B[2J0)"},
        Planted{"UsbAdapterWithADirectionMark",
                {"proc/sys/dev/parport/default/", "dev/usb/lp\u202e0="},
                "/dev/usb/lp\\u202E0 is a USB printer adapter"},
        Planted{"UsbAdapterProductWithAnEscape",
                {"dev/", "sys/bus/usb/devices/1-2:1.0/bInterfaceClass=07",
                 "sys/bus/usb/devices/1-2/product=\x1b[2Jcable"},
                "the USB printer 1-2:1.0 (\\x1B[2Jcable)"}),
    [](const testing::TestParamInfo<Planted>& info) { return info.param.name; });

namespace {

class LongOutsideText : public testing::TestWithParam<Planted> {};

// Far above the 4000 bytes a message may have. It is used as the contents of files, since a file
// name could not be this long.
const std::string Megabyte(1 << 20, 'x');

} // namespace

// Outside text of any length: the message shows its start, marked as cut, and
// stays a message's length.
TEST_P(LongOutsideText, IsCutShort) {
    const FakeRoot root(GetParam().tree);
    PpdevAccess access(root.root());
    const auto failure = readFailure(access, 889);
    ASSERT_TRUE(failure);
    EXPECT_LT(failure->message.size(), 4000u) << failure->message.substr(0, 200);
    // At least 200 characters of the text must survive the cut, right after the words in shown.
    // The output on failure is cut as well, so that a broken limit does not print a megabyte.
    EXPECT_TRUE(contains(failure->message, GetParam().shown + std::string(200, 'x')))
        << failure->message.substr(0, 4000);
    // The ellipsis has to follow the last x directly: that is the mark that text was cut off
    // there.
    EXPECT_TRUE(contains(failure->message, "x\u2026")) << failure->message.substr(0, 4000);
    EXPECT_TRUE(printableUtf8(failure->message)) << failure->message.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(
    Ppdev, LongOutsideText,
    testing::Values(Planted{"UsbAdapterProduct",
                            {"dev/", "sys/bus/usb/devices/1-2:1.0/bInterfaceClass=07",
                             "sys/bus/usb/devices/1-2/product=" + Megabyte},
                            "the USB printer 1-2:1.0 ("},
                    Planted{"HolderName",
                            busyWith({"proc/4242/comm=" + Megabyte + "\n",
                                      "proc/4242/fd/3->dev/parport0"}),
                            "held by "},
                    Planted{"KernelDevice",
                            {Lpt1, "dev/parport0=",
                             "proc/sys/dev/parport/parport0/devices/active=" + Megabyte + "\n"},
                            "(kernel device "}),
    [](const testing::TestParamInfo<Planted>& info) { return info.param.name; });

namespace {

struct DeviceMessage {
    const char* name;
    std::vector<std::string> tree;
    const char* mentions;
};

class DevicePath : public testing::TestWithParam<DeviceMessage> {};

} // namespace

// A device path from outside: every message about it shows it printable.
TEST_P(DevicePath, IsShownPrintable) {
    // A folder name with an escape sequence in it. All entries of the row are moved below it and
    // it becomes part of the root given to PpdevAccess, so the device path in the message carries
    // the raw byte. Links would need the folder in front of their target too; these rows have
    // none.
    const std::string folder = "lab\x1b[8m";
    std::vector<std::string> inside;
    for (const std::string& entry : GetParam().tree) {
        inside.push_back(folder + "/" + entry);
    }
    const FakeRoot root(inside);
    PpdevAccess access(root.root() + "/" + folder);
    const auto failure = readFailure(access, 889);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(contains(failure->message, GetParam().mentions)) << failure->message;
    EXPECT_TRUE(contains(failure->message, "lab\\x1B[8m/dev/parport0")) << failure->message;
    EXPECT_FALSE(contains(failure->message, "\x1b")) << failure->message;
}

INSTANTIATE_TEST_SUITE_P(
    Ppdev, DevicePath,
    testing::Values(DeviceMessage{"CannotOpen", {Lpt1}, "Cannot open "},
                    DeviceMessage{"CannotClaim", {Lpt1, "dev/parport0="}, "Cannot claim "},
                    DeviceMessage{"Busy", {Lpt1, "dev/parport0=", Busy}, "port busy"}),
    [](const testing::TestParamInfo<DeviceMessage>& info) { return info.param.name; });

namespace {

struct Holders {
    const char* name;
    int holders;
    const char* named;
};

class BusyPort : public testing::TestWithParam<Holders> {};

} // namespace

// Forked workers share a device: the message names a few and counts the rest.
TEST_P(BusyPort, NamesTheFirstHolders) {
    const FakeRoot root({Lpt1, "dev/parport0=", Busy});
    // Process ids are 995 + i, so worker1 is 996, worker4 is 999 and worker5 is 1000. With ten
    // workers the ids cross from three digits to four, and an order by text would put 1000 before
    // 996.
    for (int i = GetParam().holders; i >= 1;
         --i) { // created backwards: the listing is not the order
        const std::string pid = std::to_string(995 + i);
        root.add({"proc/" + pid + "/comm=worker" + std::to_string(i) + "\n",
                  "proc/" + pid + "/fd/7->dev/parport0"});
    }
    PpdevAccess access(root.root());
    const auto failure = readFailure(access, 889);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, Reason::Busy);
    EXPECT_TRUE(contains(failure->message, GetParam().named)) << failure->message;
    // The space keeps worker40 from matching. Three holders are named at most, so worker4 may
    // appear only within the count of the rest.
    EXPECT_FALSE(contains(failure->message, "worker4 ")) << failure->message;
    EXPECT_TRUE(failure->message.ends_with(": close that program, then try again"))
        << failure->message;
}

// Above three holders the count is the number of holders less three: 4 gives "1 more", 10 gives 7
// and 40 gives 37.
INSTANTIATE_TEST_SUITE_P(
    Ppdev, BusyPort,
    testing::Values(
        Holders{"ThreeNamed", 3,
                "held by worker1 (pid 996), worker2 (pid 997), worker3 (pid 998) (kernel"},
        Holders{"OneMore", 4,
                "worker2 (pid 997), worker3 (pid 998) and 1 more (kernel device ppdev0)"},
        Holders{"PidsInNumericOrder", 10,
                "held by worker1 (pid 996), worker2 (pid 997), worker3 (pid 998) and 7 more"},
        Holders{"ManyWorkers", 40, "worker3 (pid 998) and 37 more (kernel device"}),
    [](const testing::TestParamInfo<Holders>& info) { return info.param.name; });

// Both reads go through one PpdevAccess. The first finds no device node, then the node appears,
// and the second must get past the open and fail at the claim. An access that remembered its
// failed open would answer NoPort again.
TEST(Ppdev, FailedOpenIsTriedAgain) {
    const FakeRoot tree({Lpt1});
    PpdevAccess access(tree.root());
    const auto first = readFailure(access, 888);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reason, Reason::NoPort);
    EXPECT_TRUE(contains(first->message, "sudo modprobe ppdev")) << first->message;
    tree.add({"dev/parport0="});
    const auto second = readFailure(access, 888);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->reason, Reason::DeviceFailed);
    EXPECT_TRUE(contains(second->message, "not a parallel-port device")) << second->message;
}

namespace {

class Permission : public testing::TestWithParam<std::tuple<const char*, mode_t, bool>> {};

} // namespace

TEST_P(Permission, MessageNamesTheGroupToJoin) {
    const auto [name, mode, groupCanUse] = GetParam();
    const FakeRoot tree({"dev/parport0="});
    const std::string device = tree.path("dev/parport0");
    ASSERT_EQ(chmod(device.c_str(), mode), 0);
    // A file made with the effective group root belongs to root's group here, so it is handed to
    // lp. The user id -1 leaves the owner unchanged.
    if (getegid() == 0) { // as on a real system, the device's group is not root's
        const group* lp = getgrnam("lp");
        if (!lp) {
            GTEST_SKIP() << "this system has no group lp";
        }
        ASSERT_EQ(chown(device.c_str(), uid_t(-1), lp->gr_gid), 0);
    }
    // Asks for the message directly with EACCES, so no open has to fail and the result is the same
    // for root. The advice depends on the mode and group that the file really has.
    const std::string message = lptio::deviceFailure("Cannot open " + device, device, EACCES);
    EXPECT_TRUE(message.starts_with("Cannot open " + device + ": permission denied")) << message;
    EXPECT_TRUE(contains(message, "sudo adduser") && contains(message, "log out")) << message;
    // Compares two truths: the advice to change the device's group must be there when the group
    // has no access, and must be absent when it has, since then joining the group is enough.
    EXPECT_EQ(contains(message, "chgrp lp"), !groupCanUse) << message;
    if (groupCanUse) {
        EXPECT_TRUE(contains(message, "(it belongs to group ")) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Ppdev, Permission,
                         testing::Values(std::tuple{"GroupMayReadAndWrite", mode_t(0660), true},
                                         std::tuple{"OwnerOnly", mode_t(0600), false}),
                         [](const auto& info) { return std::string(std::get<0>(info.param)); });

namespace {

class Errno : public testing::TestWithParam<std::tuple<const char*, int, const char*>> {};

} // namespace

TEST_P(Errno, BecomesAnActionableMessage) {
    const auto [name, error, mentions] = GetParam();
    const std::string message =
        lptio::deviceFailure("Cannot read /dev/parport0", "/dev/parport0", error);
    EXPECT_TRUE(contains(message, mentions)) << message;
    // The message must have at least the three parts what failed, why and what to do. Here more
    // separators are allowed.
    EXPECT_GE(count(message, ": "), 2u) << message;
}

// ENOENT and ENXIO lead to different advice: a missing node needs ppdev alone, while a port that
// is gone needs parport_pc as well. EIO stands for the errors without a case of their own, which
// point to the kernel log.
INSTANTIATE_TEST_SUITE_P(
    Ppdev, Errno,
    testing::Values(std::tuple{"NoSuchDeviceNode", ENOENT, "sudo modprobe ppdev"},
                    std::tuple{"PortGone", ENXIO, "sudo modprobe parport_pc ppdev"},
                    std::tuple{"NoDevice", ENODEV, "no parallel port answers"},
                    std::tuple{"Busy", EBUSY, "port busy"},
                    std::tuple{"WrongKindOfDevice", ENOTTY, "not a parallel-port device"},
                    std::tuple{"AnythingElse", EIO, "sudo dmesg"}),
    [](const auto& info) { return std::string(std::get<0>(info.param)); });

// The claim behind every first call: another program keeps it waiting for at
// most the bound, and the signal that ends it leaves no trace.
TEST(PpdevClaim, WaitsNoLongerThanItsBound) {
    // Two signals are made unavailable: SIGRTMAX has a handler of the program and SIGRTMAX - 1 is
    // blocked. The claim picks from the top down, so it has to settle on SIGRTMAX - 2, and the
    // checks after the call look at all three.
    struct sigaction program {};
    program.sa_handler = programHandler;
    sigemptyset(&program.sa_mask);
    ASSERT_EQ(sigaction(SIGRTMAX, &program, nullptr), 0);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGRTMAX - 1); // blocked here: the program's too
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    claimsAsked = 0;

    const auto started = std::chrono::steady_clock::now();
    const auto outcome = lptio::claimWithin(-1, std::chrono::milliseconds(50), waitingClaim);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(outcome.kind, lptio::ClaimOutcome::TimedOut);
    EXPECT_GE(waited, std::chrono::milliseconds(50));
    // The claim answered EINTR when the bound ended it. Once the bound has passed, that answer
    // must not lead to another try.
    EXPECT_EQ(claimsAsked.load(), 1);

    EXPECT_EQ(programSignals.load(), 0);
    struct sigaction after {};
    sigaction(SIGRTMAX, nullptr, &after);
    EXPECT_TRUE(after.sa_handler == programHandler);
    sigaction(SIGRTMAX - 1, nullptr, &after);
    EXPECT_TRUE(after.sa_handler == SIG_DFL);
    sigaction(SIGRTMAX - 2, nullptr, &after); // the one the claim used
    EXPECT_TRUE(after.sa_handler == SIG_DFL);
    sigset_t mask;
    // With a null set the call changes nothing and only reads the thread's mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_TRUE(sigismember(&mask, SIGRTMAX - 1));
    EXPECT_FALSE(sigismember(&mask, SIGRTMAX - 2));

    // Signal handlers belong to the whole process and the mask to this thread, so both are put
    // back for the tests that follow. The ClaimSignal row NoneBlocked, for one, expects SIGRTMAX
    // to be free.
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    program.sa_handler = SIG_DFL;
    sigaction(SIGRTMAX, &program, nullptr);
}

TEST(PpdevClaim, EndsEarlyOnlyWithItsAnswer) {
    claimsAsked = 0;
    // Two EINTR answers come long before the five seconds are over, so they are not the bound's
    // and the claim is asked again: three calls in all. The second claim below gives an error of
    // another kind, which has to come back at once with its number.
    const auto retried = lptio::claimWithin(-1, std::chrono::seconds(5), interruptedClaim);
    EXPECT_EQ(retried.kind, lptio::ClaimOutcome::Granted);
    EXPECT_EQ(claimsAsked.load(), 3);
    const auto failed = lptio::claimWithin(-1, std::chrono::seconds(5), failingClaim);
    EXPECT_EQ(failed.kind, lptio::ClaimOutcome::Failed);
    EXPECT_EQ(failed.error, ENODEV);
}

namespace {

// The real-time signal whose handler a claim set up while it runs, or 0 for none.
std::atomic<int> claimSignal{0};
// Stands in for the claim and looks, while claimWithin has its handler in place, which real-time
// signal is no longer at its default. sigaction with a null new action only asks. If several had
// handlers the highest would be recorded, so the program must have none of its own while this
// runs.
int recordingClaim(int) {
    claimSignal = 0;
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        if (current.sa_handler != SIG_DFL) {
            claimSignal = signal;
        }
    }
    return 0;
}

// The real-time signals a thread blocks, counted from SIGRTMAX down, and the one its claim takes.
struct SignalChoice {
    const char* name;
    // Functions and not numbers, because SIGRTMIN and SIGRTMAX may be known only at run time; the
    // rows are worked out inside the test.
    int (*blockedFromTop)();
    int (*taken)();
};

class ClaimSignal : public testing::TestWithParam<SignalChoice> {};

// The start of the warning, kept apart because it is counted to learn how often the warning was
// given.
const char* const Unbounded = "The parallel port is claimed without a time bound";

} // namespace

TEST_P(ClaimSignal, IsNoneThisThreadBlocks) {
    // Starts at -1 because 0 is a real answer here: no signal was taken.
    int taken = -1;
    int granted = 0;
    // A thread of its own, so that the test's mask stays as it was.
    std::thread([&] {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int i = 0; i < GetParam().blockedFromTop(); ++i) {
            sigaddset(&blocked, SIGRTMAX - i);
        }
        // The mask belongs to the calling thread, so claimWithin has to run in this same thread to
        // meet it. The join below makes the results visible to the test.
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        const auto outcome = lptio::claimWithin(-1, std::chrono::seconds(5), recordingClaim);
        granted = outcome.kind == lptio::ClaimOutcome::Granted;
        taken = claimSignal;
    }).join();
    EXPECT_TRUE(granted);
    EXPECT_EQ(taken, GetParam().taken());
}

// Where the range is 34 to 64, SIGRTMAX - SIGRTMIN is 30: that blocks 64 down to 35 and leaves 34
// as the one to take. One more blocks them all; then no handler is set and the claim is still
// granted.
INSTANTIATE_TEST_SUITE_P(
    PpdevClaim, ClaimSignal,
    testing::Values(SignalChoice{"NoneBlocked", [] { return 0; }, [] { return SIGRTMAX; }},
                    SignalChoice{"HighestBlocked", [] { return 1; }, [] { return SIGRTMAX - 1; }},
                    SignalChoice{"AllButTheLowestBlocked", [] { return SIGRTMAX - SIGRTMIN; },
                                 [] { return SIGRTMIN; }},
                    SignalChoice{"AllBlocked", [] { return SIGRTMAX - SIGRTMIN + 1; },
                                 [] { return 0; }}),
    [](const testing::TestParamInfo<SignalChoice>& info) { return info.param.name; });

// With no signal free every claim goes unbounded, which the run is told once. A
// child of its own, since a run says it only once.
TEST(PpdevClaim, WithNoSignalFreeSaysOnceThatClaimsAreUnbounded) {
    // In this style the death test starts the program anew for the child, so the child has not
    // given the warning yet, even if the AllBlocked row has already used it up in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto claimThrice = [] {
        sigset_t all;
        sigemptyset(&all);
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            sigaddset(&all, signal);
        }
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::FILE* said = std::tmpfile();
        // Keeps the real stderr while descriptor 2 points to the temporary file. Redirecting the
        // descriptor catches the warning by whatever way it is written to stderr.
        const int console = dup(STDERR_FILENO);
        dup2(fileno(said), STDERR_FILENO);
        int granted = 0;
        for (int i = 0; i < 3; ++i) {
            granted += lptio::claimWithin(-1, std::chrono::seconds(5), recordingClaim).kind ==
                       lptio::ClaimOutcome::Granted;
        }
        std::fflush(stderr);
        std::rewind(said);
        std::string text;
        for (int c; (c = std::fgetc(said)) != EOF;) {
            text += char(c);
        }
        // Stderr is put back and the caught text written to it again, because EXPECT_EXIT matches
        // its pattern against what the child leaves there.
        dup2(console, STDERR_FILENO);
        std::fputs(text.c_str(), stderr);
        // The exit status carries the result to the parent: the number of times the warning was
        // given, so 1 is the one good value. 100 means that a claim was not granted, a value that
        // three claims cannot reach by giving the warning.
        std::exit(granted == 3 ? int(count(text, Unbounded)) : 100);
    };
    EXPECT_EXIT(claimThrice(), testing::ExitedWithCode(1),
                "without a time bound: this program handles or blocks every real-time signal");
}

// A program that blocks a signal in every thread and takes it with sigwait gets
// every one sent while claims run.
TEST(PpdevClaim, LeavesAProgramItsSigwaitSignals) {
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, SIGRTMAX);
    // Blocked before the waiter starts, because a new thread inherits the mask of its creator. The
    // default action of SIGRTMAX ends the process, so no thread may be left that has it unblocked.
    pthread_sigmask(SIG_BLOCK, &own, nullptr);
    // Static, so that signallingClaim can use it without a capture; a lambda that captures could
    // not be turned into the plain function that the other claims here are. It is set to 0 below
    // because a static outlives one run of the test.
    static std::atomic<int> sent{0};
    std::atomic<int> received{0};
    std::atomic<bool> stop{false};
    sent = 0;
    std::thread waiter([&] {
        while (!stop) {
            int signal = 0;
            // stop is asked again after the wait, so the last signal, which only wakes the thread,
            // is not counted.
            if (sigwait(&own, &signal) == 0 && !stop) {
                ++received;
            }
        }
    });
    // Signals the program while the claim waits, until the bound ends it.
    const auto signallingClaim = [](int) {
        for (int i = 0; i < 3; ++i) {
            ++sent;
            // Real-time signals are queued and not merged, so three sent in a row are three to
            // receive, 60 over the 20 claims. They are blocked in this thread and cannot end the
            // pause below; that is left to the signal of the bound.
            kill(getpid(), SIGRTMAX);
        }
        pause();
        return errno;
    };
    int timedOut = 0;
    for (int claim = 0; claim < 20; ++claim) {
        timedOut += lptio::claimWithin(-1, std::chrono::milliseconds(5), signallingClaim).kind ==
                    lptio::ClaimOutcome::TimedOut;
    }
    EXPECT_EQ(timedOut, 20);
    // A hang guard only: the signals are pending or on their way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received < sent && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(received.load(), sent.load()) << "awaited every signal sent at the sigwait thread";
    // Set before the signal is sent: the waiter sits in sigwait and looks at the flag only when it
    // wakes. The other way round it could wake, find nothing changed and wait again.
    stop = true;
    kill(getpid(), SIGRTMAX);
    waiter.join();
    pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
}

// Through the entry points: a message far longer than a line reaches the caller whole.
TEST(PpdevLibrary, LongMessageReachesTheCallerWhole) {
    std::string folder; // about 1 000 bytes of two-byte letters, in folders the system allows
    // Five folders of 100 letters with two bytes each and a slash come to 1005 bytes. Each name is
    // 200 bytes long, below the usual limit of 255 for one file name.
    for (int i = 0; i < 5; ++i) {
        for (int letter = 0; letter < 100; ++letter) {
            folder += "\xc3\xb1";
        }
        folder += "/";
    }
    const FakeRoot tree({folder + Lpt1, folder + "dev/parport0=",
                         folder + "proc/sys/dev/parport/parport0/devices/active=ppdev0\n"});
    // Forty holders, of which three are named, which gives the "37 more" expected below. The link
    // target repeats the folder because add() resolves it from the top of the tree.
    for (int pid = 2001; pid <= 2040; ++pid) {
        tree.add({folder + "proc/" + std::to_string(pid) + "/comm=worker\n",
                  folder + "proc/" + std::to_string(pid) + "/fd/3->" + folder + "dev/parport0"});
    }
    // Without the closing slash, and before the first entry point is called, since makePortAccess
    // reads it from there.
    libraryRoot = tree.path(folder.substr(0, folder.size() - 1));

    EXPECT_EQ(PortIn(889), std::uint8_t(0));
    EXPECT_STREQ(PortLastReason(), "busy");
    const std::string message(PortLastError());
    // The device path alone is longer than 1000 bytes, so a message cut to a fixed line would fail
    // here, and the check of its ending shows that the last part arrived too.
    EXPECT_GT(message.size(), 1100u) << message;
    EXPECT_TRUE(message.ends_with("and 37 more (kernel device ppdev0): close that program, then "
                                  "try again"))
        << message;
    EXPECT_TRUE(printableUtf8(message)) << message;
}

// The shared library itself: a failure is reported to the calling thread only.
TEST(PpdevLibrary, LastErrorBelongsToTheCallingThread) {
    // RTLD_LOCAL keeps the library's symbols apart from the entry points of the same names
    // compiled into this test. The calls below go to the library through the looked-up pointers,
    // and so to this machine's own system tree and not to a FakeRoot.
    void* library = dlopen(IO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    // The compiler cannot check these casts: the function types must be kept in step with the
    // library's entry points by hand.
    auto* portIn = reinterpret_cast<std::uint8_t (*)(std::uint16_t)>(dlsym(library, "PortIn"));
    auto* lastError = reinterpret_cast<const char* (*)()>(dlsym(library, "PortLastError"));
    auto* lastReason = reinterpret_cast<const char* (*)()>(dlsym(library, "PortLastReason"));
    ASSERT_TRUE(portIn && lastError && lastReason);
    EXPECT_FALSE(dlsym(library, "makePortAccess"));

    EXPECT_EQ(portIn(0x1234), std::uint8_t(0)); // this machine has no port at 0x1234
    const std::string here = lastError();
    EXPECT_FALSE(here.empty());
    // By whether this machine has a parallel port at all.
    const std::string reason = lastReason();
    EXPECT_TRUE(reason == "no-port" || reason == "not-a-register") << reason << ": " << here;
    // Starts as a word the library does not give, so that the empty strings expected below prove
    // that the thread ran and got them.
    std::string there = "unset";
    std::string reasonThere = "unset";
    std::thread([&] {
        there = lastError();
        reasonThere = lastReason();
    }).join();
    EXPECT_EQ(there, "");
    EXPECT_EQ(reasonThere, "");
    // Asked again after the other thread made its calls: looking from there must not clear or
    // change what this thread was told.
    EXPECT_EQ(lastError(), here);
    EXPECT_EQ(lastReason(), reason);
    dlclose(library);
}

// Only a port the kernel finds TRISTATE can stop driving its data lines; the
// others are refused with the modes the kernel gave.
TEST(Ppdev, TurnsTheDataLinesRoundOnlyOnABidirectionalPort) {
    // The word has to match whole between commas, wherever it stands in the list: TRISTATE alone
    // and at the end counts, TRISTATEX does not, and an empty list has none.
    for (const auto& [modes, bidirectional] :
         std::vector<std::pair<std::string, bool>>{{"PCSPP,TRISTATE", true},
                                                   {"PCSPP,TRISTATE,COMPAT,EPP,ECP,DMA", true},
                                                   {"TRISTATE", true},
                                                   {"PCSPP", false},
                                                   {"PCSPP,COMPAT", false},
                                                   {"PCSPP,TRISTATEX", false},
                                                   {"", false}}) {
        EXPECT_EQ(lptio::hasBidirectionalData(modes), bidirectional) << modes;
    }
    const FakeRoot root({"proc/sys/dev/parport/parport0/modes=PCSPP,TRISTATE\n",
                         "proc/sys/dev/parport/parport1/modes=PCSPP\n"});
    EXPECT_EQ(lptio::portModes(root.root(), 0), "PCSPP,TRISTATE");
    EXPECT_EQ(lptio::portModes(root.root(), 1), "PCSPP");
    // There is no parport2 in the tree: modes that cannot be read come back as an empty string,
    // which counts as not bidirectional above.
    EXPECT_EQ(lptio::portModes(root.root(), 2), "");
    const std::string message = lptio::noBidirectionalData("/dev/parport1", "PCSPP");
    EXPECT_NE(message.find("Cannot turn the data lines of /dev/parport1 into inputs"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("(the kernel finds it to have PCSPP, no TRISTATE): set it to PS/2, EPP "
                           "or ECP in the firmware setup"),
              std::string::npos)
        << message;
}

namespace {

// Acts as another program that opens the device. It returns void because an assertion that ends a
// test can only be used in such a function, and it leaves this helper alone, not the test that
// called it.
void openAndClose(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    close(fd);
}

// The port numbers given back, in order.
class GivenBack {
public:
    // The keeper calls this from its own thread while the test reads the list, so both sides take
    // the lock.
    void operator()(int number) {
        const std::lock_guard<std::mutex> hold(lock_);
        numbers_.push_back(number);
    }
    std::vector<int> numbers() {
        // Returns a copy made under the lock, so the caller compares a list that the keeper can no
        // longer change.
        const std::lock_guard<std::mutex> hold(lock_);
        return numbers_;
    }

private:
    std::mutex lock_;
    std::vector<int> numbers_;
};

// Knocks on a file, as another program's inotify instance sees them: a knock
// opens the device read-only and closes it again at once; the port's own
// descriptor is opened for writing.
class KnockCounter {
public:
    // Nonblocking, so that a read of an empty queue fails at once and ends the loop in knocks().
    // Watching only for closes of descriptors without write access leaves out the port's own
    // descriptor.
    explicit KnockCounter(const std::string& path) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        inotify_add_watch(fd_, path.c_str(), IN_CLOSE_NOWRITE);
    }
    ~KnockCounter() { close(fd_); }
    KnockCounter(const KnockCounter&) = delete;
    KnockCounter& operator=(const KnockCounter&) = delete;
    // Since the last look: 0 is none, and more than 0 at least that many (the
    // kernel merges events it has not yet reported only when nothing came between).
    int knocks() {
        // The records are read in place through a cast, so the buffer needs the alignment of
        // inotify_event.
        alignas(inotify_event) char events[4096];
        int found = 0;
        for (ssize_t length; (length = read(fd_, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                // The kernel may add events that were not asked for, such as the one that tells
                // that a watch has ended; those are passed over.
                found += (event->mask & IN_CLOSE_NOWRITE) ? 1 : 0;
                // Records have different lengths: the fixed part and then len bytes for a name.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return found;
    }

private:
    int fd_;
};

} // namespace

// Another program's open of a watched device is a request for that port; the
// keeper's own knocks are not, whichever port they are for.
TEST(TurnKeeper, GivesBackThePortAnotherProgramAsksFor) {
    const FakeRoot root({"dev/parport0=", "dev/parport1="});
    const std::string first = root.path("dev/parport0");
    const std::string second = root.path("dev/parport1");
    GivenBack given;
    // Passed by reference because GivenBack holds a mutex and cannot be copied. It is declared
    // before the keeper and so outlives it, which the keeper's thread needs.
    lptio::TurnKeeper keeper(std::ref(given));
    keeper.watch(0, first);
    keeper.watch(1, second);
    // The watch starts to work some time after watch() returns. An open made before that would go
    // unheard and the waits below would run out.
    ASSERT_TRUE(waitFor([&] { return keeper.hearing(0) && keeper.hearing(1); }));

    openAndClose(second);
    ASSERT_TRUE(waitFor([&] { return given.numbers().size() == 1; }));
    EXPECT_EQ(given.numbers(), std::vector<int>{1});

    keeper.knock(0, first);
    ASSERT_TRUE(waitFor([&] { return keeper.unheardKnocks(0) == 0; }));
    keeper.knock(1, second);
    ASSERT_TRUE(waitFor([&] { return keeper.unheardKnocks(1) == 0; }));
    // In order: once this open is given back, both knocks have been heard.
    openAndClose(first);
    ASSERT_TRUE(waitFor([&] { return given.numbers().size() >= 2; }));
    // Compared whole: a knock mistaken for a request would have put a further number in front of
    // the last 0.
    EXPECT_EQ(given.numbers(), (std::vector<int>{1, 0}));

    keeper.unwatch(1);
    // Port 1 is opened first and port 0 second. When the 0 has come, the open of port 1 has
    // already been passed over, so the test need not wait a while to see that nothing happens.
    openAndClose(second);
    openAndClose(first);
    ASSERT_TRUE(waitFor([&] { return given.numbers().size() >= 3; }));
    EXPECT_EQ(given.numbers(), (std::vector<int>{1, 0, 0}));
}

// Destroyed before it hears, or while it waits for a knock, the keeper ends its thread.
TEST(TurnKeeper, EndsWhateverItIsDoing) {
    const FakeRoot root({"dev/parport0="});
    GivenBack given;
    { lptio::TurnKeeper unused(std::ref(given)); }
    {
        // Destroyed at the closing brace, most likely before the watch has begun; the destructor
        // must not wait for that.
        lptio::TurnKeeper early(std::ref(given));
        early.watch(0, root.path("dev/parport0"));
    }
    // This one is destroyed at the end of the test, after it was seen to hear. It is declared
    // last, so it goes before the list and the tree it refers to.
    lptio::TurnKeeper hearing(std::ref(given));
    hearing.watch(0, root.path("dev/parport0"));
    ASSERT_TRUE(waitFor([&] { return hearing.hearing(0); }));
}

// A holder that keeps the port is knocked at again and again while the call
// waits its turn; once it has been refused, the next call does not wait: its
// open of the device is its one knock, and it is told at once.
TEST(Ppdev, KnocksWhileItWaitsThenNoLongerWaitsForAPortItWasRefused) {
    const FakeRoot root({Lpt1, "dev/parport0=", Busy});
    // Set up before the access exists, so that no knock of the first call is missed.
    KnockCounter device(root.path("dev/parport0"));
    PpdevAccess access(root.root());
    for (const auto& [call, knocked] :
         std::vector<std::pair<const char*, bool>>{{"first", true}, {"second", false}}) {
        const auto failure = readFailure(access, 889);
        ASSERT_TRUE(failure) << call;
        EXPECT_EQ(failure->reason, Reason::Busy) << call;
        // knocks() empties the queue, so the second round counts its own knocks only. The second
        // call still opens the device, but for writing, and the close of such a descriptor is not
        // among the watched events.
        EXPECT_EQ(device.knocks() > 0, knocked) << call << " call";
    }
}

// A holder that takes turns holds a lock on the device while it has the port:
// it is knocked at and waited for past the wait for one that does not, and the
// port is claimed once it lets go (a claim that fails here, on a plain file).
TEST(Ppdev, WaitsForAHolderThatTakesTurnsUntilItGivesThePortBack) {
    const FakeRoot root({Lpt1, "dev/parport0=", Busy});
    const std::string device = root.path("dev/parport0");
    const int partner = open(device.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(partner, 0);
    // Zeroed as a whole: a length of 0 locks the file to its end however long it is, and locks of
    // this kind require l_pid to be 0.
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // This kind of lock belongs to the open descriptor and not to the process. The holder here
    // lives in the same process as the access, and an ordinary process lock would neither stand in
    // its way nor outlast the first knock, since closing any descriptor of the file drops it.
    ASSERT_EQ(fcntl(partner, F_OFD_SETLK, &lock), 0);
    KnockCounter knocks(device);
    std::atomic<bool> gaveBack{false};
    std::thread holder([&] {
        // Knocks come KnockEvery apart: this many take longer than TurnWait.
        const int enough = int(PpdevAccess::TurnWait / PpdevAccess::KnockEvery) + 2;
        int heard = 0;
        // Each look empties the queue, so the knocks are added up from one look to the next.
        if (waitFor([&] { return (heard += knocks.knocks()) >= enough; })) {
            // The port is marked free before the lock goes. In the other order the waiting call
            // could find the lock gone while the port still looks held.
            root.add({"proc/sys/dev/parport/parport0/devices/active=none\n"});
            close(partner); // lets the lock go, as a program that ends does
            gaveBack = true;
        }
    });
    PpdevAccess access(root.root());
    const auto failure = readFailure(access, 889);
    // Joined before the first assertion that can leave the test: destroying a thread that is still
    // joinable would end the whole program.
    holder.join();
    ASSERT_TRUE(gaveBack);
    ASSERT_TRUE(failure);
    // Any other reason than Busy shows that the call waited until the port was given back and went
    // on to claim it. The claim itself then fails because the device is a plain file.
    EXPECT_NE(failure->reason, Reason::Busy) << failure->message;
    EXPECT_TRUE(contains(failure->message, "Cannot claim")) << failure->message;
}
