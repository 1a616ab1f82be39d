#include "recording/Recorder.h"

TRecorder::TRecorder(TReadingStream& stream, std::unique_ptr<TRecordFormat> format,
                     TRecordFile::Clock clock)
    : FFormat(std::move(format)), FFile(std::move(clock)) {
    stream.Listen([this](const TReading& reading) { Take(reading); });
}

bool TRecorder::Start(const std::string& path, std::string* message) {
    Stop();
    if (FFile.Open(path, FFormat->Header()))
        return true;
    if (message)
        *message = "Cannot record to " + path + ": " + FFile.Error();
    return false;
}

bool TRecorder::Stop(std::string* message) {
    if (!FFile.IsOpen())
        return true;
    if (FFile.Close())
        return true;
    if (message)
        *message = "The recording " + FFile.Path() + " may be incomplete: " + FFile.Error();
    return false;
}

void TRecorder::Take(const TReading& reading) {
    if (!FFile.IsOpen())
        return;
    if (FFile.Append(FFormat->Line(reading)))
        return;
    if (OnStopped)
        OnStopped("Recording stopped: cannot write " + FFile.Path() + ": " + FFile.Error());
}
