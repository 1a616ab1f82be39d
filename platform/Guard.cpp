/*
 * Holds the report function in an atomic, so it can be swapped while other threads report; null
 * restores standard error.
 */
#include "platform/Guard.h"

#include <atomic>
#include <cstdio>

namespace {
void ReportToStderr(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
}

std::atomic<TExceptionReport> Report{ReportToStderr};
} // namespace

void SetExceptionReport(TExceptionReport report) {
    Report = report ? report : ReportToStderr;
}

void ReportException(const std::string& message) {
    Report.load()(message);
}
