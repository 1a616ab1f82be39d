// The polling cycle: a settings pass until one succeeds, then one reading per tick, with the
// holds and the choice of what and how the main window shows.
#pragma once

#include "sensor/SensorSettings.h"

#include <QString>
#include <cstdint>

class TSensorLink;
class TTimer;
class TMainDisplay;

class TPollingCycle {
public:
    TPollingCycle(TSensorLink& link, TSensorSettings& settings, TTimer& timer2,
                  TMainDisplay& display);

    // Timer2's tick. Timer2's Tag is the settings-read flag.
    void Timer2Timer();
    // "Clear Hold-data".
    void N7Click();
    bool SettingsRead() const;
    // The sensor may have been reset meanwhile (its port came back): the next tick reads its
    // settings again, as at start-up.
    void ReadSettingsAgain();

    int16_t FReading = 0;
    int16_t FMinHold = 1000;
    int16_t FMaxHold = -1000;
    uint8_t FDisplayMode = 0; // 0 reading, 1 max hold, 2 min hold
    uint8_t FDisplayForm = 0; // 0 volts, 1 raw

private:
    void SettingsPass();
    void ReadingPass();
    void FeedHolds(int16_t reading);

    TSensorLink& FLink;
    TSensorSettings& FSettings;
    TTimer& FTimer2;
    TMainDisplay& FDisplay;
};
