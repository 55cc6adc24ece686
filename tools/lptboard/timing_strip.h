// SPDX-License-Identifier: MIT
#pragma once

#include "tools/lptboard/line_history.h"
#include "tools/lptboard/strip_geometry.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

// Below the board: the last seconds of every line as a timing diagram that
// scrolls, a trace a line, labelled by name. It is a picture for the eye;
// screen readers hear the lines as they are now from the lamps and switches,
// and this only as a graphic that says what it shows.
class TimingStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds Shown{10};

    explicit TimingStrip(QWidget* parent = nullptr);

    // The lines as the board has just read them; nullopt while the port
    // does not answer.
    void record(std::optional<lptboard::Levels> levels);

    const lptboard::LineHistory& history() const { return history_; }
    lptboard::TimeAxis axis() const;
    lptboard::Rows rows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scroll();
    QFont nameFont() const;
    int labelWidth(const QFont& names) const;
    int axisHeight() const;
    int rowHeight() const;

    lptboard::LineHistory history_{Shown};
    // Moves the traces a pixel at a time while any edge is in sight.
    QTimer scroll_;
};
