// One run of qyxrec: opens the port and the output, reads the sensor's settings, sets the
// interval, switches data output on, records every reading, and at the end puts the sensor's
// data output back as it found it. A port that goes away gets one "no connection" row and is
// opened again when it is back (the sensor session's watch), its settings read again and the
// interval and data output set again; with --exit-on-loss the loss ends the run. Every failure
// that ends the run comes with one line for stderr.
#pragma once

#include "platform/Reading.h"
#include "recorder/Options.h"
#include "recording/RecordFile.h"
#include "recording/RecordFormat.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TSensorSession;
enum class TConnectionState;

class TRecordSession : public QObject {
    Q_OBJECT
public:
    // finished: called once with the exit status and, for a failure, the line to print.
    TRecordSession(TRecorderOptions options,
                   std::function<void(int status, const std::string& message)> finished);
    ~TRecordSession() override;

    // Runs from the event loop: everything up to data output on, then the polling ticks.
    void Start();
    // Ends the run (a signal, the duration, a failure); at once when nothing waits on the
    // sensor, else as soon as the wait has ended.
    void Stop(int status, const std::string& message = {});

private:
    // From the settings pass to data output on, at start and after every reopen. At start a
    // sensor that does not answer ends the run; after a reopen the ticks try again.
    bool BringUp(bool atStart);
    void Tick();
    bool ReadSettings(bool atStart);
    bool SetInterval();
    void SendDataOutput(int16_t on);
    bool OpenOutput();
    void TakeReading(const TReading& reading);
    void ConnectionChanged(TConnectionState state);
    void ReportNoReply();
    void Finish();
    bool PortOpen() const;
    std::string PortName() const { return FOptions.port; }

    TRecorderOptions FOptions;
    std::function<void(int, const std::string&)> FFinished;
    int32_t FDebugMode = 0; // no debug waits: a silent sensor is reported, not waited for
    std::unique_ptr<TSensorSession> FSession;
    std::unique_ptr<TRecordFormat> FFormat;
    TRecordFile FFile;

    bool FTicking = false;        // data output is on and readings are being taken
    bool FBusy = false;           // inside the start-up or a tick: waits may be running
    bool FStopping = false;       // Stop has been called
    bool FFinishing = false;      // Finish has begun
    bool FNoReply = false;        // a wait had no answer in time
    bool FStarted = false;        // the first bring-up is done: the duration runs
    int16_t FDataOutputFound = 0; // the sensor's data output before this run
    int16_t FDataOutputNow = 0;   // as this run has set it
    int FStatus = 0;
    std::string FMessage;
};
