// A timer with the Enabled / Interval model the main window is written in.
#pragma once

#include <QObject>
#include <QTimer>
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

    // Runs on each tick, under the application's error guard.
    std::function<void()> OnTimer;

private:
    void Apply();
    QTimer FTimer;
    int FInterval;
    bool FEnabled;
};
