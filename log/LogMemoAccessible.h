// What screen readers get from the log window's text control, as they got it from the platform's
// own text controls: its text, caret and selection, where each character is drawn, edits that
// undo as the operator's own, and word of every change while assistive technology listens.
#pragma once

#include <QAccessibleTextInterface>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <optional>

class TLogMemo;

// A plain string as an accessible text, with Qt's own rules for characters, words, sentences
// and lines: the control asks them of a few lines around an offset, which would otherwise copy
// and scan the whole log for every question.
class TAccessiblePlainText : public QAccessibleTextInterface {
public:
    explicit TAccessiblePlainText(QString text) : FText(std::move(text)) {}
    QString text(int start, int end) const override { return FText.mid(start, end - start); }
    int characterCount() const override { return int(FText.size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = -1;
        return {};
    }
    const QString& Text() const { return FText; }

private:
    QString FText;
};

// Makes every log text control answer with its own interface; the control calls it when made.
void InstallLogMemoAccessible();

// What a change is about to replace, taken only while assistive technology listens, so that the
// log's appends cost nothing more when nobody does.
struct TLogMemoChange {
    qint64 pos = 0;
    QString removed;
};
// count characters at pos are about to be replaced (count 0 and pos -1 for a caret move).
std::optional<TLogMemoChange> LogMemoChangeBegins(const TLogMemo& memo, qint64 pos = -1,
                                                  qint64 count = 0);
// The text changed: the removed characters gave way to inserted; the caret is where it is now.
void LogMemoTextChanged(TLogMemo* memo, const std::optional<TLogMemoChange>& change,
                        const QString& inserted);
// The caret or the selection may have moved.
void LogMemoCaretMoved(TLogMemo* memo, const std::optional<TLogMemoChange>& change);
