/*
 * Gives a single window its font, sized in pixels, not points.
 */
#include "platform/WindowFont.h"

#include <QFont>
#include <QWidget>

void SetWindowFont(QWidget& window) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    window.setFont(font);
}
