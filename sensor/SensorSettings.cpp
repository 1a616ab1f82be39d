/*
 * Converts between the sensor's data units and volts, and maps setting values to texts and scale
 * positions. Both conversions take their factor from the same function, so they use the same
 * bands. Nothing here holds state.
 */
#include "sensor/SensorSettings.h"

#include <QtGlobal>
#include <algorithm>

int DistanceFactor(int16_t distance, int16_t mode) {
    if (mode == IBMonitorMode)
        return 2;
    // Bands of 10 mm chosen by (distance - 1) / 10, truncated toward zero; a reported distance
    // beyond the bands takes the nearest one.
    int band = (distance - 1) / 10;
    // Distances 1 to 10 give band 0 and 10 V per unit, 11 gives band 1 and 20 V; 45 gives 4,
    // clamped to 3.
    band = std::clamp(band, 0, 3);
    static const int factors[] = {10, 20, 30, 40};
    return factors[band];
}

int32_t ChgDataToV(int16_t value, int16_t distance, int16_t mode) {
    return int32_t(value) * DistanceFactor(distance, mode);
}

int16_t ChgVToData(int16_t value, int16_t distance, int16_t mode) {
    // The factor is at least 2, so the quotient fits 16 bits.
    return int16_t(value / DistanceFactor(distance, mode));
}

const char* IntervalText(int index) {
    switch (index) {
    case 1:
        return "500";
    case 2:
        return "200";
    case 3:
        return "100";
    default:
        return "1000";
    }
}

int IntervalIndex(int milliseconds) {
    switch (milliseconds) {
    case 100:
        return 3;
    case 200:
        return 2;
    case 500:
        return 1;
    // Other values fall back to index 0, which reads "1000".
    default:
        return 0;
    }
}

int32_t FullScaleValue(int16_t distance, int16_t mode) {
    if (mode == IBMonitorMode)
        return 1000;
    // Distance 11 gives 20 / 10 = 2, so 10000 V: 500 units at 20 V.
    return 5000 * (std::min(int(distance) + 9, 40) / 10);
}

int MarkerOffset(int16_t limit) {
    return limit / 5;
}

const char* ModeName(int16_t mode) {
    switch (mode) {
    case 0:
        // The macro only marks the text; the caller has to translate it.
        return QT_TRANSLATE_NOOP("SensorMode", "Average data mode");
    case 1:
        return QT_TRANSLATE_NOOP("SensorMode", "Real data mode");
    case 2:
        return QT_TRANSLATE_NOOP("SensorMode", "IB monitor mode");
    default:
        return nullptr;
    }
}

const char* MonitorModeItem(int index) {
    static const char* items[] = {QT_TRANSLATE_NOOP("SensorMode", "Avg. data output"),
                                  QT_TRANSLATE_NOOP("SensorMode", "Actual data output"),
                                  QT_TRANSLATE_NOOP("SensorMode", "IB monitor")};
    return index >= 0 && index < 3 ? items[index] : "";
}
