// SPDX-License-Identifier: MIT
#include "tools/console/usage.h"

#include "text/console_text.h"
#include "text/printable_text.h"
#include "text/translate.h"

#include <cstdio>

namespace console {

// Enough of a mistyped word to recognise it, never a screenful.
constexpr std::size_t WordLimit = 100;

// Cut to WordLimit, so a very long argument cannot flood the message that quotes it.
std::string shownWord(std::string_view word) {
    return lptio::printableCut(word, WordLimit);
}

int usageFailure(std::string_view program, const std::string& message) {
    const std::string name(program);
    lptio::writeText(stderr, name + ": " + message + "\n" +
                                 lptio::translate("Try '%1 --help'.", name) + "\n");
    // Returned so that a caller can report the mistake and pass on the exit status in one
    // statement.
    return Misused;
}

std::string versionText(std::string_view program) {
    // LPTPANEL_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    return std::string(program) + " (lptpanel) " LPTPANEL_VERSION "\n" +
           lptio::translate("MIT licence: free to use, change and share, with no warranty.") + "\n";
}

} // namespace console
