// SPDX-License-Identifier: MIT
// lptport's command line, durations, lines, formats and pace, without a port.
#include "tools/console/byte_value.h"
#include "tools/console/duration.h"
#include "tools/console/port_lines.h"
#include "tools/lptport/lptport_core.h"
#include "tools/lptport/vcd_trace.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace lptport;
using console::parseDuration;
using namespace std::chrono_literals;

namespace {

struct DurationCase {
    const char* text;
    std::optional<Duration> duration;
};

class Durations : public testing::TestWithParam<DurationCase> {};

struct LineCase {
    const char* text;
    const char* name;       // nullptr: refused
    int offset;             // its register
    std::uint8_t highValue; // a register value that shows the line high
    std::uint8_t lowValue;
};

class Lines : public testing::TestWithParam<LineCase> {};

struct Misuse {
    std::vector<std::string> arguments;
    const char* says;
};

class Misuses : public testing::TestWithParam<Misuse> {};

} // namespace

TEST_P(Durations, TakeANumberAndItsUnit) {
    EXPECT_EQ(parseDuration(GetParam().text), GetParam().duration) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, Durations,
    testing::Values(
        DurationCase{"100ms", 100ms}, DurationCase{"5ms", 5ms}, DurationCase{"30s", 30s},
        DurationCase{"1m", 1min}, DurationCase{"0", 0ns}, DurationCase{"0ms", 0ns},
        DurationCase{"250us", 250us}, DurationCase{"0.5s", 500ms}, DurationCase{"1.25ms", 1250us},
        DurationCase{"1.5m", 90s}, DurationCase{"100", std::nullopt},
        DurationCase{"ms", std::nullopt}, DurationCase{"5 ms", std::nullopt},
        DurationCase{"5h", std::nullopt}, DurationCase{"-5ms", std::nullopt},
        DurationCase{"1.ms", std::nullopt}, DurationCase{".5s", std::nullopt},
        DurationCase{"1.2.3s", std::nullopt}, DurationCase{"", std::nullopt},
        DurationCase{"5MS", std::nullopt},
        // Up to a week, and no further: nothing past it can overflow.
        DurationCase{"10080m", 10080min}, DurationCase{"604800s", 604800s},
        DurationCase{"10080.000000001m", std::nullopt}, DurationCase{"10081m", std::nullopt},
        DurationCase{"604801s", std::nullopt}, DurationCase{"153722868m", std::nullopt},
        DurationCase{"999999999m", std::nullopt},
        DurationCase{"999999999.999999999m", std::nullopt},
        DurationCase{"999999999us", 999999999us}, DurationCase{"1000000000us", std::nullopt}));

// BUSY, STROBE, AUTOFEED and SELECT-IN show inverted in their registers.
TEST_P(Lines, AreNamedAndReadAsTheirLevels) {
    const std::optional<console::Line> line = console::lineNamed(GetParam().text);
    if (!GetParam().name) {
        EXPECT_FALSE(line) << GetParam().text;
        return;
    }
    ASSERT_TRUE(line) << GetParam().text;
    EXPECT_EQ(line->name, GetParam().name);
    EXPECT_EQ(line->offset, GetParam().offset);
    EXPECT_TRUE(line->highIn(GetParam().highValue));
    EXPECT_FALSE(line->highIn(GetParam().lowValue));
    EXPECT_EQ(line->withLevel(GetParam().lowValue, true) & (1u << line->bit),
              GetParam().highValue & (1u << line->bit));
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, Lines,
    testing::Values(
        LineCase{"10", "ACK", 1, 0x40, 0xBF}, LineCase{"ack", "ACK", 1, 0x78, 0x38},
        LineCase{"11", "BUSY", 1, 0x00, 0x80}, LineCase{"busy", "BUSY", 1, 0x78, 0xF8},
        LineCase{"paper-out", "PAPER-OUT", 1, 0x78, 0x58},
        LineCase{"Paper_Out", "PAPER-OUT", 1, 0x20, 0x00}, LineCase{"pin 13", "SELECT", 1, 0x10, 0},
        LineCase{"15", "ERROR", 1, 0x08, 0xF7}, LineCase{"2", "D0", 0, 0x01, 0xFE},
        LineCase{"d7", "D7", 0, 0x80, 0x7F}, LineCase{"PIN 9", "D7", 0, 0xFF, 0x00},
        LineCase{"strobe", "STROBE", 2, 0x0C, 0x0D}, LineCase{"1", "STROBE", 2, 0x00, 0x01},
        LineCase{"autofeed", "AUTOFEED", 2, 0x0C, 0x0E}, LineCase{"16", "INIT", 2, 0x04, 0x08},
        LineCase{"select-in", "SELECT-IN", 2, 0x04, 0x0C}, LineCase{"17", "SELECT-IN", 2, 0, 8},
        LineCase{"0", nullptr, 0, 0, 0}, LineCase{"18", nullptr, 0, 0, 0},
        LineCase{"09", nullptr, 0, 0, 0}, LineCase{"pin", nullptr, 0, 0, 0},
        LineCase{"D8", nullptr, 0, 0, 0}, LineCase{"paperout", nullptr, 0, 0, 0},
        LineCase{"", nullptr, 0, 0, 0}, LineCase{"pin  9", nullptr, 0, 0, 0}));

// One line of read, data or control, in each format; bits that are no lines
// (status 2-0) are no change.
TEST(Lptport, ShowsARegisterInEachFormat) {
    const std::chrono::system_clock::time_point when{1772355907042ms};
    Options options;
    EXPECT_EQ(registerLine(options, 1, 0x78, std::nullopt, when), "01111000 120");
    options.time = true;
    EXPECT_EQ(registerLine(options, 1, 0x78, std::nullopt, when),
              "2026-03-01T09:05:07.042Z 01111000 120");
    options.format = Format::Names;
    EXPECT_EQ(registerLine(options, 1, 0x78, std::nullopt, when),
              "2026-03-01T09:05:07.042Z ERROR=1 SELECT=1 PAPER-OUT=1 ACK=1 BUSY=1");
    options.time = false;
    EXPECT_EQ(registerLine(options, 2, 0x0C, std::nullopt, when),
              "STROBE=1 AUTOFEED=1 INIT=1 SELECT-IN=0");
    options.format = Format::Json;
    EXPECT_EQ(registerLine(options, 1, 0xF0, std::uint8_t(0x78), when),
              R"({"time":"2026-03-01T09:05:07.042Z","register":"status","value":240,)"
              R"("lines":{"ERROR":0,"SELECT":1,"PAPER-OUT":1,"ACK":1,"BUSY":0},)"
              R"("changed":["ERROR","BUSY"]})");
    EXPECT_EQ(registerLine(options, 0, 1, std::nullopt, when),
              R"({"time":"2026-03-01T09:05:07.042Z","register":"data","value":1,)"
              R"("lines":{"D0":1,"D1":0,"D2":0,"D3":0,"D4":0,"D5":0,"D6":0,"D7":0},"changed":[]})");
    EXPECT_TRUE(console::changedLines(1, 0x78, 0x7F).empty());
}

TEST(Lptport, PrintsBinaryThenDecimal) {
    EXPECT_EQ(console::bitsAndDecimal(0x78), "01111000 120");
    EXPECT_EQ(console::bitsAndDecimal(0), "00000000 0");
    EXPECT_EQ(console::bitsAndDecimal(255), "11111111 255");
}

TEST(Lptport, StampsTimeInUtcWithMilliseconds) {
    // 2026-03-01T09:05:07.042Z
    const std::chrono::system_clock::time_point when{1772355907042ms};
    EXPECT_EQ(isoTime(when), "2026-03-01T09:05:07.042Z");
    EXPECT_EQ(isoTime(std::chrono::system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

// On time, writes keep to a grid that does not drift; after a stall the pace
// starts again from the late write, and the ones behind it do not burst.
TEST(Lptport, KeepsThePaceOfSpacedWrites) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::time_point{} + 1000s;
    Pace pace(100ms);
    pace.start(start);
    Clock::time_point madeAt = start;
    for (int n = 1; n <= 36000; ++n) { // an hour, each write woken 1.5 ms late
        madeAt = pace.next() + 1500us;
        EXPECT_FALSE(pace.made(madeAt));
    }
    EXPECT_EQ(pace.next(), start + 3600s + 100ms);

    // Stopped for two seconds (SIGSTOP, a port busy for a while) then let go.
    const Clock::time_point stalled = pace.next() + 2s;
    EXPECT_TRUE(pace.made(stalled)); // late: counted and reported
    Clock::time_point before = stalled;
    for (int n = 0; n < 30; ++n) {
        const Clock::time_point next = pace.next();
        EXPECT_GE(next - before, 100ms) << n;
        EXPECT_FALSE(pace.made(next));
        before = next;
    }

    // Behind, but before the next is due: not late, and the next comes a full
    // interval after it.
    Pace behind(100ms);
    behind.start(start);
    EXPECT_FALSE(behind.made(start + 199ms));
    EXPECT_EQ(behind.next(), start + 299ms);
    EXPECT_TRUE(behind.made(start + 499ms));

    // Within the slack the grid holds: no drift from the timer's lateness.
    Pace slight(100ms);
    slight.start(start);
    EXPECT_EQ(slight.slack(), 2ms);
    EXPECT_FALSE(slight.made(start + 102ms));
    EXPECT_EQ(slight.next(), start + 200ms);
    EXPECT_FALSE(slight.made(start + 202001us)); // past it: from this one on
    EXPECT_EQ(slight.next(), start + 302001us);
    EXPECT_EQ(Pace(1ms).slack(), 500us);

    Pace asFastAsItGoes(0ns);
    asFastAsItGoes.start(start);
    EXPECT_EQ(asFastAsItGoes.next(), start);
    EXPECT_FALSE(asFastAsItGoes.made(start + 1s));
    EXPECT_EQ(asFastAsItGoes.next(), start + 1s);

    // The longest interval from the clock's far end saturates instead of wrapping.
    Pace longest(console::LongestDuration);
    longest.start(Clock::time_point::max() - 1s);
    EXPECT_EQ(longest.next(), Clock::time_point::max());
}

TEST(Lptport, ReadsItsCommandLine) {
    Options write = parseArguments(
        {"write", "1", "0x02", "00000100", "--every", "100ms", "--repeat=5", "--reset"});
    EXPECT_EQ(write.command, Command::Write);
    EXPECT_EQ(write.values, (std::vector<std::uint8_t>{1, 2, 4}));
    EXPECT_EQ(write.every, 100ms);
    EXPECT_EQ(write.repeat, 5u);
    EXPECT_TRUE(write.reset);
    EXPECT_FALSE(write.virtualPort);

    EXPECT_EQ(parseArguments({"write", "1", "--repeat", "forever"}).repeat, std::nullopt);
    EXPECT_EQ(parseArguments({"write", "1"}).repeat, 1u);
    EXPECT_EQ(parseArguments({"write", "1"}).every, 0ns);

    const Options watch = parseArguments({"--virtual", "read", "--watch", "--all", "--time"});
    EXPECT_EQ(watch.command, Command::Read);
    EXPECT_TRUE(watch.virtualPort && watch.watch && watch.all && watch.time);
    EXPECT_EQ(watch.every, DefaultWatchInterval);
    EXPECT_EQ(parseArguments({"read", "--watch", "--every", "5ms"}).every, 5ms);

    const Options wait = parseArguments({"wait", "busy", "HIGH", "--timeout", "30s"});
    ASSERT_EQ(wait.lines.size(), 1u);
    EXPECT_EQ(wait.lines[0].pin, 11);
    EXPECT_EQ(wait.until, Until::High);
    EXPECT_EQ(wait.timeout, 30s);
    EXPECT_EQ(parseArguments({"wait", "15", "low"}).timeout, std::nullopt);
    EXPECT_EQ(parseArguments({"wait", "15", "low"}).until, Until::Low);
    EXPECT_EQ(parseArguments({"wait", "strobe", "change"}).until, Until::Change);
    const Options anyChange = parseArguments({"wait", "change"});
    EXPECT_TRUE(anyChange.lines.empty());
    EXPECT_EQ(anyChange.until, Until::Change);

    const Options pulse = parseArguments({"pulse", "5", "--for", "5ms"});
    EXPECT_EQ(pulse.values, std::vector<std::uint8_t>{5});
    EXPECT_EQ(pulse.hold, 5ms);
    const Options strobe = parseArguments({"pulse", "strobe", "--for", "1us"});
    ASSERT_EQ(strobe.lines.size(), 1u);
    EXPECT_EQ(strobe.lines[0].name, "STROBE");
    EXPECT_TRUE(strobe.values.empty());

    const Options set = parseArguments({"set", "D0", "pin 9", "Select-In"});
    EXPECT_EQ(set.command, Command::Set);
    ASSERT_EQ(set.lines.size(), 3u);
    EXPECT_EQ(set.lines[1].name, "D7");
    EXPECT_EQ(parseArguments({"toggle", "16"}).command, Command::Toggle);
    EXPECT_EQ(parseArguments({"clear", "autofeed"}).command, Command::Clear);

    const Options control =
        parseArguments({"control", "--watch", "--format", "json", "--port", "1"});
    EXPECT_EQ(control.command, Command::Control);
    EXPECT_EQ(control.format, Format::Json);
    EXPECT_EQ(control.portNumber, 1);
    EXPECT_EQ(parseArguments({"data", "--format=names"}).format, Format::Names);
    EXPECT_EQ(parseArguments({"read", "--address", "0xD010"}).address, 0xD010);
    EXPECT_EQ(parseArguments({"read", "--address", "632"}).address, 632);
    EXPECT_EQ(parseArguments({"read", "--virtual", "--port", "0"}).portNumber, 0);
    EXPECT_EQ(parseArguments({"data", "--watch"}).every, DefaultWatchInterval);
    EXPECT_EQ(parseArguments({"read", "--watch", "--every", "1ms"}).every, 1ms);
    const Options trace = parseArguments({"trace"});
    EXPECT_EQ(trace.command, Command::Trace);
    EXPECT_EQ(trace.every, DefaultTraceInterval);
    EXPECT_EQ(trace.hold, 0ns);
    EXPECT_EQ(trace.output, "-");
    const Options traceFor = parseArguments({"trace", "--for", "10s", "--output", "a.vcd"});
    EXPECT_EQ(traceFor.hold, 10s);
    EXPECT_EQ(traceFor.output, "a.vcd");

    EXPECT_EQ(parseArguments({"data", "--time"}).command, Command::Data);
    // Help and version win over anything else on the line.
    EXPECT_EQ(parseArguments({"write", "--help"}).command, Command::Help);
    EXPECT_EQ(parseArguments({"-h"}).command, Command::Help);
    EXPECT_EQ(parseArguments({"wait", "--version"}).command, Command::Version);
}

TEST_P(Misuses, AreRefusedSayingWhy) {
    try {
        parseArguments(GetParam().arguments);
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().says), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, Misuses,
    testing::Values(
        Misuse{{}, "no command given"}, Misuse{{"blink"}, "unknown command 'blink'"},
        Misuse{{"\x1B[2J"}, "unknown command '\\x1B[2J'"}, Misuse{{"write"}, "write needs a value"},
        Misuse{{"write", "256"}, "'256' is no byte"},
        Misuse{{"write", "1", "--every"}, "--every needs a value"},
        Misuse{{"write", "1", "--every", "100"}, "'100' is no duration"},
        Misuse{{"write", "1", "--repeat", "0"}, "'0' is no repeat count"},
        Misuse{{"write", "1", "--repeat", "always"}, "'always' is no repeat count"},
        Misuse{{"write", "1", "--watch"}, "--watch does not go with write"},
        Misuse{{"write", "1", "--loud"}, "unknown option '--loud'"},
        Misuse{{"write", "1", "--reset=yes"}, "--reset takes no value"},
        Misuse{{"read", "1"}, "read takes no value"},
        Misuse{{"read", "--every", "5ms"}, "--every goes with --watch only"},
        Misuse{{"control", "--all"}, "--all goes with --watch only"},
        Misuse{{"read", "--reset"}, "--reset does not go with read"},
        Misuse{{"set", "D0", "--watch"}, "--watch does not go with set"},
        Misuse{{"data", "x"}, "data takes no value"},
        Misuse{{"wait", "15"}, "wait takes a line and a level"},
        Misuse{{"wait", "18", "high"}, "'18' is no line of the parallel port"},
        Misuse{{"wait", "error", "up"}, "'up' is no level: give high, low or change"},
        Misuse{{"wait", "error", "low", "--timeout", "soon"}, "'soon' is no duration"},
        Misuse{{"wait", "error", "low", "--every", "1ms"}, "--every does not go with wait"},
        Misuse{{"pulse", "5"}, "pulse needs --for"},
        Misuse{{"pulse", "5", "6", "--for", "5ms"}, "pulse takes one value or one line"},
        Misuse{{"pulse", "busy", "--for", "5ms"}, "BUSY is a status line"},
        Misuse{{"set"}, "set needs a line, as set D0"},
        Misuse{{"set", "D0", "ack"}, "ACK is a status line"},
        Misuse{{"toggle", "D9"}, "'D9' is no line of the parallel port: name a data line"},
        Misuse{{"read", "--port", "x"}, "'x' is no port number"},
        Misuse{{"read", "--port", "01"}, "'01' is no port number"},
        Misuse{{"read", "--address", "0x10"}, "'0x10' is no base address"},
        Misuse{{"read", "--address", "0x10000"}, "'0x10000' is no base address"},
        Misuse{{"read", "--port", "1", "--address", "0x278"}, "name the port twice"},
        Misuse{{"read", "--virtual", "--port", "1"}, "the virtual port is the first port only"},
        Misuse{{"read", "--virtual", "--address", "0x278"}, "the virtual port is the first"},
        Misuse{{"read", "--watch", "--every", "500us"}, "--every is below 1ms"},
        Misuse{{"read", "--format", "xml"}, "'xml' is no format: give bits, names or json"},
        Misuse{{"trace", "1"}, "trace takes no value"},
        Misuse{{"trace", "--every", "100us"}, "--every is below 1ms"},
        Misuse{{"trace", "--output="}, "--output needs a file"},
        Misuse{{"read", "--output", "x.vcd"}, "--output does not go with read"},
        Misuse{{"pulse", "300", "--for", "5ms"}, "'300' is no byte"},
        Misuse{{"read", "--bogus=1"}, "unknown option '--bogus'"},
        Misuse{{"read", "--watch=yes"}, "--watch takes no value"},
        Misuse{{"write", "1", "--every", "5ms", "--every", "10ms"}, "--every is given twice"},
        Misuse{{"write", "1", "--reset", "--reset"}, "--reset is given twice"},
        Misuse{{"read", "--help", "-h"}, "is given twice"},
        Misuse{{"write", "1", "--repeat", "007"}, "'007' is no repeat count"},
        Misuse{{"write", "1", "--repeat", "1000000000"}, "'1000000000' is no repeat count"},
        Misuse{{"pulse", "255", "--for", "153722868m"}, "up to a week (10080m)"},
        Misuse{{"wait", "error", "low", "--timeout", "153722867m"}, "'153722867m' is no duration"},
        Misuse{{"write", "1", "2", "--every", "200000000m"}, "up to a week"}));

// A word quoted from the command line is made printable and cut.
TEST(Lptport, QuotesAWordOfTheCommandLineShort) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{std::string(131000, '')},
                                               {"write", std::string(131000, '')},
                                               {"write", "1", "--" + std::string(131000, 'x')},
                                               {"wait", std::string(131000, '1'), "low"}}) {
        try {
            parseArguments(arguments);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            const std::string said = error.what();
            EXPECT_LT(said.size(), 400u) << said.substr(0, 400);
            EXPECT_EQ(said.find(''), std::string::npos);
        }
    }
}

// Every line a 1-bit wire, #0 and all levels first, then only the changes, in
// a unit a tenth of the period; looks within one unit share its time stamp.
TEST(Lptport, TracesAsAValueChangeDump) {
    VcdTrace trace("the virtual port", 1000us, "2026-03-01T09:05:07.042Z");
    EXPECT_EQ(trace.tick(), 100us);
    const std::string& header = trace.header();
    EXPECT_TRUE(header.starts_with("$date 2026-03-01T09:05:07.042Z $end\n$version lptport "))
        << header;
    EXPECT_NE(header.find("$comment every line of the virtual port, sampled every 1000 us; 1 is "
                          "a high line $end\n$timescale 100us $end\n$scope module lpt $end\n"
                          "$var wire 1 ! D0 $end\n"),
              std::string::npos)
        << header;
    EXPECT_TRUE(header.ends_with("$var wire 1 1 SELECT-IN $end\n$upscope $end\n"
                                 "$enddefinitions $end\n"))
        << header;
    EXPECT_EQ(trace.sample(0us, {0x81, 0x78, 0x0C}),
              "#0\n$dumpvars\n1!\n0\"\n0#\n0$\n0%\n0&\n0'\n1(\n"
              "1)\n1*\n1+\n1,\n1-\n1.\n1/\n10\n01\n$end\n");
    EXPECT_EQ(trace.sample(1000us, {0x81, 0x7F, 0x0C}), ""); // status bits 2-0 are no lines
    EXPECT_EQ(trace.sample(2040us, {0x80, 0xF8, 0x0D}), "#20\n0!\n0-\n0.\n");
    EXPECT_EQ(trace.sample(2090us, {0x81, 0xF8, 0x0D}), "1!\n"); // within #20's unit
    EXPECT_EQ(trace.end(2099us), "");
    EXPECT_EQ(trace.end(10000us), "#100\n");
    EXPECT_EQ(VcdTrace("x", 5ms, "d").tick(), 100us);
    EXPECT_EQ(VcdTrace("x", 10ms, "d").tick(), 1ms);
    EXPECT_NE(VcdTrace("x", 10ms, "d").header().find("$timescale 1ms $end"), std::string::npos);
    EXPECT_NE(VcdTrace("x", 1min, "d").header().find("$timescale 1s $end"), std::string::npos);
}
