// What a screen reader hears of the text around an offset of the log window's text control: the
// character, word, sentence, line and paragraph before, at and after it, as Qt's own rules have
// them for the whole text, and lines as the rows the operator sees.
#include "tests/log/LogA11yFixture.h"

#include <set>
#include <vector>

namespace {

// A log longer than the few lines around an offset that the answers look at, with the cases
// where the answer lies further away: runs of empty lines, a sentence over a line break, blanks
// at a line's start, no line break at the end.
QString TrickyLog(TA11yLog& a) {
    a.Lines(12);
    a.Memo()->AppendLine(QStringLiteral("\n\n\n"));
    a.Memo()->AppendLine(QStringLiteral("First sentence. Second one, over\na break! Third\n"));
    a.Memo()->AppendLine(QStringLiteral("  spaced   out  \n\n"));
    a.Lines(12);
    a.Memo()->AppendLine(QStringLiteral("no break at the end"));
    return a.f.Text();
}

using TAround = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                      int*) const;

} // namespace

TEST(LogMemoAccessible, TextAroundAnOffsetIsQtsOwnAnswerForTheWholeText) {
    TA11yLog a;
    QAccessibleTextInterface* t = a.Text();
    ASSERT_NE(t, nullptr);
    const QString text = TrickyLog(a);
    const TAccessiblePlainText whole(text); // Qt's own answers over the whole text
    // Wide enough that no line wraps: the rows of the view are then the text's lines.
    a.f.Form()->resize(1600, a.f.Form()->height());
    for (int i = 0; i < 100 && a.Memo()->viewport()->width() < 1000; ++i)
        QTest::qWait(10);
    ASSERT_GE(a.Memo()->viewport()->width(), 1000);

    // Qt's own "at" of words and sentences never returns at some offsets (the text's end, some
    // starts): those two are shown by the next test instead.
    const struct {
        const char* side;
        TAround call;
        std::vector<QAccessible::TextBoundaryType> types;
    } sides[] = {
        {"before",
         &QAccessibleTextInterface::textBeforeOffset,
         {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
          QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary}},
        {"at",
         &QAccessibleTextInterface::textAtOffset,
         {QAccessible::CharBoundary, QAccessible::ParagraphBoundary, QAccessible::LineBoundary,
          QAccessible::NoBoundary}},
        {"after",
         &QAccessibleTextInterface::textAfterOffset,
         {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
          QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary}},
    };
    for (int offset = -1; offset <= text.size() + 1; ++offset) {
        for (const auto& side : sides) {
            for (QAccessible::TextBoundaryType type : side.types) {
                int ws = -7, we = -7, gs = -7, ge = -7;
                const QString want = (whole.*side.call)(offset, type, &ws, &we);
                const QString got = (t->*side.call)(offset, type, &gs, &ge);
                ASSERT_EQ(got, want) << side.side << " " << offset << " type " << int(type);
                ASSERT_EQ(std::make_pair(gs, ge), std::make_pair(ws, we))
                    << side.side << " " << offset << " type " << int(type);
            }
        }
    }
}

TEST(LogMemoAccessible, TheWordAndSentenceAtAnOffsetLieBetweenTheOnesBeforeAndAfter) {
    TA11yLog a;
    QAccessibleTextInterface* t = a.Text();
    ASSERT_NE(t, nullptr);
    const QString text = TrickyLog(a);
    const int first = text.indexOf(QStringLiteral("First")), spaced = text.indexOf("  spaced");
    const int end = text.size();
    const struct {
        const char* what;
        QAccessible::TextBoundaryType type;
        int offset;
        QString want;
        int start;
    } cases[] = {
        {"inside a word", QAccessible::WordBoundary, first + 2, "First", first},
        {"on a word's start", QAccessible::WordBoundary, first, "First", first},
        {"blanks after a line break", QAccessible::WordBoundary, spaced, "\n  ", spaced - 1},
        {"between words", QAccessible::WordBoundary, spaced + 9, "   ", spaced + 8},
        {"the text's end", QAccessible::WordBoundary, end, "", end},
        {"the end as -1", QAccessible::WordBoundary, -1, "", end},
        {"a sentence", QAccessible::SentenceBoundary, first + 3, "First sentence. ", first},
        {"up to a line break", QAccessible::SentenceBoundary, first + 20, "Second one, over\n",
         first + 16},
        {"after a line break", QAccessible::SentenceBoundary, first + 34, "a break! ", first + 33},
        {"the last sentence", QAccessible::SentenceBoundary, end - 3, "no break at the end",
         end - 19},
        {"a sentence at the end", QAccessible::SentenceBoundary, end, "", end},
    };
    for (const auto& c : cases) {
        int s = -7, e = -7;
        EXPECT_EQ(t->textAtOffset(c.offset, c.type, &s, &e), c.want) << c.what;
        EXPECT_EQ(std::make_pair(s, e), std::make_pair(c.start, c.start + int(c.want.size())))
            << c.what;
    }
    // Everywhere inside the text, the item at an offset ends where the one after it starts and
    // starts where the one before it ends (Qt's own answers, which do return).
    for (QAccessible::TextBoundaryType type :
         {QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
        for (int offset = 0; offset < end; ++offset) {
            int s = -1, e = -1, bs = -1, be = -1, as = -1, ae = -1;
            const QString at = t->textAtOffset(offset, type, &s, &e);
            EXPECT_EQ(at, text.mid(s, e - s)) << offset;
            EXPECT_TRUE(s <= offset && offset < e) << offset << " type " << int(type);
            t->textBeforeOffset(offset, type, &bs, &be);
            t->textAfterOffset(offset, type, &as, &ae);
            if (be >= 0) {
                EXPECT_EQ(be, s) << "before " << offset << " type " << int(type);
            }
            if (as >= 0) {
                EXPECT_EQ(as, e) << "after " << offset << " type " << int(type);
            }
        }
    }
}

TEST(LogMemoAccessible, LinesAreTheRowsTheOperatorSeesAndMovesBy) {
    TA11yLog a;
    QAccessibleTextInterface* t = a.Text();
    ASSERT_NE(t, nullptr);
    a.WithWrappedLine();
    const QString text = a.f.Text();
    const int from = text.indexOf(TA11yLog::WrappedLine), to = from + TA11yLog::WrappedLine.size();
    const auto top = [&](int pos) { return t->characterRect(pos).top(); };

    // The rows of the wrapped line, each all on one height, one under the other, end to end.
    std::vector<std::pair<int, int>> rows;
    for (int offset = from; offset < to; ++offset) {
        int s = -1, e = -1;
        const QString row = t->textAtOffset(offset, QAccessible::LineBoundary, &s, &e);
        ASSERT_TRUE(s <= offset && offset < e) << offset;
        EXPECT_EQ(row, text.mid(s, e - s));
        EXPECT_EQ(top(offset), top(s)) << offset;
        if (rows.empty() || rows.back() != std::make_pair(s, e))
            rows.emplace_back(s, e);
    }
    ASSERT_GE(rows.size(), size_t(3));
    EXPECT_EQ(rows.front().first, from);
    EXPECT_EQ(rows.back().second, to) << "the last row holds the line break";
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, rows[i - 1].second);
        EXPECT_GT(top(rows[i].first), top(rows[i - 1].first));
    }

    // Before and after are the neighbouring rows, also across the line's own ends.
    const auto around = [&](TAround call, int offset) {
        int s = -1, e = -1;
        (t->*call)(offset, QAccessible::LineBoundary, &s, &e);
        return std::make_pair(s, e);
    };
    EXPECT_EQ(around(&QAccessibleTextInterface::textBeforeOffset, rows[1].first + 1), rows[0]);
    EXPECT_EQ(around(&QAccessibleTextInterface::textAfterOffset, rows[0].first), rows[1]);
    const int previous = text.lastIndexOf('\n', from - 2) + 1;
    EXPECT_EQ(around(&QAccessibleTextInterface::textBeforeOffset, from),
              std::make_pair(previous, from));
    EXPECT_EQ(around(&QAccessibleTextInterface::textAfterOffset, to - 1),
              std::make_pair(to, int(text.indexOf('\n', to)) + 1));
    EXPECT_EQ(around(&QAccessibleTextInterface::textAfterOffset, text.size()),
              std::make_pair(-1, -1))
        << "nothing after the last row";

    // The down key goes to the row after; a paragraph is the whole line.
    a.Memo()->SetCaret(rows[0].first + 1);
    QTest::keyClick(a.Memo(), Qt::Key_Down);
    EXPECT_EQ(around(&QAccessibleTextInterface::textAtOffset, t->cursorPosition()), rows[1]);
    int s = -1, e = -1;
    t->textAtOffset(rows[1].first, QAccessible::ParagraphBoundary, &s, &e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(from, to));
}
