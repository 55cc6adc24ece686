#pragma once

#include "error_report.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace port {
class PortLibrary;
}

// The program's one window: the write panel on the left, the read panel on the
// right, the reset-and-exit button, and the timer that polls the status lines.
class Form1 : public QWidget {
    Q_OBJECT

public:
    Form1(port::PortLibrary& port, ProgramEnding ending, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void placeControls();
    void chainTabOrder();

    void formLoad();
    void command1Click();
    void command2Click();
    void timer1Timer();

    template <typename Handler> void runHandler(Handler handler);
    void endProgram(int exitStatus);

    port::PortLibrary& port_;
    ProgramEnding ending_;
    bool ended_ = false;

    QGroupBox* frame1_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label4_ = nullptr;
    QLabel* label5_ = nullptr;
    QPushButton* command1_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QPushButton* command2_ = nullptr;
    QTimer* timer1_ = nullptr;
};
