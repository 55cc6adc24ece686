// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace lptio {

// Outside text (a path, a process name, a loader's message) made fit to stand
// inside a message shown in a window, on a terminal or in a log: valid UTF-8
// that is printable is kept as it is; control characters (C0, DEL, C1), the
// invisible formatting and direction marks of Unicode, and bytes that are not
// UTF-8 are written as escapes (\n, \t, \x1B, \u202E), so the text can neither
// drive a terminal nor hide or reorder what stands around it.
std::string printable(std::string_view text);

// At most limit bytes of text, never ending inside a UTF-8 character.
std::string_view utf8Prefix(std::string_view text, std::size_t limit);

} // namespace lptio
