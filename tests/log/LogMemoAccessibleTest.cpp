// What a screen reader gets from the log window's text control: its text, caret and selection as
// the log and the operator change them, edits that undo like typing, where each character is
// drawn, and an event for each change.
#include "tests/log/LogA11yFixture.h"
#include "tests/support/AccessibilityListening.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <functional>
#include <set>
#include <vector>

namespace {

// Refers to the listener's own list, so clearing it here also resets what Of() finds.
std::vector<THeard>& Heard = TListening::Heard();

// Returns the matching events as a separate list, so a result that is kept stays valid when Heard
// is cleared.
std::vector<THeard> Of(QAccessible::Event type) {
    return TListening::Of(type);
}

} // namespace

TEST(LogMemoAccessible, IsAnEditableMultiLineTextNamedLog) {
    TA11yLog a;
    ASSERT_NE(a.Iface, nullptr);
    EXPECT_EQ(a.Iface->role(), QAccessible::EditableText);
    EXPECT_EQ(a.Iface->text(QAccessible::Name), QStringLiteral("Log"));
    EXPECT_NE(a.Text(), nullptr);
    EXPECT_NE(a.Editable(), nullptr);
    // The state is a copy taken at this moment, so after the focus changes it has to be asked for
    // again.
    const QAccessible::State s = a.Iface->state();
    EXPECT_TRUE(s.multiLine);
    EXPECT_TRUE(s.editable);
    EXPECT_TRUE(s.focusable);
    EXPECT_TRUE(s.selectableText);
    // The focused flag means something only if the control really has the focus, so that is made
    // sure of first.
    ASSERT_TRUE(a.Memo()->hasFocus());
    EXPECT_TRUE(s.focused);
    a.Memo()->clearFocus();
    EXPECT_FALSE(a.Iface->state().focused);

    // A name given to the control is the one it answers with.
    a.Memo()->setAccessibleName(QStringLiteral("Measurement log"));
    EXPECT_EQ(a.Iface->text(QAccessible::Name), QStringLiteral("Measurement log"));
}

TEST(LogMemoAccessible, TextCaretAndSelectionFollowTheLogAndTheOperator) {
    TA11yLog a;
    QAccessibleTextInterface* t = a.Text();
    ASSERT_NE(t, nullptr);
    a.f.Log->LogTick();
    a.Lines(3);
    EXPECT_EQ(t->text(0, t->characterCount()), a.f.Text());
    EXPECT_EQ(t->characterCount(), a.f.Text().size());
    EXPECT_EQ(t->cursorPosition(), a.f.Text().size()) << "a logged line leaves the caret behind it";
    // The interface takes start and end, the end not included, while mid() takes start and length:
    // 3 to 8 is five characters.
    EXPECT_EQ(t->text(3, 8), a.f.Text().mid(3, 5));

    // Typing, also beyond Latin-1, which changes how the text is kept but not its offsets.
    a.Memo()->SetCaret(3);
    QTest::keyClicks(a.Memo(), QStringLiteral("ab"));
    a.Memo()->insertPlainText(QStringLiteral("\u96FB\u5727"));
    EXPECT_EQ(t->text(0, t->characterCount()), a.f.Text());
    EXPECT_EQ(t->text(3, 7), QStringLiteral("ab\u96FB\u5727"));
    // The caret went from 3 past two typed letters and two inserted characters, each a single
    // UTF-16 unit: 3 + 2 + 2 = 7.
    EXPECT_EQ(t->cursorPosition(), 7);
    EXPECT_EQ(t->selectionCount(), 0);

    // The operator selects two characters back with the keys.
    QTest::keyClick(a.Memo(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(a.Memo(), Qt::Key_Left, Qt::ShiftModifier);
    int start = -1, end = -1;
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    // The selection was made backwards from 7, yet its lower offset is reported first; the caret
    // is at the moving end, 5.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(5, 7));
    EXPECT_EQ(t->cursorPosition(), 5);
    t->selection(1, &start, &end); // there is one selection only
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 0));

    // Through the interface: select, move, unselect; out-of-range offsets are cut to the text.
    t->setSelection(0, 2, 9);
    EXPECT_EQ(a.Memo()->SelectedText(), a.f.Text().mid(2, 7));
    // The caret goes to the end offset of the range, not to its start.
    EXPECT_EQ(a.Memo()->CaretPosition(), 9);
    t->addSelection(1, 4); // replaces the one there is
    EXPECT_EQ(a.Memo()->SelectedText(), a.f.Text().mid(1, 3));
    t->removeSelection(0);
    EXPECT_FALSE(a.Memo()->HasSelection());
    // Dropping the selection leaves the caret at 4, the end of the range just added.
    EXPECT_EQ(a.Memo()->CaretPosition(), 4);
    t->setCursorPosition(10);
    EXPECT_EQ(a.Memo()->CaretPosition(), 10);
    t->setCursorPosition(1 << 30);
    EXPECT_EQ(a.Memo()->CaretPosition(), a.f.Text().size());
    t->setSelection(0, -5, 2);
    // The start of -5 is cut to 0, which leaves the first two characters selected.
    EXPECT_EQ(a.Memo()->SelectedText(), a.f.Text().left(2));

    // Clear empties what the interface sees too.
    a.f.N10->trigger();
    EXPECT_EQ(t->characterCount(), 0);
    EXPECT_EQ(t->text(0, 0), QString());
    EXPECT_EQ(t->cursorPosition(), 0);
}

TEST(LogMemoAccessible, EditsThroughTheInterfaceAreTheOperatorsAndUndoLikeTyping) {
    TA11yLog a;
    QAccessibleEditableTextInterface* e = a.Editable();
    ASSERT_NE(e, nullptr);
    // Starts from two known lines, since the expected texts below are built from fixed offsets in
    // them.
    a.Memo()->ClearText();
    a.Lines(2);
    const QString logged = a.f.Text();
    const auto undo = [&] { QTest::keySequence(a.Memo(), QKeySequence::Undo); };
    const auto redo = [&] { QTest::keySequence(a.Memo(), QKeySequence::Redo); };

    // Each expected text is worked out from the same two logged lines, so the loop has to restore
    // them after each case. A range given backwards counts as the same range: deleting from 4 to 2
    // removes characters 2 and 3. An end far beyond the text is cut to it, so the replacement
    // there takes just the last character.
    const struct {
        const char* what;
        std::function<void()> edit;
        QString expected;
    } cases[] = {
        {"insert", [&] { e->insertText(6, QStringLiteral("note ")); },
         logged.left(6) + QStringLiteral("note ") + logged.mid(6)},
        {"delete across a line end", [&] { e->deleteText(12, 18); },
         logged.left(12) + logged.mid(18)},
        {"delete backwards range", [&] { e->deleteText(4, 2); }, logged.left(2) + logged.mid(4)},
        {"replace", [&] { e->replaceText(0, 2, QStringLiteral("x\ny")); },
         QStringLiteral("x\ny") + logged.mid(2)},
        {"replace beyond the end", [&] { e->replaceText(logged.size() - 1, 1 << 30, "!"); },
         logged.left(logged.size() - 1) + QStringLiteral("!")},
    };
    for (const auto& c : cases) {
        c.edit();
        EXPECT_EQ(a.f.Text(), c.expected) << c.what;
        a.Lines(1, QStringLiteral("13:00:%1 7V")); // a logged line in between is no step
        const QString withLine = a.f.Text();
        // The logged line goes behind the edited text, so whatever follows the expected length is
        // that line.
        const QString line = withLine.mid(c.expected.size());
        undo();
        // Undo must take back the edit alone and keep the later line. In the last case the "!"
        // goes and the character it replaced returns, with the new line still behind it.
        EXPECT_EQ(a.f.Text(), logged + line) << c.what;
        redo();
        // Redo has to work across the logged line too, which shows that logging did not drop the
        // operator's steps.
        EXPECT_EQ(a.f.Text(), withLine) << c.what;
        undo();
        a.Memo()->ClearText();
        a.Lines(2);
        // A wrong starting text would make the later cases fail for no reason of their own, so the
        // test stops here.
        ASSERT_EQ(a.f.Text(), logged);
    }

    // Asked to do nothing, it changes nothing: the log does not count as edited.
    QSignalSpy changed(a.Memo(), &TLogMemo::textChanged);
    // An empty range, an empty text, and both at once: none of them may send even a change signal,
    // though the text would be the same.
    e->deleteText(3, 3);
    e->insertText(5, QString());
    e->replaceText(7, 7, QString());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(a.f.Text(), logged);
}

TEST(LogMemoAccessible, CharactersAreWhereTheyArePaintedAndPointsFindThem) {
    TA11yLog a;
    QAccessibleTextInterface* t = a.Text();
    ASSERT_NE(t, nullptr);
    a.WithWrappedLine();
    const QRect view = a.Memo()->viewport()->rect();
    // One picture serves the whole loop, so nothing may scroll or change the text between taking
    // it and the last comparison.
    const QImage shot = a.Memo()->viewport()->grab().toImage();
    const QColor base = a.Memo()->palette().color(QPalette::Base);
    // Ink is any pixel that differs from the background colour. QRect's bottom() and right() are
    // the last pixels inside, hence the <= in both loops.
    const auto inked = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor(shot.pixel(x, y)) != base)
                    return true;
        return false;
    };

    const QString text = a.f.Text();
    // Holds the distinct top edges, so its size is the number of rows drawn, with a wrapped line
    // counting once for each of its rows.
    std::set<int> rows;
    for (int i = 0; i < text.size(); ++i) {
        const QRect global = t->characterRect(i);
        ASSERT_FALSE(global.isEmpty()) << i;
        // The interface answers in screen coordinates, while the picture and the view rectangle
        // start at the viewport's corner.
        const QRect r = a.OnViewport(global);
        EXPECT_TRUE(view.contains(r)) << i;
        rows.insert(r.top());
        // Blanks and line breaks have a place but nothing painted in it.
        if (!text[i].isSpace()) {
            // Cut to the picture, so that pixels outside it are not read.
            EXPECT_TRUE(inked(r & shot.rect())) << "no ink where character " << i << " is";
        }
        if (text[i] != QLatin1Char('\n')) {
            // The way back: the middle of a character's rectangle must lead to that same
            // character.
            EXPECT_EQ(t->offsetAtPoint(global.center()), i);
        }
        const QRect previous = i > 0 ? a.OnViewport(t->characterRect(i - 1)) : QRect();
        // Within a row the left edges may not go back. A new row starts at the left again, so
        // characters with different tops or with a line break between them are not compared.
        if (i > 0 && text[i - 1] != QLatin1Char('\n') && r.top() == previous.top()) {
            EXPECT_GE(r.left(), previous.left()) << i;
        }
    }
    EXPECT_GE(rows.size(), size_t(6)) << "the long line wraps";
    // Below the text nothing is drawn and no character is found.
    const QRect last = a.OnViewport(t->characterRect(text.size()));
    const QRect below(last.left(), last.bottom() + 4, 20, 10);
    // Outside the view a missing character would prove nothing, so the probed area has to be
    // visible.
    ASSERT_TRUE(view.contains(below));
    EXPECT_FALSE(inked(below));
    EXPECT_EQ(t->offsetAtPoint(a.Global(below.center())), -1);
    // A point left of the viewport finds no character either, though its height is that of the
    // text.
    EXPECT_EQ(t->offsetAtPoint(a.Global(QPoint(-5, 5))), -1);

    // The caret's character starts where the caret is drawn.
    for (int pos : {0, 5, int(text.size())}) {
        a.Memo()->SetCaret(pos);
        // Read after the caret is set, as the rectangle belongs to its present position.
        const QRect caret = a.Memo()->CaretRect();
        const QRect r = a.OnViewport(t->characterRect(pos));
        EXPECT_EQ(r.topLeft(), caret.topLeft()) << pos;
        EXPECT_EQ(r.height(), caret.height()) << pos;
    }
    // Offsets from 0 up to and including the text's size have a place; one step beyond on either
    // side gives an empty rectangle.
    EXPECT_TRUE(t->characterRect(-1).isEmpty());
    EXPECT_TRUE(t->characterRect(text.size() + 1).isEmpty());
}

TEST(LogMemoAccessible, ScrollingToTextShowsItWithoutMovingTheCaret) {
    TA11yLog a;
    QAccessibleTextInterface* t = a.Text();
    ASSERT_NE(t, nullptr);
    a.Lines(200);
    const int caret = t->cursorPosition();
    // A character outside the view gets an empty rectangle, which is how the test tells
    // scrolled-out text from visible text.
    EXPECT_TRUE(t->characterRect(0).isEmpty()) << "the first line is out of view";
    // The counter makes this text easy to find far from both ends; it is nine characters long, so
    // its last one is at line100 + 8.
    const int line100 = a.f.Text().indexOf(QStringLiteral("12:00:100"));
    ASSERT_GT(line100, 0);
    t->scrollToSubstring(line100, line100 + 9);
    const QRect view = a.Memo()->viewport()->rect();
    EXPECT_TRUE(view.contains(a.OnViewport(t->characterRect(line100))));
    EXPECT_TRUE(view.contains(a.OnViewport(t->characterRect(line100 + 8))));
    // Points and offsets must still agree once the view is scrolled.
    EXPECT_EQ(t->offsetAtPoint(t->characterRect(line100 + 3).center()), line100 + 3);
    EXPECT_EQ(t->cursorPosition(), caret);
    // What shows already stays where it is.
    const int top = a.Memo()->verticalScrollBar()->value();
    t->scrollToSubstring(line100 + 1, line100 + 2);
    EXPECT_EQ(a.Memo()->verticalScrollBar()->value(), top);
    t->scrollToSubstring(0, 1);
    EXPECT_EQ(a.Memo()->verticalScrollBar()->value(), 0);
}

TEST(LogMemoAccessible, TextAttributesDescribeTheOneFontOfTheWholeText) {
    TA11yLog a;
    QAccessibleTextInterface* t = a.Text();
    ASSERT_NE(t, nullptr);
    a.Lines(2);
    // Neither 0 nor -1 will do as a preset, since both are possible answers; -7 shows up if a
    // value was not written.
    int start = -7, end = -7;
    const QString attrs = t->attributes(3, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, t->characterCount()));
    EXPECT_TRUE(
        attrs.contains(QStringLiteral("font-family:\"") + QFontInfo(a.Memo()->font()).family()))
        << attrs.toStdString();
    EXPECT_TRUE(attrs.contains(QStringLiteral("font-size:"))) << attrs.toStdString();
    // The attributes come as name:value pairs, each ended by a semicolon, so the empty piece after
    // the last one is skipped.
    for (const QString& pair : attrs.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        EXPECT_TRUE(pair.contains(QLatin1Char(':'))) << pair.toStdString();
    t->attributes(-1, &start, &end); // at the end, as screen readers ask
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, t->characterCount()));
    // The text's size is the last valid offset; one more has no attributes and gives -1 for both
    // ends.
    t->attributes(t->characterCount() + 1, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(-1, -1));
}

TEST(LogMemoAccessible, ChangesAreTold) {
    TA11yLog a;
    a.Memo()->ClearText();
    a.Lines(2);
    // Made after the first two lines are in, so that setting them up is not among the events
    // heard.
    const TListening listening(a.Memo());
    if (!listening.Available())
        GTEST_SKIP() << "Qt's platform headers (qt6-base-private-dev) are needed to turn the "
                        "platform's accessibility on";
    ASSERT_TRUE(QAccessible::isActive());

    // A logged line: inserted at the old end, the caret behind it.
    const int end = a.f.Text().size();
    a.f.Show(QStringLiteral("-42V"));
    a.f.Log->LogTick();
    const QString line = a.f.Text().mid(end);
    ASSERT_TRUE(line.endsWith(QStringLiteral("-42V\n"))) << line.toStdString();
    // The whole line has to arrive as one insertion, so that a screen reader gets it in one piece.
    ASSERT_EQ(Of(QAccessible::TextInserted).size(), size_t(1));
    EXPECT_EQ(Of(QAccessible::TextInserted)[0].pos, end);
    EXPECT_EQ(Of(QAccessible::TextInserted)[0].inserted, line);
    ASSERT_FALSE(Of(QAccessible::TextCaretMoved).empty());
    // The caret may be told of more than once on the way; the last event must give the final
    // place.
    EXPECT_EQ(Of(QAccessible::TextCaretMoved).back().pos, a.f.Text().size());

    // The operator's keys: a move, a typed character, a backspace, a selection typed over. A
    // selection is told when the operator's changes, not for the range a backspace takes.
    const struct {
        const char* what;
        std::function<void()> act;
        QAccessible::Event type;
        // An end of -1 stands for an event that carries no range; only the selection cases expect
        // a real end.
        int pos, end;
        QString removed, inserted;
        // How many selection events the step may cause, 0 included, so that needless ones are
        // caught as well.
        size_t selections;
    } cases[] = {
        {"caret moved",
         [&] { a.Memo()->SetCaret(4); },
         QAccessible::TextCaretMoved,
         4,
         -1,
         {},
         {},
         0},
        {"typed",
         [&] { QTest::keyClick(a.Memo(), Qt::Key_Z); },
         QAccessible::TextInserted,
         4,
         -1,
         {},
         QStringLiteral("z"),
         0},
        {"backspace",
         [&] { QTest::keyClick(a.Memo(), Qt::Key_Backspace); },
         QAccessible::TextRemoved,
         4,
         -1,
         QStringLiteral("z"),
         {},
         0},
        {"delete",
         [&] { QTest::keyClick(a.Memo(), Qt::Key_Delete); },
         QAccessible::TextRemoved,
         4,
         -1,
         QStringLiteral("0"),
         {},
         0},
        {"typed over a selection",
         [&] {
             // Selects from 0 to 2, which is one selection event; typing over it ends the
             // selection, which is the second of the two expected.
             a.Memo()->SetCaret(2, 0);
             QTest::keyClick(a.Memo(), Qt::Key_Q);
         },
         QAccessible::TextUpdated, 0, -1, QStringLiteral("12"), QStringLiteral("q"), 2},
        {"selected by keys",
         [&] { QTest::keyClick(a.Memo(), Qt::Key_Right, Qt::ShiftModifier); },
         QAccessible::TextSelectionChanged,
         1,
         2,
         {},
         {},
         1},
        {"selection dropped",
         [&] { QTest::keyClick(a.Memo(), Qt::Key_End); },
         QAccessible::TextSelectionChanged,
         12,
         12,
         {},
         {},
         1},
    };
    for (const auto& c : cases) {
        // Events of the previous step would spoil the counts below.
        Heard.clear();
        c.act();
        const std::vector<THeard> found = Of(c.type);
        ASSERT_FALSE(found.empty()) << c.what << ", heard " << Heard.size();
        EXPECT_EQ(found.back().pos, c.pos) << c.what;
        EXPECT_EQ(found.back().end, c.end) << c.what;
        EXPECT_EQ(found.back().removed, c.removed) << c.what;
        EXPECT_EQ(found.back().inserted, c.inserted) << c.what;
        // A text change must be told exactly once, or it would be read out twice. Caret and
        // selection events are left out here, as the caret may be told of more often and
        // selections have their own count below.
        if (c.type != QAccessible::TextSelectionChanged && c.type != QAccessible::TextCaretMoved) {
            EXPECT_EQ(found.size(), size_t(1)) << c.what;
        }
        EXPECT_EQ(Of(QAccessible::TextSelectionChanged).size(), c.selections) << c.what;
        const std::vector<THeard> moved = Of(QAccessible::TextCaretMoved);
        // Even Delete, which leaves the caret at 4, has to be followed by a caret event.
        ASSERT_FALSE(moved.empty()) << c.what;
        EXPECT_EQ(moved.back().pos, a.Memo()->CaretPosition()) << c.what;
    }

    // A caret put where it already is tells nothing; Clear tells that everything went.
    Heard.clear();
    a.Memo()->SetCaret(a.Memo()->CaretPosition());
    EXPECT_TRUE(Heard.empty());
    // Taken before Clear, as the one removal event has to carry the full text that was there.
    const QString all = a.f.Text();
    a.f.N10->trigger();
    ASSERT_EQ(Of(QAccessible::TextRemoved).size(), size_t(1));
    EXPECT_EQ(Of(QAccessible::TextRemoved)[0].pos, 0);
    EXPECT_EQ(Of(QAccessible::TextRemoved)[0].removed, all);
}
