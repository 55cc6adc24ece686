// SPDX-License-Identifier: MIT
#include "tests/unit/port_fixture.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <vector>

namespace fixture {

// Gives the port's tests their Linux tools: scratch folders, file operations, locks, and runs of
// lptsim and lptport. The small file helpers turn system calls into true or false and leave the
// verdict to the test. HolderProcess talks to its child over two pipes: the constructor waits
// until the child says that it has the lock, and release closes the child's input and collects its
// exit code. Both programs run through runProgram, which has the shell execute the line that
// commandLine quotes.
ScratchFolder::ScratchFolder(const std::string& name) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/" + name + "-XXXXXX";
    // mkdtemp writes the real name over the X's in place, so pattern must be writable and
    // afterwards is the folder's path.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // A test may have taken its own rights on the folder away, and without them remove_all could
    // not list or empty it. The error_code forms keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void setPortFolder(const char* folder) {
    // Null and "" differ: null removes the variable, "" leaves it set but empty.
    if (folder) {
        setenv("XDG_RUNTIME_DIR", folder, 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

bool cutTo(const std::string& path, std::uint64_t size) {
    // truncate also lengthens: a size beyond the end fills up with zero bytes.
    return truncate(path.c_str(), off_t(size)) == 0;
}
bool removeFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}
bool renameOver(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}
bool makeSymlink(const std::string& target, const std::string& link) {
    return symlink(target.c_str(), link.c_str()) == 0;
}
bool makeHardLink(const std::string& existing, const std::string& link) {
    // The parameter link hides the system call of that name, hence the colons.
    return ::link(existing.c_str(), link.c_str()) == 0;
}
bool makeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0;
}
bool writeFile(const std::string& path, const std::string& bytes) {
    // Mode 0600 counts only when the file is created; an existing one keeps its mode.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool whole = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // close comes before whole in the condition, so an opened file is closed even after a short
    // write.
    return fd >= 0 && close(fd) == 0 && whole;
}
// A file that cannot be opened gives "", the same as an empty one; exists tells them apart.
std::string readFile(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(file)) != EOF;) {
            bytes += char(c);
        }
        std::fclose(file);
    }
    return bytes;
}
bool exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow a link, so a symbolic link whose target is gone still exists.
    return lstat(path.c_str(), &info) == 0;
}

// An open file description lock, as the port takes: another open conflicts
// with it as another process would.
HeldLock::HeldLock(const std::string& path, bool exclusive)
    : file_(open(path.c_str(), O_RDWR | O_CLOEXEC)), held_(false) {
    // Start and length stay zero, which locks the file from its first byte to its end, however
    // long it grows.
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    // F_OFD_SETLK does not wait: if another open holds a conflicting lock, held_ is false at once.
    held_ = file_ >= 0 && fcntl(int(file_), F_OFD_SETLK, &lock) == 0;
}
HeldLock::~HeldLock() {
    if (file_ >= 0) {
        close(int(file_));
    }
}

HolderProcess::HolderProcess(const std::string& path, const std::string& kind, int holdMs,
                             bool spinning, const std::string& name) {
    int input[2];
    int output[2];
    // O_CLOEXEC keeps these ends out of other programs the test starts; a stray copy of the
    // input's writing end would hide its end from the holder. The copies that dup2 makes lack the
    // flag and survive exec.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes for lock_holder");
    }
    const std::string hold = std::to_string(holdMs);
    // Holds bare pointers into name, path, kind and hold, which must all live until execv.
    std::vector<const char*> arguments{LOCK_HOLDER_PATH};
    if (!name.empty()) {
        arguments.insert(arguments.end(), {"--name", name.c_str()});
    }
    arguments.insert(arguments.end(), {path.c_str(), kind.c_str()});
    // spin is passed only behind a time: holdMs 200 with spinning ends the line in "200 spin",
    // while -1 adds neither.
    if (holdMs >= 0) {
        arguments.push_back(hold.c_str());
        if (spinning) {
            arguments.push_back("spin");
        }
    }
    arguments.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execv(LOCK_HOLDER_PATH, const_cast<char* const*>(arguments.data()));
        // _exit leaves the test's copied stdio buffers unflushed. The parent then reads no line,
        // and held_ stays false.
        _exit(127);
    }
    close(input[0]);
    // With this end still open here, the read below would never see the end of a child that died
    // early.
    close(output[1]);
    pid_ = child;
    input_ = input[1];
    // Its first line, once it has the lock; nothing, if it ends without.
    std::string said;
    char c;
    while (said.size() < 16 && read(output[0], &c, 1) == 1 && c != '\n') {
        said += c;
    }
    close(output[0]);
    held_ = said == "held";
}

HolderProcess::~HolderProcess() {
    release();
}

bool HolderProcess::stop() {
    if (kill(pid_t(pid_), SIGSTOP) != 0) {
        return false;
    }
    const std::uint64_t giveUp = milliseconds() + 30000; // a hang, not a figure
    // kill returns before the stop need have happened, so the state in /proc is polled until it
    // shows.
    while (milliseconds() < giveUp) {
        std::string stat;
        if (FILE* file = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r")) {
            for (int c; (c = std::fgetc(file)) != EOF && c != '\n';) {
                stat += char(c);
            }
            std::fclose(file);
        }
        // The name stands in parentheses and may hold one itself, so the last is sought: in "42
        // (a) b) T 1" the state T is two places after it.
        const std::size_t named = stat.rfind(')');
        if (named != std::string::npos && named + 2 < stat.size() && stat[named + 2] == 'T') {
            return true;
        }
        sched_yield();
    }
    return false;
}

int HolderProcess::release() {
    if (!ended_) {
        // A stopped process would not notice the end of its input, and waitpid would hang.
        kill(pid_t(pid_), SIGCONT);
        close(int(input_));
        int status = 0;
        waitpid(pid_t(pid_), &status, 0);
        // From here the pid may belong to another process, so later calls, the destructor's among
        // them, only return the stored code.
        ended_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return exitCode_;
}

int runCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string commandLine(const std::string& program, const std::vector<std::string>& arguments) {
    const auto quoted = [](const std::string& word) {
        std::string text = "'";
        for (const char c : word) {
            // Nothing can be escaped inside sh's single quotes, so a quote closes them, adds an
            // escaped one and opens them again: it's becomes 'it'\''s'.
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return text + "'";
    };
    std::string command = quoted(program);
    for (const std::string& argument : arguments) {
        command += " " + quoted(argument);
    }
    return command;
}

std::string lptsimPath() {
    return LPTSIM_PATH;
}

std::string lptportPath() {
    return LPTPORT_PATH;
}

namespace {

Run runProgram(const char* program, const std::vector<std::string>& arguments) {
    // popen hands back only one stream, so standard error goes to a file of its own.
    std::string errors = std::filesystem::temp_directory_path().string() + "/lptsim-errors-XXXXXX";
    const int errorFile = mkstemp(errors.data());
    const std::string command = commandLine(program, arguments);
    // The exit code stays at the highest value when the program could not be run or was killed by
    // a signal.
    Run run{~0ul, {}, {}};
    FILE* output = errorFile >= 0 ? popen((command + " 2>" + errors).c_str(), "r") : nullptr;
    if (output) {
        std::array<char, 4096> buffer;
        for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), output)) > 0;) {
            run.out.append(buffer.data(), got);
        }
        // pclose waits for the command to end, so the error file is complete when it is read next.
        const int status = pclose(output);
        run.exitCode = WIFEXITED(status) ? unsigned(WEXITSTATUS(status)) : ~0ul;
        run.err = readFile(errors);
    }
    if (errorFile >= 0) {
        close(errorFile);
        unlink(errors.c_str());
    }
    return run;
}

} // namespace

Run lptsim(const std::vector<std::string>& arguments) {
    return runProgram(LPTSIM_PATH, arguments);
}

Run lptport(const std::vector<std::string>& arguments) {
    return runProgram(LPTPORT_PATH, arguments);
}

std::uint64_t fileIdentity(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link has its target's identity; 0 means that nothing was found.
    return stat(path.c_str(), &info) == 0 ? std::uint64_t(info.st_ino) : 0;
}

std::string virtualLibrary() {
    return VIRTUAL_LIBRARY_PATH;
}

std::uint64_t milliseconds() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

} // namespace fixture
