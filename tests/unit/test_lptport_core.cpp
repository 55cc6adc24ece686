// SPDX-License-Identifier: MIT
// lptport's command line, values, pins and due times, without a port.
#include "tools/lptport/lptport_core.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace lptport;
using namespace std::chrono_literals;

namespace {

struct ValueCase {
    const char* text;
    int value; // -1: refused
};

class Value : public testing::TestWithParam<ValueCase> {};

struct DurationCase {
    const char* text;
    std::optional<Duration> duration;
};

class Durations : public testing::TestWithParam<DurationCase> {};

struct PinCase {
    const char* text;
    int number;              // 0: refused
    std::uint8_t highStatus; // a register value that shows the line high
    std::uint8_t lowStatus;
};

class Pins : public testing::TestWithParam<PinCase> {};

struct Misuse {
    std::vector<std::string> arguments;
    const char* says;
};

class Misuses : public testing::TestWithParam<Misuse> {};

} // namespace

TEST_P(Value, IsReadAsTheWiringGuideWritesIt) {
    const std::optional<std::uint8_t> value = parseValue(GetParam().text);
    if (GetParam().value < 0) {
        EXPECT_FALSE(value) << int(*value);
    } else {
        ASSERT_TRUE(value);
        EXPECT_EQ(int(*value), GetParam().value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, Value,
    testing::Values(ValueCase{"10100101", 0xA5}, ValueCase{"00000000", 0},
                    ValueCase{"11111111", 255}, ValueCase{"00000010", 2}, ValueCase{"0", 0},
                    ValueCase{"255", 255}, ValueCase{"101", 101}, ValueCase{"0xA5", 0xA5},
                    ValueCase{"0Xa5", 0xA5}, ValueCase{"0x0", 0}, ValueCase{"0xff", 255},
                    ValueCase{"256", -1}, ValueCase{"-1", -1}, ValueCase{"1010010", -1},
                    ValueCase{"101001011", -1}, ValueCase{"0x100", -1}, ValueCase{"0x", -1},
                    ValueCase{"0xG1", -1}, ValueCase{"", -1}, ValueCase{" 1", -1},
                    ValueCase{"1.0", -1}, ValueCase{"0b101", -1}, ValueCase{"0255", -1}));

TEST_P(Durations, TakeANumberAndItsUnit) {
    EXPECT_EQ(parseDuration(GetParam().text), GetParam().duration) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, Durations,
    testing::Values(DurationCase{"100ms", 100ms}, DurationCase{"5ms", 5ms},
                    DurationCase{"30s", 30s}, DurationCase{"1m", 1min}, DurationCase{"0", 0ns},
                    DurationCase{"0ms", 0ns}, DurationCase{"250us", 250us},
                    DurationCase{"0.5s", 500ms}, DurationCase{"1.25ms", 1250us},
                    DurationCase{"1.5m", 90s}, DurationCase{"100", std::nullopt},
                    DurationCase{"ms", std::nullopt}, DurationCase{"5 ms", std::nullopt},
                    DurationCase{"5h", std::nullopt}, DurationCase{"-5ms", std::nullopt},
                    DurationCase{"1.ms", std::nullopt}, DurationCase{".5s", std::nullopt},
                    DurationCase{"1.2.3s", std::nullopt}, DurationCase{"", std::nullopt},
                    DurationCase{"5MS", std::nullopt}));

// The register shows BUSY inverted: its line is high when bit 7 reads 0.
TEST_P(Pins, AreNamedAndReadAsTheirLines) {
    const std::optional<Pin> pin = parsePin(GetParam().text);
    if (GetParam().number == 0) {
        EXPECT_FALSE(pin);
        return;
    }
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->number, GetParam().number);
    EXPECT_TRUE(lineHigh(*pin, GetParam().highStatus));
    EXPECT_FALSE(lineHigh(*pin, GetParam().lowStatus));
}

INSTANTIATE_TEST_SUITE_P(
    Lptport, Pins,
    testing::Values(PinCase{"10", 10, 0x40, 0xBF}, PinCase{"ack", 10, 0x78, 0x38},
                    PinCase{"11", 11, 0x00, 0x80}, PinCase{"busy", 11, 0x78, 0xF8},
                    PinCase{"BUSY", 11, 0x7F, 0x80}, PinCase{"12", 12, 0x20, 0xDF},
                    PinCase{"paper-out", 12, 0x78, 0x58}, PinCase{"13", 13, 0x10, 0xEF},
                    PinCase{"select", 13, 0x78, 0x68}, PinCase{"15", 15, 0x08, 0xF7},
                    PinCase{"error", 15, 0x78, 0x70}, PinCase{"14", 0, 0, 0}, PinCase{"2", 0, 0, 0},
                    PinCase{"strobe", 0, 0, 0}, PinCase{"paperout", 0, 0, 0},
                    PinCase{"", 0, 0, 0}));

TEST(Lptport, PrintsBinaryThenDecimal) {
    EXPECT_EQ(formatByte(0x78), "01111000 120");
    EXPECT_EQ(formatByte(0), "00000000 0");
    EXPECT_EQ(formatByte(255), "11111111 255");
}

TEST(Lptport, StampsTimeInUtcWithMilliseconds) {
    // 2026-03-01T09:05:07.042Z
    const std::chrono::system_clock::time_point when{1772355907042ms};
    EXPECT_EQ(isoTime(when), "2026-03-01T09:05:07.042Z");
    EXPECT_EQ(isoTime(std::chrono::system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

// The n-th write is due at start + n x interval, however late the others were.
TEST(Lptport, SchedulesWritesWithoutDrift) {
    const auto start = std::chrono::steady_clock::time_point{} + 1000s;
    const Schedule every{start, 100ms};
    EXPECT_EQ(every.due(0), start);
    EXPECT_EQ(every.due(1), start + 100ms);
    EXPECT_EQ(every.due(36000), start + 3600s);
    EXPECT_EQ(Schedule({start, 1ms}).due(10000), start + 10s);
    EXPECT_FALSE(every.late(3, start + 300ms));
    EXPECT_FALSE(every.late(3, start + 399ms)); // behind, but before the next is due
    EXPECT_TRUE(every.late(3, start + 400ms));
    const Schedule asFastAsItGoes{start, 0ns};
    EXPECT_EQ(asFastAsItGoes.due(5), start);
    EXPECT_FALSE(asFastAsItGoes.late(5, start + 1s));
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
    ASSERT_TRUE(wait.pin);
    EXPECT_EQ(wait.pin->number, 11);
    EXPECT_TRUE(wait.high);
    EXPECT_EQ(wait.timeout, 30s);
    EXPECT_EQ(parseArguments({"wait", "15", "low"}).timeout, std::nullopt);
    EXPECT_FALSE(parseArguments({"wait", "15", "low"}).high);

    const Options pulse = parseArguments({"pulse", "5", "--for", "5ms"});
    EXPECT_EQ(pulse.values, std::vector<std::uint8_t>{5});
    EXPECT_EQ(pulse.hold, 5ms);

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
    testing::Values(Misuse{{}, "no command given"}, Misuse{{"blink"}, "unknown command 'blink'"},
                    Misuse{{"\x1B[2J"}, "unknown command '\\x1B[2J'"},
                    Misuse{{"write"}, "write needs a value"},
                    Misuse{{"write", "256"}, "'256' is no byte"},
                    Misuse{{"write", "1", "--every"}, "--every needs a value"},
                    Misuse{{"write", "1", "--every", "100"}, "'100' is no duration"},
                    Misuse{{"write", "1", "--repeat", "0"}, "'0' is no repeat count"},
                    Misuse{{"write", "1", "--repeat", "always"}, "'always' is no repeat count"},
                    Misuse{{"write", "1", "--watch"}, "--watch does not go with write"},
                    Misuse{{"write", "1", "--loud"}, "unknown option '--loud'"},
                    Misuse{{"write", "1", "--reset=yes"}, "--reset takes no value"},
                    Misuse{{"read", "1"}, "read takes no value"},
                    Misuse{{"read", "--every", "5ms"}, "--every goes with read --watch only"},
                    Misuse{{"read", "--all"}, "--all goes with read --watch only"},
                    Misuse{{"read", "--reset"}, "--reset does not go with read"},
                    Misuse{{"data", "--watch"}, "--watch does not go with data"},
                    Misuse{{"data", "x"}, "data takes no value"},
                    Misuse{{"wait", "15"}, "wait takes a pin and a level"},
                    Misuse{{"wait", "14", "high"}, "'14' is no status pin"},
                    Misuse{{"wait", "error", "up"}, "'up' is no level"},
                    Misuse{{"wait", "error", "low", "--timeout", "soon"}, "'soon' is no duration"},
                    Misuse{{"wait", "error", "low", "--every", "1ms"},
                           "--every does not go with wait"},
                    Misuse{{"pulse", "5"}, "pulse needs --for"},
                    Misuse{{"pulse", "5", "6", "--for", "5ms"}, "pulse takes one value"},
                    Misuse{{"pulse", "300", "--for", "5ms"}, "'300' is no byte"}));
