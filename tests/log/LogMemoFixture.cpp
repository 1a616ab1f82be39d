/*
 * Puts a memo on screen with a fixed font and the focus, then drives it with synthetic key, mouse
 * and menu events and measures what it shows. Keys go to the memo itself, mouse and context-menu
 * events to its viewport. Places on screen are found by moving the caret and reading its
 * rectangle: PlaceOf and RowsOf both go through RectAt, but only PlaceOf puts the caret and the
 * selection back afterwards.
 */
#include "tests/log/LogMemoFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <gtest/gtest.h>

TMemoFixture::TMemoFixture(QSize size) : FMemo(std::make_unique<TLogMemo>(nullptr)) {
    QFont font(QStringLiteral("Liberation Sans")); // installed with the program
    font.setPixelSize(14);
    FMemo->setFont(font);
    FMemo->resize(size);
    FMemo->show();
    FMemo->activateWindow();
    // Recorded without stopping, since gtest's fatal assertions return from the function and
    // cannot be used in a constructor.
    if (!QTest::qWaitForWindowActive(FMemo.get()))
        ADD_FAILURE() << "the memo's window did not become active";
    FMemo->setFocus();
}

void TMemoFixture::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(FMemo.get(), key, modifiers);
}

QString NumberedLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

void TypeInto(QWidget* widget, const QString& text) {
    for (const char32_t code : text.toUcs4()) {
        const QString ch = QString::fromUcs4(&code, 1);
        // The key code is 0, so the widget has only the event's text to go by.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

QPoint TMemoFixture::PlaceOf(qint64 line, int col) {
    // RectAt moves the caret, so both ends of the selection are kept and put back; a test can then
    // measure a place in the middle of a drag.
    const qint64 caret = Caret(), anchor = Anchor();
    const QRect origin = RectAt(FMemo->Text().LineStart(line));
    FMemo->SetCaret(caret, anchor);
    const QFontMetricsF metrics(FMemo->font());
    const qreal x = origin.left() + metrics.horizontalAdvance(FMemo->Text().Line(line).left(col));
    return QPoint(int(x) + 2, origin.center().y());
}

void TMemoFixture::Click(QPoint at, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(View(), Qt::LeftButton, modifiers, at);
}

QRect TMemoFixture::RectAt(qint64 pos) {
    FMemo->SetCaret(pos);
    return FMemo->CaretRect();
}

QList<int> TMemoFixture::RowsOf(qint64 from, qint64 to) {
    QList<int> rows;
    for (qint64 pos = from; pos <= to; ++pos) {
        // Tops are relative to the view: the count is that of the rows only while the whole range
        // is shown without scrolling.
        const int top = RectAt(pos).top();
        if (!rows.contains(top))
            rows << top;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TMemoFixture::Pixels(const QImage& shot, QRect rect, QColor colour, bool same) {
    int count = 0;
    // Clipping keeps pixelColor inside the image; a rect wholly outside becomes empty and counts
    // 0.
    rect &= shot.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += (shot.pixelColor(x, y) == colour) == same;
    return count;
}

QMap<QString, bool> UseMemoMenu(TLogMemo* memo, const char* trigger) {
    QMap<QString, bool> entries;
    // Set up before the event is sent, as sendEvent may not return until the menu is closed. With
    // no popup open at this look, nothing is triggered and the map stays empty.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            entries.insert(a->objectName(), a->isEnabled());
            if (trigger && a->objectName() == QLatin1String(trigger) && a->isEnabled())
                chosen = a;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    // A menu the first look missed must not hold the test up.
    QTimer::singleShot(3000, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QWidget* view = memo->viewport();
    const QPoint at = view->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &event);
    return entries;
}
