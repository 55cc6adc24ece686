// SPDX-License-Identifier: MIT
#include "io/ppdev/port_holder.h"

#include "io/posix_files.h"
#include "text/printable_text.h"
#include "text/translate.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace lptio {

namespace {

// Forked workers can share one device: name this many and count the rest, so
// that the advice after the list stays short enough to read.
constexpr std::size_t NamedHolders = 3;

struct Holder {
    std::string pid; // digits: shorter is smaller
    std::string name;
};

bool hasOpen(const std::filesystem::path& process, const std::filesystem::path& device) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator(process / "fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(fd.path(), unreadable) == device) {
            return true;
        }
    }
    return false;
}

// The whole of comm, which may hold a newline of its own, less the one the kernel adds.
std::string commandName(const std::filesystem::path& process) {
    std::string name = readSmallFile(process / "comm");
    if (name.ends_with('\n')) {
        name.pop_back();
    }
    return name;
}

std::vector<Holder> holdersOf(const std::string& root, const std::string& device) {
    const std::string self = std::to_string(getpid());
    std::vector<Holder> holders;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator(root + "/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid == self || pid.empty() ||
            pid.find_first_not_of("0123456789") != std::string::npos ||
            !hasOpen(process.path(), device)) {
            continue;
        }
        holders.push_back({pid, commandName(process.path())});
    }
    std::sort(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) {
        return a.pid.size() != b.pid.size() ? a.pid.size() < b.pid.size() : a.pid < b.pid;
    });
    return holders;
}

} // namespace

std::string describeHolder(const std::string& root, const std::string& device,
                           const std::string& kernelDevice) {
    const std::vector<Holder> holders = holdersOf(root, device);
    std::string programs;
    for (std::size_t i = 0; i < holders.size() && i < NamedHolders; ++i) {
        programs += (i == 0 ? "" : ", ") +
                    translate("%1 (pid %2)", printableCut(holders[i].name), holders[i].pid);
    }
    if (holders.size() > NamedHolders) {
        programs =
            translate("%1 and %2 more", programs, std::to_string(holders.size() - NamedHolders));
    }
    if (programs.empty()) {
        programs = translate("another program");
    }
    return kernelDevice.empty()
               ? programs
               : translate("%1 (kernel device %2)", programs, printableCut(kernelDevice));
}

} // namespace lptio
