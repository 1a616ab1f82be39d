// One run of qyxrec: opens the output (waiting, from the event loop, for the reader of a named
// pipe), then the port, reads the sensor's settings, sets the interval, switches data output
// on, records every reading, and at the end puts the sensor's data output back as it found it.
// A port that goes away gets one "no connection" row and is opened again when it is back (the
// sensor session's watch), its settings read again and the interval and data output set again;
// with --exit-on-loss the loss ends the run. Every failure that ends the run comes with one
// line for stderr.
#pragma once

#include "platform/Reading.h"
#include "recorder/Options.h"
#include "recorder/RecordOutput.h"
#include "recorder/ServiceNotify.h"

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QTimer;
class TMqttPublisher;
class TSensorSession;
class TTimer;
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
    // From the settings pass to data output on, at start and after every reopen. At start a
    // sensor that does not answer ends the run; after a reopen the ticks try again.
    bool BringUp(bool atStart);
    void Tick();
    bool ReadSettings(bool atStart);
    bool SetInterval();
    void SendDataOutput(int16_t on);
    bool BeginOutput();
    bool OpenBroker();
    void TakeReading(const TReading& reading);
    void OutputTick();
    void OutputChanged();
    void ConnectionChanged(TConnectionState state);
    void ReportNoReply();
    void Finish();
    bool MayWaitForReader() const;
    bool PortOpen() const;
    std::string PortName() const { return FOptions.port; }

    TRecorderOptions FOptions;
    std::function<void(int, const std::string&)> FFinished;
    int32_t FDebugMode = 0; // no debug waits: a silent sensor is reported, not waited for
    std::unique_ptr<TSensorSession> FSession;
    std::function<bool()> FSignalPending;
    // When --duration ends the run (the wait for a pipe's reader, then the recording).
    std::chrono::steady_clock::time_point FDeadline = std::chrono::steady_clock::time_point::max();
    std::unique_ptr<TRecordOutput> FOutput; // none with --mqtt and no --out
    std::unique_ptr<TMqttPublisher> FMqtt;  // with --mqtt
    TTimer* FOutputTimer;                   // runs while the output has to look once a second
    TServiceNotify FNotify;
    QTimer* FReaderTimer; // tries a named pipe without a reader again

    // How often a named pipe is tried for a reader: a reader that opens it waits no longer.
    static constexpr int ReaderRetryMs = 100;

    bool FTicking = false;        // data output is on and readings are being taken
    bool FBusy = false;           // inside the start-up or a tick: waits may be running
    bool FStopping = false;       // Stop has been called
    bool FFinishing = false;      // Finish has begun
    bool FNoReply = false;        // a wait had no answer in time
    bool FStarted = false;        // the first bring-up is done: a lost port is waited for
    int16_t FDataOutputFound = 0; // the sensor's data output before this run
    int16_t FDataOutputNow = 0;   // as this run has set it
    int FStatus = 0;
    std::string FMessage;
};
