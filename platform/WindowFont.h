// The font of the program's own windows: Arial 12 px. Set on each window, not on the
// application, so that menus and message boxes keep the desktop's font.
#pragma once

class QWidget;

void SetWindowFont(QWidget& window);
