/*
 * Checks how a time of day is written out from a TimeFormat, and how that format is drawn from a
 * locale. FormatTimeText first gets hand-made formats; then TimeFormatFromLocale feeds it, so that
 * a locale row checks the two together by the text that comes out. Rows for named locales run just
 * where the machine has the locale, and a test with none of its locales is skipped rather than
 * passed. The last test changes LC_ALL for the whole process, so its fixture puts the old value
 * back.
 */
#include "platform/TimeText.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <locale.h>

namespace {

// The bools at the two ends are easy to swap: the first pads the hour, the last puts the
// designator before the time.
TimeFormat Make(bool leadingZero, const char* sep, bool twelve, const char* am, const char* pm,
                bool first) {
    TimeFormat f;
    f.leadingZero = leadingZero;
    f.separator = sep;
    f.twelveHour = twelve;
    f.am = am;
    f.pm = pm;
    f.designatorFirst = first;
    return f;
}

TEST(FormatTimeText, FollowsTheTimeTextRule) {
    // Left as constructed: a 12-hour clock, no padded hour, small am and pm after the time.
    const TimeFormat defaults;
    const TimeFormat h24zero = Make(true, ":", false, "AM", "PM", false);
    const TimeFormat h24plain = Make(false, ".", false, "AM", "PM", false);
    const TimeFormat h12after = Make(true, ":", true, "AM", "PM", false);
    const TimeFormat h12first = Make(false, ":", true, "vorm.", "nachm.", true);
    const TimeFormat emptyBits = Make(false, "", true, "", "", false);
    struct Case {
        const TimeFormat* f;
        int h, m, s;
        const char* text;
    } cases[] = {
        {&defaults, 14, 5, 9, "2:05:09 pm"},
        {&defaults, 0, 0, 0, "12:00:00 am"},  // midnight
        {&defaults, 12, 0, 0, "12:00:00 pm"}, // noon
        {&defaults, 11, 59, 59, "11:59:59 am"},
        {&defaults, 13, 0, 1, "1:00:01 pm"},
        {&defaults, 23, 59, 59, "11:59:59 pm"},
        {&defaults, 1, 2, 3, "1:02:03 am"},
        {&h24zero, 14, 5, 9, "14:05:09"},
        {&h24zero, 0, 0, 0, "00:00:00"},
        {&h24zero, 9, 30, 0, "09:30:00"},
        {&h24zero, 12, 0, 0, "12:00:00"},
        {&h24plain, 9, 30, 0, "9.30.00"},
        {&h24plain, 0, 7, 7, "0.07.07"},
        {&h24plain, 23, 0, 0, "23.00.00"},
        {&h12after, 0, 0, 0, "12:00:00 AM"},
        {&h12after, 9, 5, 9, "09:05:09 AM"},
        {&h12after, 12, 30, 0, "12:30:00 PM"},
        {&h12after, 21, 5, 9, "09:05:09 PM"},
        {&h12first, 0, 1, 2, "vorm. 12:01:02"},
        {&h12first, 8, 0, 0, "vorm. 8:00:00"},
        {&h12first, 12, 0, 0, "nachm. 12:00:00"},
        {&h12first, 19, 45, 0, "nachm. 7:45:00"},
        {&emptyBits, 15, 4, 3, "3:04:03 pm"}, // missing settings take the defaults
        {&emptyBits, 3, 4, 3, "3:04:03 am"},
        {&h24zero, 24, 0, 0, "00:00:00"},
    };
    // The hour is reduced before it is written: on the 12-hour clock 21 gives 9 with PM and 0
    // gives 12 with AM, while 24 on the 24-hour clock gives 00. Minutes and seconds keep two
    // digits even where the hour is not padded, as in 0.07.07.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatTimeText(*c.f, c.h, c.m, c.s), c.text);
    }
}

bool Installed(const char* name) {
    // newlocale builds a separate object and leaves the process's own locale alone. It gives zero
    // for a locale that cannot be loaded, and then there is nothing to free.
    const locale_t loc = ::newlocale(LC_TIME_MASK, name, locale_t(0));
    if (loc == locale_t(0))
        return false;
    ::freelocale(loc);
    return true;
}

// A name the system does not have gives the same form as C, not the 12-hour defaults of a plain
// TimeFormat.
TEST(TimeFormatFromLocale, CLocaleIs24HourWithLeadingZeros) {
    for (const char* name : {"C", "POSIX", "xx_NOWHERE.UTF-8"}) {
        SCOPED_TRACE(name);
        const TimeFormat f = TimeFormatFromLocale(name);
        EXPECT_FALSE(f.twelveHour);
        EXPECT_TRUE(f.leadingZero);
        EXPECT_EQ(f.separator, ":");
        EXPECT_EQ(FormatTimeText(f, 14, 5, 9), "14:05:09");
        // Hour 14 cannot show the padding; hour 7 can.
        EXPECT_EQ(FormatTimeText(f, 7, 5, 9), "07:05:09");
    }
}

// The locale's own time format decides between 12 and 24 hours: en_GB stays at 24 though its
// T_FMT_AMPM has 12. A space-padded hour (%k, %l) comes out with no padding at all, hence 7:05:09
// for bg_BG and so_SO.
TEST(TimeFormatFromLocale, InstalledLocalesGiveTheirTimeText) {
    struct Case {
        const char* locale;
        int h, m, s;
        const char* text;
    } cases[] = {
        {"en_US.UTF-8", 14, 5, 9, "02:05:09 PM"}, // %r, through T_FMT_AMPM
        {"en_US.UTF-8", 0, 0, 0, "12:00:00 AM"},
        {"en_US.UTF-8", 12, 0, 0, "12:00:00 PM"},
        {"de_DE.UTF-8", 14, 5, 9, "14:05:09"}, // %T
        {"de_DE.UTF-8", 7, 5, 9, "07:05:09"},
        {"en_GB.UTF-8", 7, 5, 9, "07:05:09"},          // %T although T_FMT_AMPM is 12-hour
        {"fi_FI.UTF-8", 7, 5, 9, "07.05.09"},          // %H.%M.%S
        {"bg_BG.UTF-8", 7, 5, 9, "7:05:09"},           // %k
        {"so_SO.UTF-8", 7, 5, 9, "7:05:09 subaxnimo"}, // %l ... %p
        {"so_SO.UTF-8", 19, 5, 9, "7:05:09 galabnimo"},
        {"ta_IN.UTF-8", 14, 5, 9, "\xE0\xAE\xAE\xE0\xAE\xBE\xE0\xAE\xB2\xE0\xAF\x88 02:05:09"},
        {"my_MM.UTF-8", 1, 2, 3,
         "01:02:03 \xE1\x80\x94\xE1\x80\xB6\xE1\x80\x94\xE1\x80\x80\xE1\x80\xBA"}, // %OI
        // Outside UTF-8 the texts come decoded: "μμ" is EC EC and "πμ" F0 EC in ISO-8859-7.
        {"el_GR.ISO-8859-7", 14, 5, 9, "02:05:09 \xCE\xBC\xCE\xBC"},
        {"el_GR.ISO-8859-7", 9, 5, 9, "09:05:09 \xCF\x80\xCE\xBC"},
        {"de_DE.ISO-8859-1", 14, 5, 9, "14:05:09"},
    };
    // Counts the rows really run: a missing locale drops just its own rows, and none at all makes
    // the test a skip.
    int tested = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        if (!Installed(c.locale))
            continue;
        ++tested;
        EXPECT_EQ(FormatTimeText(TimeFormatFromLocale(c.locale), c.h, c.m, c.s), c.text);
    }
    if (tested == 0)
        GTEST_SKIP() << "no test locale installed (Debian package locales-all)";
}

// Formats that put a different mark after hours, minutes and seconds ("%H時%M分%S秒") have no
// one separator and take ":"; one without seconds keeps the text between hours and minutes.
TEST(TimeFormatFromLocale, MarksAfterEachPartGiveTheDefaultSeparator) {
    struct Case {
        const char* locale;
        int h;
        const char* text;
    } cases[] = {
        {"zh_CN.UTF-8", 14, "14:05:09"}, // %H时%M分%S秒
        {"zh_CN.UTF-8", 7, "07:05:09"},
        {"zh_CN", 14, "14:05:09"}, // the same in GB2312
        {"zh_CN.GB18030", 14, "14:05:09"},
        {"zh_TW.UTF-8", 14, "14:05:09"}, // %H時%M分%S秒
        {"zh_TW", 14, "14:05:09"},       // Big5
        {"zh_TW.EUC-TW", 14, "14:05:09"},
        {"ja_JP.UTF-8", 14, "14:05:09"}, // %H時%M分%S秒
        {"ja_JP.UTF-8", 0, "00:05:09"},
        {"ja_JP.eucJP", 14, "14:05:09"},
        {"ko_KR.UTF-8", 14, "14:05:09"}, // %H시 %M분 %S초
        {"ko_KR.eucKR", 14, "14:05:09"},
        {"bo_CN", 14, "14:05:09"}, // ཆུ་ཚོད%Hཀསར་མ%Mཀསར་ཆ%S
        {"bo_CN", 7, "07:05:09"},
        {"zh_HK.UTF-8", 14, "\xE4\xB8\x8B\xE5\x8D\x88 02:05:09"}, // %p %I時%M分%S秒 %Z
        {"zh_HK.UTF-8", 9, "\xE4\xB8\x8A\xE5\x8D\x88 09:05:09"},
        {"zh_HK", 14, "\xE4\xB8\x8B\xE5\x8D\x88 02:05:09"}, // the same in BIG5-HKSCS
        {"nb_NO.UTF-8", 14, "14.05.09"}, // kl. %H.%M %z: no seconds, its one separator
        {"nb_NO.UTF-8", 7, "07.05.09"},
        {"nb_NO", 14, "14.05.09"},
        {"fi_FI.UTF-8", 14, "14.05.09"}, // %H.%M.%S: the same text before both
    };
    int tested = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        if (!Installed(c.locale))
            continue;
        ++tested;
        EXPECT_EQ(FormatTimeText(TimeFormatFromLocale(c.locale), c.h, 5, 9), c.text);
    }
    if (tested == 0)
        GTEST_SKIP() << "no test locale installed (Debian package locales-all)";
}

// One missing piece does not undo the rest: ms_MY has no designators and gets am and pm, but keeps
// its padded hour, where the full defaults would write 2:05:09 pm.
TEST(TimeFormatFromLocale, GapsInTheLocaleTakeTheDefaults) {
    struct Case {
        const char* locale;
        int h;
        const char* text;
    } cases[] = {
        {"ms_MY.UTF-8", 14, "02:05:09 pm"}, // 12-hour with empty designators
        {"ms_MY.UTF-8", 9, "09:05:09 am"},
        {"gd_GB.UTF-8", 14, "02:05:09 f"}, // %r with an empty T_FMT_AMPM
        {"ar_SA.UTF-8", 9, "9:05:09"},     // 24-hour without designators
    };
    int tested = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        if (!Installed(c.locale))
            continue;
        ++tested;
        EXPECT_EQ(FormatTimeText(TimeFormatFromLocale(c.locale), c.h, 5, 9), c.text);
    }
    if (tested == 0)
        GTEST_SKIP() << "no test locale installed (Debian package locales-all)";
}

// Sets LC_ALL for one test and puts the old value back.
class LcAllEnv : public ::testing::Test {
protected:
    // The value is copied, since the pointer from getenv may not outlive the setenv calls in the
    // test. FHad keeps a variable that was unset apart from one set to nothing.
    LcAllEnv() {
        if (const char* v = std::getenv("LC_ALL"))
            FSaved = v, FHad = true;
    }
    // Runs after a failed or skipped test too, so later tests find the environment as it was.
    ~LcAllEnv() override {
        if (FHad)
            ::setenv("LC_ALL", FSaved.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

private:
    std::string FSaved;
    bool FHad = false;
};

// Makes the same call after each change of LC_ALL, so a format kept from the first call would fail
// the second.
TEST_F(LcAllEnv, EmptyNameTakesTheUsersLocaleFromTheEnvironment) {
    // de_DE gives the same text as C, so its check would tell little without the locale installed.
    if (!Installed("en_US.UTF-8") || !Installed("de_DE.UTF-8"))
        GTEST_SKIP() << "en_US.UTF-8 and de_DE.UTF-8 are needed (Debian package locales-all)";
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(FormatTimeText(TimeFormatFromLocale(""), 14, 5, 9), "02:05:09 PM");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(FormatTimeText(TimeFormatFromLocale(""), 14, 5, 9), "14:05:09");
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(FormatTimeText(TimeFormatFromLocale(""), 14, 5, 9), "14:05:09");
}

} // namespace
