// The log line and where it goes: the time text, the reading, the moment of the first line and
// the period, and the text the operator typed or selected.
#include "tests/log/LogFixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QtTest/QTest>
#include <ctime>
#include <string>

namespace {

// Seconds since midnight, so that times compare as plain numbers: 01:02:03 gives 3600 + 120 + 3 =
// 3723. The date is dropped, so values from either side of midnight cannot be ordered.
int SecondOfDay(const std::tm& t) {
    return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

// Uses local time, which the logged text is compared with; localtime_r fills the caller's own
// struct instead of one shared by the process.
int SecondOfDayNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return SecondOfDay(local);
}

TEST(LogLine, CLocaleGivesTwentyFourHourTimeWithLeadingZerosThenBlankAndReading) {
    // Declared before the fixture, so it is in place while the fixture is built and outlives it.
    TLocaleEnv cLocale("C");
    ASSERT_TRUE(cLocale.Available());
    TLogFixture f;
    f.Show(QStringLiteral("-120V"));
    // The clock is read on both sides of the start because the second may change in between; the
    // logged time only has to lie within the two.
    const int before = SecondOfDayNow();
    f.N3->trigger();
    const int after = SecondOfDayNow();

    ASSERT_EQ(f.Lines().size(), 1);
    const QRegularExpression form(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d) -120V\\n$"));
    const QRegularExpressionMatch m = form.match(f.Text());
    ASSERT_TRUE(m.hasMatch()) << f.Text().toStdString();
    const int h = m.captured(1).toInt(), min = m.captured(2).toInt(), s = m.captured(3).toInt();
    // The pattern alone would let 99:99:99 through.
    EXPECT_LT(h, 24);
    EXPECT_LT(min, 60);
    EXPECT_LT(s, 60);
    const int logged = h * 3600 + min * 60 + s;
    // Around midnight, before can be 86399 and after 0, which leaves no range to check against.
    if (after >= before) { // not across midnight
        EXPECT_TRUE(logged >= before && logged <= after)
            << logged << " not within " << before << ".." << after;
    }
}

TEST(LogLine, ReadingTextIsTakenAsTheLabelShowsIt) {
    TLogFixture f;
    const QStringList readings = {QStringLiteral("0V"), QStringLiteral("-120V"),
                                  QStringLiteral("OVER RANGE"), QStringLiteral("- - - "),
                                  QStringLiteral("-999")};
    f.N3->trigger(); // "0V", the label's first text
    // The start itself logged index 0, so the loop begins at 1 and lines[i] stays paired with
    // readings[i].
    for (int i = 1; i < readings.size(); ++i) {
        f.Show(readings[i]);
        f.Log->LogTick();
    }
    const QStringList lines = f.Lines();
    ASSERT_EQ(lines.size(), readings.size());
    for (int i = 0; i < readings.size(); ++i) {
        // Cut at the first blank only, because a reading may hold blanks itself: "- - - " must
        // come back whole, its last blank included. The position must be above 0, as -1 means no
        // blank and 0 means no time text.
        const int blank = lines[i].indexOf(QLatin1Char(' '));
        ASSERT_GT(blank, 0) << lines[i].toStdString();
        EXPECT_EQ(lines[i].mid(blank + 1), readings[i]) << lines[i].toStdString();
    }
}

TEST(LogLine, FirstLineAtStartAndTheNextOneDefaultPeriodLater) {
    TLogFixture f;
    ASSERT_EQ(f.Timer1->Interval(), 1000);
    QElapsedTimer clock;
    clock.start();
    f.N3->trigger();
    EXPECT_EQ(f.Lines().size(), 1); // at once, not after a period
    ASSERT_TRUE(WaitUntil([&] { return f.Lines().size() >= 2; }, 5000));
    const qint64 second = clock.elapsed();
    // Only lower bounds are checked, as a busy machine may log late but must not log early. The
    // 100 ms of slack also covers a second line that was noticed a little after it was made, which
    // shortens the next measured gap.
    EXPECT_GE(second, 900);
    ASSERT_TRUE(WaitUntil([&] { return f.Lines().size() >= 3; }, 5000));
    EXPECT_GE(clock.elapsed() - second, 900);
}

TEST(LogLine, ClearWhileRunningEmptiesAndLinesKeepComing) {
    TLogFixture f;
    f.Timer1->SetInterval(50);
    f.N3->trigger();
    ASSERT_TRUE(WaitUntil([&] { return f.Lines().size() >= 3; }));
    f.N10->trigger();
    EXPECT_TRUE(f.Text().isEmpty());
    EXPECT_TRUE(f.InState(TLogState::Running));
    EXPECT_FALSE(f.Save1->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return f.Lines().size() >= 2; }));
    // There is text again, yet saving stays off: here it is the running log that holds it off, not
    // an empty one.
    EXPECT_FALSE(f.Save1->isEnabled());
    EXPECT_TRUE(f.Text().endsWith(QStringLiteral(" 0V\n")));
}

TEST(LogLine, StartAfterStopAppendsAfterKeptTextAndMovesNoWindow) {
    TLogFixture f;
    f.N3->trigger();
    f.N8->trigger();
    const QString kept = f.Text();
    // Both windows somewhere else now, the main window where a first Start would move it.
    const QRect avail = f.Main.screen()->availableGeometry();
    f.Main.move(avail.width() - 100, 40);
    f.Form()->move(5, 7);
    // A window system may carry out a move later, so the test waits for the new place before it
    // takes positions to compare with.
    ASSERT_TRUE(WaitUntil([&] { return f.Form()->frameGeometry().topLeft() == QPoint(5, 7); }));
    // Read back rather than computed, since the window may not have landed exactly where it was
    // asked to go.
    const QPoint mainAt = f.Main.frameGeometry().topLeft();

    f.Show(QStringLiteral("-5V"));
    f.N3->trigger();
    ASSERT_TRUE(f.InState(TLogState::Running));
    EXPECT_EQ(f.Form()->frameGeometry().topLeft(), QPoint(5, 7));
    EXPECT_EQ(f.Main.frameGeometry().topLeft(), mainAt);
    ASSERT_TRUE(f.Text().startsWith(kept));
    EXPECT_EQ(f.Lines().size(), 2);
    EXPECT_TRUE(f.Text().endsWith(QStringLiteral(" -5V\n")));
}

TEST(LogLine, TypedTextStaysAndLinesGoAfterIt) {
    TLogFixture f;
    f.N3->trigger();
    const QString first = f.Text();
    TLogMemo* memo = f.Memo();
    memo->setFocus();
    // The start left the caret behind the logged line, so it has to be put at the front for the
    // note to land there.
    memo->SetCaret(0);
    QTest::keyClicks(memo, QStringLiteral("note "));
    ASSERT_EQ(f.Text(), QStringLiteral("note ") + first);

    f.Show(QStringLiteral("-1V"));
    f.Log->LogTick();
    const QStringList lines = f.Lines();
    ASSERT_EQ(lines.size(), 2);
    // Lines() gives the lines without their breaks, so one is added to match the text taken
    // earlier.
    EXPECT_EQ(lines[0] + QLatin1Char('\n'), QStringLiteral("note ") + first);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" -1V")));
    // The caret ends behind the new line.
    EXPECT_EQ(memo->CaretPosition(), f.Text().size());

    // Text typed at the end without a line break: the next line follows it directly.
    QTest::keyClicks(memo, QStringLiteral("abc"));
    f.Log->LogTick();
    EXPECT_TRUE(f.Lines()[2].startsWith(QStringLiteral("abc"))) << f.Text().toStdString();
    // The typed "abc" and the logged line share one line, so there are three and not four.
    EXPECT_EQ(f.Lines().size(), 3);
}

TEST(LogLine, SelectionIsNotReplacedAndTheNewestLineComesIntoView) {
    TLogFixture f;
    f.N3->trigger();
    // With the line from the start this makes 201 lines, meant to overfill the window so that it
    // can scroll.
    for (int i = 0; i < 200; ++i)
        f.Log->LogTick();
    ASSERT_TRUE(WaitUntil([&] { return f.Form()->isVisible(); }));
    TLogMemo* memo = f.Memo();
    const QString before = f.Text();
    // The operator selects the first line and scrolls back to the top.
    memo->SetCaret(f.Text().indexOf(QLatin1Char('\n')), 0);
    memo->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    // Without a scroll range the last check would hold for nothing, as value and maximum would
    // both be 0.
    ASSERT_GT(memo->verticalScrollBar()->maximum(), 0);

    f.Show(QStringLiteral("-2V"));
    f.Log->LogTick();
    QCoreApplication::processEvents();
    // The whole old text is still in front, so the new line went to the end and not over the
    // selected one.
    EXPECT_TRUE(f.Text().startsWith(before));
    EXPECT_TRUE(f.Text().endsWith(QStringLiteral(" -2V\n")));
    EXPECT_FALSE(memo->HasSelection());
    EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
}

TEST(LogLine, LoggedLineIsNotUndoneByTheOperator) {
    TLogFixture f;
    f.N3->trigger();
    f.Log->LogTick();
    const QString logged = f.Text();
    TLogMemo* memo = f.Memo();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.Text(), logged);
    // Typing is still undoable.
    QTest::keyClicks(memo, QStringLiteral("xy"));
    ASSERT_EQ(f.Text(), logged + QStringLiteral("xy"));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    // One undo takes back both typed letters and stops there, leaving the logged lines alone.
    EXPECT_EQ(f.Text(), logged);
}

} // namespace
