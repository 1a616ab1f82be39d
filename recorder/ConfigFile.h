// qyxrec's configuration files (/etc/qyx-control/qyxrec@ttyUSB0.conf): the command line's
// options, one a line, read as they stand. Nothing in them is evaluated: no quotes, no
// variables, no escapes.
#pragma once

#include <string>
#include <vector>

struct TConfigLine {
    int number = 0;     // counted from 1
    std::string option; // "--interval"
    std::string value;  // the rest of the line, blanks around it trimmed; empty for a switch
};

// The option lines of the file at path; blank lines and lines that begin with '#' are left
// out. A missing file gives no lines when mayBeMissing, else a TUsageError, as does a file that
// cannot be read.
std::vector<TConfigLine> ReadConfigFile(const std::string& path, bool mayBeMissing);
