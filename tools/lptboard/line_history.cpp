// SPDX-License-Identifier: MIT
#include "tools/lptboard/line_history.h"

#include <algorithm>

namespace lptboard {

// Packs the port's registers into one word of line levels and keeps a time-ordered queue of its
// changes. record() appends and trims, and stretches() turns the queue into one line's runs of
// equal level. The queue's times never decrease, which both the trimming and the runs rely on.
Levels levelsOf(std::uint8_t data, std::uint8_t status, std::uint8_t control) {
    Levels levels = 0;
    for (std::size_t line = 0; line < LineCount; ++line) {
        const lptio::lpt::Line& about = lptio::lpt::Lines[line];
        const std::uint8_t value = about.offset == lptio::lpt::DataOffset     ? data
                                   : about.offset == lptio::lpt::StatusOffset ? status
                                                                              : control;
        if (about.highIn(value)) {
            levels |= Levels{1} << line;
        }
    }
    return levels;
}

bool LineHistory::record(Clock::time_point at, std::optional<Levels> levels) {
    if (!changes_.empty()) {
        at = std::max(at, changes_.back().at); // a clock never runs back in the history
        if (changes_.back().levels == levels) {
            // An unchanged reading adds nothing, but time has passed, so old changes are still
            // dropped.
            forgetBefore(at - kept_);
            return false;
        }
    }
    changes_.push_back({at, levels});
    forgetBefore(at - kept_);
    return true;
}

// Keeps the last change before `since`: it holds when the history begins.
void LineHistory::forgetBefore(Clock::time_point since) {
    // With 10 seconds kept and changes at 1, 3 and 8, a reading at 14 gives since = 4: the change
    // at 1 goes, while 3 stays because it holds until 8.
    while (changes_.size() > 1 && changes_[1].at <= since) {
        changes_.pop_front();
    }
}

std::vector<Stretch> LineHistory::stretches(std::size_t line, Clock::time_point since) const {
    std::vector<Stretch> found;
    for (std::size_t at = 0; at < changes_.size(); ++at) {
        const Change& change = changes_[at];
        if (at + 1 < changes_.size() && changes_[at + 1].at <= since) {
            continue; // over before `since`
        }
        const Level level = !change.levels                  ? Level::Unknown
                            : (*change.levels >> line & 1u) ? Level::High
                                                            : Level::Low;
        // An entry is stored when any line changes, so neighbours often agree on this one; merging
        // them keeps the earlier start.
        if (!found.empty() && found.back().level == level) {
            continue; // another line changed
        }
        // For changes at 0, 4 and 9 and since = 5, the first is skipped, the second starts at 5
        // and the third at 9.
        found.push_back({std::max(change.at, since), level});
    }
    return found;
}

std::optional<Levels> LineHistory::latest() const {
    return changes_.empty() ? std::nullopt : changes_.back().levels;
}

std::optional<Clock::time_point> LineHistory::lastChange() const {
    return changes_.empty() ? std::nullopt : std::optional(changes_.back().at);
}

} // namespace lptboard
