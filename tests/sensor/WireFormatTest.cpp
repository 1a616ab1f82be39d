// Frame layouts and the parsing of reply and data lines, byte for byte.
#include "sensor/Protocol.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {
// The builder returns how many bytes it wrote, and that count sets the string's length, so no
// terminator is needed in the buffer.
std::string Frame(int (*build)(uint8_t*, int16_t), int16_t v) {
    uint8_t buf[8];
    return std::string(reinterpret_cast<char*>(buf), size_t(build(buf, v)));
}

TEST(WireFormatTest, DigitHelpers) {
    EXPECT_EQ(HexDigitChar(0), '0');
    EXPECT_EQ(HexDigitChar(9), '9');
    EXPECT_EQ(HexDigitChar(10), 'A');
    EXPECT_EQ(HexDigitChar(15), 'F');
    // Only the low four bits count: 0x12 gives '2', and -1, with all bits set, gives 15 and so
    // 'F'.
    EXPECT_EQ(HexDigitChar(0x12), '2');
    EXPECT_EQ(HexDigitChar(-1), 'F');
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(DigitValue(uint8_t(c)), c >= '0' && c <= '9' ? c - '0' : 0) << c;
}

TEST(WireFormatTest, SettingFrames) {
    uint8_t buf[8];
    // The build call passed as the argument runs before the copy is taken, so one buffer can serve
    // every check in turn.
    auto str = [&](int n) { return std::string(reinterpret_cast<char*>(buf), size_t(n)); };
    EXPECT_EQ(str(BuildQueryFrame(buf, 'd')), "d\r");
    EXPECT_EQ(str(BuildDigitFrame(buf, 0, 't')), "0t\r");
    EXPECT_EQ(str(BuildDigitFrame(buf, 1, 't')), "1t\r");
    EXPECT_EQ(str(BuildDigitFrame(buf, 3, 'v')), "3v\r");
    EXPECT_EQ(str(BuildDigitFrame(buf, 2, 'u')), "2u\r");

    auto distance = [](int16_t d) { return Frame(BuildDistanceFrame, d); };
    // A distance goes out without padding, one digit for 5 and two for 25, unlike the limits
    // below.
    EXPECT_EQ(distance(5), "5d\r");
    EXPECT_EQ(distance(2), "2d\r");
    EXPECT_EQ(distance(25), "25d\r");
    EXPECT_EQ(distance(50), "50d\r");
    EXPECT_EQ(distance(10), "10d\r");

    // Limits are padded to three digits with the sign in front: -1 becomes "-001a\r", six bytes,
    // which fits the buffer of eight.
    const std::pair<int16_t, const char*> upper[] = {{50, "050a\r"},  {0, "000a\r"},
                                                     {123, "123a\r"}, {-1, "-001a\r"},
                                                     {999, "999a\r"}, {-999, "-999a\r"}};
    for (const auto& [limit, frame] : upper) {
        const int n = BuildLimitFrame(buf, limit, 'a');
        EXPECT_EQ(str(n), frame) << limit;
    }
    EXPECT_EQ(str(BuildLimitFrame(buf, -125, 'b')), "-125b\r");
}

// A reply line as ReadReplyLine leaves it: the bytes, a terminator, then the query's filler.
struct Reply {
    char letter;
    std::string line;
    int16_t value;
};

TEST(WireFormatTest, ReplyValues) {
    // The byte after the letter is not part of the value. Inside a value a stray character counts
    // as the digit 0, so "d 1x2" reads 1, 0, 2 and gives 102. 70000 wraps in 16 bits to 70000 -
    // 65536 = 4464.
    const Reply cases[] = {
        {'d', "d 25", 25},   {'d', "d=7", 7},        {'d', "d", 0},         {'d', "dx", 0},
        {'d', "d 1x2", 102}, {'d', "d 70000", 4464}, {'a', "a -125", -125}, {'a', "a 12-5", 1205},
        {'b', "b 50", 50},   {'a', "a", 0},          {'b', "b-", 0},        {'b', "b -", 0},
        {'v', "v 12", 1},    {'u', "u", 0},          {'t', "t 1", 1},       {'e', "e x", 0},
        {'u', "u 9", 9},
    };
    for (const auto& c : cases) {
        uint8_t buf[128];
        // With the one-byte line "d", bytes 2 to 4 still hold this filler behind the terminator,
        // and the value must come out as 0 all the same.
        std::memset(buf, 0x03, 5);
        std::memcpy(buf, c.line.data(), c.line.size());
        buf[c.line.size()] = 0;
        EXPECT_EQ(ParseReplyValue(c.letter, buf, c.line.size()), c.value) << c.line;
    }
}

TEST(WireFormatTest, DataLines) {
    // A minus anywhere makes the result negative and takes no digit place: "4-5" gives -45, and
    // "--7" stays -7.
    const std::pair<std::string, int16_t> cases[] = {
        {"123", 123},     {"-45", -45},    {"4-5", -45},   {"+12", 12}, {"12.5", 1205},
        {"", 0},          {"70000", 4464}, {"-999", -999}, {"--7", -7}, {"-32768", -32768},
        {"32768", -32768}};
    for (const auto& [line, value] : cases)
        EXPECT_EQ(ParseDataLine(reinterpret_cast<const uint8_t*>(line.c_str())), value) << line;
}

TEST(WireFormatTest, DataLineParseLetsTheLoopRunBeforeEachCharacter) {
    int calls = 0;
    const uint8_t line[] = "-123";
    // The minus counts as a character and the terminator does not, hence four calls for "-123".
    EXPECT_EQ(ParseDataLine(line, [&] { ++calls; }), -123);
    EXPECT_EQ(calls, 4);
}
} // namespace
