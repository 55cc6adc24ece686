// SPDX-License-Identifier: MIT
#include "app/qt/desktop_identity.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWidget>

namespace {

constexpr auto Name = "org.lptpanel.lptpanel";

// Gives the icon once the window's first paint is done, then goes.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: after this paint has reached the screen.
            QTimer::singleShot(0, this, [this] {
                setDesktopIdentity();
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void setDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QString::fromLatin1(Name));
    // The theme's icon, or the one built in where no theme has it (run from a build tree).
    QApplication::setWindowIcon(QIcon::fromTheme(
        QString::fromLatin1(Name), QIcon(QStringLiteral(":/icons/org.lptpanel.lptpanel.svg"))));
}

void setDesktopIdentityAfterFirstPaint(QWidget& window) {
    QGuiApplication::setDesktopFileName(QString::fromLatin1(Name));
    new FirstPaint(window);
}
