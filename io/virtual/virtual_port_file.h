// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lptio {

// The virtual port's file, reached through the operating system's file calls:
// this class is the one place that knows them. Registers are read and written
// with ordinary calls, never through a mapping, so that nothing done to the file
// by anyone can fault a process that uses it.
class PortFile {
public:
    // Opens the file at path, first making it with the bytes of fresh when
    // there is none; throws PortAccessError when it cannot, or when the folder
    // or the file is not the user's alone, or the file is not fresh's size.
    PortFile(const std::string& path, std::span<const std::byte> fresh);
    ~PortFile();
    PortFile(const PortFile&) = delete;
    PortFile& operator=(const PortFile&) = delete;

    // Whether the path still names this file: false when it names another
    // file or none, which the caller then opens. Throws PortAccessError when
    // it does, but the file has since lost what made it fit to be the port.
    bool isAtPath() const;

    // Whether nothing has been done to the file or to its name since the last
    // call of this: no write, truncation, change of mode, owner or links, no
    // removal, renaming or replacing. One system call where the system tells
    // (inotify, from a port's eighth question on: a program that polls); false
    // where it cannot, and after anything that may have changed it, so that
    // the caller then reads the file again.
    // writesAlone: writes to the file do not count, as for a caller that has
    // just written it under the exclusive lock and knows what it holds.
    bool unchanged(bool writesAlone = false) const;
    // Whether another process holds the lock for a change just now: one
    // system call, never waiting. True where the system cannot tell cheaply.
    bool changing() const;

    // Held while the file's bytes are read or changed: shared for a read,
    // exclusive for a change, against every process that opened the file.
    // Taking it throws PortAccessError, naming the holder where the system
    // tells it, when another process keeps it for more than patienceMs,
    // rather than waiting on. Nothing but the file's read and write happens
    // under it, so a holder that runs lets go within microseconds.
    class Lock {
    public:
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        friend class PortFile;
        Lock(const PortFile& file, bool exclusive, unsigned patienceMs);
        struct Once {};
        Lock(const PortFile& file, Once);
        const PortFile& file_;
        bool held_ = true;

    public:
        bool held() const { return held_; }
    };
    [[nodiscard]] Lock sharedLock(unsigned patienceMs) const {
        return Lock(*this, false, patienceMs);
    }
    [[nodiscard]] Lock exclusiveLock(unsigned patienceMs) const {
        return Lock(*this, true, patienceMs);
    }
    // The exclusive lock if no one holds any lock now, else none: never waits, never throws.
    [[nodiscard]] Lock exclusiveLockIfFree() const { return Lock(*this, Lock::Once{}); }

    // The whole file, from its first byte.
    void read(std::span<std::byte> bytes) const;
    void write(std::span<const std::byte> bytes) const;

private:
    std::string path_;
    std::size_t size_;
#if defined(_WIN32)
    // Windows keeps an open file from being replaced, and a removed one in
    // place until its last handle closes: the file is open only during a call.
    std::wstring widePath_;
    mutable void* handle_; // open from isAtPath or the Lock until the Lock ends
    // Which file was last found at the path (all on the folder's one volume):
    // its owner is asked again only when this changes.
    mutable std::uint64_t index_;
    bool openNamed(bool first) const;
#else
    int fd_;
    // Which file fd_ is, as the file system tells files apart.
    std::uint64_t device_;
    std::uint64_t inode_;
    // An inotify instance on the folder (for the port's name) and on the file
    // itself; -1 where there is none, and every call then looks at the path.
    mutable int events_;
    mutable int folderWatch_;
    mutable int fileWatch_;
    std::string name_; // the port's name in its folder
    static constexpr unsigned WatchAfterCalls = 8;
    mutable unsigned calls_ = 0;
    void watch() const;
#endif
};

} // namespace lptio
