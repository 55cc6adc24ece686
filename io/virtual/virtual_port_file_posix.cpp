// SPDX-License-Identifier: MIT
#include "io/virtual/virtual_port_file.h"

#include "io/posix_files.h"
#include "io/virtual/port_file_policy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

namespace lptio {

namespace {

using namespace port_file;
constexpr System Posix = System::Posix;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// opendir's descriptor is close-on-exec, and closed before the call returns.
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

// When the port's name cannot be looked up for a reason other than there
// being no such file.
[[noreturn]] void lookupFailed(Step step, const std::string& path, int error) {
    port_file::lookupFailed(Posix, reasonOfErrno(error), step, path, folderOf(path),
                            error == ENAMETOOLONG ? Lookup::NameTooLong
                            : error == EACCES     ? Lookup::FolderClosed
                                                  : Lookup::Other,
                            std::strerror(error));
}

void checkFolder(const std::string& path) {
    const std::string folder = folderOf(path);
    FolderFacts facts;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        facts.nameTooLong = errno == ENAMETOOLONG;
        facts.unreachable = std::strerror(errno);
    } else {
        facts.isFolder = S_ISDIR(info.st_mode);
        if (info.st_uid != geteuid()) {
            facts.otherOwner = std::to_string(info.st_uid);
        }
        facts.writableByOthers = info.st_mode & (S_IWGRP | S_IWOTH);
        facts.sharedLikeTmp = info.st_mode & S_ISVTX;
        facts.mode = info.st_mode & 07777;
    }
    port_file::checkFolder(path, folder, facts);
}

void checkFile(Step step, const std::string& path, const struct stat& info, std::size_t size) {
    FileFacts facts;
    facts.kind = S_ISLNK(info.st_mode)   ? FileFacts::Kind::Link
                 : S_ISDIR(info.st_mode) ? FileFacts::Kind::Folder
                 : S_ISREG(info.st_mode) ? FileFacts::Kind::Plain
                                         : FileFacts::Kind::Other;
    facts.emptyFolder = S_ISDIR(info.st_mode) && isEmptyFolder(path);
    if (info.st_uid != geteuid()) {
        facts.otherOwner = std::to_string(info.st_uid);
    }
    facts.links = info.st_nlink;
    facts.size = std::uint64_t(info.st_size);
    facts.mode = info.st_mode & 07777;
    port_file::checkFile(Posix, step, path, facts, size);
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
    const int nameless = openAboveStandardStreams(folder, O_TMPFILE | O_RDWR, 0600);
    if (nameless >= 0) {
        const bool done =
            writeWhole(nameless, fresh) && (linkNameless(nameless, path) || errno == EEXIST);
        close(nameless);
        if (done) {
            return;
        }
    }
    const auto cannotMake = [&](int error) {
        port_file::cannotMake(path, folder, std::strerror(error));
    };
    std::string scratch = path + ".XXXXXX";
    const int made = mkostemp(scratch.data(), O_CLOEXEC);
    const int fd = aboveStandardStreams(made);
    if (fd < 0) {
        const int error = errno;
        if (made >= 0) {
            unlink(scratch.c_str());
        }
        cannotMake(error);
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

// The whole of a process's name, which may hold a newline of its own (or start
// with one), less the one the system adds. Outside text, raw.
std::string processName(const std::string& root) {
    std::string name = readSmallFile(root + "/comm");
    if (name.ends_with('\n')) {
        name.pop_back();
    }
    return name;
}

// Which process has a lock on the file open at fd that keeps a lock of this
// kind out, with its name and whether it is stopped; none when the system
// does not tell (another user's process) or the lock has just gone.
std::optional<LockHolder> lockHolder(int fd, std::uint64_t device, std::uint64_t inode,
                                     bool exclusive) {
    struct flock asked {};
    asked.l_type = exclusive ? F_WRLCK : F_RDLCK;
    asked.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &asked) != 0 || asked.l_type == F_UNLCK) {
        return std::nullopt;
    }
    long pid = asked.l_pid; // a classic POSIX lock's owner; -1 for an open file description's
    if (pid <= 0) {
        // The process whose open of the file shows a lock in its fdinfo.
        DIR* processes = opendir("/proc");
        if (!processes) {
            return std::nullopt;
        }
        while (pid <= 0) {
            const dirent* process = readdir(processes);
            if (!process) {
                break;
            }
            char* end = nullptr;
            const long candidate = std::strtol(process->d_name, &end, 10);
            if (candidate <= 0 || *end != '\0') {
                continue;
            }
            const std::string root = std::string("/proc/") + process->d_name;
            DIR* fds = opendir((root + "/fd").c_str());
            if (!fds) {
                continue;
            }
            while (const dirent* entry = readdir(fds)) {
                struct stat info {};
                if (entry->d_name[0] == '.' ||
                    stat((root + "/fd/" + entry->d_name).c_str(), &info) != 0 ||
                    std::uint64_t(info.st_dev) != device || std::uint64_t(info.st_ino) != inode) {
                    continue;
                }
                std::istringstream about(readSmallFile(root + "/fdinfo/" + entry->d_name));
                for (std::string line; std::getline(about, line);) {
                    // A lock held, not one waited for ("->"), that keeps ours out.
                    if (line.rfind("lock:", 0) == 0 && line.find("->") == std::string::npos &&
                        (exclusive || line.find(" WRITE ") != std::string::npos)) {
                        pid = candidate;
                        break;
                    }
                }
                if (pid > 0) {
                    break;
                }
            }
            closedir(fds);
        }
        closedir(processes);
        if (pid <= 0) {
            return std::nullopt;
        }
    }
    LockHolder holder;
    holder.pid = pid;
    const std::string root = "/proc/" + std::to_string(pid);
    holder.name = processName(root);
    // The state follows the name in parentheses, which may hold anything.
    const std::string stat = firstLineOf(root + "/stat");
    const std::size_t named = stat.rfind(')');
    const char state =
        named != std::string::npos && named + 2 < stat.size() ? stat[named + 2] : '?';
    holder.stopped = state == 'T' || state == 't';
    holder.running = state == 'R' && pid != getpid(); // this process runs: it is asking
    // utime and stime, the 12th and 13th fields after the state, in clock ticks.
    std::istringstream fields(named == std::string::npos ? std::string() : stat.substr(named + 2));
    std::string field;
    std::uint64_t ticks = 0;
    for (int index = 0; index < 13 && fields >> field; ++index) {
        if (index >= 11) {
            ticks += std::strtoull(field.c_str(), nullptr, 10);
        }
    }
    holder.cpuMs = ticks * 1000 / std::uint64_t(sysconf(_SC_CLK_TCK));
    return holder;
}

} // namespace

PortFile::PortFile(const std::string& path, std::span<const std::byte> fresh)
    : path_(path), size_(fresh.size()), fd_(-1), device_(0), inode_(0), events_(-1),
      folderWatch_(-1), fileWatch_(-1), name_(path.substr(path.rfind('/') + 1)) {
    checkFolder(path);
    // A few rounds, since another process may make, remove or replace the file meanwhile.
    for (int round = 0; round < 5; ++round) {
        struct stat named {};
        if (lstat(path.c_str(), &named) != 0) {
            if (const int error = errno; error != ENOENT) {
                lookupFailed(Step::Open, path, error);
            }
            createFresh(path, fresh);
            continue;
        }
        checkFile(Step::Open, path, named, size_);
        fd_ = openAboveStandardStreams(path, O_RDWR | O_NOFOLLOW);
        if (fd_ < 0) {
            if (errno == ENOENT || errno == ELOOP) {
                continue;
            }
            cannotOpen(reasonOfErrno(errno), path, std::strerror(errno));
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
    keptChanging(path);
}

PortFile::~PortFile() {
    close(fd_);
    if (events_ >= 0) {
        close(events_);
    }
}

// Made at a port's WatchAfterCalls-th call, for a program that polls: closing
// an inotify descriptor waits for the kernel's grace period (about 15 ms),
// which a program that makes a call or two and ends would wait for at its
// end. Without inotify (its limits reached) every call looks at the path, as
// unchanged() then says. The folder (for the name) and the file itself,
// through fd_, as the path may name another file by now.
void PortFile::watch() const {
    const int events = aboveStandardStreams(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (events < 0) {
        return;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    folderWatch_ = inotify_add_watch(events, folderOf(path_).c_str(),
                                     IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    fileWatch_ = inotify_add_watch(events, self.c_str(),
                                   IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    if (folderWatch_ < 0 || fileWatch_ < 0) {
        close(events);
        return;
    }
    events_ = events;
}

bool PortFile::unchanged(bool writesAlone) const {
    if (events_ < 0) {
        // A writer that only writes never needs one: only questions count.
        if (!writesAlone && ++calls_ == WatchAfterCalls) {
            watch(); // whatever happened before it goes unseen: false, and the caller looks
        }
        return false;
    }
    constexpr std::size_t Largest = sizeof(inotify_event) + NAME_MAX + 1;
    alignas(inotify_event) char buffer[4096];
    bool quiet = true;
    for (;;) {
        const ssize_t got = ::read(events_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return quiet && got < 0 && errno == EAGAIN;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Other names in the folder say nothing of the port.
            if (event->wd == folderWatch_ && event->len > 0 && name_ != event->name) {
                continue;
            }
            if (writesAlone && event->wd == fileWatch_ && event->mask == IN_MODIFY) {
                continue;
            }
            quiet = false;
            if (event->mask & (IN_IGNORED | IN_Q_OVERFLOW | IN_UNMOUNT)) {
                // A watch gone or events lost: from now on the path tells.
                close(events_);
                events_ = -1;
                return false;
            }
        }
        // A read takes every event that fits: one with room for another took them all.
        if (std::size_t(got) + Largest <= sizeof buffer) {
            return quiet;
        }
    }
}

bool PortFile::changing() const {
    struct flock asked {};
    asked.l_type = F_RDLCK;
    asked.l_whence = SEEK_SET;
    return fcntl(fd_, F_OFD_GETLK, &asked) != 0 || asked.l_type != F_UNLCK;
}

bool PortFile::isAtPath() const {
    struct stat named {};
    if (lstat(path_.c_str(), &named) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return false;
        }
        lookupFailed(Step::Use, path_, error);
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
PortFile::Lock::Lock(const PortFile& file, bool exclusive, unsigned patienceMs) : file_(file) {
    using namespace std::chrono_literals;
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET; // l_start and l_len 0: the whole file
    const auto start = std::chrono::steady_clock::now();
    const auto patience = std::chrono::milliseconds(patienceMs);
    auto giveUp = start + patience;
    std::optional<LockHolder> first; // as the holder was when first looked up
    while (fcntl(file.fd_, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EACCES) {
            lockFailed(Posix, file.path_, std::strerror(errno));
        }
        if (const auto now = std::chrono::steady_clock::now(); now >= giveUp) {
            // Asked only now: the search goes through every process's files.
            const std::optional<LockHolder> holder =
                lockHolder(file.fd_, file.device_, file.inode_, exclusive);
            if (holder && (!first || first->pid != holder->pid)) {
                first = holder;
            }
            // Waiting for a CPU, not busy on one: as this process may have been.
            const bool waitingForCpu =
                holder && holder->running && holder->cpuMs - first->cpuMs < patienceMs;
            if (waitingForCpu && now < start + patience * PatienceWhileRunning) {
                giveUp = now + patience / 4;
            } else if (fcntl(file.fd_, F_OFD_SETLK, &lock) == 0) {
                return; // let go while it was looked up: no holder found, or one just done
            } else {
                busy(Posix, file.path_, patienceMs, holder);
            }
        }
        std::this_thread::sleep_for(1ms);
    }
}

PortFile::Lock::Lock(const PortFile& file, Once) : file_(file) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    held_ = fcntl(file.fd_, F_OFD_SETLK, &lock) == 0;
}

PortFile::Lock::~Lock() {
    if (!held_) {
        return;
    }
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    fcntl(file_.fd_, F_OFD_SETLK, &lock);
}

void PortFile::read(std::span<std::byte> bytes) const {
    const ssize_t got = pread(fd_, bytes.data(), bytes.size(), 0);
    if (got < 0) {
        readFailed(path_, std::strerror(errno));
    }
    if (std::size_t(got) != bytes.size()) { // cut short since the check of its size
        readShort(Posix, path_, std::size_t(got), bytes.size());
    }
}

void PortFile::write(std::span<const std::byte> bytes) const {
    const ssize_t put = pwrite(fd_, bytes.data(), bytes.size(), 0);
    if (std::size_t(put) != bytes.size()) {
        writeFailed(path_, put < 0 ? std::string(std::strerror(errno)) : std::string());
    }
}

} // namespace lptio
