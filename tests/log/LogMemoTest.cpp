// The log window's text control as the operator meets it: wrapping at its width and the keys.
#include "tests/log/LogFixture.h"
#include "tests/log/LogMemoFixture.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// One line without a break and with single blanks between its words, so each row end the tests see
// comes from wrapping alone.
const QString Words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa "
                                     "lambda mu nu xi omicron pi rho sigma tau upsilon phi chi "
                                     "psi omega");

// --- wrapping -------------------------------------------------------------------------------

TEST(LogMemoWrap, LongTypedLineWrapsAtBlanksWithinTheWidth) {
    TMemoFixture m;
    m.Type(Words);
    ASSERT_EQ(m.Text(), Words);
    EXPECT_FALSE(m.Memo()->horizontalScrollBar()->isVisible());
    // A maximum of 0 means there is nothing to scroll to sideways, even if the bar is merely
    // hidden.
    EXPECT_EQ(m.Memo()->horizontalScrollBar()->maximum(), 0);

    // End and Down walk the rows: each End stops before the blank the row broke at, and each
    // row is lower than the one before.
    m.Key(Qt::Key_Home, Qt::ControlModifier);
    int lastTop = -1;
    int row = 0;
    // The bound of 20 ends the walk if End and Down stop making progress; the check of the caret
    // behind the loop then fails. On leaving at the text's end, row is the index of the last row,
    // so 2 means three rows.
    for (; row < 20; ++row) {
        m.Key(Qt::Key_End);
        const QRect caret = m.Memo()->CaretRect();
        ASSERT_FALSE(caret.isEmpty());
        EXPECT_GT(caret.top(), lastTop) << "row " << row;
        EXPECT_LE(caret.right(), m.View()->width()) << "row " << row;
        lastTop = caret.top();
        if (m.Caret() == Words.size())
            break;
        EXPECT_EQ(Words.at(m.Caret()), QLatin1Char(' ')) << "row " << row << " ends in a word";
        m.Key(Qt::Key_Down);
    }
    EXPECT_GE(row, 2) << "fewer than three rows";
    EXPECT_EQ(m.Caret(), Words.size());

    // Includes the position behind the last character. ASSERT stops at the first position that is
    // too far right instead of reporting every one after it.
    for (qint64 pos = 0; pos <= Words.size(); ++pos)
        ASSERT_LE(m.RectAt(pos).right(), m.View()->width()) << "position " << pos;
}

TEST(LogMemoWrap, WordLongerThanTheWidthWrapsAnywhere) {
    TMemoFixture m;
    // Without a blank there is no place to break between words, so the rows have to split the word
    // itself.
    const QString word(120, QLatin1Char('x'));
    m.Type(word);
    const QList<int> rows = m.RowsOf(0, word.size());
    EXPECT_GE(rows.size(), 3);
    for (qint64 pos = 0; pos <= word.size(); ++pos)
        ASSERT_LE(m.RectAt(pos).right(), m.View()->width()) << "position " << pos;
    // Each full row holds a part of the word: End on the first row stops inside it.
    m.Key(Qt::Key_Home, Qt::ControlModifier);
    m.Key(Qt::Key_End);
    // More than a few characters must fit on the row, so a break after every one or two would fail
    // too.
    EXPECT_GT(m.Caret(), 5);
    EXPECT_LT(m.Caret(), word.size());
}

TEST(LogMemoWrap, RowsFollowTheWidthAfterAResize) {
    TMemoFixture m;
    m.Type(Words);
    // The row counts are only compared with each other, not with fixed numbers, which would depend
    // on the font's widths.
    const int atStart = int(m.RowsOf(0, Words.size()).size());

    m.Memo()->resize(480, 180);
    const int wider = int(m.RowsOf(0, Words.size()).size());
    EXPECT_LT(wider, atStart);
    for (qint64 pos = 0; pos <= Words.size(); ++pos)
        ASSERT_LE(m.RectAt(pos).right(), m.View()->width()) << "position " << pos;

    // Narrower than at the start, not just back to the first width, so rows have to be split
    // further than they were when typed.
    m.Memo()->resize(130, 180);
    const int narrower = int(m.RowsOf(0, Words.size()).size());
    EXPECT_GT(narrower, atStart);
    for (qint64 pos = 0; pos <= Words.size(); ++pos)
        ASSERT_LE(m.RectAt(pos).right(), m.View()->width()) << "position " << pos;
    // Wrapping must leave no breaks in the text, whatever widths it went through.
    EXPECT_EQ(m.Text(), Words);
}

TEST(LogMemoWrap, InTheLogWindowATypedLineWrapsOnScreenAndIsSavedAsOneLine) {
    TLocaleEnv locale("C.UTF-8");
    ASSERT_TRUE(locale.Available());
    TTempDir dir(false);
    TLogFixture f;
    f.N3->trigger();
    f.N8->trigger();
    TLogMemo* memo = f.Memo();
    memo->setFocus();
    // Typing at the very start and ending with Return pushes the line already logged down to index
    // 1, where it is read back below.
    memo->SetCaret(0);
    TypeInto(memo, Words);
    QTest::keyClick(memo, Qt::Key_Return);
    const QString logged = f.Lines().value(1);
    ASSERT_EQ(f.Text(), Words + QStringLiteral("\n") + logged + QStringLiteral("\n"));

    EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(memo->verticalScrollBar()->isVisible());
    QList<int> rows;
    // Rows are counted by hand, as RowsOf belongs to the fixture with a memo of its own and this
    // memo is the log window's. The loop leaves the caret at the end of the typed line.
    for (qint64 pos = 0; pos <= Words.size(); ++pos) {
        memo->SetCaret(pos);
        const QRect caret = memo->CaretRect();
        ASSERT_LE(caret.right(), memo->viewport()->width()) << "position " << pos;
        if (!rows.contains(caret.top()))
            rows << caret.top();
    }
    EXPECT_GE(rows.size(), 4);

    // The rows are the window's; the file has the line as it was typed.
    const std::string path = dir.File("wrapped.log");
    // The driver is made before the save is triggered, so that it is there when the dialog opens.
    auto dialog = TSaveDialogDriver::Accept(QString::fromStdString(path));
    f.Save1->trigger();
    ASSERT_TRUE(dialog.Seen());
    // The file has one line end for the typed line and one for the logged line, each as CR LF
    // where the memo's text has a single LF. A row break written out would make the bytes differ.
    EXPECT_EQ(ReadFileBytes(path),
              (Words + QStringLiteral("\r\n") + logged + QStringLiteral("\r\n")).toStdString());
}

// --- keys -----------------------------------------------------------------------------------

struct TPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// One row of a table: a text, where caret and anchor start, the keys pressed in order, and what
// text, caret and anchor must be afterwards. With "Shift+Left over a break", the caret goes from
// 11 to 10 and the anchor stays at 11.
struct TKeyCase {
    const char* what;
    QString text;
    qint64 caret, anchor; // where the operator starts (anchor -1: no selection)
    std::vector<TPress> presses;
    QString wantText;
    qint64 wantCaret, wantAnchor; // wantAnchor -1: the caret's place
};

void RunKeyCases(const std::vector<TKeyCase>& cases) {
    for (const TKeyCase& c : cases) {
        // Each case gets a new memo, so neither a kept column nor undo steps reach the next one.
        TMemoFixture m;
        m.Append(c.text);
        m.Memo()->SetCaret(c.caret, c.anchor);
        for (const TPress& p : c.presses)
            m.Key(p.key, p.modifiers);
        EXPECT_EQ(m.Text(), c.wantText) << c.what;
        EXPECT_EQ(m.Caret(), c.wantCaret) << c.what;
        // Without a selection the anchor must stand at the caret, so -1 is checked as wantCaret.
        // EXPECT lets the remaining cases run after a failure.
        EXPECT_EQ(m.Anchor(), c.wantAnchor < 0 ? c.wantCaret : c.wantAnchor) << c.what;
    }
}

// In DigitLines the lines start at 0, 11 and 14 and end at 10, 13 and 24. Down from 7 lands on 13,
// since the middle line has only two characters, and a second Down returns to column 7 at 14 + 7 =
// 21. Up on the first line goes to 0 and Down on the last to 24. With a selection, plain Left and
// Right go to its ends instead of moving by one: caret 2 and anchor 6 give 6 on Right, not 3.
TEST(LogMemoKeys, CaretMovesOverLineBreaksAndKeepsItsColumn) {
    const auto sh = Qt::ShiftModifier;
    const auto ctl = Qt::ControlModifier;
    const QString& t = DigitLines;
    // "beta" starts at 6: Ctrl+Right from 0 stops there, behind the blank, and Ctrl+Left from the
    // end at 10 stops there too.
    const QString w = QStringLiteral("alpha beta");
    RunKeyCases({
        {"Right at a line's end", t, 10, -1, {{Qt::Key_Right}}, t, 11, -1},
        {"Left at a line's start", t, 11, -1, {{Qt::Key_Left}}, t, 10, -1},
        {"Right at the text's end", t, 24, -1, {{Qt::Key_Right}}, t, 24, -1},
        {"Left at the text's start", t, 0, -1, {{Qt::Key_Left}}, t, 0, -1},
        {"Down onto a shorter line", t, 7, -1, {{Qt::Key_Down}}, t, 13, -1},
        {"Down, Down keeps the column", t, 7, -1, {{Qt::Key_Down}, {Qt::Key_Down}}, t, 21, -1},
        {"Up, Up keeps the column", t, 21, -1, {{Qt::Key_Up}, {Qt::Key_Up}}, t, 7, -1},
        {"Up on the first line", t, 4, -1, {{Qt::Key_Up}}, t, 0, -1},
        {"Down on the last line", t, 18, -1, {{Qt::Key_Down}}, t, 24, -1},
        {"Home", t, 17, -1, {{Qt::Key_Home}}, t, 14, -1},
        {"End", t, 17, -1, {{Qt::Key_End}}, t, 24, -1},
        {"Ctrl+Home", t, 17, -1, {{Qt::Key_Home, ctl}}, t, 0, -1},
        {"Ctrl+End", t, 3, -1, {{Qt::Key_End, ctl}}, t, 24, -1},
        {"Right collapses a selection to its end", t, 2, 6, {{Qt::Key_Right}}, t, 6, -1},
        {"Left collapses a selection to its start", t, 6, 2, {{Qt::Key_Left}}, t, 2, -1},
        {"Shift+Right selects", t, 9, -1, {{Qt::Key_Right, sh}, {Qt::Key_Right, sh}}, t, 11, 9},
        {"Shift+Left over a break", t, 11, -1, {{Qt::Key_Left, sh}}, t, 10, 11},
        {"Shift+Down, Down", t, 7, -1, {{Qt::Key_Down, sh}, {Qt::Key_Down, sh}}, t, 21, 7},
        {"Shift+Up", t, 21, -1, {{Qt::Key_Up, sh}}, t, 13, 21},
        {"Shift+End", t, 3, -1, {{Qt::Key_End, sh}}, t, 10, 3},
        {"Shift+Home", t, 17, -1, {{Qt::Key_Home, sh}}, t, 14, 17},
        {"Shift+Ctrl+End", t, 3, -1, {{Qt::Key_End, sh | ctl}}, t, 24, 3},
        {"Shift+Ctrl+Home", t, 17, -1, {{Qt::Key_Home, sh | ctl}}, t, 0, 17},
        {"Ctrl+Right goes by words", w, 0, -1, {{Qt::Key_Right, ctl}}, w, 6, -1},
        {"Ctrl+Left goes by words", w, 10, -1, {{Qt::Key_Left, ctl}}, w, 6, -1},
    });
}

// In "ab\ncd" the break is at 2: Backspace at 3 and Delete at 2 both remove it and leave the caret
// at 2. At the text's ends, 0 and 5, the keys change nothing. A selection is removed whole by
// either key, whichever way it runs: 1 to 4 leaves "ad" with the caret at 1.
TEST(LogMemoKeys, EditingKeysJoinSplitAndDelete) {
    const auto ctl = Qt::ControlModifier;
    const auto bs = Qt::Key_Backspace, del = Qt::Key_Delete;
    const QString ab = QStringLiteral("ab\ncd"), abcd = QStringLiteral("abcd");
    const QString ad = QStringLiteral("ad"), abXX = QStringLiteral("abXXcd");
    // The words start at 0, 6 and 11. Ctrl+Backspace at 8 removes only "be", from the word's start
    // to the caret, and leaves the caret at 6. Ctrl+Delete at 0 takes "alpha" together with the
    // blank behind it, so "beta gamma" is left.
    const QString w = QStringLiteral("alpha beta gamma");
    const QString w2 = QStringLiteral("alpha beta "), wta = QStringLiteral("alpha ta gamma");
    const QString bg = QStringLiteral("beta gamma");
    RunKeyCases({
        {"Backspace at a line's start joins", ab, 3, -1, {{bs}}, abcd, 2, -1},
        {"Delete at a line's end joins", ab, 2, -1, {{del}}, abcd, 2, -1},
        {"Backspace at the text's start", ab, 0, -1, {{bs}}, ab, 0, -1},
        {"Delete at the text's end", ab, 5, -1, {{del}}, ab, 5, -1},
        {"Backspace in a line", ab, 2, -1, {{bs}}, QStringLiteral("a\ncd"), 1, -1},
        {"Delete takes the selection over a break", ab, 4, 1, {{del}}, ad, 1, -1},
        {"Backspace takes the selection", ab, 1, 4, {{bs}}, ad, 1, -1},
        {"Tab types a tab", abcd, 2, -1, {{Qt::Key_Tab}}, QStringLiteral("ab\tcd"), 3, -1},
        {"Enter inserts a line break", abcd, 2, -1, {{Qt::Key_Return}}, ab, 3, -1},
        {"Enter on the keypad", abcd, 2, -1, {{Qt::Key_Enter, Qt::KeypadModifier}}, ab, 3, -1},
        {"Enter replaces the selection", abXX, 4, 2, {{Qt::Key_Return}}, ab, 3, -1},
        {"Ctrl+Backspace takes the word before", w, 16, -1, {{bs, ctl}}, w2, 11, -1},
        {"Ctrl+Backspace inside a word", w, 8, -1, {{bs, ctl}}, wta, 6, -1},
        {"Ctrl+Delete takes the word behind", w, 0, -1, {{del, ctl}}, bg, 0, -1},
        {"Ctrl+Delete at a line's end joins", ab, 2, -1, {{del, ctl}}, abcd, 2, -1},
        {"Ctrl+Backspace at a line's start joins", ab, 3, -1, {{bs, ctl}}, abcd, 2, -1},
    });
}

TEST(LogMemoKeys, HomeAndEndStayOnTheirWrappedRow) {
    TMemoFixture m;
    m.Type(Words);
    const QList<int> rows = m.RowsOf(0, Words.size());
    // The search below needs a second row to stop at, and the last check needs a third.
    ASSERT_GE(rows.size(), 3);
    const int left = m.RectAt(0).left();
    // Somewhere in the middle of the second row.
    qint64 inRow = 0;
    // Finds the first position that is on the second row together with the one three further on.
    // Adding 2 then puts the caret past the row's start and before its end, so Home and End both
    // have to move it.
    while (m.RectAt(inRow).top() != rows[1] || m.RectAt(inRow + 3).top() != rows[1])
        ++inRow;
    inRow += 2;
    m.Memo()->SetCaret(inRow);

    m.Key(Qt::Key_Home);
    const qint64 rowStart = m.Caret();
    EXPECT_LT(rowStart, inRow);
    EXPECT_EQ(m.Memo()->CaretRect().top(), rows[1]);
    EXPECT_EQ(m.Memo()->CaretRect().left(), left);
    // The blank at a break belongs to the row it ends, so the next row starts right behind it.
    EXPECT_EQ(Words.at(rowStart - 1), QLatin1Char(' ')); // the blank the first row broke at

    m.Memo()->SetCaret(inRow);
    m.Key(Qt::Key_End);
    const qint64 rowEnd = m.Caret();
    EXPECT_GT(rowEnd, inRow);
    EXPECT_EQ(m.Memo()->CaretRect().top(), rows[1]);
    EXPECT_EQ(Words.at(rowEnd), QLatin1Char(' '));
    // Both sides of the blank: the position before it is still on the second row, the one behind
    // it is on the third.
    EXPECT_EQ(m.RectAt(rowEnd + 1).top(), rows[2]);

    m.Memo()->SetCaret(inRow);
    m.Key(Qt::Key_End, Qt::ShiftModifier);
    // The selection stops before the blank, as End does without Shift.
    EXPECT_EQ(m.Memo()->SelectedText(), Words.mid(inRow, rowEnd - inRow));
}

TEST(LogMemoKeys, PageDownAndPageUpMoveAPageOfLinesAndKeepTheCaretInView) {
    TMemoFixture m;
    m.Append(NumberedLines(300));
    m.Key(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(m.Bar()->value(), 0);
    const int lineHeight = QFontMetrics(m.Memo()->font()).lineSpacing();
    const int page = m.Bar()->pageStep();
    // A page may be up to two lines less than what fits by the font's line spacing, which leaves
    // room for margins and a line of overlap, but not more than fits.
    EXPECT_GE(page, m.View()->height() / lineHeight - 2);
    EXPECT_LE(page, m.View()->height() / lineHeight);

    const auto lineOfCaret = [&] { return m.Memo()->Text().LineOf(m.Caret()); };
    const auto caretInView = [&] {
        const QRect caret = m.Memo()->CaretRect();
        // An empty rectangle counts as not in view; otherwise the caret must lie within the view's
        // height.
        return !caret.isEmpty() && caret.top() >= 0 && caret.bottom() <= m.View()->height();
    };
    m.Key(Qt::Key_PageDown);
    EXPECT_EQ(lineOfCaret(), page);
    EXPECT_TRUE(caretInView());
    m.Key(Qt::Key_PageDown);
    EXPECT_EQ(lineOfCaret(), 2 * page);
    EXPECT_TRUE(caretInView());
    EXPECT_GT(m.Bar()->value(), 0);

    m.Key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(lineOfCaret(), 3 * page);
    EXPECT_EQ(m.Anchor(), m.Memo()->Text().LineStart(2 * page));
    m.Key(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(lineOfCaret(), 2 * page);
    EXPECT_FALSE(m.Memo()->HasSelection());

    // Enough presses to pass the end: the division rounds down, and the 2 makes up for the
    // remainder and the empty line behind the last break. With a page of 10 that is 32 presses, or
    // 320 lines. The extra presses must leave the caret at the text's end.
    for (int i = 0; i < 300 / page + 2; ++i)
        m.Key(Qt::Key_PageDown);
    EXPECT_EQ(m.Caret(), m.Text().size());
    EXPECT_EQ(m.Bar()->value(), m.Bar()->maximum());
    EXPECT_TRUE(caretInView());
    for (int i = 0; i < 300 / page + 2; ++i)
        m.Key(Qt::Key_PageUp);
    // The extra presses at the top take the caret to the very first position, not just to the
    // first line.
    EXPECT_EQ(m.Caret(), 0);
    EXPECT_EQ(m.Bar()->value(), 0);
    EXPECT_TRUE(caretInView());
}

TEST(LogMemoKeys, CharactersTypedInAndBeyondLatin1GoInAtTheCaret) {
    const struct {
        const char* what;
        QString typed;
        QString afterBackspace;
    } cases[] = {
        {"Latin-1", QStringLiteral("\u00FC\u00E9\u00B0"), QStringLiteral("\u00FC\u00E9")},
        {"beyond Latin-1", QStringLiteral("\u505C\u6B62"), QStringLiteral("\u505C")},
        {"both", QStringLiteral("\u00FC\u505C"), QStringLiteral("\u00FC")},
        // A character beyond the first plane arrives as one key with two UTF-16 units.
        {"beyond the first plane", QStringLiteral("a\U0001F600\U00020BB7"),
         QStringLiteral("a\U0001F600")},
    };
    for (const auto& c : cases) {
        TMemoFixture m;
        m.Append(QStringLiteral("12:00:00 0V\nnext"));
        // 9 is behind "12:00:00 ", so the characters go into the middle of a line with text on
        // both sides.
        m.Memo()->SetCaret(9);
        m.Type(c.typed);
        EXPECT_EQ(m.Text(), QStringLiteral("12:00:00 ") + c.typed + QStringLiteral("0V\nnext"))
            << c.what;
        // Positions count UTF-16 units. The last case types 1 + 2 + 2 = 5 units, so the caret is
        // at 14; Backspace must take both units of the last character and leave 3, with the caret
        // at 12.
        EXPECT_EQ(m.Caret(), 9 + c.typed.size()) << c.what;
        m.Key(Qt::Key_Backspace);
        EXPECT_EQ(m.Text(),
                  QStringLiteral("12:00:00 ") + c.afterBackspace + QStringLiteral("0V\nnext"))
            << c.what;
        // Left steps over the whole last character, both units of a pair.
        const int lastUnits = c.afterBackspace.back().isLowSurrogate() ? 2 : 1;
        m.Key(Qt::Key_Left);
        // In that last case Left goes from 12 to 9 + 3 - 2 = 10, not to 11 between the two units.
        EXPECT_EQ(m.Caret(), 9 + c.afterBackspace.size() - lastUnits) << c.what;
    }
}

} // namespace
