#include "platform/Multibyte.h"

#include <clocale>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// An independent check: whether bytes are whole UTF-8 characters (no cut character at
// either end).
bool WholeUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        if (i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

// "a", e acute (2 bytes), euro sign (3), a smiling face (4), "b".
const std::string Mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                          "b";

TEST(MultibyteHoldBack, Utf8SplitAtEveryPositionArrivesWhole) {
    for (std::size_t cut = 0; cut <= Mixed.size(); ++cut) {
        SCOPED_TRACE(cut);
        MultibyteHoldBack hold("C.UTF-8");
        const std::string first = hold.Append(Mixed.substr(0, cut).c_str());
        const std::string second = hold.Append(Mixed.substr(cut).c_str());
        EXPECT_TRUE(WholeUtf8(first)) << first;
        EXPECT_TRUE(WholeUtf8(second)) << second;
        EXPECT_EQ(first + second, Mixed);
        EXPECT_EQ(hold.Held(), "");
    }
}

TEST(MultibyteHoldBack, Utf8ByteByByteGivesEachCharacterWhenItsLastByteArrives) {
    MultibyteHoldBack hold("C.UTF-8");
    const std::vector<std::string> expected = {
        "a", "", "\xC3\xA9", "", "", "\xE2\x82\xAC", "", "", "", "\xF0\x9F\x98\x80", "b"};
    ASSERT_EQ(expected.size(), Mixed.size());
    for (std::size_t i = 0; i < Mixed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hold.Append(Mixed.substr(i, 1).c_str()), expected[i]);
        EXPECT_LE(hold.Held().size(), 3u);
    }
}

TEST(MultibyteHoldBack, EmptyChunkKeepsHoldingAndChunkEndsAtItsFirstZeroByte) {
    MultibyteHoldBack hold("C.UTF-8");
    EXPECT_EQ(hold.Append("x\xE2"), "x");
    EXPECT_EQ(hold.Append(""), "");
    EXPECT_EQ(hold.Held(), "\xE2");
    const char withZero[] = "\x82\xAC"
                            "1\0lost";
    EXPECT_EQ(hold.Append(withZero), "\xE2\x82\xAC"
                                     "1");
    const char zeroFirst[] = "\0lost too";
    EXPECT_EQ(hold.Append(zeroFirst), "");
    EXPECT_EQ(hold.Held(), "");
}

TEST(MultibyteHoldBack, InvalidSequencesArePassedOnAsTheyAre) {
    struct Case {
        const char* chunk;
        const char* out;
        const char* held;
    } cases[] = {
        {"\xFF", "\xFF", ""},
        {"ab\x80", "ab\x80", ""},                     // stray continuation byte
        {"\xC3(", "\xC3(", ""},                       // lead byte without its continuation
        {"\xC0\xAF", "\xC0\xAF", ""},                 // overlong form
        {"\xED\xA0\x80", "\xED\xA0\x80", ""},         // surrogate
        {"\xF8\x88\x80\x80", "\xF8\x88\x80\x80", ""}, // old 5-byte form
        {"\xF8\x88", "\xF8\x88", ""},
        {"\xFC\x84\x80", "\xFC\x84\x80", ""}, // old 6-byte form
        {"\xF5\x80", "\xF5\x80", ""},         // beyond U+10FFFF
        {"\xFF\xE2\x82", "\xFF", "\xE2\x82"}, // invalid, then a cut character
        {"ok\xF0\x9F\x98", "ok", "\xF0\x9F\x98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        MultibyteHoldBack hold("C.UTF-8");
        EXPECT_EQ(hold.Append(c.chunk), c.out);
        EXPECT_EQ(hold.Held(), c.held);
    }
    // A held start that the next chunk does not continue is passed on, not held for ever.
    MultibyteHoldBack hold("C.UTF-8");
    EXPECT_EQ(hold.Append("\xE2\x82"), "");
    EXPECT_EQ(hold.Append("x"), "\xE2\x82x");
    EXPECT_EQ(hold.Held(), "");
}

TEST(MultibyteHoldBack, SingleByteCharsetsHoldNothing) {
    for (const char* name : {"C", "POSIX", "en_US.iso885915", "de_DE"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<MultibyteHoldBack> hold;
        try {
            hold = std::make_unique<MultibyteHoldBack>(name);
        } catch (const std::runtime_error&) {
            if (std::string(name) == "C" || std::string(name) == "POSIX")
                throw;
            continue; // not installed here
        }
        EXPECT_EQ(hold->Append("\xC3"), "\xC3");
        EXPECT_EQ(hold->Append("\xE2\x82"), "\xE2\x82");
        EXPECT_EQ(hold->Held(), "");
    }
}

TEST(MultibyteHoldBack, DoubleByteCharsetKeepsLeadByte) {
    std::unique_ptr<MultibyteHoldBack> hold;
    try {
        hold = std::make_unique<MultibyteHoldBack>("ja_JP.eucjp");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "ja_JP.eucjp is not installed (Debian package locales-all)";
    }
    // Hiragana A in EUC-JP is A4 A2.
    EXPECT_EQ(hold->Append("12\xA4"), "12");
    EXPECT_EQ(hold->Held(), "\xA4");
    EXPECT_EQ(hold->Append("\xA2"
                           "3"),
              "\xA4\xA2"
              "3");
    EXPECT_EQ(hold->Held(), "");
}

// A CR or LF is never inside a character: a line end after an incomplete or invalid prefix
// is passed on in the same chunk, so the line it ends completes there and then.
TEST(MultibyteHoldBack, LineEndIsNeverHeldBack) {
    struct Case {
        const char* locale;
        const char* first;
        const char* second; // the next chunk, or nullptr
        const char* out;    // both calls' texts joined
        const char* held;   // held after the last call
    } cases[] = {
        // A 3-byte prefix of no GB18030 character, which the C library takes for incomplete.
        {"zh_CN.gb18030", "A\x81\x30\r", nullptr, "A\x81\x30\r", ""},
        {"zh_CN.gb18030", "A\x81\x30\n", nullptr, "A\x81\x30\n", ""},
        {"zh_CN.gb18030", "A\x81\x30\r\n", nullptr, "A\x81\x30\r\n", ""},
        {"zh_CN.gb18030", "A\x81\r", nullptr, "A\x81\r", ""},
        {"zh_CN.gb18030", "A\x81\x30", "\r", "A\x81\x30\r", ""}, // held, then the CR
        // Still held where no line end follows yet: the first half of a 4-byte character.
        {"zh_CN.gb18030", "A\x81\x30", nullptr, "A", "\x81\x30"},
        {"zh_CN.gb18030", "A\x81\x30", "\x81\x30\r", "A\x81\x30\x81\x30\r", ""},
        {"zh_CN.gbk", "A\x81\r", nullptr, "A\x81\r", ""},
        {"zh_TW", "A\xA4\n", nullptr, "A\xA4\n", ""}, // Big5
        {"ja_JP.eucjp", "12\xA4\r", nullptr, "12\xA4\r", ""},
        {"ja_JP.eucjp", "12\x8F\xA1\r", nullptr, "12\x8F\xA1\r", ""}, // 3-byte form cut
        {"C.UTF-8", "ok\xF0\x9F\r", nullptr, "ok\xF0\x9F\r", ""},
        {"C.UTF-8", "ok\xF0\x9F", "\n", "ok\xF0\x9F\n", ""},
    };
    int tested = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.first);
        std::unique_ptr<MultibyteHoldBack> hold;
        try {
            hold = std::make_unique<MultibyteHoldBack>(c.locale);
        } catch (const std::runtime_error&) {
            continue; // not installed here
        }
        ++tested;
        const std::string first = hold->Append(c.first);
        const std::string out = c.second ? first + hold->Append(c.second) : first;
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(hold->Held(), c.held);
    }
    if (tested == 0)
        GTEST_SKIP() << "no multibyte locale installed (Debian package locales-all)";
}

TEST(MultibyteHoldBack, UnknownLocaleIsRefused) {
    EXPECT_THROW(MultibyteHoldBack("xx_NOWHERE.UTF-99"), std::runtime_error);
}

// Restores the process's LC_CTYPE after a test that changes it.
class GlobalCtype : public ::testing::Test {
protected:
    GlobalCtype() : FSaved(std::setlocale(LC_CTYPE, nullptr)) {}
    ~GlobalCtype() override { std::setlocale(LC_CTYPE, FSaved.c_str()); }

private:
    std::string FSaved;
};

TEST_F(GlobalCtype, TakesTheLocaleInForceAtConstructionAndIgnoresLaterChanges) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    MultibyteHoldBack utf8;
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    MultibyteHoldBack plain;
    EXPECT_EQ(utf8.Append("a\xC3"), "a");
    EXPECT_EQ(plain.Append("a\xC3"), "a\xC3");
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(plain.Append("\xE2"), "\xE2");
    EXPECT_EQ(utf8.Append("\xA9"), "\xC3\xA9");
}

TEST_F(GlobalCtype, WorksOnAnotherThreadAndLeavesThatThreadsLocaleAlone) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    MultibyteHoldBack hold("C.UTF-8");
    std::string first, second;
    bool threadLocaleKept = false;
    std::thread worker([&] {
        const locale_t before = ::uselocale(locale_t(0));
        first = hold.Append("x\xE2\x82");
        second = hold.Append("\xAC");
        threadLocaleKept = ::uselocale(locale_t(0)) == before;
    });
    worker.join();
    EXPECT_EQ(first, "x");
    EXPECT_EQ(second, "\xE2\x82\xAC");
    EXPECT_TRUE(threadLocaleKept);
    EXPECT_EQ(MB_CUR_MAX, 1u) << "the caller's locale is untouched";
}

} // namespace
