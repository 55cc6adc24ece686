// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the virtual port's tests do to its file and folder, with each system's
// own calls: port_fixture_posix.cpp, port_fixture_win32.cpp. Paths in UTF-8.
namespace fixture {

#if defined(_WIN32)
inline constexpr char Separator = '\\';
inline constexpr char Quote = '"'; // how the port's advice quotes a path
#else
inline constexpr char Separator = '/';
inline constexpr char Quote = '\'';
#endif

// A fresh private folder, removed with what it holds.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name = "lptpanel-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + Separator + name; }

private:
    std::string path_;
};

// XDG_RUNTIME_DIR (LOCALAPPDATA on Windows), or unset for null.
void setPortFolder(const char* folder);

bool cutTo(const std::string& path, std::uint64_t size);
bool removeFile(const std::string& path);
bool renameOver(const std::string& from, const std::string& to);
// False where the system, or the user's rights on it, make none.
bool makeSymlink(const std::string& target, const std::string& link);
bool makeHardLink(const std::string& existing, const std::string& link);
bool makeFolder(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes); // private to the user
std::string readFile(const std::string& path);
bool exists(const std::string& path);

// Another open of the file, as another program's, holding its lock until it ends.
class HeldLock {
public:
    HeldLock(const std::string& path, bool exclusive);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return held_; }

private:
    std::intptr_t file_;
    bool held_;
};

// Another process holding the lock, the fake lock_holder: kind is "ofd" (as
// the port locks), "posix" (a classic POSIX lock; on Windows as "ofd") or
// "shared". It lets go after holdMs (spent on the CPU when spinning), or with
// holdMs < 0 once released. On Linux, name is what the system names it (at
// most 15 bytes); empty leaves it lock_holder.
class HolderProcess {
public:
    HolderProcess(const std::string& path, const std::string& kind, int holdMs = -1,
                  bool spinning = false, const std::string& name = {});
    ~HolderProcess();
    HolderProcess(const HolderProcess&) = delete;
    HolderProcess& operator=(const HolderProcess&) = delete;
    bool held() const { return held_; } // it said so before the constructor returned
    long pid() const { return pid_; }
    // Stops it with SIGSTOP and returns once the system shows it stopped;
    // false where there is no such thing (Windows).
    bool stop();
    // Lets it run on if stopped, ends its input, and waits for its end: its exit code.
    int release();

private:
    long pid_ = 0;
    std::intptr_t process_ = 0; // Windows: its handle
    std::intptr_t input_ = -1;  // the writing end of its standard input
    bool held_ = false;
    bool ended_ = false;
    int exitCode_ = -1;
};

// A command line run by the system's shell (sh, cmd), as the user pastes it.
int runCommand(const std::string& command);

// lptsim with its arguments, to its end: its exit code and what it wrote.
// Windows gives standard output and error together, in out.
#if defined(_WIN32)
inline constexpr bool SeparateErrors = false;
#else
inline constexpr bool SeparateErrors = true;
#endif
struct Run {
    unsigned long exitCode;
    std::string out;
    std::string err;
    std::string all() const { return out + err; }
};
Run lptsim(const std::vector<std::string>& arguments);
// lptport, the same way.
Run lptport(const std::vector<std::string>& arguments);

#if !defined(_WIN32)
// The programs, and a command line that runs one from sh with each argument
// quoted, so that any byte of it reaches the program as it is.
std::string lptsimPath();
std::string lptportPath();
std::string commandLine(const std::string& program, const std::vector<std::string>& arguments);
#endif

// Which file the path names, as its file system tells files apart.
std::uint64_t fileIdentity(const std::string& path);

// The port library that serves the virtual port, by its path.
std::string virtualLibrary();

// Milliseconds from a steady clock, for a bound that catches a hang.
std::uint64_t milliseconds();

} // namespace fixture
