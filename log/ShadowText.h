// A copy of the log window's text, kept to know what an edit removed: one byte a character
// while every character is Latin-1 or a line or block break (log lines are digits, letters and
// blanks), two from the first one that is not.
#pragma once

#include <QByteArray>
#include <QString>

class TShadowText {
public:
    qsizetype Size() const { return FWide ? FText.size() : FBytes.size(); }
    bool IsWide() const { return FWide; }
    // Characters pos..pos+count, cut to the text's end.
    QString Mid(qsizetype pos, qsizetype count) const;
    void Replace(qsizetype pos, qsizetype count, const QString& text);
    void Assign(const QString& text);

private:
    void Widen();

    bool FWide = false;
    QByteArray FBytes; // while FWide is false
    QString FText;     // once FWide is true
};
