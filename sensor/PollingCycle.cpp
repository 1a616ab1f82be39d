#include "sensor/PollingCycle.h"

#include "platform/MessageLoop.h"
#include "platform/Timer.h"
#include "sensor/MainDisplay.h"
#include "sensor/Protocol.h"
#include "sensor/SensorLink.h"
#include "sensor/SensorLinkLines.h"

namespace {
// Starts the polling timer again on every way out of a tick, exceptions included.
struct TRestartOnExit {
    TTimer& timer;
    ~TRestartOnExit() { timer.SetEnabled(true); }
};
} // namespace

TPollingCycle::TPollingCycle(TSensorLink& link, TSensorSettings& settings, TTimer& timer2,
                             TMainDisplay& display)
    : FLink(link), FSettings(settings), FTimer2(timer2), FDisplay(display) {}

bool TPollingCycle::SettingsRead() const {
    return FTimer2.Tag != 0;
}

void TPollingCycle::ReadSettingsAgain() {
    FTimer2.Tag = 0;
}

void TPollingCycle::Timer2Timer() {
    FTimer2.SetEnabled(false);
    TRestartOnExit restart{FTimer2};
    // Nothing can answer on a port that is gone: ask nothing until it is back.
    if (FLink.FWaitState == WaitClosing || FLink.PortGone())
        return;
    FLink.FWaitState = WaitLine;
    if (!SettingsRead())
        SettingsPass();
    else
        ReadingPass();
}

void TPollingCycle::SettingsPass() {
    if (FLink.QueryDataOutput(FSettings.FDataOutput) != ReplyOk)
        return;
    // Data lines would mix with the replies: stop them while the settings are read.
    BuildDigitFrame(FLink.FTxBuf, 0, 't');
    FLink.SendFrame(3);
    if (FLink.WaitForLetter('t') == ReplyOk && FLink.QueryAllButDataOutput(FSettings) == ReplyOk) {
        FDisplay.ShowSettings(FSettings);
        FTimer2.Tag = 1;
    }
    // Data output back as the sensor had it, after success and after every failure alike.
    BuildDigitFrame(FLink.FTxBuf, FSettings.FDataOutput, 't');
    FLink.SendFrame(3);
}

void TPollingCycle::ReadingPass() {
    if (FSettings.FDataOutput == 0) {
        FDisplay.ShowReading(QStringLiteral("- - - "), 0);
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
    if (r.lost || IsLowerLetter(FLink.FLineBuf[0][0]))
        return;
    FReading = ParseDataLine(FLink.FLineBuf[0], [] { ProcessMessages(); });
    FeedHolds(FReading);
    const int16_t v = FDisplayMode == 1 ? FMaxHold : FDisplayMode == 2 ? FMinHold : FReading;
    if (v == OverRangeValue) {
        FDisplay.ShowReading(QStringLiteral("OVER RANGE"), 24);
        return;
    }
    const QString text =
        FDisplayForm == 0
            ? QString::number(ChgDataToV(v, FSettings.FDistance, FSettings.FOperationMode)) + "V"
            : QString::number(v);
    FDisplay.ShowReading(text, 32);
    FDisplay.SetGauges(v);
    FDisplay.SetLamps(v > FSettings.FUpperLimit, v < FSettings.FLowerLimit);
}

void TPollingCycle::FeedHolds(int16_t reading) {
    if (reading < FMinHold)
        FMinHold = reading;
    if (reading > FMaxHold)
        FMaxHold = reading;
}

void TPollingCycle::N7Click() {
    FMinHold = 1000;
    FMaxHold = -1000;
}
