/*
 * Keeps a text with 64-bit positions, a caret with its anchor, and a view onto the text, and lays
 * out a line only when its height or rows are needed. Edit does the replacing here for logged
 * lines, typing and undo alike, and leaves scrolling and painting to its caller; ClearText alone
 * empties the text without it. The view is the pair FTopLine and FTopOffset, held within FMaxTop
 * and FEndOffset, which UpdateScrollRange must measure again after a change of text, font or
 * width. Painting, hit testing and LineOrigin add up line heights from that pair. Each change is
 * bracketed for assistive technology: LogMemoChangeBegins before it, LogMemoTextChanged or
 * LogMemoCaretMoved after it.
 */
#include "log/LogMemo.h"

#include "log/LogMemoAccessible.h"
#include "log/LogScrollBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <memory>

namespace {
// Blank space around the text, as the platform's own text controls leave it.
constexpr int Margin = 4;
} // namespace

TLogMemo::TLogMemo(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Has to exist before UpdateScrollRange below, which reads and sets the bar through FBar.
    FBar = new TLogScrollBar(this);
    setVerticalScrollBar(FBar);
    verticalScrollBar()->setSingleStep(1);
    // The scroll range is measured in laid-out heights, so the layout needs the widget's font
    // first.
    FLayout.SetFont(font());
    UpdateScrollRange();
    InstallLogMemoAccessible();
}

// --- the text ------------------------------------------------------------------------------

qint64 TLogMemo::Edit(qint64 pos, qint64 count, const QString& given, bool typed) {
    // The size of this converted text, not of the given one, places the caret, and it is what the
    // undo step records.
    const QString text = TLogText::PlainBreaks(given);
    const qint64 line = FText.LineOf(pos);
    const qint64 lines = FText.LineCount();
    // What is taken out can be read only before Replace. Without an undo step to record, nobody
    // needs it.
    const QString before = typed ? FText.Mid(pos, count) : QString();
    const bool oneLine =
        !text.contains(QLatin1Char('\n')) && !FText.Mid(pos, count).contains(QLatin1Char('\n'));
    // Copies the text about to go, if assistive technology listens, so it has to come before
    // Replace.
    const auto heard = LogMemoChangeBegins(*this, pos, count);
    FText.Replace(pos, count, text);
    // Logged lines and replayed undo steps come with typed false and are not recorded; recording a
    // replay would make undo a new edit of its own.
    if (typed)
        FUndo.Record(pos, before, text);
    else
        FUndo.EndMerge();
    FLayout.Changed(line, oneLine && FText.LineCount() == lines);
    // The selection is gone after every edit: three characters put in at 10 leave caret and anchor
    // both at 13.
    FCaret = FAnchor = pos + text.size();
    FGoalX = -1;
    // Follows FLayout.Changed, because it measures the last lines and must not read heights from
    // before the edit.
    UpdateScrollRange();
    RestartBlink();
    // Reports the caret along with the text, so the caret must already have its new place.
    LogMemoTextChanged(this, heard, text);
    emit textChanged();
    return line;
}

void TLogMemo::AppendLine(const QString& text) {
    // Taken while the old view still stands. The last line is the first one that can change, since
    // the text goes in behind its end.
    const TShown before = Shown(FText.LineCount() - 1);
    // The bar shows the new range with the value at its end, not the old value on the way.
    FBar->BeginChanges();
    const qint64 line = Edit(FText.Size(), 0, text, false);
    // Edit has just renewed FMaxTop and FEndOffset. PlaceTop moves the view there without asking
    // for a full repaint, which leaves RepaintChange to decide how much to paint.
    PlaceTop(FMaxTop, FEndOffset);
    FBar->EndChanges();
    RepaintChange(before, line);
}

void TLogMemo::ClearText() {
    const auto heard = LogMemoChangeBegins(*this, 0, FText.Size());
    FText.Clear();
    FLayout.Clear();
    // The undo steps name positions in the text that has just been emptied.
    FUndo.Reset();
    FCaret = FAnchor = 0;
    FTopLine = 0;
    FTopOffset = 0;
    UpdateScrollRange();
    viewport()->update();
    LogMemoTextChanged(this, heard, QString());
    emit textChanged();
}

void TLogMemo::insertPlainText(const QString& text) {
    // The caret may stand on either side of the anchor: with caret 5 and anchor 9, four characters
    // from 5 on are replaced.
    const qint64 start = std::min(FCaret, FAnchor);
    Edit(start, std::abs(FCaret - FAnchor), text, true);
    EnsureCaretVisible();
    // EnsureCaretVisible repaints only when it has to scroll, so the edit itself needs this.
    viewport()->update();
}

void TLogMemo::DeleteSelection() {
    // Without a selection this would be an edit of nothing, yet it would still be recorded and
    // emit textChanged.
    if (HasSelection())
        insertPlainText(QString());
}

QString TLogMemo::SelectedText() const {
    return FText.Mid(std::min(FCaret, FAnchor), std::abs(FCaret - FAnchor));
}

void TLogMemo::cut() {
    if (!HasSelection())
        return;
    // Copied first, since the deletion collapses the selection.
    copy();
    DeleteSelection();
}

void TLogMemo::copy() const {
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TLogMemo::paste() {
    const QString text = QGuiApplication::clipboard()->text();
    // Empty clipboard text would otherwise delete the selection, because insertPlainText replaces
    // it with whatever it gets.
    if (!text.isEmpty())
        insertPlainText(text);
}

void TLogMemo::selectAll() {
    SetCaret(FText.Size(), 0);
}

void TLogMemo::SetCaret(qint64 pos, qint64 anchor) {
    const auto heard = LogMemoChangeBegins(*this);
    // Any position is accepted and brought into the text: 500 in a text of 120 characters becomes
    // 120. A negative anchor falls on the caret, which means no selection.
    FCaret = std::clamp<qint64>(pos, 0, FText.Size());
    FAnchor = anchor < 0 ? FCaret : std::clamp<qint64>(anchor, 0, FText.Size());
    FGoalX = -1; // up and down go on from here, not from the column they kept before
    FUndo.EndMerge();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    LogMemoCaretMoved(this, heard);
}

// Undo and redo both come as a single replacement to carry out; an empty optional changes nothing.
void TLogMemo::ApplyUndoEdit(const std::optional<TTextEdit>& edit) {
    if (!edit)
        return;
    Edit(edit->pos, edit->count, edit->text, false);
    EnsureCaretVisible();
    viewport()->update();
}

void TLogMemo::UndoTyping() {
    ApplyUndoEdit(FUndo.Undo(FText));
}

void TLogMemo::RedoTyping() {
    ApplyUndoEdit(FUndo.Redo(FText));
}

// --- scrolling ----------------------------------------------------------------------------

qreal TLogMemo::Available() const {
    // At least 1, so a viewport lower than its two margins still has a height to reckon with.
    return std::max(1, viewport()->height() - 2 * Margin);
}

std::pair<qint64, qreal> TLogMemo::TopForBottom(qint64 line, qreal rowBottom) {
    qreal room = Available() - rowBottom;
    while (room > 0 && line > 0) {
        --line;
        room -= FLayout.Height(line);
    }
    return {line, room < 0 ? -room : 0};
}

void TLogMemo::UpdateScrollRange() {
    const qint64 last = FText.LineCount() - 1;
    std::tie(FMaxTop, FEndOffset) = TopForBottom(last, FLayout.Height(last));
    // After the text shrinks or the view grows, the old top may lie beyond the last allowed one;
    // it is pulled back so the text's end stays at the bottom.
    if (FTopLine > FMaxTop || (FTopLine == FMaxTop && FTopOffset > FEndOffset)) {
        FTopLine = FMaxTop;
        FTopOffset = FEndOffset;
    }
    // Only what changed is set, and shown as one change.
    FBar->BeginChanges();
    // Setting the bar calls back into scrollContentsBy, which would take it for the operator's
    // move and drop the pixel offset.
    FScrolling = true;
    // The bar counts in int, while FTopLine and FMaxTop keep the full 64-bit line number.
    const int maximum = int(std::min<qint64>(FMaxTop, INT_MAX));
    if (FBar->minimum() != 0 || FBar->maximum() != maximum)
        FBar->setRange(0, maximum);
    // A page is the number of unwrapped lines that fit: 92 pixels at a line spacing of 15 give 6.
    const int page = std::max(1, int(Available() / QFontMetricsF(font()).lineSpacing()));
    if (FBar->pageStep() != page)
        FBar->setPageStep(page);
    // Comes after setRange, as the bar forces its value into the range it has at that moment.
    SetBarValue();
    FScrolling = false;
    FBar->EndChanges();
}

void TLogMemo::SetBarValue() {
    const int value = int(std::min<qint64>(FTopLine, INT_MAX));
    if (FBar->value() == value)
        return;
    // Put back rather than cleared, because UpdateScrollRange calls this with its own flag still
    // set and needs it afterwards.
    const bool scrolling = FScrolling;
    FScrolling = true;
    FBar->setValue(value);
    FScrolling = scrolling;
}

void TLogMemo::PlaceTop(qint64 line, qreal offset) {
    FTopLine = std::clamp<qint64>(line, 0, FMaxTop);
    // On the last allowed top line the offset may not pass FEndOffset, or blank space would open
    // below the text; on other lines only a negative offset is corrected.
    FTopOffset = FTopLine == FMaxTop ? std::min(offset, FEndOffset) : std::max<qreal>(offset, 0);
    SetBarValue();
}

void TLogMemo::SetTop(qint64 line, qreal offset) {
    PlaceTop(line, offset);
    viewport()->update();
}

void TLogMemo::scrollContentsBy(int, int) {
    // FTopLine and FTopOffset already hold what the bar is being set to.
    if (FScrolling)
        return;
    // The operator moved the scroll bar: whole lines, the last step showing the text's end.
    const qint64 line = verticalScrollBar()->value();
    FTopLine = std::min(line, FMaxTop);
    FTopOffset = FTopLine == FMaxTop ? FEndOffset : 0;
    viewport()->update();
}

QPointF TLogMemo::LineOrigin(qint64 line, bool* inView) {
    *inView = false;
    if (line < FTopLine)
        return {};
    // The top line begins above the margin by the offset: a margin of 4 and an offset of 30 put it
    // at -26. Adding stops at the viewport's lower edge, so a line far below costs no more than a
    // viewful of heights.
    qreal y = Margin - FTopOffset;
    for (qint64 l = FTopLine; l < line; ++l) {
        y += FLayout.Height(l);
        if (y >= viewport()->height())
            return {};
    }
    *inView = y < viewport()->height();
    return {qreal(Margin), y};
}

void TLogMemo::EnsureCaretVisible() {
    const qint64 line = FText.LineOf(FCaret);
    const std::shared_ptr<QTextLayout> layout = FLayout.Of(line);
    const int col = int(FCaret - FText.LineStart(line));
    const QTextLine row = layout->lineAt(TLogLayout::RowIndexAt(*layout, col));
    // A caret above the view brings its row to the top. One below, further down, brings its row to
    // the bottom, and one in view moves nothing.
    if (line < FTopLine || (line == FTopLine && row.y() < FTopOffset)) {
        SetTop(line, row.y());
        return;
    }
    bool inView = false;
    const QPointF origin = LineOrigin(line, &inView);
    if (inView && origin.y() + row.y() + row.height() <= viewport()->height() - Margin)
        return;
    // The row's bottom counts, not the line's, so that the right part of a long wrapped line comes
    // into view.
    const auto [top, offset] = TopForBottom(line, row.y() + row.height());
    SetTop(top, offset);
}

void TLogMemo::Relayout() {
    // A view that showed the end goes on showing it, as a log's reader expects.
    const bool atEnd = FTopLine == FMaxTop;
    FLayout.SetFont(font());
    FLayout.SetWidth(std::max(1, viewport()->width() - 2 * Margin));
    // Moves FMaxTop and FEndOffset, which is why atEnd was settled before it.
    UpdateScrollRange();
    if (atEnd)
        SetTop(FMaxTop, FEndOffset);
    viewport()->update();
}

void TLogMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void TLogMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Relayout();
}

// --- painting -----------------------------------------------------------------------------

std::shared_ptr<QTextLayout> TLogMemo::ShownLayout(qint64 line, int* caretCol) {
    const qint64 start = FText.LineStart(line);
    const bool caretHere = FText.LineOf(FCaret) == line;
    *caretCol = caretHere ? int(FCaret - start) : -1;
    if (!caretHere || FPreedit.text.isEmpty())
        return FLayout.Of(line);
    // The column is filled in on a copy at each call, since the caret may move while FPreedit
    // stays. With the caret at column 12 and its place in the composed text at 2, caretCol becomes
    // 14, a column of this layout and not of the text.
    TPreedit preedit = FPreedit;
    preedit.col = *caretCol;
    *caretCol += FPreedit.cursor;
    return FLayout.WithPreedit(line, preedit);
}

void TLogMemo::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const qint64 selStart = std::min(FCaret, FAnchor), selEnd = std::max(FCaret, FAnchor);
    QTextCharFormat selected;
    if (selStart < selEnd) {
        selected.setBackground(palette().brush(QPalette::Highlight));
        selected.setForeground(palette().brush(QPalette::HighlightedText));
    }
    const bool caretOn = hasFocus() && FCaretShown && !HasSelection();
    // Only the lines in the part to paint.
    const QRect dirty = event->rect();

    qreal y = Margin - FTopOffset;
    // Begins at the top line even when the part to paint lies lower, because only the heights from
    // there tell where a line stands. Lines above that part are measured and skipped.
    for (qint64 line = FTopLine; line < FText.LineCount() && y <= dirty.bottom(); ++line) {
        int caretCol = -1;
        const std::shared_ptr<QTextLayout> layout = ShownLayout(line, &caretCol);
        const qreal height = TLogLayout::HeightOf(*layout);
        if (y + height <= dirty.top()) {
            y += height;
            continue;
        }
        const qint64 start = FText.LineStart(line), end = FText.LineEnd(line);
        QList<QTextLayout::FormatRange> selections;
        // A selection that ends exactly where this line starts does not touch it.
        if (selStart < selEnd && selStart <= end && selEnd > start) {
            // Cut to the line and made relative to it: a selection of 95 to 130 over a line from
            // 100 to 120 gives start 0 and length 20.
            const qint64 from = std::max(selStart, start), to = std::min(selEnd, end);
            selections.append({int(from - start), int(to - from), selected});
        }
        const QPointF origin(Margin, y);
        layout->draw(&painter, origin, selections);
        if (caretOn && caretCol >= 0)
            layout->drawCursor(&painter, origin, caretCol, 1);
        y += height;
    }
}

QRect TLogMemo::CaretRect() {
    const qint64 line = FText.LineOf(FCaret);
    bool inView = false;
    const QPointF origin = LineOrigin(line, &inView);
    if (!inView)
        return {};
    // While something is being composed, this is the caret's place inside it, so the input method
    // is told of the caret the operator sees.
    int col = 0;
    const std::shared_ptr<QTextLayout> layout = ShownLayout(line, &col);
    const QTextLine row = layout->lineAt(TLogLayout::RowIndexAt(*layout, col));
    const qreal x = origin.x() + row.cursorToX(col);
    return QRectF(x, origin.y() + row.y(), 1, row.height()).toAlignedRect();
}

qint64 TLogMemo::PositionAt(QPoint point) {
    qreal y = Margin - FTopOffset;
    qint64 first = FTopLine;
    // Above the view (a selection dragged upwards): the line there, so the view follows. The
    // blank margin above the first line shown is inside the view and belongs to that line.
    while (point.y() < std::min<qreal>(y, 0) && first > 0)
        y -= FLayout.Height(--first);
    if (point.y() < y)
        return FText.LineStart(first);
    for (qint64 line = first; line < FText.LineCount(); ++line) {
        const std::shared_ptr<QTextLayout> layout = FLayout.Of(line);
        const qreal height = TLogLayout::HeightOf(*layout);
        // Points below the text belong to the last line, and below a line's rows to its last row,
        // so a drag past the end still picks a column by its x.
        if (point.y() < y + height || line + 1 == FText.LineCount()) {
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine row = layout->lineAt(i);
                if (point.y() < y + row.y() + row.height() || i + 1 == layout->lineCount())
                    return FText.LineStart(line) + row.xToCursor(point.x() - Margin);
            }
            return FText.LineStart(line);
        }
        y += height;
    }
    return FText.Size();
}

// --- caret blink and focus ----------------------------------------------------------------

void TLogMemo::RestartBlink() {
    // Every edit and caret move shows the caret at once, for a full half period before it
    // vanishes.
    FCaretShown = true;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers on and off together: 1000 ms toggles the caret every 500. Below 2 the
    // half would be 0, so the timer stops and the caret stays lit.
    if (hasFocus() && flash >= 2)
        FBlink.start(flash / 2, this);
    else
        FBlink.stop();
}

void TLogMemo::timerEvent(QTimerEvent* event) {
    if (event->timerId() == FAutoScroll.timerId())
        return AutoScroll();
    if (event->timerId() != FBlink.timerId())
        return QAbstractScrollArea::timerEvent(event);
    FCaretShown = !FCaretShown;
    viewport()->update(CaretRect().adjusted(-2, -1, 2, 1));
}

void TLogMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void TLogMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // A box that comes up in the middle of a drag takes the button's release with it.
    EndDrag();
    // Painting leaves the caret out without focus, so stopping the timer and repainting is enough.
    FBlink.stop();
    viewport()->update();
}

// --- mouse --------------------------------------------------------------------------------

void TLogMemo::mousePressEvent(QMouseEvent* event) {
    // Where the platform has a mouse selection, the middle button inserts it at the pointer.
    // SetCaret drops the selection first, so nothing is replaced.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        SetCaret(PositionAt(event->position().toPoint()));
        insertPlainText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // A click ends the composing: what was composed goes in where it was being composed.
    if (!FPreedit.text.isEmpty())
        QGuiApplication::inputMethod()->commit();
    // Asked only after the commit, which may put text in and shift the positions under the
    // pointer.
    const qint64 pos = PositionAt(event->position().toPoint());
    SetCaret(pos, event->modifiers() & Qt::ShiftModifier ? FAnchor : -1);
    FSelecting = true;
}

void TLogMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!FSelecting)
        return QAbstractScrollArea::mouseMoveEvent(event);
    // Kept for AutoScroll, which runs from the timer, without a mouse event to read.
    FDragPoint = event->position().toPoint();
    SetCaret(PositionAt(FDragPoint), FAnchor);
    // Held above or below the view, the selection goes on growing and the view scrolling.
    const bool outside = FDragPoint.y() < 0 || FDragPoint.y() >= viewport()->height();
    // A running timer is left alone: each start would begin the 50 ms anew, and a pointer that
    // keeps moving could hold the scrolling off.
    if (!outside)
        FAutoScroll.stop();
    else if (!FAutoScroll.isActive())
        FAutoScroll.start(50, this);
}

void TLogMemo::EndDrag() {
    FSelecting = false;
    FAutoScroll.stop();
}

void TLogMemo::AutoScroll() {
    const bool down = FDragPoint.y() >= viewport()->height();
    SetTop(FTopLine + (down ? 1 : -1), 0);
    // The point is taken at the edge of the view, not where the pointer is, so the selection grows
    // with the scrolling instead of jumping ahead.
    SetCaret(PositionAt(QPoint(FDragPoint.x(), down ? viewport()->height() - 1 : 0)), FAnchor);
}

void TLogMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && FSelecting) {
        EndDrag();
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The mouse selection is offered once, when the drag ends, not copied at every move.
        if (HasSelection() && clipboard->supportsSelection())
            clipboard->setText(SelectedText(), QClipboard::Selection);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TLogMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // The word under the pointer, or the one character there when it is no word's.
    qint64 pos = PositionAt(event->position().toPoint());
    const auto inWord = [this](qint64 at) { return FText.At(at).isLetterOrNumber(); };
    // A click on the right half of a word's last letter gives the position behind it. In "abc def"
    // that is 3, a blank, so 2 is used and the selection becomes 0 to 3.
    if (!inWord(pos) && pos > 0 && inWord(pos - 1))
        --pos;
    // At the very end of the text both are equal, and nothing is selected unless a word ends
    // there.
    qint64 from = pos, to = std::min(pos + 1, FText.Size());
    if (inWord(pos)) {
        while (from > 0 && inWord(from - 1))
            --from;
        while (to < FText.Size() && inWord(to))
            ++to;
    }
    SetCaret(to, from);
}

// --- context menu and input methods -------------------------------------------------------

QMenu* TLogMemo::ContextMenu() {
    auto* menu = new QMenu(this);
    const auto add = [&](const char* name, const QString& text, QKeySequence::StandardKey key,
                         bool enabled, auto handler) {
        QString label = text;
        // Text behind a tab appears in the menu's shortcut column. The action itself gets no
        // shortcut, so the menu does not compete for the keys.
        const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
        if (!keys.isEmpty())
            label += QLatin1Char('\t') + keys;
        QAction* action = menu->addAction(label, this, handler);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
    };
    add("edit-undo", tr("&Undo"), QKeySequence::Undo, CanUndo(), [this] { UndoTyping(); });
    add("edit-redo", tr("&Redo"), QKeySequence::Redo, CanRedo(), [this] { RedoTyping(); });
    menu->addSeparator();
    add("edit-cut", tr("Cu&t"), QKeySequence::Cut, HasSelection(), [this] { cut(); });
    add("edit-copy", tr("&Copy"), QKeySequence::Copy, HasSelection(), [this] { copy(); });
    add("edit-paste", tr("&Paste"), QKeySequence::Paste,
        !QGuiApplication::clipboard()->text().isEmpty(), [this] { paste(); });
    add("edit-delete", tr("Delete"), QKeySequence::UnknownKey, HasSelection(),
        [this] { DeleteSelection(); });
    menu->addSeparator();
    add("select-all", tr("Select All"), QKeySequence::SelectAll, !FText.IsEmpty(),
        [this] { selectAll(); });
    return menu;
}

void TLogMemo::contextMenuEvent(QContextMenuEvent* event) {
    // Built for each opening, because the entries are enabled by the state at that moment; the
    // pointer deletes the menu after use, though the widget is its parent.
    const std::unique_ptr<QMenu> menu(ContextMenu());
    menu->exec(event->globalPos());
}

void TLogMemo::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // An existing selection takes precedence over the range the input method names. Otherwise
        // that range is selected and then replaced: caret 10, start -3 and length 3 select 7 to
        // 10. With no commit string the range is simply deleted.
        if (event->replacementLength() > 0 && !HasSelection()) {
            const qint64 from =
                std::clamp<qint64>(FCaret + event->replacementStart(), 0, FText.Size());
            SetCaret(std::min(from + event->replacementLength(), FText.Size()), from);
        }
        insertPlainText(event->commitString());
    }
    // What the input method composes now is shown at the caret, not yet part of the text.
    FPreedit = TPreedit{};
    FPreedit.text = event->preeditString();
    // Behind the composed text, unless a Cursor attribute below says otherwise.
    FPreedit.cursor = int(FPreedit.text.size());
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            FPreedit.cursor = std::clamp(a.start, 0, int(FPreedit.text.size()));
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid())
                FPreedit.formats.append({a.start, a.length, format});
        }
    }
    // Composing changes neither the text nor the undo steps, so a repaint is all it needs.
    viewport()->update();
    event->accept();
}

QVariant TLogMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    // CaretRect may lay lines out and so is not const; the text and the caret stay as they are.
    auto* self = const_cast<TLogMemo*>(this);
    const qint64 line = FText.LineOf(FCaret);
    const qint64 start = FText.LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle:
        return self->CaretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        // Counted within the caret's line, as the surrounding text given below is that line alone:
        // caret 1205 in a line starting at 1200 is 5.
        return int(FCaret - start);
    case Qt::ImAnchorPosition:
        // An anchor on another line is moved to the nearer end of this one, so it stays inside the
        // surrounding text.
        return int(std::clamp(FAnchor, start, FText.LineEnd(line)) - start);
    case Qt::ImSurroundingText:
        return FText.Line(line);
    case Qt::ImCurrentSelection:
        return SelectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
