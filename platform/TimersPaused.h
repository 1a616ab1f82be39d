// Stops a set of timers for the length of a job (a setup, a polling tick) and gives each one
// back by its own rule on every way out, an exception included.
#pragma once

#include <functional>
#include <vector>

class TTimer;

// What a timer is after the job.
enum class TGiveBack {
    AsBefore, // running again only when it ran before
    Running,  // running whatever it was
    Stopped,  // left stopped
};

struct TPausedTimer {
    TTimer* Timer;
    TGiveBack Back;
};

class TTimersPaused {
public:
    // Nothing is stopped yet: the job decides when its pause begins (some jobs may end before
    // they touch a timer). afterBack runs once the timers are back.
    explicit TTimersPaused(std::vector<TPausedTimer> timers, std::function<void()> afterBack = {});
    ~TTimersPaused();
    TTimersPaused(const TTimersPaused&) = delete;
    TTimersPaused& operator=(const TTimersPaused&) = delete;

    // Notes whether each timer runs, then stops it, in the order given.
    void Pause();
    // Each timer back by its rule, in the order given, then afterBack; only after a Pause,
    // and only once.
    void GiveBack();
    bool Paused() const { return FPaused; }

private:
    std::vector<TPausedTimer> FTimers;
    std::vector<bool> FWasRunning;
    std::function<void()> FAfterBack;
    bool FPaused = false;
};
