#include "session/SensorSession.h"

#include "connection/PortWatch.h"
#include "platform/CrossThreadCall.h"
#include "platform/Timer.h"
#include "sensor/PollingCycle.h"
#include "sensor/Protocol.h"
#include "sensor/SensorCommands.h"
#include "sensor/SensorLink.h"

#include <stdexcept>
#include <utility>

TSensorSession::TSensorSession(std::unique_ptr<TByteTransport> transport, const int32_t& debugMode,
                               TSessionSetup setup, QObject* parent)
    : QObject(parent), FPace(setup.pace), FPlaces(std::move(setup.places)),
      FTransport(std::move(transport)) {
    const bool timers = FPace == TSessionPace::Timers;
    // What arrives is handed over where it arrives: only a transport read on this thread can.
    if (!timers && !FTransport->CallsBackOnOwnerThread())
        throw std::logic_error("the arrival pace needs a transport read on its owner's thread");
    // At the window's pace the polling, countdown and hand-off timers count from construction.
    FPollingTimer = new TTimer(this, timers ? 90 : QuietPollMs, timers);
    FCountdownTimer = new TTimer(this, 1000, timers);
    if (timers) {
        FHandOffTimer = new TTimer(this, 100, true);
        FPollingTimer->OnTimer = [this] { Tick(); };
    } else {
        // Ticks follow the data; the polling timer only tells the shell that the line went quiet.
        FPollingTimer->OnTimer = [this] {
            if (FArrived)
                FArrived();
        };
    }
    FCountdownTimer->OnTimer = [this] { CountDown(); };
    if (FHandOffTimer)
        FHandOffTimer->OnTimer = [this] { HandOff(); };

    FTransport->SetReceiveHandler([this](char* bytes, uint32_t size) { Receive(bytes, size); });
    FConnection = new TPortConnection(*FTransport, this, setup.probeFirst);
    FWatch = new TPortWatch(*FConnection, timers && setup.monitor ? setup.monitor() : nullptr, this,
                            FPlaces);
    // A program that follows the sensor alone wakes for nothing but its port while it is there.
    if (!timers && setup.monitor)
        FWatch->MakeMonitorWhileWatching(std::move(setup.monitor));

    FLink = std::make_unique<TSensorLink>(*FTransport, *FCountdownTimer, debugMode, FSettings);
    FPolling = std::make_unique<TPollingCycle>(*FLink, FSettings, *FPollingTimer, FReadings,
                                               [this](const TSensorSettings& s) {
                                                   if (FSettingsReadDone)
                                                       FSettingsReadDone(s);
                                               });
    if (timers) {
        // Received text reaches the reader as it comes, not only at the hand-off timer's next
        // tick.
        FCalls = new TCrossThreadCall(this);
        FLink->SetOnPending([this] { FCalls->Post([this] { PendingArrived(); }); });
    } else {
        // What arrived is handed over just before each look, and nothing here needs the event
        // loop between the characters of a line.
        FLink->SetBeforeFirstLook({});
        FPolling->SetBeforeEachChar({});
    }

    connect(FConnection, &TPortConnection::StateChanged, this,
            [this](TConnectionState state) { ConnectionChanged(state); });
    if (timers) {
        // No port after a failed open: "NO SENSOR" at once, while the ticks go on asking. A lost
        // port that could not be reopened stays lost: that has its own reading already.
        connect(FConnection, &TPortConnection::OpenFailed, this, [this] {
            if (FConnection->State() == TConnectionState::Closed)
                FPolling->SetPortMissing(true);
        });
    }
    connect(FWatch, &TPortWatch::Reopened, this, [this] {
        FLink->LineReplaced();
        FPolling->SetSettingsRead(false);
        emit Reopened();
    });
}

TSensorSession::~TSensorSession() {
    FConnection->Close();
}

std::optional<TOpenFailure> TSensorSession::OpenAtStart() {
    return FConnection->OpenAtStart(FPlaces);
}

void TSensorSession::Close() {
    FConnection->Close();
}

void TSensorSession::BeginClosing() {
    if (FHandOffTimer)
        FHandOffTimer->SetEnabled(false);
    FLink->BeginClosing();
    // A connection awaited on the network is a wait too.
    FConnection->CancelOpen();
}

void TSensorSession::StartAfresh() {
    FLink->SetCountdown(999);
    FLink->ResetWait();
    FPolling->ClearHolds();
    FPolling->SetDisplayMode(0);
    FLink->ClearReceived();
}

bool TSensorSession::SettingsRead() const {
    return FPolling->SettingsRead();
}

void TSensorSession::SetNoReplyHandler(std::function<void()> handler) {
    FLink->SetNoReplyHandler(std::move(handler));
}

void TSensorSession::SetSettingsReadHandler(std::function<void(const TSensorSettings&)> handler) {
    FSettingsReadDone = std::move(handler);
}

bool TSensorSession::ReadSettingsNow() {
    if (FPolling->SettingsRead())
        return true;
    const bool wasRunning = FPollingTimer->Enabled();
    FPolling->Tick();
    // The tick gives its timer back running.
    FPollingTimer->SetEnabled(wasRunning);
    return FPolling->SettingsRead();
}

void TSensorSession::Tick() {
    FPolling->Tick();
}

void TSensorSession::CountDown() {
    FLink->CountDown();
}

void TSensorSession::HandOff() {
    FLink->TakePending();
}

bool TSensorSession::SetOutputInterval(int16_t index) {
    uint8_t frame[TSensorLink::FrameCapacity];
    if (FLink->SendSetting(frame, BuildDigitFrame(frame, index, 'v')) != TReply::Ok)
        return false;
    FSettings.FOutputInterval = index;
    return true;
}

bool TSensorSession::SetDataOutput(int16_t on) {
    uint8_t frame[TSensorLink::FrameCapacity];
    FLink->ExpectLine();
    FLink->SendFrame(frame, BuildDigitFrame(frame, on, DataOutputLetter));
    return on != 0 || FLink->WaitForLetter(DataOutputLetter) == TReply::Ok;
}

void TSensorSession::Calibrate() {
    FLink->SendCalibrate();
}

void TSensorSession::Reset() {
    FLink->SendReset();
}

TTimersPaused TSensorSession::CommSetupTimers(TTimer& logTimer) {
    // The hand-off runs again in any case: the port has been opened afresh.
    std::vector<TPausedTimer> timers{{&logTimer, TGiveBack::AsBefore},
                                     {FPollingTimer, TGiveBack::AsBefore}};
    if (FHandOffTimer)
        timers.push_back({FHandOffTimer, TGiveBack::Running});
    return TTimersPaused(std::move(timers));
}

TTimersPaused TSensorSession::MonitorSetupTimers(TTimer& logTimer) {
    // The countdown stays stopped unless a wait this setup interrupted needs it again.
    return TTimersPaused({{FCountdownTimer, TGiveBack::Stopped},
                          {FPollingTimer, TGiveBack::AsBefore},
                          {&logTimer, TGiveBack::AsBefore}},
                         [this] { FLink->ResumeWaitTimeout(); });
}

TTimersPaused TSensorSession::DisplaySetupTimers(TTimer& logTimer) {
    // Received text not yet read is dropped; the countdown stays stopped unless a wait this
    // setup interrupted needs it again.
    std::vector<TPausedTimer> timers{{FPollingTimer, TGiveBack::AsBefore},
                                     {FCountdownTimer, TGiveBack::Stopped}};
    if (FHandOffTimer)
        timers.push_back({FHandOffTimer, TGiveBack::Running});
    timers.push_back({&logTimer, TGiveBack::AsBefore});
    return TTimersPaused(std::move(timers), [this] {
        FLink->ClearReceived();
        FLink->ResumeWaitTimeout();
    });
}

void TSensorSession::ConnectionChanged(TConnectionState state) {
    const bool lost = state == TConnectionState::Lost;
    FLink->SetPortGone(lost);
    if (lost) {
        // Monitor setup waits for the settings pass, which runs again once the port is back.
        FPolling->SetSettingsRead(false);
        // With no ticks to come, the followers hear of the loss now.
        if (FPace == TSessionPace::Arrival) {
            FPollingTimer->SetEnabled(false);
            FPolling->ShowNoConnection();
        }
    }
    if (state == TConnectionState::Open)
        FPolling->SetPortMissing(false);
    emit StateChanged(state);
}

void TSensorSession::PendingArrived() {
    // While a setup or the close holds the hand-off timer stopped, received text waits as for
    // its tick.
    if (FHandOffTimer->Enabled())
        FLink->TakePending();
}

void TSensorSession::Receive(char* bytes, uint32_t size) {
    FLink->Receive(bytes, size);
    if (FPace != TSessionPace::Arrival)
        return;
    FLink->TakePending();
    if (FArrived)
        FArrived();
}
