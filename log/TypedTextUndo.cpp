#include "log/TypedTextUndo.h"

namespace {

bool HasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n'));
}

// A single character that is not a line break: what one key press types or deletes.
bool IsOneKey(const QString& text) {
    return text.size() == 1 && !HasLineBreak(text);
}

} // namespace

void TTypedTextUndo::Record(qint64 pos, const QString& before, const QString& after) {
    // Only what changed: a replacement may keep its first or last characters.
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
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
        !HasLineBreak(last.after) && step.pos == last.pos + last.after.size()) {
        last.after += step.after;
        return true;
    }
    if (!last.after.isEmpty() || !step.after.isEmpty() || !IsOneKey(step.before) ||
        HasLineBreak(last.before))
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

std::optional<TTextEdit> TTypedTextUndo::Undo(const TLogText& text) {
    return Move(text, FUndo, FRedo, true);
}

std::optional<TTextEdit> TTypedTextUndo::Redo(const TLogText& text) {
    return Move(text, FRedo, FUndo, false);
}

std::optional<TTextEdit> TTypedTextUndo::Move(const TLogText& text, std::vector<Step>& from,
                                              std::vector<Step>& to, bool back) {
    FMayMerge = false;
    if (from.empty())
        return std::nullopt;
    Step step = std::move(from.back());
    from.pop_back();
    const QString& expected = back ? step.after : step.before;
    const QString& replacement = back ? step.before : step.after;
    if (step.pos < 0 || step.pos + expected.size() > text.Size() ||
        text.Mid(step.pos, expected.size()) != expected) {
        // Not the text the step knows: touch nothing, and trust no older step either.
        FUndo.clear();
        FRedo.clear();
        return std::nullopt;
    }
    TTextEdit edit{step.pos, expected.size(), replacement};
    to.push_back(std::move(step));
    return edit;
}

void TTypedTextUndo::Reset() {
    FUndo.clear();
    FRedo.clear();
    FMayMerge = false;
}
