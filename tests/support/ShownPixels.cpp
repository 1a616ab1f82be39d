/*
 * Compares what a window shows of a widget with a fresh painting of it. StalePixels takes the two
 * images through OnScreen and Painted, both in RGB32 so that pixel values can be compared, and
 * DifferingPixels counts the mismatches.
 */
#include "tests/support/ShownPixels.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QtTest/QTest>
#include <algorithm>

QImage OnScreen(QWidget* widget) {
    QWidget* window = widget->window();
    QPixmap shown;
    // A window shown a moment ago may not be painted yet.
    const bool painted = QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            shown = window->screen()->grabWindow(window->winId());
            return shown.size() == window->size();
        },
        2000);
    // No grab of the window's full size came within two seconds; StalePixels then reports the
    // whole widget as stale.
    if (!painted)
        return QImage();
    return shown.copy(QRect(widget->mapTo(window, QPoint()), widget->size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage Painted(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int DifferingPixels(const QImage& a, const QImage& b) {
    // A null image against one of 40 by 10 gives max(0, 400) = 400.
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

int StalePixels(QWidget* widget) {
    // Shown first: that lets the pending events through, which may still change the widget.
    const QImage shown = OnScreen(widget);
    return DifferingPixels(shown, Painted(widget));
}
