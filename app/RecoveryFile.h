// Log text kept when a signal ends the program: nobody may be there to answer the save
// question, so the text goes into a file of its own in the start folder. Copies share that
// folder, so a name carries the time and the slot, and no file is ever replaced.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <string>

// "QyxCnt-recovered-2026-12-22T14-05-09-slot1.log"; copy 2 and up add "-2", "-3"...
QString RecoveryFileName(const QDateTime& time, int slot, int copy = 1);

// Writes bytes into a new file in dir named for time and slot, taking the next free copy
// number when the name is taken; returns the file's path. Throws std::runtime_error naming the
// file and the system's reason; a file that could not be written whole is removed.
std::string WriteRecoveryFile(const std::string& dir, int slot, const QDateTime& time,
                              const QByteArray& bytes);

// The names of the recovery files in dir, sorted.
QStringList RecoveryFiles(const std::string& dir);

// The start-up message that names them.
QString RecoveryNotice(const std::string& dir, const QStringList& names);
