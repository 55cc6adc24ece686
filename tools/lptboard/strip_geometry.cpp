// SPDX-License-Identifier: MIT
#include "tools/lptboard/strip_geometry.h"

#include <algorithm>

namespace lptboard {

double TimeAxis::xAgo(Clock::duration ago) const {
    const double fraction = std::chrono::duration<double>(ago) / shown_;
    return std::clamp(right() - fraction * width_, left_, right());
}

double TimeAxis::x(Clock::time_point at, Clock::time_point now) const {
    return xAgo(now - at);
}

Clock::duration TimeAxis::perPixel() const {
    if (width_ < 1) {
        return shown_;
    }
    return std::chrono::duration_cast<Clock::duration>(shown_ / width_);
}

std::vector<Run> runsOf(const std::vector<Stretch>& stretches, const TimeAxis& axis,
                        Clock::time_point now) {
    std::vector<Run> runs;
    for (std::size_t at = 0; at < stretches.size(); ++at) {
        const Clock::time_point until = at + 1 < stretches.size() ? stretches[at + 1].from : now;
        runs.push_back({axis.x(stretches[at].from, now), axis.x(until, now), stretches[at].level});
    }
    return runs;
}

bool stillMoving(const LineHistory& history, const TimeAxis& axis, Clock::time_point now) {
    const std::optional<Clock::time_point> last = history.lastChange();
    return last && now - *last <= axis.shown();
}

int labelEverySeconds(double labelWidth, double pixelsPerSecond) {
    // Half a label's width between two labels, so that they read apart.
    const double needs = labelWidth * 1.5;
    for (const int every : {1, 2, 5}) {
        if (every * pixelsPerSecond >= needs) {
            return every;
        }
    }
    return 10;
}

} // namespace lptboard
