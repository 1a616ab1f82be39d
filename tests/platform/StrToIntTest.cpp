/*
 * Runs the same texts through StrToInt, which throws on a bad one, and TryStrToInt, which returns
 * false, so that the two cannot drift apart in what they accept.
 */
#include "platform/StrToInt.h"

#include <gtest/gtest.h>

namespace {

struct Accepted {
    const char* text;
    int32_t value;
};

TEST(StrToInt, AcceptsDecimalAndHexWithOptionalSign) {
    // The limits are tried in decimal and in hex. The sign counts before the range is judged:
    // 0x80000000 alone is 2147483648 and refused below, but with a minus it is INT32_MIN.
    const Accepted cases[] = {
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"+12", 12},
        {"-12", -12},
        {"0x2", 2},
        {"0X1f", 31},
        {"0xABcd", 0xABCD},
        {"-0x10", -16},
        {"+0x10", 16},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"0x7FFFFFFF", INT32_MAX},
        {"-0x80000000", INT32_MIN},
        {"00000000000000000000042", 42},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.value);
        // No row has the value 99, so a true result that left v unset is caught.
        int32_t v = 99;
        EXPECT_TRUE(TryStrToInt(c.text, v));
        EXPECT_EQ(v, c.value);
    }
}

TEST(StrToInt, RejectsEverythingElseWithTheTextInTheMessage) {
    // Spaces, a second sign and values outside int32_t are refused; 0xFFFFFFFF does not wrap to
    // -1.
    const char* cases[] = {"",           " 1",         "1 ",
                           "\t1",        "abc",        "1a",
                           "0x",         "-",          "+",
                           "--1",        "+-1",        "0xG",
                           "x10",        "$10",        "1.0",
                           "1e3",        "2147483648", "-2147483649",
                           "0x80000000", "0xFFFFFFFF", "99999999999999999999",
                           "- 1",        "0x 1",       "1,000"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        int32_t v = 99;
        EXPECT_FALSE(TryStrToInt(text, v));
        EXPECT_EQ(v, 99) << "value must stay unchanged on failure";
        try {
            StrToInt(text);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(StrToInt, ConvertErrorIsARuntimeError) {
    EXPECT_THROW(StrToInt("abc"), std::runtime_error);
}

} // namespace
