#include "recorder/ConsoleLog.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool StderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream || !*stream)
        return false;
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0)
        return false;
    // A child whose standard error was sent elsewhere inherits the variable: only the very
    // same stream counts.
    return std::string(stream) == std::to_string((unsigned long long)st.st_dev) + ":" +
                                      std::to_string((unsigned long long)st.st_ino);
}

void ConsoleLine(TPriority priority, const std::string& text) {
    std::string line;
    if (StderrIsJournal())
        line = "<" + std::to_string(int(priority)) + ">";
    line += "qyxrec: " + text + "\n";
    // One write, so that lines of two threads never mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
