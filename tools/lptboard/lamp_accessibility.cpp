// SPDX-License-Identifier: MIT
#include "tools/lptboard/lamp_accessibility.h"

#include "tools/lptboard/lamp.h"

#include <QAccessibleWidget>

namespace {

class LampAccessible : public QAccessibleWidget {
public:
    explicit LampAccessible(Lamp* lamp) : QAccessibleWidget(lamp, QAccessible::Graphic) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = static_cast<const Lamp*>(widget())->isLit();
        state.readOnly = true;
        state.focusable = false;
        return state;
    }
};

} // namespace

QAccessibleInterface* lampAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String("Lamp") && object && object->isWidgetType()) {
        return new LampAccessible(static_cast<Lamp*>(object));
    }
    return nullptr;
}
