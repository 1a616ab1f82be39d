#include "log/LogMemoAccessible.h"

#include "log/LogMemo.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontInfo>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <tuple>

namespace {
// The texts of this file, under the catalogues' context "LogMemoAccessible".
struct TAccessibleTexts {
    Q_DECLARE_TR_FUNCTIONS(LogMemoAccessible)
};

// Qt counts text in int; a day's log stays far below that, and a longer one is cut, not wrapped.
int ToInt(qint64 value) {
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// The word or sentence (or the run between two) that holds offset, by Qt's rule for it: Qt's own
// answer never returns for an offset at the end of its text, nor for some at its start.
std::pair<int, int> ItemAt(const QString& text, int offset,
                           QTextBoundaryFinder::BoundaryType type) {
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(offset);
    const auto edge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    while (!(finder.boundaryReasons() & edge) && finder.position() > 0 &&
           finder.toPreviousBoundary() > 0) {
    }
    const int start = std::max(0, int(finder.position()));
    finder.setPosition(start);
    int end = int(text.size());
    for (qsizetype p = finder.toNextBoundary(); p >= 0 && p < text.size();
         p = finder.toNextBoundary()) {
        if (finder.boundaryReasons() & edge) {
            end = int(p);
            break;
        }
    }
    return {start, end};
}

enum class TSide { Before, At, After };

// Attribute values escape the characters that separate them.
QString Escaped(QString value) {
    for (const char* c : {"\\", ":", ",", "=", ";", "\""})
        value.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    return value;
}

QString Rgb(const QColor& c) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

class TLogMemoAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit TLogMemoAccessible(TLogMemo* memo)
        : QAccessibleWidget(memo, QAccessible::EditableText), ToldCaret(memo->CaretPosition()),
          ToldAnchor(memo->AnchorPosition()) {}

    // The caret and selection assistive technology last heard of: a step inside an edit, such
    // as the range a backspace selects for a moment, is no move of theirs.
    qint64 ToldCaret, ToldAnchor;

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && Memo().accessibleName().isEmpty())
            return TAccessibleTexts::tr("Log");
        if (t == QAccessible::Value)
            return Memo().toPlainText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.editable = true;
        s.selectableText = true;
        return s;
    }

    // --- text ---------------------------------------------------------------------------

    int characterCount() const override { return ToInt(Memo().Text().Size()); }

    QString text(int start, int end) const override {
        if (end < 0)
            end = characterCount();
        return Memo().Text().Mid(start, qint64(end) - start);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        return Around(TSide::Before, offset, type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        return Around(TSide::At, offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        return Around(TSide::After, offset, type, start, end);
    }

    // --- caret and selection ------------------------------------------------------------

    int cursorPosition() const override { return ToInt(Memo().CaretPosition()); }
    void setCursorPosition(int position) override { Memo().SetCaret(Clamped(position)); }

    int selectionCount() const override { return Memo().HasSelection() ? 1 : 0; }
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        const TLogMemo& m = Memo();
        if (index != 0 || !m.HasSelection())
            return;
        *start = ToInt(std::min(m.CaretPosition(), m.AnchorPosition()));
        *end = ToInt(std::max(m.CaretPosition(), m.AnchorPosition()));
    }
    // The control has one selection: adding one replaces it.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0 && Memo().HasSelection())
            Memo().SetCaret(Memo().CaretPosition());
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            Memo().SetCaret(Clamped(end), Clamped(start));
    }

    // --- geometry -----------------------------------------------------------------------

    QRect characterRect(int offset) const override {
        const QRect r = ViewportRect(offset);
        return r.isEmpty() ? QRect() : r.translated(Memo().viewport()->mapToGlobal(QPoint(0, 0)));
    }

    int offsetAtPoint(const QPoint& point) const override {
        TLogMemo& m = Memo();
        const QPoint at = m.viewport()->mapFromGlobal(point);
        if (!m.viewport()->rect().contains(at))
            return -1;
        bool inView = false;
        const QPointF top = m.LineOrigin(m.FTopLine, &inView);
        qreal y = top.y();
        for (qint64 line = m.FTopLine; line < m.FText.LineCount() && y <= at.y(); ++line) {
            const std::shared_ptr<QTextLayout> layout = m.FLayout.Of(line);
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine row = layout->lineAt(i);
                if (at.y() >= y + row.y() && at.y() < y + row.y() + row.height())
                    return ToInt(m.FText.LineStart(line) +
                                 row.xToCursor(at.x() - top.x(), QTextLine::CursorOnCharacter));
            }
            y += TLogLayout::HeightOf(*layout);
        }
        return -1;
    }

    // Brings the range into view without moving the caret: its start at the top, unless all of
    // it shows already.
    void scrollToSubstring(int start, int end) override {
        if (start > end)
            std::swap(start, end);
        const QRect view = Memo().viewport()->rect();
        const QRect first = ViewportRect(start), last = ViewportRect(std::max(start, end - 1));
        if (!first.isEmpty() && !last.isEmpty() && view.contains(first) && view.contains(last))
            return;
        TLogMemo& m = Memo();
        const qint64 pos = Clamped(start);
        const qint64 line = m.FText.LineOf(pos);
        const std::shared_ptr<QTextLayout> layout = m.FLayout.Of(line);
        const int row = TLogLayout::RowIndexAt(*layout, int(pos - m.FText.LineStart(line)));
        m.SetTop(line, layout->lineAt(row).y());
    }

    // One font and one colour for the whole text, in the attribute form of IAccessible2, which
    // the desktop's bridge reads (-2 asks at the caret, -1 at the end).
    QString attributes(int offset, int* start, int* end) const override {
        const int count = characterCount();
        if (offset == -2)
            offset = cursorPosition();
        if (offset == -1)
            offset = count;
        if (offset < 0 || offset > count) {
            *start = *end = -1;
            return {};
        }
        *start = 0;
        *end = count;
        const QFont font = Memo().font();
        const QFontInfo info(font);
        const QPalette& palette = Memo().palette();
        return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:%3;font-style:%4;"
                              "color:%5;background-color:%6;")
            .arg(Escaped(info.family()))
            .arg(qRound(info.pointSizeF()))
            .arg(int(info.weight()))
            .arg(info.italic() ? QStringLiteral("italic") : QStringLiteral("normal"))
            .arg(Rgb(palette.color(QPalette::Text)))
            .arg(Rgb(palette.color(QPalette::Base)));
    }

    // --- editing, as the operator's own typing: each edit can be undone ------------------

    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        qint64 from = Clamped(start), to = Clamped(end);
        if (from > to)
            std::swap(from, to);
        if (from == to && text.isEmpty())
            return;
        Memo().SetCaret(to, from);
        Memo().insertPlainText(text);
    }

private:
    TLogMemo& Memo() const { return *static_cast<TLogMemo*>(widget()); }
    qint64 Clamped(int pos) const { return std::clamp<qint64>(pos, 0, Memo().Text().Size()); }

    // The rectangle of the character at pos on the viewport, as painting puts it there; empty
    // while it is out of view. The end of a line has the caret's width.
    QRect ViewportRect(int offset) const {
        TLogMemo& m = Memo();
        const TLogText& t = m.FText;
        if (offset < 0 || offset > t.Size())
            return {};
        const qint64 line = t.LineOf(offset);
        bool inView = false;
        const QPointF origin = m.LineOrigin(line, &inView);
        if (!inView)
            return {};
        const std::shared_ptr<QTextLayout> layout = m.FLayout.Of(line);
        const int col = int(offset - t.LineStart(line));
        const QTextLine row = layout->lineAt(TLogLayout::RowIndexAt(*layout, col));
        qreal left = row.cursorToX(col), right = left + 1;
        if (offset < t.LineEnd(line)) {
            right = row.cursorToX(col + 1);
            if (right < left)
                std::swap(left, right);
        }
        const QRect r = QRectF(origin.x() + left, origin.y() + row.y(),
                               std::max<qreal>(right - left, 1), row.height())
                            .toAlignedRect();
        return r.intersects(m.viewport()->rect()) ? r : QRect();
    }

    // The row of the view that holds pos, as the up and down keys move by it: its start, and
    // its end, the line break included after a line's last row. *last: no row follows.
    std::pair<qint64, qint64> RowAround(qint64 pos, bool* last) const {
        TLogMemo& m = Memo();
        const TLogText& t = m.FText;
        const qint64 line = t.LineOf(pos);
        const qint64 lineStart = t.LineStart(line);
        const std::shared_ptr<QTextLayout> layout = m.FLayout.Of(line);
        const int index = TLogLayout::RowIndexAt(*layout, int(pos - lineStart));
        const bool lastRow = index + 1 >= layout->lineCount();
        qint64 start = lineStart, end = t.LineEnd(line);
        if (layout->lineCount() > 0) {
            const QTextLine row = layout->lineAt(index);
            start = lineStart + row.textStart();
            if (!lastRow)
                end = start + row.textLength();
        }
        const bool lastLine = line + 1 >= t.LineCount();
        if (lastRow && !lastLine)
            ++end;
        *last = lastRow && lastLine;
        return {start, end};
    }

    // Lines are the rows the operator sees, as the platform's text controls give them.
    QString Row(TSide side, int offset, int* start, int* end) const {
        bool last = false;
        auto [from, to] = RowAround(offset, &last);
        if (side == TSide::Before) {
            if (from == 0)
                return {};
            std::tie(from, to) = RowAround(from - 1, &last);
        } else if (side == TSide::After) {
            if (last)
                return {};
            std::tie(from, to) = RowAround(to, &last);
        }
        *start = ToInt(from);
        *end = ToInt(to);
        return Memo().Text().Mid(from, to - from);
    }

    // Qt's own answer for a piece of whole lines around the offset, grown until the answer
    // lies inside it, so that it is the answer for the whole text at the cost of a few lines.
    QString Around(TSide side, int offset, QAccessible::TextBoundaryType type, int* start,
                   int* end) const {
        const TLogText& t = Memo().Text();
        const int count = characterCount();
        if (offset == -2)
            offset = cursorPosition();
        if (offset == -1)
            offset = count;
        *start = *end = -1;
        if (offset < 0 || offset > count)
            return {};
        if (type == QAccessible::NoBoundary) {
            // The whole text is the one piece there is: nothing lies before or after it.
            if (side == TSide::At) {
                *start = 0;
                *end = count;
            }
            return side == TSide::At ? text(0, count) : QString();
        }
        if (type == QAccessible::LineBoundary)
            return Row(side, offset, start, end);
        const qint64 line = t.LineOf(offset);
        for (qint64 reach = 2;; reach *= 4) {
            const qint64 first = std::max<qint64>(0, line - reach);
            const qint64 last = std::min(t.LineCount() - 1, line + reach);
            const qint64 from = t.LineStart(first);
            const qint64 to = last + 1 < t.LineCount() ? t.LineStart(last + 1) : t.Size();
            const bool whole = from == 0 && to == t.Size();
            const TAccessiblePlainText piece(t.Mid(from, to - from));
            const int at = int(offset - from);
            int s = -1, e = -1;
            QString found;
            switch (side) {
            case TSide::Before:
                found = piece.textBeforeOffset(at, type, &s, &e);
                break;
            case TSide::At:
                if (type == QAccessible::WordBoundary || type == QAccessible::SentenceBoundary) {
                    std::tie(s, e) =
                        ItemAt(piece.Text(), at,
                               type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                 : QTextBoundaryFinder::Sentence);
                    found = piece.Text().mid(s, e - s);
                } else {
                    found = piece.textAtOffset(at, type, &s, &e);
                }
                break;
            case TSide::After:
                found = piece.textAfterOffset(at, type, &s, &e);
                break;
            }
            // An answer at a cut edge, or none where the text goes on, may be the piece's
            // alone: ask again with more lines.
            const qint64 size = to - from;
            const bool cutStart = s == 0 && from > 0, cutEnd = e == size && to < t.Size();
            const bool noneHere = side == TSide::Before ? from == 0 : to == t.Size();
            if (whole || (s >= 0 ? !cutStart && !cutEnd : noneHere)) {
                *start = s < 0 ? s : ToInt(from + s);
                *end = e < 0 ? e : ToInt(from + e);
                return found;
            }
        }
    }
};

namespace {

QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (key == QLatin1String(TLogMemo::staticMetaObject.className()))
        if (auto* memo = qobject_cast<TLogMemo*>(object))
            return new TLogMemoAccessible(memo);
    return nullptr;
}

void Tell(QAccessibleEvent&& event) {
    QAccessible::updateAccessibility(&event);
}

std::pair<qint64, qint64> Sorted(qint64 a, qint64 b) {
    return {std::min(a, b), std::max(a, b)};
}

void TellCaret(TLogMemo* memo, bool edited) {
    auto* told = dynamic_cast<TLogMemoAccessible*>(QAccessible::queryAccessibleInterface(memo));
    if (!told)
        return;
    const qint64 caret = memo->CaretPosition(), anchor = memo->AnchorPosition();
    const auto was = Sorted(told->ToldCaret, told->ToldAnchor), now = Sorted(caret, anchor);
    if (was != now && (was.first != was.second || now.first != now.second))
        Tell(QAccessibleTextSelectionEvent(memo, ToInt(now.first), ToInt(now.second)));
    if (edited || caret != told->ToldCaret)
        Tell(QAccessibleTextCursorEvent(memo, ToInt(caret)));
    told->ToldCaret = caret;
    told->ToldAnchor = anchor;
}

} // namespace

void InstallLogMemoAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

std::optional<TLogMemoChange> LogMemoChangeBegins(const TLogMemo& memo, qint64 pos, qint64 count) {
    if (!QAccessible::isActive())
        return std::nullopt;
    // Made now, if it was not yet, so that it knows the caret from before the change.
    QAccessible::queryAccessibleInterface(const_cast<TLogMemo*>(&memo));
    TLogMemoChange change{pos, QString()};
    if (pos >= 0)
        change.removed = memo.Text().Mid(pos, count);
    return change;
}

void LogMemoTextChanged(TLogMemo* memo, const std::optional<TLogMemoChange>& change,
                        const QString& inserted) {
    if (!change || !QAccessible::isActive())
        return;
    const int pos = ToInt(change->pos);
    if (change->removed.isEmpty() && !inserted.isEmpty())
        Tell(QAccessibleTextInsertEvent(memo, pos, inserted));
    else if (inserted.isEmpty() && !change->removed.isEmpty())
        Tell(QAccessibleTextRemoveEvent(memo, pos, change->removed));
    else if (!inserted.isEmpty())
        Tell(QAccessibleTextUpdateEvent(memo, pos, change->removed, inserted));
    TellCaret(memo, true);
}

void LogMemoCaretMoved(TLogMemo* memo, const std::optional<TLogMemoChange>& change) {
    if (change && QAccessible::isActive())
        TellCaret(memo, false);
}
