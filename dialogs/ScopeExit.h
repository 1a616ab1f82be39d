// Runs an action when the scope ends, however it ends: the setups give their timers back on
// every way out, an exception included.
#pragma once

#include <utility>

template <class F> class TScopeExit {
public:
    explicit TScopeExit(F f) : FAction(std::move(f)) {}
    ~TScopeExit() { FAction(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F FAction;
};
