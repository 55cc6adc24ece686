// SPDX-License-Identifier: MIT
#include "io/posix_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lptio {

int aboveStandardStreams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) {
        return fd;
    }
    const int above = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(fd);
    errno = error;
    return above;
}

int openAboveStandardStreams(const std::string& path, int flags, mode_t mode) {
    return aboveStandardStreams(open(path.c_str(), flags | O_CLOEXEC, mode));
}

std::string readSmallFile(const std::string& path, std::size_t limit) {
    const int fd = openAboveStandardStreams(path, O_RDONLY);
    if (fd < 0) {
        return {};
    }
    // The size that stat gives a file of /proc or sysfs is no guide: read to its end.
    std::string text;
    char buffer[4096];
    while (text.size() < limit) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(buffer, std::size_t(got));
    }
    close(fd);
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

std::string firstLineOf(const std::string& path) {
    std::string text = readSmallFile(path);
    text.erase(std::min(text.find('\n'), text.size()));
    return text;
}

} // namespace lptio
