// SPDX-License-Identifier: MIT
#pragma once

#include "app/qt/error_report.h"
#include "behaviour/form1_behaviour.h"
#include "form/form1_table.h"

#include <QWidget>

#include <array>

class QTimer;

namespace port {
class PortLibrary;
}

// The program's one window, built from the control table: the write panel on
// the left, the read panel on the right, the reset-and-exit button, and the
// timer that polls the status lines. What each does is the behaviour core's.
class Form1 : public QWidget, private behaviour::Form1View {
    Q_OBJECT

public:
    Form1(port::PortLibrary& port, ProgramEnding ending, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void showFocusAlways();
    void stackControls();
    void placeControls();
    void chainTabOrder();
    QWidget& widget(form::ControlId id) const { return *controls_[form::indexOf(id)]; }
    template <typename Widget> Widget& find(form::ControlId id) const;

    // The view the core drives.
    std::u16string text(form::ControlId control) const override;
    void setText(form::ControlId control, std::u16string_view text) override;
    void setNote(form::ControlId box, const std::string& note) override;
    void stopTimer() override;
    void entryEditsDone() override;
    void reportFailure(const std::string& message) override;
    void end(int exitStatus) override;

    ProgramEnding ending_;
    behaviour::Form1Behaviour behaviour_;
    std::array<QWidget*, form::Form1Controls.size()> controls_{};
    QTimer* timer1_ = nullptr;
};
