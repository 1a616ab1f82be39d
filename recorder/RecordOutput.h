// Where qyxrec's rows go: a file it appends to (or starts afresh with --truncate), standard
// output, or files named by the time of their rows ("%Y-%m-%d.csv"), each switched to when the
// name changes. In service mode a file that cannot be opened or written ends nothing: the rows
// are kept in memory up to a bound (RowsHeldBytes: the oldest kept, later ones counted as
// lost), the file is tried again every RetryInterval, and standard error hears when writing
// works again and how many rows were kept or lost.
#pragma once

#include "platform/Reading.h"
#include "recorder/ConsoleLog.h"
#include "recorder/OutputTarget.h"
#include "recording/RecordFile.h"
#include "recording/RecordFormat.h"

#include <chrono>
#include <cstddef>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>

// Rows kept in memory while writing fails: about 140 000 CSV rows, four hours at 100 ms.
constexpr std::size_t RowsHeldBytes = 8u << 20;
// The longest a row written waits for the medium while rows keep coming (and at every close).
// Every row is in the kernel at once, so only a power cut or a crash of the system can take the
// rows of the last interval; a second keeps that small, for a flush that costs well under a
// thousandth of a core.
constexpr std::chrono::seconds RowsSyncInterval{1};

struct TOutputSettings {
    std::string path;      // "-" for standard output; may hold strftime fields
    bool truncate = false; // the first file is emptied; files opened later are appended to
    bool service = false;  // failures hold the rows and retry instead of ending the run
    std::size_t holdLimit = RowsHeldBytes; // bytes of rows kept while writing fails
    std::chrono::milliseconds syncInterval = RowsSyncInterval;
};

class TRecordOutput {
public:
    using TWallClock = std::function<std::chrono::system_clock::time_point()>;
    using TSteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    // Messages that end nothing (service mode): a failure, writing that works again.
    using TReport = std::function<void(TPriority priority, const std::string& text)>;

    static constexpr std::chrono::seconds RetryInterval{10};

    // Empty clocks are the system's own.
    TRecordOutput(TOutputSettings settings, std::unique_ptr<TRecordFormat> format, TReport report,
                  TWallClock wall = {}, TSteadyClock steady = {});

    // Opens the first destination, before the port (a TOutputTarget: NoReader asks to be
    // called again). Failed, with the message, when it cannot be opened or is a file that holds
    // something other than this format's rows (it is then left as it is). Also in service
    // mode: a service that cannot start its recording is restarted by its manager.
    TOutputTarget::TState OpenTarget(std::string* message);
    // Once the port is open: the recording begins in the destination (emptied first only with
    // truncate). False with the message when it cannot.
    bool Begin(std::string* message);
    // Asked while a write waits for a reader that takes nothing (TRecordFile::SetMayWait).
    void SetMayWait(std::function<bool()> mayWait) { FFile.SetMayWait(std::move(mayWait)); }
    // The last write was given up because a signal or --duration ends the run.
    bool GaveUp() const { return FFile.GaveUp(); }
    // "standard output" or the first file, for messages.
    std::string Name() const;
    // Writes the reading's row into the file its time names. False, with the message, only
    // when writing failed outside service mode: the run ends.
    bool Take(const TReading& reading, std::string* message);
    // Once a second while WantsTicks(): a file named by the time of day is switched to when
    // the name changes, and in service mode a failed file is tried again when it is due.
    bool Tick(std::string* message);
    // Closes the file and opens its path again (after a log rotation moved it away); a
    // failing output is tried again at once. Service mode only.
    void Reopen();
    // Writes what is kept if it can and closes (a first file that was never begun and that
    // this run made is removed again); false with the message when rows are lost or the data
    // may not be on the medium.
    bool Close(std::string* message);

    bool WantsTicks() const;
    bool Failing() const { return FFailing; }
    // Rows taken in this run, written or not; rows kept in memory now; rows lost since writing
    // failed.
    long long Rows() const { return FRows; }
    long long HeldRows() const { return FHeldRows; }
    long long LostRows() const { return FLost; }
    // The failure while Failing().
    const std::string& Fault() const { return FError; }

private:
    struct THeld {
        std::string path;
        std::string bytes; // whole rows
        long long rows = 0;
    };

    // The path for a row of this time; with fields, filled in once for each second.
    const std::string& Target(std::chrono::system_clock::time_point time) const;
    std::string Refusal(const std::string& path) const;
    std::string FirstFor(const std::string& path, bool empty) const;
    bool OpenFile(const std::string& path);
    bool CloseCurrent();
    bool SwitchTo(const std::string& path);
    bool Put(const std::string& path, const std::string& bytes);
    void EnterFailing();
    void Hold(const std::string& path, const std::string& line,
              std::chrono::system_clock::time_point time);
    bool Flush();

    TOutputSettings FSettings;
    std::unique_ptr<TRecordFormat> FFormat;
    TReport FReport;
    TWallClock FWall;
    TSteadyClock FSteady;
    TRecordFile FFile;
    std::unique_ptr<TOutputTarget> FTarget; // the first destination, until it is begun
    bool FStdout;
    bool FPattern;
    mutable std::time_t FTargetSecond = -1; // the second FTargetPath was filled in for
    mutable std::string FTargetPath;
    std::string FOpenPath; // the file open, or the one last tried
    std::string FError;
    bool FThrough = false; // the last failed Put's bytes are in the file anyway
    bool FActive = false;  // between a successful Open and Close
    bool FFailing = false;
    std::chrono::steady_clock::time_point FNextRetry{};
    std::deque<THeld> FHeld;
    std::size_t FHeldBytes = 0;
    long long FHeldRows = 0; // kept now
    long long FKept = 0;     // kept since writing failed
    long long FLost = 0;
    std::chrono::system_clock::time_point FLostFirst{}, FLostLast{};
    long long FRows = 0;
};
