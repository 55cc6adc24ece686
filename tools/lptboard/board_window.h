// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class Lamp;
class PortWatch;
class QCheckBox;
class QGroupBox;
class QLabel;
class QTimer;
class TimingStrip;

namespace lptio {
class VirtualPort;
}

namespace lptboard {
struct StatusInput;
}

// The test board's one window: lamps on the eight data lines and the four
// control lines, and switches on the five status inputs of the virtual port,
// following the port live, with the lines' last seconds in a strip below.
// While the control register makes the data lines inputs, their lamps are
// switches too, which drive them from outside.
class BoardWindow : public QWidget {
    Q_OBJECT

public:
    explicit BoardWindow(QWidget* parent = nullptr);
    ~BoardWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createHeading();
    QWidget* createDataLines();
    QWidget* createControlLines();
    QWidget* createStatusInputs();

    void refresh();
    void setLine(const lptboard::StatusInput& input, bool high);
    void flipInput(int bit);
    void showPort(std::uint8_t written, std::uint8_t outside, std::uint8_t status,
                  std::uint8_t control);
    void showUnknown();
    void showProblem(const QString& message);
    void fitProblem();
    void followScreen();

    std::string path_;
    std::unique_ptr<lptio::VirtualPort> port_;
    PortWatch* watch_ = nullptr;
    // Asks the port again while it does not answer: a lock let go, say, changes
    // nothing that the watch would tell of.
    QTimer* retry_ = nullptr;

    QLabel* problem_ = nullptr;
    int heightBeforeProblem_ = -1; // while the window has grown for a problem
    int grownTo_ = -1;
    QGroupBox* dataLines_ = nullptr;
    std::array<Lamp*, 8> lamps_{};
    QLabel* dataRegister_ = nullptr;
    QLabel* dataDirection_ = nullptr;
    std::array<QCheckBox*, 5> switches_{};
    std::array<QLabel*, 5> levels_{};
    QLabel* statusRegister_ = nullptr;
    std::array<Lamp*, 4> controlLamps_{}; // by their bit in the control register
    QLabel* controlRegister_ = nullptr;
    TimingStrip* strip_ = nullptr;
};
