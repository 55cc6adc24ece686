// SPDX-License-Identifier: MIT
// One rule for a byte in every console tool: the kit's parser, and lptsim (the
// status lines and the data lines' inputs) and lptport as their users run them,
// on a virtual port of the test's own.
#include "io/virtual/virtual_port.h"
#include "tests/unit/port_fixture.h"
#include "tools/console/byte_value.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ByteCase {
    const char* text;
    int value; // -1: refused
};

class ByteValue : public testing::TestWithParam<ByteCase> {
protected:
    fixture::ScratchFolder folder_;
    void SetUp() override { fixture::setPortFolder(folder_.path().c_str()); }
};

} // namespace

TEST_P(ByteValue, IsReadTheSameWayByEveryTool) {
    const ByteCase& row = GetParam();
    const std::optional<std::uint8_t> parsed = console::parseByte(row.text);
    EXPECT_EQ(parsed ? int(*parsed) : -1, row.value);

    const fixture::Run lptsim = fixture::lptsim({"status", row.text});
    const fixture::Run inputs = fixture::lptsim({"inputs", row.text});
    const fixture::Run lptport = fixture::lptport({"write", row.text, "--virtual"});
    lptio::VirtualPort port;
    if (row.value < 0) {
        EXPECT_EQ(lptsim.exitCode, 2u) << lptsim.all();
        EXPECT_EQ(inputs.exitCode, 2u) << inputs.all();
        EXPECT_EQ(lptport.exitCode, 2u) << lptport.all();
        EXPECT_NE(lptsim.all().find("is no status byte: give eight binary digits"),
                  std::string::npos)
            << lptsim.all();
        // The data lines' value, from outside or from the program: the same words.
        EXPECT_NE(inputs.all().find("is no byte: give eight binary digits"), std::string::npos)
            << inputs.all();
        // A word that starts with '-' is an option to lptport, and unknown as one.
        EXPECT_NE(lptport.all().find(row.text[0] == '-' ? "unknown option"
                                                        : "is no byte: give eight binary digits"),
                  std::string::npos)
            << lptport.all();
        EXPECT_EQ(int(port.status()), lptio::VirtualPort::IdleStatus);
        EXPECT_EQ(int(port.outside()), lptio::VirtualPort::IdleOutside);
        EXPECT_EQ(int(port.data()), 0);
    } else {
        EXPECT_EQ(lptsim.exitCode, 0u) << lptsim.all();
        EXPECT_EQ(inputs.exitCode, 0u) << inputs.all();
        EXPECT_EQ(lptport.exitCode, 0u) << lptport.all();
        EXPECT_EQ(int(port.status()), row.value);
        EXPECT_EQ(int(port.outside()), row.value);
        EXPECT_EQ(int(port.data()), row.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ByteValue,
    testing::Values(
        // Eight binary digits, most significant first: always binary.
        ByteCase{"10100101", 0xA5}, ByteCase{"00000000", 0}, ByteCase{"11111111", 255},
        ByteCase{"00000010", 2}, ByteCase{"00000101", 5},
        // Decimal 0-255, without leading zeros.
        ByteCase{"0", 0}, ByteCase{"5", 5}, ByteCase{"101", 101}, ByteCase{"255", 255},
        // 0x and one or two hexadecimal digits, in either case.
        ByteCase{"0xA5", 0xA5}, ByteCase{"0Xa5", 0xA5}, ByteCase{"0x0", 0}, ByteCase{"0xff", 255},
        ByteCase{"0x10", 16},
        // A leading zero: a binary value short of a digit, or an octal habit.
        ByteCase{"0000101", -1}, ByteCase{"007", -1}, ByteCase{"08", -1}, ByteCase{"0255", -1},
        ByteCase{"00", -1},
        // Out of range, or no number.
        ByteCase{"256", -1}, ByteCase{"-1", -1}, ByteCase{"101001011", -1}, ByteCase{"0x100", -1},
        ByteCase{"0x", -1}, ByteCase{"0xG1", -1}, ByteCase{"", -1}, ByteCase{" 1", -1},
        ByteCase{"1.0", -1}, ByteCase{"0b101", -1}, ByteCase{"\x1B[2J", -1}));
