// Monitor setup: reads the sensor's seven settings fresh, lets the operator change them and
// writes back only what changed.
#pragma once

#include "sensor/SensorSettings.h"

#include <functional>

class TMsetupDlg;
class TSensorLink;
class TTimer;
struct TMonitorEntries;

class TMonitorSetup {
public:
    TMonitorSetup(TMsetupDlg& dlg, TSensorLink& link, TSensorSettings& settings, TTimer& timer1,
                  TTimer& timer2, TTimer& timer3, std::function<void()> showSettings);
    void Run();

private:
    // The steps between stopping data output and restarting it; false when the sensor stopped
    // answering (the settings panel is then left as it was).
    bool ReadAndChange();
    void FillDialog();
    void TakeEntries(const TMonitorEntries& e);
    // The changed settings, each frame with its one acknowledgement; false at the first
    // frame without one.
    bool WriteChanges(const TSensorSettings& read);
    bool SendSetting(int length);

    TMsetupDlg& FDlg;
    TSensorLink& FLink;
    TSensorSettings& FSettings;
    TTimer& FTimer1;
    TTimer& FTimer2;
    TTimer& FTimer3;
    std::function<void()> FShowSettings;
};
