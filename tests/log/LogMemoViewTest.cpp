// The log window's text control seen from outside: the clipboard and the context menu, the view
// following the newest line, and what it paints (selection, caret, characters beyond Latin-1).
#include "tests/log/LogFixture.h"
#include "tests/log/LogMemoFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// --- clipboard and context menu -------------------------------------------------------------

// The clipboard commands, reached through the keys or through the context menu.
struct TWay {
    const char* name;
    std::function<void(TMemoFixture&, const char* entry, Qt::Key key)> use;
};

const TWay Ways[] = {
    {"keys",
     [](TMemoFixture& m, const char*, Qt::Key key) {
         m.Key(key, key == Qt::Key_Delete ? Qt::NoModifier : Qt::ControlModifier);
     }},
    {"menu", [](TMemoFixture& m, const char* entry, Qt::Key) { m.UseMenu(entry); }},
};

TEST(LogMemoClipboard, CopyCutPasteSelectAllAndDeleteByKeysAndByMenu) {
    QClipboard* clipboard = QApplication::clipboard();
    for (const TWay& way : Ways) {
        TMemoFixture m;
        m.Append(QStringLiteral("alpha beta"));
        m.Memo()->SetCaret(10, 6);
        clipboard->clear();
        way.use(m, "edit-copy", Qt::Key_C);
        EXPECT_EQ(clipboard->text(), QStringLiteral("beta")) << way.name;
        EXPECT_EQ(m.Text(), QStringLiteral("alpha beta")) << way.name;

        m.Memo()->SetCaret(5, 0);
        way.use(m, "edit-cut", Qt::Key_X);
        EXPECT_EQ(clipboard->text(), QStringLiteral("alpha")) << way.name;
        EXPECT_EQ(m.Text(), QStringLiteral(" beta")) << way.name;
        EXPECT_EQ(m.Caret(), 0) << way.name;

        // Every kind of line break in a pasted text becomes the text's own.
        clipboard->setText(QStringLiteral("a\r\nb\rc"));
        m.Memo()->SetCaret(5);
        way.use(m, "edit-paste", Qt::Key_V);
        EXPECT_EQ(m.Text(), QStringLiteral(" betaa\nb\nc")) << way.name;
        EXPECT_EQ(m.Memo()->Text().LineCount(), 3) << way.name;
        EXPECT_EQ(m.Caret(), m.Text().size()) << way.name;

        // Paste puts its text in place of the selection.
        clipboard->setText(QStringLiteral("B"));
        m.Memo()->SetCaret(8, 7);
        way.use(m, "edit-paste", Qt::Key_V);
        EXPECT_EQ(m.Text(), QStringLiteral(" betaa\nB\nc")) << way.name;

        way.use(m, "select-all", Qt::Key_A);
        EXPECT_EQ(m.Memo()->SelectedText(), m.Text()) << way.name;
        way.use(m, "edit-delete", Qt::Key_Delete);
        EXPECT_TRUE(m.Text().isEmpty()) << way.name;
        EXPECT_EQ(clipboard->text(), QStringLiteral("B")) << way.name << ": delete is no cut";
    }
}

TEST(LogMemoClipboard, MenuEntriesAreEnabledAsTheStateSays) {
    const QStringList names = {QStringLiteral("edit-undo"),  QStringLiteral("edit-redo"),
                               QStringLiteral("edit-cut"),   QStringLiteral("edit-copy"),
                               QStringLiteral("edit-paste"), QStringLiteral("edit-delete"),
                               QStringLiteral("select-all")};
    struct TCase {
        const char* what;
        std::function<void(TMemoFixture&)> setUp;
        QString clipboard;
        // undo, redo, cut, copy, paste, delete, select all
        std::vector<bool> enabled;
    };
    const TCase cases[] = {
        {"empty text, empty clipboard",
         [](TMemoFixture&) {},
         QString(),
         {false, false, false, false, false, false, false}},
        {"logged lines, nothing selected",
         [](TMemoFixture& m) { m.Append("12:00:00 0V\n"); },
         QStringLiteral("x"),
         {false, false, false, false, true, false, true}},
        {"a selection, empty clipboard",
         [](TMemoFixture& m) {
             m.Append("12:00:00 0V\n");
             m.Memo()->SetCaret(2, 0);
         },
         QString(),
         {false, false, true, true, false, true, true}},
        {"typed text",
         [](TMemoFixture& m) { m.Type("typed"); },
         QString(),
         {true, false, false, false, false, false, true}},
        {"typed and undone",
         [](TMemoFixture& m) {
             m.Type("typed");
             m.Key(Qt::Key_Z, Qt::ControlModifier);
         },
         QStringLiteral("x"),
         {false, true, false, false, true, false, false}},
    };
    for (const TCase& c : cases) {
        TMemoFixture m;
        c.setUp(m);
        if (c.clipboard.isEmpty())
            QApplication::clipboard()->clear();
        else
            QApplication::clipboard()->setText(c.clipboard);
        const QMap<QString, bool> entries = m.UseMenu();
        QStringList sorted = names;
        sorted.sort();
        ASSERT_EQ(entries.keys(), sorted) << c.what;
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(entries.value(names[i]), c.enabled[size_t(i)])
                << c.what << ": " << names[i].toStdString();
    }
}

TEST(LogMemoClipboard, InTheLogWindowTheMenuCopiesWhatCtrlCLeavesAlone) {
    TLogFixture f;
    f.N3->trigger();
    f.N8->trigger();
    TLogMemo* memo = f.Memo();
    memo->setFocus();
    const QString line = f.Lines().value(0);
    ASSERT_FALSE(line.isEmpty());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    memo->SetCaret(line.size(), 0);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    ASSERT_TRUE(UseMemoMenu(memo, "edit-copy").value(QStringLiteral("edit-copy")));
    EXPECT_EQ(QApplication::clipboard()->text(), line);
}

// --- scrolling and the newest line ----------------------------------------------------------

// The log's lines: what it appends, CR LF and all.
QString LogLine(int i) {
    return QStringLiteral("%1:%2:%3 %4V\r\n")
        .arg(10 + i / 3600)
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 700 - 350);
}

void AppendLogLines(TMemoFixture& m, int count) {
    for (int i = 0; i < count; ++i)
        m.Append(LogLine(i));
}

// The band of viewport rows whose left edge PositionAt places in line; empty when none is.
std::pair<int, int> BandOf(TMemoFixture& m, qint64 line, int x = 1) {
    int top = -1, bottom = -1;
    for (int y = 0; y < m.View()->height(); ++y) {
        if (m.Memo()->Text().LineOf(m.Memo()->PositionAt(QPoint(x, y))) == line) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    return {top, bottom};
}

TEST(LogMemoScroll, ViewFollowsTheNewestLineAndPaintsItAtTheBottom) {
    TMemoFixture m;
    for (int i = 0; i < 3000; ++i) {
        m.Append(LogLine(i));
        if (i == 5 || i == 50 || i == 999) {
            ASSERT_EQ(m.Bar()->value(), m.Bar()->maximum()) << "after line " << i;
        }
    }
    EXPECT_EQ(m.Bar()->value(), m.Bar()->maximum());
    EXPECT_GT(m.Bar()->maximum(), 2900);
    EXPECT_EQ(m.Caret(), m.Text().size());

    // The last logged line is the one before the empty line the caret stands on.
    const qint64 last = m.Memo()->Text().LineCount() - 2;
    const int rowHeight = QFontMetrics(m.Memo()->font()).lineSpacing();
    const auto [top, bottom] = BandOf(m, last);
    ASSERT_GE(top, 0) << "the last logged line is not in view";
    EXPECT_GT(top, m.View()->height() - 3 * rowHeight - 4);
    const QImage shot = m.Shot();
    EXPECT_GT(m.Ink(shot, QRect(0, top, m.View()->width(), bottom - top + 1)), 20);
    // What PositionAt places there is that line's text, painted: its first characters too.
    const QString text = m.Memo()->Text().Line(last);
    EXPECT_EQ(text, LogLine(2999).chopped(2));
    const QRect caret = m.Memo()->CaretRect();
    EXPECT_FALSE(caret.isEmpty());
    EXPECT_LE(caret.bottom(), m.View()->height());
}

TEST(LogMemoScroll, ScrollBarMovesTheViewAndAnAppendBringsItBack) {
    TMemoFixture m;
    AppendLogLines(m, 3000);
    const QPoint topLeft(1, 6);
    m.Bar()->setValue(0);
    EXPECT_EQ(m.Memo()->PositionAt(topLeft), 0);
    EXPECT_EQ(BandOf(m, 0).first, 0);
    const QImage atTop = m.Shot();
    EXPECT_GT(m.Ink(atTop, QRect(0, 0, m.View()->width(), 20)), 20);

    m.Bar()->setValue(1234);
    EXPECT_EQ(m.Memo()->Text().LineOf(m.Memo()->PositionAt(topLeft)), 1234);
    EXPECT_EQ(m.Caret(), m.Text().size()) << "scrolling does not move the caret";

    // The operator's selection and place in the text give way to the newest line.
    m.Memo()->SetCaret(40, 10);
    ASSERT_TRUE(m.Memo()->HasSelection());
    m.Bar()->setValue(10);
    m.Append(LogLine(3000));
    EXPECT_FALSE(m.Memo()->HasSelection());
    EXPECT_EQ(m.Caret(), m.Text().size());
    EXPECT_EQ(m.Anchor(), m.Text().size());
    EXPECT_EQ(m.Bar()->value(), m.Bar()->maximum());
    EXPECT_GE(BandOf(m, m.Memo()->Text().LineCount() - 2).first, 0);
}

TEST(LogMemoScroll, KeysClicksAndTypingInALongTextKeepTheCaretInView) {
    TMemoFixture m;
    AppendLogLines(m, 3000);
    const TLogText& text = m.Memo()->Text();
    const QPoint topLeft(1, 6);
    const auto caretInView = [&] {
        const QRect caret = m.Memo()->CaretRect();
        return !caret.isEmpty() && caret.top() >= 0 && caret.bottom() <= m.View()->height();
    };

    // A click in the view at its end, where the top line may be cut: the character clicked.
    const qint64 last = text.LineCount() - 2;
    m.Click(m.PlaceOf(last, 4));
    EXPECT_EQ(m.Caret(), text.LineStart(last) + 4);
    EXPECT_EQ(m.Bar()->value(), m.Bar()->maximum());

    m.Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(m.Bar()->value(), 0);
    EXPECT_EQ(m.Memo()->PositionAt(topLeft), 0);
    m.Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(m.Bar()->value(), m.Bar()->maximum());
    EXPECT_TRUE(caretInView());

    // Typed text goes in at the caret, and the view goes back to it.
    m.Memo()->SetCaret(text.LineStart(700) + 2);
    m.Bar()->setValue(m.Bar()->maximum());
    m.Type(QStringLiteral("x"));
    EXPECT_EQ(text.Line(700),
              LogLine(700).left(2) + QStringLiteral("x") + LogLine(700).chopped(2).mid(2));
    EXPECT_TRUE(caretInView());
    EXPECT_LE(std::abs(m.Bar()->value() - 700), m.Bar()->pageStep());

    // Deleting everything takes the scroll range with it.
    m.Key(Qt::Key_A, Qt::ControlModifier);
    m.Key(Qt::Key_Delete);
    EXPECT_TRUE(m.Text().isEmpty());
    EXPECT_EQ(m.Bar()->maximum(), 0);
    EXPECT_EQ(m.Bar()->value(), 0);
    m.Type(QStringLiteral("a"));
    EXPECT_TRUE(caretInView());
    EXPECT_LT(m.Memo()->CaretRect().top(), 10);
    EXPECT_GT(m.Ink(m.Shot(), QRect(0, 0, 30, 24)), 0);
}

TEST(LogMemoScroll, ResizeOrANewFontAtTheEndStaysAtTheEnd) {
    TMemoFixture m;
    AppendLogLines(m, 2000);
    const QSize sizes[] = {{240, 100}, {240, 400}, {120, 180}, {400, 60}, {240, 180}};
    const int pixelSizes[] = {14, 22, 9, 30, 14};
    for (int i = 0; i < 5; ++i) {
        const QSize size = sizes[i];
        m.Memo()->resize(size);
        QFont font = m.Memo()->font();
        font.setPixelSize(pixelSizes[i]);
        m.Memo()->setFont(font);
        EXPECT_EQ(m.Bar()->value(), m.Bar()->maximum()) << size.width() << "x" << size.height();
        const auto [top, bottom] = BandOf(m, m.Memo()->Text().LineCount() - 2);
        EXPECT_GE(top, 0) << size.width() << "x" << size.height();
        const QRect caret = m.Memo()->CaretRect();
        EXPECT_FALSE(caret.isEmpty()) << size.width() << "x" << size.height();
        EXPECT_LE(caret.bottom(), m.View()->height()) << size.width() << "x" << size.height();
    }
}

TEST(LogMemoScroll, AtTheMaximumAWrappedLastLineIsWhollyInView) {
    const QString longLine =
        QStringLiteral("note: alpha beta gamma delta epsilon zeta eta "
                       "theta iota kappa lambda mu nu xi omicron pi rho sigma tau "
                       "upsilon phi chi psi omega");
    const struct {
        const char* what;
        QString tail; // appended after the log lines
        int fromEnd;  // the wrapped line's place: 1 the last line, 2 the one before it
    } cases[] = {
        {"wrapped last line", longLine, 1},
        {"wrapped line before the empty last line", longLine + QStringLiteral("\r\n"), 2},
    };
    // Heights a few pixels apart, so that the last row meets the view's bottom at many places.
    for (int height = 170; height < 190; height += 3)
        for (const auto& c : cases) {
            TMemoFixture m(QSize(240, height));
            AppendLogLines(m, 50);
            m.Append(c.tail);
            const TLogText& text = m.Memo()->Text();
            const qint64 line = text.LineCount() - c.fromEnd;
            const int right = m.View()->width() - 2;
            const int rowHeight = QFontMetrics(m.Memo()->font()).lineSpacing();
            // The text's end: the top of the row it is on, when that row is wholly in view.
            const auto endInView = [&] {
                for (int y = 0; y < m.View()->height(); ++y)
                    if (m.Memo()->PositionAt(QPoint(right, y)) == text.Size())
                        return y + rowHeight <= m.View()->height();
                return false;
            };
            // The wrapped line, all of it: its first row below the view's top, its end above the
            // bottom, and so the text's end as well.
            const auto wholeInView = [&] {
                const auto [top, bottom] = BandOf(m, line);
                qint64 endTop = -1;
                for (int y = 0; y < m.View()->height() && endTop < 0; ++y)
                    if (m.Memo()->PositionAt(QPoint(right, y)) == text.LineEnd(line))
                        endTop = y;
                return top > 0 && endTop >= 0 && endTop + rowHeight <= m.View()->height() &&
                       endInView();
            };
            ASSERT_GE(m.RowsOf(text.LineStart(line), text.LineEnd(line)).size(), 4)
                << c.what << " at height " << height;
            m.Append(QString()); // back to the end after RowsOf moved the caret
            ASSERT_EQ(m.Bar()->value(), m.Bar()->maximum()) << c.what << " at height " << height;
            EXPECT_TRUE(wholeInView()) << c.what << " at height " << height << " after the append";

            m.Bar()->setValue(m.Bar()->maximum() - 1);
            EXPECT_FALSE(endInView())
                << c.what << " at height " << height << ": one line up, the end is out of view";
            m.Bar()->setValue(m.Bar()->maximum());
            EXPECT_TRUE(wholeInView())
                << c.what << " at height " << height << " with the scroll bar at its maximum";
        }
}

// --- painting -------------------------------------------------------------------------------

TEST(LogMemoPaint, SelectionIsPaintedInTheHighlightColour) {
    TMemoFixture m;
    QPalette palette = m.Memo()->palette();
    const QColor highlight(255, 0, 255);
    palette.setColor(QPalette::Highlight, highlight);
    m.Memo()->setPalette(palette);
    m.Append(QStringLiteral("alpha beta gamma\nsecond line"));
    const int from = m.RectAt(6).left(), to = m.RectAt(10).left();
    const QRect row = m.RectAt(0);

    m.Memo()->SetCaret(10, 6);
    const QImage selected = m.Shot();
    const QRect selection(from, row.top(), to - from, row.height());
    EXPECT_GT(TMemoFixture::Pixels(selected, selection, highlight, true),
              selection.width() * selection.height() / 2);
    const int all = TMemoFixture::Pixels(selected, selected.rect(), highlight, true);
    EXPECT_EQ(TMemoFixture::Pixels(selected, selection.adjusted(-1, 0, 1, 0), highlight, true), all)
        << "highlight outside the selection";

    m.Memo()->SetCaret(10);
    EXPECT_EQ(TMemoFixture::Pixels(m.Shot(), m.View()->rect(), highlight, true), 0);

    // A selection over a line break paints the parts on both lines.
    m.Memo()->SetCaret(20, 12);
    const QImage across = m.Shot();
    const QRect second = m.RectAt(17);
    m.Memo()->SetCaret(20, 12);
    EXPECT_GT(TMemoFixture::Pixels(across, QRect(0, row.top(), m.View()->width(), row.height()),
                                   highlight, true),
              0);
    EXPECT_GT(TMemoFixture::Pixels(across,
                                   QRect(0, second.top(), m.View()->width(), second.height()),
                                   highlight, true),
              0);
}

TEST(LogMemoPaint, CaretIsPaintedWhileFocusedAndBlinks) {
    TMemoFixture m;
    m.Append(QStringLiteral("ab          cd"));
    m.Memo()->SetCaret(6);
    ASSERT_TRUE(m.Memo()->hasFocus());
    const QRect around = m.Memo()->CaretRect().adjusted(-1, 0, 1, 0);
    const auto caretInk = [&] { return m.Ink(m.Shot(), around); };
    EXPECT_GT(caretInk(), 0);

    m.Memo()->clearFocus();
    EXPECT_EQ(caretInk(), 0) << "a caret while unfocused";
    m.Memo()->setFocus();
    EXPECT_GT(caretInk(), 0);
    // It blinks while focused; what it blinks in is the platform's choice, not timed here.
    if (QApplication::cursorFlashTime() >= 2) {
        EXPECT_TRUE(WaitUntil([&] { return caretInk() == 0; }));
        EXPECT_TRUE(WaitUntil([&] { return caretInk() > 0; }));
    }
    // With a selection there is no caret to paint: focused, it looks as it does unfocused.
    m.Memo()->SetCaret(7, 5);
    const QImage focused = m.Shot();
    m.Memo()->clearFocus();
    EXPECT_TRUE(focused == m.Shot()) << "a caret painted beside a selection";
}

TEST(LogMemoPaint, TextBeyondLatin1IsPainted) {
    TMemoFixture m;
    m.Append(QStringLiteral("12:00:00 0V\n"));
    const QRect line = m.RectAt(0);
    m.Memo()->SetCaret(0);
    m.Type(QStringLiteral("\u505C\u6B62 "));
    ASSERT_EQ(m.Text(), QStringLiteral("\u505C\u6B62 12:00:00 0V\n"));
    const int wideStart = m.RectAt(0).left(), wideMid = m.RectAt(1).left(),
              wideEnd = m.RectAt(2).left(), textEnd = m.RectAt(14).left();
    m.Memo()->clearFocus(); // no caret among the characters
    const QImage shot = m.Shot();
    // Each of the two wide characters is painted, and so is the text behind them.
    const auto inkIn = [&](int from, int to) {
        return m.Ink(shot, QRect(from, line.top(), to - from, line.height()));
    };
    EXPECT_GT(wideMid - wideStart, 0);
    EXPECT_GT(inkIn(wideStart, wideMid), 10);
    EXPECT_GT(inkIn(wideMid, wideEnd), 10);
    EXPECT_GT(inkIn(wideEnd, textEnd), 30);
    EXPECT_EQ(
        m.Ink(shot, QRect(textEnd + 2, line.top(), m.View()->width() - textEnd - 4, line.height())),
        0);
}

} // namespace
