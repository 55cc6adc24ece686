// SPDX-License-Identifier: MIT
#include "app/qt/error_report.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// A message box that never grows past its screen: a box taller than the
// screen has its OK button out of reach. What does not fit is cut, marked "…".
class FittingMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event); // sized to its text and placed
        if (fits()) {
            return;
        }
        const QString whole = text();
        qsizetype kept = 0;
        qsizetype tooMany = whole.size();
        while (tooMany - kept > 1) {
            const qsizetype middle = kept + (tooMany - kept) / 2;
            setText(cut(whole, middle));
            (fits() ? kept : tooMany) = middle;
        }
        setText(cut(whole, kept));
        adjustPosition(parentWidget());
        const QRect room = screen()->availableGeometry();
        move(std::clamp(x(), room.left(), std::max(room.left(), room.right() - width())),
             std::clamp(y(), room.top(), std::max(room.top(), room.bottom() - height())));
    }

private:
    bool fits() const {
        const QSize room = screen()->availableGeometry().size();
        const QSize frame = frameGeometry().size().expandedTo(size());
        return frame.width() <= room.width() && frame.height() <= room.height();
    }

    static QString cut(const QString& text, qsizetype length) {
        if (length > 0 && text.at(length - 1).isHighSurrogate()) {
            --length;
        }
        return text.left(length) + QChar(0x2026);
    }
};

} // namespace

void showErrorReport(QWidget* window, const QString& message) {
    FittingMessageBox box(QMessageBox::Critical, window ? window->windowTitle() : QString(),
                          message, QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

ProgramEnding ProgramEnding::forApplication() {
    return {
        showErrorReport,
        [](int exitStatus) { QCoreApplication::exit(exitStatus); },
    };
}
