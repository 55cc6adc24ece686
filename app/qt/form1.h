// SPDX-License-Identifier: MIT
#pragma once

#include "app/qt/error_report.h"
#include "panels/status_read_log.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QTimer;

namespace form {
struct Control;
}

namespace port {
class PortLibrary;
}

// The program's one window, built from the control table: the write panel on
// the left, the read panel on the right, the reset-and-exit button, and the
// timer that polls the status lines.
class Form1 : public QWidget {
    Q_OBJECT

public:
    Form1(port::PortLibrary& port, ProgramEnding ending, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Placed {
        const form::Control* control;
        QWidget* widget;
    };

    void createControls();
    void stackControls();
    void placeControls();
    void chainTabOrder();
    QWidget& widget(std::string_view name) const;
    template <typename Widget> Widget& find(std::string_view name) const;

    void command1Click();
    void command2Click();
    void timer1Timer();

    template <typename Handler> void runHandler(Handler handler);
    void endProgram(int exitStatus);

    port::PortLibrary& port_;
    ProgramEnding ending_;
    bool ended_ = false;
    panels::StatusReadLog statusReadLog_;

    std::vector<Placed> controls_;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QLabel* label5_ = nullptr;
    QTimer* timer1_ = nullptr;
};
