// The alarms' settings, kept in the settings file's [ALARM] section. They are read at start-up
// and written only when the operator confirms the Alarms dialog, so a program that never opens
// it leaves the file as it would be without alarms.
#pragma once

#include "sensor/SensorSettings.h"

#include <cstdint>
#include <string>

struct TAlarmSettings {
    bool enabled = true;
    bool notify = true; // a desktop notification at start, updated, closed at the end
    bool sound = false; // a short sound at start
    int32_t minDurationMs = 0;
    // Entered in the unit the display showed then: volts, or the sensor's numbers (raw).
    int32_t hysteresis = 0;
    bool hysteresisRaw = false;

    static constexpr int32_t MaxMinDurationMs = 3600000;
    static constexpr int32_t MaxHysteresis = 32767;

    bool operator==(const TAlarmSettings& o) const {
        return enabled == o.enabled && notify == o.notify && sound == o.sound &&
               minDurationMs == o.minDurationMs && hysteresis == o.hysteresis &&
               hysteresisRaw == o.hysteresisRaw;
    }
};

// Values out of range are brought inside it; a missing key keeps its default.
TAlarmSettings LoadAlarmSettings(const std::string& settingsFile);
// Throws std::runtime_error naming the file and the reason.
void SaveAlarmSettings(const std::string& settingsFile, const TAlarmSettings& settings);

// The hysteresis in data units at the sensor's distance and mode, compared as the lamps compare.
int32_t HysteresisData(const TAlarmSettings& a, const TSensorSettings& s);
// The hysteresis in the unit the display shows now (raw or volts).
int32_t HysteresisShown(const TAlarmSettings& a, const TSensorSettings& s, bool raw);
