// SPDX-License-Identifier: MIT
#include "app/qt/text_fit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool fits(const QSize& needed, const QSize& room) {
    return needed.width() <= room.width() && needed.height() <= room.height();
}

} // namespace

bool textFits(const QWidget& widget, const QSize& room) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->wordWrap() ? label->heightForWidth(room.width()) <= room.height()
                                 : fits(label->sizeHint(), room);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        return fits(button->sizeHint(), room);
    }
    if (const auto* box = qobject_cast<const QLineEdit*>(&widget)) {
        return box->minimumSizeHint().height() <= room.height();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(&widget)) {
        return frame->minimumSizeHint().width() <= room.width();
    }
    return true;
}
