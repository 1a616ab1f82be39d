/*
 * Lays out the log's lines as wrapped rows and keeps the results by line number until the font,
 * the width or the text changes. Edits must be reported through Changed, or Of returns stale rows.
 * Layouts are shared pointers, so one still held by a caller outlives its removal here.
 */
#include "log/LogLayout.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>

namespace {
// Enough for several screens of lines; beyond it the layouts are made afresh as needed.
constexpr size_t KeptLayouts = 512;
} // namespace

void TLogLayout::SetFont(const QFont& font) {
    if (font == FFont && font.resolveMask() == FFont.resolveMask())
        return;
    FFont = font;
    Clear();
}

void TLogLayout::SetWidth(qreal width) {
    if (width == FWidth)
        return;
    FWidth = width;
    Clear();
}

void TLogLayout::Changed(qint64 line, bool onlyThatLine) {
    if (onlyThatLine)
        FLayouts.erase(line);
    else
        FLayouts.erase(FLayouts.lower_bound(line), FLayouts.end());
}

std::shared_ptr<QTextLayout> TLogLayout::Of(qint64 line) {
    if (FText.LineStart(line) == FText.LineEnd(line)) {
        // One layout serves all empty lines, since nothing in it depends on the line number.
        if (!FEmpty)
            FEmpty = Build(line, {});
        return FEmpty;
    }
    auto found = FLayouts.find(line);
    if (found != FLayouts.end())
        return found->second;
    if (FLayouts.size() >= KeptLayouts)
        FLayouts.clear();
    auto layout = Build(line, {});
    FLayouts.emplace(line, layout);
    return layout;
}

std::shared_ptr<QTextLayout> TLogLayout::WithPreedit(qint64 line, const TPreedit& preedit) {
    // A layout with composing text is built afresh and never stored, so Of cannot return it later.
    return preedit.text.isEmpty() ? Of(line) : Build(line, preedit);
}

std::shared_ptr<QTextLayout> TLogLayout::Build(qint64 line, const TPreedit& preedit) const {
    auto layout = std::make_shared<QTextLayout>(FText.Line(line), FFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(80);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (!preedit.text.isEmpty()) {
        layout->setPreeditArea(preedit.col, preedit.text);
        QList<QTextLayout::FormatRange> formats;
        for (const QTextLayout::FormatRange& f : preedit.formats)
            formats.append({preedit.col + f.start, f.length, f.format});
        if (formats.isEmpty()) {
            // An input method that says nothing of its looks: underlined, as composing text is.
            QTextCharFormat underlined;
            underlined.setFontUnderline(true);
            formats.append({preedit.col, int(preedit.text.size()), underlined});
        }
        layout->setFormats(formats);
    }
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(FWidth);
        // Rows are stacked from zero; HeightOf relies on this when it takes the last row's bottom
        // as the whole height.
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout->endLayout();
    return layout;
}

qreal TLogLayout::Height(qint64 line) {
    return HeightOf(*Of(line));
}

qreal TLogLayout::HeightOf(const QTextLayout& layout) {
    if (layout.lineCount() == 0)
        return QFontMetricsF(layout.font()).height();
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    return last.y() + last.height();
}

int TLogLayout::RowIndexAt(const QTextLayout& layout, int col) {
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine row = layout.lineAt(i);
        // A column at a wrap belongs to the next row: with rows 0-9 and 10-14, column 10 gives row
        // 1. Column 15, the line's end, matches none and falls to the last row.
        if (col < row.textStart() + row.textLength())
            return i;
    }
    return std::max(0, layout.lineCount() - 1);
}
