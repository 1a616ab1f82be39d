#include "sensor/PollingCycle.h"

#include "platform/MessageLoop.h"
#include "platform/TimersPaused.h"
#include "sensor/Protocol.h"
#include "sensor/SensorCommands.h"
#include "sensor/SensorLink.h"
#include "sensor/SensorLinkLines.h"

#include <chrono>
#include <utility>

TPollingCycle::TPollingCycle(TSensorLink& link, TSensorSettings& settings, TTimer& pollingTimer,
                             TReadingStream& readings,
                             std::function<void(const TSensorSettings&)> settingsRead)
    : FLink(link), FSettings(settings), FPollingTimer(pollingTimer), FReadings(readings),
      FSettingsReadDone(std::move(settingsRead)), FBeforeEachChar([] { ProcessMessages(); }) {}

void TPollingCycle::Tick() {
    // The polling timer runs again on every way out of a tick, exceptions included.
    TTimersPaused paused({{&FPollingTimer, TGiveBack::Running}});
    paused.Pause();
    if (FLink.Closing())
        return;
    // Nothing can answer on a port that is gone: ask nothing until it is back, and say so once
    // to whoever follows the readings.
    if (FLink.PortGone()) {
        ShowNoConnection();
        return;
    }
    if (!FPortMissing)
        FNoConnectionShown = false;
    FLink.ExpectLine();
    if (!SettingsRead())
        SettingsPass();
    else
        ReadingPass();
}

void TPollingCycle::SetPortMissing(bool missing) {
    FPortMissing = missing;
    // At once, not at the next tick: the tick under way may still wait for a long time.
    if (missing)
        ShowNoConnection();
}

void TPollingCycle::ShowNoConnection() {
    if (FNoConnectionShown)
        return;
    FNoConnectionShown = true;
    FReadings.Emit(MakeReading(TReadingState::NoConnection, 0, FNoConnectionText));
}

void TPollingCycle::EmitRead(const TReading& reading) const {
    if (!FPortMissing)
        FReadings.Emit(reading);
}

void TPollingCycle::SettingsPass() {
    if (FLink.Query(DataOutputLetter, FSettings.FDataOutput) != TReply::Ok)
        return;
    uint8_t frame[TSensorLink::FrameCapacity];
    // Data lines would mix with the replies: stop them while the settings are read.
    FLink.SendFrame(frame, BuildDigitFrame(frame, 0, 't'));
    if (FLink.WaitForLetter('t') == TReply::Ok &&
        FLink.QueryAllButDataOutput(FSettings) == TReply::Ok) {
        if (FSettingsReadDone)
            FSettingsReadDone(FSettings);
        FSettingsRead = true;
    }
    // Data output back as the sensor had it, after success and after every failure alike.
    FLink.SendFrame(frame, BuildDigitFrame(frame, FSettings.FDataOutput, 't'));
}

TReading TPollingCycle::MakeReading(TReadingState state, int16_t shown, const QString& text) const {
    TReading r;
    r.time = std::chrono::time_point_cast<std::chrono::milliseconds>(TReading::Clock::now());
    r.state = state;
    r.distance = FSettings.FDistance;
    r.mode = FSettings.FOperationMode;
    if (state == TReadingState::Value || state == TReadingState::OverRange) {
        r.raw = FReading;
        r.volts = ChgDataToV(FReading, FSettings.FDistance, FSettings.FOperationMode);
    }
    r.shown = shown;
    r.text = text;
    return r;
}

void TPollingCycle::ReadingPass() {
    if (FSettings.FDataOutput == 0) {
        EmitRead(MakeReading(TReadingState::NoDataOutput, 0, QStringLiteral("- - - ")));
        return;
    }
    // Lines that waited behind a box or a slow tick are old: show the newest, but let the
    // holds see every one of them.
    const TLineResult r =
        FLink.ReadNewestDataLine([this](const uint8_t* line) { FeedHolds(ParseDataLine(line)); });
    if (r.kind == TLineResult::Failed)
        return;
    // A line with lost bytes is two lines run together, and a line that begins with a
    // lower-case letter is an acknowledgement: neither is a reading.
    if (r.lost || IsLowerLetter(FLink.Line(0)[0]))
        return;
    FReading = ParseDataLine(FLink.Line(0), FBeforeEachChar);
    FeedHolds(FReading);
    const TReadingState state =
        FReading == OverRangeValue ? TReadingState::OverRange : TReadingState::Value;
    const int16_t v = FDisplayMode == 1 ? FMaxHold : FDisplayMode == 2 ? FMinHold : FReading;
    if (v == OverRangeValue) {
        EmitRead(MakeReading(state, v, QStringLiteral("OVER RANGE")));
        return;
    }
    const QString text =
        FDisplayForm == 0
            ? QString::number(ChgDataToV(v, FSettings.FDistance, FSettings.FOperationMode)) + "V"
            : QString::number(v);
    EmitRead(MakeReading(state, v, text));
}

void TPollingCycle::FeedHolds(int16_t reading) {
    if (reading < FMinHold)
        FMinHold = reading;
    if (reading > FMaxHold)
        FMaxHold = reading;
}

void TPollingCycle::ClearHolds() {
    FMinHold = 1000;
    FMaxHold = -1000;
}
