// Display setup: the log period, and what and how the main window shows of each reading.
#pragma once

#include <functional>

class THsetupDlg;
class TPollingCycle;
class TTimersPaused;

class TDisplaySetup {
public:
    // paused: the timers this setup stops while it runs and gives back when it ends;
    // setLogPeriod: gives the log timer its new period in ms.
    TDisplaySetup(THsetupDlg& dlg, TPollingCycle& polling, TTimersPaused& paused,
                  std::function<void(int)> setLogPeriod);
    void Run();

    // The log timer runs this much shorter than the interval entered.
    static constexpr int LogPeriodAllowance = 6; // ms

private:
    THsetupDlg& FDlg;
    TPollingCycle& FPolling;
    TTimersPaused& FPaused;
    std::function<void(int)> FSetLogPeriod;
};
