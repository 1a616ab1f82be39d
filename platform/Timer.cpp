#include "platform/Timer.h"

#include "platform/Guard.h"

TTimer::TTimer(QObject* parent, int interval, bool enabled)
    : QObject(parent), FTimer(this), FInterval(interval), FEnabled(enabled) {
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { Expired(); });
    Apply();
}

void TTimer::Expired() {
    if (FLazy) {
        if (!FEnabled) {
            FTimer.stop();
            return;
        }
        const auto due = FPeriodStart + std::chrono::milliseconds(FInterval);
        const auto now = std::chrono::steady_clock::now();
        if (due - now >= std::chrono::milliseconds(1)) {
            // Restarted since: wait for the rest of the period, to the millisecond.
            FTimer.start(int(std::chrono::ceil<std::chrono::milliseconds>(due - now).count()));
            return;
        }
        FPeriodStart = now;
        if (FTimer.interval() != FInterval)
            FTimer.start(FInterval);
    }
    if (FEnabled && OnTimer)
        Guarded([this] { OnTimer(); });
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    Apply();
}

void TTimer::SetInterval(int interval) {
    if (interval == FInterval)
        return;
    FInterval = interval;
    FTimer.stop();
    Apply();
}

void TTimer::Apply() {
    if (FEnabled && FInterval > 0) {
        if (FLazy)
            FPeriodStart = std::chrono::steady_clock::now();
        if (!FTimer.isActive())
            FTimer.start(FInterval);
    } else if (!FLazy || FInterval <= 0) {
        FTimer.stop();
    }
}
