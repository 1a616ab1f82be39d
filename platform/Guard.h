// The one guard every handler runs under: no exception ever crosses a Qt frame. What escapes
// goes to the program's error report, and the program goes on: in the window program an error
// box captioned with the application title, so the operator reads what went wrong; in qyxrec a
// line on standard error.
#pragma once

#include <exception>
#include <string>
#include <utility>

// Hands an exception's message to the report in force.
void ReportException(const std::string& message);

// The report: set once by each program before anything can fail (the window program's box
// lives in platform/ErrorBox.h, above this layer). Until then, a line on standard error.
using TExceptionReport = void (*)(const std::string& message);
void SetExceptionReport(TExceptionReport report);

template <class F> void Guarded(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        ReportException(e.what());
    } catch (...) {
        ReportException("Unknown error");
    }
}
