/*
 * Feeds a stream's readings into a file. The listener stays registered throughout; whether the
 * file is open decides if a reading is written or dropped.
 */
#include "recording/Recorder.h"

TRecorder::TRecorder(TReadingStream& stream, std::unique_ptr<TRecordFormat> format,
                     TRecordFile::Clock clock)
    : FFormat(std::move(format)), FFile(std::move(clock)) {
    stream.Listen([this](const TReading& reading) { Take(reading); });
}

bool TRecorder::Start(const std::string& path, TRecordFailure* failure) {
    // The result is dropped here: a caller who wants to hear of a failed close calls Stop first.
    Stop();
    if (FFile.Open(path, FFormat->Header()))
        return true;
    if (failure)
        *failure = {TRecordFailure::TKind::Start, path, FFile.Error()};
    return false;
}

bool TRecorder::Stop(TRecordFailure* failure) {
    if (!FFile.IsOpen())
        return true;
    if (FFile.Close())
        return true;
    if (failure)
        *failure = {TRecordFailure::TKind::Stop, FFile.Path(), FFile.Error()};
    return false;
}

void TRecorder::Take(const TReading& reading) {
    if (!FFile.IsOpen())
        return;
    if (FFile.Append(FFormat->Line(reading)))
        return;
    // Append has already closed the file, so IsRecording() is false in this call and later
    // readings return early.
    if (OnStopped)
        OnStopped({TRecordFailure::TKind::Write, FFile.Path(), FFile.Error()});
}
