#include "port_holder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace lptio {

namespace {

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

} // namespace

std::string describeHolder(const std::string& root, const std::string& device,
                           const std::string& kernelDevice) {
    const std::string self = std::to_string(getpid());
    std::string programs;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator(root + "/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos ||
            !hasOpen(process.path(), device)) {
            continue;
        }
        std::string name;
        std::getline(std::ifstream(process.path() / "comm"), name);
        programs += (programs.empty() ? "" : ", ") + name + " (pid " + pid + ")";
    }
    const std::string kernelName = "kernel device " + kernelDevice;
    return programs.empty() ? "another program (" + kernelName + ")"
                            : programs + " (" + kernelName + ")";
}

} // namespace lptio
