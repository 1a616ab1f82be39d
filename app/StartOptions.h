// How the program was started, as the main window needs to know it.
#pragma once

#include "connection/PortConnection.h"

struct TStartOptions {
    // Started from the desktop's menu entry (--desktop). A first start there (no settings file
    // yet) whose port cannot be opened opens the Communication setup once its box is answered:
    // someone new to the program picks the port at once instead of meeting a box every few
    // seconds.
    bool fromDesktop = false;
    // Where the port names' devices are: the system's own; tests give a folder of their own.
    TPortPlaces places;
};
