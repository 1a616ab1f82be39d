// Display setup: the log period, and what and how the main window shows of each reading.
#pragma once

class THsetupDlg;
class TPollingCycle;
class TSensorLink;
class TTimer;

class TDisplaySetup {
public:
    TDisplaySetup(THsetupDlg& dlg, TSensorLink& link, TPollingCycle& polling, TTimer& timer1,
                  TTimer& timer2, TTimer& timer3, TTimer& timer4);
    void Run();

    // The log timer runs this much shorter than the interval entered.
    static constexpr int LogPeriodAllowance = 6; // ms

private:
    THsetupDlg& FDlg;
    TSensorLink& FLink;
    TPollingCycle& FPolling;
    TTimer& FTimer1;
    TTimer& FTimer2;
    TTimer& FTimer3;
    TTimer& FTimer4;
};
