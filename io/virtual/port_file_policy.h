// SPDX-License-Identifier: MIT
#pragma once

#include "text/failure.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What the virtual port's file must be and what the port says when it is not,
// the same on every system: the files of each system make its calls, gather
// what it tells, and leave every decision and sentence to these.
namespace lptio::port_file {

// Where advice names a command or a variable, each system has its own.
enum class System { Posix, Windows };
#if defined(_WIN32)
inline constexpr System ThisSystem = System::Windows;
#else
inline constexpr System ThisSystem = System::Posix;
#endif

// How long a call waits for another process's lock before saying the port is
// busy: long enough that a holder preempted on a loaded machine lets go first.
// A read waits less, since the window is frozen meanwhile and a failed read
// only empties its box for a tick; a failed write ends lptpanel.
inline constexpr unsigned ReadPatienceMs = 250;
inline constexpr unsigned WritePatienceMs = 1000;
// Where the system tells that the holder is running but has had less than the
// patience of CPU time meanwhile, it is only waiting for a CPU (a nice-19
// program on a loaded machine can wait most of a second): a call waits on for
// it, up to this many times the patience in all.
inline constexpr unsigned PatienceWhileRunning = 8;

// What was attempted on the port's file.
enum class Step { Open, Use, Lock, Read, Write };

// "Cannot STEP the virtual parallel port PATH: WHY: FIX", as a PortAccessError.
[[noreturn]] void fail(Reason reason, Step step, const std::string& path, const std::string& why,
                       const std::string& fix);

// The process found holding the lock, where the system can tell.
struct LockHolder {
    long pid = 0;
    std::string name;        // as the system names the process; may be empty
    bool stopped = false;    // by a signal or a debugger: it lets go only once it runs on
    bool running = false;    // running or waiting for a CPU: it lets go once it gets one
    std::uint64_t cpuMs = 0; // the CPU time it has had, where the system tells
};

// Another process has held the lock for more than patienceMs.
[[noreturn]] void busy(System system, const std::string& path, unsigned patienceMs,
                       const std::optional<LockHolder>& holder);

// The name was removed or replaced each time the port was opened.
[[noreturn]] void keptChanging(const std::string& path);

// No folder to keep the port in: the variable is unset or empty, or (POSIX)
// names a relative path.
[[noreturn]] void noRuntimeFolder(System system, const char* fileName, const char* value);

// What the system tells of the port's folder, where the system has modes (POSIX):
// refused when another user could put a file of theirs in the port's place.
struct FolderFacts {
    std::optional<std::string> unreachable; // why it cannot be looked at, if it cannot
    bool nameTooLong = false;               // why: its path is longer than the system takes
    bool isFolder = true;
    std::optional<std::string> otherOwner; // who owns it, when it is not the user
    bool writableByOthers = false;
    bool sharedLikeTmp = false; // writable by others on purpose, as /tmp is
    unsigned mode = 0;
};
void checkFolder(const std::string& path, const std::string& folder, const FolderFacts& facts);

// What the system tells of the file at the port's name.
struct FileFacts {
    enum class Kind { Plain, Link, Folder, Other } kind = Kind::Plain;
    bool emptyFolder = false;              // for a folder: whether rmdir alone removes it
    std::optional<std::string> otherOwner; // who owns it, when it is not the user
    std::uint64_t links = 1;
    std::uint64_t size = 0;
    std::optional<unsigned> mode; // POSIX permission bits
};
// Refuses, at step, a file that is not fit to be the port: the user's own plain
// file with one name, of exactly size bytes, private where the system has modes.
void checkFile(System system, Step step, const std::string& path, const FileFacts& facts,
               std::size_t size);

// Why the port's name could not be looked up, other than there being no file.
enum class Lookup { NameTooLong, FolderClosed, Other };
[[noreturn]] void lookupFailed(System system, Reason reason, Step step, const std::string& path,
                               const std::string& folder, Lookup lookup, const std::string& why);

// The file is there but would not open for reading and writing.
[[noreturn]] void cannotOpen(Reason reason, const std::string& path, const std::string& why);

// A fresh port could not be made in the folder.
[[noreturn]] void cannotMake(const std::string& path, const std::string& folder,
                             const std::string& why);

// The system refused the lock for a reason other than another holder.
[[noreturn]] void lockFailed(System system, const std::string& path, const std::string& why);

// A read failed, or gave fewer bytes than the port has (cut short meanwhile).
[[noreturn]] void readFailed(const std::string& path, const std::string& why);
[[noreturn]] void readShort(System system, const std::string& path, std::size_t got,
                            std::size_t size);

// A write failed; why is empty when the file system took part of it.
[[noreturn]] void writeFailed(const std::string& path, const std::string& why);

} // namespace lptio::port_file
