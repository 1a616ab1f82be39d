// The log window's text control as the operator meets it: wrapping at its width, the keys, the
// mouse, the clipboard and its context menu, scrolling with the newest line, and what it paints.
#include "tests/log/LogMemoFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

const QString Words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa "
                                     "lambda mu nu xi omicron pi rho sigma tau upsilon phi chi "
                                     "psi omega");

// "line 0" to "line count-1", each ended by a break.
QString NumberedLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

// --- wrapping -------------------------------------------------------------------------------

TEST(LogMemoWrap, LongTypedLineWrapsAtBlanksWithinTheWidth) {
    TMemoFixture m;
    m.Type(Words);
    ASSERT_EQ(m.Text(), Words);
    EXPECT_FALSE(m.Memo()->horizontalScrollBar()->isVisible());
    EXPECT_EQ(m.Memo()->horizontalScrollBar()->maximum(), 0);

    // End and Down walk the rows: each End stops before the blank the row broke at, and each
    // row is lower than the one before.
    m.Key(Qt::Key_Home, Qt::ControlModifier);
    int lastTop = -1;
    int row = 0;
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

    for (qint64 pos = 0; pos <= Words.size(); ++pos)
        ASSERT_LE(m.RectAt(pos).right(), m.View()->width()) << "position " << pos;
}

TEST(LogMemoWrap, WordLongerThanTheWidthWrapsAnywhere) {
    TMemoFixture m;
    const QString word(120, QLatin1Char('x'));
    m.Type(word);
    const QList<int> rows = m.RowsOf(0, word.size());
    EXPECT_GE(rows.size(), 3);
    for (qint64 pos = 0; pos <= word.size(); ++pos)
        ASSERT_LE(m.RectAt(pos).right(), m.View()->width()) << "position " << pos;
    // Each full row holds a part of the word: End on the first row stops inside it.
    m.Key(Qt::Key_Home, Qt::ControlModifier);
    m.Key(Qt::Key_End);
    EXPECT_GT(m.Caret(), 5);
    EXPECT_LT(m.Caret(), word.size());
}

TEST(LogMemoWrap, RowsFollowTheWidthAfterAResize) {
    TMemoFixture m;
    m.Type(Words);
    const int atStart = int(m.RowsOf(0, Words.size()).size());

    m.Memo()->resize(480, 180);
    const int wider = int(m.RowsOf(0, Words.size()).size());
    EXPECT_LT(wider, atStart);
    for (qint64 pos = 0; pos <= Words.size(); ++pos)
        ASSERT_LE(m.RectAt(pos).right(), m.View()->width()) << "position " << pos;

    m.Memo()->resize(130, 180);
    const int narrower = int(m.RowsOf(0, Words.size()).size());
    EXPECT_GT(narrower, atStart);
    for (qint64 pos = 0; pos <= Words.size(); ++pos)
        ASSERT_LE(m.RectAt(pos).right(), m.View()->width()) << "position " << pos;
    EXPECT_EQ(m.Text(), Words);
}

// --- keys -----------------------------------------------------------------------------------

struct TPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct TKeyCase {
    const char* what;
    QString text;
    qint64 caret, anchor; // where the operator starts (anchor -1: no selection)
    std::vector<TPress> presses;
    QString wantText;
    qint64 wantCaret, wantAnchor; // wantAnchor -1: the caret's place
};

const QString Three = QStringLiteral("0123456789\nab\n0123456789");

void RunKeyCases(const std::vector<TKeyCase>& cases) {
    for (const TKeyCase& c : cases) {
        TMemoFixture m;
        m.Append(c.text);
        m.Memo()->SetCaret(c.caret, c.anchor);
        for (const TPress& p : c.presses)
            m.Key(p.key, p.modifiers);
        EXPECT_EQ(m.Text(), c.wantText) << c.what;
        EXPECT_EQ(m.Caret(), c.wantCaret) << c.what;
        EXPECT_EQ(m.Anchor(), c.wantAnchor < 0 ? c.wantCaret : c.wantAnchor) << c.what;
    }
}

TEST(LogMemoKeys, CaretMovesOverLineBreaksAndKeepsItsColumn) {
    const auto shift = Qt::ShiftModifier;
    const auto ctrl = Qt::ControlModifier;
    RunKeyCases({
        {"Right at a line's end", Three, 10, -1, {{Qt::Key_Right}}, Three, 11, -1},
        {"Left at a line's start", Three, 11, -1, {{Qt::Key_Left}}, Three, 10, -1},
        {"Right at the text's end", Three, 24, -1, {{Qt::Key_Right}}, Three, 24, -1},
        {"Left at the text's start", Three, 0, -1, {{Qt::Key_Left}}, Three, 0, -1},
        {"Down onto a shorter line", Three, 7, -1, {{Qt::Key_Down}}, Three, 13, -1},
        {"Down, Down keeps the column",
         Three,
         7,
         -1,
         {{Qt::Key_Down}, {Qt::Key_Down}},
         Three,
         21,
         -1},
        {"Up, Up keeps the column", Three, 21, -1, {{Qt::Key_Up}, {Qt::Key_Up}}, Three, 7, -1},
        {"Up on the first line", Three, 4, -1, {{Qt::Key_Up}}, Three, 0, -1},
        {"Down on the last line", Three, 18, -1, {{Qt::Key_Down}}, Three, 24, -1},
        {"Home", Three, 17, -1, {{Qt::Key_Home}}, Three, 14, -1},
        {"End", Three, 17, -1, {{Qt::Key_End}}, Three, 24, -1},
        {"Ctrl+Home", Three, 17, -1, {{Qt::Key_Home, ctrl}}, Three, 0, -1},
        {"Ctrl+End", Three, 3, -1, {{Qt::Key_End, ctrl}}, Three, 24, -1},
        {"Right collapses a selection to its end", Three, 2, 6, {{Qt::Key_Right}}, Three, 6, -1},
        {"Left collapses a selection to its start", Three, 6, 2, {{Qt::Key_Left}}, Three, 2, -1},
        {"Shift+Right selects",
         Three,
         9,
         -1,
         {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}},
         Three,
         11,
         9},
        {"Shift+Left over a break", Three, 11, -1, {{Qt::Key_Left, shift}}, Three, 10, 11},
        {"Shift+Down keeps the column",
         Three,
         7,
         -1,
         {{Qt::Key_Down, shift}, {Qt::Key_Down, shift}},
         Three,
         21,
         7},
        {"Shift+Up", Three, 21, -1, {{Qt::Key_Up, shift}}, Three, 13, 21},
        {"Shift+End", Three, 3, -1, {{Qt::Key_End, shift}}, Three, 10, 3},
        {"Shift+Home", Three, 17, -1, {{Qt::Key_Home, shift}}, Three, 14, 17},
        {"Shift+Ctrl+End", Three, 3, -1, {{Qt::Key_End, shift | ctrl}}, Three, 24, 3},
        {"Shift+Ctrl+Home", Three, 17, -1, {{Qt::Key_Home, shift | ctrl}}, Three, 0, 17},
        {"Ctrl+Right goes by words",
         QStringLiteral("alpha beta"),
         0,
         -1,
         {{Qt::Key_Right, ctrl}},
         QStringLiteral("alpha beta"),
         6,
         -1},
        {"Ctrl+Left goes by words",
         QStringLiteral("alpha beta"),
         10,
         -1,
         {{Qt::Key_Left, ctrl}},
         QStringLiteral("alpha beta"),
         6,
         -1},
    });
}

TEST(LogMemoKeys, EditingKeysJoinSplitAndDelete) {
    const auto ctrl = Qt::ControlModifier;
    const QString ab = QStringLiteral("ab\ncd");
    const QString words = QStringLiteral("alpha beta gamma");
    RunKeyCases({
        {"Backspace at a line's start joins",
         ab,
         3,
         -1,
         {{Qt::Key_Backspace}},
         QStringLiteral("abcd"),
         2,
         -1},
        {"Delete at a line's end joins",
         ab,
         2,
         -1,
         {{Qt::Key_Delete}},
         QStringLiteral("abcd"),
         2,
         -1},
        {"Backspace at the text's start", ab, 0, -1, {{Qt::Key_Backspace}}, ab, 0, -1},
        {"Delete at the text's end", ab, 5, -1, {{Qt::Key_Delete}}, ab, 5, -1},
        {"Backspace in a line", ab, 2, -1, {{Qt::Key_Backspace}}, QStringLiteral("a\ncd"), 1, -1},
        {"Delete takes the selection across the break",
         ab,
         4,
         1,
         {{Qt::Key_Delete}},
         QStringLiteral("ad"),
         1,
         -1},
        {"Backspace takes the selection",
         ab,
         1,
         4,
         {{Qt::Key_Backspace}},
         QStringLiteral("ad"),
         1,
         -1},
        {"Tab types a tab",
         QStringLiteral("abcd"),
         2,
         -1,
         {{Qt::Key_Tab}},
         QStringLiteral("ab\tcd"),
         3,
         -1},
        {"Enter inserts a line break",
         QStringLiteral("abcd"),
         2,
         -1,
         {{Qt::Key_Return}},
         ab,
         3,
         -1},
        {"Enter on the keypad too",
         QStringLiteral("abcd"),
         2,
         -1,
         {{Qt::Key_Enter, Qt::KeypadModifier}},
         ab,
         3,
         -1},
        {"Enter replaces the selection",
         QStringLiteral("abXXcd"),
         4,
         2,
         {{Qt::Key_Return}},
         ab,
         3,
         -1},
        {"Ctrl+Backspace takes the word before",
         words,
         16,
         -1,
         {{Qt::Key_Backspace, ctrl}},
         QStringLiteral("alpha beta "),
         11,
         -1},
        {"Ctrl+Backspace inside a word",
         words,
         8,
         -1,
         {{Qt::Key_Backspace, ctrl}},
         QStringLiteral("alpha ta gamma"),
         6,
         -1},
        {"Ctrl+Delete takes the word behind",
         words,
         0,
         -1,
         {{Qt::Key_Delete, ctrl}},
         QStringLiteral("beta gamma"),
         0,
         -1},
        {"Ctrl+Delete at a line's end joins",
         ab,
         2,
         -1,
         {{Qt::Key_Delete, ctrl}},
         QStringLiteral("abcd"),
         2,
         -1},
        {"Ctrl+Backspace at a line's start joins",
         ab,
         3,
         -1,
         {{Qt::Key_Backspace, ctrl}},
         QStringLiteral("abcd"),
         2,
         -1},
    });
}

TEST(LogMemoKeys, HomeAndEndStayOnTheirWrappedRow) {
    TMemoFixture m;
    m.Type(Words);
    const QList<int> rows = m.RowsOf(0, Words.size());
    ASSERT_GE(rows.size(), 3);
    const int left = m.RectAt(0).left();
    // Somewhere in the middle of the second row.
    qint64 inRow = 0;
    while (m.RectAt(inRow).top() != rows[1] || m.RectAt(inRow + 3).top() != rows[1])
        ++inRow;
    inRow += 2;
    m.Memo()->SetCaret(inRow);

    m.Key(Qt::Key_Home);
    const qint64 rowStart = m.Caret();
    EXPECT_LT(rowStart, inRow);
    EXPECT_EQ(m.Memo()->CaretRect().top(), rows[1]);
    EXPECT_EQ(m.Memo()->CaretRect().left(), left);
    EXPECT_EQ(Words.at(rowStart - 1), QLatin1Char(' ')); // the blank the first row broke at

    m.Memo()->SetCaret(inRow);
    m.Key(Qt::Key_End);
    const qint64 rowEnd = m.Caret();
    EXPECT_GT(rowEnd, inRow);
    EXPECT_EQ(m.Memo()->CaretRect().top(), rows[1]);
    EXPECT_EQ(Words.at(rowEnd), QLatin1Char(' '));
    EXPECT_EQ(m.RectAt(rowEnd + 1).top(), rows[2]);

    m.Memo()->SetCaret(inRow);
    m.Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(m.Memo()->SelectedText(), Words.mid(inRow, rowEnd - inRow));
}

TEST(LogMemoKeys, PageDownAndPageUpMoveAPageOfLinesAndKeepTheCaretInView) {
    TMemoFixture m;
    m.Append(NumberedLines(300));
    m.Key(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(m.Bar()->value(), 0);
    const int lineHeight = QFontMetrics(m.Memo()->font()).lineSpacing();
    const int page = m.Bar()->pageStep();
    EXPECT_GE(page, m.View()->height() / lineHeight - 2);
    EXPECT_LE(page, m.View()->height() / lineHeight);

    const auto lineOfCaret = [&] { return m.Memo()->Text().LineOf(m.Caret()); };
    const auto caretInView = [&] {
        const QRect caret = m.Memo()->CaretRect();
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

    for (int i = 0; i < 300 / page + 2; ++i)
        m.Key(Qt::Key_PageDown);
    EXPECT_EQ(m.Caret(), m.Text().size());
    EXPECT_EQ(m.Bar()->value(), m.Bar()->maximum());
    EXPECT_TRUE(caretInView());
    for (int i = 0; i < 300 / page + 2; ++i)
        m.Key(Qt::Key_PageUp);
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
        m.Memo()->SetCaret(9);
        m.Type(c.typed);
        EXPECT_EQ(m.Text(), QStringLiteral("12:00:00 ") + c.typed + QStringLiteral("0V\nnext"))
            << c.what;
        EXPECT_EQ(m.Caret(), 9 + c.typed.size()) << c.what;
        m.Key(Qt::Key_Backspace);
        EXPECT_EQ(m.Text(),
                  QStringLiteral("12:00:00 ") + c.afterBackspace + QStringLiteral("0V\nnext"))
            << c.what;
        // Left steps over the whole last character, both units of a pair.
        const int lastUnits = c.afterBackspace.back().isLowSurrogate() ? 2 : 1;
        m.Key(Qt::Key_Left);
        EXPECT_EQ(m.Caret(), 9 + c.afterBackspace.size() - lastUnits) << c.what;
    }
}

// --- mouse ----------------------------------------------------------------------------------

const QString Digits = QStringLiteral("0123456789 abc\nabcdefghij klm\nshort");

TEST(LogMemoMouse, ClickPutsTheCaretAtTheCharacterClicked) {
    TMemoFixture m;
    m.Append(Digits);
    const struct {
        qint64 line;
        int col;
    } places[] = {{0, 0}, {0, 3}, {0, 9}, {0, 12}, {1, 1}, {1, 7}, {1, 13}, {2, 2}, {2, 4}};
    for (const auto& p : places) {
        const QPoint at = m.PlaceOf(p.line, p.col);
        const qint64 want = m.Memo()->Text().LineStart(p.line) + p.col;
        m.Memo()->SetCaret(m.Text().size());
        m.Click(at);
        EXPECT_EQ(m.Caret(), want) << "line " << p.line << " col " << p.col;
        EXPECT_FALSE(m.Memo()->HasSelection());
        EXPECT_EQ(m.Memo()->PositionAt(at), want) << "line " << p.line << " col " << p.col;
    }
}

TEST(LogMemoMouse, ClickBesideTheTextPutsTheCaretAtTheNearestEnd) {
    TMemoFixture m;
    m.Append(Digits);
    const int rowHeight = QFontMetrics(m.Memo()->font()).lineSpacing();
    const QPoint endOfFirst = m.PlaceOf(0, 14);
    const struct {
        const char* what;
        QPoint at;
        qint64 want;
    } cases[] = {
        {"right of a line", QPoint(m.View()->width() - 3, endOfFirst.y()), 14},
        {"left of a line", QPoint(1, m.PlaceOf(1, 0).y()), 15},
        {"below the last line", QPoint(m.PlaceOf(2, 3).x(), endOfFirst.y() + 5 * rowHeight), 33},
        {"below, right of the last line", QPoint(m.View()->width() - 3, m.View()->height() - 3),
         Digits.size()},
    };
    for (const auto& c : cases) {
        m.Memo()->SetCaret(5);
        m.Click(c.at);
        EXPECT_EQ(m.Caret(), c.want) << c.what;
    }
}

TEST(LogMemoMouse, ClickFocusesTheMemoAndUpDownThenGoFromTheColumnClicked) {
    TMemoFixture m;
    m.Append(Three);
    m.Memo()->SetCaret(7);
    m.Key(Qt::Key_Down);
    m.Key(Qt::Key_Down);
    ASSERT_EQ(m.Caret(), 21);
    const QPoint at = m.PlaceOf(0, 2);
    m.Memo()->clearFocus();
    m.Click(at);
    EXPECT_TRUE(m.Memo()->hasFocus());
    ASSERT_EQ(m.Caret(), 2);
    // The column the keys keep is the one clicked, not the one they kept before the click.
    m.Key(Qt::Key_Down);
    m.Key(Qt::Key_Down);
    EXPECT_EQ(m.Caret(), 16);
}

TEST(LogMemoMouse, DragSelectsAndShiftClickExtends) {
    TMemoFixture m;
    m.Append(Digits);
    m.Click(m.PlaceOf(1, 1));
    m.Click(m.PlaceOf(0, 6), Qt::ShiftModifier);
    EXPECT_EQ(m.Anchor(), 16);
    EXPECT_EQ(m.Caret(), 6);
    EXPECT_EQ(m.Memo()->SelectedText(), QStringLiteral("6789 abc\na"));

    const QPoint from = m.PlaceOf(0, 2), to = m.PlaceOf(1, 4);
    QTest::mousePress(m.View(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(m.View(), m.PlaceOf(0, 8));
    EXPECT_EQ(m.Memo()->SelectedText(), QStringLiteral("234567"));
    QTest::mouseMove(m.View(), to);
    QTest::mouseRelease(m.View(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(m.Anchor(), 2);
    EXPECT_EQ(m.Caret(), 19);
    EXPECT_EQ(m.Memo()->SelectedText(), QStringLiteral("23456789 abc\nabcd"));
    // With the button up, moving the pointer selects nothing more.
    QTest::mouseMove(m.View(), m.PlaceOf(2, 3));
    EXPECT_EQ(m.Caret(), 19);

    m.Click(m.PlaceOf(2, 3), Qt::ShiftModifier);
    EXPECT_EQ(m.Anchor(), 2);
    EXPECT_EQ(m.Caret(), 33);
    m.Click(m.PlaceOf(0, 5), Qt::ShiftModifier); // back before the anchor
    EXPECT_EQ(m.Anchor(), 2);
    EXPECT_EQ(m.Caret(), 5);
    EXPECT_EQ(m.Memo()->SelectedText(), QStringLiteral("234"));
    m.Click(m.PlaceOf(1, 2));
    EXPECT_FALSE(m.Memo()->HasSelection());
    EXPECT_EQ(m.Caret(), 17);
}

TEST(LogMemoMouse, TheMarginAboveTheFirstLineIsItsOwnAndADragAboveTheViewScrollsUp) {
    TMemoFixture m;
    m.Append(NumberedLines(100));
    const TLogText& t = m.Memo()->Text();
    m.Bar()->setValue(10);
    // The blank space above the first line shown: a click there stays in that line.
    m.Click(QPoint(20, 1));
    EXPECT_EQ(t.LineOf(m.Caret()), 10);
    EXPECT_EQ(m.Bar()->value(), 10);

    // A drag from a line in view to above the view selects up into the lines there.
    const QPoint from = m.PlaceOf(12, 2);
    QTest::mousePress(m.View(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(m.View(), QPoint(from.x(), -30));
    QTest::mouseRelease(m.View(), Qt::LeftButton, Qt::NoModifier, QPoint(from.x(), -30));
    EXPECT_EQ(m.Anchor(), t.LineStart(12) + 2);
    EXPECT_LT(t.LineOf(m.Caret()), 10);
    EXPECT_LT(m.Bar()->value(), 10);
    EXPECT_FALSE(m.Memo()->CaretRect().isEmpty());
}

TEST(LogMemoMouse, DoubleClickSelectsTheWordUnderThePointer) {
    const QString text = QStringLiteral("12:00:00 -120V\nalpha beta = gamma");
    const struct {
        qint64 line;
        int col;
        const char* want;
    } cases[] = {
        {1, 7, "beta"},  {1, 0, "alpha"}, {1, 4, "alpha"}, {1, 14, "gamma"},
        {0, 10, "120V"}, {0, 1, "12"},    {1, 11, "="},
    };
    for (const auto& c : cases) {
        TMemoFixture m;
        m.Append(text);
        QTest::mouseDClick(m.View(), Qt::LeftButton, Qt::NoModifier, m.PlaceOf(c.line, c.col));
        EXPECT_EQ(m.Memo()->SelectedText(), QString::fromUtf8(c.want))
            << "line " << c.line << " col " << c.col;
        EXPECT_EQ(m.Text(), text);
    }
}

TEST(LogMemoMouse, MiddleClickPastesTheSelectionClipboard) {
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform (" << QGuiApplication::platformName().toStdString()
                     << ") has no selection clipboard";
    TMemoFixture m;
    m.Append(Digits);
    clipboard->setText(QStringLiteral("clip"), QClipboard::Clipboard);
    clipboard->setText(QStringLiteral("sel"), QClipboard::Selection);
    QTest::mouseClick(m.View(), Qt::MiddleButton, Qt::NoModifier, m.PlaceOf(1, 3));
    EXPECT_EQ(m.Memo()->Text().Line(1), QStringLiteral("abcseldefghij klm"));
}

} // namespace
