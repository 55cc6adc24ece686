// SPDX-License-Identifier: MIT
#include "io/virtual/virtual_port_file.h"

#include "io/port_access.h"
#include "text/printable_text.h"
#include "text/translate.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace lptio {

namespace {

// What was attempted on the port's file: each a whole sentence of its own, so
// that a translation can word it as its language needs.
enum class Step { Open, Use, Lock, Read, Write };

std::string cannot(Step step, const std::string& path) {
    switch (step) {
    case Step::Open:
        return translate("Cannot open the virtual parallel port %1", path);
    case Step::Use:
        return translate("Cannot use the virtual parallel port %1", path);
    case Step::Lock:
        return translate("Cannot lock the virtual parallel port %1", path);
    case Step::Read:
        return translate("Cannot read the virtual parallel port %1", path);
    case Step::Write:
        break;
    }
    return translate("Cannot write the virtual parallel port %1", path);
}

[[noreturn]] void fail(Reason reason, Step step, const std::string& path, const std::string& why,
                       const std::string& fix) {
    throw PortAccessError(reason, cannot(step, path) + ": " + why + ": " + fix);
}

[[noreturn]] void refuse(Reason reason, const std::string& path, const std::string& why,
                         const std::string& fix) {
    fail(reason, Step::Open, path, why, fix);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// A path as one word of a command the user may paste into a shell: quoted,
// so that a space or a quote in it stays part of the path.
std::string shellWord(const std::string& path) {
    std::string word = "'";
    for (const char c : printable(path)) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

std::string removeIt(const std::string& path) {
    return translate("remove it (rm %1), and a fresh port is made at the next call",
                     shellWord(path));
}

bool isEmptyFolder(const std::string& path) {
    DIR* folder = opendir(path.c_str());
    if (!folder) {
        return false;
    }
    bool empty = true;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    closedir(folder);
    return empty;
}

// rm leaves a folder in place.
std::string removeFolder(const std::string& path) {
    if (isEmptyFolder(path)) {
        return translate("remove it (rmdir %1), and a fresh port is made at the next call",
                         shellWord(path));
    }
    return translate("if nothing in it is needed, remove it with all it holds (rm -r %1), and a "
                     "fresh port is made at the next call",
                     shellWord(path));
}

// When the port's name cannot be looked up for a reason other than there
// being no such file.
std::string lookupFix(int error, const std::string& path) {
    if (error == ENAMETOOLONG) {
        return translate("use a folder with a shorter path");
    }
    if (error == EACCES) {
        return translate("check that you can open its folder (chmod 700 %1)",
                         shellWord(folderOf(path)));
    }
    return translate("check its folder %1", folderOf(path));
}

// Another user who can write the folder could put a file of theirs in the
// port's place, or take the port's away.
void checkFolder(const std::string& path) {
    const std::string folder = folderOf(path);
    const auto useAnother = [] {
        return translate("set XDG_RUNTIME_DIR to a folder that is yours alone, such as one made "
                         "with mkdir -m 700; a desktop session sets it so");
    };
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        refuse(Reason::FileRefused, path,
               translate("its folder %1 cannot be reached (%2)", folder, std::strerror(errno)),
               useAnother());
    }
    if (!S_ISDIR(info.st_mode)) {
        refuse(Reason::FileRefused, path, translate("its folder %1 is not a folder", folder),
               useAnother());
    }
    if (info.st_uid != geteuid()) {
        refuse(Reason::FileRefused, path,
               translate("its folder %1 belongs to another user (uid %2)", folder,
                         std::to_string(info.st_uid)),
               useAnother());
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && (info.st_mode & S_ISVTX)) {
        refuse(Reason::FileRefused, path,
               translate("its folder %1 is shared with other users (mode %2)", folder,
                         octal(info.st_mode)),
               useAnother()); // shared on purpose, as /tmp is: not for us to close
    }
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        refuse(Reason::FileRefused, path,
               translate("its folder %1 can be written by others (mode %2)", folder,
                         octal(info.st_mode)),
               translate("make it yours alone with chmod 700 %1, or %2", shellWord(folder),
                         useAnother()));
    }
}

// Only a private file of the user's own with no other name, of exactly the
// port's size, is taken for the port.
void checkFile(Step step, const std::string& path, const struct stat& info, std::size_t size) {
    if (S_ISLNK(info.st_mode)) {
        fail(Reason::FileRefused, step, path, translate("it is a symbolic link"), removeIt(path));
    }
    if (S_ISDIR(info.st_mode)) {
        fail(Reason::FileRefused, step, path, translate("it is a folder"), removeFolder(path));
    }
    if (!S_ISREG(info.st_mode)) {
        fail(Reason::FileRefused, step, path, translate("it is not a plain file"), removeIt(path));
    }
    if (info.st_uid != geteuid()) {
        fail(Reason::FileRefused, step, path,
             translate("it belongs to another user (uid %1)", std::to_string(info.st_uid)),
             removeIt(path));
    }
    if (info.st_nlink != 1) {
        fail(Reason::FileRefused, step, path,
             translate("it has %1 hard links, so its registers would be written into another file",
                       std::to_string(info.st_nlink)),
             translate("remove this name of it (rm %1; the other names keep the file), and a "
                       "fresh port is made at the next call",
                       shellWord(path)));
    }
    if (info.st_size != off_t(size)) {
        fail(Reason::FileRefused, step, path,
             translate("it is %1 bytes long, not the %2 of a virtual port",
                       std::to_string(info.st_size), std::to_string(size)),
             removeIt(path));
    }
    if ((info.st_mode & 07777) != 0600) {
        fail(Reason::FileRefused, step, path,
             translate("its mode is %1, not 0600", octal(info.st_mode)),
             translate("make it private again with chmod 600 %1", shellWord(path)));
    }
}

// Umask aside, the port is private from its first byte.
bool writeWhole(int fd, std::span<const std::byte> bytes) {
    return fchmod(fd, 0600) == 0 &&
           pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
}

// Gives the nameless file its name; false with errno set when it cannot.
bool linkNameless(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    return errno != EEXIST && linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// A fresh port is written whole before it gets its name, so a process that
// races us sees either no file or a whole one. Where the file system allows,
// it has no name at all until then, so a process killed midway leaves nothing.
void createFresh(const std::string& path, std::span<const std::byte> fresh) {
    const std::string folder = folderOf(path);
    const int nameless = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (nameless >= 0) {
        const bool done =
            writeWhole(nameless, fresh) && (linkNameless(nameless, path) || errno == EEXIST);
        close(nameless);
        if (done) {
            return;
        }
    }
    const auto cannotMake = [&](int error) {
        refuse(Reason::FileRefused, path,
               translate("cannot make a file in its folder %1 (%2)", folder, std::strerror(error)),
               translate("check that you can write there and that it has free space"));
    };
    std::string scratch = path + ".XXXXXX";
    const int fd = mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0) {
        cannotMake(errno);
    }
    const bool linked =
        writeWhole(fd, fresh) && (link(scratch.c_str(), path.c_str()) == 0 || errno == EEXIST);
    const int error = errno;
    close(fd);
    unlink(scratch.c_str());
    if (!linked) {
        cannotMake(error);
    }
}

} // namespace

PortFile::PortFile(const std::string& path, std::span<const std::byte> fresh)
    : path_(path), size_(fresh.size()), fd_(-1), device_(0), inode_(0) {
    checkFolder(path);
    // A few rounds, since another process may make, remove or replace the file meanwhile.
    for (int round = 0; round < 5; ++round) {
        struct stat named {};
        if (lstat(path.c_str(), &named) != 0) {
            if (const int error = errno; error != ENOENT) {
                refuse(reasonOfErrno(error), path, std::strerror(error), lookupFix(error, path));
            }
            createFresh(path, fresh);
            continue;
        }
        checkFile(Step::Open, path, named, size_);
        fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) {
            if (errno == ENOENT || errno == ELOOP) {
                continue;
            }
            refuse(reasonOfErrno(errno), path, std::strerror(errno),
                   translate("check that you can read and write files in its folder"));
        }
        struct stat opened {};
        if (fstat(fd_, &opened) != 0 || opened.st_dev != named.st_dev ||
            opened.st_ino != named.st_ino) {
            close(fd_);
            continue;
        }
        try {
            checkFile(Step::Open, path, opened, size_);
        } catch (...) {
            close(fd_);
            throw;
        }
        device_ = opened.st_dev;
        inode_ = opened.st_ino;
        return;
    }
    refuse(Reason::Busy, path, translate("it was removed or replaced each time it was opened"),
           translate("try again once nothing else changes it"));
}

PortFile::~PortFile() {
    close(fd_);
}

bool PortFile::isAtPath() const {
    struct stat named {};
    if (lstat(path_.c_str(), &named) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return false;
        }
        fail(reasonOfErrno(error), Step::Use, path_, std::strerror(error), lookupFix(error, path_));
    }
    if (named.st_dev != device_ || named.st_ino != inode_) {
        return false;
    }
    checkFile(Step::Use, path_, named, size_);
    return true;
}

// Open file description locks: held per open of the file, so two ports of one
// process exclude each other as two processes do; released if a process dies.
// Never waited for without a bound: a process that holds the lock and stops
// (one paused in a debugger) must not freeze the caller's window.
PortFile::Lock::Lock(const PortFile& file, bool exclusive) : file_(file) {
    using namespace std::chrono_literals;
    constexpr auto Patience = 100ms;
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET; // l_start and l_len 0: the whole file
    const auto giveUp = std::chrono::steady_clock::now() + Patience;
    while (fcntl(file.fd_, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EACCES) {
            fail(Reason::DeviceFailed, Step::Lock, file.path_, std::strerror(errno),
                 translate("keep XDG_RUNTIME_DIR on a local file system, as a desktop session "
                           "does"));
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            throw PortAccessError(
                Reason::Busy,
                translate(
                    "The virtual parallel port %1 is busy: another program has held its lock for "
                    "more than %2 ms: try again, or close that program",
                    file.path_, std::to_string(Patience.count())));
        }
        std::this_thread::sleep_for(1ms);
    }
}

PortFile::Lock::~Lock() {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    fcntl(file_.fd_, F_OFD_SETLK, &lock);
}

void PortFile::read(std::span<std::byte> bytes) const {
    const ssize_t got = pread(fd_, bytes.data(), bytes.size(), 0);
    if (got < 0) {
        fail(Reason::DeviceFailed, Step::Read, path_, std::strerror(errno),
             translate("check the file system it is on"));
    }
    if (std::size_t(got) != bytes.size()) { // cut short since the check of its size
        fail(Reason::FileRefused, Step::Read, path_,
             translate("it is %1 bytes long, not the %2 of a virtual port", std::to_string(got),
                       std::to_string(bytes.size())),
             removeIt(path_));
    }
}

void PortFile::write(std::span<const std::byte> bytes) const {
    const ssize_t put = pwrite(fd_, bytes.data(), bytes.size(), 0);
    if (std::size_t(put) != bytes.size()) {
        fail(Reason::DeviceFailed, Step::Write, path_,
             put < 0 ? std::string(std::strerror(errno))
                     : translate("the file system took part of it"),
             translate("check the free space there"));
    }
}

} // namespace lptio
