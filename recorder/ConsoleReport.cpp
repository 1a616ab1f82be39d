// Without a window an error that escapes a timer's handler or a serial worker goes to standard
// error: qyxrec links this in place of the window program's error box.
#include "platform/Guard.h"

#include <cstdio>

void ReportException(const std::string& message) {
    std::fprintf(stderr, "qyxrec: %s\n", message.c_str());
}
