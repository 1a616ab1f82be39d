// Undo and redo of the operator's own edits in a text that the program also appends to.
#pragma once

#include "log/ShadowText.h"

#include <QMetaObject>
#include <QString>
#include <vector>

class QTextDocument;

// The document's own undo is turned off: it would either make each appended line a step that
// undo takes away, or forget every step when a line is appended without one. Here appended
// text is never part of a step, and the steps stay valid across it, because text is only ever
// appended behind everything a step touched.
class TTypedTextUndo {
public:
    explicit TTypedTextUndo(QTextDocument* document);
    ~TTypedTextUndo();
    TTypedTextUndo(const TTypedTextUndo&) = delete;
    TTypedTextUndo& operator=(const TTypedTextUndo&) = delete;

    // Appends text at the very end, outside every step.
    void Append(const QString& text);
    // Forgets every step (after the program emptied the text).
    void Reset();

    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    // Each returns the position behind the text it put back, or -1 when there was nothing to
    // do or the text at the step's place is no longer what the step left there.
    int Undo();
    int Redo();

private:
    struct Step {
        int pos;
        QString before, after; // the text at pos before and after the edit
    };

    void Changed(int pos, int removed, int added);
    bool MergeIntoLast(const Step& step);
    // The document's characters pos..pos+count, the final block end included.
    QString DocumentText(int pos, int count) const;
    // Takes the last step of from back (back) or does it again, and files it in to.
    int Move(std::vector<Step>& from, std::vector<Step>& to, bool back);
    // Replaces the text at pos, when it still is expected, outside every step.
    int Replace(int pos, const QString& expected, const QString& text);

    QTextDocument* FDoc;
    QMetaObject::Connection FConnection;
    TShadowText FShadow; // the document's characters as they are, to know what an edit removed
    std::vector<Step> FUndo, FRedo;
    bool FUnrecorded = false; // a change made here, not by the operator
    bool FMayMerge = false;   // the last step may still grow by the next typed character
};
