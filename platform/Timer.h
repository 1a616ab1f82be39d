// A timer with the Enabled / Interval model the main window is written in.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent, int interval = 1000, bool enabled = true);

    bool Enabled() const { return FEnabled; }
    // Enabling a running timer does not restart its period; disabling stops it.
    void SetEnabled(bool enabled);
    int Interval() const { return FInterval; }
    // Changing the interval of a running timer restarts its period. A period of 0 or less
    // keeps the timer from running although it stays Enabled.
    void SetInterval(int interval);
    // For a period restarted far more often than it runs out (a watch for silence, restarted at
    // every reading): disabling leaves the underlying timer running and enabling only notes
    // when the period began; at its end the timer waits for whatever is left of the period,
    // or stops when disabled. Ticks come as they would otherwise; a disabled timer may wake
    // the loop once more, without a tick.
    void SetLazyRestart(bool lazy) { FLazy = lazy; }

    // Runs on each tick, under the application's error guard.
    std::function<void()> OnTimer;

private:
    void Apply();
    void Expired();
    QTimer FTimer;
    int FInterval;
    bool FEnabled;
    bool FLazy = false;
    std::chrono::steady_clock::time_point FPeriodStart{}; // lazy: when the period began
};
