// SPDX-License-Identifier: MIT
#pragma once

#include "tools/lptboard/line_history.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace lptboard {

// The timing strip's time axis: now at the plot's right edge, `shown` ago at
// its left, so that the traces move left as time passes.
class TimeAxis {
public:
    TimeAxis(Clock::duration shown, double left, double width)
        : shown_(shown), left_(left), width_(width) {}

    Clock::duration shown() const { return shown_; }
    double left() const { return left_; }
    double right() const { return left_ + width_; }

    // Where a time is drawn, kept to the plot.
    double x(Clock::time_point at, Clock::time_point now) const;
    // Where the time that long ago is drawn, kept to the plot.
    double xAgo(Clock::duration ago) const;
    // How long a pixel stands for: scrolling more often than that moves nothing.
    Clock::duration perPixel() const;

private:
    Clock::duration shown_;
    double left_;
    double width_;
};

// A stretch of one line as drawn: from x to x, at a level. A pulse shorter
// than a pixel is a run of no width, which still has its two edges.
struct Run {
    double from;
    double to;
    Level level;
    friend bool operator==(const Run&, const Run&) = default;
};

std::vector<Run> runsOf(const std::vector<Stretch>& stretches, const TimeAxis& axis,
                        Clock::time_point now);

// Whether the picture still moves as time passes: while a change, or the
// first reading, is within the axis. Once it is not, every trace is flat and
// the strip need not be drawn again until the next change.
bool stillMoving(const LineHistory& history, const TimeAxis& axis, Clock::time_point now);

// The rows of the strip, one a line, from top: a line high is drawn at
// high(row), low at low(row), with room between rows.
struct Rows {
    double top;
    double height; // of each row

    double high(std::size_t row) const { return top + double(row) * height + height * 0.2; }
    double low(std::size_t row) const { return top + double(row + 1) * height - height * 0.2; }
    double bottom() const { return top + double(LineCount) * height; }
};

// Every how many seconds the time axis is labelled: the fewest of 1, 2, 5
// and 10 whose labels, `labelWidth` wide, do not touch at `pixelsPerSecond`.
int labelEverySeconds(double labelWidth, double pixelsPerSecond);

} // namespace lptboard
