// SPDX-License-Identifier: MIT
#include "app/qt/desktop_identity.h"

#include <QApplication>
#include <QIcon>

void setDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lptpanel.lptpanel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.lptpanel.lptpanel")));
}
