// One sensor on one port: the transport that carries its bytes, the port's owner and its watch,
// the sensor link, the polling cycle, the reading stream and the timers with the rules each
// setup gives them back by. The window and qyxrec each build one and attach what they do with
// it (a display, a log, a file). It never shows anything: a wait that had no answer calls the
// shell's handler, synchronously, inside the wait; a failed open comes back as a value.
#pragma once

#include "comm/ByteTransport.h"
#include "connection/DeviceMonitor.h"
#include "connection/PortConnection.h"
#include "platform/Reading.h"
#include "platform/TimersPaused.h"
#include "sensor/SensorSettings.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TCrossThreadCall;
class TPollingCycle;
class TPortWatch;
class TSensorLink;
class TTimer;

// What sets the session's pace.
enum class TSessionPace {
    // The window's: a polling tick every 90 ms, the received text handed to the waits every
    // 100 ms and as it arrives while that timer runs, the message loop run inside every wait.
    Timers,
    // A program that only follows the sensor: what arrives is handed over at once and the shell
    // told (it runs a tick); the polling timer, stopped, only catches a sensor gone quiet. Needs
    // a transport read on the owner's thread (TLoopSerialPort).
    Arrival,
};

struct TSessionSetup {
    TSessionPace pace = TSessionPace::Timers;
    // Where the port names' devices are; tests give a folder of their own.
    TPortPlaces places;
    // Tells when a device appears, so that a lost port opens at once (may be null: the re-probe
    // every two seconds alone then finds it). At Arrival pace, made only while the port is
    // looked for.
    std::function<std::unique_ptr<TDeviceMonitor>()> monitor;
    // Whether the start-up open probes the device first (see TPortConnection).
    bool probeFirst = true;
};

class TSensorSession : public QObject {
    Q_OBJECT
public:
    // Quiet on the line before an Arrival-paced tick goes to ask (and, after the countdown, says
    // the sensor is silent); longer than the sensor's usual output intervals.
    static constexpr int QuietPollMs = 1000;

    // transport: closed; debugMode: the settings file's [DEBUG] MODE, read at every wait.
    TSensorSession(std::unique_ptr<TByteTransport> transport, const int32_t& debugMode,
                   TSessionSetup setup, QObject* parent = nullptr);
    // Closes the port first: the transport's reader calls into the link.
    ~TSensorSession() override;

    // ---- the port ----
    TPortConnection& Connection() { return *FConnection; }
    TPortWatch& Watch() { return *FWatch; }
    TByteTransport& Transport() { return *FTransport; }
    TConnectionState State() const { return FConnection->State(); }
    // The start-up open of the port the connection names, at the session's places.
    std::optional<TOpenFailure> OpenAtStart();
    void Close();
    // The program is closing: the hand-off timer stops and every wait ends (a network port's
    // open too), none begins again.
    void BeginClosing();
    // The state a session starts from: no wait, the countdown far off, nothing received, both
    // holds cleared, the reading shown.
    void StartAfresh();

    // ---- the sensor ----
    TSensorLink& Link() { return *FLink; }
    TPollingCycle& Polling() { return *FPolling; }
    TSensorSettings& Settings() { return FSettings; }
    const TSensorSettings& Settings() const { return FSettings; }
    bool SettingsRead() const;
    TReadingStream& Readings() { return FReadings; }
    // Runs when a wait has had no answer in time (no debug mode set), inside the wait: the
    // window shows its box there, so the box, the frames after it and the next tick keep their
    // order; qyxrec notes it and writes a line.
    void SetNoReplyHandler(std::function<void()> handler);
    // Runs once a settings pass has read every setting.
    void SetSettingsReadHandler(std::function<void(const TSensorSettings&)> handler);
    // Arrival pace: runs after each chunk that arrived has been handed over.
    void SetArrivalHandler(std::function<void()> handler) { FArrived = std::move(handler); }

    // The settings pass, once, now (when the settings are not read yet); the polling timer is
    // left as it was. True when every setting was read.
    bool ReadSettingsNow();
    // One polling tick: the settings pass until it has succeeded, then a reading pass.
    void Tick();
    // One tick of the reply countdown.
    void CountDown();
    // Received text waiting for the reader goes to it.
    void HandOff();
    // A chunk the transport received, on the thread it reads on (the window's receive handler
    // passes it here).
    void Receive(char* bytes, uint32_t size);
    // Sends the output interval (an interval index) and waits for its acknowledgement.
    bool SetOutputInterval(int16_t index);
    // Switches data output on (1) or off (0); switching off returns once the sensor's "t" line
    // came (false when none did), switching on at once (it answers with data lines).
    bool SetDataOutput(int16_t on);
    // 'z' and 'r': no reply is read.
    void Calibrate();
    void Reset();

    // ---- the timers ----
    TTimer& PollingTimer() { return *FPollingTimer; }
    TTimer& CountdownTimer() { return *FCountdownTimer; }
    // Null at Arrival pace: what arrives is handed over at once.
    TTimer* HandOffTimer() { return FHandOffTimer; }
    // The timers each setup stops, with the shell's log timer, and the rule each comes back by.
    TTimersPaused CommSetupTimers(TTimer& logTimer);
    TTimersPaused MonitorSetupTimers(TTimer& logTimer);
    TTimersPaused DisplaySetupTimers(TTimer& logTimer);

signals:
    // The connection's state changed; the session has applied its own rules already (a lost
    // port: every wait ends, the settings pass forgotten).
    void StateChanged(TConnectionState state);
    // The watch opened the port again and what the old line left has been dropped; the
    // settings pass runs again.
    void Reopened();

private:
    void ConnectionChanged(TConnectionState state);
    // The window's pace: received text is waiting; the reader gets it now, as at a tick of the
    // hand-off timer, while that timer runs.
    void PendingArrived();

    TSessionPace FPace;
    TPortPlaces FPlaces;
    TSensorSettings FSettings;
    TReadingStream FReadings;
    std::function<void(const TSensorSettings&)> FSettingsReadDone;
    std::function<void()> FArrived;
    TTimer* FPollingTimer;
    TTimer* FCountdownTimer;
    TTimer* FHandOffTimer = nullptr;
    // The window's pace: carries the receive worker's notice of pending text to this thread.
    TCrossThreadCall* FCalls = nullptr;
    std::unique_ptr<TByteTransport> FTransport;
    TPortConnection* FConnection;
    TPortWatch* FWatch;
    std::unique_ptr<TSensorLink> FLink;
    std::unique_ptr<TPollingCycle> FPolling;
};
