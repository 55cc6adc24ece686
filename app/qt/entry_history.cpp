// SPDX-License-Identifier: MIT
#include "app/qt/entry_history.h"

#include <QLineEdit>
#include <QMetaObject>

namespace {

// About a megabyte of record for an edit that replaces a box this long.
constexpr int LongText = 65536;

} // namespace

void forgetUndoHistory(QLineEdit& box) {
    if (!box.isUndoAvailable() && !box.isRedoAvailable()) {
        return;
    }
    const int cursor = box.cursorPosition();
    const int selectionStart = box.selectionStart();
    const int selectionLength = box.selectionLength();
    box.setText(box.text()); // setting the text is the one way to clear a QLineEdit's history
    if (selectionLength > 0) {
        // A selection runs from its anchor to the cursor.
        if (cursor == selectionStart) {
            box.setSelection(selectionStart + selectionLength, -selectionLength);
        } else {
            box.setSelection(selectionStart, selectionLength);
        }
    } else {
        box.setCursorPosition(cursor);
    }
}

void forgetHistoryOfLongTexts(QLineEdit& box) {
    QObject::connect(&box, &QLineEdit::textEdited, &box, [&box](const QString& text) {
        if (text.size() >= LongText) {
            // Queued: the line edit is still inside its own edit here.
            QMetaObject::invokeMethod(
                &box, [&box] { forgetUndoHistory(box); }, Qt::QueuedConnection);
        }
    });
}
