// SPDX-License-Identifier: MIT
#pragma once

#include "text/message_language.h"

#include <filesystem>

// Where the message catalogs are: under the installation prefix of the code
// that asks, never where the process happens to run.
namespace lptio {

enum class Layout {
    Posix,   // PREFIX/bin/program, PREFIX/lib/lptpanel[/virtual]/library
    Windows, // PREFIX\program.exe, PREFIX\virtual\{program.exe, io.dll}
};

// The installation prefix that holds a program or a port library of ours. The
// build tree is laid out the same way, one folder below the prefix.
std::filesystem::path installPrefix(const std::filesystem::path& moduleFile, Layout layout);

// PREFIX/share/locale/LANGUAGE/LC_MESSAGES/lptpanel.mo.
std::filesystem::path catalogFile(const std::filesystem::path& prefix, Language language);

// The executable or shared library that holds this code, or an empty path when
// the system does not say.
std::filesystem::path thisModuleFile();

} // namespace lptio
