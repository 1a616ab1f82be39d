#include "platform/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdint>

namespace {
// Everything in 64 bits: a place near INT_MAX must not overflow on the way.
int64_t Overlap(int64_t from, int64_t length, int64_t areaFrom, int64_t areaLength) {
    const int64_t lo = std::max(from, areaFrom);
    const int64_t hi = std::min(from + length, areaFrom + areaLength);
    return std::max<int64_t>(hi - lo, 0);
}

// One axis: the length bounded to the area (the minimum winning), then the start moved so that
// the whole length lies inside the area where it can.
void FitAxis(int64_t from, int64_t length, int64_t areaFrom, int64_t areaLength, int64_t minimum,
             int& fitFrom, int& fitLength) {
    const int64_t l = std::max(std::min(length, areaLength), std::max<int64_t>(minimum, 0));
    const int64_t last = std::max(areaFrom, areaFrom + areaLength - l);
    fitFrom = int(std::clamp(from, areaFrom, last));
    fitLength = int(l);
}
} // namespace

QRect AreaOfPlace(const TSavedPlace& place, const std::vector<QRect>& areas, QRect fallback) {
    // A place without a size is on the screen of its corner.
    const int64_t width = std::max(place.width, 1), height = std::max(place.height, 1);
    int64_t best = 0;
    QRect found = fallback;
    for (const QRect& a : areas) {
        const int64_t overlap = Overlap(place.left, width, a.x(), a.width()) *
                                Overlap(place.top, height, a.y(), a.height());
        if (overlap > best) {
            best = overlap;
            found = a;
        }
    }
    return found;
}

QRect FitPlace(const TSavedPlace& place, QRect area, QSize minimum) {
    int x = 0, y = 0, w = 0, h = 0;
    FitAxis(place.left, place.width, area.x(), std::max(area.width(), 0), minimum.width(), x, w);
    FitAxis(place.top, place.height, area.y(), std::max(area.height(), 0), minimum.height(), y, h);
    return QRect(x, y, w, h);
}

std::optional<QRect> FitPlaceToScreens(const TSavedPlace& place, QSize minimum) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return std::nullopt;
    std::vector<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.push_back(s->availableGeometry());
    return FitPlace(place, AreaOfPlace(place, areas, primary->availableGeometry()), minimum);
}
