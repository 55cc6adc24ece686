// SPDX-License-Identifier: MIT
// The ppdev back end keeps its device off the standard streams' numbers. The
// device is a plain file of the test's tree, which this test's own ioctl
// answers as a free port does: the back end, linked in, calls it instead of
// the C library's.
#include "io/ppdev/ppdev_access.h"
#include "tests/unit/closed_streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The plain file that stands for the device, by its inode; 0 for none.
std::atomic<ino_t> deviceInode{0};
// The descriptor the back end last made a ppdev call on, -1 before any.
std::atomic<int> deviceFd{-1};

bool isDevice(int fd) {
    struct stat info {};
    return deviceInode != 0 && fstat(fd, &info) == 0 && info.st_ino == deviceInode;
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (!isDevice(fd)) {
        return int(syscall(SYS_ioctl, fd, request, argument));
    }
    deviceFd = fd;
    switch (request) {
    case PPCLAIM:
    case PPWDATA:
    case PPWCONTROL:
        return 0;
    case PPRDATA:
    case PPRSTATUS:
    case PPRCONTROL:
        *static_cast<unsigned char*>(argument) = 0x78;
        return 0;
    default:
        errno = ENOTTY;
        return -1;
    }
}

namespace {

class Tree {
public:
    Tree() {
        std::string pattern = std::filesystem::temp_directory_path() / "lptpanel-root-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/proc/sys/dev/parport/parport0");
        std::filesystem::create_directories(root_ + "/dev");
        std::ofstream(root_ + "/proc/sys/dev/parport/parport0/base-addr") << "888\t1912\n";
        std::ofstream{device()};
    }
    ~Tree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    const std::string& root() const { return root_; }
    std::string device() const { return root_ + "/dev/parport0"; }

private:
    std::string root_;
};

} // namespace

// A program started with its standard streams closed (lptport write 1 >&-):
// what it prints there goes nowhere, never into the device.
TEST(PpdevDescriptors, DeviceIsKeptOffClosedStandardStreams) {
    const Tree tree;
    struct stat info {};
    ASSERT_EQ(stat(tree.device().c_str(), &info), 0);
    deviceInode = info.st_ino;
    const std::string said = fixture::inChildWithoutStandardStreams([&] {
        std::string wrong;
        lptio::PpdevAccess access(tree.root());
        access.write(0x378, 0xA5);
        if (access.read(0x379) != 0x78) {
            wrong += "the status read did not reach the device\n";
        }
        const int fd = deviceFd;
        if (fd <= 2) {
            wrong += "the device is kept as descriptor " + std::to_string(fd) + "\n";
        } else if (!(fcntl(fd, F_GETFD) & FD_CLOEXEC)) {
            wrong += "the device's descriptor is not close-on-exec\n";
        }
        for (int stream = 0; stream <= 2; ++stream) {
            if (fcntl(stream, F_GETFD) != -1) {
                wrong += "descriptor " + std::to_string(stream) + " is taken\n";
            }
        }
        return wrong;
    });
    EXPECT_EQ(said, "");
    EXPECT_EQ(std::filesystem::file_size(tree.device()), 0u) << "text was written to the device";
    deviceInode = 0;
}
