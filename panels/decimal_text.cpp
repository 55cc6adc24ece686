// SPDX-License-Identifier: MIT
#include "panels/decimal_text.h"

namespace panels {

std::u16string DecimalText(std::uint8_t value) {
    std::u16string digits;
    unsigned rest = value;
    do {
        digits.insert(digits.begin(), char16_t(u'0' + rest % 10));
        rest /= 10;
    } while (rest != 0);
    return digits;
}

} // namespace panels
