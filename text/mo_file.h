// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lptio {

// A compiled GNU message catalog (.mo), as msgfmt writes it: the header, then
// the tables of original and translated strings, originals sorted. Read whole
// and checked once; a file that is missing, too large or malformed is an empty
// catalog, never an error, so a broken catalog leaves messages untranslated.
class MoFile {
public:
    MoFile() = default;
    explicit MoFile(std::string bytes);
    // file is a path in UTF-8.
    static MoFile read(const std::string& file);

    // The translation of msgid, if the catalog has one.
    std::optional<std::string_view> find(std::string_view msgid) const;
    bool empty() const { return count_ == 0; }

private:
    std::uint32_t word(std::size_t offset) const;
    std::string_view entry(std::uint32_t table, std::uint32_t index) const;
    bool parse();

    std::string bytes_;
    bool swapped_ = false;
    std::uint32_t count_ = 0;
    std::uint32_t originals_ = 0;
    std::uint32_t translations_ = 0;
};

} // namespace lptio
