#include "log/LogMemo.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextCursor>

TLogMemo::TLogMemo(QWidget* parent)
    : QPlainTextEdit(parent), FUndo(std::make_unique<TTypedTextUndo>(document())) {}

namespace {
// Up to this many logged lines share one text block, separated by line separators: a block
// costs the document several hundred bytes, a separator one character. The text reads back the
// same (toPlainText gives a line break for both), and Save writes both as a line end.
constexpr int LinesPerBlock = 64;
} // namespace

void TLogMemo::AppendLine(const QString& text) {
    QString line = text;
    if (line.endsWith(QLatin1Char('\n'))) {
        if (++FLinesInLastBlock < LinesPerBlock)
            line.back() = QChar::LineSeparator;
        else
            FLinesInLastBlock = 0;
    }
    FUndo->Append(line);
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

void TLogMemo::ClearText() {
    clear();
    FLinesInLastBlock = 0;
    FUndo->Reset();
}

void TLogMemo::CaretTo(int position) {
    if (position < 0)
        return;
    QTextCursor caret = textCursor();
    caret.setPosition(position);
    setTextCursor(caret);
    ensureCursorVisible();
}

void TLogMemo::UndoTyping() {
    CaretTo(FUndo->Undo());
}

void TLogMemo::RedoTyping() {
    CaretTo(FUndo->Redo());
}

void TLogMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        UndoTyping();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        RedoTyping();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TLogMemo::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    // The editor's own Undo and Redo entries would ask the document, whose undo is off.
    for (QAction* action : menu->actions()) {
        const bool undo = action->objectName() == QLatin1String("edit-undo");
        const bool redo = action->objectName() == QLatin1String("edit-redo");
        if (!undo && !redo)
            continue;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        action->setEnabled(undo ? FUndo->CanUndo() : FUndo->CanRedo());
        connect(action, &QAction::triggered, this,
                undo ? &TLogMemo::UndoTyping : &TLogMemo::RedoTyping);
    }
    menu->exec(event->globalPos());
}
