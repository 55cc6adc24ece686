// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace lptio {

// Outside text (a path, a process name, a loader's message) made fit to stand
// inside a message shown in a window, on a terminal or in a log: valid UTF-8
// that is printable is kept as it is; controls, format characters (direction
// marks and tags among them), line and paragraph separators, the code points
// Unicode calls default-ignorable, and bytes that are not UTF-8 are written as
// escapes (\n, \t, \x1B, \u202E, \U000E0041), so the text can neither drive a
// terminal nor hide or reorder what stands around it.
std::string printable(std::string_view text);

// How much outside text a message shows: a few lines of a report, more than a
// path or a port library's own message needs, and a box's worth on any screen.
inline constexpr std::size_t OutsideTextLimit = 2000;

// Outside text made printable in at most limit bytes, cut between characters
// and escapes, and then marked "…" when it was cut.
std::string printableCut(std::string_view text, std::size_t limit = OutsideTextLimit);

// At most limit bytes of text, never ending inside a UTF-8 character.
std::string_view utf8Prefix(std::string_view text, std::size_t limit);

} // namespace lptio
