// What a window shows of a widget (its backing store, as the offscreen platform hands it out),
// against what painting the widget afresh gives: a repaint that leaves out a changed part shows
// up as stale pixels.
#pragma once

#include <QImage>

class QWidget;

// The part of its window a widget takes, as the window shows it once pending repaints are done.
QImage OnScreen(QWidget* widget);
// The widget painted whole, now.
QImage Painted(QWidget* widget);
// Pixels that differ between two images of one size (all of them when the sizes differ).
int DifferingPixels(const QImage& a, const QImage& b);
// Pixels where what the window shows of a widget is not what painting it afresh gives.
int StalePixels(QWidget* widget);
