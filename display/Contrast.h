// Text colours that stay readable on any background, measured as WCAG 2 contrast.
#pragma once

#include <QColor>

// Relative luminance, 0 (black) .. 1 (white).
double RelativeLuminance(const QColor& c);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever contrasts more with the background (at least 4.58:1 either way).
QColor ReadableOn(const QColor& background);
