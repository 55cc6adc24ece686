// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The binding's one platform seam: finding and loading the port library and
// looking up its entry points. library_loader_posix.cpp serves Linux with
// dlopen; a Windows build supplies the same three functions over
// LoadLibraryExW. Text is UTF-8 on both sides of the seam.
namespace port::platform {

// The port library's file name on this platform: on Windows it is the user's own io.dll.
#ifdef _WIN32
inline constexpr const char* PortLibraryFileName = "io.dll";
#else
inline constexpr const char* PortLibraryFileName = "libio.so";
#endif

using LibraryHandle = void*;

// Loads fileName: a bare name from the folders where this platform keeps the
// program's libraries, never from the current directory; a path as it stands.
// Throws PortError saying what failed, where it looked and what to do.
LibraryHandle loadLibrary(const std::string& fileName);

// The address of the entry point name in library, or nullptr with why set to
// the platform's reason (plain printable text).
void* findEntryPoint(LibraryHandle library, const char* name, std::string& why);

void unloadLibrary(LibraryHandle library) noexcept;

#ifndef _WIN32
// The running program's own file, from the kernel rather than argv[0] or the
// current directory; empty when /proc is not there.
std::string programFile();
#endif

} // namespace port::platform
