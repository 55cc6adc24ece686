// SPDX-License-Identifier: MIT
#include "text/console_text.h"

#ifdef _WIN32
#include "text/windows_text.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>
#else
#include <unistd.h>
#endif

namespace lptio {

#ifdef _WIN32

namespace {

// The console that stream writes to, or null.
HANDLE consoleOf(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so a stream redirected to a file or pipe
    // gives null here, as does one with no valid handle.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

bool isConsole(std::FILE* stream) {
    return consoleOf(stream) != nullptr;
}

bool writeText(std::FILE* stream, std::string_view text) {
    const HANDLE console = consoleOf(stream);
    if (!console) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    }
    // WriteConsoleW bypasses the stdio buffer, so text still held there would otherwise appear
    // after this text.
    if (std::fflush(stream) != 0) {
        return false;
    }
    const std::wstring wide = wideFromUtf8(text);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        // Long text goes out in parts: 40000 UTF-16 units take at least three calls, of up to
        // 16384, 16384 and 7232.
        const DWORD part = DWORD(std::min<std::size_t>(wide.size() - done, 16 * 1024));
        // A call that succeeds but writes nothing would leave done unchanged and loop forever, so
        // it counts as failure.
        if (!WriteConsoleW(console, wide.data() + done, part, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool consoleShows(std::FILE* stream, std::string_view text) {
    // Without a console, writeText passes the bytes on unconverted, so no code page can lose a
    // character.
    if (!consoleOf(stream)) {
        return true;
    }
    const std::wstring wide = wideFromUtf8(text);
    const UINT codePage = GetConsoleOutputCP();
    // WideCharToMultiByte rejects both cases below: CP_UTF8 with a used-default flag, and a length
    // of zero.
    if (codePage == CP_UTF8 || wide.empty()) {
        return true;
    }
    BOOL lost = FALSE;
    // No best fit: a character that would become a look-alike is one the font lacks.
    const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                           int(wide.size()), nullptr, 0, nullptr, &lost);
    return length > 0 && !lost;
}

#else

bool isConsole(std::FILE* stream) {
    return isatty(fileno(stream));
}

bool writeText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool consoleShows(std::FILE*, std::string_view) {
    return true;
}

#endif

} // namespace lptio
