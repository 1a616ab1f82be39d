/*
 * Reads and writes the alarm settings and converts the hysteresis between volts and the sensor's
 * data units. The number is stored with the unit it was entered in, and the conversion is made on
 * request, because it depends on the sensor's distance and mode.
 */
#include "alarm/AlarmSettings.h"

#include "platform/IniFile.h"

#include <algorithm>

namespace {
constexpr const char* Section = "ALARM";

// A MINDURATION of -5 becomes 0, and 4000000 becomes 3600000.
int32_t Clamped(const TIniFile& ini, const char* key, int32_t def, int32_t hi) {
    return std::clamp(ini.ReadInteger(Section, key, def), 0, hi);
}
} // namespace

TAlarmSettings LoadAlarmSettings(const std::string& settingsFile) {
    const TIniFile ini(settingsFile);
    TAlarmSettings a;
    a.enabled = ini.ReadInteger(Section, "ENABLED", a.enabled) != 0;
    a.notify = ini.ReadInteger(Section, "NOTIFY", a.notify) != 0;
    a.sound = ini.ReadInteger(Section, "SOUND", a.sound) != 0;
    a.minDurationMs = Clamped(ini, "MINDURATION", a.minDurationMs, a.MaxMinDurationMs);
    a.hysteresis = Clamped(ini, "HYSTERESIS", a.hysteresis, a.MaxHysteresis);
    // Anything but exactly RAW is taken as volts.
    a.hysteresisRaw = ini.ReadString(Section, "HYSTERESISUNIT", "V") == "RAW";
    return a;
}

void SaveAlarmSettings(const std::string& settingsFile, const TAlarmSettings& a) {
    TIniFile ini(settingsFile);
    ini.WriteString(Section, "ENABLED", a.enabled ? "1" : "0");
    ini.WriteString(Section, "NOTIFY", a.notify ? "1" : "0");
    ini.WriteString(Section, "SOUND", a.sound ? "1" : "0");
    ini.WriteString(Section, "MINDURATION", std::to_string(a.minDurationMs));
    ini.WriteString(Section, "HYSTERESIS", std::to_string(a.hysteresis));
    ini.WriteString(Section, "HYSTERESISUNIT", a.hysteresisRaw ? "RAW" : "V");
}

// The narrowing to int16_t below relies on a hysteresis of at most 32767, which loading and the
// dialog's range both ensure.
int32_t HysteresisData(const TAlarmSettings& a, const TSensorSettings& s) {
    if (a.hysteresisRaw)
        return a.hysteresis;
    // Volts to data units as a limit entered in volts becomes one: truncated toward zero.
    return ChgVToData(int16_t(a.hysteresis), s.FDistance, s.FOperationMode);
}

int32_t HysteresisShown(const TAlarmSettings& a, const TSensorSettings& s, bool raw) {
    // Returns the stored number untouched when the units agree, so no rounding creeps in.
    if (a.hysteresisRaw == raw)
        return a.hysteresis;
    if (raw)
        return HysteresisData(a, s);
    // Capped so that the result fits the dialog's field.
    return std::min(ChgDataToV(int16_t(a.hysteresis), s.FDistance, s.FOperationMode),
                    TAlarmSettings::MaxHysteresis);
}
