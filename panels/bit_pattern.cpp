// SPDX-License-Identifier: MIT
#include "panels/bit_pattern.h"

namespace panels {

std::uint8_t BitTextToByte(std::u16string_view text) {
    unsigned value = 0;
    for (std::size_t position = 0; position < 8 && position < text.size(); ++position) {
        if (text[position] == u'1') {
            value |= 0x80u >> position;
        }
    }
    return static_cast<std::uint8_t>(value);
}

std::u16string ByteToBitText(std::uint8_t value) {
    std::u16string bits(8, u'0');
    for (std::size_t position = 0; position < 8; ++position) {
        if ((value >> (7 - position)) & 1u) {
            bits[position] = u'1';
        }
    }
    return bits;
}

} // namespace panels
