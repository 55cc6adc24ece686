// SPDX-License-Identifier: MIT
#include "app/qt/error_report.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

void showErrorReport(QWidget* window, const QString& message) {
    QMessageBox box(QMessageBox::Critical, window ? window->windowTitle() : QString(), message,
                    QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

ProgramEnding ProgramEnding::forApplication() {
    return {
        showErrorReport,
        [](int exitStatus) { QCoreApplication::exit(exitStatus); },
    };
}
