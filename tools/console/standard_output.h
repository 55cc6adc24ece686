// SPDX-License-Identifier: MIT
#pragma once

#include "text/failure.h"

#include <string_view>

// A console tool's standard output, checked: a full disk, a closed pipe or a
// vanished terminal ends the tool with a message instead of lines lost unseen.
namespace console {

// Standard output that took no more: what() says why ("writing to standard
// output failed: No space left on device").
class OutputFailed : public lptio::Failure {
public:
    explicit OutputFailed(int error);
};

// Writes text to standard output and flushes it, so that a watching script
// has each line as it comes. Throws OutputFailed.
void print(std::string_view text);

// At the end of a tool: standard output flushed and closed, as the last of its
// text may have waited in a buffer until now. Throws OutputFailed.
void finishOutput();

} // namespace console
