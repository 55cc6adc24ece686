// SPDX-License-Identifier: MIT
// The reasons' stable names, which cross the port library's C interface.
#include "text/failure.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using lptio::Reason;

// Walks the enumerators by number, so it relies on Unknown and NotSupported being the lowest and
// the highest, with no gaps between them.
TEST(FailureReason, EachNameStandsForItsReason) {
    std::set<std::string> names;
    for (int value = int(Reason::Unknown); value <= int(Reason::NotSupported); ++value) {
        const std::string name(lptio::reasonName(Reason(value)));
        EXPECT_TRUE(names.insert(name).second) << name << " names two reasons";
        EXPECT_EQ(lptio::reasonNamed(name), Reason(value)) << name;
    }
    EXPECT_EQ(lptio::reasonNamed("no-port"), Reason::NoPort);
    EXPECT_EQ(lptio::reasonNamed("busy"), Reason::Busy);
    // "unknown" is a name like the others and gives a reason; a text that names none gives a
    // result that tests false, as below.
    EXPECT_EQ(lptio::reasonNamed("unknown"), Reason::Unknown);
}

TEST(FailureReason, NoReasonHasAnotherName) {
    // Near misses in letter case, hyphen and trailing white space: a name has to match exactly.
    for (const char* name : {"", "Busy", "no port", "no-port ", "busy\n", "portreported"}) {
        EXPECT_FALSE(lptio::reasonNamed(name)) << '"' << name << '"';
    }
}
