// The laid-out lines of the log window's text: only the lines the window looks at are laid out,
// and only a few hundred are kept, whatever the length of the text.
#pragma once

#include "log/LogText.h"

#include <QFont>
#include <QTextLayout>
#include <map>
#include <memory>

// Text an input method is composing: shown at a column of the caret's line, not yet in the text.
struct TPreedit {
    int col = 0;
    QString text;
    int cursor = 0;                          // the caret inside text
    QList<QTextLayout::FormatRange> formats; // positions in text
};

class TLogLayout {
public:
    explicit TLogLayout(const TLogText& text) : FText(text) {}

    // Both forget every layout.
    void SetFont(const QFont& font);
    void SetWidth(qreal width);
    qreal Width() const { return FWidth; }

    // The text changed from line on; when only that line changed, the lines behind it keep
    // their layouts.
    void Changed(qint64 line, bool onlyThatLine);
    void Clear() {
        FLayouts.clear();
        FEmpty.reset();
    }

    // The line laid out in rows of the width, its first row at y 0. Shared, so that a layout
    // in use outlives its place in the cache; every empty line shares one.
    std::shared_ptr<QTextLayout> Of(qint64 line);
    // The line with composing text in it, laid out afresh (the cached layout without one).
    std::shared_ptr<QTextLayout> WithPreedit(qint64 line, const TPreedit& preedit);
    qreal Height(qint64 line);
    // The row of a layout that holds column col (the last row for the line's end).
    static int RowIndexAt(const QTextLayout& layout, int col);
    static qreal HeightOf(const QTextLayout& layout);

private:
    std::shared_ptr<QTextLayout> Build(qint64 line, const TPreedit& preedit) const;

    const TLogText& FText;
    QFont FFont;
    qreal FWidth = 100;
    std::map<qint64, std::shared_ptr<QTextLayout>> FLayouts;
    // An empty line: the one a log's text ends with, behind its last break, laid out once
    // instead of at every logged line.
    std::shared_ptr<QTextLayout> FEmpty;
};
