#include "error_report.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

ProgramEnding ProgramEnding::forApplication() {
    return {
        [](QWidget* window, const QString& message) {
            QMessageBox::critical(window, window ? window->windowTitle() : QString(), message);
        },
        [](int exitStatus) { QCoreApplication::exit(exitStatus); },
    };
}
