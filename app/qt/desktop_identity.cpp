// SPDX-License-Identifier: MIT
#include "app/qt/desktop_identity.h"

#include <QApplication>
#include <QIcon>

void setDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lptpanel.lptpanel"));
    // The theme's icon, or the one built in where no theme has it (run from a build tree).
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("org.lptpanel.lptpanel"),
                         QIcon(QStringLiteral(":/icons/org.lptpanel.lptpanel.svg"))));
}
