// SPDX-License-Identifier: MIT
#include "text/standard_streams.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace lptio {

void openClosedStandardStreams() {
#if !defined(_WIN32)
    for (int stream = 0; stream <= 2; ++stream) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number, which is this one as the lower ones are open;
        // inherited, as standard streams are. Without /dev/null nothing can be
        // done, and the port libraries still keep off these numbers.
        const int null = open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != stream) {
            dup2(null, stream);
            close(null);
        }
    }
#endif
}

} // namespace lptio
