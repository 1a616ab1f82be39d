// qyxrec's lines on standard error. Under systemd, where standard error is the journal's
// stream, each line starts with its priority ("<3>" an error, "<4>" a warning, "<6>" a notice
// of what went well), so that the journal files and colours it as such.
#pragma once

#include <string>

enum class TPriority { Error = 3, Warning = 4, Info = 6 };

// Whether standard error is the journal's stream: $JOURNAL_STREAM names its device and inode.
bool StderrIsJournal();
// "qyxrec: " and text as one line, with the priority in front where StderrIsJournal().
void ConsoleLine(TPriority priority, const std::string& text);
