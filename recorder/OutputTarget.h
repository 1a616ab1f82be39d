// Where qyxrec writes: a file, a named pipe or standard output. It is opened before the port,
// so a destination that cannot be written never takes the port or touches the sensor, and it
// is opened without waiting: a named pipe that nobody reads yet is tried again by the caller,
// from the event loop, so a signal or the end of --duration still ends the run. An existing
// file that is to be emptied (--truncate) is emptied only once the recording begins: a run
// that fails before leaves it as it was, and a file this run created is removed again.
#pragma once

#include <string>
#include <sys/types.h>

class TRecordFile;

class TOutputTarget {
public:
    enum class TState {
        Open,     // ready: Begin hands it to the recording
        NoReader, // a named pipe nobody reads yet: call Open again later
        Failed,   // Error() tells why
    };

    // path "-" is standard output, which must be open.
    explicit TOutputTarget(std::string path);
    ~TOutputTarget();
    TOutputTarget(const TOutputTarget&) = delete;
    TOutputTarget& operator=(const TOutputTarget&) = delete;

    // Opens the destination, or tries again after NoReader.
    TState Open();
    // After Open: empties a file (unless empty is false: the recording is appended to it) and
    // hands the destination to file, which writes first. False with file.Error() or Error()
    // telling why.
    bool Begin(TRecordFile& file, const std::string& first, bool empty = true);
    // Gives the destination up before Begin: a file that Open created is removed again.
    void Abandon();

    // "standard output" or the path, for messages.
    std::string Name() const;
    // After Open: the destination is a regular file (not a pipe, a terminal or standard output).
    bool IsRegular() const { return FRegular; }
    const std::string& Error() const { return FError; }

private:
    TState Fail(int error);

    std::string FPath;
    std::string FError;
    int FFd = -1;
    bool FRegular = false; // the destination is a regular file
    bool FCreated = false; // Open made the file
    dev_t FDevice = 0;     // the created file, to remove only that one
    ino_t FInode = 0;
};
