// Writing a saved log to disk.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

// The bytes a saved log holds for the control's text: every line break becomes CR LF, the
// text is encoded in the charset of the user's locale, nothing is added. A character that
// charset cannot hold is written as "?".
QByteArray LogFileBytes(const QString& plainText);
// The same in the named charset (as nl_langinfo(CODESET) names it).
QByteArray LogFileBytes(const QString& plainText, const std::string& charset);

// Creates or replaces the file at path with bytes. A regular file (new or existing) is written
// to a temporary file beside it and renamed over it, so a failed write leaves the old file
// rather than a truncated one; where the folder allows no new file, or the target is not a
// regular file (a device), the file is written in place. Throws std::runtime_error naming the
// file and the system's reason.
void WriteLogFile(const std::string& path, const QByteArray& bytes);
