// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// An LED on one line: lit while the line is high, grey while the line's level
// is not known. Screen readers see it as a graphic with a checked state and a
// description that says lit, dark or unknown.
// As a switch (a data line while the data lines are inputs) it is drawn as a
// key, takes the focus, and a click, Space or a screen reader's toggle asks
// for its line to be turned over with flipRequested(); it shows the level the
// port then reads, as a lamp does. Screen readers see a check box.
class Lamp : public QWidget {
    Q_OBJECT

public:
    explicit Lamp(const QString& accessibleName, QWidget* parent = nullptr);

    bool isLit() const { return lit_ && known_; }
    bool isKnown() const { return known_; }
    bool isSwitch() const { return switch_; }
    void setLit(bool lit);
    void setUnknown();
    void setSwitch(bool isSwitch);
    // As a click does, when the lamp is an enabled switch.
    void requestFlip();

    QSize sizeHint() const override;

signals:
    void flipRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void changed();
    bool lit_ = false;
    bool known_ = true;
    bool switch_ = false;
};
