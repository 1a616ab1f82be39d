// Undo and redo of the operator's own edits in a text that the program also appends to.
#pragma once

#include "log/LogText.h"

#include <QString>
#include <optional>
#include <vector>

// One change of the text: count characters at pos give way to text.
struct TTextEdit {
    qint64 pos = 0;
    qint64 count = 0;
    QString text;
};

// Appended text is never part of a step, and the steps stay valid across it, because text is
// only ever appended behind everything a step touched.
class TTypedTextUndo {
public:
    // Files an edit of the operator's: at pos, before gave way to after.
    void Record(qint64 pos, const QString& before, const QString& after);
    // The next edit starts a step of its own (the program appended, or the caret moved away).
    void EndMerge() { FMayMerge = false; }
    // Forgets every step (after the program emptied the text).
    void Reset();

    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    // The edit that takes the last step back (or does it again), to be applied to text by the
    // caller outside every step; none when there is nothing to do, or when the text at the
    // step's place is no longer what the step left there: then no older step is trusted either.
    std::optional<TTextEdit> Undo(const TLogText& text);
    std::optional<TTextEdit> Redo(const TLogText& text);

private:
    struct Step {
        qint64 pos;
        QString before, after; // the text at pos before and after the edit
    };

    bool MergeIntoLast(const Step& step);
    std::optional<TTextEdit> Move(const TLogText& text, std::vector<Step>& from,
                                  std::vector<Step>& to, bool back);

    std::vector<Step> FUndo, FRedo;
    bool FMayMerge = false; // the last step may still grow by the next typed character
};
