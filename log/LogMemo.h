// The log window's text control: an editor the operator may type into, whose undo and redo
// (keys and context menu) take back only the operator's own edits, never a logged line. It
// keeps its text compactly and lays out only the lines in view, so that a line appended to a
// million costs what the first one did.
#pragma once

#include "log/LogLayout.h"
#include "log/LogText.h"
#include "log/TypedTextUndo.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <optional>

class QMenu;
class QTextLayout;
class TLogScrollBar;

class TLogMemo : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLogMemo(QWidget* parent);

    // The program's side. AppendLine adds text at the very end, whatever the operator did in
    // the text; the caret ends behind it and the view follows it.
    void AppendLine(const QString& text);
    // Empties the text; what was typed before cannot be brought back.
    void ClearText();
    const TLogText& Text() const { return FText; }
    QString toPlainText() const { return FText.Text(); }
    bool IsEmpty() const { return FText.IsEmpty(); }

    // The operator's side, as the keys and the context menu reach it.
    void UndoTyping();
    void RedoTyping();
    bool CanUndo() const { return FUndo.CanUndo(); }
    bool CanRedo() const { return FUndo.CanRedo(); }
    // Puts text in place of the selection, as typing or pasting it would.
    void insertPlainText(const QString& text);
    void cut();
    void copy() const;
    void paste();
    void selectAll();

    qint64 CaretPosition() const { return FCaret; }
    qint64 AnchorPosition() const { return FAnchor; }
    bool HasSelection() const { return FCaret != FAnchor; }
    QString SelectedText() const;
    // Selects anchor..pos with the caret at pos; without an anchor, only moves the caret.
    void SetCaret(qint64 pos, qint64 anchor = -1);
    // The caret's rectangle on the viewport; empty while its line is out of view.
    QRect CaretRect();
    // The text position under a point of the viewport.
    qint64 PositionAt(QPoint point);

signals:
    // Any change of the text, by the program or by the operator.
    void textChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class TLogMemoAccessible; // reads the layout and scrolls as painting does

    // Changes the text and everything that follows from it but the painting; typed edits
    // become undo steps. Returns the first line changed.
    qint64 Edit(qint64 pos, qint64 count, const QString& text, bool typed);
    void DeleteSelection();
    void ApplyUndoEdit(const std::optional<TTextEdit>& edit);
    QMenu* ContextMenu();

    // Keys (LogMemoKeys.cpp).
    bool HandleKey(QKeyEvent* event);
    bool IsEditorKey(QKeyEvent* event) const;
    void MoveCaret(qint64 pos, bool select);
    qint64 CharStep(qint64 pos, bool forward, bool word);
    qint64 RowStep(qint64 pos, int rows);
    qint64 RowEdge(qint64 pos, bool end);
    void DeleteBeside(bool forward, bool word);

    // Scrolling: the view begins FTopOffset pixels into line FTopLine; the scroll bar counts
    // whole lines, its maximum being the top line when the text's end is at the bottom.
    qreal Available() const;
    void SetTop(qint64 line, qreal offset);
    // SetTop without the repaint.
    void PlaceTop(qint64 line, qreal offset);
    // The scroll bar's value to the top line, when it is not that already.
    void SetBarValue();
    // The top line and offset that put the bottom of a line's row at the view's bottom.
    std::pair<qint64, qreal> TopForBottom(qint64 line, qreal rowBottom);
    void UpdateScrollRange();
    // Lays the text out afresh for the widget's font and width.
    void Relayout();
    void EnsureCaretVisible();

    // Painting only what a change altered (LogMemoRepaint.cpp): the view as it was before a
    // change from line changed on (the caret's place only when it stands above that line) ...
    struct TShown {
        qint64 topLine;
        qreal topOffset;
        QRect caret;
        bool plain; // no selection and nothing being composed: the caret alone marks the text
    };
    TShown Shown(qint64 changed);
    // ... how many pixels the view has moved down the text since, when that is a whole number
    // measured over lines the change left alone ...
    std::optional<int> ScrolledBy(const TShown& before, qint64 changed);
    // ... and the repaint: the unchanged lines moved, the changed line and those below it
    // painted, or the whole view where that cannot be.
    void RepaintChange(const TShown& before, qint64 changed);
    void RestartBlink();
    // One step of a selection held beyond the view: a line further, the view with it.
    void AutoScroll();
    void EndDrag();
    QPointF LineOrigin(qint64 line, bool* inView);
    // The line as it is shown: the caret's line with what the input method is composing in it.
    // caretCol is the caret's place in that layout, -1 on other lines.
    std::shared_ptr<QTextLayout> ShownLayout(qint64 line, int* caretCol);

    TLogScrollBar* FBar = nullptr; // the vertical scroll bar, owned by the widget
    TLogText FText;
    TLogLayout FLayout{FText};
    TTypedTextUndo FUndo;
    qint64 FCaret = 0, FAnchor = 0;
    qreal FGoalX = -1; // where up and down keep the caret, while they are pressed in a row
    qint64 FTopLine = 0;
    qreal FTopOffset = 0;
    qint64 FMaxTop = 0;
    qreal FEndOffset = 0;
    bool FScrolling = false; // the scroll bar is being set here, not by the operator
    bool FSelecting = false; // the left button is down and extends the selection
    bool FCaretShown = true;
    TPreedit FPreedit; // what the input method is composing at the caret
    QBasicTimer FBlink;
    QBasicTimer FAutoScroll; // while a selection is held above or below the view
    QPoint FDragPoint;       // where the pointer is while it selects
};
