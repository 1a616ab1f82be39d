// The log window's text control on its own: shown, active and focused on the offscreen
// platform, in a fixed font, with the operator's keys, clicks and looks at what is painted.
#pragma once

#include "log/LogMemo.h"

#include <QImage>
#include <QMap>
#include <QScrollBar>
#include <memory>

// Lines whose digits stand at the same places on screen, around a short line.
inline const QString DigitLines = QStringLiteral("0123456789\nab\n0123456789");

// "line 0" to "line count-1", each ended by a break.
QString NumberedLines(int count);

// One key press per character (a surrogate pair is one) with the character as its text, as a
// keyboard layout delivers it.
void TypeInto(QWidget* widget, const QString& text);

// Opens a memo's context menu at its viewport's middle, notes every entry's enabled state by its
// name and triggers the entry named trigger (when it is enabled).
QMap<QString, bool> UseMemoMenu(TLogMemo* memo, const char* trigger = nullptr);

class TMemoFixture {
public:
    explicit TMemoFixture(QSize size = QSize(240, 180));

    TLogMemo* Memo() const { return FMemo.get(); }
    QWidget* View() const { return FMemo->viewport(); }
    QScrollBar* Bar() const { return FMemo->verticalScrollBar(); }
    QString Text() const { return FMemo->toPlainText(); }
    qint64 Caret() const { return FMemo->CaretPosition(); }
    qint64 Anchor() const { return FMemo->AnchorPosition(); }

    // The program's side: text appended as the log appends its lines.
    void Append(const QString& text) { FMemo->AppendLine(text); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Type(const QString& text) { TypeInto(Memo(), text); }

    // Where character col of line is painted, from the line's own start and the font's
    // advances: a point a little inside the character's left edge, at its row's middle. For
    // lines on one row that are in view.
    QPoint PlaceOf(qint64 line, int col);
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The caret's rectangle at pos, the caret put there first.
    QRect RectAt(qint64 pos);
    // The distinct rows (tops of the caret's rectangle) the positions from..to are shown on.
    QList<int> RowsOf(qint64 from, qint64 to);

    QImage Shot() const { return View()->grab().toImage(); }
    QColor Base() const { return FMemo->palette().color(QPalette::Base); }
    // Pixels of a shot inside rect that are colour (same) or are not (!same).
    static int Pixels(const QImage& shot, QRect rect, QColor colour, bool same);
    // Pixels that are not the background.
    int Ink(const QImage& shot, QRect rect) const { return Pixels(shot, rect, Base(), false); }

    QMap<QString, bool> UseMenu(const char* trigger = nullptr) {
        return UseMemoMenu(Memo(), trigger);
    }

private:
    std::unique_ptr<TLogMemo> FMemo;
};
