// Fitting a window's saved place and size to the screens there are now. A settings file may
// come from another screen layout or be edited by hand: a place off every screen would leave
// the window out of reach, and a size beyond the screen costs its pixels in memory.
#pragma once

#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

// A place as the settings file holds it: any values an int can take.
struct TSavedPlace {
    int left = 0, top = 0, width = 0, height = 0;
};

// The work area the place is on: the one it overlaps most (the first of equals), else
// `fallback`.
QRect AreaOfPlace(const TSavedPlace& place, const std::vector<QRect>& areas, QRect fallback);

// The place moved and sized to lie inside `area`: at most the area's size, at least `minimum`
// (a minimum larger than the area wins and starts at its top left corner).
QRect FitPlace(const TSavedPlace& place, QRect area, QSize minimum);

// The same over the running application's screens (their available geometry), the primary
// screen's when the place is on none; nothing when there is no screen.
std::optional<QRect> FitPlaceToScreens(const TSavedPlace& place, QSize minimum);
