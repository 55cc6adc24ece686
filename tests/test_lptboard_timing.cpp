// SPDX-License-Identifier: MIT
// The test board's timing strip without a window: the lines' levels from the
// registers, their history, and where the strip draws them.
#include "io/lpt_registers.h"
#include "tests/unit/table_rows.h"
#include "tools/lptboard/line_history.h"
#include "tools/lptboard/strip_geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace lptboard;
using namespace std::chrono_literals;

namespace {

// A time so many milliseconds after the start of a test.
Clock::time_point at(int ms) {
    // The extra hour keeps at(0) apart from a default-constructed time point and leaves room to
    // subtract a ten-second span without going below the clock's epoch.
    return Clock::time_point{} + 1h + std::chrono::milliseconds(ms);
}

// Finds a line's index by a linear search of the Lines table. The index doubles as the line's bit
// number in Levels, so the rows can name lines without knowing the table's order.
std::size_t lineNamed(std::string_view name) {
    for (std::size_t line = 0; line < LineCount; ++line) {
        if (lptio::lpt::Lines[line].name == name) {
            return line;
        }
    }
    ADD_FAILURE() << "no line " << name;
    return 0;
}

// The three bytes are raw register values, before any inversion is undone. The test compares the
// whole mask, so a line left out of the list is required to be low.
struct LevelsCase {
    const char* name;
    std::uint8_t data, status, control;
    std::vector<const char*> high; // every line high, the others low
};

class LevelsOfRegisters : public testing::TestWithParam<LevelsCase> {};

// Readings are recorded in the order listed, and an empty optional stands for a port that gave no
// answer. A stretch carries only its start: it lasts until the next one begins, and the last is
// still open.
struct HistoryCase {
    const char* name;
    std::vector<std::pair<int, std::optional<Levels>>> readings; // ms, levels
    int since;                                                   // ms
    std::size_t line;
    std::vector<std::pair<int, Level>> stretches; // ms, level
};

class Histories : public testing::TestWithParam<HistoryCase> {};

// A run is its left x, its right x and its level. Each stretch ends where the next starts, the
// last one at now.
struct RunsCase {
    const char* name;
    std::vector<std::pair<int, Level>> stretches; // ms, level
    int now;                                      // ms
    std::vector<Run> runs;                        // on a 10 s axis from x 100, 1000 wide
};

class Runs : public testing::TestWithParam<RunsCase> {};

struct LabelCase {
    const char* name;
    double labelWidth;
    double pixelsPerSecond;
    int every;
};

class Labels : public testing::TestWithParam<LabelCase> {};

} // namespace

// The expected mask is built from names, one bit per high line, and compared with what levelsOf
// makes of the three registers.
TEST_P(LevelsOfRegisters, ReadEachLineThroughItsInversion) {
    const LevelsCase& row = GetParam();
    Levels expected = 0;
    for (const char* name : row.high) {
        expected |= Levels{1} << lineNamed(name);
    }
    EXPECT_EQ(levelsOf(row.data, row.status, row.control), expected);
}

// BUSY, STROBE, AUTOFEED and SELECT-IN read inverted, so with all registers 0 exactly these four
// are high, and with all at 255 they are the only low ones. Status 0x80 therefore means BUSY low.
// Control 0x0B (1011) sets the three inverted control bits and clears INIT, so all four control
// lines are low; 0xFB has the same lower half and must give the same result.
INSTANTIATE_TEST_SUITE_P(
    Lptboard, LevelsOfRegisters,
    testing::Values(
        // A fresh port: status 01111000 (BUSY high, read inverted), control 00001100.
        LevelsCase{"fresh port",
                   0x00,
                   lptio::lpt::IdleStatus,
                   lptio::lpt::IdleControl,
                   {"ERROR", "SELECT", "PAPER-OUT", "ACK", "BUSY", "STROBE", "AUTOFEED", "INIT"}},
        LevelsCase{
            "all registers 0", 0x00, 0x00, 0x00, {"BUSY", "STROBE", "AUTOFEED", "SELECT-IN"}},
        LevelsCase{"all registers 255",
                   0xFF,
                   0xFF,
                   0xFF,
                   {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "ERROR", "SELECT", "PAPER-OUT",
                    "ACK", "INIT"}},
        LevelsCase{"data 10000001", 0x81, 0x80, 0x0B, {"D0", "D7"}},
        LevelsCase{"STROBE low alone", 0x00, 0x80, 0x05, {"AUTOFEED", "INIT", "SELECT-IN"}},
        // Bits 4-7 of the control register are no lines.
        LevelsCase{"control's upper bits", 0x00, 0x80, 0xFB, {}}));

// Each row gets a fresh ten-second history, fed before it is asked, so forgetting has already
// happened when the stretches are read back.
TEST_P(Histories, KeepTheChangesOfEachLine) {
    const HistoryCase& row = GetParam();
    LineHistory history(10s);
    for (const auto& [ms, levels] : row.readings) {
        history.record(at(ms), levels);
    }
    std::vector<Stretch> expected;
    for (const auto& [ms, level] : row.stretches) {
        expected.push_back({at(ms), level});
    }
    EXPECT_EQ(history.stretches(row.line, at(row.since)), expected);
}

// In "forgotten", the reading at 20000 moves the start of the kept span to 10000. The change at
// 200 still held then, so it stays with its own time, while those at 0 and 100 go. In "begun
// before", it is the query's since of 1000 that cuts the start of the High stretch from 100 to
// 1000. In "time runs back", the reading at 400 is entered at 500, which leaves a Low stretch of
// no length.
INSTANTIATE_TEST_SUITE_P(
    Lptboard, Histories,
    testing::Values(HistoryCase{"nothing read yet", {}, 0, 0, {}},
                    HistoryCase{"one reading", {{5, 0b1}}, 0, 0, {{5, Level::High}}},
                    HistoryCase{"a pulse",
                                {{0, 0}, {100, 1}, {150, 0}},
                                0,
                                0,
                                {{0, Level::Low}, {100, Level::High}, {150, Level::Low}}},
                    // Another line's change is no stretch of this one.
                    HistoryCase{"another line changes",
                                {{0, 0b01}, {100, 0b11}, {200, 0b01}},
                                0,
                                0,
                                {{0, Level::High}}},
                    HistoryCase{"the port stops answering",
                                {{0, 0b1}, {300, std::nullopt}, {900, 0b0}},
                                0,
                                0,
                                {{0, Level::High}, {300, Level::Unknown}, {900, Level::Low}}},
                    // What held before the strip's left edge begins there.
                    HistoryCase{"begun before",
                                {{0, 0}, {100, 1}, {2000, 0}},
                                1000,
                                0,
                                {{1000, Level::High}, {2000, Level::Low}}},
                    HistoryCase{"over before",
                                {{0, 1}, {100, 0}, {2000, 1}},
                                1000,
                                0,
                                {{1000, Level::Low}, {2000, Level::High}}},
                    // Older than the history keeps: forgotten, all but what held at its start.
                    HistoryCase{"forgotten",
                                {{0, 1}, {100, 0}, {200, 1}, {20000, 0}},
                                0,
                                0,
                                {{200, Level::High}, {20000, Level::Low}}},
                    // A clock that runs back is taken as standing still.
                    HistoryCase{"time runs back",
                                {{500, 0}, {400, 1}},
                                0,
                                0,
                                {{500, Level::Low}, {500, Level::High}}}));

// record() tells whether it added an entry. The first reading counts as a change, and so does
// going to or from no answer, while a second empty reading in a row doesn't: five readings leave
// three entries.
TEST(LptboardHistory, RecordsOnlyChanges) {
    LineHistory history(10s);
    EXPECT_FALSE(history.latest());
    EXPECT_FALSE(history.lastChange());
    EXPECT_TRUE(history.record(at(0), 0b101));
    EXPECT_FALSE(history.record(at(10), 0b101));
    EXPECT_TRUE(history.record(at(20), std::nullopt));
    EXPECT_FALSE(history.record(at(30), std::nullopt));
    EXPECT_TRUE(history.record(at(40), 0b100));
    EXPECT_EQ(history.size(), 3u);
    EXPECT_EQ(history.latest(), Levels{0b100});
    EXPECT_EQ(history.lastChange(), at(40));
}

// A board left on for hours holds no more than its last seconds.
TEST(LptboardHistory, StaysWithinItsSeconds) {
    LineHistory history(10s);
    for (int ms = 0; ms < 3'600'000; ms += 16) {
        history.record(at(ms), Levels(ms / 16 % 2));
    }
    // Ten seconds hold 625 steps of 16 ms, hence 626 readings counting both ends, plus one older
    // entry for the level that held at the start.
    EXPECT_LE(history.size(), 10'000u / 16 + 2);
}

TEST_P(Runs, PlaceEachStretchOnTheAxis) {
    const RunsCase& row = GetParam();
    std::vector<Stretch> stretches;
    for (const auto& [ms, level] : row.stretches) {
        stretches.push_back({at(ms), level});
    }
    // 1000 pixels for 10 s make 100 pixels a second. Now is at the right edge, x 1100, and ten
    // seconds ago at the left, x 100.
    const TimeAxis axis(10s, 100, 1000);
    EXPECT_EQ(runsOf(stretches, axis, at(row.now)), row.runs);
}

// In "scrolled on", now is 12000, so the change at 5000 is 7 s old and lies at 1100 - 700 = 400,
// and the stretch begun at 0 is cut to the left edge at 100. The 2 ms pulse comes out 0.2 pixels
// wide and must not be dropped. An unknown level gets a run of its own, not a gap.
INSTANTIATE_TEST_SUITE_P(
    Lptboard, Runs,
    testing::Values(
        RunsCase{"none", {}, 10000, {}},
        RunsCase{"since the left edge", {{0, Level::High}}, 10000, {{100, 1100, Level::High}}},
        RunsCase{"begun a second ago", {{9000, Level::Low}}, 10000, {{1000, 1100, Level::Low}}},
        RunsCase{"an edge mid-way",
                 {{0, Level::Low}, {5000, Level::High}},
                 10000,
                 {{100, 600, Level::Low}, {600, 1100, Level::High}}},
        // Shorter than a pixel (10 ms): a run of no width, still between two edges.
        RunsCase{"a pulse shorter than a pixel",
                 {{0, Level::Low}, {5000, Level::High}, {5002, Level::Low}},
                 10000,
                 {{100, 600, Level::Low}, {600, 600.2, Level::High}, {600.2, 1100, Level::Low}}},
        RunsCase{"scrolled on",
                 {{0, Level::Low}, {5000, Level::High}},
                 12000,
                 {{100, 400, Level::Low}, {400, 1100, Level::High}}},
        RunsCase{"unknown meanwhile",
                 {{0, Level::High}, {8000, Level::Unknown}},
                 10000,
                 {{100, 900, Level::High}, {900, 1100, Level::Unknown}}}));

// Time runs to the right, so x falls as age grows: 2500 ms ago is 1100 - 250 = 850. Ages outside
// the span are clamped to the nearer edge.
TEST(LptboardAxis, MapsTimeToX) {
    const TimeAxis axis(10s, 100, 1000);
    EXPECT_DOUBLE_EQ(axis.xAgo(0s), 1100);
    EXPECT_DOUBLE_EQ(axis.xAgo(10s), 100);
    EXPECT_DOUBLE_EQ(axis.xAgo(2500ms), 850);
    EXPECT_DOUBLE_EQ(axis.xAgo(1h), 100);           // kept to the plot
    EXPECT_DOUBLE_EQ(axis.x(at(11), at(10)), 1100); // a time after now, too
    EXPECT_EQ(axis.perPixel(), 10ms);
    // A strip of no width must not divide by zero; the whole span is then given as one pixel's
    // worth.
    EXPECT_EQ(TimeAxis(10s, 0, 0).perPixel(), 10s);
}

// The strip needs redrawing only while the last change is between its edges. Without any reading
// nothing moves, but a first reading counts as a change.
TEST(LptboardAxis, MovesWhileAChangeIsInSight) {
    const TimeAxis axis(10s, 0, 500);
    LineHistory history(10s);
    EXPECT_FALSE(stillMoving(history, axis, at(0)));
    history.record(at(0), 1);
    EXPECT_TRUE(stillMoving(history, axis, at(0)));
    // A change exactly as old as the span is on the left edge and still counts; one millisecond
    // later it is out of sight.
    EXPECT_TRUE(stillMoving(history, axis, at(10000)));
    EXPECT_FALSE(stillMoving(history, axis, at(10001)));
    // The same level again leaves the last change at 0, so the strip stays at rest. Only the new
    // level at 10003 sets it moving.
    history.record(at(10001), 1); // no change
    EXPECT_FALSE(stillMoving(history, axis, at(10002)));
    history.record(at(10003), 0);
    EXPECT_TRUE(stillMoving(history, axis, at(10004)));
}

TEST_P(Labels, StandApart) {
    EXPECT_EQ(labelEverySeconds(GetParam().labelWidth, GetParam().pixelsPerSecond),
              GetParam().every);
}

// At 60 pixels a second, a label 40 wide leaves a gap of 20 and may stand at every second; one 41
// wide leaves 19 and goes to every other. At 10 pixels a second, a step of 2 s gives 20 pixels,
// less than the label's 30, and 5 s gives 50. At 2 pixels a second the answer is 10, although that
// spaces the labels just 20 pixels apart.
INSTANTIATE_TEST_SUITE_P(Lptboard, Labels,
                         testing::Values(LabelCase{"roomy", 30, 60, 1},
                                         LabelCase{"just apart", 40, 60, 1},
                                         LabelCase{"every other", 41, 60, 2},
                                         LabelCase{"narrow", 30, 10, 5},
                                         LabelCase{"very narrow", 30, 2, 10}));
