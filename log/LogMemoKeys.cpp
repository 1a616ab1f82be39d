// The log window's keys: caret movement, selection and editing, as the platform's own text
// controls have them.
#include "log/LogMemo.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

namespace {

using Key = QKeySequence::StandardKey;

// A move, with the sequences that move and those that move and select.
struct TMove {
    Key move, select;
    // Row and RowEdge work on rows as the layout wraps them, LineEdge on whole lines of the text.
    // In a line wrapped into three rows, RowEdge stays within the caret's row, while LineEdge can
    // cross all three.
    enum { Char, Word, Row, Page, RowEdge, LineEdge, TextEdge } unit;
    bool forward;
};

// IsEditorKey and HandleKey both read this table, so a move added here is claimed from shortcuts
// and carried out alike. A new unit also needs its case in HandleKey, or the caret stays where it
// is.
constexpr TMove Moves[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, TMove::Char, true},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, TMove::Char, false},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, TMove::Word, true},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, TMove::Word, false},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, TMove::Row, true},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, TMove::Row, false},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, TMove::Page, true},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, TMove::Page, false},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, TMove::RowEdge, true},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, TMove::RowEdge, false},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, TMove::LineEdge, true},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, TMove::LineEdge, false},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, TMove::TextEdge, true},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, TMove::TextEdge,
     false},
};

// Each entry needs its branch in HandleKey. A sequence listed only here would be withheld from
// shortcuts elsewhere and then do nothing.
constexpr Key Edits[] = {QKeySequence::Undo,
                         QKeySequence::Redo,
                         QKeySequence::SelectAll,
                         QKeySequence::Copy,
                         QKeySequence::Cut,
                         QKeySequence::Paste,
                         QKeySequence::Delete,
                         QKeySequence::Backspace,
                         QKeySequence::DeleteEndOfWord,
                         QKeySequence::DeleteStartOfWord,
                         QKeySequence::InsertParagraphSeparator,
                         QKeySequence::InsertLineSeparator};

// Text a key types: printable characters or a tab, and not a control combination. A character
// beyond the first plane comes as a surrogate pair and is judged as the one character it is.
bool TypesText(const QKeyEvent* event) {
    const QString text = event->text();
    // Keys such as arrows or a bare modifier carry no text. Without this test the loop would find
    // nothing to reject and they would count as typing.
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // One unfit character rejects the whole text. Ctrl with a letter usually arrives as a
        // control character and fails here, as does the carriage return of Enter, which HandleKey
        // takes as a separator instead. Half of a surrogate pair on its own is not printable
        // either.
        if (c != U'\t' && (!QChar::isPrint(c) || QChar::category(c) == QChar::Other_Format))
            return false;
    }
    return true;
}

} // namespace

bool TLogMemo::IsEditorKey(QKeyEvent* event) const {
    for (const TMove& m : Moves)
        if (event->matches(m.move) || event->matches(m.select))
            return true;
    for (Key k : Edits)
        if (event->matches(k))
            return true;
    return TypesText(event);
}

// Takes and returns offsets in the whole text. At either end of the text it returns pos unchanged,
// which DeleteBeside reads as nothing to delete.
qint64 TLogMemo::CharStep(qint64 pos, bool forward, bool word) {
    const qint64 line = FText.LineOf(pos);
    const qint64 start = FText.LineStart(line), end = FText.LineEnd(line);
    // A line's layout knows nothing beyond its own line, so crossing to the next one is done here.
    // With a line at 0 to 5, a step forward from 5 gives 6, the start of the next line; word steps
    // stop there too.
    if (forward && pos >= end)
        return std::min(pos + 1, FText.Size()); // over the line break
    if (!forward && pos <= start)
        return std::max<qint64>(pos - 1, 0);
    // The layout counts columns from the start of its line, hence the conversion both ways. It
    // steps over whole characters as the reader sees them, so the caret does not land inside a
    // surrogate pair.
    const std::shared_ptr<QTextLayout> layout = FLayout.Of(line);
    const auto mode = word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    const int col = int(pos - start);
    return start + (forward ? layout->nextCursorPosition(col, mode)
                            : layout->previousCursorPosition(col, mode));
}

// Moves by wrapped rows, down for positive and up for negative counts, crossing lines where
// needed. Only one of the two loops runs, as the sign of rows decides.
qint64 TLogMemo::RowStep(qint64 pos, int rows) {
    qint64 line = FText.LineOf(pos);
    std::shared_ptr<QTextLayout> layout = FLayout.Of(line);
    int col = int(pos - FText.LineStart(line));
    int row = TLogLayout::RowIndexAt(*layout, col);
    // The x position is taken only at the first of a run of vertical moves. Passing through a
    // short row therefore does not pull the caret left for the longer rows after it.
    if (FGoalX < 0)
        FGoalX = layout->lineAt(row).cursorToX(col);
    for (; rows > 0; --rows) {
        if (row + 1 < layout->lineCount()) {
            ++row;
        } else if (line + 1 < FText.LineCount()) {
            layout = FLayout.Of(++line);
            row = 0;
        } else {
            // Running out of rows goes to the very end of the text, not to the goal x in the last
            // row; upwards, it goes to offset 0 likewise.
            return FText.Size();
        }
    }
    for (; rows < 0; ++rows) {
        if (row > 0) {
            --row;
        } else if (line > 0) {
            layout = FLayout.Of(--line);
            row = layout->lineCount() - 1;
        } else {
            return 0;
        }
    }
    return FText.LineStart(line) + layout->lineAt(row).xToCursor(FGoalX);
}

qint64 TLogMemo::RowEdge(qint64 pos, bool end) {
    const qint64 line = FText.LineOf(pos);
    const qint64 start = FText.LineStart(line);
    const std::shared_ptr<QTextLayout> layout = FLayout.Of(line);
    const int index = TLogLayout::RowIndexAt(*layout, int(pos - start));
    const QTextLine row = layout->lineAt(index);
    if (!end)
        return start + row.textStart();
    // For "hello world" broken after the blank, the first row starts at 0 with length 6, so this
    // gives 6, which is already the second row's start. The step back below makes it 5. A row
    // broken inside a word has no blank there and keeps its end.
    qint64 at = start + row.textStart() + row.textLength();
    // A wrapped row ends before the blank it broke at, not at the next row's start.
    if (index + 1 < layout->lineCount() && at > start + row.textStart() &&
        FText.At(at - 1).isSpace())
        --at;
    return at;
}

// FGoalX is put back after SetCaret, so that a run of row or page moves keeps its x whatever
// SetCaret does to it. Moves that should forget it clear it beforehand in HandleKey.
void TLogMemo::MoveCaret(qint64 pos, bool select) {
    const qreal goal = FGoalX;
    SetCaret(pos, select ? FAnchor : -1);
    FGoalX = goal;
}

void TLogMemo::DeleteBeside(bool forward, bool word) {
    if (!HasSelection()) {
        const qint64 other = CharStep(FCaret, forward, word);
        if (other == FCaret)
            return;
        // The stretch to delete becomes the selection, with the caret left in place, so that
        // inserting nothing replaces it just as it does a selection the operator made.
        FAnchor = other;
    }
    insertPlainText(QString());
}

bool TLogMemo::HandleKey(QKeyEvent* event) {
    for (const TMove& m : Moves) {
        const bool select = event->matches(m.select);
        if (!select && !event->matches(m.move))
            continue;
        const bool keepGoal = m.unit == TMove::Row || m.unit == TMove::Page;
        // Any sideways or edge move ends the vertical run, so the next row move measures its x
        // afresh.
        if (!keepGoal)
            FGoalX = -1;
        // At least one row, so that a page key still moves when the page step is 0.
        const int page = std::max(1, verticalScrollBar()->pageStep());
        qint64 to = FCaret;
        switch (m.unit) {
        // With the caret at 3 and the anchor at 8, right goes to 8 and left to 3, without a
        // further step. Word moves start from the caret even then.
        case TMove::Char:
        case TMove::Word:
            // Without shift, a selection collapses to its side first.
            if (!select && HasSelection() && m.unit == TMove::Char)
                to = m.forward ? std::max(FCaret, FAnchor) : std::min(FCaret, FAnchor);
            else
                to = CharStep(FCaret, m.forward, m.unit == TMove::Word);
            break;
        case TMove::Row:
            to = RowStep(FCaret, m.forward ? 1 : -1);
            break;
        case TMove::Page:
            to = RowStep(FCaret, m.forward ? page : -page);
            break;
        case TMove::RowEdge:
            to = RowEdge(FCaret, m.forward);
            break;
        case TMove::LineEdge: {
            const qint64 line = FText.LineOf(FCaret);
            to = m.forward ? FText.LineEnd(line) : FText.LineStart(line);
            break;
        }
        case TMove::TextEdge:
            to = m.forward ? FText.Size() : 0;
            break;
        }
        MoveCaret(to, select);
        // The key counts as handled even if the caret could not move, so at the edge of the text
        // it does not fall through to the scroll area.
        return true;
    }

    if (event->matches(QKeySequence::Undo)) {
        UndoTyping();
    } else if (event->matches(QKeySequence::Redo)) {
        RedoTyping();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Delete)) {
        DeleteBeside(true, false);
    } else if (event->matches(QKeySequence::Backspace) ||
               (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))) {
        DeleteBeside(false, false);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        DeleteBeside(true, true);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        DeleteBeside(false, true);
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        insertPlainText(QStringLiteral("\n"));
    } else if (TypesText(event)) {
        // Typing is tried last, so a key bound to a move or an edit above is never inserted as
        // text.
        insertPlainText(event->text());
    } else {
        return false;
    }
    return true;
}

void TLogMemo::keyPressEvent(QKeyEvent* event) {
    if (HandleKey(event))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

bool TLogMemo::event(QEvent* event) {
    // Keys the editor takes are not shortcuts elsewhere while it has the focus.
    if (event->type() == QEvent::ShortcutOverride && IsEditorKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override only makes Qt deliver the key as an ordinary press; the edit
        // itself happens when keyPressEvent receives it.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}
