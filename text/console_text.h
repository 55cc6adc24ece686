// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string_view>

// Text for the user on a program's standard output or error. The program's
// text is UTF-8; a Windows console shows it only as UTF-16 (UTF-8 bytes come
// out in the console's code page, 437 or 850, as mojibake), while a pipe or a
// file takes the UTF-8 bytes, as every stream does on Linux.
namespace lptio {

// Whether stream is a terminal: on Windows, a console (not a pipe, a file or NUL).
bool isConsole(std::FILE* stream);

// Writes text to stream: WriteConsoleW on a Windows console, after what stdio
// holds for it, otherwise the bytes as they are. False when the stream or the
// console refused it (errno, or on Windows GetLastError, says why).
bool writeText(std::FILE* stream, std::string_view text);

// Whether the console on stream can show every character of text: the
// console's raster fonts have only its code page's characters. True for a
// stream that is no console.
bool consoleShows(std::FILE* stream, std::string_view text);

} // namespace lptio
