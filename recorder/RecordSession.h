// One run of qyxrec: opens the output (waiting, from the event loop, for the reader of a named
// pipe), then the port, reads the sensor's settings, sets the interval, switches data output
// on, records every reading, and at the end puts the sensor's data output back as it found it.
// Every failure ends the run with one line for stderr.
#pragma once

#include "platform/Reading.h"
#include "recorder/Options.h"
#include "recorder/RecordOutput.h"
#include "recorder/ServiceNotify.h"
#include "sensor/SensorSettings.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TCrossThreadCall;
class TComm;
class TPortConnection;
class TPollingCycle;
class TSensorLink;
class TTimer;
class QTimer;
enum class TConnectionState;

class TRecordSession : public QObject {
    Q_OBJECT
public:
    // finished: called once with the exit status and, for a failure, the line to print.
    TRecordSession(TRecorderOptions options,
                   std::function<void(int status, const std::string& message)> finished);
    ~TRecordSession() override;

    // Runs from the event loop: the output, then everything up to data output on, then the
    // polling ticks.
    void Start();
    // Ends the run (a signal, the duration, a failure); at once when nothing waits on the
    // sensor, else as soon as the wait has ended.
    void Stop(int status, const std::string& message = {});
    // Closes the output and opens its path again (SIGHUP in service mode).
    void ReopenOutput();
    // Whether a signal waits to end the run: asked while a write waits for a reader that
    // takes nothing, where the event loop cannot tell.
    void SetSignalPending(std::function<bool()> pending) { FSignalPending = std::move(pending); }

private:
    void TryOutput();
    void StartRecording();
    void Tick();
    void HandOff();
    bool ReadSettings();
    bool SetInterval();
    void SendDataOutput(int16_t on);
    bool BeginOutput();
    void TakeReading(const TReading& reading);
    void OutputTick();
    void OutputChanged();
    void ConnectionChanged(TConnectionState state);
    void ReportNoReply();
    void Finish();
    bool MayWaitForReader() const;
    void StartDuration();
    std::string PortName() const { return FOptions.port; }

    TRecorderOptions FOptions;
    std::function<void(int, const std::string&)> FFinished;
    TSensorSettings FSettings;
    TReadingStream FReadings;
    int32_t FDebugMode = 0; // no debug waits: a silent sensor is reported, not waited for
    TTimer* FPollingTimer;
    TTimer* FCountdownTimer;
    TCrossThreadCall* FCalls; // the receive worker's hand-off to this thread
    std::unique_ptr<TComm> FComm;
    TPortConnection* FConnection;
    std::unique_ptr<TSensorLink> FLink;
    std::unique_ptr<TPollingCycle> FPolling;
    std::function<bool()> FSignalPending;
    // When --duration ends the run (the wait for a pipe's reader, then the recording).
    std::chrono::steady_clock::time_point FDeadline = std::chrono::steady_clock::time_point::max();
    std::unique_ptr<TRecordOutput> FOutput;
    TTimer* FOutputTimer; // runs while the output has to look once a second
    TServiceNotify FNotify;
    QTimer* FReaderTimer; // tries a named pipe without a reader again

    // Longest quiet on the line before a tick goes to wait for the sensor (and, after the
    // countdown, says it is silent); longer than the sensor's usual output intervals.
    static constexpr int QuietPollMs = 1000;
    // How often a named pipe is tried for a reader: a reader that opens it waits no longer.
    static constexpr int ReaderRetryMs = 100;

    std::atomic<bool> FHandOffQueued{false}; // set by the receive worker
    bool FTicking = false;                   // data output is on and readings are being taken
    bool FBusy = false;                      // inside the start-up or a tick: waits may be running
    bool FStopping = false;                  // Stop has been called
    bool FFinishing = false;                 // Finish has begun
    bool FNoReply = false;                   // a wait had no answer in time
    bool FPortOpen = false;
    int16_t FDataOutputFound = 0; // the sensor's data output before this run
    int16_t FDataOutputNow = 0;   // as this run has set it
    int FStatus = 0;
    std::string FMessage;
};
