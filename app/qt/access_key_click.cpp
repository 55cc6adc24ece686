// SPDX-License-Identifier: MIT
#include "app/qt/access_key_click.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcutEvent>

namespace {

class AccessKeyClick : public QObject {
public:
    explicit AccessKeyClick(QAbstractButton& button) : QObject(&button), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &button_ || event->type() != QEvent::Shortcut) {
            return false;
        }
        const auto& shortcut = *static_cast<QShortcutEvent*>(event);
        // A key that several controls share only moves the focus: Qt does that.
        if (shortcut.isAmbiguous() || shortcut.key() != QKeySequence::mnemonic(button_.text())) {
            return false;
        }
        button_.click();
        return true;
    }

private:
    QAbstractButton& button_;
};

} // namespace

void clickOnEveryAccessKeyPress(QAbstractButton& button) {
    button.installEventFilter(new AccessKeyClick(button));
}
