// SPDX-License-Identifier: MIT
#include "tools/lptboard/lamp.h"

#include "text/translate.h"
#include "tools/lptboard/lamp_accessibility.h"

#include <QAccessible>
#include <QPainter>

namespace {

QString describe(bool known, bool lit) {
    return QString::fromStdString(!known ? lptio::translate("unknown, the port does not answer")
                                  : lit  ? lptio::translate("lit, line high")
                                         : lptio::translate("dark, line low"));
}

} // namespace

Lamp::Lamp(const QString& accessibleName, QWidget* parent) : QWidget(parent) {
    static const bool accessible = (QAccessible::installFactory(lampAccessibility), true);
    Q_UNUSED(accessible);
    setAccessibleName(accessibleName);
    setAccessibleDescription(describe(known_, lit_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Lamp::setLit(bool lit) {
    if (lit == lit_ && known_) {
        return;
    }
    lit_ = lit;
    known_ = true;
    changed();
}

void Lamp::setUnknown() {
    if (!known_) {
        return;
    }
    known_ = false;
    changed();
}

void Lamp::changed() {
    setAccessibleDescription(describe(known_, lit_)); // sends the description's change event
    QAccessible::State state;
    state.checked = true;
    QAccessibleStateChangeEvent event(this, state);
    QAccessible::updateAccessibility(&event);
    update();
}

QSize Lamp::sizeHint() const {
    const int side = fontMetrics().height() * 2;
    return {side, side};
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal rim = width() / 12.0;
    const QRectF bulb = QRectF(rect()).adjusted(rim, rim, -rim, -rim);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), rim));
    QRadialGradient glow(bulb.center() - QPointF(bulb.width() / 6, bulb.height() / 6),
                         bulb.width() / 1.6);
    if (!isEnabled() || !known_) {
        glow.setColorAt(0, QColor(0xa0, 0xa0, 0xa0));
        glow.setColorAt(1, QColor(0x60, 0x60, 0x60));
    } else if (lit_) {
        glow.setColorAt(0, QColor(0xff, 0xd0, 0xc0));
        glow.setColorAt(0.35, QColor(0xff, 0x30, 0x20));
        glow.setColorAt(1, QColor(0xb0, 0x10, 0x08));
    } else {
        glow.setColorAt(0, QColor(0x90, 0x50, 0x50));
        glow.setColorAt(1, QColor(0x40, 0x18, 0x18));
    }
    painter.setBrush(glow);
    painter.drawEllipse(bulb);
}
