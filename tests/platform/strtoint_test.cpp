/*
 * Checks StrToInt against a table of accepted inputs, covering leading blanks, signs, $
 * hexadecimal and the 32-bit limits. It also checks that every other input throws
 * platform::RtlError with the exact message quoting the text.
 */
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <gtest/gtest.h>

using platform::StrToInt;

// "$FFFFFFFF" gives -1 because hexadecimal fills all 32 bits and is read as signed, while decimal
// past 2147483647 is refused.
TEST(StrToInt, AcceptsWhatTheRunTimeAccepts) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},
        {"5", 5},
        {"258", 258},
        {"-1", -1},
        {"+7", 7},
        {"   12", 12},
        {"007", 7},
        {"$1F", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesEverythingElseWithTheRunTimeMessage) {
    for (const char* text : {"", " ", "12 ", "1.5", "abc", "--1", "+", "$", "$G", "0x10",
                             "2147483648", "-2147483649", "$100000000", "::::::", "\t1"}) {
        try {
            StrToInt(text);
            // Reaching this line means no exception was thrown.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const platform::RtlError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}
