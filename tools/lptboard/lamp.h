// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// An LED on one data line: lit while the line is high, grey while the line's
// level is not known. Screen readers see it as a graphic with a checked state
// and a description that says lit, dark or unknown.
class Lamp : public QWidget {
    Q_OBJECT

public:
    explicit Lamp(const QString& accessibleName, QWidget* parent = nullptr);

    bool isLit() const { return lit_ && known_; }
    bool isKnown() const { return known_; }
    void setLit(bool lit);
    void setUnknown();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();
    bool lit_ = false;
    bool known_ = true;
};
