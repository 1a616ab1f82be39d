// The one guard every handler runs under: no exception ever crosses a Qt frame. What escapes
// is shown in an error box captioned with the application title, so the operator reads what
// went wrong and the program goes on.
#pragma once

#include <exception>
#include <string>
#include <utility>

// The error box for an exception's message (a full stop is added when it has none).
void ReportException(const std::string& message);

template <class F> void Guarded(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        ReportException(e.what());
    } catch (...) {
        ReportException("Unknown error");
    }
}
