// Undo and redo in the log window: the operator's own edits can be taken back and redone after
// lines were logged, and a logged line is never what undo removes.
#include "tests/log/LogFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

namespace {

// A stopped log whose lines the test appends itself; each appended piece is kept.
class TUndoLog {
public:
    TUndoLog() {
        f.N3->trigger();
        f.N8->trigger();
        Logged << f.Text();
        Memo()->setFocus();
    }
    TLogMemo* Memo() const { return f.Memo(); }
    void Line() {
        const QString before = f.Text();
        f.Log->LogTick();
        Logged << f.Text().mid(before.size());
    }
    void CaretAt(int position, int anchor = -1) { Memo()->SetCaret(position, anchor); }
    void Type(const QString& text) { QTest::keyClicks(Memo(), text); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Memo(), key, modifiers);
    }
    void Undo() { QTest::keySequence(Memo(), QKeySequence::Undo); }
    void Redo() { QTest::keySequence(Memo(), QKeySequence::Redo); }
    // Undoes (or redoes) until the text no longer changes; returns how many steps did.
    int All(bool undo) {
        for (int steps = 0; steps < 100; ++steps) {
            const QString before = f.Text();
            undo ? Undo() : Redo();
            if (f.Text() == before)
                return steps;
        }
        return -1;
    }
    QString LoggedText() const { return Logged.join(QString()); }

    TLogFixture f;
    QStringList Logged;
};

TEST(LogUndo, TypedTextIsUndoneAndRedoneAcrossLoggedLines) {
    TUndoLog u;
    u.CaretAt(0);
    u.Type(QStringLiteral("note "));
    u.Line();
    u.Type(QStringLiteral("abc")); // the caret is behind the new line
    u.Line();
    const QString edited = u.f.Text();
    ASSERT_EQ(edited, QStringLiteral("note ") + u.Logged[0] + u.Logged[1] + QStringLiteral("abc") +
                          u.Logged[2]);

    u.Undo(); // the latest typing first, as one step
    EXPECT_EQ(u.f.Text(), QStringLiteral("note ") + u.Logged[0] + u.Logged[1] + u.Logged[2]);
    u.Undo();
    EXPECT_EQ(u.f.Text(), u.LoggedText());
    u.Undo(); // nothing of the operator's is left: the logged lines stay
    EXPECT_EQ(u.f.Text(), u.LoggedText());

    u.Redo();
    u.Redo();
    EXPECT_EQ(u.f.Text(), edited);
}

TEST(LogUndo, DeletedLoggedLineComesBackInPlaceAndLaterLinesStay) {
    TUndoLog u;
    u.Line();
    u.CaretAt(u.Logged[0].size(), 0); // the operator selects the first line and deletes it
    u.Key(Qt::Key_Delete);
    ASSERT_EQ(u.f.Text(), u.Logged[1]);
    u.Line();
    u.Undo();
    EXPECT_EQ(u.f.Text(), u.LoggedText());
    // Redo deletes the operator's selection again, and only that.
    u.Redo();
    EXPECT_EQ(u.f.Text(), u.Logged[1] + u.Logged[2]);
}

TEST(LogUndo, EveryKindOfEditIsUndoneToExactlyTheLoggedLinesAndRedoneToTheEdits) {
    TUndoLog u;
    QApplication::clipboard()->setText(QStringLiteral("pasted 1\npasted 2"));
    struct Edit {
        const char* what;
        std::function<void(TUndoLog&)> act;
    };
    const Edit edits[] = {
        {"type at the start", [](TUndoLog& u) { u.CaretAt(0), u.Type("first "); }},
        {"type in a line", [](TUndoLog& u) { u.CaretAt(3), u.Type("mid"); }},
        {"backspace twice",
         [](TUndoLog& u) { u.Key(Qt::Key_Backspace), u.Key(Qt::Key_Backspace); }},
        {"delete forward", [](TUndoLog& u) { u.CaretAt(1), u.Key(Qt::Key_Delete); }},
        {"line break", [](TUndoLog& u) { u.CaretAt(2), u.Key(Qt::Key_Return); }},
        {"paste two lines",
         [](TUndoLog& u) { u.CaretAt(4), u.Key(Qt::Key_V, Qt::ControlModifier); }},
        {"type over a selection across lines",
         [](TUndoLog& u) { u.CaretAt(u.f.Text().size() - 3, 5), u.Type("over"); }},
        {"type at the end", [](TUndoLog& u) { u.CaretAt(u.f.Text().size()), u.Type("end"); }},
        {"delete everything", [](TUndoLog& u) { u.Memo()->selectAll(), u.Key(Qt::Key_Delete); }},
        {"type into the empty text", [](TUndoLog& u) { u.Type("fresh"); }},
    };
    for (const Edit& e : edits) {
        const QString before = u.f.Text();
        e.act(u);
        ASSERT_NE(u.f.Text(), before) << e.what << " changed nothing";
        u.Line();
    }
    const QString edited = u.f.Text();
    EXPECT_GE(u.All(true), 1);
    EXPECT_EQ(u.f.Text(), u.LoggedText()) << "edited was:\n" << edited.toStdString();
    EXPECT_GE(u.All(false), 1);
    EXPECT_EQ(u.f.Text(), edited);
}

TEST(LogUndo, EditsWithCharactersBeyondLatin1AreUndoneAndRedoneExactly) {
    // Each pasted text goes in among logged lines; then a selection from inside it across a
    // logged line's end is deleted. Undo must bring back exactly the logged lines.
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"Latin-1 letters", QStringLiteral("Messung \u00FC\u00E9 \u00B0")},
        {"Japanese", QStringLiteral("\u96FB\u5727 \u505C\u6B62")},
        {"control characters", QStringLiteral("a\u001Eb\u001Fc\td")},
        {"breaks in the text", QStringLiteral("x\u2028y\nz")},
    };
    for (const auto& c : cases) {
        TUndoLog u;
        u.Line();
        QApplication::clipboard()->setText(c.text);
        u.CaretAt(5);
        u.Key(Qt::Key_V, Qt::ControlModifier);
        u.Line();
        u.CaretAt(u.Logged[0].size() + 10, 7); // from inside the pasted text into line two
        u.Key(Qt::Key_Delete);
        u.Line();
        u.CaretAt(u.f.Text().size());
        u.Type(QStringLiteral("end"));
        const QString edited = u.f.Text();
        ASSERT_NE(edited, u.LoggedText()) << c.what;
        EXPECT_GE(u.All(true), 1) << c.what;
        EXPECT_EQ(u.f.Text(), u.LoggedText()) << c.what;
        EXPECT_GE(u.All(false), 1) << c.what;
        EXPECT_EQ(u.f.Text(), edited) << c.what;
    }
}

TEST(LogUndo, ClearForgetsWhatWasTyped) {
    TUndoLog u;
    u.Type(QStringLiteral("typed"));
    u.f.N10->trigger();
    ASSERT_TRUE(u.f.Text().isEmpty());
    u.Undo();
    EXPECT_TRUE(u.f.Text().isEmpty());
    u.Line();
    u.Undo();
    EXPECT_EQ(u.f.Text(), u.Logged.last());
}

// Opens the editor's context menu, reads its Undo and Redo entries and triggers the one named.
struct TContextMenuUse {
    bool Seen = false, UndoEnabled = false, RedoEnabled = false;
};

TContextMenuUse UseContextMenu(TLogMemo* memo, const char* trigger) {
    TContextMenuUse use;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        use.Seen = true;
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("edit-undo"))
                use.UndoEnabled = a->isEnabled();
            if (a->objectName() == QLatin1String("edit-redo"))
                use.RedoEnabled = a->isEnabled();
            if (trigger && a->objectName() == QLatin1String(trigger) && a->isEnabled())
                a->trigger();
        }
        menu->close();
    });
    QTimer::singleShot(3000, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    const QPoint at = memo->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, memo->viewport()->mapToGlobal(at));
    QApplication::sendEvent(memo->viewport(), &event);
    return use;
}

TEST(LogUndo, ContextMenuUndoAndRedoTakeBackTypingNotLines) {
    TUndoLog u;
    u.Line();
    TContextMenuUse use = UseContextMenu(u.Memo(), "edit-undo");
    ASSERT_TRUE(use.Seen);
    EXPECT_FALSE(use.UndoEnabled); // only logged lines so far
    EXPECT_EQ(u.f.Text(), u.LoggedText());

    u.Type(QStringLiteral("xy"));
    u.Line();
    use = UseContextMenu(u.Memo(), "edit-undo");
    ASSERT_TRUE(use.Seen);
    EXPECT_TRUE(use.UndoEnabled);
    EXPECT_FALSE(use.RedoEnabled);
    EXPECT_EQ(u.f.Text(), u.LoggedText());

    use = UseContextMenu(u.Memo(), "edit-redo");
    EXPECT_TRUE(use.RedoEnabled);
    EXPECT_EQ(u.f.Text(), u.Logged[0] + u.Logged[1] + QStringLiteral("xy") + u.Logged[2]);
}

} // namespace
