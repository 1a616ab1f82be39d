/*
 * Notes which timers are enabled, disables them for a job and later restores each by its rule; the
 * destructor does this if the job has not.
 */
#include "platform/TimersPaused.h"

#include "platform/Timer.h"

#include <utility>

TTimersPaused::TTimersPaused(std::vector<TPausedTimer> timers, std::function<void()> afterBack)
    : FTimers(std::move(timers)), FAfterBack(std::move(afterBack)) {}

TTimersPaused::~TTimersPaused() {
    GiveBack();
}

void TTimersPaused::Pause() {
    if (FPaused)
        return;
    FWasRunning.clear();
    for (const TPausedTimer& t : FTimers) {
        // Entry i belongs to FTimers[i]; GiveBack relies on that order.
        FWasRunning.push_back(t.Timer->Enabled());
        t.Timer->SetEnabled(false);
    }
    FPaused = true;
}

void TTimersPaused::GiveBack() {
    if (!FPaused)
        return;
    // Cleared before the callback runs, so a nested or later GiveBack returns at once.
    FPaused = false;
    for (size_t i = 0; i < FTimers.size(); ++i) {
        const TPausedTimer& t = FTimers[i];
        switch (t.Back) {
        case TGiveBack::AsBefore:
            t.Timer->SetEnabled(FWasRunning[i]);
            break;
        case TGiveBack::Running:
            t.Timer->SetEnabled(true);
            break;
        case TGiveBack::Stopped:
            break;
        }
    }
    if (FAfterBack)
        FAfterBack();
}
