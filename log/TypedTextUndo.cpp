#include "log/TypedTextUndo.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

bool HasBlockEnd(const QString& text) {
    return text.contains(QChar::ParagraphSeparator);
}

// A single character that is not a line break: what one key press types or deletes.
bool IsOneKey(const QString& text) {
    return text.size() == 1 && !HasBlockEnd(text);
}

} // namespace

TTypedTextUndo::TTypedTextUndo(QTextDocument* document) : FDoc(document) {
    FDoc->setUndoRedoEnabled(false);
    FShadow.Assign(DocumentText(0, FDoc->characterCount()));
    FConnection =
        QObject::connect(FDoc, &QTextDocument::contentsChange,
                         [this](int pos, int removed, int added) { Changed(pos, removed, added); });
}

TTypedTextUndo::~TTypedTextUndo() {
    QObject::disconnect(FConnection);
}

QString TTypedTextUndo::DocumentText(int pos, int count) const {
    // No cursor selects the final block end; it is the last character.
    const int last = FDoc->characterCount() - 1;
    const int end = pos + count;
    QTextCursor cursor(FDoc);
    cursor.setPosition(std::min(pos, last));
    cursor.setPosition(std::min(end, last), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    if (end > last && count > 0)
        text += QChar::ParagraphSeparator;
    return text;
}

void TTypedTextUndo::Changed(int pos, int removed, int added) {
    const QString after = DocumentText(pos, added);
    if (FUnrecorded) {
        FShadow.Replace(pos, removed, after);
        return;
    }
    const QString before = FShadow.Mid(pos, removed);
    FShadow.Replace(pos, removed, after);

    // The document may report a wider range than what changed (a format, the block end).
    int head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    int tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const Step step{pos + head, before.mid(head, before.size() - head - tail),
                    after.mid(head, after.size() - head - tail)};
    if (step.before.isEmpty() && step.after.isEmpty())
        return;
    FRedo.clear();
    if (!MergeIntoLast(step))
        FUndo.push_back(step);
    FMayMerge = true;
}

bool TTypedTextUndo::MergeIntoLast(const Step& step) {
    if (!FMayMerge || FUndo.empty())
        return false;
    Step& last = FUndo.back();
    // Typing on: one character right behind what the last step typed.
    if (last.before.isEmpty() && step.before.isEmpty() && IsOneKey(step.after) &&
        !HasBlockEnd(last.after) && step.pos == last.pos + last.after.size()) {
        last.after += step.after;
        return true;
    }
    if (!last.after.isEmpty() || !step.after.isEmpty() || !IsOneKey(step.before) ||
        HasBlockEnd(last.before))
        return false;
    if (step.pos + 1 == last.pos) { // Backspace on
        last.pos = step.pos;
        last.before.prepend(step.before);
        return true;
    }
    if (step.pos == last.pos) { // Delete on
        last.before += step.before;
        return true;
    }
    return false;
}

int TTypedTextUndo::Replace(int pos, const QString& expected, const QString& text) {
    if (pos < 0 || FShadow.Mid(pos, expected.size()) != expected ||
        pos + expected.size() >= FShadow.Size()) {
        // Not the text the step knows: touch nothing, and trust no older step either.
        FUndo.clear();
        FRedo.clear();
        return -1;
    }
    QTextCursor cursor(FDoc);
    cursor.setPosition(pos);
    cursor.setPosition(pos + int(expected.size()), QTextCursor::KeepAnchor);
    FUnrecorded = true;
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text);
    FUnrecorded = false;
    return cursor.position();
}

int TTypedTextUndo::Undo() {
    return Move(FUndo, FRedo, true);
}

int TTypedTextUndo::Redo() {
    return Move(FRedo, FUndo, false);
}

int TTypedTextUndo::Move(std::vector<Step>& from, std::vector<Step>& to, bool back) {
    FMayMerge = false;
    if (from.empty())
        return -1;
    Step step = std::move(from.back());
    from.pop_back();
    const int at = back ? Replace(step.pos, step.after, step.before)
                        : Replace(step.pos, step.before, step.after);
    if (at >= 0)
        to.push_back(std::move(step));
    return at;
}

void TTypedTextUndo::Append(const QString& text) {
    FMayMerge = false;
    QTextCursor cursor(FDoc);
    cursor.movePosition(QTextCursor::End);
    FUnrecorded = true;
    cursor.insertText(text);
    FUnrecorded = false;
}

void TTypedTextUndo::Reset() {
    FUndo.clear();
    FRedo.clear();
    FMayMerge = false;
    // Emptying the text through the editor may have turned the document's own undo back on.
    if (FDoc->isUndoRedoEnabled())
        FDoc->setUndoRedoEnabled(false);
}
