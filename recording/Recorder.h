// Appends every reading of a stream to a file while a recording runs. Knows no windows: the
// caller shows what went wrong.
#pragma once

#include "platform/Reading.h"
#include "recording/RecordFile.h"
#include "recording/RecordFormat.h"

#include <functional>
#include <memory>
#include <string>

// Why a recording failed, as values; the shell words it.
struct TRecordFailure {
    enum class TKind {
        Start, // the file could not be opened
        Stop,  // closing failed: the recording may be incomplete
        Write, // a write failed and the recording stopped
    };
    TKind kind = TKind::Start;
    std::string path;
    std::string reason; // the system's text for the errno
};

class TRecorder {
public:
    // Listens to stream for as long as the recorder lives (the stream must outlive it).
    TRecorder(TReadingStream& stream, std::unique_ptr<TRecordFormat> format,
              TRecordFile::Clock clock = {});

    // Starts a new recording into path (emptied first); on failure returns false with why.
    // A recording that runs is stopped first.
    bool Start(const std::string& path, TRecordFailure* failure);
    // Ends the recording; on failure returns false with why.
    bool Stop(TRecordFailure* failure = nullptr);

    bool IsRecording() const { return FFile.IsOpen(); }
    const std::string& Path() const { return FFile.Path(); }
    const TRecordFile& File() const { return FFile; }

    // Called once when a write fails and the recording has stopped, with the file and the reason.
    std::function<void(const TRecordFailure& failure)> OnStopped;

private:
    void Take(const TReading& reading);

    std::unique_ptr<TRecordFormat> FFormat;
    TRecordFile FFile;
};
