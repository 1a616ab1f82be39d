// The log window's text control under the mouse: clicks, drags, Shift+click, double and
// middle clicks.
#include "tests/log/LogMemoFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Three short lines that fit the width, with words and blanks.
const QString Sample = QStringLiteral("0123456789 abc\nabcdefghij klm\nshort");

TEST(LogMemoMouse, ClickPutsTheCaretAtTheCharacterClicked) {
    TMemoFixture m;
    m.Append(Sample);
    const struct {
        qint64 line;
        int col;
    } places[] = {{0, 0}, {0, 3}, {0, 9}, {0, 12}, {1, 1}, {1, 7}, {1, 13}, {2, 2}, {2, 4}};
    for (const auto& p : places) {
        const QPoint at = m.PlaceOf(p.line, p.col);
        const qint64 want = m.Memo()->Text().LineStart(p.line) + p.col;
        // The caret goes to the text's end, 35, which no case wants, so a click that did nothing
        // would fail. The point is measured before this, while PlaceOf can still move the caret
        // freely.
        m.Memo()->SetCaret(m.Text().size());
        m.Click(at);
        EXPECT_EQ(m.Caret(), want) << "line " << p.line << " col " << p.col;
        EXPECT_FALSE(m.Memo()->HasSelection());
        EXPECT_EQ(m.Memo()->PositionAt(at), want) << "line " << p.line << " col " << p.col;
    }
}

TEST(LogMemoMouse, ClickBesideTheTextPutsTheCaretAtTheNearestEnd) {
    TMemoFixture m;
    m.Append(Sample);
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
         Sample.size()},
    };
    for (const auto& c : cases) {
        // 5 is none of the wanted positions, so the caret must really move.
        m.Memo()->SetCaret(5);
        m.Click(c.at);
        EXPECT_EQ(m.Caret(), c.want) << c.what;
    }
}

TEST(LogMemoMouse, ClickFocusesTheMemoAndUpDownThenGoFromTheColumnClicked) {
    TMemoFixture m;
    m.Append(DigitLines);
    // Lines start at 0, 11 and 14. From column 7, Down stops at 13, the end of the short line, and
    // the next Down reaches 14 + 7 = 21: the memo now keeps column 7.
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
    // 14 + 2; with the old column 7 still kept it would be 21.
    EXPECT_EQ(m.Caret(), 16);
}

TEST(LogMemoMouse, DragSelectsAndShiftClickExtends) {
    TMemoFixture m;
    m.Append(Sample);
    // The anchor is 15 + 1 = 16. Shift+click then moves only the caret, to 6, so the selection
    // runs backwards over the break.
    m.Click(m.PlaceOf(1, 1));
    m.Click(m.PlaceOf(0, 6), Qt::ShiftModifier);
    EXPECT_EQ(m.Anchor(), 16);
    EXPECT_EQ(m.Caret(), 6);
    EXPECT_EQ(m.Memo()->SelectedText(), QStringLiteral("6789 abc\na"));

    const QPoint from = m.PlaceOf(0, 2), to = m.PlaceOf(1, 4);
    QTest::mousePress(m.View(), Qt::LeftButton, Qt::NoModifier, from);
    // PlaceOf moves the caret and restores it while the button is down, so the anchor at 2 must
    // come through the measuring unchanged.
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

    // The drag's anchor at 2 outlives the release: Shift+click extends from there, to 30 + 3 = 33.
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
    // The view must have followed the caret up, or there would be no caret rectangle to show.
    EXPECT_FALSE(m.Memo()->CaretRect().isEmpty());
}

TEST(LogMemoMouse, ASelectionHeldBeyondTheViewGoesOnScrollingUntilTheButtonIsUp) {
    const struct {
        const char* what;
        int startTop, pressLine, heldY; // heldY: below (> 0) or above (< 0) the view
    } cases[] = {{"below", 0, 2, 40}, {"above", 200, 203, -40}};
    for (const auto& c : cases) {
        TMemoFixture m;
        m.Append(NumberedLines(300));
        const TLogText& t = m.Memo()->Text();
        m.Bar()->setValue(c.startTop);
        m.Click(QPoint(20, 1)); // the caret in view, so that finding the press point keeps it
        const QPoint from = m.PlaceOf(c.pressLine, 2);
        const QPoint held(from.x(), c.heldY > 0 ? m.View()->height() + c.heldY : c.heldY);
        QTest::mousePress(m.View(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(m.View(), held);
        const qint64 afterMove = t.LineOf(m.Caret());
        const int barAfterMove = m.Bar()->value();
        // The pointer stays where it is; the selection and the view go on.
        const auto further = [&](qint64 line) {
            return c.heldY > 0 ? line >= afterMove + 5 : line <= afterMove - 5;
        };
        EXPECT_TRUE(WaitUntil([&] { return further(t.LineOf(m.Caret())); }, 3000)) << c.what;
        EXPECT_NE(m.Bar()->value(), barAfterMove) << c.what;
        EXPECT_FALSE(m.Memo()->CaretRect().isEmpty()) << c.what;
        EXPECT_EQ(m.Anchor(), t.LineStart(c.pressLine) + 2) << c.what;

        QTest::mouseRelease(m.View(), Qt::LeftButton, Qt::NoModifier, held);
        // Taken after the release, since the release may itself move the caret; only movement
        // later than this counts as a failure.
        const qint64 released = m.Caret();
        QTest::qWait(300);
        EXPECT_EQ(m.Caret(), released) << c.what << ": the button is up";
    }
}

// The view never gets a release here: another window becoming active has to end the drag by
// itself.
TEST(LogMemoMouse, ADragEndsWhenABoxTakesTheFocusAndItsRelease) {
    TMemoFixture m;
    m.Append(NumberedLines(300));
    const TLogText& t = m.Memo()->Text();
    m.Bar()->setValue(0);
    m.Click(QPoint(20, 1));
    const QPoint from = m.PlaceOf(1, 2);
    QTest::mousePress(m.View(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(m.View(), QPoint(from.x(), m.View()->height() + 40));
    const qint64 start = t.LineOf(m.Caret());
    // The selection must be seen to scroll on its own first, otherwise standing still later would
    // prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return t.LineOf(m.Caret()) >= start + 2; }, 3000));

    QWidget box; // as a message box coming up in the middle of the drag
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    // Taken once the box is active, as the drag may still go on while its window comes up. Caret,
    // anchor and view must then all stay put for 300 ms.
    const qint64 caret = m.Caret(), anchor = m.Anchor();
    const int top = m.Bar()->value();
    QTest::qWait(300);
    EXPECT_EQ(m.Caret(), caret);
    EXPECT_EQ(m.Anchor(), anchor);
    EXPECT_EQ(m.Bar()->value(), top);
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
        // A new memo for each case, so no selection or earlier click carries over into the next
        // double click.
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
    m.Append(Sample);
    // The two clipboards hold different texts, so a paste from the wrong one would show as "clip".
    clipboard->setText(QStringLiteral("clip"), QClipboard::Clipboard);
    clipboard->setText(QStringLiteral("sel"), QClipboard::Selection);
    QTest::mouseClick(m.View(), Qt::MiddleButton, Qt::NoModifier, m.PlaceOf(1, 3));
    EXPECT_EQ(m.Memo()->Text().Line(1), QStringLiteral("abcseldefghij klm"));
}

} // namespace
