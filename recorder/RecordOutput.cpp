#include "recorder/RecordOutput.h"

#include "recorder/OutputPath.h"
#include "recorder/ServiceNotify.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What an existing regular file is: its first line without its LF, its size and its last
// byte. False for a path that is no regular file (or none at all).
struct TFileLook {
    std::string first;
    long long size = 0;
    char last = '\n';
};

bool LookAt(const std::string& path, TFileLook* look, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false; // a pipe is never read: that would take what its reader is owed
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    char buffer[256];
    ssize_t n;
    do
        n = ::pread(fd, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    const int readError = errno;
    if (n >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0 &&
        ::pread(fd, &look->last, 1, st.st_size - 1) != 1)
        look->last = '\n';
    ::close(fd);
    if (n < 0) {
        *error = std::strerror(readError);
        return false;
    }
    look->size = (long long)st.st_size;
    look->first.assign(buffer, std::size_t(n));
    const std::size_t end = look->first.find('\n');
    if (end != std::string::npos)
        look->first.resize(end);
    return true;
}

std::string MiB(std::size_t bytes) {
    if (bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

TRecordOutput::TRecordOutput(TOutputSettings settings, std::unique_ptr<TRecordFormat> format,
                             TReport report, TWallClock wall, TSteadyClock steady)
    : FSettings(std::move(settings)), FFormat(std::move(format)), FReport(std::move(report)),
      FWall(wall ? std::move(wall) : TWallClock([] { return std::chrono::system_clock::now(); })),
      FSteady(steady ? std::move(steady)
                     : TSteadyClock([] { return std::chrono::steady_clock::now(); })),
      FFile([this] { return FSteady(); }, FSettings.syncInterval), FStdout(FSettings.path == "-"),
      FPattern(!FStdout && HasTimeFields(FSettings.path)) {}

const std::string& TRecordOutput::Target(std::chrono::system_clock::time_point time) const {
    if (!FPattern)
        return FSettings.path;
    // No field is finer than a second: a row in the same second as the last look gets the
    // same name without a strftime.
    const std::time_t second = std::chrono::system_clock::to_time_t(time);
    if (second != FTargetSecond) {
        FTargetPath = ExpandTimeFields(FSettings.path, second);
        FTargetSecond = second;
    }
    return FTargetPath;
}

std::string TRecordOutput::Name() const {
    return FStdout ? "standard output" : FOpenPath.empty() ? FSettings.path : FOpenPath;
}

std::string TRecordOutput::Refusal(const std::string& path) const {
    TFileLook look;
    std::string error;
    if (!LookAt(path, &look, &error))
        return error.empty() ? std::string() : "cannot read " + path + ": " + error;
    if (look.size == 0)
        return {};
    const std::string& first = look.first;
    // Rows of one format only: a CSV's header must be ours, JSON Lines start with a reading.
    const std::string header = FFormat->Header();
    if (!header.empty() && first + "\n" != header)
        return "will not append to " + path + ": its first line is not the header \"" +
               header.substr(0, header.size() - 1) + "\"; the file is left as it is";
    if (header.empty() && first.rfind("{\"time\":", 0) != 0)
        return "will not append to " + path +
               ": its first line is no JSON Lines reading; the file is left as it is";
    return {};
}

std::string TRecordOutput::FirstFor(const std::string& path, bool empty) const {
    TFileLook look;
    std::string error;
    if (empty || !LookAt(path, &look, &error) || look.size == 0)
        return FFormat->Header();
    // A last line cut off (power lost in the middle of a write) is ended, so that the next row
    // stands on its own instead of being glued to it.
    return look.last == '\n' ? std::string() : std::string("\n");
}

bool TRecordOutput::OpenFile(const std::string& path) {
    FOpenPath = path;
    FError = Refusal(path);
    if (!FError.empty())
        return false;
    if (FFile.Open(path, FirstFor(path, false), TRecordFile::TOpenMode::Append))
        return true;
    FError = "cannot write " + path + ": " + FFile.Error();
    return false;
}

bool TRecordOutput::CloseCurrent() {
    if (!FFile.IsOpen() || FFile.Close())
        return true;
    FError = "the recording " + FFile.Path() + " may be incomplete: " + FFile.Error();
    return false;
}

bool TRecordOutput::SwitchTo(const std::string& path) {
    if (!CloseCurrent()) {
        if (!FSettings.service)
            return false;
        FReport(TPriority::Error, FError);
    }
    return OpenFile(path);
}

bool TRecordOutput::Put(const std::string& path, const std::string& bytes) {
    FThrough = false;
    if (FStdout) {
        // Nothing to reopen: a failed standard output stays failed.
        if (!FFile.IsOpen()) {
            FError = "cannot write standard output: " + FFile.Error();
            return false;
        }
    } else if (!FFile.IsOpen() || path != FOpenPath) {
        if (!SwitchTo(path))
            return false;
    }
    const long long before = FFile.Size();
    if (FFile.Append(bytes))
        return true;
    // Only the flush after the write failed: the rows are in the file, not to be kept twice.
    FThrough = FFile.Size() > before;
    FError = "cannot write " + FFile.Path() + ": " + FFile.Error();
    return false;
}

TOutputTarget::TState TRecordOutput::OpenTarget(std::string* message) {
    if (!FTarget) {
        FOpenPath = FStdout ? std::string() : Target(FWall());
        FTarget = std::make_unique<TOutputTarget>(FStdout ? FSettings.path : FOpenPath);
    }
    const auto state = FTarget->Open();
    if (state == TOutputTarget::TState::Failed) {
        *message = "cannot write " + FTarget->Name() + ": " + FTarget->Error();
    } else if (state == TOutputTarget::TState::Open && FTarget->IsRegular() &&
               !FSettings.truncate) {
        // Refused before the port is opened: the sensor is never touched for it.
        FError = Refusal(FOpenPath);
        if (!FError.empty()) {
            *message = FError;
            FTarget->Abandon();
            return TOutputTarget::TState::Failed;
        }
    }
    return state;
}

bool TRecordOutput::Begin(std::string* message) {
    if (!FTarget) {
        *message = "cannot write " + Name() + ": " + std::strerror(EBADF);
        return false;
    }
    const bool empty = FSettings.truncate || !FTarget->IsRegular();
    const std::string first =
        FTarget->IsRegular() ? FirstFor(FOpenPath, FSettings.truncate) : FFormat->Header();
    FActive = FTarget->Begin(FFile, first, empty);
    if (!FActive)
        *message = "cannot write " + FTarget->Name() + ": " + FTarget->Error();
    FTarget.reset();
    return FActive;
}

void TRecordOutput::EnterFailing() {
    FFailing = true;
    FNextRetry = FSteady() + RetryInterval;
    const std::string error = FError;
    if (!CloseCurrent())
        FReport(TPriority::Error, FError);
    FError = error;
    FReport(TPriority::Error, FError + "; the rows are kept in memory (up to " +
                                  MiB(FSettings.holdLimit) +
                                  ") and the file is tried again every " +
                                  std::to_string(RetryInterval.count()) + " s");
}

void TRecordOutput::Hold(const std::string& path, const std::string& line,
                         std::chrono::system_clock::time_point time) {
    if (FHeldBytes + line.size() > FSettings.holdLimit) {
        if (FLost == 0)
            FLostFirst = time;
        FLostLast = time;
        ++FLost;
        return;
    }
    if (FHeld.empty() || FHeld.back().path != path)
        FHeld.push_back(THeld{path, {}, 0});
    FHeld.back().bytes += line;
    ++FHeld.back().rows;
    FHeldBytes += line.size();
    ++FHeldRows;
    ++FKept;
}

bool TRecordOutput::Take(const TReading& reading, std::string* message) {
    if (!FActive)
        return true; // not opened yet, or closed: nothing to write to
    ++FRows;
    const std::string line = FFormat->Line(reading);
    const std::string& path = Target(reading.time);
    if (FFailing) {
        Hold(path, line, reading.time);
        return true;
    }
    if (Put(path, line))
        return true;
    // A reader that took nothing until a signal or the end of --duration: the run ends.
    if (!FSettings.service || FStdout || FFile.GaveUp()) {
        *message = "recording stopped: " + FError;
        return false;
    }
    EnterFailing();
    if (!FThrough)
        Hold(path, line, reading.time);
    return true;
}

bool TRecordOutput::Flush() {
    // Each kept run of rows goes into the file its rows' time names, oldest first.
    while (!FHeld.empty()) {
        THeld& run = FHeld.front();
        if (!Put(run.path, run.bytes) && !FThrough)
            return false;
        FHeldBytes -= run.bytes.size();
        FHeldRows -= run.rows;
        FHeld.pop_front();
        if (!FFile.IsOpen())
            return false; // in, but the flush after it failed: the file is tried again
    }
    const std::string path = Target(FWall());
    return (FFile.IsOpen() && path == FOpenPath) || SwitchTo(path);
}

bool TRecordOutput::Tick(std::string* message) {
    if (FStdout || !FActive)
        return true;
    if (FFailing) {
        if (FSteady() < FNextRetry)
            return true;
        FNextRetry = FSteady() + RetryInterval;
        if (!Flush())
            return true;
        FFailing = false;
        std::string text = "writing " + FOpenPath + " works again: " + GroupedCount(FKept) +
                           " rows kept while it failed are written";
        if (FLost > 0)
            text += "; " + GroupedCount(FLost) + " rows beyond the " + MiB(FSettings.holdLimit) +
                    " kept are lost, the readings from " + IsoLocalTime(FLostFirst) + " to " +
                    IsoLocalTime(FLostLast);
        FReport(FLost > 0 ? TPriority::Warning : TPriority::Info, text);
        FKept = 0;
        FLost = 0;
        FError.clear();
        return true;
    }
    if (!FPattern)
        return true;
    const std::string path = Target(FWall());
    if (FFile.IsOpen() && path == FOpenPath)
        return true;
    if (SwitchTo(path))
        return true;
    if (!FSettings.service) {
        *message = "recording stopped: " + FError;
        return false;
    }
    EnterFailing();
    return true;
}

void TRecordOutput::Reopen() {
    if (FStdout || !FActive)
        return;
    if (FFailing) {
        // Tried at once, not at the next retry.
        FNextRetry = FSteady();
        std::string ignored;
        Tick(&ignored);
        return;
    }
    if (!SwitchTo(Target(FWall())))
        EnterFailing();
}

bool TRecordOutput::Close(std::string* message) {
    if (FTarget)
        FTarget->Abandon();
    if (!FActive)
        return true;
    if (FFailing) {
        // One last try, so that a clean stop loses nothing it can still write.
        FNextRetry = FSteady();
        std::string ignored;
        Tick(&ignored);
    }
    FActive = false;
    if (FFailing) {
        *message = GroupedCount(FHeldRows + FLost) + " rows could not be written: " + FError;
        FHeld.clear();
        return false;
    }
    if (CloseCurrent())
        return true;
    *message = FError;
    return false;
}

bool TRecordOutput::WantsTicks() const {
    return !FStdout && (FPattern || FFailing);
}
