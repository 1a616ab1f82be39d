// The bound on unread received text, on texts small enough to read: what it keeps and drops.
#include "sensor/SensorLinkLines.h"

#include <gtest/gtest.h>

namespace {
// An awaited of 0 means no reply is awaited; continues means the text begins inside a line already
// under way. Except for the over-long case, what is left after a cut is at most half the limit:
// with 24, "v 1", "55555" and "6" make 11 bytes with their CRs, and "44444" goes although 17 would
// still fit.
TEST(BoundRxTextTest, DropsOldDataLinesFirstAndKeepsTheAwaitedReply) {
    struct Case {
        const char* name;
        std::string text;
        size_t limit;
        char awaited;
        bool continues;
        std::string kept;
    };
    // Must be well over 128, the length it shrinks to. That rest is longer than the limit of 100,
    // as a shorter one might pass for a proper line.
    const std::string longData(200, '5');
    const Case cases[] = {
        {"under the limit: untouched", "1\r\n2\r\n", 40, 0, false, "1\r\n2\r\n"},
        {"data lines go before replies", "11111\r22222\rv 1\r33333\r44444\r55555\r6", 24, 0, false,
         "v 1\r55555\r6"},
        {"the awaited reply outlives other replies", "e 1\ru 2\rd 25\r1\r2\r3\r4\r5\r6\r7\r", 12,
         'd', false, "d 25\r"},
        {"only the oldest copy of the awaited reply is sure to stay",
         "t 0\rt 1\rt 2\rt 3\rt 4\rt 5\r", 12, 't', false, "t 0\r"},
        {"a void line is dropped like a data line",
         std::string("7\0"
                     "7\rv 1\r88888888\r9",
                     18),
         16, 0, false, "v 1\r9"},
        {"over-long lines shrink but stay over-long, LF bytes go",
         longData + "\r\n" + longData + "x", 100, 0, false, std::string(128, '5')},
        {"the head of a continued line stays with its CR", "123\r4\r5\r6\r7\r8\r9\r", 8, 0, true,
         "123\r"},
    };
    for (const auto& c : cases) {
        std::string text = "xx" + c.text; // the bound works from `from` on
        BoundRxText(text, 2, c.limit, c.awaited, c.continues);
        EXPECT_EQ(text, "xx" + c.kept) << c.name;
    }
}

TEST(BoundRxTextTest, LinesAreScannedAndClassified) {
    // The length 14 carries the string past its NUL, and the literal is split there so that \0 and
    // 5 are not read as one octal escape.
    const std::string text = std::string("12\n3\rt 1\r4\0"
                                         "5\r\r",
                                         14) +
                             std::string(128, 'x') + "\r9";
    std::vector<TRxLineKind> kinds;
    std::vector<int> counts;
    TRxLine l;
    size_t pos = 0;
    // l.end is the CR's index, so the next line starts one behind it. The scan ends at text
    // without a CR, with pos at 14 + 128 + 1 = 143, the "9".
    for (; ScanRxLine(text, pos, l); pos = l.end + 1) {
        kinds.push_back(KindOf(l));
        counts.push_back(l.count);
    }
    EXPECT_EQ(kinds,
              (std::vector<TRxLineKind>{TRxLineKind::Data, TRxLineKind::Reply, TRxLineKind::Void,
                                        TRxLineKind::Data, TRxLineKind::OverLong}));
    // LF and NUL are not counted: "12", LF, "3" gives 3, and "4", NUL, "5" gives 2. The empty line
    // gives 0 and is still Data.
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 2, 0, 128}));
    EXPECT_EQ(text.substr(pos), "9"); // the unfinished line is not a line yet
}
} // namespace
