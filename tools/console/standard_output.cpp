// SPDX-License-Identifier: MIT
#include "tools/console/standard_output.h"

#include "text/console_text.h"
#include "text/translate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include "text/windows_error.h"

#include <windows.h>
#endif

namespace console {

namespace {

std::string whyOutputFailed(int error) {
#ifdef _WIN32
    // A console refuses with a Windows error, a file or pipe with errno.
    if (error == 0) {
        // Read before any other system call can replace it.
        return lptio::windowsErrorText(GetLastError());
    }
#endif
    return error != 0 ? std::strerror(error) : lptio::translate("no reason given");
}

} // namespace

OutputFailed::OutputFailed(int error)
    : lptio::Failure(
          lptio::Reason::OutputFailed,
          lptio::translate("writing to standard output failed: %1", whyOutputFailed(error))) {}

void print(std::string_view text) {
    // A call that succeeds leaves errno as it was, so an old error would be reported as this
    // one's; 0 also sends Windows to GetLastError().
    errno = 0;
    if (!lptio::writeText(stdout, text) || std::fflush(stdout) != 0) {
        throw OutputFailed(errno);
    }
}

void finishOutput() {
    errno = 0;
    // ferror also catches a write that failed earlier, even if this flush succeeds.
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    // Kept now because fclose may change errno; stdout is closed even after a failed flush, and
    // the flush's error is then the one reported.
    const int flushError = errno;
    if (std::fclose(stdout) != 0 || !flushed) {
        throw OutputFailed(flushed ? errno : flushError);
    }
}

} // namespace console
