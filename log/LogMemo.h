// The log window's text control: an editor the operator may type into, whose undo and redo
// (keys and context menu) take back only the operator's own edits, never a logged line.
#pragma once

#include "log/TypedTextUndo.h"

#include <QPlainTextEdit>
#include <memory>

class TLogMemo : public QPlainTextEdit {
public:
    explicit TLogMemo(QWidget* parent);

    // Adds text at the very end, whatever the operator did in the text; the caret ends behind
    // it and the view follows it.
    void AppendLine(const QString& text);
    // Empties the text; what was typed before cannot be brought back.
    void ClearText();

    void UndoTyping();
    void RedoTyping();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CaretTo(int position);

    std::unique_ptr<TTypedTextUndo> FUndo;
    int FLinesInLastBlock = 0; // logged lines in the text's last block
};
