// SPDX-License-Identifier: MIT
#include "tools/lptport/vcd_trace.h"

namespace lptport {

namespace {

using lptio::lpt::Line;
using lptio::lpt::Lines;

// '!' for the first line, then on: printable ASCII, as VCD's identifiers are.
char identifierOf(std::size_t index) {
    // Index 0 gives '!', 2 gives '#'; 93 gives '~', the last printable character, so one character
    // serves at most 94 lines.
    return char('!' + index);
}

// "#1234\n". Built by appending: GCC 12 for MinGW sees a false overlap in "#" + ... + "\n".
std::string stampLine(std::int64_t ticks) {
    std::string line = "#";
    line += std::to_string(ticks);
    line += '\n';
    return line;
}

// Counts how often the tick divides by ten and takes that entry: 1000 us divides three times,
// giving "1ms". Exact only for powers of ten up to a second, which the constructor's loop keeps
// to.
std::string unitOf(std::chrono::microseconds tick) {
    static constexpr const char* Units[] = {"1us", "10us", "100us", "1ms", "10ms", "100ms", "1s"};
    std::size_t power = 0;
    for (auto count = tick.count(); count > 1 && power < 6; count /= 10) {
        ++power;
    }
    return Units[power];
}

std::string levelOf(std::size_t index, const RegisterValues& registers) {
    const Line& line = Lines[index];
    return std::string(1, line.highIn(registers[std::size_t(line.offset)]) ? '1' : '0') +
           identifierOf(index) + "\n";
}

} // namespace

VcdTrace::VcdTrace(const std::string& port, std::chrono::microseconds period,
                   const std::string& date) {
    // Grows the tick while ten times it is still at most a tenth of the period: 20000 us ends at
    // 1000 us, 20 ticks a sample. Below 100 us it stays at 1 us.
    while (tick_ * 10 * 10 <= period && tick_ < std::chrono::seconds(1)) {
        tick_ *= 10;
    }
    header_ = "$date " + date + " $end\n";
    header_ += "$version lptport " LPTPANEL_VERSION " $end\n";
    header_ += "$comment every line of " + port + ", sampled every " +
               std::to_string(period.count()) + " us; 1 is a high line $end\n";
    header_ += "$timescale " + unitOf(tick_) + " $end\n$scope module lpt $end\n";
    // The index in Lines ties each declaration to its later values: levelOf derives the same
    // identifier from it.
    for (std::size_t index = 0; index < Lines.size(); ++index) {
        header_ += "$var wire 1 ";
        header_ += identifierOf(index);
        header_ += ' ';
        header_.append(Lines[index].name);
        header_ += " $end\n";
    }
    header_ += "$upscope $end\n$enddefinitions $end\n";
}

std::string VcdTrace::sample(std::chrono::microseconds at, const RegisterValues& registers) {
    std::string text;
    if (!last_) {
        text = "#0\n$dumpvars\n";
        for (std::size_t index = 0; index < Lines.size(); ++index) {
            text += levelOf(index, registers);
        }
        text += "$end\n";
        // The first look counts as tick 0 whatever its time, so later times must be measured from
        // the trace's start.
        lastStamp_ = 0;
    } else {
        for (std::size_t index = 0; index < Lines.size(); ++index) {
            const Line& line = Lines[index];
            const std::size_t offset = std::size_t(line.offset);
            if (line.highIn(registers[offset]) != line.highIn((*last_)[offset])) {
                text += levelOf(index, registers);
            }
        }
        // Time stamps only grow: a look within the same tick joins the last.
        if (!text.empty() && at / tick_ > lastStamp_) {
            // Moves only when a stamp is written; quiet looks leave it alone.
            lastStamp_ = at / tick_;
            text.insert(0, stampLine(lastStamp_));
        }
    }
    // Kept only after the comparison, which needs the previous look's values.
    last_ = registers;
    return text;
}

// Empty if the last stamp already reaches this tick. Without any sample, lastStamp_ is still -1,
// so even time 0 yields "#0".
std::string VcdTrace::end(std::chrono::microseconds at) const {
    return at / tick_ > lastStamp_ ? stampLine(at / tick_) : std::string();
}

} // namespace lptport
