// The log window's text: one byte a character while every character is Latin-1, two from the
// first one that is not, and the start of every line, so that a million logged lines cost
// little more than their characters and any line is found at once.
#pragma once

#include <QByteArray>
#include <QString>
#include <deque>

class TLogText {
public:
    TLogText();

    // Characters, line breaks ('\n') included.
    qint64 Size() const { return FWide ? FText.size() : FBytes.size(); }
    bool IsEmpty() const { return Size() == 0; }
    bool IsWide() const { return FWide; }
    // Lines: the text's line breaks plus one (an empty text has one empty line).
    qint64 LineCount() const { return qint64(FStarts.size()); }
    qint64 LineStart(qint64 line) const { return FStarts[size_t(line)]; }
    // The position of the line's break, or the text's end for the last line.
    qint64 LineEnd(qint64 line) const;
    // The line that holds pos (a line break belongs to the line it ends).
    qint64 LineOf(qint64 pos) const;

    QChar At(qint64 pos) const;
    // Characters pos..pos+count, cut to the text.
    QString Mid(qint64 pos, qint64 count) const;
    QString Line(qint64 line) const {
        return Mid(LineStart(line), LineEnd(line) - LineStart(line));
    }
    QString Text() const { return Mid(0, Size()); }

    // text with its line breaks as this text keeps them: CR LF, a lone CR and the Unicode line
    // and paragraph separators become '\n', as in every other text control.
    static QString PlainBreaks(const QString& text);
    // Puts text in place of count characters at pos (both cut to the text), its line breaks
    // made plain.
    void Replace(qint64 pos, qint64 count, const QString& text);
    void Append(const QString& text) { Replace(Size(), 0, text); }
    void Clear();

    // Memory the text holds now, for the benchmark's account.
    qint64 HeldBytes() const;

private:
    void Widen();

    bool FWide = false;
    QByteArray FBytes; // while FWide is false
    QString FText;     // once FWide is true
    // Where each line begins; FStarts[0] is 0. In blocks of their own, so that a growing log never
    // copies its line starts into a block twice the size and leaves the old one behind.
    std::deque<qint64> FStarts;
};
