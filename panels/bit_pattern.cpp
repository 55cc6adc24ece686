#include "bit_pattern.h"

namespace panels {

std::uint8_t BitTextToByte(QStringView text) {
    unsigned value = 0;
    for (qsizetype position = 0; position < 8; ++position) {
        if (position < text.size() && text[position] == u'1') {
            value |= 0x80u >> position;
        }
    }
    return static_cast<std::uint8_t>(value);
}

QString ByteToBitText(std::uint8_t value) {
    QChar bits[8];
    for (int position = 0; position < 8; ++position) {
        bits[position] = (value >> (7 - position)) & 1u ? u'1' : u'0';
    }
    return QString(bits, 8);
}

} // namespace panels
