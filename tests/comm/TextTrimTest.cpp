// Trimming off the ends of a text: only the given characters go, only at the ends asked for,
// and the middle of the text is never touched.
#include "comm/TextTrim.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TrimCase {
    std::string text;
    std::string chars;
    std::string left, right, both;
};

TEST(TextTrim, TakesTheGivenCharactersOffTheEndsAskedFor) {
    const TrimCase cases[] = {
        {"", " \t", "", "", ""},
        {" \t ", " \t", "", "", ""},
        {"abc", " \t", "abc", "abc", "abc"},
        {" \ta b\t ", " \t", "a b\t ", " \ta b", "a b"},
        {"\r a \r", " \t", "\r a \r", "\r a \r", "\r a \r"},
        {"..a.b..", ".", "a.b..", "..a.b", "a.b"},
        {"x", "", "x", "x", "x"},
    };
    for (const TrimCase& c : cases) {
        // The trace names text and trimmed set, since the three checks share one line for seven
        // cases.
        SCOPED_TRACE("\"" + c.text + "\" less \"" + c.chars + "\"");
        EXPECT_EQ(TrimLeft(c.text, c.chars), c.left);
        EXPECT_EQ(TrimRight(c.text, c.chars), c.right);
        EXPECT_EQ(Trim(c.text, c.chars), c.both);
    }
}

TEST(TextTrim, APredicateDecidesPerCharacterAndSeesBytesAboveAscii) {
    // Where char is signed, \xC3 is negative and would pass as less than 0x20 without the cast, so
    // the letter's bytes would count as controls.
    const auto isControl = [](char ch) { return static_cast<unsigned char>(ch) < 0x20; };
    // The length is given because the text holds NULs: built from the bare literal, the string
    // would end after \x01. The two leading controls leave 6 of the 8 bytes, and so do the two
    // trailing ones.
    const std::string text("\x01\x00ok\xC3\xA9\n\x00", 8);
    EXPECT_EQ(TrimLeftIf(text, isControl), std::string("ok\xC3\xA9\n\x00", 6));
    EXPECT_EQ(TrimRightIf(text, isControl), std::string("\x01\x00ok\xC3\xA9", 6));
    const auto isHigh = [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; };
    EXPECT_EQ(TrimRightIf("ok\xC3\xA9", isHigh), "ok");
}

TEST(TextTrim, TheResultViewsTheSameText) {
    const std::string text = "  value  ";
    const std::string_view trimmed = Trim(text, " ");
    // Equal addresses show a view and not a copy, so text must outlive trimmed. Two spaces go at
    // each end: 9 - 4 = 5.
    EXPECT_EQ(trimmed.data(), text.data() + 2);
    EXPECT_EQ(trimmed.size(), 5u);
}

} // namespace
