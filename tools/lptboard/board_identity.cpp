// SPDX-License-Identifier: MIT
#include "tools/lptboard/board_identity.h"

#include <QApplication>
#include <QIcon>

void setBoardIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lptpanel.lptboard"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("org.lptpanel.lptboard"),
                         QIcon(QStringLiteral(":/icons/org.lptpanel.lptboard.svg"))));
}
