// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// The port libraries' own descriptors on POSIX systems. Each is close-on-exec,
// and none is ever 0, 1 or 2: a program started with one of its standard
// streams closed would otherwise print its output into the port's file or
// device, which open() gives the lowest free number.
namespace lptio {

// fd itself when above 2; otherwise a close-on-exec copy above 2, fd closed.
// -1 with errno set when fd is -1 or no copy could be made (fd closed too).
int aboveStandardStreams(int fd);

// open() with O_CLOEXEC, the descriptor above 2; -1 with open's errno.
int openAboveStandardStreams(const std::string& path, int flags, mode_t mode = 0);

// A small file of the system's (/proc, sysfs) whole, or its first limit bytes;
// empty when it cannot be read. Outside text, raw.
std::string readSmallFile(const std::string& path, std::size_t limit = 65536);

// The first line of such a file, without its newline.
std::string firstLineOf(const std::string& path);

} // namespace lptio
