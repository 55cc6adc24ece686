// SPDX-License-Identifier: MIT
#include "app/qt/focus_style.h"

#include <QApplication>
#include <QStyleOption>

namespace {

// The option as its own kind, copied with the keyboard's focus change set:
// the styles read the fields of a button's option, and an option has no
// virtual destructor, so each kind is copied as itself or not at all.
template <typename Option, typename Draw>
bool drawnAfterKeyboardFocus(const QStyleOption* option, Draw draw) {
    const auto* exact = qstyleoption_cast<const Option*>(option);
    if (!exact) {
        return false;
    }
    Option copy(*exact);
    copy.state |= QStyle::State_KeyboardFocusChange;
    draw(&copy);
    return true;
}

// A button's bevel and label, and a focus frame, as after the keyboard moved
// the focus to them; everything else as it is.
template <typename Draw> void asAfterKeyboardFocus(const QStyleOption* option, Draw draw) {
    const bool unmarked = option && (option->state & QStyle::State_HasFocus) &&
                          !(option->state & QStyle::State_KeyboardFocusChange);
    if (!unmarked || (!drawnAfterKeyboardFocus<QStyleOptionButton>(option, draw) &&
                      !drawnAfterKeyboardFocus<QStyleOptionFocusRect>(option, draw))) {
        draw(option);
    }
}

} // namespace

FocusShownStyle::FocusShownStyle() : QProxyStyle(QApplication::style()->name()) {}

void FocusShownStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
    asAfterKeyboardFocus(option, [&](const QStyleOption* shown) {
        QProxyStyle::drawPrimitive(element, shown, painter, widget);
    });
}

void FocusShownStyle::drawControl(ControlElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    asAfterKeyboardFocus(option, [&](const QStyleOption* shown) {
        QProxyStyle::drawControl(element, shown, painter, widget);
    });
}
