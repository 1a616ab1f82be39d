/*
 * Drives a QTimer from two settings, enabled and interval; a change to either ends in Apply, which
 * starts or stops the timer to match.
 */
#include "platform/Timer.h"

#include "platform/Guard.h"

TTimer::TTimer(QObject* parent, int interval, bool enabled)
    : QObject(parent), FTimer(this), FInterval(interval), FEnabled(enabled) {
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        if (FEnabled && OnTimer)
            Guarded([this] { OnTimer(); });
    });
    Apply();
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
    // Apply leaves an active timer alone, so without this stop the old period would go on.
    FTimer.stop();
    Apply();
}

void TTimer::Apply() {
    if (FEnabled && FInterval > 0) {
        if (!FTimer.isActive())
            FTimer.start(FInterval);
    } else {
        FTimer.stop();
    }
}
