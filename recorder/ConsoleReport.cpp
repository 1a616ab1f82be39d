// Without a window an error that escapes a timer's handler or a serial worker goes to standard
// error: qyxrec links this in place of the window program's error box.
#include "platform/Guard.h"

#include "recorder/ConsoleLog.h"

void ReportException(const std::string& message) {
    ConsoleLine(TPriority::Error, message);
}
