// The log window's text control: painting only what a new line changed. The lines above the
// change keep their pixels, moved inside the window's backing store as far as the view moved,
// and only the changed line and those below it are painted.
#include "log/LogMemo.h"

#include <QTextLayout>
#include <algorithm>
#include <cmath>

TLogMemo::TShown TLogMemo::Shown(qint64 changed) {
    // A caret in the changed line is repainted with it.
    const QRect caret = FText.LineOf(FCaret) >= changed ? QRect() : CaretRect();
    return {FTopLine, FTopOffset, caret, !HasSelection() && FPreedit.text.isEmpty()};
}

std::optional<int> TLogMemo::ScrolledBy(const TShown& before, qint64 changed) {
    // Measured over lines the change left as they were, and only while the view still holds
    // some of what it showed.
    if (std::max(before.topLine, FTopLine) > changed)
        return std::nullopt;
    const int height = viewport()->height();
    qreal shift = FTopOffset - before.topOffset;
    for (qint64 line = before.topLine; line < FTopLine && shift < height; ++line)
        shift += FLayout.Height(line);
    for (qint64 line = FTopLine; line < before.topLine && shift > -height; ++line)
        shift -= FLayout.Height(line);
    const qreal whole = std::round(shift);
    // Rows at fractional places are drawn afresh: moved pixels would not be what painting gives.
    if (std::abs(whole) >= height || std::abs(shift - whole) > 1e-6)
        return std::nullopt;
    return int(whole);
}

void TLogMemo::RepaintChange(const TShown& before, qint64 changed) {
    QWidget* view = viewport();
    const std::optional<int> shift = before.plain ? ScrolledBy(before, changed) : std::nullopt;
    if (!shift) {
        view->update();
        return;
    }
    // The lines above the change keep their pixels, moved as the view moved ...
    if (*shift != 0)
        view->scroll(0, -*shift);
    // ... and what is painted anew is where the caret was, and the changed line with all below
    // it. (A row holds its characters whole: the line above has nothing to add there.)
    if (!before.caret.isEmpty())
        view->update(before.caret.translated(0, -*shift).adjusted(-2, -1, 2, 1));
    bool inView = false;
    const QPointF origin = LineOrigin(changed, &inView);
    if (inView) {
        const int top = int(std::floor(origin.y()));
        view->update(QRect(0, top, view->width(), view->height() - top));
    }
}
