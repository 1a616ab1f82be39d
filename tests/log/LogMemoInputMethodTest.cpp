// Typing through an input method (Japanese, Chinese, dead keys): what is being composed is shown
// at the caret, underlined, before it is part of the text; the committed text goes in as typed.
#include "tests/log/LogMemoFixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTextCharFormat>
#include <gtest/gtest.h>

namespace {

void Compose(TLogMemo* memo, const QString& preedit, int cursor,
             QList<QInputMethodEvent::Attribute> more = {}) {
    more.append({QInputMethodEvent::Cursor, cursor, 1, QVariant()});
    QInputMethodEvent event(preedit, more);
    QApplication::sendEvent(memo, &event);
}

void Commit(TLogMemo* memo, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(memo, &event);
}

TEST(LogMemoInputMethod, ComposingTextIsShownAtTheCaretAndGoesInWhenCommitted) {
    TMemoFixture m;
    m.Append(QStringLiteral("12:00:00 100V\n"));
    m.Type(QStringLiteral("ab"));
    const QString before = m.Text();
    const QRect caretBefore = m.Memo()->CaretRect();
    const QRect row(0, caretBefore.top(), m.View()->width(), caretBefore.height());
    const int inkBefore = m.Ink(m.Shot(), row);

    Compose(m.Memo(), QStringLiteral("にほん"), 3);
    // Not text yet: Save, undo and the log see nothing of it.
    EXPECT_EQ(m.Text(), before);
    EXPECT_FALSE(m.Memo()->CanRedo());
    // But shown, and the caret (where the candidate list opens) stands behind it.
    EXPECT_GT(m.Ink(m.Shot(), row), inkBefore);
    const QRect composing = m.Memo()->CaretRect();
    EXPECT_EQ(composing.top(), caretBefore.top());
    EXPECT_GT(composing.left(), caretBefore.left());
    EXPECT_EQ(static_cast<QWidget*>(m.Memo())->inputMethodQuery(Qt::ImCursorRectangle).toRect(),
              composing);

    // The caret inside the composing text, as a converting input method puts it.
    Compose(m.Memo(), QStringLiteral("にほん"), 1);
    EXPECT_LT(m.Memo()->CaretRect().left(), composing.left());
    EXPECT_GT(m.Memo()->CaretRect().left(), caretBefore.left());

    Commit(m.Memo(), QStringLiteral("日本"));
    EXPECT_EQ(m.Text(), before + QStringLiteral("日本"));
    EXPECT_EQ(m.Caret(), m.Text().size());
    // Nothing composed is left on screen: the caret is back behind the committed text.
    EXPECT_EQ(m.Memo()->CaretRect(), m.RectAt(m.Text().size()));
    // Committed text undoes as typed text does.
    m.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(m.Text().contains(QStringLiteral("日本")));
}

TEST(LogMemoInputMethod, ComposingTextTakesTheInputMethodsLooksOrIsUnderlined) {
    TMemoFixture m;
    m.Type(QStringLiteral("x"));
    const QRect caret = m.Memo()->CaretRect();
    const QRect below(caret.right() + 1, caret.top(), m.View()->width() - caret.right() - 1,
                      caret.height());

    // Without looks of its own: an underline runs under the composing text (blanks, so that
    // the underline is all the ink there is).
    Compose(m.Memo(), QStringLiteral("    "), 4);
    EXPECT_GT(m.Ink(m.Shot(), below), 0);
    Compose(m.Memo(), QString(), 0);
    EXPECT_EQ(m.Ink(m.Shot(), below), 0) << "an empty composition leaves nothing";

    // With a format of its own (a highlight the input method wants for the part it converts).
    QTextCharFormat highlighted;
    highlighted.setBackground(Qt::red);
    Compose(m.Memo(), QStringLiteral("かな"), 2,
            {{QInputMethodEvent::TextFormat, 0, 2, QVariant(QTextFormat(highlighted))}});
    EXPECT_GT(TMemoFixture::Pixels(m.Shot(), below, Qt::red, true), 0);
}

TEST(LogMemoInputMethod, ALoggedLineWhileComposingKeepsTheTextWhole) {
    TMemoFixture m;
    m.Append(QStringLiteral("12:00:00 100V\n"));
    m.Memo()->SetCaret(0);
    Compose(m.Memo(), QStringLiteral("めも"), 2);
    m.Append(QStringLiteral("12:00:01 101V\n"));
    // The line went in whole at the end; the composition follows the caret there.
    EXPECT_EQ(m.Text(), QStringLiteral("12:00:00 100V\n12:00:01 101V\n"));
    Commit(m.Memo(), QStringLiteral("メモ"));
    EXPECT_EQ(m.Text(), QStringLiteral("12:00:00 100V\n12:00:01 101V\nメモ"));
}

} // namespace
