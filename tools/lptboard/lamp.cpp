// SPDX-License-Identifier: MIT
#include "tools/lptboard/lamp.h"

#include "text/translate.h"
#include "tools/lptboard/lamp_accessibility.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

QString describe(bool known, bool lit, bool isSwitch) {
    if (!known) {
        return QString::fromStdString(lptio::translate("unknown, the port does not answer"));
    }
    if (isSwitch) {
        return QString::fromStdString(
            lit ? lptio::translate("switch on, line high, driven from outside; Space toggles it")
                : lptio::translate("switch off, line low, driven from outside; Space toggles it"));
    }
    return QString::fromStdString(lit ? lptio::translate("lit, line high")
                                      : lptio::translate("dark, line low"));
}

} // namespace

Lamp::Lamp(const QString& accessibleName, QWidget* parent) : QWidget(parent) {
    static const bool accessible = (QAccessible::installFactory(lampAccessibility), true);
    Q_UNUSED(accessible);
    setAccessibleName(accessibleName);
    setAccessibleDescription(describe(known_, lit_, switch_));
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

void Lamp::setSwitch(bool isSwitch) {
    if (isSwitch == switch_) {
        return;
    }
    switch_ = isSwitch;
    setFocusPolicy(switch_ ? Qt::StrongFocus : Qt::NoFocus);
    if (switch_) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
        clearFocus();
    }
    setAccessibleDescription(describe(known_, lit_, switch_));
    // A screen reader learns that it can now be focused and changed, as a check box.
    QAccessible::State state;
    state.focusable = true;
    state.readOnly = true;
    state.checkable = true;
    QAccessibleStateChangeEvent event(this, state);
    QAccessible::updateAccessibility(&event);
    update();
}

void Lamp::requestFlip() {
    if (switch_ && isEnabled()) {
        emit flipRequested();
    }
}

void Lamp::changed() {
    setAccessibleDescription(describe(known_, lit_, switch_)); // sends the change event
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

void Lamp::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        requestFlip();
    }
    QWidget::mouseReleaseEvent(event);
}

void Lamp::keyPressEvent(QKeyEvent* event) {
    if (switch_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)) {
        requestFlip();
        return;
    }
    QWidget::keyPressEvent(event);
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
    if (!switch_) {
        painter.drawEllipse(bulb);
        return;
    }
    // A switch is a key, lit as the lamp would be; the focus rings it.
    painter.drawRoundedRect(bulb, rim * 1.5, rim * 1.5);
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), rim / 2, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(rim / 4, rim / 4, -rim / 4, -rim / 4));
    }
}
