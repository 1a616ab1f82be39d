// Monitor setup: reads the sensor's seven settings fresh, lets the operator change them and
// writes back only what changed.
#pragma once

#include "sensor/SensorLink.h"
#include "sensor/SensorSettings.h"

#include <functional>

class TMsetupDlg;
class TPollingCycle;
class TTimersPaused;
struct TMonitorEntries;

class TMonitorSetup {
public:
    // paused: the timers this setup stops once it begins and gives back when it ends.
    TMonitorSetup(TMsetupDlg& dlg, TSensorLink& link, TSensorSettings& settings,
                  const TPollingCycle& polling, TTimersPaused& paused,
                  std::function<void()> showSettings);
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
    uint8_t FFrame[TSensorLink::FrameCapacity] = {};

    TMsetupDlg& FDlg;
    TSensorLink& FLink;
    TSensorSettings& FSettings;
    const TPollingCycle& FPolling;
    TTimersPaused& FPaused;
    std::function<void()> FShowSettings;
};
