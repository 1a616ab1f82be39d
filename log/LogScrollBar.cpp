#include "log/LogScrollBar.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace {
// Rows of one band: below the span count at which Qt's raster fills go to its thread pool.
constexpr int BandRows = 64;
} // namespace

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
    if (!PaintInBands(event->region()))
        QScrollBar::paintEvent(event);
}

bool TLogScrollBar::PaintInBands(const QRegion& region) {
    // Hovered or pressed parts are drawn as the bar itself knows them: the bar paints those.
    const QBrush background = palette().brush(backgroundRole());
    QBackingStore* store = window()->backingStore();
    if (!store || underMouse() || isSliderDown() ||
        QGuiApplication::mouseButtons() != Qt::NoButton || devicePixelRatio() != 1 ||
        background.style() != Qt::SolidPattern || !background.isOpaque())
        return false;
    QPainter painter(this);
    QPaintEngine* engine = painter.paintEngine();
    // Only the window's own paint: a grab or a render paints straight into its target.
    if (!engine || engine->paintDevice() != store->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<QImage*>(engine->paintDevice())->format();
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect bounds = region.boundingRect() & rect();
    for (int top = bounds.top(); top <= bounds.bottom(); top += BandRows) {
        const QRect band(bounds.left(), top, bounds.width(),
                         std::min(BandRows, bounds.bottom() + 1 - top));
        const QRegion part = region & band;
        if (part.isEmpty())
            continue;
        // The background as the window's own paint fills it, then the bar over it.
        QImage image(band.size(), format);
        image.fill(background.color());
        {
            QPainter bandPainter(&image);
            bandPainter.translate(-band.topLeft());
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &bandPainter, this);
        }
        painter.setClipRegion(part);
        painter.drawImage(band.topLeft(), image);
    }
    return true;
}
