// SPDX-License-Identifier: MIT
#pragma once

#include "text/message_language.h"

#include <string>
#include <string_view>

// Where the message catalogs are: under the installation prefix of the code
// that asks, never where the process happens to run. Paths are UTF-8 strings:
// std::filesystem would bring most of libstdc++'s locale code into the static
// Windows build.
namespace lptio {

enum class Layout {
    Posix,   // PREFIX/bin/program, PREFIX/lib/lptpanel[/virtual]/library
    Windows, // PREFIX\program.exe, PREFIX\virtual\{program.exe, io.dll}
};

// The installation prefix that holds a program or a port library of ours. The
// build tree is laid out the same way, one folder below the prefix.
std::string installPrefix(std::string_view moduleFile, Layout layout);

// PREFIX/share/locale/LANGUAGE/LC_MESSAGES/lptpanel.mo.
std::string catalogFile(std::string_view prefix, Language language);

// The executable or shared library that holds this code, or an empty path when
// the system does not say.
std::string thisModuleFile();

} // namespace lptio
