// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Where an installation keeps the port libraries, relative to its programs:
// PREFIX/lib/lptpanel/libio.so and PREFIX/lib/lptpanel/virtual/libio.so beside
// PREFIX/bin on Linux, io.dll and virtual\io.dll beside the program on Windows.
// The build tree is laid out the same way.
namespace port {

// The full path of the virtual port's library of the running program's
// installation. Throws PortError when the program's own file is unknown.
std::string virtualLibraryFile();

} // namespace port
