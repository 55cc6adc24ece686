// SPDX-License-Identifier: MIT
#include "text/message_catalog.h"

#include "text/message_format.h"
#include "text/printable_text.h"

#include <algorithm>
#include <vector>

namespace lptio {

namespace {

// Printable text, line by line; lines only where the English text has them.
bool fitText(std::string_view translation, std::string_view msgid) {
    if (translation.find('\n') != std::string_view::npos &&
        msgid.find('\n') == std::string_view::npos) {
        return false;
    }
    for (std::size_t start = 0; start <= translation.size();) {
        const std::size_t end = std::min(translation.find('\n', start), translation.size());
        const std::string_view line = translation.substr(start, end - start);
        if (printable(line) != line) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

std::string MessageCatalog::message(std::string_view msgid,
                                    std::span<const std::string_view> args) const {
    std::string_view pattern = msgid;
    if (const auto translation = file_.find(msgid);
        translation && placeholdersOf(*translation) == placeholdersOf(msgid) &&
        fitText(*translation, msgid)) {
        pattern = *translation;
    }
    std::vector<std::string> shown(args.begin(), args.end());
    std::vector<std::string_view> values;
    for (std::string& value : shown) {
        value = printable(value);
        values.push_back(value);
    }
    return formatMessage(pattern, values);
}

} // namespace lptio
