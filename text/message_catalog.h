// SPDX-License-Identifier: MIT
#pragma once

#include "text/mo_file.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace lptio {

// The messages of one language: each message's English text (the msgid) with
// its placeholders filled in, translated where the catalog has a translation
// fit to use.
class MessageCatalog {
public:
    MessageCatalog() = default;
    explicit MessageCatalog(MoFile file) : file_(std::move(file)) {}

    // A translation is used only if it has the placeholders of msgid, no more and
    // no fewer, and is printable text, with lines only where msgid has them: a bad
    // entry gives the English message, not a message that lacks a value, shows the
    // wrong one, or drives a terminal.
    // Values are outside text and are shown printable.
    std::string message(std::string_view msgid, std::span<const std::string_view> args) const;

private:
    MoFile file_;
};

} // namespace lptio
