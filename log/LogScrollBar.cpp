#include "log/LogScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

TLogScrollBar::TLogScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    // Its own background under it, in the role the style gives scroll bars, so that a moved
    // handle does not have the window and the frames behind the bar painted again as well.
    setAutoFillBackground(true);
}

TLogScrollBar::TLook TLogScrollBar::Look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    TLook look;
    look.handle =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.atMinimum = value() == minimum();
    look.atMaximum = value() == maximum();
    look.empty = minimum() == maximum();
    return look;
}

void TLogScrollBar::EndChanges() {
    if (--FHeld > 0 || !FChanged)
        return;
    FChanged = false;
    RepaintChanged();
}

void TLogScrollBar::sliderChange(SliderChange) {
    if (FHeld > 0)
        FChanged = true;
    else
        RepaintChanged();
}

void TLogScrollBar::RepaintChanged() {
    const TLook now = Look();
    if (now == FShown)
        return;
    const TLook before = FShown;
    FShown = now;
    // Some styles draw the arrows differently at either end or without a range: all of it.
    if (now.atMinimum != before.atMinimum || now.atMaximum != before.atMaximum ||
        now.empty != before.empty)
        update();
    else // styles draw the handle's edges a pixel or two beyond its rectangle
        update(before.handle.united(now.handle).adjusted(-2, -2, 2, 2));
}

void TLogScrollBar::paintEvent(QPaintEvent* event) {
    FShown = Look();
    QScrollBar::paintEvent(event);
}
