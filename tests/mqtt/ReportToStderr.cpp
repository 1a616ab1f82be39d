// What escapes a handler in these tests goes to standard error, as in qyxrec.
#include "platform/Guard.h"

#include <cstdio>

void ReportException(const std::string& message) {
    std::fprintf(stderr, "mqtt_tests: %s\n", message.c_str());
}
