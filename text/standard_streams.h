// SPDX-License-Identifier: MIT
#pragma once

namespace lptio {

// Opens /dev/null onto each of standard input, output and error that the
// program was started without (as by `lptport data >&-`), so that no file the
// program opens later takes its number and gets its output. Every program
// calls it first thing in main; Windows has no such numbers, and it does nothing.
void openClosedStandardStreams();

} // namespace lptio
