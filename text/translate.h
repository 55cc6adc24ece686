// SPDX-License-Identifier: MIT
#pragma once

#include "text/message_catalog.h"
#include "text/message_format.h"

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

namespace lptio {

// The catalog of the user's language, found under the installation prefix of
// the program or library that holds this code. Read at the first message and
// kept for the run; without a catalog, messages stay in English.
const MessageCatalog& userCatalog();

// A message's English text, the msgid: a string literal, so that xgettext finds
// it, whose placeholders are %1 to %Count, one for each value. Checked as the
// code compiles.
template <std::size_t Count> class MessageId {
public:
    consteval MessageId(const char* text) : text_(text) {
        if (!hasPlaceholdersUpTo(text_, Count)) {
            throw "a message needs the placeholders %1 to %N for its N values, and no others";
        }
    }
    std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

// A message for the user, in the user's language, with the values in its
// placeholders. Only failures call this, never a port call that succeeds.
template <typename... Values>
std::string translate(std::type_identity_t<MessageId<sizeof...(Values)>> msgid,
                      const Values&... values) {
    const std::array<std::string_view, sizeof...(Values)> args{std::string_view(values)...};
    return userCatalog().message(msgid.text(), args);
}

} // namespace lptio
