// SPDX-License-Identifier: MIT
#include "io/virtual/port_file_policy.h"

#include "io/port_access.h"
#include "text/printable_text.h"
#include "text/translate.h"

#include <cstdio>

namespace lptio::port_file {

namespace {

// Outside text (a path from the environment, a process's name, the system's
// words) as a message shows it: printable, and cut where it would swamp it.
std::string shown(const std::string& outside) {
    return printableCut(outside);
}

// Each step a whole sentence of its own, so that a translation can word it as
// its language needs.
std::string cannot(Step step, const std::string& raw) {
    const std::string path = shown(raw);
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

[[noreturn]] void refuse(Reason reason, const std::string& path, const std::string& why,
                         const std::string& fix) {
    fail(reason, Step::Open, path, why, fix);
}

std::string octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

// A path as one word of a command the user may paste into a shell (POSIX) or
// a Command Prompt (Windows, where no file name holds a double quote).
std::string commandWord(System system, const std::string& path) {
    if (system == System::Windows) {
        std::string word(1, '"');
        word += shown(path);
        word += '"';
        return word;
    }
    std::string word = "'";
    for (const char c : shown(path)) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

std::string removeIt(System system, const std::string& path) {
    if (system == System::Windows) {
        return translate("remove it (del %1), and a fresh port is made at the next call",
                         commandWord(system, path));
    }
    return translate("remove it (rm %1), and a fresh port is made at the next call",
                     commandWord(system, path));
}

// rm and del leave a folder in place.
std::string removeFolder(System system, const std::string& path, bool empty) {
    const std::string word = commandWord(system, path);
    if (empty) {
        return translate("remove it (rmdir %1), and a fresh port is made at the next call", word);
    }
    if (system == System::Windows) {
        return translate(
            "if nothing in it is needed, remove it with all it holds (rmdir /s /q %1), "
            "and a fresh port is made at the next call",
            word);
    }
    return translate("if nothing in it is needed, remove it with all it holds (rm -r %1), and a "
                     "fresh port is made at the next call",
                     word);
}

std::string removeThisName(System system, const std::string& path) {
    const std::string word = commandWord(system, path);
    if (system == System::Windows) {
        return translate("remove this name of it (del %1; the other names keep the file), and a "
                         "fresh port is made at the next call",
                         word);
    }
    return translate("remove this name of it (rm %1; the other names keep the file), and a "
                     "fresh port is made at the next call",
                     word);
}

std::string sizeIsWrong(std::uint64_t size, std::size_t expected) {
    return translate("it is %1 bytes long, not the %2 of a virtual port", std::to_string(size),
                     std::to_string(expected));
}

} // namespace

void fail(Reason reason, Step step, const std::string& path, const std::string& why,
          const std::string& fix) {
    throw PortAccessError(reason, cannot(step, path) + ": " + why + ": " + fix);
}

// A process that holds the lock and stops (one paused in a debugger) must not
// freeze the caller's window: this is said instead of waiting on. The advice
// promises nothing of this program (lptpanel ends on a failed write), only
// when the port is free again.
void busy(System system, const std::string& raw, unsigned patienceMs,
          const std::optional<LockHolder>& holder) {
    const std::string path = shown(raw);
    const std::string waited = std::to_string(patienceMs);
    if (!holder) {
        throw PortAccessError(
            Reason::Busy,
            translate("The virtual parallel port %1 is busy: another program has held its lock for "
                      "more than %2 ms: close that program if it does not let go; the port is "
                      "free again as soon as it does",
                      path, waited));
    }
    const std::string name = holder->name.empty() ? translate("a program") : shown(holder->name);
    const std::string pid = std::to_string(holder->pid);
    if (holder->stopped && system == System::Posix) {
        throw PortAccessError(
            Reason::Busy,
            translate("The virtual parallel port %1 is busy: %2 (process %3) holds its lock and "
                      "is stopped: let it run on (fg in its shell, or kill -CONT %3) or close it; "
                      "the port is free again as soon as it lets go",
                      path, name, pid));
    }
    throw PortAccessError(
        Reason::Busy,
        translate("The virtual parallel port %1 is busy: %2 (process %3) has held its lock for "
                  "more than %4 ms: close that program if it does not let go; the port is free "
                  "again as soon as it does",
                  path, name, pid, waited));
}

void keptChanging(const std::string& path) {
    refuse(Reason::Busy, path, translate("it was removed or replaced each time it was opened"),
           translate("try again once nothing else changes it"));
}

void noRuntimeFolder(System system, const char* fileName, const char* value) {
    if (system == System::Windows) {
        throw PortAccessError(
            Reason::NoRuntimeFolder,
            translate("Cannot open the virtual parallel port %1: LOCALAPPDATA is not set to a "
                      "folder: start the program from your own Windows session, or set "
                      "LOCALAPPDATA to a folder of yours",
                      fileName));
    }
    if (value && value[0] != '\0') {
        throw PortAccessError(
            Reason::NoRuntimeFolder,
            translate("Cannot open the virtual parallel port %1: XDG_RUNTIME_DIR "
                      "is set to %2, which is not an absolute path: start the program "
                      "from a desktop session, or set XDG_RUNTIME_DIR to the "
                      "absolute path of a private folder of yours",
                      fileName, shown(value)));
    }
    throw PortAccessError(Reason::NoRuntimeFolder,
                          translate("Cannot open the virtual parallel port %1: XDG_RUNTIME_DIR "
                                    "is not set to a folder: start the program from a desktop "
                                    "session, or set XDG_RUNTIME_DIR to a private folder of "
                                    "yours",
                                    fileName));
}

// Another user who can write the folder could put a file of theirs in the
// port's place, or take the port's away.
void checkFolder(const std::string& path, const std::string& rawFolder, const FolderFacts& facts) {
    const std::string folder = shown(rawFolder);
    const auto useAnother = [] {
        return translate("set XDG_RUNTIME_DIR to a folder that is yours alone, such as one made "
                         "with mkdir -m 700; a desktop session sets it so");
    };
    if (facts.unreachable) {
        // No folder of the user's own would do better at the same length.
        refuse(facts.nameTooLong ? Reason::DeviceFailed : Reason::FileRefused, path,
               translate("its folder %1 cannot be reached (%2)", folder, shown(*facts.unreachable)),
               facts.nameTooLong ? translate("use a folder with a shorter path") : useAnother());
    }
    if (!facts.isFolder) {
        refuse(Reason::FileRefused, path, translate("its folder %1 is not a folder", folder),
               useAnother());
    }
    if (facts.otherOwner) {
        refuse(Reason::FileRefused, path,
               translate("its folder %1 belongs to another user (uid %2)", folder,
                         shown(*facts.otherOwner)),
               useAnother());
    }
    if (facts.writableByOthers && facts.sharedLikeTmp) {
        refuse(Reason::FileRefused, path,
               translate("its folder %1 is shared with other users (mode %2)", folder,
                         octal(facts.mode)),
               useAnother()); // shared on purpose, as /tmp is: not for us to close
    }
    if (facts.writableByOthers) {
        refuse(Reason::FileRefused, path,
               translate("its folder %1 can be written by others (mode %2)", folder,
                         octal(facts.mode)),
               translate("make it yours alone with chmod 700 %1, or %2",
                         commandWord(System::Posix, rawFolder), useAnother()));
    }
}

// Only a private file of the user's own with no other name, of exactly the
// port's size, is taken for the port.
void checkFile(System system, Step step, const std::string& path, const FileFacts& facts,
               std::size_t size) {
    switch (facts.kind) {
    case FileFacts::Kind::Link:
        fail(Reason::FileRefused, step, path, translate("it is a symbolic link"),
             removeIt(system, path));
    case FileFacts::Kind::Folder:
        fail(Reason::FileRefused, step, path, translate("it is a folder"),
             removeFolder(system, path, facts.emptyFolder));
    case FileFacts::Kind::Other:
        fail(Reason::FileRefused, step, path, translate("it is not a plain file"),
             removeIt(system, path));
    case FileFacts::Kind::Plain:
        break;
    }
    if (facts.otherOwner) {
        fail(Reason::FileRefused, step, path,
             system == System::Windows
                 ? translate("it belongs to another user (%1)", shown(*facts.otherOwner))
                 : translate("it belongs to another user (uid %1)", shown(*facts.otherOwner)),
             removeIt(system, path));
    }
    if (facts.links != 1) {
        fail(Reason::FileRefused, step, path,
             translate("it has %1 hard links, so its registers would be written into another file",
                       std::to_string(facts.links)),
             removeThisName(system, path));
    }
    if (facts.size != size) {
        fail(Reason::FileRefused, step, path, sizeIsWrong(facts.size, size),
             removeIt(system, path));
    }
    if (facts.mode && (*facts.mode & 07777) != 0600) {
        fail(Reason::FileRefused, step, path,
             translate("its mode is %1, not 0600", octal(*facts.mode)),
             translate("make it private again with chmod 600 %1", commandWord(system, path)));
    }
}

void lookupFailed(System system, Reason reason, Step step, const std::string& path,
                  const std::string& folder, Lookup lookup, const std::string& why) {
    std::string fix;
    switch (lookup) {
    case Lookup::NameTooLong:
        fix = translate("use a folder with a shorter path");
        break;
    case Lookup::FolderClosed:
        fix = system == System::Windows
                  ? translate("check that its folder %1 is yours and open to you", shown(folder))
                  : translate("check that you can open its folder (chmod 700 %1)",
                              commandWord(system, folder));
        break;
    case Lookup::Other:
        fix = translate("check its folder %1", shown(folder));
        break;
    }
    fail(reason, step, path, shown(why), fix);
}

void cannotOpen(Reason reason, const std::string& path, const std::string& why) {
    refuse(reason, path, shown(why),
           translate("check that you can read and write files in its folder"));
}

void cannotMake(const std::string& path, const std::string& folder, const std::string& why) {
    refuse(Reason::FileRefused, path,
           translate("cannot make a file in its folder %1 (%2)", shown(folder), shown(why)),
           translate("check that you can write there and that it has free space"));
}

void lockFailed(System system, const std::string& path, const std::string& why) {
    fail(Reason::DeviceFailed, Step::Lock, path, shown(why),
         system == System::Windows
             ? translate("keep LOCALAPPDATA on a local disk")
             : translate("keep XDG_RUNTIME_DIR on a local file system, as a desktop session "
                         "does"));
}

void readFailed(const std::string& path, const std::string& why) {
    fail(Reason::DeviceFailed, Step::Read, path, shown(why),
         translate("check the file system it is on"));
}

void readShort(System system, const std::string& path, std::size_t got, std::size_t size) {
    fail(Reason::FileRefused, Step::Read, path, sizeIsWrong(got, size), removeIt(system, path));
}

void writeFailed(const std::string& path, const std::string& why) {
    fail(Reason::DeviceFailed, Step::Write, path,
         why.empty() ? translate("the file system took part of it") : shown(why),
         translate("check the free space there"));
}

} // namespace lptio::port_file
