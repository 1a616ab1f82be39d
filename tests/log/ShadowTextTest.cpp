// The log window's compact copy of its text: after any run of edits it reads back exactly what a
// plain string given the same edits holds, narrow or wide.
#include "log/ShadowText.h"

#include <gtest/gtest.h>

namespace {

const QChar Line = QChar::LineSeparator;
const QChar Block = QChar::ParagraphSeparator;

TEST(ShadowText, ReadsBackWhatAPlainStringHoldsAfterTheSameEdits) {
    struct Edit {
        qsizetype pos, count;
        QString text;
    };
    const struct {
        const char* what;
        QString start;
        std::vector<Edit> edits;
        bool wide;
    } cases[] = {
        {"logged lines appended",
         QString(Block),
         {{0, 0, QStringLiteral("12:00:00 100V") + Line},
          {14, 0, QStringLiteral("12:00:01 101V") + Block}},
         false},
        {"typed, deleted and replaced in the middle",
         QStringLiteral("12:00:00 100V") + Line + QStringLiteral("12:00:01 OVER RANGE") + Block,
         {{3, 0, QStringLiteral("abc")},
          {10, 8, QString()},
          {0, 2, QStringLiteral("\u00FC\u00E9")}},
         false},
        {"a character beyond Latin-1 widens, earlier text kept",
         QStringLiteral("- - - ") + Line + Block,
         {{2, 1, QStringLiteral("\u96FB")}, {0, 0, QStringLiteral("x")}, {5, 2, QString()}},
         true},
        {"the control characters that stand for breaks widen",
         QStringLiteral("ab") + Block,
         {{1, 0, QStringLiteral("\u001F")}, {3, 0, QStringLiteral("\u001E")}},
         true},
        {"wide from the start", QStringLiteral("\u505C\u6B62") + Block, {{1, 1, QString()}}, true},
    };
    for (const auto& c : cases) {
        TShadowText shadow;
        shadow.Assign(c.start);
        QString expected = c.start;
        for (const Edit& e : c.edits) {
            shadow.Replace(e.pos, e.count, e.text);
            expected.replace(e.pos, e.count, e.text);
            ASSERT_EQ(shadow.Size(), expected.size()) << c.what;
            EXPECT_EQ(shadow.Mid(0, shadow.Size()), expected) << c.what;
        }
        EXPECT_EQ(shadow.IsWide(), c.wide) << c.what;
        // Pieces cut to the text's end, as the undo asks for them.
        for (qsizetype pos = 0; pos <= expected.size() + 1; ++pos)
            EXPECT_EQ(shadow.Mid(pos, 3), expected.mid(pos, 3)) << c.what << " at " << pos;
    }
}

} // namespace
