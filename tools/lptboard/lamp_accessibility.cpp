// SPDX-License-Identifier: MIT
#include "tools/lptboard/lamp_accessibility.h"

#include "tools/lptboard/lamp.h"

#include <QAccessibleWidget>

namespace {

class LampAccessible : public QAccessibleWidget {
public:
    explicit LampAccessible(Lamp* lamp) : QAccessibleWidget(lamp, QAccessible::Graphic) {}

    QAccessible::Role role() const override {
        return lamp()->isSwitch() ? QAccessible::CheckBox : QAccessible::Graphic;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = lamp()->isLit();
        state.readOnly = !lamp()->isSwitch();
        state.focusable = lamp()->isSwitch();
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (lamp()->isSwitch() && lamp()->isEnabled()) {
            names << toggleAction();
        }
        return names;
    }

    void doAction(const QString& actionName) override {
        if (actionName == toggleAction()) {
            lamp()->requestFlip();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override {
        if (actionName == toggleAction()) {
            return {QStringLiteral("Space")};
        }
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    Lamp* lamp() const { return static_cast<Lamp*>(widget()); }
};

} // namespace

QAccessibleInterface* lampAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String("Lamp") && object && object->isWidgetType()) {
        return new LampAccessible(static_cast<Lamp*>(object));
    }
    return nullptr;
}
